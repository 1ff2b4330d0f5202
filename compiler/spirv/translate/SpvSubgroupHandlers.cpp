//===- SpvSubgroupHandlers.cpp - Sub-group instructions -------------------===//
#include "spirv/translate/SpvSubgroupHandlers.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvLogicalUses.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"

#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Translates sub-group instructions into calls of built-ins named ::VEM::subgroup..., or into
// plain mask arithmetic where a ballot is read. A task has 128 lanes and can hold several
// sub-groups, so a call must be kept within its own: some built-ins take a cluster size, while
// others go through runPerSubgroup, which loops over the sub-groups. A size of 1 is often answered
// without a call, from the operand or an identity. A ballot has bit 0 for the sub-group's first
// lane and travels as a vector, which packBallot turns back into an integer.
constexpr uint32_t TaskLanes = 128;
// Index of the nounwind, convergent set in getBuiltinAttributes. Convergent keeps LLVM from making
// the call depend on further conditions, which would change the lanes taking part.
constexpr unsigned SubgroupCallSet = 2;

enum : uint32_t {
  GroupReduce = 0,
  GroupInclusiveScan = 1,
  GroupExclusiveScan = 2,
  GroupClusteredReduce = 3,
};

// Without a compile context the size is 1, which leads to the single-lane shortcuts below.
uint32_t getSubgroupSize(SpvToLlvmTranslator &T) {
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  return Context ? Context->getSubgroupSize() : 1;
}

// A size of 32 gives 4, 128 gives 1, and one above 128 gives 0; runPerSubgroup makes no loop for 0
// or 1.
uint32_t getSubgroupsPerTask(uint32_t S) { return S ? TaskLanes / S : 0; }

// The ballot and vote forms of the older extensions have no scope operand.
uint32_t getValueSlot(const SpvInstruction &Inst) {
  const uint32_t Opcode = Inst.getOpcode();
  return Opcode == 4421 || Opcode == 4422 || (Opcode >= 4428 && Opcode <= 4430) || Opcode == 4432
             ? 0
             : 1;
}

SpvType *getUint32(SpvToLlvmTranslator &T) { return T.getSpvModule().getIntType(32, false); }

// The task lane of the invocation: "VEM::InstanceNum".
Value *loadInstanceNum(SpvToLlvmTranslator &T) {
  SpvVariable *Instance = T.findBuiltInVariable(spvtr::BuiltInInstanceNumber);
  if (!Instance)
    return T.fail("Internal error: the sub-group instructions need the instance number "
                  "built-in.");
  Value *Address = T.getValue(Instance);
  Type *Stored = T.translateType(Instance->getDataType());
  return Address && Stored ? T.loadWithAccess(Stored, Address) : nullptr;
}

