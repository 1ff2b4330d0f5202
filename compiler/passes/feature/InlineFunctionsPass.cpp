//===- InlineFunctionsPass.cpp - Which functions disappear into callers ---===//
#include "passes/feature/InlineFunctionsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr unsigned LargePointeeBytes = 64;

bool isUsedByConstantCast(const Function &F) {
  return any_of(F.users(), [](const User *U) {
    const auto *CE = dyn_cast<ConstantExpr>(U);
    return CE && CE->isCast();
  });
}

bool hasFunctionPointerParam(const Function &F) {
  return any_of(F.getFunctionType()->params(), [](Type *T) {
    auto *PT = dyn_cast<PointerType>(T);
    return PT && PT->getPointerElementType()->isFunctionTy();
  });
}

bool hasPointerParamOutsideSpace0(const Function &F) {
  return any_of(F.getFunctionType()->params(), [](Type *T) {
    auto *PT = dyn_cast<PointerType>(T);
    return PT && PT->getAddressSpace() != 0;
  });
}

// Whether T is or contains, through pointers, arrays, vectors, structures
// and function types, the ray query structure.
bool containsRayQuery(Type *T, SmallPtrSetImpl<Type *> &Seen) {
  if (!Seen.insert(T).second)
    return false;
  if (auto *ST = dyn_cast<StructType>(T);
      ST && ST->hasName() && ST->getName() == "VEM::RayQueryType")
    return true;
  if (auto *PT = dyn_cast<PointerType>(T))
    return containsRayQuery(PT->getPointerElementType(), Seen);
  return any_of(T->subtypes(), [&](Type *Sub) { return containsRayQuery(Sub, Seen); });
}

bool hasRayQueryParam(const Function &F) {
  SmallPtrSet<Type *, 8> Seen;
  return any_of(F.getFunctionType()->params(), [&](Type *T) { return containsRayQuery(T, Seen); });
}

bool callsTessBarrier(const Function &F) {
  for (const Instruction &I : instructions(F))
    if (const auto *Call = dyn_cast<CallBase>(&I))
      if (const Function *Callee = Call->getCalledFunction();
          Callee && Callee->getName() == "VEM::TessBarrier")
        return true;
  return false;
}

bool hasLargePointeeParam(const Function &F) {
  const DataLayout &DL = F.getParent()->getDataLayout();
  return any_of(F.getFunctionType()->params(), [&](Type *T) {
    auto *PT = dyn_cast<PointerType>(T);
    if (!PT || !PT->getPointerElementType()->isSized())
      return false;
    TypeSize Size = DL.getTypeAllocSize(PT->getPointerElementType());
    return !Size.isScalable() && Size.getFixedSize() > LargePointeeBytes;
  });
}

// A noinline that was overruled would make the attributes invalid.
void markAlwaysInline(Function &F) {
  F.removeFnAttr(Attribute::NoInline);
  F.addFnAttr(Attribute::AlwaysInline);
}

// Each sweep takes the first candidate, in module order, whose verdict is
// Mark. A verdict of Leave stays until a caller is marked, the function's
// uses move to a duplicate or a duplicate's body adds uses, so a sweep
// decides again only the candidates whose verdict may have changed; the
// marks, duplicates and their order are those of sweeping every candidate.
class InliningDecider {
public:
  InliningDecider(Module &M, const APIInfo &API) : M(M), API(API), Kind(API.getKind()) {}

  bool run();

private:
  enum class Verdict { Mark, Leave, Redirect };

  bool isOrdinaryCaller(const Function &F) const {
    return !API.isEntryPoint(&F) && !API.isEnqueuedKernel(&F) &&
           !F.hasFnAttribute(Attribute::AlwaysInline);
  }
  bool isCandidate(const Function &F) const;
  bool mustInline(const Function &F) const;
  Verdict decide(Function &F);
  // True when a sweep marked a function.
  bool sweep();
  void redirectQueued();
  void reconsider(const Function *F);
  void reconsiderCalleesOf(const Function &F);

  Module &M;
  const APIInfo &API;
  APIKind Kind;
  // The candidates in module order; a function that is not one at the start
  // never becomes one (duplicates are born marked).
  SmallVector<Function *, 0> Candidates;
  DenseMap<const Function *, unsigned> CandidateIndex;
  // The candidates to decide again in the next sweep.
  BitVector Pending;
  // The single uses whose callers use F once while others use it more often.
  SmallVector<std::pair<Use *, Function *>, 8> Queued;
  MapVector<Function *, Function *> Duplicates;
};

