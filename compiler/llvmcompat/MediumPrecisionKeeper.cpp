#include "llvmcompat/MediumPrecisionKeeper.h"

#include "llvm/ADT/Any.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/LazyCallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/ValueHandle.h"

using namespace llvm;

namespace pxc {

static constexpr StringLiteral MarkName("mediumPrecision");

struct MediumPrecisionKeeper::State {
  struct Tracked {
    WeakTrackingVH Handle;
    const Instruction *Original;
    MDNode *Mark; // null when the instruction did not carry it
  };
  struct Snapshot {
    bool Active = false;
    std::vector<Tracked> Entries;
  };

  void takeSnapshot(StringRef PassID, const Any &IR);
  void applySnapshot();

  std::function<bool(StringRef)> ShouldTrack;
  std::vector<Snapshot> Stack;
  unsigned MarksAdded = 0;
};

MediumPrecisionKeeper::MediumPrecisionKeeper(std::function<bool(StringRef)> Track)
    : S(std::make_shared<State>()) {
  S->ShouldTrack = std::move(Track);
}

MediumPrecisionKeeper::~MediumPrecisionKeeper() = default;

unsigned MediumPrecisionKeeper::marksAdded() const { return S->MarksAdded; }

void MediumPrecisionKeeper::registerCallbacks(PassInstrumentationCallbacks &PIC) {
  std::shared_ptr<State> Shared = S;
  PIC.registerBeforeNonSkippedPassCallback(
      [Shared](StringRef PassID, Any IR) { Shared->takeSnapshot(PassID, IR); });
  PIC.registerAfterPassCallback(
      [Shared](StringRef, Any, const PreservedAnalyses &) { Shared->applySnapshot(); });
  PIC.registerAfterPassInvalidatedCallback(
      [Shared](StringRef, const PreservedAnalyses &) { Shared->applySnapshot(); });
}

// Calls F on every function of the unit a pass runs on.
template <typename Callback> static void forEachFunction(const Any &IR, Callback F) {
  if (any_isa<const Module *>(IR)) {
    for (const Function &Fn : *any_cast<const Module *>(IR))
      F(Fn);
  } else if (any_isa<const Function *>(IR)) {
    F(*any_cast<const Function *>(IR));
  } else if (any_isa<const LazyCallGraph::SCC *>(IR)) {
    for (const LazyCallGraph::Node &N : *any_cast<const LazyCallGraph::SCC *>(IR))
      F(N.getFunction());
  } else if (any_isa<const Loop *>(IR)) {
    // Loop passes also touch the preheader and exits: take the function.
    const Loop *L = any_cast<const Loop *>(IR);
    if (const BasicBlock *Header = L->getHeader())
      F(*Header->getParent());
  }
}

// Pass managers, adaptors and wrappers only run other passes, which are
// followed one by one; following the container as well would credit a
// replacement to it even when the inner pass is one that is left out.
static bool isContainerPass(StringRef PassID) {
  return PassID.contains("PassManager") || PassID.contains("Adaptor") ||
         PassID.contains("RepeatedPass") || PassID == "ModuleInlinerWrapperPass";
}

void MediumPrecisionKeeper::State::takeSnapshot(StringRef PassID, const Any &IR) {
  Stack.emplace_back();
  Snapshot &Snap = Stack.back();
  if (isContainerPass(PassID) || (ShouldTrack && !ShouldTrack(PassID)))
    return;
  // Most units carry no mark at all (every OpenCL module): find out before
  // taking a handle on each instruction, which costs far more than a look.
  bool AnyMark = false;
  forEachFunction(IR, [&](const Function &F) {
    if (AnyMark || F.isDeclaration())
      return;
    unsigned Kind = F.getContext().getMDKindID(MarkName);
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB)
        if (I.getMetadata(Kind)) {
          AnyMark = true;
          return;
        }
  });
  if (!AnyMark)
    return;
  forEachFunction(IR, [&](const Function &F) {
    if (F.isDeclaration())
      return;
    unsigned Kind = F.getContext().getMDKindID(MarkName);
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB)
        Snap.Entries.push_back(
            Tracked{WeakTrackingVH(const_cast<Instruction *>(&I)), &I, I.getMetadata(Kind)});
  });
  Snap.Active = !Snap.Entries.empty();
}

void MediumPrecisionKeeper::State::applySnapshot() {
  if (Stack.empty())
    return;
  Snapshot Snap = std::move(Stack.back());
  Stack.pop_back();
  if (!Snap.Active)
    return;

  struct Group {
    bool Replaced = false; // some instruction now stands for another one
    bool AllMarked = true; // every instruction it stands for carried the mark
    MDNode *Mark = nullptr;
  };
  DenseMap<Instruction *, Group> Groups;
  for (const Tracked &T : Snap.Entries) {
    auto *Now = dyn_cast_or_null<Instruction>(static_cast<Value *>(T.Handle));
    if (!Now)
      continue;
    Group &G = Groups[Now];
    G.Replaced |= Now != T.Original;
    G.AllMarked &= T.Mark != nullptr;
    if (T.Mark)
      G.Mark = T.Mark;
  }
  for (auto &Entry : Groups) {
    Instruction *I = Entry.first;
    const Group &G = Entry.second;
    if (!G.Replaced || !G.AllMarked || !G.Mark)
      continue;
    unsigned Kind = I->getContext().getMDKindID(MarkName);
    if (!I->getMetadata(Kind)) {
      I->setMetadata(Kind, G.Mark);
      ++MarksAdded;
    }
  }
}

} // namespace pxc
