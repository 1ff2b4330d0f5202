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
} // namespace llvm

namespace pxc {

class PXAAResult : public llvm::AAResultBase<PXAAResult> {
  friend llvm::AAResultBase<PXAAResult>;

public:
  explicit PXAAResult(const llvm::DataLayout &DL) : DL(&DL) {}

  // One result serves until its analysis manager is cleared.
  bool invalidate(llvm::Module &, const llvm::PreservedAnalyses &,
                  llvm::ModuleAnalysisManager::Invalidator &) {
    return false;
  }
  bool invalidate(llvm::Function &, const llvm::PreservedAnalyses &,
                  llvm::FunctionAnalysisManager::Invalidator &) {
    return false;
  }

  // NoAlias or MayAlias only.
  llvm::AliasResult alias(const llvm::MemoryLocation &LocA, const llvm::MemoryLocation &LocB,
                          llvm::AAQueryInfo &AAQI);
  // The local-memory switch is ignored.
  bool pointsToConstantMemory(const llvm::MemoryLocation &Loc, llvm::AAQueryInfo &AAQI,
                              bool OrLocal);
  llvm::ModRefInfo getArgModRefInfo(const llvm::CallBase *, unsigned) {
    return llvm::ModRefInfo::ModRef;
  }
  llvm::FunctionModRefBehavior getModRefBehavior(const llvm::CallBase *) {
    return llvm::FMRB_UnknownModRefBehavior;
  }
  llvm::FunctionModRefBehavior getModRefBehavior(const llvm::Function *) {
    return llvm::FMRB_UnknownModRefBehavior;
  }
  llvm::ModRefInfo getModRefInfo(const llvm::CallBase *Call, const llvm::MemoryLocation &Loc,
                                 llvm::AAQueryInfo &AAQI);
  llvm::ModRefInfo getModRefInfo(const llvm::CallBase *, const llvm::CallBase *,
                                 llvm::AAQueryInfo &) {
    return llvm::ModRefInfo::ModRef;
  }

  const llvm::DataLayout &getDataLayout() const { return *DL; }

private:
  const llvm::DataLayout *DL;
};

class PXAliasAnalysis : public llvm::AnalysisInfoMixin<PXAliasAnalysis> {
  friend llvm::AnalysisInfoMixin<PXAliasAnalysis>;
  static llvm::AnalysisKey Key;

public:
  using Result = PXAAResult;
  // The name the pass managers print.
  static llvm::StringRef name() { return "PXAliasAnalysis"; }
  PXAAResult run(llvm::Module &M, llvm::ModuleAnalysisManager &);
  PXAAResult run(llvm::Function &F, llvm::FunctionAnalysisManager &);
};

// Memory classes of the built-ins in the mod/ref table.
enum class BuiltinMemoryClass : unsigned {
  NoMemory = 0,        // touches no memory the caller can see
  PointerParams = 1,   // only memory in the address spaces of its pointer parameters
  ObjectArguments = 2, // only the objects passed to it
  AnyMemory = 3,       // anything
};

// The class of a built-in name (already demangled and cut before "_."), or
// None when the name is not in the table.
llvm::Optional<BuiltinMemoryClass> lookupBuiltinMemoryClass(llvm::StringRef Name);

} // namespace pxc
