//===- SubgroupBodies.cpp - Bodies of the sub-group support functions -----===//

#include "glsl/codegen/SubgroupBodies.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Gives declared sub-group functions their bodies as LLVM IR. Each definer checks the signature
// first and creates the entry block only when nothing can fail any more, so a refused F stays a
// declaration. The size body returns a constant, while the id and mask bodies call the instance
// number function and reduce its result when Mode is 2 or more. The rows below choose which lanes
// a mask body sets relative to the invocation's own.
const SubgroupMaskRow MaskRows[] = {
    {210, "VEM::GetSubgroupEqMask", false, true, false},
    {211, "VEM::GetSubgroupGeMask", false, true, true},
    {212, "VEM::GetSubgroupGtMask", false, false, true},
    {213, "VEM::GetSubgroupLeMask", true, true, false},
    {214, "VEM::GetSubgroupLtMask", true, false, false},
};

// The hardware's instance number of the invocation, declared i32 () in F's
// module; null when the name is taken by something else.
Function *instanceNumberFunction(Function &F) {
  Module &M = *F.getParent();
  LLVMContext &Ctx = M.getContext();
  auto *Type = FunctionType::get(Type::getInt32Ty(Ctx), false);
  // If the name already exists with another type, the callee may be a cast or a function of that
  // other type; the cast and the type comparison turn both into null.
  auto *Callee = dyn_cast<Function>(
      M.getOrInsertFunction("::VEM::GetInstanceNumForSubgroup", Type).getCallee());
  return Callee && Callee->getFunctionType() == Type ? Callee : nullptr;
}

// A declaration of F's name that can take a body.
bool isUndefined(const Function &F) { return F.isDeclaration() && !F.isIntrinsic(); }

} // namespace

ArrayRef<SubgroupMaskRow> subgroupMaskRows() { return MaskRows; }

bool defineSubgroupSizeBody(Function &F, uint32_t W) {
  if (!isUndefined(F) || !F.getReturnType()->isIntegerTy(32) || F.arg_size())
    return false;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "", &F));
  B.CreateRet(B.getInt32(W));
  return true;
}

bool defineSubgroupInvocationIdBody(Function &F, uint32_t W, uint32_t Mode) {
  if (!isUndefined(F) || !F.getReturnType()->isIntegerTy(32) || F.arg_size() ||
      !isSupportedSubgroupSize(W))
    return false;
  Function *Instance = instanceNumberFunction(F);
  if (!Instance)
    return false;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "", &F));
  // A sub-group of one has one invocation: its index needs no query.
  if (W == 1) {
    B.CreateRet(B.getInt32(0));
    return true;
  }
  Value *N = B.CreateCall(Instance);
  // W is a power of two whenever the hardware reduces by masking.
  if (Mode >= 2)
    N = B.CreateAnd(B.getInt32(W - 1), N);
  B.CreateRet(N);
  return true;
}

bool defineSubgroupMaskBody(Function &F, const SubgroupMaskRow &Row, uint32_t W, uint32_t Mode) {
  auto *Result = dyn_cast<FixedVectorType>(F.getReturnType());
  if (!isUndefined(F) || F.arg_size() || !Result || !Result->getElementType()->isIntegerTy() ||
      !isSupportedSubgroupSize(W))
    return false;
  auto *LaneType = cast<IntegerType>(Result->getElementType());
  uint32_t LaneBits = LaneType->getBitWidth();
  uint32_t Lanes = Result->getNumElements();
  // Rounds up to whole lanes: with 32-bit lanes, W = 8 needs 1, W = 33 needs 2 and W = 128 needs
  // 4.
  uint32_t UsedLanes = (W + LaneBits - 1) / LaneBits;
  if (UsedLanes > Lanes)
    return false;
  Function *Instance = instanceNumberFunction(F);
  if (!Instance)
    return false;

  IRBuilder<> B(BasicBlock::Create(F.getContext(), "", &F));
  Value *N = B.CreateCall(Instance);
  // The shift below needs N < W, since shifting by the full width or more yields poison. For W =
  // 8, instance 13 becomes lane 5.
  if (Mode >= 2)
    N = B.CreateURem(N, B.getInt32(W));
  // The mask is computed in an integer of exactly W bits, so inverting it cannot set bits for
  // lanes past the sub-group.
  auto *MaskType = IntegerType::get(F.getContext(), W);
  Constant *One = ConstantInt::get(MaskType, 1);
  Value *Bit = B.CreateShl(One, B.CreateZExtOrTrunc(N, MaskType));
  // Subtracting one from the own bit sets the bits below it: for lane 3, 1000 becomes 0111. Lane 0
  // gives an empty mask.
  Value *Mask = Row.belowOwn ? B.CreateSub(Bit, One) : ConstantInt::get(MaskType, 0);
  if (Row.own)
    Mask = B.CreateOr(Mask, Bit);
  if (Row.aboveOwn) {
    // Lanes above are the complement of own and below: with W = 8 and lane 3, 00001111 inverts to
    // 11110000, and the Ge row adds the own bit for 11111000.
    Value *UpToOwn = B.CreateOr(B.CreateSub(Bit, One), Bit);
    Mask = B.CreateOr(Mask, B.CreateXor(UpToOwn, Constant::getAllOnesValue(MaskType)));
  }
  Value *Vector = Constant::getNullValue(Result);
  for (uint32_t J = 0; J < Lanes; ++J) {
    // J < UsedLanes keeps the shift below W; later lanes are zero. For W = 48, lane 1 takes the
    // upper 16 bits, zero-extended.
    Value *Lane = J < UsedLanes
                      ? B.CreateLShr(Mask, ConstantInt::get(MaskType, uint64_t(J) * LaneBits))
                      : ConstantInt::get(MaskType, 0);
    Vector = B.CreateInsertElement(Vector, B.CreateZExtOrTrunc(Lane, LaneType), B.getInt64(J));
  }
  B.CreateRet(Vector);
  return true;
}

} // namespace pxc