// Types has one entry for each argument, literals included, because the name is mangled after
// them.
CallInst *callSubgroup(SpvToLlvmTranslator &T, const std::string &Name, ArrayRef<Value *> Args,
                       ArrayRef<SpvType *> Types, Type *Result) {
  return T.callBuiltin(Name, Args, Types, Result, SubgroupCallSet, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

Value *fitInteger(SpvToLlvmTranslator &T, Value *V, Type *Target) {
  return V->getType() == Target ? V : T.getBuilder().CreateZExtOrTrunc(V, Target);
}

// Moves the just-emitted Call into a loop that runs once per sub-group of
// the task, each sub-group in its own iteration.
Value *runPerSubgroup(SpvToLlvmTranslator &T, CallInst *Call) {
  const uint32_t S = getSubgroupSize(T);
  const uint32_t K = getSubgroupsPerTask(S);
  // With one sub-group in the task, or none, the call stays where it is; a null Call from a
  // failure passes through.
  if (!Call || K <= 1)
    return Call;
  SpvIRBuilder &B = T.getBuilder();
  LLVMContext &Ctx = T.getContext();
  Value *Lane = loadInstanceNum(T);
  if (!Lane)
    return nullptr;
  Value *Group = B.CreateUDiv(Lane, ConstantInt::get(Lane->getType(), S));
  BasicBlock *Start = B.GetInsertBlock();
  Function *F = Start->getParent();
  BasicBlock *Exit = BasicBlock::Create(Ctx, "", F, Start->getNextNode());
  BasicBlock *Header = BasicBlock::Create(Ctx, "", F, Exit);
  BasicBlock *Body = BasicBlock::Create(Ctx, "", F, Exit);
  BasicBlock *Latch = BasicBlock::Create(Ctx, "", F, Exit);
  B.CreateBr(Header);

  B.SetInsertPoint(Header);
  PHINode *Accumulated = B.CreatePHI(Call->getType(), 2);
  PHINode *Index = B.CreatePHI(B.getInt32Ty(), 2);
  // A lane enters Body in the one iteration whose index is its group. With S = 32 and K = 4, lane
  // 70 is in group 70 / 32 = 2 and makes the call when Index is 2, together with the active ones
  // of lanes 64 to 95.
  B.CreateCondBr(B.CreateICmpEQ(fitInteger(T, Group, B.getInt32Ty()), Index), Body, Latch);

  B.SetInsertPoint(Body);
  // The call is moved, not copied; its arguments were computed before it, in blocks that dominate
  // Body.
  Call->removeFromParent();
  Body->getInstList().push_back(Call);
  B.SetInsertPoint(Body);
  B.CreateBr(Latch);

  B.SetInsertPoint(Latch);
  // Keeps the call's result through the later iterations: lanes that skipped Body carry the old
  // value on.
  PHINode *Next = B.CreatePHI(Call->getType(), 2);
  Next->addIncoming(Accumulated, Header);
  Next->addIncoming(Call, Body);
  Value *Following = B.CreateAdd(Index, B.getInt32(1));
  B.CreateCondBr(B.CreateICmpULT(Following, B.getInt32(K)), Header, Exit);

  // The phis are completed last, since their Latch values did not exist before. Undef stands until
  // a lane's own iteration has run.
  Accumulated->addIncoming(UndefValue::get(Call->getType()), Start);
  Accumulated->addIncoming(Next, Latch);
  Index->addIncoming(B.getInt32(0), Start);
  Index->addIncoming(Following, Latch);
  // Later instructions go to Exit. Callers must use the returned phi, because Body, where Call now
  // sits, does not dominate Exit.
  B.SetInsertPoint(Exit);
  return Next;
}

// The ballot vector's bits of the sub-group, as one integer of the mask type.
Value *packBallot(SpvToLlvmTranslator &T, Value *V) {
  SpvIRBuilder &B = T.getBuilder();
  IntegerType *MaskType = T.getSubgroupMaskType();
  auto *Vector = dyn_cast<FixedVectorType>(V->getType());
  if (!Vector)
    return fitInteger(T, V, MaskType);
  const uint32_t S = getSubgroupSize(T);
  const unsigned Width = Vector->getScalarSizeInBits();
  // Enough vector elements to cover S bits, rounded up: S = 40 with 32-bit elements gives (40 +
  // 31) / 32 = 2, within the vector's count.
  const unsigned Lanes = std::min<unsigned>(Vector->getNumElements(), (S + Width - 1) / Width);
  Value *Mask = ConstantInt::get(MaskType, 0);
  for (unsigned J = 0; J < Lanes; ++J) {
    Value *Lane = fitInteger(T, B.CreateExtractElement(V, B.getInt64(J)), MaskType);
    Value *Shifted = B.CreateShl(Lane, ConstantInt::get(MaskType, uint64_t(Width) * J));
    if (auto *C = dyn_cast<Constant>(Shifted); C && C->isNullValue())
      continue;
    Mask = B.CreateOr(Mask, Shifted);
  }
  return Mask;
}

Value *finishBoolean(SpvToLlvmTranslator &T, const SpvInstruction &Inst, Value *Result) {
  return Result ? widenUnlessLogical(T, Inst, Result) : nullptr;
}

} // namespace

// The value that leaves the other operand of Opcode unchanged, used for an exclusive scan where no
// lane comes before. Opcodes from 349 are those of the name table in
// translateGroupArithmeticInstruction; vectors get the scalar in each element.
Constant *getGroupOperationIdentity(SpvToLlvmTranslator &T, uint32_t Opcode, Type *Type) {
  llvm::Type *Scalar = Type->getScalarType();
  const unsigned Width = Scalar->getScalarSizeInBits();
  Constant *Identity = nullptr;
  switch (Opcode) {
  case 342:
  case 349:
  case 357:
  case 360:
  case 361:
  case 363:
  case 364:
    Identity = Constant::getNullValue(Scalar);
    break;
  case 350:
    Identity = ConstantFP::get(Scalar, 0.0);
    break;
  case 351:
  case 362:
    Identity = ConstantInt::get(Scalar, 1);
    break;
  case 352:
    Identity = ConstantFP::get(Scalar, 1.0);
    break;
  case 353:
    // The largest signed value: for 32 bits, min(2147483647, x) is x.
    Identity = ConstantInt::get(Scalar, APInt::getSignedMaxValue(Width));
    break;
  case 354:
  case 359:
    // All bits set is the largest unsigned value and also leaves a bitwise and unchanged.
    Identity = Constant::getAllOnesValue(Scalar);
    break;
  case 355:
    Identity = ConstantFP::getInfinity(Scalar, false);
    break;
  case 356:
    Identity = ConstantInt::get(Scalar, APInt::getSignedMinValue(Width));
    break;
  case 358:
    Identity = ConstantFP::getInfinity(Scalar, true);
    break;
  default:
    return T.fail("Internal error: the SPIR-V translator has no identity for opcode " +
                  Twine(Opcode) + ".");
  }
  if (auto *Vector = dyn_cast<FixedVectorType>(Type))
    return ConstantVector::getSplat(Vector->getElementCount(), Identity);
  return Identity;
}

// The lanes learn the number of their sub-group's first active lane, and the lane that has this
// number is elected. With lanes 5 and 7 active, 5 is broadcast and only lane 5 gets true.
Value *translateElectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvIRBuilder &B = T.getBuilder();
  if (getSubgroupSize(T) == 1)
    return finishBoolean(T, *Inst, B.getTrue());
  Value *Lane = loadInstanceNum(T);
  if (!Lane)
    return nullptr;
  Value *First = runPerSubgroup(
      T, callSubgroup(T, "::VEM::subgroupBroadcastFirst", {Lane}, {getUint32(T)}, Lane->getType()));
  return First ? finishBoolean(T, *Inst, B.CreateICmpEQ(First, Lane)) : nullptr;
}

