//===- HalfValueTracker.h - True and fake forms of half values ------------===//
//
// A half value is held either as an exact 16-bit half (its true form) or
// at medium precision (its fake form). The tracker records which values of
// the function being processed are in which form, and converts between the
// forms through calls of "__GetTrueHalfN" and "__GetFakeHalfN" (N the
// vector width, 1 for a scalar), declared on first need. Each value gets at
// most one conversion of each kind, shared by all its uses.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/DerivedTypes.h"

#include <array>

namespace llvm {
class Function;
class Instruction;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

// Whether V's type, or its vector element type, is half.
bool isHalfValue(const llvm::Value *V);

class HalfValueTracker {
public:
  explicit HalfValueTracker(llvm::Module &M) : M(M) {}

  // Forgets the forms and counterparts of the previous function.
  void startFunction(llvm::Function &F);

  // V in the true form: constants, true values and recorded counterparts
  // as they are, otherwise a new conversion.
  llvm::Value *getTrueHalf(llvm::Value *V);
  // V in the fake form: fake values and recorded counterparts as they are,
  // otherwise a new conversion (constants too).
  llvm::Value *getFakeHalf(llvm::Value *V);
  // Brings I's half operands into I's form; a phi operand of neither form
  // joins I's form instead. False when I has no form.
  bool matchHalfOperands(llvm::Instruction *I);

  bool isTrue(const llvm::Value *V) const { return TrueHalves.count(V) != 0; }
  bool isFake(const llvm::Value *V) const { return FakeHalves.count(V) != 0; }
  void markTrue(llvm::Value *V) { TrueHalves.insert(V); }
  void markFake(llvm::Value *V) { FakeHalves.insert(V); }
  // Records Fake as the fake counterpart of the true value True.
  void recordCounterparts(llvm::Value *True, llvm::Value *Fake);

private:
  llvm::Value *convert(llvm::Value *V, bool ToTrue);
  llvm::FunctionCallee getConversion(llvm::Type *Ty, bool ToTrue);

  llvm::Module &M;
  llvm::Function *F = nullptr;
  // Declarations by width (1, 2, 3, 4, 8, 16), true-half and fake-half.
  std::array<llvm::FunctionCallee, 6> TrueConversions;
  std::array<llvm::FunctionCallee, 6> FakeConversions;
  llvm::SmallPtrSet<const llvm::Value *, 32> TrueHalves;
  llvm::SmallPtrSet<const llvm::Value *, 32> FakeHalves;
  llvm::DenseMap<const llvm::Value *, llvm::Value *> TrueCounterpart;
  llvm::DenseMap<const llvm::Value *, llvm::Value *> FakeCounterpart;
};

} // namespace pxc
