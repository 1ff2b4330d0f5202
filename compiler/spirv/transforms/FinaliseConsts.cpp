// Step 6: every OpSpecConstantOp folded into plain constants, the
// module's own where an equal one exists. The operations are folded by
// LLVM's constant folder in an LLVM context of their own, which lives for
// one call and only when there is something to fold.
#include "spirv/transforms/SpvSpecialisationSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

// SPIR-V opcode numbers as foldSpecConstantOp meets them. An operation needs an entry here and a
// case there; without the case it reaches the default and is reported as impossible to fold.
enum : uint32_t {
  OpCompositeExtract = 81,
  OpCompositeInsert = 82,
  OpVectorShuffle = 79,
  OpConvertFToU = 109,
  OpConvertFToS = 110,
  OpConvertSToF = 111,
  OpConvertUToF = 112,
  OpUConvert = 113,
  OpSConvert = 114,
  OpFConvert = 115,
  OpQuantizeToF16 = 116,
  OpBitcast = 124,
  OpSNegate = 126,
  OpFNegate = 127,
  OpIAdd = 128,
  OpFAdd = 129,
  OpISub = 130,
  OpFSub = 131,
  OpIMul = 132,
  OpFMul = 133,
  OpUDiv = 134,
  OpSDiv = 135,
  OpFDiv = 136,
  OpUMod = 137,
  OpSRem = 138,
  OpSMod = 139,
  OpFRem = 140,
  OpFMod = 141,
  OpLogicalEqual = 164,
  OpLogicalNotEqual = 165,
  OpLogicalOr = 166,
  OpLogicalAnd = 167,
  OpLogicalNot = 168,
  OpSelect = 169,
  OpIEqual = 170,
  OpINotEqual = 171,
  OpUGreaterThan = 172,
  OpSGreaterThan = 173,
  OpUGreaterThanEqual = 174,
  OpSGreaterThanEqual = 175,
  OpULessThan = 176,
  OpSLessThan = 177,
  OpULessThanEqual = 178,
  OpSLessThanEqual = 179,
  OpShiftRightLogical = 194,
  OpShiftRightArithmetic = 195,
  OpShiftLeftLogical = 196,
  OpBitwiseOr = 197,
  OpBitwiseXor = 198,
  OpBitwiseAnd = 199,
  OpNot = 200,
};

enum : int32_t { ModeRoundingModeRTZ = 4463 };

// Translates an operation's operands to LLVM constants, folds them and translates the result back,
// so no LLVM object outlives the folder. Ctx must stay declared before Scratch, and Scratch before
// DL: members are initialised in declaration order and each of these is built from the one before.
// The LLVM pointers in Memo belong to Ctx.
class SpecConstantFolder {
public:
  explicit SpecConstantFolder(SpvModule &Module)
      : Module(Module), Scratch("SpvModule", Ctx), DL(&Scratch),
        TowardZero(Module.findExecutionMode(ModeRoundingModeRTZ) != nullptr) {}

  // Folds Op and puts the new constant in its place; false (reported) when
  // it cannot be folded.
  bool replace(SpvSpecConstantOp &Op);

private:
  Type *toLlvmType(SpvObject *Type);
  Constant *toLlvmConstant(SpvObject *Object);
  Constant *scalarToLlvmConstant(SpvObject *Object);
  Constant *foldSpecConstantOp(SpvSpecConstantOp &Op, Type *ResultType);
  Constant *foldShuffle(Constant *A, Constant *B, ArrayRef<uint32_t> Components);
  Constant *foldModulo(bool Float, Constant *A, Constant *B);
  Constant *quantizeToF16(Constant *Value);
  Constant *convertFloatTowardZero(Constant *Value, Type *Destination);
  Constant *perLane(Constant *Value, Type *ResultType,
                    const std::function<Constant *(Constant *, Type *)> &Scalar);
  SpvConstant *fromLlvmConstant(Constant *Value, SpvObject *Type);
  bool cannotFold(SpvSpecConstantOp &Op, const Twine &Why);

  SpvModule &Module;
  LLVMContext Ctx;
  llvm::Module Scratch;
  DataLayout DL;
  // Read once from the module's execution modes; it affects just the narrowing float conversions
  // of OpFConvert.
  bool TowardZero;
  // SPIR-V constant (the one standing in the module) to its LLVM value.
  std::map<SpvObject *, Constant *> Memo;
};