Value *translateVoteInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Slot = getValueSlot(*Inst);
  Value *V = getOperandValue(T, Inst, Slot);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Result)
    return nullptr;
  const uint32_t Opcode = Inst->getOpcode();
  const bool AllEqual = Opcode == 336 || Opcode == 4430;
  // A lone lane is equal to itself, and for all and any its own value is the answer.
  if (getSubgroupSize(T) == 1)
    return AllEqual ? finishBoolean(T, *Inst, T.getBuilder().getTrue()) : V;
  const char *Name = AllEqual                            ? "::VEM::subgroupEqual"
                     : (Opcode == 334 || Opcode == 4428) ? "::VEM::subgroupAll"
                                                         : "::VEM::subgroupAny";
  return runPerSubgroup(
      T, callSubgroup(T, Name, {V}, {getSpvValueType(getOperandObject(Inst, Slot))}, Result));
}

Value *translateBroadcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Slot = getValueSlot(*Inst);
  Value *V = getOperandValue(T, Inst, Slot);
  Value *Id = getOperandValue(T, Inst, Slot + 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Id || !Result)
    return nullptr;
  const uint32_t S = getSubgroupSize(T);
  if (S == 1)
    return V;
  // Passing S as the cluster size confines the broadcast to each sub-group, so runPerSubgroup is
  // not needed, unlike for the broadcast-first form, which takes no size.
  return callSubgroup(T, "::VEM::subgroupBroadcastClustered", {V, Id, T.getBuilder().getInt32(S)},
                      {getSpvValueType(getOperandObject(Inst, Slot)),
                       getSpvValueType(getOperandObject(Inst, Slot + 1)), getUint32(T)},
                      Result);
}

