#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include "llvm/ADT/STLExtras.h"

namespace pxc {

namespace {

std::vector<SpvInstruction *> collectIgnoreInstructions(const SpvModule &Module) {
  SpvOpcodeRange Range = Module.instructionsWithOpcodes(
      {SpvRay::OpIgnoreIntersection, SpvRay::OpIgnoreIntersectionNV});
  return std::vector<SpvInstruction *>(Range.begin(), Range.end());
}

// The functions holding the OpFunctionCall instructions that call Function,
// with the calls, in use-list order.
std::vector<SpvInstruction *> collectIgnoreCallSites(const SpvFunction &Function) {
  std::vector<SpvInstruction *> Calls;
  for (SpvUseIterator It = Function.instructionUses(); It.Current != It.End;
       It.Current = It.Current->getNext(), It.skipToInstructionUse())
    if (auto *Call = spvDynCast<SpvInstruction>(It.Current->getOwner()))
      if (Call->getBlock() && Call->getBlock()->getFunction())
        Calls.push_back(Call);
  return Calls;
}

bool lowerStandaloneAnyHit(SpvModule &Module) {
  SpvType *Bool = Module.getBoolType();
  SpvType *Void = Module.getVoidType();
  SpvVariable *Ignored = Module.createVariable("VEM::hitIgnored", SpvStorage::Private, Bool,
                                               nullptr, Bool->getBoolConstant(false), {});
  propagateIgnoreIntersection(Module, {}, Ignored);

  std::vector<SpvInstruction *> ToErase;
  SpvOpcodeRange Terminations =
      Module.instructionsWithOpcodes({SpvRay::OpTerminateRay, SpvRay::OpTerminateRayNV});
  for (SpvInstruction *Terminate :
       std::vector<SpvInstruction *>(Terminations.begin(), Terminations.end())) {
    insertFunctionCallBefore(Terminate, "VEM::TerminateRayTriangle", Void, {}, 0);
    // The NV form leaves the rest of its block in place.
    if (isSpvRayBlockTerminator(Terminate->getOpcode()))
      insertSpvBareInstructionBefore(Terminate, SpvOpUnreachable);
    ToErase.push_back(Terminate);
  }
  lowerIgnoreIntersections(Module, ToErase);
  // Reaching the end of the shader accepts the hit.
  for (SpvInstruction *Return : Module.collectExitPoints())
    insertFunctionCallBefore(Return, "VEM::EndTraverseShaderTriangleCommittedHit", Void, {}, 0);
  SpvInstruction::eraseAll(ToErase);
  return true;
}

} // namespace

void propagateIgnoreIntersection(SpvModule &Module, const std::set<SpvObject *> &Filter,
                                 SpvVariable *Flag) {
  SpvObject *True = Module.getBoolType()->getBoolConstant(true);
  std::vector<SpvFunction *> Worklist;
  for (SpvInstruction *Ignore : collectIgnoreInstructions(Module)) {
    SpvInstruction::insertStoreBefore(Ignore, SpvOperand(Flag), True);
    if (Ignore->getBlock() && Ignore->getBlock()->getFunction())
      Worklist.push_back(Ignore->getBlock()->getFunction());
  }
  // Every function that can ignore, and every caller up the chain that
  // the filter admits.
  std::vector<SpvFunction *> Visited;
  while (!Worklist.empty()) {
    SpvFunction *Function = Worklist.back();
    Worklist.pop_back();
    if (llvm::is_contained(Visited, Function) || (!Filter.empty() && !Filter.count(Function)))
      continue;
    Visited.push_back(Function);
    for (SpvInstruction *Call : collectIgnoreCallSites(*Function))
      Worklist.push_back(Call->getBlock()->getFunction());
  }
  // After each call of such a function the caller returns at once when
  // the flag is set.
  for (SpvFunction *Function : Visited) {
    for (SpvInstruction *Call : collectIgnoreCallSites(*Function)) {
      SpvBlock *Block = Call->getBlock();
      if (!Call->getNext())
        continue; // a block ends with its terminator, never with a call
      SpvBlock *Continue = SpvBlock::splitAfter(Call->getNext());
      SpvBlock *Return = SpvBlock::create(Block);
      SpvInstruction *Set = Block->createLoad(Flag);
      Block->appendBranchConditional(SpvOperand(Set), Return, Continue);
      Return->appendReturn(getSpvReturnType(*Block->getFunction()));
    }
  }
}

void lowerIgnoreIntersections(SpvModule &Module, std::vector<SpvInstruction *> &ToErase) {
  bool AnyHit = Module.getExecutionModel() == SpvRay::ModelAnyHit;
  for (SpvInstruction *Ignore : collectIgnoreInstructions(Module)) {
    SpvBlock *Block = Ignore->getBlock();
    if (!Block)
      continue;
    // What follows the NV form is left in a block without predecessors.
    if (Ignore->getNext())
      SpvBlock::splitAfter(Ignore->getNext());
    if (AnyHit) {
      insertFunctionCallBefore(Ignore, "VEM::IgnoreIntersection", Module.getVoidType(), {}, 0);
      Block->append(Module.createInstruction(SpvOpUnreachable, nullptr, {}));
    } else {
      // An any-hit shader merged into an intersection shader returns to
      // the intersection code.
      Block->appendReturn(Block->getFunction() ? getSpvReturnType(*Block->getFunction()) : nullptr);
    }
    ToErase.push_back(Ignore);
  }
}

bool standaloneAnyHitTransform(SpvModule &Module) {
  if (Module.getExecutionModel() != SpvRay::ModelAnyHit)
    return false;
  return lowerStandaloneAnyHit(Module);
}

} // namespace pxc