// The result is false in each case, so replace can return it directly. Without a compile context
// the failure goes unreported, but folding still stops.
bool SpecConstantFolder::cannotFold(SpvSpecConstantOp &Op, const Twine &Why) {
  if (SpvCompileContext *Context = Module.getCompileContext())
    Context->fail("The specialisation constant operation " + Twine(Op.getName()) + " (opcode " +
                  Twine(Op.getOpcode()) + ") cannot be folded: " + Why + ".");
  return false;
}

Type *SpecConstantFolder::toLlvmType(SpvObject *Object) {
  // A null type is given a kind that has no case below, so it ends in the default and yields null.
  switch (Object ? Object->getKind() : SpvObjectKind::String) {
  case SpvObjectKind::TypeVoid:
    return Type::getVoidTy(Ctx);
  case SpvObjectKind::TypeBool:
    return Type::getInt1Ty(Ctx);
  case SpvObjectKind::TypeInt:
    return Type::getIntNTy(Ctx, static_cast<SpvTypeInt *>(Object)->getWidth());
  case SpvObjectKind::TypeFloat:
    switch (static_cast<SpvTypeFloat *>(Object)->getValue()) {
    case 16:
      return Type::getHalfTy(Ctx);
    case 32:
      return Type::getFloatTy(Ctx);
    case 64:
      return Type::getDoubleTy(Ctx);
    default:
      return nullptr;
    }
  case SpvObjectKind::TypeVector: {
    auto *Vector = static_cast<SpvTypeVector *>(Object);
    Type *Element = toLlvmType(Vector->getElementType(0));
    // FixedVectorType::get asserts on an invalid element type and on a count of 0, so both are
    // refused beforehand.
    if (!Element || !VectorType::isValidElementType(Element) || Vector->getElementCount() == 0)
      return nullptr;
    return FixedVectorType::get(Element, Vector->getElementCount());
  }
  // A matrix becomes an array of its column vectors: three columns of four floats give [3 x <4 x
  // float>].
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray: {
    auto *Composite = static_cast<SpvType *>(Object);
    Type *Element = toLlvmType(Composite->getElementType(0));
    if (!Element || Element->isVoidTy())
      return nullptr;
    return ArrayType::get(Element, Composite->getElementCount());
  }
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(Object);
    std::vector<Type *> Members;
    for (uint32_t I = 0; I < Struct->getMemberCount(); ++I) {
      Type *Member = toLlvmType(Struct->getElementType(I));
      if (!Member || Member->isVoidTy())
        return nullptr;
      Members.push_back(Member);
    }
    // Literal struct types are unique within a context, so two SPIR-V structs with equal members
    // give the same pointer. The type comparisons in foldSpecConstantOp and replace rely on this.
    return StructType::get(Ctx, Members, /*isPacked=*/true);
  }
  default:
    // Pointers and opaque types have no constant form here.
    return nullptr;
  }
}

Constant *SpecConstantFolder::scalarToLlvmConstant(SpvObject *Object) {
  Type *Ty = toLlvmType(Object->getType());
  if (!Ty)
    return nullptr;
  if (auto *Bool = spvDynCast<SpvConstantBool>(Object))
    return ConstantInt::getBool(Ctx, Bool->getValue());
  if (auto *Int = spvDynCast<SpvConstantInt>(Object))
    return Ty->isIntegerTy() ? ConstantInt::get(Ty, Int->getBits()) : nullptr;
  auto *Float = spvDynCast<SpvConstantFloat>(Object);
  if (!Float)
    return nullptr;
  // A double is built straight from its 64 bits and keeps its full precision, instead of taking
  // the route through getValueAsFloat below.
  if (Ty->isDoubleTy())
    return ConstantFP::get(Ctx, APFloat(APFloat::IEEEdouble(), APInt(64, Float->getBits())));
  if (!Ty->isHalfTy() && !Ty->isFloatTy())
    return nullptr;
  // A half value is widened exactly, then narrowed back to its type.
  APFloat Value(getValueAsFloat(*Float));
  bool LosesInfo = false;
  Value.convert(Ty->getFltSemantics(), APFloat::rmNearestTiesToEven, &LosesInfo);
  return ConstantFP::get(Ctx, Value);
}

