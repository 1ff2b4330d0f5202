//===- SpvArithmeticHandlers.cpp - Arithmetic and logic -------------------===//
#include "spirv/translate/SpvArithmeticHandlers.h"

#include "spirv/translate/ExtInstBuiltins.h"
#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvLogicalUses.h"
#include "spirv/translate/SpvOpcodeBuiltins.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"

#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Number of copysign in the OpenCL.std set, the key for lookupExtInstBuiltin in
// translateFModInstruction.
constexpr uint32_t OpenCLCopysignNumber = 13;

bool isKernelModule(SpvToLlvmTranslator &T) {
  return T.getSpvModule().getExecutionModel() == SpvExecutionModelKernel;
}

// Amount zero-extended or truncated to the type of Base.
Value *fitToType(SpvToLlvmTranslator &T, Value *Amount, Type *Target) {
  // The conversion works lane by lane, so both types need equal lane counts. Zero extension fits
  // because shift amounts, offsets and counts are read as unsigned.
  return Amount->getType() == Target ? Amount : T.getBuilder().CreateZExtOrTrunc(Amount, Target);
}

Value *fitToI32(SpvToLlvmTranslator &T, Value *V) {
  return fitToType(T, V, T.getBuilder().getInt32Ty());
}

// The table follows the numeric order of the SPIR-V comparisons from OpIEqual (170) to
// OpFUnordGreaterThanEqual (191), so rows must not be reordered. Opcode 177, OpSLessThan, takes
// index 7, ICMP_SLT. Outside the range the result is BAD_ICMP_PREDICATE, which the caller must
// test.
CmpInst::Predicate getComparePredicate(uint32_t Opcode) {
  static const CmpInst::Predicate Predicates[] = {
      CmpInst::ICMP_EQ,  CmpInst::ICMP_NE,  CmpInst::ICMP_UGT, CmpInst::ICMP_SGT, CmpInst::ICMP_UGE,
      CmpInst::ICMP_SGE, CmpInst::ICMP_ULT, CmpInst::ICMP_SLT, CmpInst::ICMP_ULE, CmpInst::ICMP_SLE,
      CmpInst::FCMP_OEQ, CmpInst::FCMP_UEQ, CmpInst::FCMP_ONE, CmpInst::FCMP_UNE, CmpInst::FCMP_OLT,
      CmpInst::FCMP_ULT, CmpInst::FCMP_OGT, CmpInst::FCMP_UGT, CmpInst::FCMP_OLE, CmpInst::FCMP_ULE,
      CmpInst::FCMP_OGE, CmpInst::FCMP_UGE,
  };
  return Opcode >= 170 && Opcode <= 191 ? Predicates[Opcode - 170] : CmpInst::BAD_ICMP_PREDICATE;
}

// {low, high} of the scalar form of an extended operation.
std::pair<Value *, Value *> emitScalarExtended(SpvToLlvmTranslator &T, uint32_t Opcode, Value *A,
                                               Value *B) {
  SpvIRBuilder &Builder = T.getBuilder();
  Type *Type = A->getType();
  auto *Binary = FunctionType::get(Type, {Type, Type}, false);
  switch (Opcode) {
  case 151: // OpUMulExtended
    // The two halves come from separate calls. For 32-bit operands 0x80000000 and 4 the product is
    // 2^33, so the low half is 0 and the high half 2.
    return {T.callZytIntrinsic("umull", Binary, {A, B}),
            T.callZytIntrinsic("umulh", Binary, {A, B})};
  case 152: // OpSMulExtended
    return {T.callZytIntrinsic("mull", Binary, {A, B}), T.callZytIntrinsic("mulh", Binary, {A, B})};
  case 149:   // OpIAddCarry
  case 150: { // OpISubBorrow
    const Intrinsic::ID ID =
        Opcode == 149 ? Intrinsic::uadd_with_overflow : Intrinsic::usub_with_overflow;
    // The intrinsic returns the wrapped result and an i1 flag. In 32 bits, 0xFFFFFFFF + 1 gives 0
    // with carry 1, and 1 - 2 gives 0xFFFFFFFF with borrow 1.
    CallInst *Pair = T.callIntrinsic(ID, {Type}, {A, B});
    return {Builder.CreateExtractValue(Pair, 0), Builder.CreateExtractValue(Pair, 1)};
  }
  default:
    // Nothing is reported here; the pair of nulls tells the caller that the opcode is not handled.
    return {nullptr, nullptr};
  }
}

