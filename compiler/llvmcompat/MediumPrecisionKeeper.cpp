#include "llvmcompat/MediumPrecisionKeeper.h"

#include "llvm/ADT/Any.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/LazyCallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"

using namespace llvm;

namespace pxc {

static constexpr StringLiteral MarkName("mediumPrecision");

MediumPrecisionKeeper::MediumPrecisionKeeper(std::function<bool(StringRef)> Track)
    : ShouldTrack(std::move(Track)) {}

MediumPrecisionKeeper::~MediumPrecisionKeeper() = default;

void MediumPrecisionKeeper::registerCallbacks(PassInstrumentationCallbacks &PIC) {
  PIC.registerBeforeNonSkippedPassCallback(
      [this](StringRef PassID, Any IR) { takeSnapshot(PassID, IR); });
  PIC.registerAfterPassCallback(
      [this](StringRef, Any, const PreservedAnalyses &) { applySnapshot(); });
  PIC.registerAfterPassInvalidatedCallback(
      [this](StringRef, const PreservedAnalyses &) { applySnapshot(); });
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

void MediumPrecisionKeeper::takeSnapshot(StringRef PassID, const Any &IR) {
  Stack.emplace_back();
  Snapshot &S = Stack.back();
  if (isContainerPass(PassID) || (ShouldTrack && !ShouldTrack(PassID)))
    return;
  bool AnyMark = false;
  forEachFunction(IR, [&](const Function &F) {
    if (F.isDeclaration())
      return;
    unsigned Kind = F.getContext().getMDKindID(MarkName);
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB) {
        MDNode *Mark = I.getMetadata(Kind);
        AnyMark |= Mark != nullptr;
        S.Entries.push_back(
            Tracked{WeakTrackingVH(const_cast<Instruction *>(&I)), &I, Mark});
      }
  });
  // Nothing to keep when the unit carries no mark at all.
  if (!AnyMark)
    S.Entries.clear();
  S.Active = !S.Entries.empty();
}

void MediumPrecisionKeeper::applySnapshot() {
  if (Stack.empty())
    return;
  Snapshot S = std::move(Stack.back());
  Stack.pop_back();
  if (!S.Active)
    return;

  struct Group {
    bool Replaced = false; // some instruction now stands for another one
    bool AllMarked = true; // every instruction it stands for carried the mark
    MDNode *Mark = nullptr;
  };
  DenseMap<Instruction *, Group> Groups;
  for (const Tracked &T : S.Entries) {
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
