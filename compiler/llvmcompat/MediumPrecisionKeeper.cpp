#include "llvmcompat/MediumPrecisionKeeper.h"

#include "llvm/ADT/Any.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/LazyCallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/IR/ValueMap.h"

#include <map>
#include <string>

using namespace llvm;

namespace pxc {

static constexpr StringLiteral MarkName("mediumPrecision");

struct MediumPrecisionKeeper::State {
  struct Tracked {
    WeakTrackingVH Handle;
    const Instruction *Original;
    unsigned Opcode;
    MDNode *Mark; // null when the instruction did not carry it
    // The operands of an unmarked instruction, in the snapshot's pool, to
    // tell whether one that absorbed it was its twin.
    uint32_t FirstOperand;
    uint32_t NumOperands;
  };
  // A use of a marked floating-point instruction, to tell afterwards what
  // a pass put in its place when it erased the instruction without
  // replacing its uses.
  struct TrackedUse {
    size_t Entry; // the used instruction's entry
    WeakVH User;
    unsigned OperandNo;
  };
  struct Snapshot {
    bool Active = false;
    unsigned Kind = 0; // the mark's kind in the unit's context
    std::string PassID;
    std::vector<Tracked> Entries;
    std::vector<const Value *> Operands;
    std::vector<TrackedUse> Uses;
    // The functions of a call-graph unit, whose callees' bodies the pass may
    // copy into them.
    SmallVector<const Function *, 4> ForgetAfter;
    // The unit carried a mark, which the pass may have copied anywhere.
    bool SawMark = false;
  };
  enum class Following { Yes, Container, No };
  // A function replaced through replace-all-uses is another function: its
  // entry is not moved to the replacement.
  struct FunctionKeyConfig : ValueMapConfig<const Function *> {
    enum { FollowRAUW = false };
  };

  void takeSnapshot(StringRef PassID, const Any &IR);
  void applySnapshot();
  void countLostMarks(const Snapshot &Snap);
  static bool isTwin(const Snapshot &Snap, const Tracked &T, const Instruction &Now,
                     DenseMap<const Value *, size_t> &EntryOf);