// Null, reported: the module gives an operation operands it cannot take.
std::nullptr_t failOperandTypes(SpvToLlvmTranslator &T, uint32_t Opcode) {
  return T.fail("The SPIR-V module gives opcode " + Twine(Opcode) +
                " operands of different types or of a type it does not take.");
}

// Whether A and B share one integer (or, with Float, floating-point) type,
// scalar or vector, as LLVM's binary operations and comparisons need.
bool shareOperandType(const Value *A, const Value *B, bool Float) {
  Type *Type = A->getType();
  return Type == B->getType() && (Float ? Type->isFPOrFPVectorTy() : Type->isIntOrIntVectorTy());
}

// The lanes of a vector type; 0 for a scalar.
uint32_t countOperandLanes(Type *Type) {
  // A one-lane vector gives 1 and so stays distinct from a scalar.
  auto *Vector = dyn_cast<FixedVectorType>(Type);
  return Vector ? Vector->getNumElements() : 0;
}

// OpFAdd, OpFSub and OpFMul. createBinaryOp checks its other arithmetic and bitwise opcodes for
// integer operands.
bool isFloatBinaryOpcode(uint32_t Opcode) {
  return Opcode == 129 || Opcode == 131 || Opcode == 133;
}

// OpLogicalEqual, OpLogicalNotEqual, OpLogicalOr and OpLogicalAnd, which are numbered in a row.
bool isLogicalOpcode(uint32_t Opcode) { return Opcode >= 164 && Opcode <= 167; }

} // namespace

// Emits one two-operand instruction and returns null after a failure. KeepI1 matters only for the
// logical opcodes: it leaves their result as i1 for users that want a flag, where otherwise it is
// widened to i8.
Value *createBinaryOp(SpvToLlvmTranslator &T, uint32_t Opcode, Value *Lhs, Value *Rhs,
                      const SpvDecorationMap &Decorations, bool KeepI1) {
  SpvIRBuilder &B = T.getBuilder();
  // Logical operands are exempt because one may be an i1 and the other a widened i8; they are
  // compared below, once both have gone through toBool.
  if (!isLogicalOpcode(Opcode) && !shareOperandType(Lhs, Rhs, isFloatBinaryOpcode(Opcode)))
    return failOperandTypes(T, Opcode);
  Value *Result = nullptr;
  bool Logical = false;
  switch (Opcode) {
  case 128:
    Result = B.CreateAdd(Lhs, Rhs);
    break;
  case 129:
    Result = B.CreateFAdd(Lhs, Rhs);
    break;
  case 130:
    Result = B.CreateSub(Lhs, Rhs);
    break;
  case 131:
    Result = B.CreateFSub(Lhs, Rhs);
    break;
  case 132:
    Result = B.CreateMul(Lhs, Rhs);
    break;
  case 133:
    Result = B.CreateFMul(Lhs, Rhs);
    break;
  case 134:
    Result = B.CreateUDiv(Lhs, Rhs);
    break;
  case 135:
    Result = B.CreateSDiv(Lhs, Rhs);
    break;
  case 137:
    Result = B.CreateURem(Lhs, Rhs);
    break;
  case 138:
    Result = B.CreateSRem(Lhs, Rhs);
    break;
  // The shifts need an amount of the same type as the base, which translateShiftInstruction
  // arranges. LLVM gives poison for an amount of the bit width or more, and SPIR-V leaves that
  // case undefined.
  case 194:
    Result = B.CreateLShr(Lhs, Rhs);
    break;
  case 195:
    Result = B.CreateAShr(Lhs, Rhs);
    break;
  case 196:
    Result = B.CreateShl(Lhs, Rhs);
    break;
  case 197:
    Result = B.CreateOr(Lhs, Rhs);
    break;
  case 198:
    Result = B.CreateXor(Lhs, Rhs);
    break;
  case 199:
    Result = B.CreateAnd(Lhs, Rhs);
    break;
  case 164:
  case 165:
  case 166:
  case 167: {
    Value *L = T.toBool(Lhs);
    // The right side is converted only if the left side was, so a first failure ends the work
    // here.
    Value *R = L ? T.toBool(Rhs) : nullptr;
    if (!R)
      return nullptr;
    // Both are flags by now, so a difference in type means a difference in lanes.
    if (L->getType() != R->getType())
      return failOperandTypes(T, Opcode);
    Logical = true;
    if (Opcode == 164)
      Result = B.CreateICmpEQ(L, R);
    else if (Opcode == 165)
      Result = B.CreateICmpNE(L, R);
    else if (Opcode == 166)
      Result = B.CreateOr(L, R);
    else
      Result = B.CreateAnd(L, R);
    break;
  }
  default:
    return T.fail("Internal error: the SPIR-V translator has no binary operation for opcode " +
                  Twine(Opcode) + ".");
  }
  Result = T.applyFloatDecorations(Result, Decorations);
  // Arithmetic results keep their type; only a logical result has an i1 form to widen.
  return Logical && !KeepI1 ? T.boolToInt8(Result) : Result;
}

