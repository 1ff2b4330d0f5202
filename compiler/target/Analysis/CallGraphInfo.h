//===- CallGraphInfo.h - Which functions an entry point reaches -----------===//
//
// Reachability over the direct calls of a module, the edges LLVM's call
// graph records, as of the time it was built: functions created later have
// no reachable functions, and passes that add or remove calls rely on the
// analysis manager to drop the result.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h"

#include <memory>
#include <utility>
#include <vector>

namespace llvm {
class Function;
class Module;
class PassRegistry;
class Value;
class raw_ostream;
} // namespace llvm

namespace pxc {

using FunctionList = llvm::SmallVector<llvm::Function *, 16>;

class CallGraphInfo {
public:
  explicit CallGraphInfo(llvm::Module &M);
  CallGraphInfo(CallGraphInfo &&);
  CallGraphInfo &operator=(CallGraphInfo &&);
  ~CallGraphInfo();

  // Every function F reaches through one or more direct calls, each once, in
  // breadth-first order of the call sites. F itself is not listed, even when
  // it calls itself; declarations are listed like definitions.
  FunctionList getReachableFunctions(const llvm::Function *F) const;
  // Whether G is in getReachableFunctions(F).
  bool isReachable(const llvm::Function *F, const llvm::Function *G) const;

  // New-pass-manager invalidation: the default rule (dropped unless
  // preserved).
private:
  template <typename VisitFn> void walkCallees(const llvm::Function *Start, VisitFn Visit) const;

  // A function's callees, in the order of its call sites (repeats kept),
  // are Callees[Begin, End) for its entry {Begin, End}.
  llvm::DenseMap<const llvm::Function *, std::pair<unsigned, unsigned>> Ranges;
  std::vector<llvm::Function *> Callees;
};

CallGraphInfo buildCallGraphInfo(llvm::Module &M);

// Whether root F reaches G. Note the order: the function to be reached
// comes first.
bool callGraphReaches(const CallGraphInfo &Info, const llvm::Function *G, const llvm::Function *F);

// Whether V is used by an instruction of F or of a function F reaches,
// looking through constant and global users (a global's initialiser that
// refers to V counts as a use by that global).
bool isUsedWithinCallTree(const CallGraphInfo &Info, const llvm::Value *V, const llvm::Function *F);

// F and the functions it reaches, for asking isUsedWithinTree about many
// values without walking the call graph for each.
using CallTree = llvm::SmallPtrSet<const llvm::Function *, 16>;
CallTree getCallTree(const CallGraphInfo &Info, const llvm::Function *F);
// isUsedWithinCallTree for the call tree Tree.
bool isUsedWithinTree(const CallTree &Tree, const llvm::Value *V);

// Prints, for each function, the functions it reaches, and for each global
// variable the defined functions whose call tree uses it.
class CallGraphInfoPrinterPass : public llvm::PassInfoMixin<CallGraphInfoPrinterPass> {
public:
  explicit CallGraphInfoPrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  llvm::raw_ostream &OS;
};

// The legacy pass manager's holder of a CallGraphInfo.
class CallGraphInfoWrapperPass : public llvm::ModulePass {
public:
  static char ID;
  CallGraphInfoWrapperPass();
  ~CallGraphInfoWrapperPass() override;

  llvm::StringRef getPassName() const override {
    return "Wrapper pass for Call Graph program analysis CallGraphInfo";
  }
  bool runOnModule(llvm::Module &M) override;
  void releaseMemory() override { Info.reset(); }
  void getAnalysisUsage(llvm::AnalysisUsage &AU) const override;

  // Null before the first run and after releaseMemory.
  const CallGraphInfo *getInfo() const { return Info.get(); }

private:
  std::unique_ptr<CallGraphInfo> Info;
};

class CallGraphInfoAnalysis : public llvm::AnalysisInfoMixin<CallGraphInfoAnalysis> {
  friend llvm::AnalysisInfoMixin<CallGraphInfoAnalysis>;
  static llvm::AnalysisKey Key;

public:
  using Result = CallGraphInfo;
  // The name the pass managers print.
  static llvm::StringRef name() { return "CallGraphInfoAnalysis"; }
  Result run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc

namespace llvm {

// Registers CallGraphInfoWrapperPass under "CallGraphInfoWrapper".
void initializeCallGraphInfoWrapperPassPass(PassRegistry &Registry);

} // namespace llvm