  std::function<bool(StringRef)> ShouldTrack;
  StringMap<Following> Tracks; // by pass name
  // Functions seen without a mark during the current outermost pass. LLVM's
  // passes never add the mark, and a function pass copies nothing from
  // other functions, so such a function needs no new look until a pass
  // left out runs, a call-graph pass may inline into it or a pass meets a
  // mark; an erased function drops out by itself.
  ValueMap<const Function *, char, FunctionKeyConfig> MarkFree;
  std::vector<Snapshot> Stack;
  unsigned MarksAdded = 0;
  unsigned MarksRemoved = 0;
  bool CountLosses = false;
  std::map<std::string, unsigned> LostByPass;
};

MediumPrecisionKeeper::MediumPrecisionKeeper(std::function<bool(StringRef)> Track)
    : S(std::make_shared<State>()) {
  S->ShouldTrack = std::move(Track);
}

MediumPrecisionKeeper::~MediumPrecisionKeeper() = default;

unsigned MediumPrecisionKeeper::marksAdded() const { return S->MarksAdded; }

unsigned MediumPrecisionKeeper::marksRemoved() const { return S->MarksRemoved; }

void MediumPrecisionKeeper::setCountLostMarks(bool Count) { S->CountLosses = Count; }

std::vector<std::pair<std::string, unsigned>> MediumPrecisionKeeper::lostMarksByPass() const {
  return {S->LostByPass.begin(), S->LostByPass.end()};
}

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
// An operation the mark is about: an fcmp, or an instruction of a
// floating-point type that computes (moving elements around does not).
static bool isFloatingPoint(const Instruction &I) {
  if (isa<FCmpInst>(I))
    return true;
  if (isa<ExtractElementInst>(I) || isa<InsertElementInst>(I) || isa<ShuffleVectorInst>(I))
    return false;
  return I.getType()->isFPOrFPVectorTy();
}

// The mark, looked up only on an instruction that has metadata at all.
static MDNode *markOf(const Instruction &I, unsigned Kind) {
  return I.hasMetadataOtherThanDebugLoc() ? I.getMetadata(Kind) : nullptr;
}

static bool isContainerPass(StringRef PassID) {
  return PassID.contains("PassManager") || PassID.contains("Adaptor") ||
         PassID.contains("RepeatedPass") || PassID == "ModuleInlinerWrapperPass";
}

void MediumPrecisionKeeper::State::takeSnapshot(StringRef PassID, const Any &IR) {
  // Whatever ran between two outermost passes is not known here.
  if (Stack.empty())
    MarkFree.clear();
  Stack.emplace_back();
  Snapshot &Snap = Stack.back();
  // Function passes run once per function: decide once per pass name.
  auto Decided = Tracks.try_emplace(PassID, Following::No);
  if (Decided.second)
    Decided.first->second = isContainerPass(PassID)                 ? Following::Container
                            : (!ShouldTrack || ShouldTrack(PassID)) ? Following::Yes
                                                                    : Following::No;
  if (Decided.first->second == Following::Container)
    return;
  // A pass left out may set marks.
  if (Decided.first->second == Following::No) {
    MarkFree.clear();
    return;
  }
  if (any_isa<const LazyCallGraph::SCC *>(IR))
    forEachFunction(IR, [&](const Function &F) { Snap.ForgetAfter.push_back(&F); });
  // Most units carry no mark at all (every OpenCL module): find out before
  // taking a handle on each instruction, which costs far more than a look.
  bool AnyMark = false;
  forEachFunction(IR, [&](const Function &F) {
    if (AnyMark || F.isDeclaration() || MarkFree.count(&F))
      return;
    Snap.Kind = F.getContext().getMDKindID(MarkName);
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB)
        if (markOf(I, Snap.Kind)) {
          AnyMark = true;
          return;
        }
    MarkFree[&F] = 0;
  });
  if (!AnyMark)
    return;
  Snap.SawMark = true;
  // Growing the list would move every handle taken so far.
  size_t Instructions = 0;
  forEachFunction(IR, [&](const Function &F) {
    for (const BasicBlock &BB : F)
      Instructions += BB.size();
  });
  Snap.Entries.reserve(Instructions);
  forEachFunction(IR, [&](const Function &F) {
    if (F.isDeclaration())
      return;
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB) {
        // Nothing replaces or merges into an instruction without a value.
        if (I.getType()->isVoidTy())
          continue;
        auto *Mutable = const_cast<Instruction *>(&I);
        MDNode *Mark = markOf(I, Snap.Kind);
        Tracked T{WeakTrackingVH(Mutable), &I, I.getOpcode(), Mark, 0, 0};
        if (!Mark) {
          T.FirstOperand = static_cast<uint32_t>(Snap.Operands.size());
          T.NumOperands = I.getNumOperands();
          Snap.Operands.insert(Snap.Operands.end(), I.op_begin(), I.op_end());
        }
        Snap.Entries.push_back(std::move(T));
        if (CountLosses && Mark && isFloatingPoint(I) && !I.use_empty()) {
          Use &First = *Mutable->use_begin();
          Snap.Uses.push_back(
              TrackedUse{Snap.Entries.size() - 1, WeakVH(First.getUser()), First.getOperandNo()});
        }
      }
  });
  Snap.Active = !Snap.Entries.empty();
  Snap.PassID = PassID.str();
}

// A marked floating-point instruction the pass erased without replacing
// its uses loses its mark when its user now takes an unmarked instruction
// in its place: the pass rebuilt it by hand.
void MediumPrecisionKeeper::State::countLostMarks(const Snapshot &Snap) {
  for (const TrackedUse &T : Snap.Uses) {
    // Replaced through replace-all-uses (the handle followed), or still there.
    if (Snap.Entries[T.Entry].Handle)
      continue;
    auto *User = dyn_cast_or_null<Instruction>(static_cast<Value *>(T.User));
    if (!User || T.OperandNo >= User->getNumOperands())
      continue;
    auto *Now = dyn_cast<Instruction>(User->getOperand(T.OperandNo));
    if (Now && isFloatingPoint(*Now) && !markOf(*Now, Snap.Kind))
      ++LostByPass[Snap.PassID];
  }
}

