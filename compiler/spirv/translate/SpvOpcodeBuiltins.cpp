//===- SpvOpcodeBuiltins.cpp - Opcodes translated as built-in calls -------===//
#include "spirv/translate/SpvOpcodeBuiltins.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Instructions.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Turns opcodes into calls of named built-ins through one table that holds, per opcode, the name,
// an optional second name for Kernel modules and the number of an attribute set.
// emitOpcodeBuiltinCall takes name and set from the table, collects the SPIR-V operand types for
// mangling, lets the translator make the call and then adjusts its floating-point flags. The set
// number is an index into the table of getBuiltinAttributes, so the two tables must change
// together.
struct OpcodeBuiltin {
  uint32_t Opcode;
  const char *Name;
  const char *KernelName; // null: Name in every module
  unsigned AttributeSet;
};

constexpr uint32_t OpcodeQuantizeToF16 = 116;

// In opcode order.
constexpr OpcodeBuiltin OpcodeBuiltins[] = {
    {84, "transpose", nullptr, 3},
    {101, "get_image_channel_data_type", nullptr, 5},
    {102, "get_image_channel_order", nullptr, 5},
    {116, "quantizeToF16", nullptr, 3},
    {140, "rem", "fmod", 3},
    {141, "mod", "fmod", 3},
    {143, "fmul", nullptr, 3},
    {144, "fmul", nullptr, 3},
    {145, "fmul", nullptr, 3},
    {146, "fmul", nullptr, 3},
    {147, "outerProduct", nullptr, 3},
    {154, "any", nullptr, 3},
    {155, "all", nullptr, 3},
    {156, "isnan", nullptr, 3},
    {157, "isinf", nullptr, 3},
    {158, "isfinite", nullptr, 3},
    {159, "isnormal", nullptr, 3},
    {160, "signbit", nullptr, 3},
    {161, "islessgreater", nullptr, 3},
    {162, "isordered", nullptr, 3},
    {163, "isunordered", nullptr, 3},
    {207, "dFdx", nullptr, 4},
    {208, "dFdy", nullptr, 4},
    {209, "fwidth", nullptr, 4},
    {210, "::VEM:DSXF", nullptr, 4},
    {211, "::VEM:DSYF", nullptr, 4},
    {212, "fwidthFine", nullptr, 4},
    {213, "::VEM:DSXCOARSE", nullptr, 4},
    {214, "::VEM:DSYCOARSE", nullptr, 4},
    {215, "fwidthCoarse", nullptr, 4},
    {218, "VEM::EmitVertex", nullptr, 1},
    {219, "VEM::EndPrimitive", nullptr, 1},
    {220, "VEM::EmitStreamVertex", nullptr, 1},
    {221, "VEM::EndStreamPrimitive", nullptr, 1},
    {4450, "VEM::SDot", nullptr, 3},
    {4451, "VEM::UDot", nullptr, 3},
    {4452, "VEM::SUDot", nullptr, 3},
    {4453, "VEM::SDotAccSat", nullptr, 3},
    {4454, "VEM::UDotAccSat", nullptr, 3},
    {4455, "VEM::SUDotAccSat", nullptr, 3},
    {5056, "VEM::GetMiscTimer", nullptr, 10},
};

const OpcodeBuiltin *findOpcodeBuiltin(uint32_t Opcode) {
  for (const OpcodeBuiltin &Row : OpcodeBuiltins)
    if (Row.Opcode == Opcode)
      return &Row;
  return nullptr;
}

} // namespace

// Opcode 140 gives fmod for a Kernel module and rem otherwise; 143 has no second name and gives
// fmul in both.
const char *getOpcodeBuiltinName(uint32_t Opcode, bool Kernel) {
  const OpcodeBuiltin *Row = findOpcodeBuiltin(Opcode);
  if (!Row)
    return nullptr;
  return Kernel && Row->KernelName ? Row->KernelName : Row->Name;
}

// Zero is also the number of the empty attribute set, so it does not tell whether the opcode is in
// the table; a null name does.
unsigned getOpcodeAttributeSet(uint32_t Opcode) {
  const OpcodeBuiltin *Row = findOpcodeBuiltin(Opcode);
  return Row ? Row->AttributeSet : 0;
}

Value *emitOpcodeBuiltinCall(SpvToLlvmTranslator &T, uint32_t Opcode, const SpvInstruction &Inst,
                             ArrayRef<Value *> Arguments, Type *Result) {
  const bool Kernel = T.getSpvModule().getExecutionModel() == SpvExecutionModelKernel;
  const char *Name = getOpcodeBuiltinName(Opcode, Kernel);
  if (!Name)
    return T.fail("Internal error: the SPIR-V translator has no built-in for opcode " +
                  Twine(Opcode) + ".");
  // Operands without a value type add nothing, so the list follows Inst's operands and not
  // Arguments, whose count can differ.
  std::vector<SpvType *> Types;
  for (uint32_t Slot = 0; Slot < Inst.getOperandCount(); ++Slot)
    if (SpvType *Type = getSpvValueType(getOperandObject(&Inst, Slot)))
      Types.push_back(Type);
  const bool Relaxed = Inst.getDecorations().count(SpvDecoration::RelaxedPrecision) != 0;
  CallInst *Call = T.callBuiltin(Name, Arguments, Types, Result, getOpcodeAttributeSet(Opcode),
                                 /*Mangle=*/true, Relaxed);
  if (!Call)
    return nullptr;
  // A NaN operand must give a NaN here, so nnan is taken off again while the call's other flags
  // and its medium precision stay as they were.
  if (Opcode == OpcodeQuantizeToF16) {
    PrecisionInfo Precision = getPrecisionInfo(Call);
    PrecisionInserter::applyPrecision(Precision.fastMathFlags & ~spvtr::FmNoNaNs,
                                      Precision.mediumPrecision, Call);
  }
  // Inst's own decorations are applied last, on top of the flags the call has by then.
  return T.applyFloatDecorations(Call, Inst.getDecorations());
}

} // namespace pxc
