//===- SpvConversionHandlers.cpp - Conversions and bit casts --------------===//
#include "spirv/translate/SpvConversionHandlers.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/IR/Instructions.h"

#include <optional>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Lowers numeric conversions, pointer-to-integer casts and bit casts to LLVM IR.
// translateConversionInstruction fetches the operand and the destination type and hands both to
// emitConversion, which settles rounding and saturation first and then takes one of two roads: a
// named built-in call, or emitPlainCast followed by the float decorations. Bit casts go their own
// way, as neither rounding nor saturation applies to them. Null runs through the whole chain as
// the failure value, so a null operand or type ends the translation of the instruction at once.
enum : uint32_t {
  ConvertFToU = 109,
  ConvertFToS = 110,
  ConvertSToF = 111,
  ConvertUToF = 112,
  UConvert = 113,
  SConvert = 114,
  FConvert = 115,
  ConvertPtrToU = 117,
  ConvertUToPtr = 120,
  ConvertUToAccelerationStructure = 4447,
};

constexpr int32_t ConversionDecorationSaturated = 28;
constexpr int32_t ModeRoundingRTE = 4462;
constexpr int32_t ModeRoundingRTZ = 4463;
constexpr uint32_t RoundingRTE = 0;
constexpr uint32_t RoundingRTZ = 1;
// Lies outside the four suffix rows on purpose: as an instruction's own mode it hides the module's
// mode and still adds no suffix to the built-in name.
constexpr uint32_t RoundingNone = 0x7fffffff;

bool isFloatConversion(uint32_t Opcode) {
  return Opcode == ConvertFToU || Opcode == ConvertFToS || Opcode == ConvertSToF ||
         Opcode == ConvertUToF || Opcode == FConvert;
}

// The first entry point's execution mode Mode is present.
bool hasModuleMode(SpvToLlvmTranslator &T, int32_t Mode) {
  const auto &EntryPoints = T.getSpvModule().getEntryPoints();
  return !EntryPoints.empty() && EntryPoints.front()->findExecutionMode(Mode);
}

std::optional<uint32_t> getRounding(SpvToLlvmTranslator &T, uint32_t Opcode,
                                    const SpvDecorationMap &Decorations) {
  std::optional<uint32_t> Own;
  if (const uint32_t *Mode =
          SpvObject::findDecorationLiteral(Decorations, SpvDecoration::FPRoundingMode))
    Own = *Mode;
  // The instruction's own mode wins over the module's. Conversions between integers stop here as
  // well, so a module-wide float mode cannot push a plain truncation or extension into a built-in
  // call.
  if (!isFloatConversion(Opcode) || Own)
    return Own;
  // Toward zero is asked for first, so it wins if the entry point carries both modes.
  if (hasModuleMode(T, ModeRoundingRTZ))
    return RoundingRTZ;
  if (hasModuleMode(T, ModeRoundingRTE))
    return RoundingRTE;
  return std::nullopt;
}

// Null stands for a type without a word, such as i1; the caller reports it. The word has no sign,
// because LLVM integers have none.
const char *getTypeWord(Type *Scalar) {
  if (Scalar->isIntegerTy()) {
    switch (Scalar->getIntegerBitWidth()) {
    case 8:
      return "char";
    case 16:
      return "short";
    case 32:
      return "int";
    case 64:
      return "long";
    default:
      return nullptr;
    }
  }
  if (Scalar->isHalfTy())
    return "half";
  if (Scalar->isFloatTy())
    return "float";
  if (Scalar->isDoubleTy())
    return "double";
  return nullptr;
}

Value *emitPlainCast(SpvToLlvmTranslator &T, uint32_t Opcode, Value *V, Type *Destination) {
  SpvIRBuilder &B = T.getBuilder();
  const unsigned From = V->getType()->getScalarSizeInBits();
  const unsigned To = Destination->getScalarSizeInBits();
  switch (Opcode) {
  case ConvertFToU:
    return B.CreateFPToUI(V, Destination);
  case ConvertFToS:
    return B.CreateFPToSI(V, Destination);
  case ConvertSToF:
    return B.CreateSIToFP(V, Destination);
  case ConvertUToF:
    return B.CreateUIToFP(V, Destination);
  case UConvert:
    // Equal widths fall to the extension side, but emitConversion has already returned for equal
    // types.
    return To < From ? B.CreateTrunc(V, Destination) : B.CreateZExt(V, Destination);
  case SConvert:
    return To < From ? B.CreateTrunc(V, Destination) : B.CreateSExt(V, Destination);
  case FConvert:
    // Compares precision rather than storage size: double to float is 24 against 53 mantissa bits
    // and truncates, half to float is 24 against 11 and extends.
    return Destination->getScalarType()->getFPMantissaWidth() <
                   V->getType()->getScalarType()->getFPMantissaWidth()
               ? B.CreateFPTrunc(V, Destination)
               : B.CreateFPExt(V, Destination);
  case ConvertPtrToU:
    return B.CreatePtrToInt(V, Destination);
  case ConvertUToPtr:
    return B.CreateIntToPtr(V, Destination);
  case ConvertUToAccelerationStructure:
    // The handle may arrive as a vector of two 32-bit words. It must become one i64 first, since
    // inttoptr on a vector would ask for a vector of pointers.
    if (V->getType()->isVectorTy())
      V = B.CreateBitCast(V, B.getInt64Ty());
    return B.CreateIntToPtr(V, Destination);
  default:
    // Generic pointer casts between pointers that translate differently.
    if (V->getType()->isPointerTy() && Destination->isPointerTy())
      return B.CreatePointerBitCastOrAddrSpaceCast(V, Destination);
    return T.fail("Internal error: the SPIR-V translator has no cast for opcode " + Twine(Opcode) +
                  ".");
  }
}

} // namespace