// Computes a remainder with the sign of the divisor, whereas srem follows the dividend. When the
// remainder is not zero and the operands' signs differ, the divisor is added once: -7 mod 3 has
// remainder -1 and becomes 2, and 7 mod -3 has remainder 1 and becomes -2.
Value *emitSignedModulo(SpvToLlvmTranslator &T, Type *Type, Value *A, Value *B) {
  SpvIRBuilder &Builder = T.getBuilder();
  if (auto *Vector = dyn_cast<FixedVectorType>(Type)) {
    std::vector<Value *> Lanes;
    for (uint32_t I = 0; I < Vector->getNumElements(); ++I) {
      Value *X = Builder.CreateExtractElement(A, Builder.getInt32(I));
      Value *Y = Builder.CreateExtractElement(B, Builder.getInt32(I));
      // Each lane goes through the scalar path below with the element type, so the recursion is
      // one level deep.
      Lanes.push_back(emitSignedModulo(T, Vector->getElementType(), X, Y));
    }
    return T.buildComposite(Type, Lanes);
  }
  Value *Zero = Constant::getNullValue(Type);
  Value *Remainder = Builder.CreateSRem(A, B);
  Value *Shifted = Builder.CreateAdd(Remainder, B);
  Value *NonZero = Builder.CreateICmpNE(Remainder, Zero);
  Value *NegativeA = Builder.CreateICmpSLT(A, Zero);
  Value *NegativeB = Builder.CreateICmpSLT(B, Zero);
  // The test for zero keeps exact multiples at 0: without it, -6 mod 3 would become 3.
  Value *Adjust = Builder.CreateAnd(NonZero, Builder.CreateICmpNE(NegativeA, NegativeB));
  // A select needs no branch, so the code stays in the current basic block.
  return Builder.CreateSelect(Adjust, Shifted, Remainder);
}

Value *translateBinaryOpInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  if (!A || !B)
    return nullptr;
  // Operand types are checked in createBinaryOp; only the uses of the result are examined here, to
  // decide whether a logical result may stay i1.
  return createBinaryOp(T, Inst->getOpcode(), A, B, Inst->getDecorations(),
                        hasOnlyLogicalUses(*Inst));
}

// SPIR-V lets the amount differ in width from the base, while LLVM wants one type for both. A
// 64-bit base with a 32-bit amount has the amount zero-extended to 64 bits before the shift is
// built.
Value *translateShiftInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Base = getOperandValue(T, Inst, 0);
  Value *Amount = getOperandValue(T, Inst, 1);
  if (!Base || !Amount)
    return nullptr;
  // Widths may differ but lane counts may not, since fitToType cannot turn a scalar into a vector
  // or change the number of lanes.
  if (!Base->getType()->isIntOrIntVectorTy() || !Amount->getType()->isIntOrIntVectorTy() ||
      countOperandLanes(Base->getType()) != countOperandLanes(Amount->getType()))
    return failOperandTypes(T, Inst->getOpcode());
  return createBinaryOp(T, Inst->getOpcode(), Base, fitToType(T, Amount, Base->getType()),
                        Inst->getDecorations(), hasOnlyLogicalUses(*Inst));
}