Value *translateBroadcastFirstInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Slot = getValueSlot(*Inst);
  Value *V = getOperandValue(T, Inst, Slot);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Result)
    return nullptr;
  if (getSubgroupSize(T) == 1)
    return V;
  return runPerSubgroup(T, callSubgroup(T, "::VEM::subgroupBroadcastFirst", {V},
                                        {getSpvValueType(getOperandObject(Inst, Slot))}, Result));
}

Value *translateBallotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Slot = getValueSlot(*Inst);
  Value *Predicate = getOperandValue(T, Inst, Slot);
  auto *Result = dyn_cast_or_null<FixedVectorType>(T.translateType(getSpvValueType(Inst)));
  if (!Predicate || !Result)
    return Predicate && !T.hasFailed()
               ? T.fail("Internal error: the SPIR-V translator met a ballot that is not a "
                        "vector.")
               : nullptr;
  SpvIRBuilder &B = T.getBuilder();
  const uint32_t S = getSubgroupSize(T);
  // Lanes the ballot covers over the whole task: S = 32 gives 32 * 4 = 128 and so a 128-bit
  // integer.
  const uint32_t Lanes = S * getSubgroupsPerTask(S);
  IntegerType *Hardware = B.getIntNTy(Lanes <= 32    ? 32
                                      : Lanes <= 64  ? 64
                                      : Lanes <= 128 ? 128
                                                     : 256);
  Value *Mask;
  if (S == 1) {
    Value *Flag = T.toBool(Predicate);
    if (!Flag)
      return nullptr;
    Mask = B.CreateZExt(Flag, Hardware);
  } else {
    Value *Bits = callSubgroup(T, "::VEM::subgroupBallot", {Predicate},
                               {getSpvValueType(getOperandObject(Inst, Slot))}, Hardware);
    Value *Lane = loadInstanceNum(T);
    Value *Local = T.getSubgroupLocalInvocationId();
    if (!Bits || !Lane || !Local)
      return nullptr;
    // The bits cover the whole task, so the sub-group's own are moved down to bit 0. Lane 70 with
    // local id 6 has its first lane at 64, and a shift by 64 puts that lane's bit at 0.
    Value *First = B.CreateSub(Lane, fitInteger(T, Local, Lane->getType()));
    Bits = B.CreateLShr(Bits, fitInteger(T, First, Hardware));
    Bits = fitInteger(T, Bits, T.getSubgroupMaskType());
    Mask = B.CreateAnd(Bits, T.getActiveLanesMask());
  }
  return T.maskToVector(Mask, Result);
}

Value *translateBallotBitTestInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  if (!V)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  Value *Mask = packBallot(T, V);
  Value *Bit = ConstantInt::get(Mask->getType(), 1);
  // Opcode 340 asks about the lane itself, the other form about the index in operand 2. With a
  // size of 1, bit 0 is tested and the index is not looked at.
  if (getSubgroupSize(T) != 1) {
    Value *Index =
        Inst->getOpcode() == 340 ? T.getSubgroupLocalInvocationId() : getOperandValue(T, Inst, 2);
    if (!Index)
      return nullptr;
    Bit = B.CreateShl(Bit, fitInteger(T, Index, Mask->getType()));
  }
  Value *Set = B.CreateICmpNE(B.CreateAnd(Mask, Bit), Constant::getNullValue(Mask->getType()));
  return finishBoolean(T, *Inst, Set);
}

Value *translateBallotBitCountInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 2);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Result)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  const uint32_t Operation = Inst->getOperand(1).getLiteral();
  Value *Mask = packBallot(T, V);
  if (getSubgroupSize(T) == 1) {
    // No lane comes before a lone lane, so its exclusive count is 0; 342 is the opcode whose
    // identity is that zero.
    if (Operation == GroupExclusiveScan)
      return getGroupOperationIdentity(T, 342, Result);
    return fitInteger(T, B.CreateAnd(Mask, ConstantInt::get(Mask->getType(), 1)), Result);
  }
  Value *Selected;
  if (Operation == GroupReduce) {
    Selected = fitInteger(T, T.getActiveLanesMask(), Mask->getType());
  } else {
    Value *Local = T.getSubgroupLocalInvocationId();
    if (!Local)
      return nullptr;
    // Local id 5 gives Own = 32 and Below = 31, which is bits 0 to 4: the exclusive scan counts
    // under Below, the inclusive one under 31 | 32 = 63.
    Value *Own =
        B.CreateShl(ConstantInt::get(Mask->getType(), 1), fitInteger(T, Local, Mask->getType()));
    Value *Below = B.CreateSub(Own, ConstantInt::get(Mask->getType(), 1));
    Selected = Operation == GroupInclusiveScan ? B.CreateOr(Below, Own) : Below;
  }
  Value *Count =
      T.callIntrinsic(Intrinsic::ctpop, {Mask->getType()}, {B.CreateAnd(Mask, Selected)});
  return Count ? fitInteger(T, Count, Result) : nullptr;
}

