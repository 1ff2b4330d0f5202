//===- HalfValueTracker.cpp - True and fake forms of half values ----------===//
#include "passes/feature/HalfValueTracker.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Records, for one function at a time, which half values are true (exact) and which are fake, and
// which value is the same number in the other form. getTrueHalf and getFakeHalf answer from these
// tables and insert a conversion call only on a miss, recording it for later requests.
// startFunction has to run first, since it sets F and empties the tables.
constexpr unsigned ConversionWidths[] = {1, 2, 3, 4, 8, 16};

// The position of Ty's width among ConversionWidths, or -1.
int widthIndex(Type *Ty) {
  unsigned Width = 1;
  if (auto *VecTy = dyn_cast<FixedVectorType>(Ty))
    Width = VecTy->getNumElements();
  for (unsigned I = 0; I < std::size(ConversionWidths); ++I)
    if (ConversionWidths[I] == Width)
      return static_cast<int>(I);
  return -1;
}

} // namespace

bool isHalfValue(const Value *V) { return V->getType()->getScalarType()->isHalfTy(); }

// Constants are shared between functions, so a counterpart left over from the last function would
// be a call inside that function's body.
void HalfValueTracker::startFunction(Function &Fn) {
  F = &Fn;
  TrueHalves.clear();
  FakeHalves.clear();
  TrueCounterpart.clear();
  FakeCounterpart.clear();
}

void HalfValueTracker::recordCounterparts(Value *True, Value *Fake) {
  FakeCounterpart[True] = Fake;
  TrueCounterpart[Fake] = True;
}

FunctionCallee HalfValueTracker::getConversion(Type *Ty, bool ToTrue) {
  int Index = widthIndex(Ty);
  if (Index < 0)
    return FunctionCallee();
  // The slot depends on width and direction: a vector of three halves has index 2, and its true
  // conversion is named __GetTrueHalf3.
  FunctionCallee &Cached = (ToTrue ? TrueConversions : FakeConversions)[Index];
  if (!Cached) {
    LLVMContext &Ctx = M.getContext();
    AttributeList Attrs = AttributeList::get(Ctx, AttributeList::FunctionIndex,
                                             {Attribute::ReadNone, Attribute::NoUnwind});
    std::string Name =
        (Twine(ToTrue ? "__GetTrueHalf" : "__GetFakeHalf") + Twine(ConversionWidths[Index])).str();
    Cached = M.getOrInsertFunction(Name, FunctionType::get(Ty, {Ty}, false), Attrs);
  }
  return Cached;
}

Value *HalfValueTracker::convert(Value *V, bool ToTrue) {
  FunctionCallee Conversion = getConversion(V->getType(), ToTrue);
  if (!Conversion) {
    // The client languages have no such vectors; the compile fails and V
    // stays as it is.
    reportCompileError(M.getContext(),
                       "Half vectors of " +
                           Twine(cast<FixedVectorType>(V->getType())->getNumElements()) +
                           " elements are not supported.");
    return V;
  }
  // The call goes directly after V's definition, or at the top of the entry block for arguments
  // and constants, so that it dominates the later uses that share it. After a phi it must wait for
  // the end of the block's phis.
  Instruction *InsertBefore = nullptr;
  if (auto *Phi = dyn_cast<PHINode>(V))
    InsertBefore = &*Phi->getParent()->getFirstInsertionPt();
  else if (auto *I = dyn_cast<Instruction>(V))
    InsertBefore = I->getNextNode();
  else
    InsertBefore = &*F->getEntryBlock().getFirstInsertionPt();
  CallInst *Call = CallInst::Create(Conversion, {V}, "", InsertBefore);
  if (ToTrue) {
    // This also settles a V that had no form yet: asking for its true half makes V itself fake,
    // and the other way round below.
    FakeHalves.insert(V);
    TrueHalves.insert(Call);
    recordCounterparts(Call, V);
  } else {
    TrueHalves.insert(V);
    FakeHalves.insert(Call);
    recordCounterparts(V, Call);
  }
  return Call;
}

Value *HalfValueTracker::getTrueHalf(Value *V) {
  if (isa<Constant>(V) || isTrue(V))
    return V;
  auto Known = TrueCounterpart.find(V);
  if (Known != TrueCounterpart.end())
    return Known->second;
  return convert(V, /*ToTrue=*/true);
}

Value *HalfValueTracker::getFakeHalf(Value *V) {
  if (isFake(V))
    return V;
  // Constants have no shortcut here as they do in getTrueHalf: they count as true, so their fake
  // form needs a call.
  auto Known = FakeCounterpart.find(V);
  if (Known != FakeCounterpart.end())
    return Known->second;
  return convert(V, /*ToTrue=*/false);
}

bool HalfValueTracker::matchHalfOperands(Instruction *I) {
  bool True = isTrue(I);
  if (!True && !isFake(I))
    return false;
  for (Use &Op : I->operands()) {
    Value *V = Op.get();
    if (!isHalfValue(V))
      continue;
    if (!isa<PHINode>(V)) {
      Value *Matched = True ? getTrueHalf(V) : getFakeHalf(V);
      if (Matched != V)
        Op.set(Matched);
    } else if (!isTrue(V) && !isFake(V)) {
      (True ? TrueHalves : FakeHalves).insert(V);
    }
  }
  return true;
}

} // namespace pxc