// Integer and floating-point comparisons share this path; the predicate from the table decides
// which operand type is demanded and which instruction is built.
Value *translateCompareInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  if (!A || !B)
    return nullptr;
  const CmpInst::Predicate Predicate = getComparePredicate(Inst->getOpcode());
  if (Predicate == CmpInst::BAD_ICMP_PREDICATE)
    return T.fail("Internal error: the SPIR-V translator has no comparison for opcode " +
                  Twine(Inst->getOpcode()) + ".");
  // LLVM takes no mixed operand types, so this must come before the compare is created.
  if (!shareOperandType(A, B, CmpInst::isFPPredicate(Predicate)))
    return failOperandTypes(T, Inst->getOpcode());
  Value *Result = CmpInst::isFPPredicate(Predicate) ? T.getBuilder().CreateFCmp(Predicate, A, B)
                                                    : T.getBuilder().CreateICmp(Predicate, A, B);
  Result = T.applyFloatDecorations(Result, Inst->getDecorations());
  // The compare yields i1, or a vector of i1, and the uses of the instruction decide whether it is
  // widened.
  return widenUnlessLogical(T, *Inst, Result);
}

// Divides directly, except for half operands outside kernels, which are widened to float, divided
// there and converted back by a built-in.
Value *translateFDivInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  if (!A || !B)
    return nullptr;
  if (!shareOperandType(A, B, /*Float=*/true))
    return failOperandTypes(T, Inst->getOpcode());
  SpvIRBuilder &Builder = T.getBuilder();
  Type *Original = A->getType();
  if (!Original->getScalarType()->isHalfTy() || isKernelModule(T))
    return T.applyFloatDecorations(Builder.CreateFDiv(A, B), Inst->getDecorations());
  // Half division goes through single precision, rounded to nearest even
  // on the way back.
  Type *Wide = Builder.getFloatTy();
  // The SPIR-V type is built in step with the LLVM type because callBuiltin gets it for the
  // mangled name; the two must agree in lanes.
  SpvType *WideSpv = T.getSpvModule().getFloatType(32);
  std::string Name = "convert_half";
  if (auto *Vector = dyn_cast<FixedVectorType>(Original)) {
    Wide = FixedVectorType::get(Wide, Vector->getNumElements());
    WideSpv = SpvType::getVectorOf(Vector->getNumElements(), WideSpv);
    // A scalar ends up calling convert_half_rte, a vector of four lanes convert_half4_rte.
    Name += std::to_string(Vector->getNumElements());
  }
  Value *WideA = Builder.CreateFPExt(A, Wide);
  Value *WideB = Builder.CreateFPExt(B, Wide);
  // The decorations go on the division itself, not on the conversion that follows.
  Value *Quotient =
      T.applyFloatDecorations(Builder.CreateFDiv(WideA, WideB), Inst->getDecorations());
  return T.callBuiltin(Name + "_rte", {Quotient}, {WideSpv}, Original, 3, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

Value *translateSModInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!A || !B || !Result)
    return nullptr;
  // The result type is checked too, because emitSignedModulo builds its zero and its lanes from
  // that type.
  if (!shareOperandType(A, B, /*Float=*/false) || A->getType() != Result)
    return failOperandTypes(T, Inst->getOpcode());
  return emitSignedModulo(T, Result, A, B);
}

Value *translateFModInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!A || !B || !Result)
    return nullptr;
  // 141 is OpFMod. Outside kernels the built-in's result is returned as it is.
  Value *Mod = emitOpcodeBuiltinCall(T, 141, *Inst, {A, B}, Result);
  if (!Mod || !isKernelModule(T))
    return Mod;
  // fmod takes the sign of the dividend; OpFMod's result has the divisor's.
  const ExtInstBuiltin *Copysign =
      lookupExtInstBuiltin(ExtInstSetKind::OpenCLStd, OpenCLCopysignNumber);
  SpvType *Operand = getSpvValueType(getOperandObject(Inst, 0));
  return T.callBuiltin(Copysign ? Copysign->name : "copysign", {Mod, B}, {Operand, Operand}, Result,
                       Copysign ? Copysign->attributeSet : 3, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

// LLVM has no product of a vector and a scalar, so the scalar is copied into all lanes and
// multiplied lane by lane. The scalar must have the vector's element type.
Value *translateVectorTimesScalarInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Vector = getOperandValue(T, Inst, 0);
  Value *Scalar = getOperandValue(T, Inst, 1);
  if (!Vector || !Scalar)
    return nullptr;
  auto *VectorType = dyn_cast<FixedVectorType>(Vector->getType());
  if (!VectorType)
    return T.fail("Internal error: the SPIR-V translator met OpVectorTimesScalar without a "
                  "vector.");
  SpvIRBuilder &B = T.getBuilder();
  Value *Splat = B.CreateVectorSplat(VectorType->getNumElements(), Scalar);
  // The scalar's type picks the instruction, so integer operands are handled as well.
  Value *Product = Scalar->getType()->isFloatingPointTy() ? B.CreateFMul(Vector, Splat)
                                                          : B.CreateMul(Vector, Splat);
  return T.applyFloatDecorations(Product, Inst->getDecorations());
}