Constant *SpecConstantFolder::toLlvmConstant(SpvObject *Object) {
  if (!Object)
    return nullptr;
  // Objects are shared between operations and composites, so a constant that has been translated
  // once is reused.
  auto Known = Memo.find(Object);
  if (Known != Memo.end())
    return Known->second;
  Constant *Result = nullptr;
  switch (Object->getKind()) {
  case SpvObjectKind::ConstantBool:
  case SpvObjectKind::ConstantInt:
  case SpvObjectKind::ConstantFloat:
    Result = scalarToLlvmConstant(Object);
    break;
  case SpvObjectKind::ConstantComposite: {
    Type *Ty = toLlvmType(Object->getType());
    if (!Ty)
      return nullptr;
    std::vector<Constant *> Elements;
    for (SpvObject *Element : static_cast<SpvConstantComposite *>(Object)->getElements()) {
      Constant *Converted = toLlvmConstant(Element);
      if (!Converted)
        return nullptr;
      Elements.push_back(Converted);
    }
    // ConstantVector::get derives its type from the elements and not from Ty, so a wrong number of
    // elements has to be caught by comparing the counts.
    if (auto *Vector = dyn_cast<FixedVectorType>(Ty))
      Result =
          Elements.size() == Vector->getNumElements() ? ConstantVector::get(Elements) : nullptr;
    else if (auto *Array = dyn_cast<ArrayType>(Ty))
      Result = Elements.size() == Array->getNumElements() ? ConstantArray::get(Array, Elements)
                                                          : nullptr;
    else if (auto *Struct = dyn_cast<StructType>(Ty))
      Result = Elements.size() == Struct->getNumElements() ? ConstantStruct::get(Struct, Elements)
                                                           : nullptr;
    // A mismatched element type makes the getters above return null too.
    break;
  }
  case SpvObjectKind::ConstantNull:
    if (Type *Ty = toLlvmType(Object->getType()))
      Result = Ty->isVoidTy() ? nullptr : Constant::getNullValue(Ty);
    break;
  // Stays undefined while operations are folded; what is still undefined at the end becomes zero
  // in fromLlvmConstant.
  case SpvObjectKind::Undef:
    if (Type *Ty = toLlvmType(Object->getType()))
      Result = Ty->isVoidTy() ? nullptr : UndefValue::get(Ty);
    break;
  default:
    // An operation not folded yet, a sampler, a variable: no value here.
    break;
  }
  // Failures are not remembered, so an object without a value now is examined again the next time
  // it is asked for.
  if (Result)
    Memo[Object] = Result;
  return Result;
}

// Applies Scalar to every lane of a vector (or to the scalar itself).
Constant *SpecConstantFolder::perLane(Constant *Value, Type *ResultType,
                                      const std::function<Constant *(Constant *, Type *)> &Scalar) {
  // Scalar is given the lane type of the result, so converting <4 x double> to <4 x float> asks
  // for float four times. One lane that cannot be folded refuses the whole vector.
  auto *Vector = dyn_cast<FixedVectorType>(Value->getType());
  if (!Vector)
    return Scalar(Value, ResultType);
  Type *LaneType = ResultType->getScalarType();
  std::vector<Constant *> Lanes;
  for (unsigned I = 0; I < Vector->getNumElements(); ++I) {
    // getAggregateElement also works for zero and undefined vectors, which do not store their
    // lanes one by one.
    Constant *Lane = Value->getAggregateElement(I);
    Constant *Folded = Lane ? Scalar(Lane, LaneType) : nullptr;
    if (!Folded)
      return nullptr;
    Lanes.push_back(Folded);
  }
  return ConstantVector::get(Lanes);
}

Constant *SpecConstantFolder::quantizeToF16(Constant *Value) {
  return perLane(Value, Value->getType(), [&](Constant *Lane, Type *) -> Constant * {
    auto *FP = dyn_cast<ConstantFP>(Lane);
    // Undefined lanes pass through unchanged; other lanes must be 32-bit floats, because the
    // result keeps that type and just loses precision.
    if (!FP || !FP->getType()->isFloatTy())
      return isa<UndefValue>(Lane) ? Lane : nullptr;
    const APFloat &X = FP->getValueAPF();
    // Returned as they are, which keeps the sign of a zero and the payload of a NaN.
    if (X.isZero() || X.isNaN())
      return Lane;
    // Round first: values just above the largest half round down to it.
    APFloat Half = X;
    bool LosesInfo = false;
    Half.convert(APFloat::IEEEhalf(), APFloat::rmNearestTiesToEven, &LosesInfo);
    APFloat Back = Half;
    // Exact, since single precision can represent each half value; the rounding took place in the
    // step before.
    Back.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven, &LosesInfo);
    bool Negative = X.isNegative();
    APFloat Magnitude = abs(Back);
    // The largest finite half is 65504. An input of 65519 rounds down to it and is kept, while
    // 65520 lies halfway to the next step, rounds to infinity and keeps its sign.
    if (Magnitude.isInfinity() || Magnitude > APFloat(65504.0f))
      return ConstantFP::get(Ctx, APFloat::getInf(APFloat::IEEEsingle(), Negative));
    // 0x1p-14 is the smallest normal half, so results that would be denormal become a zero of the
    // same sign. 0x1p-15 turns into zero although a half could hold it. The test uses the rounded
    // value, so an input just below the limit that rounds up to it is kept.
    if (Magnitude < APFloat(0x1p-14f))
      return ConstantFP::get(Ctx, APFloat::getZero(APFloat::IEEEsingle(), Negative));
    return ConstantFP::get(Ctx, Back);
  });
}

