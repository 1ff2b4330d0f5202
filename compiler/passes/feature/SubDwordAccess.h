//===- SubDwordAccess.h - Narrow data read as whole 32-bit words ----------===//
//
// Global data with members narrower than 32 bits is moved into arrays of
// words; every read of it becomes a load of whole words and a shift,
// truncation and bit cast. Offsets here are byte offsets held as integer IR
// values; the arithmetic on them folds constants as it goes, so constant
// offsets give constant word indices and no shifts.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/Twine.h"

namespace llvm {
class ConstantInt;
class DataLayout;
class Instruction;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class ValueReplacer;

struct SubDwordPackContext {
  const llvm::DataLayout &dataLayout;
  // GLSL word bases are arrays of words, addressed with a leading zero.
  APIKind apiKind;
};

// Integers and floats narrower than 32 bits, and aggregates holding one.
bool isSubDwordType(llvm::Type *T);

// A + B and A * B before InsertBefore, simplified; no instruction when an
// operand decides the result.
llvm::Value *createFoldedAdd(llvm::Value *A, llvm::Value *B, llvm::Instruction *InsertBefore);
llvm::Value *createFoldedMul(llvm::Value *A, llvm::Value *B, llvm::Instruction *InsertBefore);
// Whether V is provably a multiple of Divisor.
bool isDivisibleBy(llvm::Value *V, llvm::ConstantInt *Divisor);
// V / Divisor when it is provably exact, else null.
llvm::Value *divideExactly(llvm::Value *V, llvm::ConstantInt *Divisor);
// V / Divisor, unsigned (a shift for 64-bit V and a power of two).
llvm::Value *createFoldedUDiv(llvm::Value *V, llvm::ConstantInt *Divisor,
                              llvm::Instruction *InsertBefore);
// Base itself for a single zero index, else a new element pointer.
llvm::Value *createGepOrSame(llvm::Value *Base, llvm::ArrayRef<llvm::Value *> Indices,
                             const llvm::Twine &Name, llvm::Instruction *InsertBefore);

// The value of type T at byte Offset of the words at WordBase, loaded
// before InsertBefore.
llvm::Value *loadSubDwordValue(const SubDwordPackContext &Ctx, llvm::Type *T, llvm::Value *WordBase,
                               llvm::Value *Offset, llvm::Instruction *InsertBefore,
                               ValueReplacer &Replacer);
// Rewrites V (a load, or an element pointer whose users are rewritten in
// turn) as reads of the words at WordBase from byte Offset on; queues the
// replaced loads in Replacer.
void rewriteSubDwordUsers(const SubDwordPackContext &Ctx, llvm::Value *V, llvm::Value *WordBase,
                          llvm::Value *Offset, ValueReplacer &Replacer);

} // namespace pxc