// Expands the dot product into a multiply per lane and a running sum: (1, 2, 3) and (4, 5, 6) give
// 4, then 14, then 32. The lane count is taken from the first operand, so the second must have as
// many lanes.
Value *translateDotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  if (!A || !B)
    return nullptr;
  auto *VectorType = dyn_cast<FixedVectorType>(A->getType());
  if (!VectorType)
    return T.fail("Internal error: the SPIR-V translator met OpDot without vectors.");
  SpvIRBuilder &Builder = T.getBuilder();
  const bool Float = VectorType->getElementType()->isFloatingPointTy();
  const SpvDecorationMap &Decorations = Inst->getDecorations();
  Value *Sum = nullptr;
  for (uint32_t I = 0; I < VectorType->getNumElements(); ++I) {
    Value *X = Builder.CreateExtractElement(A, Builder.getInt32(I));
    Value *Y = Builder.CreateExtractElement(B, Builder.getInt32(I));
    // The decorations are applied to each product and each sum, since all of them together make up
    // the one SPIR-V instruction.
    Value *Product = T.applyFloatDecorations(
        Float ? Builder.CreateFMul(X, Y) : Builder.CreateMul(X, Y), Decorations);
    // The first product starts the sum. Starting from +0.0 would add an instruction and turn a
    // result of -0.0 into +0.0.
    Sum = !Sum ? Product
               : T.applyFloatDecorations(Float ? Builder.CreateFAdd(Sum, Product)
                                               : Builder.CreateAdd(Sum, Product),
                                         Decorations);
  }
  return Sum;
}

// Builds the two-member struct of the carry, borrow and wide multiply opcodes. emitScalarExtended
// works on scalars, so vectors are split into lanes, and the low and high parts are gathered in
// two vectors before they go into the struct.
Value *translateExtendedArithmeticInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!A || !B || !Result)
    return nullptr;
  auto *Struct = dyn_cast<StructType>(Result);
  if (!Struct || Struct->getNumElements() < 2)
    return T.fail("Internal error: the SPIR-V translator met an extended arithmetic result that "
                  "is not a two-member struct.");
  // Members are placed through a lookup, as the LLVM struct may have more elements than the two
  // SPIR-V members.
  const uint32_t LowPosition = T.getStructElementIndex(Struct, 0);
  const uint32_t HighPosition = T.getStructElementIndex(Struct, 1);
  if (LowPosition >= Struct->getNumElements() || HighPosition >= Struct->getNumElements())
    return T.fail("Internal error: the SPIR-V translator met an extended arithmetic result "
                  "without its members.");
  SpvIRBuilder &Builder = T.getBuilder();
  const uint32_t Opcode = Inst->getOpcode();
  Value *Low;
  Value *High;
  if (auto *Vector = dyn_cast<FixedVectorType>(A->getType())) {
    // The undefined start values do not remain, because the loop writes all lanes of both vectors.
    Low = UndefValue::get(Vector);
    High = UndefValue::get(Vector);
    for (uint32_t I = 0; I < Vector->getNumElements(); ++I) {
      Value *X = Builder.CreateExtractElement(A, Builder.getInt32(I));
      Value *Y = Builder.CreateExtractElement(B, Builder.getInt32(I));
      auto [L, H] = emitScalarExtended(T, Opcode, X, Y);
      if (!L || !H)
        return nullptr;
      Low = Builder.CreateInsertElement(Low, fitToType(T, L, Vector->getElementType()),
                                        Builder.getInt32(I));
      // A carry or borrow lane arrives as i1 and must get the vector's element type before it can
      // be inserted.
      High = Builder.CreateInsertElement(High, fitToType(T, H, Vector->getElementType()),
                                         Builder.getInt32(I));
    }
  } else {
    auto [L, H] = emitScalarExtended(T, Opcode, A, B);
    // If a call has already reported an error, that message stands; only an unhandled opcode is
    // reported here.
    if (!L || !H)
      return T.hasFailed() ? nullptr
                           : T.fail("Internal error: the SPIR-V translator has no extended "
                                    "arithmetic for opcode " +
                                    Twine(Opcode) + ".");
    Low = L;
    High = H;
  }
  // The carry and the borrow are i1: the members hold them zero-extended.
  Low = fitToType(T, Low, Struct->getElementType(LowPosition));
  High = fitToType(T, High, Struct->getElementType(HighPosition));
  // Inserting yields a new struct value each time, so the second insert must continue from Out or
  // the low part would be lost.
  Value *Out = Builder.CreateInsertValue(UndefValue::get(Struct), Low, LowPosition);
  return Builder.CreateInsertValue(Out, High, HighPosition);
}