// Called just for narrowing, when the module has the round-toward-zero mode; LLVM's own FPTrunc
// folding rounds to nearest.
Constant *SpecConstantFolder::convertFloatTowardZero(Constant *Value, Type *Destination) {
  return perLane(Value, Destination, [&](Constant *Lane, Type *LaneType) -> Constant * {
    auto *FP = dyn_cast<ConstantFP>(Lane);
    if (!FP)
      return isa<UndefValue>(Lane) ? UndefValue::get(LaneType) : nullptr;
    const fltSemantics &To = LaneType->getFltSemantics();
    APFloat X = FP->getValueAPF();
    // A NaN becomes a fresh quiet NaN of the target format; its sign is kept and its payload is
    // not.
    if (X.isNaN())
      return ConstantFP::get(Ctx, APFloat::getQNaN(To, X.isNegative()));
    // Beyond the largest finite value the result saturates to it.
    APFloat Largest = APFloat::getLargest(To, X.isNegative());
    // APFloat compares values of one format only, so the limit is widened to the source format,
    // which is exact. From double to half, 70000 exceeds 65504 and gives 65504, and negative
    // infinity gives -65504; the conversion below would keep an infinity.
    APFloat Wide = Largest;
    bool LosesInfo = false;
    Wide.convert(X.getSemantics(), APFloat::rmNearestTiesToEven, &LosesInfo);
    if (abs(X) > abs(Wide) || X.isInfinity())
      return ConstantFP::get(Ctx, Largest);
    // Drops the bits that do not fit: 1.000732421875 becomes 1.0 as a half, where rounding to
    // nearest would give 1.0009765625.
    X.convert(To, APFloat::rmTowardZero, &LosesInfo);
    return ConstantFP::get(Ctx, X);
  });
}

Constant *SpecConstantFolder::foldShuffle(Constant *A, Constant *B, ArrayRef<uint32_t> Components) {
  auto *VA = dyn_cast<FixedVectorType>(A->getType());
  auto *VB = dyn_cast<FixedVectorType>(B->getType());
  if (!VA || !VB || VA->getElementType() != VB->getElementType())
    return nullptr;
  unsigned LengthA = VA->getNumElements();
  unsigned LengthB = VB->getNumElements();
  // LLVM wants both vectors of a shuffle to have the same type, while SPIR-V lets their lengths
  // differ. With lengths 2 and 4, the first is widened by the mask 0, 1, 0, 0.
  unsigned Length = std::max(LengthA, LengthB);
  // The shorter vector is widened with its first lane.
  auto Widen = [&](Constant *V, unsigned From) -> Constant * {
    if (From == Length)
      return V;
    SmallVector<int, 16> Mask;
    for (unsigned I = 0; I < Length; ++I)
      Mask.push_back(I < From ? static_cast<int>(I) : 0);
    return ConstantFoldShuffleVectorInstruction(V, V, Mask);
  };
  A = Widen(A, LengthA);
  B = Widen(B, LengthB);
  if (!A || !B)
    return nullptr;
  SmallVector<int, 16> Mask;
  for (uint32_t Component : Components) {
    if (Component == 0xFFFFFFFF) {
      Mask.push_back(UndefMaskElem); // stored as zero
      continue;
    }
    // Checked against the original lengths, so a lane added by widening is never selected. With
    // lengths 2 and 4, component 3 means lane 1 of the second vector and becomes 3 + 4 - 2 = 5 in
    // the widened numbering. When the first vector is the longer one, the shift is 0.
    if (Component >= LengthA + LengthB)
      return nullptr;
    // Lanes of the second vector move up when the first was widened.
    Mask.push_back(
        static_cast<int>(Component >= LengthA ? Component + Length - LengthA : Component));
  }
  // The result has one lane per component; a count that disagrees with the result type is caught
  // by the type comparison in replace.
  return ConstantFoldShuffleVectorInstruction(A, B, Mask);
}

