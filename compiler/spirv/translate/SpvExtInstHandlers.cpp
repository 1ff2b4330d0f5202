//===- SpvExtInstHandlers.cpp - Extended instructions ---------------------===//
#include "spirv/translate/SpvExtInstHandlers.h"

#include "spirv/translate/ExtInstBuiltins.h"
#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"

#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Translates OpExtInst for the GLSL.std.450 and OpenCL.std sets. translateExtInstInstruction
// checks the set, gathers the arguments and lets translateGlslExtInst try the GLSL instructions
// that map to intrinsics, selects or special sequences. Whatever that leaves over is looked up in
// the built-in table and becomes a call with a mangled name. A null from the direct path can mean
// either "no direct form" or "failed", so the translator's failure flag is read before the table
// is tried. The numbers below are instruction numbers within the GLSL set.
enum : uint32_t {
  GlslAtan2 = 25,
  GlslModfStruct = 36,
  GlslUMin = 38,
  GlslSMin = 39,
  GlslUMax = 41,
  GlslSMax = 42,
  GlslFma = 50,
  GlslFrexpStruct = 52,
  GlslPackSnorm4x8 = 54,
  GlslPackUnorm4x8 = 55,
  GlslPackSnorm2x16 = 56,
  GlslPackUnorm2x16 = 57,
  GlslUnpackSnorm2x16 = 60,
  GlslUnpackUnorm2x16 = 61,
  GlslUnpackSnorm4x8 = 63,
  GlslUnpackUnorm4x8 = 64,
  GlslInterpolateAtSample = 77,
  GlslInterpolateAtOffset = 78,
};

// The GLSL.std.450 instructions that are one intrinsic on their first
// argument's type; a null name is an LLVM intrinsic, else "llvm.zyt." + name.
struct GlslIntrinsic {
  uint32_t Number;
  // Read only when ZytName is null; rows with a name fill it with not_intrinsic.
  Intrinsic::ID ID;
  const char *ZytName;
};

// RoundEven rounds halves to even: llvm.round would take them away from zero.
const GlslIntrinsic GlslIntrinsics[] = {
    {1, Intrinsic::round, nullptr},         {2, Intrinsic::roundeven, nullptr},
    {4, Intrinsic::fabs, nullptr},          {8, Intrinsic::floor, nullptr},
    {9, Intrinsic::ceil, nullptr},          {10, Intrinsic::not_intrinsic, "frac"},
    {18, Intrinsic::not_intrinsic, "atan"}, {26, Intrinsic::pow, nullptr},
    {29, Intrinsic::exp2, nullptr},         {30, Intrinsic::log2, nullptr},
    {31, Intrinsic::sqrt, nullptr},         {32, Intrinsic::not_intrinsic, "rsqrt"},
    {37, Intrinsic::minnum, nullptr},       {40, Intrinsic::maxnum, nullptr},
};

// Null means that the instruction is no single intrinsic, and the caller goes on to its switch.
const GlslIntrinsic *findGlslIntrinsic(uint32_t Number) {
  for (const GlslIntrinsic &Row : GlslIntrinsics)
    if (Row.Number == Number)
      return &Row;
  return nullptr;
}

bool isRelaxed(const SpvInstruction &Inst) {
  return Inst.getDecorations().count(SpvDecoration::RelaxedPrecision) != 0;
}

// The 32-bit float SPIR-V type, or its vector of the lane count of Like.
SpvType *getWideFloatType(SpvToLlvmTranslator &T, Type *Like) {
  // The widened value has no SPIR-V object to take a type from, yet callBuiltin wants one for each
  // argument, so the type is made here.
  SpvType *Float = T.getSpvModule().getFloatType(32);
  if (auto *Vector = dyn_cast<FixedVectorType>(Like))
    return SpvType::getVectorOf(Vector->getNumElements(), Float);
  return Float;
}

// Empty for a scalar and "4" for four lanes, to match how built-in names spell their vector width.
std::string getLaneSuffix(Type *Like) {
  auto *Vector = dyn_cast<FixedVectorType>(Like);
  return Vector ? std::to_string(Vector->getNumElements()) : std::string();
}