Value *translateAnyAllInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Operand = getOperandValue(T, Inst, 0);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!Operand || !Result)
    return nullptr;
  // The built-in is given i1 flags, so an operand held as i8 is converted first.
  Value *Flag = T.toBool(Operand);
  if (!Flag)
    return nullptr;
  Value *Call = emitOpcodeBuiltinCall(T, Inst->getOpcode(), *Inst, {Flag}, Result);
  // The result goes through boolToInt8 whatever its uses are; there is no KeepI1 choice as in
  // createBinaryOp.
  return Call ? T.boolToInt8(Call) : nullptr;
}

Value *translateLogicalNotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Operand = getOperandValue(T, Inst, 0);
  if (!Operand)
    return nullptr;
  Value *Flag = T.toBool(Operand);
  if (!Flag)
    return nullptr;
  // The xor is a logical not only on i1: on a byte holding 1 it would give 0xFE, which still
  // counts as true. That is why toBool comes first.
  Value *Result = T.getBuilder().CreateXor(Flag, Constant::getAllOnesValue(Flag->getType()));
  return widenUnlessLogical(T, *Inst, Result);
}

Value *translateNotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Operand = getOperandValue(T, Inst, 0);
  if (!Operand)
    return nullptr;
  // Flips all bits, so a 32-bit 0 becomes 0xFFFFFFFF; truth values take
  // translateLogicalNotInstruction instead.
  return T.applyFloatDecorations(T.getBuilder().CreateNot(Operand), Inst->getDecorations());
}

Value *translateNegateInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Operand = getOperandValue(T, Inst, 0);
  if (!Operand)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  // 127 is OpFNegate. FNeg flips the sign bit, so 0.0 becomes -0.0, which a subtraction from 0.0
  // would not give. The integer form wraps: the smallest signed value negates to itself.
  Value *Result = Inst->getOpcode() == 127
                      ? B.CreateFNeg(Operand)
                      : B.CreateSub(Constant::getNullValue(Operand->getType()), Operand);
  return T.applyFloatDecorations(Result, Inst->getDecorations());
}

// Replaces Count bits of Base, from bit Offset upward, with the low bits of Insert. Base 0xFFFF
// with Insert 0, Offset 4 and Count 8 gives 0xF00F.
Value *translateBitFieldInsertInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Base = getOperandValue(T, Inst, 0);
  Value *Insert = getOperandValue(T, Inst, 1);
  Value *Offset = getOperandValue(T, Inst, 2);
  Value *Count = getOperandValue(T, Inst, 3);
  if (!Base || !Insert || !Offset || !Count)
    return nullptr;
  Type *I32 = T.getBuilder().getInt32Ty();
  Type *Type = Base->getType();
  // Offset and Count are scalars in SPIR-V even when Base is a vector, and may have other widths,
  // so both are brought to i32 as the signature demands.
  return T.callZytIntrinsic("bfi.glcommon", FunctionType::get(Type, {Type, Type, I32, I32}, false),
                            {Base, Insert, fitToI32(T, Offset), fitToI32(T, Count)});
}