// The remainder whose sign follows the second operand.
Constant *SpecConstantFolder::foldModulo(bool Float, Constant *A, Constant *B) {
  // LLVM's remainder takes the sign of the first operand, so the divisor is added once when the
  // remainder is not zero and the signs differ. For -7 and 3 the remainder is -1 and the result 2;
  // for 7 and -3 they are 1 and -2; for 6 and -3 the remainder is 0 and stays.
  Constant *R =
      ConstantFoldBinaryOpOperands(Float ? Instruction::FRem : Instruction::SRem, A, B, DL);
  if (!R)
    return nullptr;
  Constant *Zero = Constant::getNullValue(A->getType());
  // Computed before it is known to be needed, because for vectors the select at the end chooses
  // lane by lane.
  Constant *Sum =
      ConstantFoldBinaryOpOperands(Float ? Instruction::FAdd : Instruction::Add, R, B, DL);
  // The unordered comparison counts a NaN remainder as not zero. The choice then makes no
  // difference, as adding the divisor to a NaN gives a NaN too.
  Constant *NonZero =
      ConstantFoldCompareInstOperands(Float ? CmpInst::FCMP_UNE : CmpInst::ICMP_NE, R, Zero, DL);
  Constant *RNegative =
      ConstantFoldCompareInstOperands(Float ? CmpInst::FCMP_OLT : CmpInst::ICMP_SLT, R, Zero, DL);
  Constant *BNegative =
      ConstantFoldCompareInstOperands(Float ? CmpInst::FCMP_OLT : CmpInst::ICMP_SLT, B, Zero, DL);
  if (!Sum || !NonZero || !RNegative || !BNegative)
    return nullptr;
  // Both tests give one bit per lane, so exclusive or is set exactly where the signs differ.
  Constant *SignsDiffer = ConstantFoldBinaryOpOperands(Instruction::Xor, RNegative, BNegative, DL);
  Constant *Adjust = SignsDiffer
                         ? ConstantFoldBinaryOpOperands(Instruction::And, NonZero, SignsDiffer, DL)
                         : nullptr;
  return Adjust ? ConstantFoldSelectInstruction(Adjust, Sum, R) : nullptr;
}

