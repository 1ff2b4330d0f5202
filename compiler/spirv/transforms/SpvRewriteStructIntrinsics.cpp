/*
 * Turns GLSL.std.450 Modf and Frexp, which write their second result through a pointer, into the
 * struct forms that return both results together. Member 0 of the struct replaces the old result,
 * and member 1 is stored through the old pointer. The old instructions are erased after the loop.
 */
#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

enum : uint32_t { GlslModf = 35, GlslModfStruct = 36, GlslFrexp = 51, GlslFrexpStruct = 52 };

// Whether Inst is a Modf or Frexp of GLSL.std.450 with its pointer operand.
bool isPointerResultIntrinsic(const SpvInstruction &Inst) {
  // The operands are set, number, value and pointer; the count is checked before the first two are
  // read.
  if (Inst.getOperandCount() < 4)
    return false;
  const auto *Set = spvDynCast<SpvExtInstImport>(Inst.getOperand(0).getObject());
  uint32_t Number = Inst.getOperand(1).getLiteral();
  return Set && Set->getSetKind() == static_cast<uint32_t>(ExtInstSetKind::GLSLStd450) &&
         (Number == GlslModf || Number == GlslFrexp);
}

} // namespace

bool rewriteStructIntrinsics(SpvModule &Module) {
  std::vector<SpvInstruction *> Replaced;
  // Matches are collected first, because the rewrite inserts further ExtInst instructions.
  for (SpvInstruction *Inst : Module.instructionsWithOpcode(SpvStepOp::ExtInst))
    if (isPointerResultIntrinsic(*Inst))
      Replaced.push_back(Inst);
  for (SpvInstruction *Inst : Replaced) {
    SpvObject *Result = Inst->getType();
    SpvObject *Value = Inst->getOperand(2).getObject();
    SpvObject *Pointer = Inst->getOperand(3).getObject();
    SpvObject *Second = getSpvPointeeOf(Pointer);
    // The second member takes the pointer's pointee type: a Frexp of a float with a pointer to int
    // gives a struct of float and int.
    SpvType *Pair =
        Module.getStructType({Result, Second}, {".res", ".res2"},
                             {SpvDecorationMap(), SpvDecorationMap()}, SpvDecorationMap());
    uint32_t Struct =
        Inst->getOperand(1).getLiteral() == GlslModf ? GlslModfStruct : GlslFrexpStruct;
    SpvInstruction *Call = SpvInstruction::insertBefore(
        Inst, Module.createInstruction(
                  SpvStepOp::ExtInst, Pair,
                  {Inst->getOperand(0), SpvOperand::literal(Struct), SpvOperand(Value)}));
    Call->initCopy(Inst->getDecorations());
    SpvInstruction *Whole = SpvInstruction::insertExtractBefore(Inst, Result, SpvOperand(Call), 0);
    SpvInstruction *Part = SpvInstruction::insertExtractBefore(Inst, Second, SpvOperand(Call), 1);
    SpvInstruction::insertStoreBefore(Inst, SpvOperand(Pointer), Part);
    Inst->replaceAllUsesWith(Whole);
  }
  SpvInstruction::eraseAll(Replaced);
  return !Replaced.empty();
}

} // namespace pxc
