//===- CallGraphInfo.cpp - Which functions an entry point reaches ---------===//
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"

#include <deque>

using namespace llvm;

namespace pxc {

CallGraphInfo::CallGraphInfo(Module &M) : Graph(std::make_unique<CallGraph>(M)) {
  for (auto &Entry : *Graph)
    if (Entry.first)
      Nodes[Entry.first] = Entry.second.get();
}

CallGraphInfo::CallGraphInfo(CallGraphInfo &&) = default;
CallGraphInfo &CallGraphInfo::operator=(CallGraphInfo &&) = default;
CallGraphInfo::~CallGraphInfo() = default;

const CallGraphNode *CallGraphInfo::getNode(const Function *F) const {
  auto It = Nodes.find(F);
  return It == Nodes.end() ? nullptr : It->second;
}

// Breadth-first walk from F's node; Visit sees each reached function once
// and stops the walk by returning true.
template <typename VisitFn> static void walkCallees(const CallGraphNode *Start, VisitFn Visit) {
  if (!Start)
    return;
  SmallPtrSet<const CallGraphNode *, 8> Visited;
  std::deque<const CallGraphNode *> Queue;
  Visited.insert(Start);
  Queue.push_back(Start);
  while (!Queue.empty()) {
    const CallGraphNode *Node = Queue.front();
    Queue.pop_front();
    for (const CallGraphNode::CallRecord &Edge : *Node) {
      const CallGraphNode *Callee = Edge.second;
      if (!Callee || !Callee->getFunction() || !Visited.insert(Callee).second)
        continue;
      if (Visit(Callee->getFunction()))
        return;
      Queue.push_back(Callee);
    }
  }
}

FunctionList CallGraphInfo::getReachableFunctions(const Function *F) const {
  FunctionList Result;
  walkCallees(getNode(F), [&](Function *G) {
    Result.push_back(G);
    return false;
  });
  return Result;
}

bool CallGraphInfo::isReachable(const Function *F, const Function *G) const {
  bool Found = false;
  walkCallees(getNode(F), [&](Function *Reached) { return Found = (Reached == G); });
  return Found;
}

CallGraphInfo buildCallGraphInfo(Module &M) { return CallGraphInfo(M); }

bool callGraphReaches(const CallGraphInfo &Info, const Function *G, const Function *F) {
  return Info.isReachable(F, G);
}

bool isUsedWithinCallTree(const CallGraphInfo &Info, const Value *V, const Function *F) {
  return isUsedWithinTree(getCallTree(Info, F), V);
}

CallTree getCallTree(const CallGraphInfo &Info, const Function *F) {
  CallTree Tree;
  Tree.insert(F);
  for (Function *G : Info.getReachableFunctions(F))
    Tree.insert(G);
  return Tree;
}

bool isUsedWithinTree(const CallTree &Tree, const Value *V) {
  auto InTree = [&](const Instruction *I) {
    const BasicBlock *BB = I->getParent();
    return BB && Tree.count(BB->getParent());
  };
  if (auto *I = dyn_cast<Instruction>(V))
    return InTree(I);

  // Constants and globals can refer to each other in cycles (two globals
  // whose initialisers point at each other), so the walk keeps a visited set
  // and its own stack rather than recursing.
  SmallPtrSet<const Value *, 32> Visited;
  SmallVector<const Value *, 32> Work{V};
  Visited.insert(V);
  while (!Work.empty()) {
    const Value *Cur = Work.pop_back_val();
    for (const User *U : Cur->users()) {
      if (auto *I = dyn_cast<Instruction>(U)) {
        if (InTree(I))
          return true;
      } else if (Visited.insert(U).second) {
        Work.push_back(U);
      }
    }
  }
  return false;
}

static void printFunctionName(raw_ostream &OS, const Function *F) {
  OS << '@';
  if (F->hasName())
    OS << F->getName();
  else
    OS << "<unnamed>";
}

PreservedAnalyses CallGraphInfoPrinterPass::run(Module &M, ModuleAnalysisManager &AM) {
  const CallGraphInfo &Info = AM.getResult<CallGraphInfoAnalysis>(M);
  OS << "CallGraphInfo for module '" << M.getModuleIdentifier() << "'\n";
  for (const Function &F : M) {
    if (F.isDeclaration())
      continue;
    OS << "  ";
    printFunctionName(OS, &F);
    OS << " reaches:";
    for (const Function *G : Info.getReachableFunctions(&F)) {
      OS << ' ';
      printFunctionName(OS, G);
    }
    OS << '\n';
  }
  for (const GlobalVariable &GV : M.globals()) {
    OS << "  @" << GV.getName() << " used within the call tree of:";
    for (const Function &F : M) {
      if (F.isDeclaration() || !isUsedWithinCallTree(Info, &GV, &F))
        continue;
      OS << ' ';
      printFunctionName(OS, &F);
    }
    OS << '\n';
  }
  return PreservedAnalyses::all();
}

char CallGraphInfoWrapperPass::ID = 0;

CallGraphInfoWrapperPass::CallGraphInfoWrapperPass() : ModulePass(ID) {}
CallGraphInfoWrapperPass::~CallGraphInfoWrapperPass() = default;

bool CallGraphInfoWrapperPass::runOnModule(Module &M) {
  Info = std::make_unique<CallGraphInfo>(M);
  return false;
}

void CallGraphInfoWrapperPass::getAnalysisUsage(AnalysisUsage &AU) const { AU.setPreservesAll(); }

AnalysisKey CallGraphInfoAnalysis::Key;

CallGraphInfoAnalysis::Result CallGraphInfoAnalysis::run(Module &M, ModuleAnalysisManager &) {
  return buildCallGraphInfo(M);
}

} // namespace pxc

using pxc::CallGraphInfoWrapperPass;
INITIALIZE_PASS(CallGraphInfoWrapperPass, "CallGraphInfoWrapper",
                "Wrapper pass for Call Graph Info", false, true)