Constant *SpecConstantFolder::foldSpecConstantOp(SpvSpecConstantOp &Op, Type *ResultType) {
  std::vector<Constant *> Values;
  std::vector<uint32_t> Literals;
  // Objects and literals go into separate lists, each in operand order, so the cases below index
  // them independently: an OpCompositeExtract has its composite in Values[0] and its first index
  // in Literals[0]. One object without an LLVM value refuses the operation.
  for (const SpvOperand &Operand : Op.getOperands()) {
    if (Operand.isObject()) {
      Constant *Value = toLlvmConstant(Operand.getObject());
      if (!Value)
        return nullptr;
      Values.push_back(Value);
    } else {
      Literals.push_back(Operand.getLiteral());
    }
  }
  auto Unary = [&](unsigned Opcode) -> Constant * {
    return Values.size() == 1 ? ConstantFoldUnaryOpOperand(Opcode, Values[0], DL) : nullptr;
  };
  // The folder expects operands of one type. LLVM integers carry no sign, so a signed and an
  // unsigned SPIR-V integer of equal width pass this test; the chosen instruction decides how the
  // bits are read.
  auto Binary = [&](unsigned Opcode) -> Constant * {
    if (Values.size() != 2 || Values[0]->getType() != Values[1]->getType())
      return nullptr;
    return ConstantFoldBinaryOpOperands(Opcode, Values[0], Values[1], DL);
  };
  auto Compare = [&](CmpInst::Predicate Predicate) -> Constant * {
    if (Values.size() != 2 || Values[0]->getType() != Values[1]->getType())
      return nullptr;
    return ConstantFoldCompareInstOperands(Predicate, Values[0], Values[1], DL);
  };
  // The check comes first because LLVM's cast folding takes a valid combination of types for
  // granted.
  auto Cast = [&](Instruction::CastOps Opcode) -> Constant * {
    if (Values.size() != 1 || !CastInst::castIsValid(Opcode, Values[0], ResultType))
      return nullptr;
    return ConstantFoldCastOperand(Opcode, Values[0], ResultType, DL);
  };
  auto IntegerCast = [&](bool Signed) -> Constant * {
    if (Values.size() != 1 || !Values[0]->getType()->isIntOrIntVectorTy())
      return nullptr;
    unsigned From = Values[0]->getType()->getScalarSizeInBits();
    unsigned To = ResultType->getScalarSizeInBits();
    // Equal widths need no instruction, as both sides are then the same LLVM type unless their
    // lane counts differ, which is refused.
    if (From == To)
      return Values[0]->getType() == ResultType ? Values[0] : nullptr;
    // Signedness matters only for widening: 0xFF from 8 to 32 bits gives 0xFFFFFFFF when signed
    // and 0x000000FF when not. Narrowing keeps the low bits in both cases.
    return Cast(From > To ? Instruction::Trunc : Signed ? Instruction::SExt : Instruction::ZExt);
  };
  // Exclusive or with this value inverts each bit, which serves OpNot and, on one-bit booleans,
  // OpLogicalNot.
  auto AllOnes = [&]() -> Constant * {
    return Values.size() == 1 && Values[0]->getType()->isIntOrIntVectorTy()
               ? Constant::getAllOnesValue(Values[0]->getType())
               : nullptr;
  };
  // Apart from Binary because SPIR-V lets the amount have another width than the shifted value,
  // while LLVM requires equal types.
  auto Shift = [&](unsigned Opcode) -> Constant * {
    if (Values.size() != 2 || !Values[0]->getType()->isIntOrIntVectorTy() ||
        !Values[1]->getType()->isIntOrIntVectorTy())
      return nullptr;
    // The amount is cast, unsigned, to the type of the shifted operand.
    Constant *Amount = Values[1];
    unsigned From = Amount->getType()->getScalarSizeInBits();
    unsigned To = Values[0]->getType()->getScalarSizeInBits();
    if (From != To) {
      Amount = ConstantFoldCastOperand(From > To ? Instruction::Trunc : Instruction::ZExt, Amount,
                                       Values[0]->getType(), DL);
      if (!Amount)
        return nullptr;
    }
    // Equal widths do not yet mean equal types, since the lane counts can differ.
    if (Amount->getType() != Values[0]->getType())
      return nullptr;
    return ConstantFoldBinaryOpOperands(Opcode, Values[0], Amount, DL);
  };

  switch (Op.getOpcode()) {
  case OpSConvert:
    return IntegerCast(true);
  case OpUConvert:
    return IntegerCast(false);
  case OpConvertFToU:
    return Cast(Instruction::FPToUI);
  case OpConvertFToS:
    return Cast(Instruction::FPToSI);
  case OpConvertSToF:
    return Cast(Instruction::SIToFP);
  case OpConvertUToF:
    return Cast(Instruction::UIToFP);
  case OpFConvert: {
    if (Values.size() != 1 || !Values[0]->getType()->isFPOrFPVectorTy() ||
        !ResultType->isFPOrFPVectorTy())
      return nullptr;
    unsigned From = Values[0]->getType()->getScalarSizeInBits();
    unsigned To = ResultType->getScalarSizeInBits();
    if (From == To)
      return Values[0]->getType() == ResultType ? Values[0] : nullptr;
    // Widening is exact and needs no rounding mode, so just the narrowing case leaves LLVM's
    // folder.
    if (From > To && TowardZero)
      return convertFloatTowardZero(Values[0], ResultType);
    return Cast(From > To ? Instruction::FPTrunc : Instruction::FPExt);
  }
  case OpQuantizeToF16:
    return Values.size() == 1 && Values[0]->getType()->getScalarType()->isFloatTy()
               ? quantizeToF16(Values[0])
               : nullptr;
  case OpBitcast:
    return Cast(Instruction::BitCast);
  // Folded as zero minus the value, which wraps: the 8-bit value -128 stays -128.
  case OpSNegate:
    return Values.size() == 1
               ? ConstantFoldBinaryOpOperands(
                     Instruction::Sub, Constant::getNullValue(Values[0]->getType()), Values[0], DL)
               : nullptr;
  case OpFNegate:
    return Unary(Instruction::FNeg);
  case OpNot:
  case OpLogicalNot: {
    Constant *Ones = AllOnes();
    return Ones ? ConstantFoldBinaryOpOperands(Instruction::Xor, Values[0], Ones, DL) : nullptr;
  }
  case OpIAdd:
    return Binary(Instruction::Add);
  case OpFAdd:
    return Binary(Instruction::FAdd);
  case OpISub:
    return Binary(Instruction::Sub);
  case OpFSub:
    return Binary(Instruction::FSub);
  case OpIMul:
    return Binary(Instruction::Mul);
  case OpFMul:
    return Binary(Instruction::FMul);
  case OpUDiv:
    return Binary(Instruction::UDiv);
  case OpSDiv:
    return Binary(Instruction::SDiv);
  case OpFDiv:
    return Binary(Instruction::FDiv);
  case OpUMod:
    return Binary(Instruction::URem);
  case OpSRem:
    return Binary(Instruction::SRem);
  case OpFRem:
    return Binary(Instruction::FRem);
  // These differ from OpSRem and OpFRem in the sign of the result, which LLVM has no instruction
  // for, hence the separate routine.
  case OpSMod:
  case OpFMod:
    if (Values.size() != 2 || Values[0]->getType() != Values[1]->getType())
      return nullptr;
    return foldModulo(Op.getOpcode() == OpFMod, Values[0], Values[1]);
  // Equality of booleans is the inverse of exclusive or: true and true give 0, and the second
  // exclusive or turns that into 1.
  case OpLogicalEqual: {
    Constant *Differ = Binary(Instruction::Xor);
    return Differ ? ConstantFoldBinaryOpOperands(Instruction::Xor, Differ,
                                                 Constant::getAllOnesValue(Differ->getType()), DL)
                  : nullptr;
  }
  // Booleans are one-bit integers here, so the logical operations can share the bitwise
  // instructions.
  case OpLogicalNotEqual:
  case OpBitwiseXor:
    return Binary(Instruction::Xor);
  case OpLogicalOr:
  case OpBitwiseOr:
    return Binary(Instruction::Or);
  case OpLogicalAnd:
  case OpBitwiseAnd:
    return Binary(Instruction::And);
  case OpSelect:
    if (Values.size() != 3 || Values[1]->getType() != Values[2]->getType())
      return nullptr;
    return ConstantFoldSelectInstruction(Values[0], Values[1], Values[2]);
  case OpIEqual:
    return Compare(CmpInst::ICMP_EQ);
  case OpINotEqual:
    return Compare(CmpInst::ICMP_NE);
  case OpUGreaterThan:
    return Compare(CmpInst::ICMP_UGT);
  case OpUGreaterThanEqual:
    return Compare(CmpInst::ICMP_UGE);
  case OpULessThan:
    return Compare(CmpInst::ICMP_ULT);
  case OpULessThanEqual:
    return Compare(CmpInst::ICMP_ULE);
  case OpSGreaterThan:
    return Compare(CmpInst::ICMP_SGT);
  case OpSGreaterThanEqual:
    return Compare(CmpInst::ICMP_SGE);
  case OpSLessThan:
    return Compare(CmpInst::ICMP_SLT);
  case OpSLessThanEqual:
    return Compare(CmpInst::ICMP_SLE);
  case OpShiftRightLogical:
    return Shift(Instruction::LShr);
  case OpShiftRightArithmetic:
    return Shift(Instruction::AShr);
  case OpShiftLeftLogical:
    return Shift(Instruction::Shl);
  case OpCompositeExtract:
    if (Values.size() != 1 || Literals.empty())
      return nullptr;
    // LLVM's extractvalue covers arrays and structs but not vectors, so a vector lane is fetched
    // directly. The bounds are checked first, and one index is enough because lanes are scalars.
    if (auto *Vector = dyn_cast<FixedVectorType>(Values[0]->getType()))
      return Literals[0] < Vector->getNumElements() ? Values[0]->getAggregateElement(Literals[0])
                                                    : nullptr;
    return ConstantFoldExtractValueInstruction(Values[0], Literals);
  case OpCompositeInsert:
    if (Values.size() != 2 || Literals.empty())
      return nullptr;
    if (auto *Vector = dyn_cast<FixedVectorType>(Values[1]->getType())) {
      if (Literals[0] >= Vector->getNumElements())
        return nullptr;
      // SPIR-V names the inserted object first and the composite second, the reverse of LLVM's
      // order, so the two values are swapped here and in the insertvalue case below.
      return ConstantFoldInsertElementInstruction(
          Values[1], Values[0], ConstantInt::get(Type::getInt32Ty(Ctx), Literals[0]));
    }
    return ConstantFoldInsertValueInstruction(Values[1], Values[0], Literals);
  case OpVectorShuffle:
    return Values.size() == 2 ? foldShuffle(Values[0], Values[1], Literals) : nullptr;
  default:
    // Pointer arithmetic and conversions have no constant form here.
    return nullptr;
  }
}