Value *translateBitFieldExtractInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Base = getOperandValue(T, Inst, 0);
  Value *Offset = getOperandValue(T, Inst, 1);
  Value *Count = getOperandValue(T, Inst, 2);
  if (!Base || !Offset || !Count)
    return nullptr;
  Type *I32 = T.getBuilder().getInt32Ty();
  Type *Type = Base->getType();
  // 202 is OpBitFieldSExtract, which copies the field's top bit upward; the unsigned form fills
  // with zeros. Base 0xF0 with Offset 4 and Count 4 gives -1 signed and 15 unsigned.
  return T.callZytIntrinsic(Inst->getOpcode() == 202 ? "ibfe.glcommon" : "ubfe.glcommon",
                            FunctionType::get(Type, {Type, I32, I32}, false),
                            {Base, fitToI32(T, Offset), fitToI32(T, Count)});
}

Value *translateBitCountOrReverseInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Operand = getOperandValue(T, Inst, 0);
  if (!Operand)
    return nullptr;
  Type *Type = Operand->getType();
  // 204 is OpBitReverse, and the other opcode counts set bits. In 32 bits, reversing 1 gives
  // 0x80000000 and counting 0xF0 gives 4. Both return the operand's type.
  Value *Result =
      Inst->getOpcode() == 204
          ? T.callZytIntrinsic("bitrev", FunctionType::get(Type, {Type}, false), {Operand})
          : T.callIntrinsic(Intrinsic::ctpop, {Type}, {Operand});
  return Result ? T.applyFloatDecorations(Result, Inst->getDecorations()) : nullptr;
}

// Calls a built-in whose mangled name depends on the signedness of its arguments. The values are
// passed unchanged; only the SPIR-V types recorded beside them are adjusted, so Arguments and
// Types must stay the same length and in the same order.
Value *translateIntegerDotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Opcode = Inst->getOpcode();
  // OpSUDot and OpSUDotAccSat take an unsigned second vector; OpUDot and
  // OpUDotAccSat are unsigned throughout.
  const bool Unsigned = Opcode == 4451 || Opcode == 4454;
  const bool MixedSigns = Opcode == 4452 || Opcode == 4455;
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!Result)
    return nullptr;
  SpvModule &Module = T.getSpvModule();
  std::vector<Value *> Arguments;
  std::vector<SpvType *> Types;
  for (uint32_t Slot = 0; Slot < Inst->getOperandCount(); ++Slot) {
    SpvObject *Object = getOperandObject(Inst, Slot);
    // An operand without an object is a literal, the packed vector format. It is passed as an i32
    // constant and recorded with the type of a uint constant.
    if (!Object) {
      const uint32_t Format = Inst->getOperand(Slot).getLiteral();
      Arguments.push_back(T.getBuilder().getInt32(Format));
      Types.push_back(getSpvValueType(Module.getUintConstant(Format)));
      continue;
    }
    Value *V = T.getValue(Object);
    SpvType *Type = getSpvValueType(Object);
    if (!V || !Type)
      return nullptr;
    // Only slot 1 is unsigned in the mixed forms; slot 0 and the accumulator in slot 2 stay
    // signed.
    const bool Signed = !Unsigned && !(MixedSigns && Slot == 1);
    const bool IsVector = Type->getKind() == SpvObjectKind::TypeVector;
    auto *Lane = spvDynCast<SpvTypeInt>(IsVector ? Type->getSubType(0) : Type);
    // The opcode, not the declared type, decides the sign: an unsigned 8-bit vector given to
    // OpSDot is recorded as signed with the same width and lanes. LLVM integers carry no sign, so
    // the value needs no cast.
    if (Lane && Lane->isSigned() != Signed) {
      SpvType *Retyped = Module.getIntType(Lane->getWidth(), Signed);
      Type = IsVector ? SpvType::getVectorOf(Type->getElementCount(), Retyped) : Retyped;
    }
    Arguments.push_back(V);
    Types.push_back(Type);
  }
  const bool Relaxed = Inst->getDecorations().count(SpvDecoration::RelaxedPrecision) != 0;
  CallInst *Call = T.callBuiltin(getOpcodeBuiltinName(Opcode, false), Arguments, Types, Result,
                                 getOpcodeAttributeSet(Opcode), /*Mangle=*/true, Relaxed);
  return Call ? T.applyFloatDecorations(Call, Inst->getDecorations()) : nullptr;
}

} // namespace pxc
