//===- PXAliasAnalysis.h - Alias analysis of the shader core's memories ---===//
//
// The shader core's address spaces are separate memories, so pointers into
// two different ones never alias (the generic space 4 and the pair 1/33
// excepted). Calls of the program's "VEM::" built-ins and of the barrier
// built-ins touch memory only as their class in a fixed table says.
//
// Registered for modules and for functions (registerAnalyses); the result
// never invalidates itself.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class DataLayout;

class PXAAResult : public AAResultBase<PXAAResult> {
  friend AAResultBase<PXAAResult>;

public:
  explicit PXAAResult(const DataLayout &DL) : DL(&DL) {}

  // One result serves until its analysis manager is cleared.
  bool invalidate(Module &, const PreservedAnalyses &, ModuleAnalysisManager::Invalidator &) {
    return false;
  }
  bool invalidate(Function &, const PreservedAnalyses &, FunctionAnalysisManager::Invalidator &) {
    return false;
  }

  // NoAlias or MayAlias only.
  AliasResult alias(const MemoryLocation &LocA, const MemoryLocation &LocB, AAQueryInfo &AAQI);
  // The local-memory switch is ignored.
  bool pointsToConstantMemory(const MemoryLocation &Loc, AAQueryInfo &AAQI, bool OrLocal);
  ModRefInfo getArgModRefInfo(const CallBase *, unsigned) { return ModRefInfo::ModRef; }
  FunctionModRefBehavior getModRefBehavior(const CallBase *) {
    return FMRB_UnknownModRefBehavior;
  }
  FunctionModRefBehavior getModRefBehavior(const Function *) {
    return FMRB_UnknownModRefBehavior;
  }
  ModRefInfo getModRefInfo(const CallBase *Call, const MemoryLocation &Loc, AAQueryInfo &AAQI);
  ModRefInfo getModRefInfo(const CallBase *, const CallBase *, AAQueryInfo &) {
    return ModRefInfo::ModRef;
  }

  const DataLayout &getDataLayout() const { return *DL; }

private:
  const DataLayout *DL;
};

// Declared in LLVM's namespace so that the pass managers print the bare
// class name.
class PXAliasAnalysis : public AnalysisInfoMixin<PXAliasAnalysis> {
  friend AnalysisInfoMixin<PXAliasAnalysis>;
  static AnalysisKey Key;

public:
  using Result = PXAAResult;
  PXAAResult run(Module &M, ModuleAnalysisManager &);
  PXAAResult run(Function &F, FunctionAnalysisManager &);
};

} // namespace llvm

namespace pxc {

// Memory classes of the built-ins in the mod/ref table.
enum class BuiltinMemoryClass : unsigned {
  NoMemory = 0,       // touches no memory the caller can see
  PointerParams = 1,  // only memory in the address spaces of its pointer parameters
  ObjectArguments = 2, // only the objects passed to it
  AnyMemory = 3,      // anything
};

// The class of a built-in name (already demangled and cut before "_."), or
// None when the name is not in the table.
llvm::Optional<BuiltinMemoryClass> lookupBuiltinMemoryClass(llvm::StringRef Name);

} // namespace pxc