Value *translateBallotFindBitInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Result)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  const bool Msb = Inst->getOpcode() == 344;
  Value *Mask = packBallot(T, V);
  if (Msb)
    Mask = B.CreateAnd(Mask, fitInteger(T, T.getActiveLanesMask(), Mask->getType()));
  // The true argument leaves the count undefined for a mask without bits, so nothing may rely on
  // the result there.
  Value *Count = T.callIntrinsic(Msb ? Intrinsic::ctlz : Intrinsic::cttz, {Mask->getType()},
                                 {Mask, B.getTrue()});
  if (!Count)
    return nullptr;
  Value *Out = fitInteger(T, Count, Result);
  // ctlz counts from the top, so it is turned into a bit index: a 32-bit mask of 0x14 has 27
  // leading zeros, and 31 - 27 = 4.
  if (Msb)
    Out = B.CreateSub(ConstantInt::get(Result, Mask->getType()->getIntegerBitWidth() - 1), Out);
  return Out;
}

Value *translateShuffleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  Value *Other = getOperandValue(T, Inst, 2);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Other || !Result)
    return nullptr;
  const uint32_t S = getSubgroupSize(T);
  if (S == 1)
    return V;
  static const char *const Suffixes[] = {"", "Xor", "Up", "Down"};
  // The opcode picks the suffix: 345 gives none, 346 Xor, 347 Up and 348 Down. The index is not
  // checked, so the handler may only be called for these four.
  return callSubgroup(T, std::string("::VEM::subgroupShuffle") + Suffixes[Inst->getOpcode() - 345],
                      {V, Other, T.getBuilder().getInt32(S)},
                      {getSpvValueType(getOperandObject(Inst, 1)), getUint32(T), getUint32(T)},
                      Result);
}

Value *translateGroupArithmeticInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 2);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Result)
    return nullptr;
  const uint32_t Opcode = Inst->getOpcode();
  const uint32_t Operation = Inst->getOperand(1).getLiteral();
  if (Operation > GroupClusteredReduce)
    return T.fail("Internal error: the SPIR-V translator met group operation " + Twine(Operation) +
                  ".");
  const uint32_t S = getSubgroupSize(T);
  // A lone lane has nothing to combine: an exclusive scan yields the identity, the other
  // operations the lane's own value.
  if (S == 1)
    return Operation == GroupExclusiveScan ? getGroupOperationIdentity(T, Opcode, Result) : V;
  // Indexed by opcode minus 349, so 349 to 364 fit; opcode 353 gives entry 4, Min.
  static const char *const Operations[] = {"Add", "Add", "Mul", "Mul", "Min", "Min", "Min", "Max",
                                           "Max", "Max", "And", "Or",  "Xor", "And", "Or",  "Xor"};
  static const char *const Kinds[] = {"Reduce", "Inclusive", "Exclusive", "Reduce"};
  std::vector<Value *> Args{V};
  std::vector<SpvType *> Types{getSpvValueType(getOperandObject(Inst, 2))};
  if (Operation == GroupClusteredReduce) {
    Value *Cluster = getOperandValue(T, Inst, 3);
    if (!Cluster)
      return nullptr;
    Args.push_back(Cluster);
    Types.push_back(getSpvValueType(getOperandObject(Inst, 3)));
  } else if (getSubgroupsPerTask(S) > 1) {
    // Without a cluster operand, S serves as one when the task holds several sub-groups; otherwise
    // the unclustered built-in is called.
    Args.push_back(T.getBuilder().getInt32(S));
    Types.push_back(getUint32(T));
  }
  // An exclusive scan of opcode 350 is ::VEM::subgroupClusteredExclusiveAdd with S = 32 and
  // ::VEM::subgroupExclusiveAdd with S = 128.
  const std::string Name = std::string("::VEM::subgroup") + (Args.size() > 1 ? "Clustered" : "") +
                           Kinds[Operation] + Operations[Opcode - 349];
  return callSubgroup(T, Name, Args, Types, Result);
}