bool InliningDecider::isCandidate(const Function &F) const {
  if (F.use_empty() || F.isDeclaration() || API.isEntryPoint(&F) || API.isEnqueuedKernel(&F) ||
      F.hasFnAttribute(Attribute::AlwaysInline))
    return false;
  // noinline cannot hold for a function whose address travels, or that
  // takes a function to call.
  return !F.hasFnAttribute(Attribute::NoInline) || isUsedByConstantCast(F) ||
         hasFunctionPointerParam(F);
}

// The rules of the graphics APIs that inline whatever the callers.
bool InliningDecider::mustInline(const Function &F) const {
  if (Kind != API_GLSL && Kind != API_Vulkan)
    return false;
  if (hasPointerParamOutsideSpace0(F))
    return true;
  return Kind == API_Vulkan && (hasRayQueryParam(F) || callsTessBarrier(F));
}

InliningDecider::Verdict InliningDecider::decide(Function &F) {
  if (F.hasOneUse() || mustInline(F))
    return Verdict::Mark;
  // Uses of F per using function, in the order they are met.
  MapVector<Function *, SmallVector<Use *, 2>> UsesIn;
  for (Use &U : F.uses()) {
    auto *I = dyn_cast<Instruction>(U.getUser());
    if (!I)
      continue;
    // A caller still to be dealt with may disappear first.
    if (isa<CallBase>(I) && isOrdinaryCaller(*I->getFunction()))
      return Verdict::Leave;
    UsesIn[I->getFunction()].push_back(&U);
  }
  auto UsedOnce = [](const auto &Entry) { return Entry.second.size() == 1; };
  if (UsesIn.empty() || all_of(UsesIn, UsedOnce))
    return Verdict::Mark;
  if (none_of(UsesIn, UsedOnce))
    return Kind == API_GLSL && hasLargePointeeParam(F) ? Verdict::Mark : Verdict::Leave;
  for (auto &[Caller, Uses] : UsesIn)
    if (Uses.size() == 1)
      Queued.emplace_back(Uses.front(), &F);
  return Verdict::Redirect;
}

void InliningDecider::reconsider(const Function *F) {
  auto It = CandidateIndex.find(F);
  if (It != CandidateIndex.end())
    Pending.set(It->second);
}

// The verdicts that read F's state as a caller.
void InliningDecider::reconsiderCalleesOf(const Function &F) {
  for (const Instruction &I : instructions(F))
    for (const Value *Operand : I.operands())
      if (const auto *Callee = dyn_cast<Function>(Operand))
        reconsider(Callee);
}

bool InliningDecider::sweep() {
  for (int I = Pending.find_first(); I != -1; I = Pending.find_next(I)) {
    Function &F = *Candidates[I];
    if (!isCandidate(F)) {
      Pending.reset(I);
      continue;
    }
    switch (decide(F)) {
    case Verdict::Mark:
      markAlwaysInline(F);
      Pending.reset(I);
      reconsiderCalleesOf(F);
      return true;
    case Verdict::Leave:
      Pending.reset(I);
      break;
    case Verdict::Redirect:
      break;
    }
  }
  return false;
}

void InliningDecider::redirectQueued() {
  SmallVector<Function *, 8> Born;
  for (auto &[U, F] : Queued) {
    Function *&Duplicate = Duplicates[F];
    if (!Duplicate) {
      Duplicate = cloneFunctionWithSuffix(F, "__inline_duplicate");
      markAlwaysInline(*Duplicate);
      Born.push_back(Duplicate);
    }
    // F loses a use; the caller now names another callee.
    reconsider(F);
    reconsider(cast<Instruction>(U->getUser())->getFunction());
    U->set(Duplicate);
  }
  Queued.clear();
  for (Function *Duplicate : Born)
    reconsiderCalleesOf(*Duplicate);
}

bool InliningDecider::run() {
  for (Function &F : M)
    if (isCandidate(F)) {
      CandidateIndex[&F] = Candidates.size();
      Candidates.push_back(&F);
    }
  Pending.resize(Candidates.size(), true);
  bool Changed = false;
  while (true) {
    const bool Marked = sweep();
    if (!Marked && Queued.empty())
      return Changed;
    redirectQueued();
    Changed = true;
  }
}

} // namespace

bool decideInlining(Module &M, const APIInfo &API) { return InliningDecider(M, API).run(); }

PreservedAnalyses InlineFunctionsPass::run(Module &M, ModuleAnalysisManager &AM) {
  return preservedCFGAndAPIInfoUnlessChanged(decideInlining(M, AM.getResult<APIInfoAnalysis>(M)));
}

} // namespace pxc