SpvConstant *SpecConstantFolder::fromLlvmConstant(Constant *Value, SpvObject *Type) {
  // Division by zero, over-wide shifts and out-of-range conversions fold
  // to poison; all of them become zero.
  if (isa<UndefValue>(Value))
    Value = Constant::getNullValue(Value->getType());
  switch (Type->getKind()) {
  case SpvObjectKind::TypeBool: {
    auto *Int = dyn_cast<ConstantInt>(Value);
    return Int ? static_cast<SpvType *>(Type)->getBoolConstant(!Int->isZero()) : nullptr;
  }
  case SpvObjectKind::TypeInt: {
    auto *Int = dyn_cast<ConstantInt>(Value);
    if (!Int)
      return nullptr;
    // The bits of the type's width, as the reader stores any integer, so
    // that an equal value read from the module compares equal.
    return static_cast<SpvType *>(Type)->getIntConstant(Int->getValue().getZExtValue());
  }
  case SpvObjectKind::TypeFloat: {
    auto *FP = dyn_cast<ConstantFP>(Value);
    if (!FP)
      return nullptr;
    // Stores the bit pattern in the type's own format, so a half 1.0 is kept as 0x3C00. An equal
    // constant already in the module is reused.
    return Module.findOrAddConstant(
        SpvConstantFloat(Type, FP->getValueAPF().bitcastToAPInt().getZExtValue()));
  }
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeArray:
  case SpvObjectKind::TypeStruct: {
    auto *Composite = static_cast<SpvType *>(Type);
    std::vector<SpvObject *> Elements;
    // Element types are asked for by index because struct members can differ. Each element is
    // turned into a SPIR-V constant before the composite that refers to it, and one failure
    // refuses the whole.
    for (uint32_t I = 0; I < Composite->getElementCount(); ++I) {
      Constant *Element = Value->getAggregateElement(I);
      SpvType *ElementType = Composite->getElementType(I);
      SpvConstant *Converted =
          Element && ElementType ? fromLlvmConstant(Element, ElementType) : nullptr;
      if (!Converted)
        return nullptr;
      Elements.push_back(Converted);
    }
    return Composite->getConstantComposite(Elements);
  }
  default:
    // Matrices and everything else are left to the caller's rejection.
    return nullptr;
  }
}

