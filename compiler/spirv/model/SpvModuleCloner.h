//===- SpvModuleCloner.h - Counterparts of objects across modules -*- C++ -*-===//
//
// Objects are copied from one module into another by a cloner: entry-point
// extraction copies what one entry point reaches into a new module, and an
// intersection shader is merged with its any-hit shader into one. Before
// copying an object the cloner asks lookup() whether the target module
// already has its counterpart. The plain cloner only knows what it copied;
// the merging cloner finds equivalent types, equal constants and matching
// interface variables already in the target, so that the merged shaders
// share them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvOperand.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <memory>
#include <vector>

namespace pxc {

class SpvConstant;
class SpvEntryPoint;
class SpvFunction;
class SpvInstruction;
class SpvModule;
class SpvObject;
class SpvType;
class SpvVariable;

class SpvModuleCloner {
public:
  explicit SpvModuleCloner(SpvModule &Target) : Target(Target) {}
  virtual ~SpvModuleCloner() = default;
  SpvModuleCloner(const SpvModuleCloner &) = delete;
  SpvModuleCloner &operator=(const SpvModuleCloner &) = delete;

  // The counterpart of Source in the target module, or null when Source is
  // to be copied.
  virtual SpvObject *lookup(SpvObject *Source);
  // Notes that Counterpart stands for Source in the target module.
  void recordCounterpart(SpvObject *Source, SpvObject *Counterpart) {
    CloneMap[Source] = Counterpart;
  }
  SpvModule &getTarget() const { return Target; }

  // A new module with the header of Entry's module, Entry and everything
  // it reaches, the source file string and the objects every extracted
  // entry point keeps; ids run from 1 in clone order. The caller owns it.
  static std::unique_ptr<SpvModule> extractEntryPoint(SpvEntryPoint &Entry);

  // The counterparts in the target module, made on first request.
  SpvFunction *cloneFunction(SpvFunction *Function);
  SpvObject *cloneGlobal(SpvObject *Entity);
  SpvType *cloneType(SpvObject *Type);
  SpvObject *cloneConstant(SpvObject *Constant);
  SpvObject *cloneValue(SpvObject *Value);
  SpvVariable *cloneVariable(SpvVariable *Variable);
  SpvObject *cloneInstruction(SpvInstruction *Instruction);
  SpvObject *cloneOtherEntity(SpvObject *Entity);
  SpvOperand cloneOperand(const SpvOperand &Operand);

protected:
  SpvObject *findRecorded(SpvObject *Source) const { return CloneMap.lookup(Source); }

private:
  // Enters Clone as Source's counterpart and adds it to the target with
  // Source's names, decorations and source line and a fresh id.
  void recordClone(SpvObject *Source, SpvObject *Clone);
  // Most operand lists of decorations and modes are a word or two long.
  using OperandClones = llvm::SmallVector<SpvOperand, 4>;
  OperandClones cloneOperands(llvm::ArrayRef<SpvOperand> Operands);

  SpvModule &Target;
  // Looked up by address only, never walked.
  llvm::DenseMap<SpvObject *, SpvObject *> CloneMap;
};

class SpvMergingCloner : public SpvModuleCloner {
public:
  using SpvModuleCloner::SpvModuleCloner;

  SpvObject *lookup(SpvObject *Source) override;
  // Deep structural equivalence of A (of the source module) with B (of the
  // target). A type met again while it is being compared, through a
  // pointer to itself, is taken as equivalent there.
  bool areTypesEquivalent(const SpvType *A, const SpvType *B, bool IgnoreLayout);
  // The first type of the target module equivalent to Type, or null.
  SpvType *findEquivalentType(const SpvType *Type, bool IgnoreLayout);
  // The constant of the target module equal to Constant, or null.
  SpvConstant *findEquivalentConstant(const SpvConstant *Constant);

private:
  // An interface variable of the target module that Variable shares.
  SpvVariable *findEquivalentVariable(const SpvVariable &Variable);

  // The source types whose comparison is in progress.
  std::vector<const SpvType *> ComparisonStack;
};

} // namespace pxc