Value *emitFma(SpvToLlvmTranslator &T, const SpvInstruction &Inst, ArrayRef<Value *> Args) {
  Type *Type = Args[0]->getType();
  // Kernels keep half fma as a direct intrinsic; the widening below is for the other execution
  // models.
  const bool Kernel = T.getSpvModule().getExecutionModel() == SpvExecutionModelKernel;
  if (!Type->getScalarType()->isHalfTy() || Kernel)
    return T.applyFloatDecorations(T.callIntrinsic(Intrinsic::fma, {Type}, Args),
                                   Inst.getDecorations());
  // Half fma is computed in single precision and rounded back to even.
  SpvIRBuilder &B = T.getBuilder();
  // Follows the lane count of the arguments, since fpext needs the same number of lanes on both
  // sides.
  llvm::Type *Wide = B.getFloatTy();
  if (auto *Vector = dyn_cast<FixedVectorType>(Type))
    Wide = FixedVectorType::get(Wide, Vector->getNumElements());
  std::vector<Value *> WideArgs;
  for (Value *Arg : Args)
    WideArgs.push_back(B.CreateFPExt(Arg, Wide));
  Value *Result = T.callIntrinsic(Intrinsic::fma, {Wide}, WideArgs);
  // The name carries the rounding, which a plain fptrunc could not express: "convert_half_rte" for
  // a scalar, "convert_half4_rte" for four lanes.
  return T.callBuiltin("convert_half" + getLaneSuffix(Type) + "_rte", {Result},
                       {getWideFloatType(T, Type)}, Type, 3, /*Mangle=*/true, /*Relaxed=*/false);
}

// Calls the built-in with the pair type it returns and then, if needed, moves the two members into
// the struct type the module declared.
Value *emitStructResult(SpvToLlvmTranslator &T, const SpvInstruction &Inst, uint32_t Number,
                        Value *Arg, Type *Result) {
  Type *First = Arg->getType();
  Type *Second = First;
  if (Number == GlslFrexpStruct) {
    // The exponent is a 32-bit integer per lane, so a three-lane float argument gives the pair of
    // three floats and three i32.
    Second = T.getBuilder().getInt32Ty();
    if (auto *Vector = dyn_cast<FixedVectorType>(First))
      Second = FixedVectorType::get(Second, Vector->getNumElements());
  }
  auto *Pair = StructType::get(T.getContext(), {First, Second});
  // Operand 0 is the instruction set and operand 1 the instruction number, so operand 2 is the
  // first real argument.
  Value *Call = T.callBuiltin(Number == GlslModfStruct ? "modf_struct" : "frexp_struct", {Arg},
                              {getSpvValueType(getOperandObject(&Inst, 2))}, Pair, 3,
                              /*Mangle=*/true, isRelaxed(Inst));
  // Literal struct types are unique within a context, so comparing pointers is enough to see that
  // no repacking is needed. A null call passes through here too.
  if (!Call || Call->getType() == Result)
    return Call;
  auto *Struct = dyn_cast<StructType>(Result);
  if (!Struct)
    return T.fail("Internal error: the SPIR-V translator met a struct result that is not a "
                  "struct.");
  SpvIRBuilder &B = T.getBuilder();
  Value *Out = UndefValue::get(Struct);
  for (uint32_t Member = 0; Member < 2; ++Member) {
    // The declared struct may number its elements differently from the SPIR-V members, so the
    // position is looked up and then checked against the element count before the insert.
    const uint32_t Element = T.getStructElementIndex(Struct, Member);
    if (Element >= Struct->getNumElements())
      return T.fail("Internal error: the SPIR-V translator met a struct result without its "
                    "members.");
    Out = B.CreateInsertValue(Out, B.CreateExtractValue(Call, Member), Element);
  }
  return Out;
}