Value *emitConversion(SpvToLlvmTranslator &T, uint32_t Opcode, Value *V, SpvType *Source,
                      Type *Destination, const SpvDecorationMap &Decorations) {
  // Signed and unsigned integers of one width share an LLVM type, so a conversion between them
  // ends here, before rounding or saturation is looked at.
  if (V->getType() == Destination)
    return V;
  const bool Saturated = Decorations.count(ConversionDecorationSaturated) != 0;
  const std::optional<uint32_t> Rounding = getRounding(T, Opcode, Decorations);
  // An empty Rounding never equals RoundingNone. The plain cast is thus left for two cases without
  // saturation: no mode at all, or RoundingNone. With saturation, RoundingNone still calls the
  // built-in, just without a rounding suffix.
  if ((Rounding || Saturated) && !(Rounding == RoundingNone && !Saturated)) {
    static const char *const Suffixes[] = {"_rte", "_rtz", "_rtp", "_rtn"};
    const char *Suffix = "";
    if (Rounding && *Rounding != RoundingNone) {
      // Must come before the table lookup, which has entries for modes 0 to 3 alone.
      if (*Rounding >= 4)
        return T.fail("Internal error: the SPIR-V translator met rounding mode " +
                      Twine(*Rounding) + ".");
      Suffix = Suffixes[*Rounding];
    }
    const char *Word = getTypeWord(Destination->getScalarType());
    if (!Word)
      return T.fail("Internal error: the SPIR-V translator cannot convert to a " +
                    Twine(Destination->getScalarSizeInBits()) + "-bit type.");
    // The order of the parts is the built-in's spelling and must not change. ConvertFToU to four
    // 32-bit lanes, saturated and toward zero, gives "convert_" + "u" + "int" + "4" + "_sat" +
    // "_rtz", that is "convert_uint4_sat_rtz".
    std::string Name = "convert_";
    if (Opcode == ConvertFToU)
      Name += "u";
    Name += Word;
    if (auto *Vector = dyn_cast<FixedVectorType>(Destination))
      Name += std::to_string(Vector->getNumElements());
    if (Saturated)
      Name += "_sat";
    Name += Suffix;
    const bool Relaxed = Decorations.count(SpvDecoration::RelaxedPrecision) != 0;
    // Source travels with the value because a SPIR-V integer type knows its signedness, which the
    // LLVM type of V has lost.
    return T.callBuiltin(Name, {V}, {Source}, Destination, 3, /*Mangle=*/true, Relaxed);
  }
  Value *Cast = emitPlainCast(T, Opcode, V, Destination);
  return Cast ? T.applyFloatDecorations(Cast, Decorations) : nullptr;
}

Value *translateConversionInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 0);
  Type *Destination = T.translateType(getSpvValueType(Inst));
  if (!V || !Destination)
    return nullptr;
  return emitConversion(T, Inst->getOpcode(), V, getSpvValueType(getOperandObject(Inst, 0)),
                        Destination, Inst->getDecorations());
}

Value *translateBitcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 0);
  Type *Destination = T.translateType(getSpvValueType(Inst));
  if (!V || !Destination)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  Type *Source = V->getType();
  // LLVM's bitcast cannot cross between pointers and other types, so pointers on either side are
  // handled before the general case.
  if (Destination->isPointerTy()) {
    if (Source->isPointerTy())
      return B.CreatePointerBitCastOrAddrSpaceCast(V, Destination);
    // A vector is first joined into one integer of the same total width, for example two 32-bit
    // lanes into an i64, which inttoptr can then take.
    if (Source->isVectorTy())
      V = B.CreateBitCast(
          V, B.getIntNTy(static_cast<unsigned>(Source->getPrimitiveSizeInBits().getFixedSize())));
    return B.CreateIntToPtr(V, Destination);
  }
  if (Source->isPointerTy()) {
    if (!Destination->isVectorTy())
      return B.CreatePtrToInt(V, Destination);
    // The reverse path: the pointer becomes an integer as wide as the whole vector, which is then
    // split into lanes. Going through that width keeps the final bitcast legal, as it needs equal
    // sizes on both sides.
    Value *Bits = B.CreatePtrToInt(V, B.getIntNTy(static_cast<unsigned>(
                                          Destination->getPrimitiveSizeInBits().getFixedSize())));
    return B.CreateBitCast(Bits, Destination);
  }
  return B.CreateBitCast(V, Destination);
}

} // namespace pxc
