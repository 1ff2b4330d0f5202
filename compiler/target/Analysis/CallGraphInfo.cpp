//===- CallGraphInfo.cpp - Which functions an entry point reaches ---------===//
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"

#include <deque>

using namespace llvm;

namespace pxc {

// The edges LLVM's call graph gives a function: a call site names its callee
// when that is a function other than an intrinsic (an indirect call, or an
// intrinsic that may call anything, goes to the graph's external node, which
// no walk enters), and each function of its callback metadata.
static void appendCallees(Function &F, std::vector<Function *> &Out) {
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallBase>(&I);
    if (!Call)
      continue;
    Function *Callee = Call->getCalledFunction();
    if (Callee && !Callee->isIntrinsic())
      Out.push_back(Callee);
    forEachCallbackFunction(*Call, [&](Function *Callback) { Out.push_back(Callback); });
  }
}

CallGraphInfo::CallGraphInfo(Module &M) {
  Ranges.reserve(M.size());
  for (Function &F : M) {
    const unsigned Begin = Callees.size();
    appendCallees(F, Callees);
    Ranges[&F] = {Begin, unsigned(Callees.size())};
  }
}

CallGraphInfo::CallGraphInfo(CallGraphInfo &&) = default;
CallGraphInfo &CallGraphInfo::operator=(CallGraphInfo &&) = default;
CallGraphInfo::~CallGraphInfo() = default;

// Breadth-first walk from Start; Visit sees each reached function once and
// stops the walk by returning true.
template <typename VisitFn>
void CallGraphInfo::walkCallees(const Function *Start, VisitFn Visit) const {
  if (!Ranges.count(Start))
    return;
  SmallPtrSet<const Function *, 8> Visited;
  std::deque<const Function *> Queue;
  Visited.insert(Start);
  Queue.push_back(Start);
  while (!Queue.empty()) {
    const Function *Caller = Queue.front();
    Queue.pop_front();
    auto It = Ranges.find(Caller);
    if (It == Ranges.end())
      continue;
    for (unsigned E = It->second.first; E != It->second.second; ++E) {
      Function *Callee = Callees[E];
      if (!Visited.insert(Callee).second)
        continue;
      if (Visit(Callee))
        return;
      Queue.push_back(Callee);
    }
  }
}

FunctionList CallGraphInfo::getReachableFunctions(const Function *F) const {
  FunctionList Result;
  walkCallees(F, [&](Function *G) {
    Result.push_back(G);
    return false;
  });
  return Result;
}

bool CallGraphInfo::isReachable(const Function *F, const Function *G) const {
  bool Found = false;
  walkCallees(F, [&](Function *Reached) { return Found = (Reached == G); });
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