// Rewrites interpolation at a sample as interpolation at an offset: reads the sample's position
// from a table variable, makes it relative to the pixel centre and calls the offset built-in.
Value *emitInterpolateAtSample(SpvToLlvmTranslator &T, const SpvInstruction &Inst,
                               ArrayRef<Value *> Args, Type *Result) {
  SpvVariable *Table = T.findBuiltInVariable(spvtr::BuiltInSamplePositionTable);
  if (!Table)
    return T.fail("Internal error: the SPIR-V translator met InterpolateAtSample without the "
                  "sample position table.");
  Value *Address = T.getValue(Table);
  if (!Address || Args.size() < 2)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  Type *Stored = Address->getType()->getPointerElementType();
  // The leading 0 steps through the pointer to the array itself; the second index picks the
  // sample.
  std::vector<Value *> Indices{B.getInt32(0), Args[1]};
  auto *Array = dyn_cast<ArrayType>(Stored);
  if (!Array)
    return T.fail("Internal error: the SPIR-V translator met a sample position table that is "
                  "not an array.");
  Type *Element = Array->getElementType();
  // A padded element is a struct around the real value. One more index reaches its first field,
  // and Element is updated with it so that the load and the constant below use the inner type.
  if (T.isPaddedElement(Element)) {
    Indices.push_back(B.getInt32(0));
    Element = cast<StructType>(Element)->getElementType(0);
  }
  Value *Position = T.loadWithAccess(Element, B.CreateGEP(Stored, Address, Indices));
  // Table positions count from the pixel's corner, while the offset form counts from its centre at
  // 0.5. A sample at (0.75, 0.25) becomes the offset (0.25, -0.25).
  Value *Offset = B.CreateFSub(Position, ConstantFP::get(Element, 0.5));
  // Taking name and attributes from the table keeps this call the same as one made for
  // InterpolateAtOffset itself.
  const ExtInstBuiltin *AtOffset =
      lookupExtInstBuiltin(ExtInstSetKind::GLSLStd450, GlslInterpolateAtOffset);
  SpvType *TableType = Table->getDataType();
  // The offset was loaded from the table, so its SPIR-V type is the table's element type and not
  // that of an instruction operand.
  SpvType *ElementType = TableType ? TableType->getElementType(0) : nullptr;
  return T.callBuiltin(AtOffset ? AtOffset->name : "interpolateAtOffset", {Args[0], Offset},
                       {getSpvValueType(getOperandObject(&Inst, 2)), ElementType}, Result,
                       AtOffset ? AtOffset->attributeSet : 3, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

// The GLSL.std.450 forms that are no table call; null for the rest.
Value *translateGlslExtInst(SpvToLlvmTranslator &T, const SpvInstruction &Inst, uint32_t Number,
                            ArrayRef<Value *> Args, Type *Result) {
  SpvIRBuilder &B = T.getBuilder();
  if (const GlslIntrinsic *Row = findGlslIntrinsic(Number)) {
    // The rows fit only instructions whose arguments and result share one type: the signature is
    // that type repeated once for each argument.
    Type *Type = Args[0]->getType();
    Value *Call =
        Row->ZytName
            ? T.callZytIntrinsic(
                  Row->ZytName,
                  FunctionType::get(Type, SmallVector<llvm::Type *, 2>(Args.size(), Type), false),
                  Args)
            : T.callIntrinsic(Row->ID, {Type}, Args);
    return Call ? T.applyFloatDecorations(Call, Inst.getDecorations()) : nullptr;
  }
  switch (Number) {
  case GlslModfStruct:
  case GlslFrexpStruct:
    return emitStructResult(T, Inst, Number, Args[0], Result);
  case GlslUMin:
    // LLVM integers have no sign, so the predicate has to carry it. For 0xffffffff and 1, the
    // unsigned minimum is 1, while the signed one is 0xffffffff, which is -1. Vectors are compared
    // and selected lane by lane.
    return B.CreateSelect(B.CreateICmpULT(Args[0], Args[1]), Args[0], Args[1]);
  case GlslSMin:
    return B.CreateSelect(B.CreateICmpSLT(Args[0], Args[1]), Args[0], Args[1]);
  case GlslUMax:
    return B.CreateSelect(B.CreateICmpUGT(Args[0], Args[1]), Args[0], Args[1]);
  case GlslSMax:
    return B.CreateSelect(B.CreateICmpSGT(Args[0], Args[1]), Args[0], Args[1]);
  case GlslFma:
    return emitFma(T, Inst, Args);
  case GlslPackSnorm4x8:
  case GlslPackUnorm4x8:
  case GlslPackSnorm2x16:
  case GlslPackUnorm2x16: {
    const bool Snorm = Number == GlslPackSnorm4x8 || Number == GlslPackSnorm2x16;
    const bool FourBy8 = Number == GlslPackSnorm4x8 || Number == GlslPackUnorm4x8;
    Type *I32 = B.getInt32Ty();
    // The second argument is the lane width in bits. Lanes times width is 32 in both layouts, 4 x
    // 8 and 2 x 16, which fills the i32 result.
    Value *Call = T.callZytIntrinsic(Snorm ? "packscale" : "packscaleu",
                                     FunctionType::get(I32, {Args[0]->getType(), I32}, false),
                                     {Args[0], B.getInt32(FourBy8 ? 8 : 16)});
    return Call ? T.applyFloatDecorations(Call, Inst.getDecorations()) : nullptr;
  }
  case GlslUnpackSnorm2x16:
  case GlslUnpackUnorm2x16:
  case GlslUnpackSnorm4x8:
  case GlslUnpackUnorm4x8: {
    const bool Snorm = Number == GlslUnpackSnorm2x16 || Number == GlslUnpackSnorm4x8;
    const bool TwoBy16 = Number == GlslUnpackSnorm2x16 || Number == GlslUnpackUnorm2x16;
    Type *I32 = B.getInt32Ty();
    // The lane count mirrors the width passed below: two lanes of 16 bits or four of 8, widened to
    // 32-bit floats.
    Type *Lanes = FixedVectorType::get(B.getFloatTy(), TwoBy16 ? 2 : 4);
    Value *Call = T.callZytIntrinsic(Snorm ? "unpackscale" : "unpackscaleu",
                                     FunctionType::get(Lanes, {I32, I32}, false),
                                     {Args[0], B.getInt32(TwoBy16 ? 16 : 8)});
    return Call ? T.applyFloatDecorations(Call, Inst.getDecorations()) : nullptr;
  }
  case GlslInterpolateAtSample:
    return emitInterpolateAtSample(T, Inst, Args, Result);
  // No failure is reported here, which tells the caller to try the built-in table.
  default:
    return nullptr;
  }
}

// Type recorded with the signedness of Mode when it is an integer type or
// an integer vector.
SpvType *applySignMode(SpvModule &Module, SpvType *Type, ExtInstSignMode Mode) {
  if (!Type || Mode == ExtInstSignMode::AsDeclared)
    return Type;
  const bool Signed = Mode == ExtInstSignMode::Signed;
  const bool IsVector = Type->getKind() == SpvObjectKind::TypeVector;
  auto *Lane = spvDynCast<SpvTypeInt>(IsVector ? Type->getSubType(0) : Type);
  // Floats, other non-integers and integers that already have the wanted sign keep their type.
  if (!Lane || Lane->isSigned() == Signed)
    return Type;
  // Width and lane count stay the same, so a vector of four unsigned ints turns into four signed
  // ones. Only the type list for the call changes; the argument values are left alone.
  SpvType *Retyped = Module.getIntType(Lane->getWidth(), Signed);
  return IsVector ? SpvType::getVectorOf(Type->getElementCount(), Retyped) : Retyped;
}

} // namespace

Value *translateExtInstInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  auto *Set = spvDynCast<SpvExtInstImport>(getOperandObject(Inst, 0));
  // Both operands have to be there before the set kind and the instruction number are read.
  if (!Set || Inst->getOperandCount() < 2)
    return T.fail("Internal error: the SPIR-V translator met OpExtInst without its set.");
  const auto Kind = static_cast<ExtInstSetKind>(Set->getSetKind());
  const uint32_t Number = Inst->getOperand(1).getLiteral();
  if (Kind != ExtInstSetKind::GLSLStd450 && Kind != ExtInstSetKind::OpenCLStd)
    return T.fail("Internal error: the SPIR-V translator cannot translate instruction " +
                  Twine(Number) + " of the extended instruction set \"" + Set->getSetName() +
                  "\".");
  // Args[I] belongs to operand I + 2. One argument that cannot be translated ends the whole
  // instruction.
  std::vector<Value *> Args;
  for (uint32_t Slot = 2; Slot < Inst->getOperandCount(); ++Slot) {
    Value *V = getOperandValue(T, Inst, Slot);
    if (!V)
      return nullptr;
    Args.push_back(V);
  }
  SpvType *ResultType = getSpvValueType(Inst);
  Type *Result = T.translateType(ResultType);
  if (!Result)
    return nullptr;
  // The direct forms read Args[0] without a check of their own, so an instruction without
  // arguments skips them.
  if (Kind == ExtInstSetKind::GLSLStd450 && !Args.empty())
    if (Value *V = translateGlslExtInst(T, *Inst, Number, Args, Result))
      return V;
  // Separates the two meanings of null: after a failure the table must not be tried, or a call
  // would be emitted for an instruction already reported as broken.
  if (T.hasFailed())
    return nullptr;
  const ExtInstBuiltin *Builtin = lookupExtInstBuiltin(Kind, Number);
  if (!Builtin)
    return T.fail("Internal error: the SPIR-V translator cannot translate instruction " +
                  Twine(Number) + " of the extended instruction set \"" + Set->getSetName() +
                  "\".");
  // Runs over the same operands as Args, so the two lists stay parallel. The table's sign mode may
  // retype integers here, because the declared signedness need not be the one the built-in
  // expects.
  std::vector<SpvType *> Types;
  for (uint32_t Slot = 2; Slot < Inst->getOperandCount(); ++Slot)
    Types.push_back(applySignMode(T.getSpvModule(), getSpvValueType(getOperandObject(Inst, Slot)),
                                  Builtin->signMode));
  // Atan2 is called at full precision even when the instruction is decorated as relaxed.
  const bool Relaxed =
      isRelaxed(*Inst) && !(Kind == ExtInstSetKind::GLSLStd450 && Number == GlslAtan2);
  return T.callBuiltin(Builtin->name, Args, Types, Result, Builtin->attributeSet,
                       /*Mangle=*/true, Relaxed);
}

} // namespace pxc
