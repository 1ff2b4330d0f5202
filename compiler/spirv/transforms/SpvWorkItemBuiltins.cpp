//===- SpvWorkItemBuiltins.cpp - Work-item built-ins of kernels as calls --===//
//
// rewriteWorkItemBuiltins replaces the work-item built-in variables of a
// kernel (global id, local size, sub-group queries...) by calls of the
// OpenCL work-item functions, one call per component, stored into a
// Function variable (".temp") that the former user reads instead.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include <string>

namespace pxc {
namespace work_items {
namespace {

enum : uint32_t {
  OpCompositeConstruct = 80,
  FunctionControlConst = 2,
};

// Pairs the number by which rewrite looks up a built-in with the name of the function called in
// its place.
struct WorkItemFunction {
  uint32_t BuiltIn;
  const char *Name;
};

// In the order the rows are rewritten.
constexpr WorkItemFunction WorkItemFunctions[] = {
    {30, "get_work_dim"},
    {31, "get_global_size"},
    {28, "get_global_id"},
    {33, "get_global_offset"},
    {25, "get_local_size"},
    {32, "get_enqueued_local_size"},
    {27, "get_local_id"},
    {24, "get_num_groups"},
    {26, "get_group_id"},
    {34, "get_global_linear_id"},
    {29, "get_local_linear_id"},
    {36, "get_sub_group_size"},
    {37, "get_max_sub_group_size"},
    {38, "get_num_sub_groups"},
    {39, "get_enqueued_num_sub_groups"},
    {40, "get_sub_group_id"},
    {41, "get_sub_group_local_id"},
};

// The built-in's value computed by calls before Anchor.
SpvObject *callWorkItemFunction(SpvInstruction *Anchor, const char *Name, SpvType *Type) {
  SpvModule &M = *Anchor->getModule();
  // A scalar built-in needs a single call without arguments, which returns Type directly.
  if (Type->getKind() != SpvObjectKind::TypeVector)
    return insertFunctionCallBefore(Anchor, Name, Type, {}, FunctionControlConst);
  SpvType *Component = Type->getSubType(0);
  SpvOperandList Components;
  // The component number is the call's argument: a three-component global id becomes get_global_id
  // called with 0, 1 and 2, and the results are joined in that order.
  for (uint32_t I = 0, E = Type->getElementCount(); I < E; ++I)
    Components.emplace_back(insertFunctionCallBefore(Anchor, Name, Component,
                                                     {M.getUintConstant(I)}, FunctionControlConst));
  return SpvInstruction::insertBefore(Anchor,
                                      M.createInstruction(OpCompositeConstruct, Type, Components));
}

// Gives each user placed in a function its own temporary, filled just before that user, and swaps
// the user for a copy that names the temporary instead of the built-in variable.
void replaceWithWorkItemCalls(SpvModule &M, SpvVariable &Variable, const char *Name) {
  SpvType *Type = Variable.getDataType();
  if (!Type)
    return;
  std::vector<SpvInstruction *> Replaced;
  uint32_t Count = 0;
  for (SpvInstruction *User : collectUsingInstructions(Variable)) {
    // A user outside any function offers no place for the calls or the temporary and is left as it
    // is.
    SpvFunction *Function = User->getBlock() ? User->getBlock()->getFunction() : nullptr;
    if (!Function)
      continue;
    // The counter keeps names apart: two users of a variable called id get id.temp0 and id.temp1.
    // A Function variable belongs to one function, so users in different functions could not share
    // one.
    SpvVariable *Temporary =
        M.createVariable(Variable.getName() + ".temp" + std::to_string(Count++),
                         SpvStorageClassFunction, Type, Function, nullptr, {});
    SpvObject *Value = callWorkItemFunction(User, Name, Type);
    if (!Temporary || !Value)
      continue;
    // The store precedes the copied user, which therefore finds the value already in the
    // temporary.
    SpvInstruction::insertStoreBefore(User, SpvOperand(Temporary), Value);
    SpvOperandList Operands;
    // Slots that hold the built-in variable switch to the temporary; other operands carry over
    // unchanged.
    for (uint32_t Slot = 0; Slot < User->getOperandCount(); ++Slot)
      Operands.push_back(User->getOperand(Slot).getObject() == &Variable ? SpvOperand(Temporary)
                                                                         : User->getOperand(Slot));
    // The copy repeats the opcode and result type, so the users of the old instruction can take
    // its result without change.
    SpvInstruction *Copy = SpvInstruction::insertBefore(
        User, M.createInstruction(User->getOpcode(), User->getType(), Operands));
    User->replaceInstructionUsesWith(Copy);
    Replaced.push_back(User);
  }
  // Erasing waits until the loop is over because each user is the insertion point for its own
  // replacement.
  SpvInstruction::eraseAll(Replaced);
  M.registerBuiltInsOf(&Variable, false);
}

} // namespace

bool rewrite(SpvModule &M) {
  // The functions in the table are OpenCL ones, so other execution models leave here before any
  // lookup.
  if (M.getExecutionModel() != SpvExecutionModelKernel)
    return false;
  bool Changed = false;
  // A row is passed over when the lookup yields no variable for its built-in.
  for (const WorkItemFunction &Row : WorkItemFunctions)
    if (auto *Variable = spvDynCast<SpvVariable>(M.findBuiltInObject(Row.BuiltIn))) {
      replaceWithWorkItemCalls(M, *Variable, Row.Name);
      Changed = true;
    }
  return Changed;
}

} // namespace work_items

bool rewriteWorkItemBuiltins(SpvModule &Module) { return work_items::rewrite(Module); }

} // namespace pxc