// Whether Now computes what the unmarked instruction of T computed: the
// same opcode over the same operands, each taken through its own
// replacement during the pass. A value that merely stands for another
// (x + -0.0 simplified to x, a call's inlined result) is no twin.
bool MediumPrecisionKeeper::State::isTwin(const Snapshot &Snap, const Tracked &T,
                                          const Instruction &Now,
                                          DenseMap<const Value *, size_t> &EntryOf) {
  if (Now.getOpcode() != T.Opcode || Now.getNumOperands() != T.NumOperands)
    return false;
  if (EntryOf.empty())
    for (size_t I = 0; I < Snap.Entries.size(); ++I)
      EntryOf[Snap.Entries[I].Original] = I;
  for (uint32_t I = 0; I < T.NumOperands; ++I) {
    const Value *Operand = Snap.Operands[T.FirstOperand + I];
    auto Found = EntryOf.find(Operand);
    if (Found != EntryOf.end())
      Operand = Snap.Entries[Found->second].Handle;
    if (Operand != Now.getOperand(I))
      return false;
  }
  return true;
}

void MediumPrecisionKeeper::State::applySnapshot() {
  if (Stack.empty())
    return;
  Snapshot Snap = std::move(Stack.back());
  Stack.pop_back();
  for (const Function *F : Snap.ForgetAfter)
    MarkFree.erase(F);
  if (Snap.SawMark)
    MarkFree.clear();
  if (!Snap.Active)
    return;

  struct Group {
    bool Replaced = false;       // some instruction now stands for another one
    bool AllMarked = true;       // every instruction it stands for carried the mark
    bool MergedUnmarked = false; // it absorbed an unmarked twin of its own
    MDNode *Mark = nullptr;
  };
  // Only an instruction that now stands for another one, or that lost the
  // mark it carried, can change: any other stands for itself alone and
  // keeps what it has. Most passes change few instructions, or none.
  SmallPtrSet<Instruction *, 16> Changed;
  for (const Tracked &T : Snap.Entries) {
    auto *Now = dyn_cast_or_null<Instruction>(static_cast<Value *>(T.Handle));
    if (Now && (Now != T.Original || (T.Mark && !markOf(*Now, Snap.Kind))))
      Changed.insert(Now);
  }
  if (Changed.empty()) {
    if (CountLosses)
      countLostMarks(Snap);
    return;
  }

  DenseMap<Instruction *, Group> Groups;
  DenseMap<const Value *, size_t> EntryOf; // filled when first needed
  for (const Tracked &T : Snap.Entries) {
    auto *Now = dyn_cast_or_null<Instruction>(static_cast<Value *>(T.Handle));
    if (!Now || !Changed.count(Now))
      continue;
    Group &G = Groups[Now];
    G.Replaced |= Now != T.Original;
    G.AllMarked &= T.Mark != nullptr;
    G.MergedUnmarked |= Now != T.Original && !T.Mark && isTwin(Snap, T, *Now, EntryOf);
    if (T.Mark)
      G.Mark = T.Mark;
  }
  // Each instruction is set on its own: the order of the walk never shows.
  for (auto &Entry : Groups) {
    Instruction *I = Entry.first;
    const Group &G = Entry.second;
    unsigned Kind = Snap.Kind;
    // A merged instruction keeps the mark only when both carried it (a
    // merge joins twins: CSE, GVN, hoisting); one that stands only for
    // marked instructions, itself included, carries it, whether or not the
    // pass dropped it (LICM's hoisting drops kinds it does not know).
    if (G.MergedUnmarked && markOf(*I, Kind)) {
      I->setMetadata(Kind, nullptr);
      ++MarksRemoved;
    }
    if (!G.AllMarked)
      continue;
    if (G.Mark && !markOf(*I, Kind)) {
      I->setMetadata(Kind, G.Mark);
      ++MarksAdded;
    }
  }
  if (CountLosses)
    countLostMarks(Snap);
}

} // namespace pxc
