//===- TrigonometricProduct.cpp - sin(x)·cos(x) as sin(2x)/2 --------------===//
#include "passes/feature/TrigonometricProduct.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// One operand of the product: the call alone, or the call times a factor.
struct Side {
  CallInst *Call = nullptr;
  // The inner product and the factor beside the call, when there is one.
  BinaryOperator *Product = nullptr;
  Value *Factor = nullptr;
};

// The single use matters because the rewrite changes the sine call's argument in place: a second
// reader would receive sin(2x) where it expects sin(x). The argument count is checked here so that
// argument 0 can be read later without another test.
CallInst *matchCall(Value *V, Function *F) {
  auto *Call = dyn_cast<CallInst>(V);
  if (!Call || !Call->hasOneUse() || Call->getCalledOperand() != F || Call->arg_size() < 1)
    return nullptr;
  return Call;
}

bool isFMul(const Value *V) {
  auto *Op = dyn_cast<BinaryOperator>(V);
  return Op && Op->getOpcode() == Instruction::FMul;
}

// The call alone.
bool matchPlain(Value *V, Function *F, Side &S) {
  S = Side{matchCall(V, F), nullptr, nullptr};
  return S.Call != nullptr;
}

// The call times a factor, the call at CallNo. The inner product is
// rewritten in place, so nothing else may read it.
bool matchProduct(Value *V, Function *F, unsigned CallNo, Side &S) {
  if (!isFMul(V) || !V->hasOneUse())
    return false;
  auto *Product = cast<BinaryOperator>(V);
  CallInst *Call = matchCall(Product->getOperand(CallNo), F);
  if (!Call)
    return false;
  S = Side{Call, Product, Product->getOperand(1 - CallNo)};
  return true;
}

enum class Shape { Plain, CallFirst, CallSecond };

bool matchSide(Value *V, Function *F, Shape Kind, Side &S) {
  switch (Kind) {
  case Shape::Plain:
    return matchPlain(V, F, S);
  case Shape::CallFirst:
    return matchProduct(V, F, 0, S);
  case Shape::CallSecond:
    return matchProduct(V, F, 1, S);
  }
  return false;
}

// The nine trials in order: (side of operand 0, side of operand 1).
constexpr Shape Trials[][2] = {
    {Shape::Plain, Shape::Plain},          {Shape::CallFirst, Shape::Plain},
    {Shape::CallSecond, Shape::Plain},     {Shape::Plain, Shape::CallSecond},
    {Shape::Plain, Shape::CallFirst},      {Shape::CallFirst, Shape::CallSecond},
    {Shape::CallFirst, Shape::CallFirst},  {Shape::CallSecond, Shape::CallSecond},
    {Shape::CallSecond, Shape::CallFirst},
};

bool isNativeSine(const CallInst *Call) {
  const Function *Callee = Call->getCalledFunction();
  return Callee && Callee->getName().contains("native_sin");
}

} // namespace

// Float gives 0x8020 and a vector of four floats 0x48020. A type that is neither an integer,
// floating point nor a fixed vector gets 0 and sorts first.
uint32_t trigTypeKey(Type *T) {
  if (auto *Vec = dyn_cast<FixedVectorType>(T))
    return (Vec->getNumElements() << 16) | trigTypeKey(Vec->getElementType());
  if (T->isIntegerTy())
    return T->getIntegerBitWidth();
  if (T->isFloatingPointTy())
    return T->getPrimitiveSizeInBits().getFixedSize() | 0x8000;
  return 0;
}

Function *findByReturnType(ArrayRef<Function *> Sorted, Type *T) {
  uint32_t Key = trigTypeKey(T);
  auto It = std::lower_bound(Sorted.begin(), Sorted.end(), Key, [](Function *F, uint32_t K) {
    return trigTypeKey(F->getReturnType()) < K;
  });
  // lower_bound stops at the first key that is not below T's. That may be a larger key, or a
  // different type with an equal key, so the type itself is compared before the function is
  // returned.
  return It != Sorted.end() && (*It)->getReturnType() == T ? *It : nullptr;
}

bool rewriteSinCosProduct(Instruction *G, Function *F1, Function *F2) {
  // The identity holds in real arithmetic but rounds differently, so G must carry the full set of
  // fast-math flags.
  if (!isa<FPMathOperator>(G) || !G->getFastMathFlags().isFast() || !isFMul(G))
    return false;
  Side Sides[2];
  bool Matched = false;
  for (const auto &Trial : Trials)
    if (matchSide(G->getOperand(0), F1, Trial[0], Sides[0]) &&
        matchSide(G->getOperand(1), F2, Trial[1], Sides[1])) {
      Matched = true;
      break;
    }
  if (!Matched)
    return false;
  Value *X = Sides[0].Call->getArgOperand(0);
  // Both calls must read the very same SSA value: equal values computed twice do not match, and
  // neither do arguments or constants.
  if (X != Sides[1].Call->getArgOperand(0) || !isa<Instruction>(X))
    return false;

  unsigned SineNo = isNativeSine(Sides[0].Call) ? 0 : 1;
  Side &Sine = Sides[SineNo], &Cosine = Sides[1 - SineNo];
  FastMathFlags Flags = G->getFastMathFlags();
  Constant *Two = ConstantFP::get(X->getType(), 2.0);

  auto *Doubled = BinaryOperator::Create(Instruction::FMul, X, Two, "", Sine.Call);
  Doubled->setFastMathFlags(Flags);
  Sine.Call->setArgOperand(0, Doubled);
  auto *Halved = BinaryOperator::Create(Instruction::FDiv, Sine.Call, Two);
  Halved->setFastMathFlags(Flags);
  Halved->insertAfter(Sine.Call);

  Value *SineValue = Halved;
  if (Sine.Product) {
    // Halved itself uses the sine call, so only the inner product is redirected; replacing all
    // uses of the call would make Halved its own operand.
    Sine.Product->replaceUsesOfWith(Sine.Call, Halved);
    SineValue = Sine.Product;
  }
  if (Cosine.Product) {
    // With a cosine factor G stays the outer product: (sin(x) * a) * (cos(x) * b) becomes
    // ((sin(2x) / 2) * a) * b, the remaining factor taking the cosine's operand slot.
    G->setOperand(1 - SineNo, Cosine.Factor);
    G->setOperand(SineNo, SineValue);
  } else {
    // Without a cosine factor the sine side is the whole result. G remains in its block without
    // uses, as nothing is erased here.
    G->replaceAllUsesWith(SineValue);
  }
  return true;
}

} // namespace pxc