bool SpecConstantFolder::replace(SpvSpecConstantOp &Op) {
  SpvObject *ResultType = Op.getType();
  Type *Ty = toLlvmType(ResultType);
  if (!Ty || Ty->isVoidTy())
    return cannotFold(Op, "its result type has no constant form");
  Constant *Folded = foldSpecConstantOp(Op, Ty);
  // A ConstantExpr is a result LLVM left symbolic, without a value to store. The type comparison
  // catches operands that do not suit the declared result, such as an extract that reaches a
  // member of another type.
  if (!Folded || isa<ConstantExpr>(Folded) || Folded->getType() != Ty)
    return cannotFold(Op, "the operation or its operands are not supported");
  SpvConstant *Replacement = fromLlvmConstant(Folded, ResultType);
  if (!Replacement)
    return cannotFold(Op, "the folded value does not fit its type");
  Memo[Replacement] = Folded;
  // Uses must move before the deletion: later operations and composites may still name Op as an
  // operand. After a true return the caller must not touch Op; after a false one it is still in
  // place.
  Op.replaceAllUsesWith(Replacement);
  delete &Op;
  return true;
}

} // namespace

// Returns whether there was an operation to fold, not whether folding succeeded. A refused
// operation goes to cannotFold, ends the loop and stays in the module with those after it, and the
// result is still true.
bool finaliseConsts(SpvModule &Module) {
  // Gathered in a list of its own because folding adds constants to the module and deletes
  // operations, which must not happen while the module's list is being walked.
  std::vector<SpvSpecConstantOp *> Operations;
  for (SpvObject *Object : Module.getConstants())
    if (auto *Op = spvDynCast<SpvSpecConstantOp>(Object))
      Operations.push_back(Op);
  if (Operations.empty())
    return false;
  {
    // The inner block destroys the folder, and its LLVM context with it, before the compile
    // context is told that specialisation has finished.
    SpecConstantFolder Folder(Module);
    // An operation's operands come before it and are replaced by then.
    for (SpvSpecConstantOp *Op : Operations)
      if (!Folder.replace(*Op))
        break;
  }
  // Reached after a refused operation as well, so this call marks the end of the step and not its
  // success.
  if (SpvCompileContext *Context = Module.getCompileContext())
    Context->onSpecialisationFinished();
  return true;
}

} // namespace pxc