Value *translateQuadBroadcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  Value *Index = getOperandValue(T, Inst, 2);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Index || !Result)
    return nullptr;
  if (getSubgroupSize(T) == 1)
    return V;
  // A quad is a cluster of four lanes, whatever the sub-group size, so 4 is passed in place of S.
  return callSubgroup(
      T, "::VEM::subgroupBroadcastClustered", {V, Index, T.getBuilder().getInt32(4)},
      {getSpvValueType(getOperandObject(Inst, 1)), getUint32(T), getUint32(T)}, Result);
}

Value *translateQuadSwapInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  auto *Direction = dyn_cast_or_null<ConstantInt>(getOperandValue(T, Inst, 2));
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Direction || !Result)
    return V && Result && !T.hasFailed()
               ? T.fail("Internal error: the SPIR-V translator met a quad swap whose direction "
                        "is not a constant.")
               : nullptr;
  const uint64_t Way = Direction->getZExtValue();
  // Lane 5 swaps with 5 ^ 1 = 4 for direction 0, with 5 ^ 2 = 7 for 1 and with 5 ^ 3 = 6 for 2.
  const uint32_t Mask = Way == 0 ? 1 : Way == 1 ? 2 : 3;
  Value *Lane = loadInstanceNum(T);
  if (!Lane)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  Value *Source = B.CreateXor(Lane, ConstantInt::get(Lane->getType(), Mask));
  return callSubgroup(T, "::VEM::subgroupShuffle", {V, Source, B.getInt32(0)},
                      {getSpvValueType(getOperandObject(Inst, 1)), getUint32(T), getUint32(T)},
                      Result);
}

Value *translateRotateInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 1);
  Value *Delta = getOperandValue(T, Inst, 2);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!V || !Delta || !Result)
    return nullptr;
  const uint32_t S = getSubgroupSize(T);
  if (S == 1)
    return V;
  SpvIRBuilder &B = T.getBuilder();
  // The sub-group is the cluster unless a fourth operand gives a size of its own.
  uint32_t Cluster = S;
  if (Inst->getOperandCount() > 3) {
    auto *Size = dyn_cast_or_null<ConstantInt>(getOperandValue(T, Inst, 3));
    if (!Size)
      return T.fail("Internal error: the SPIR-V translator met a rotate whose cluster size is "
                    "not a constant.");
    Cluster = static_cast<uint32_t>(Size->getZExtValue());
  }
  Value *Lane = loadInstanceNum(T);
  if (!Lane)
    return nullptr;
  Lane = fitInteger(T, Lane, B.getInt32Ty());
  Delta = fitInteger(T, Delta, B.getInt32Ty());
  // Base is the cluster's first lane, and the masks need Cluster to be a power of two. Lane 70
  // with Cluster = 32 and Delta = 30 has Base 64 and Offset 100 & 31 = 4, so its target is lane
  // 68. From 128 up the cluster is the whole task and starts at 0.
  Value *Base = Cluster > 127 ? B.getInt32(0) : B.CreateAnd(Lane, B.getInt32(0u - Cluster));
  Value *Offset = B.CreateAnd(B.CreateAdd(Lane, Delta), B.getInt32(Cluster - 1));
  Value *Target = B.CreateAdd(Base, Offset);
  // Target counts from the task's first lane, so the cluster passed is the whole task and not S.
  return callSubgroup(T, "::VEM::subgroupShuffle", {V, Target, B.getInt32(TaskLanes)},
                      {getSpvValueType(getOperandObject(Inst, 1)), getUint32(T), getUint32(T)},
                      Result);
}

} // namespace pxc
