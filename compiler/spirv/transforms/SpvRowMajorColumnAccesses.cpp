/*
 * Splits accesses to whole columns of row-major matrices into accesses to single components.
 * rewriteColumnsOfRowMajorMatrices goes from the row-major matrix types to the pointers to them,
 * and from values of those pointer types to the access chains that select a column.
 * splitColumnAccesses then rewrites the loads, stores and further chains that use such a column.
 * Replaced instructions are gathered in one list and erased at the end, each user ahead of its
 * column chain.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <algorithm>
#include <vector>

namespace pxc {
namespace {

// Whether Chain selects one column of a row-major matrix: the type before
// its last index is one.
bool isRowMajorColumnChain(const SpvInstruction &Chain) {
  // The last index is dropped and the rest resolved to a type. With operands base, 0, 2, where
  // base, 0 reaches the matrix, the 2 selects a column. A further component index would leave a
  // vector before it, so that chain does not match.
  if (!isSpvAccessChainOpcode(Chain.getOpcode()) || Chain.getOperandCount() < 2)
    return false;
  std::vector<SpvOperand> Operands;
  for (uint32_t Slot = 0; Slot + 1 < Chain.getOperandCount(); ++Slot)
    Operands.push_back(Chain.getOperand(Slot));
  const SpvType *Before = getIndexedTypeFromOperands(Operands);
  return Before && Before->getKind() == SpvObjectKind::TypeMatrix && Before->hasRowMajor();
}

std::vector<SpvInstruction *> instructionUsersOf(const SpvObject &Value) {
  std::vector<SpvInstruction *> Users;
  for (SpvUse *U = Value.getFirstUse(); U; U = U->getNext())
    if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
      Users.push_back(static_cast<SpvInstruction *>(U->getOwner()));
  return Users;
}

SpvOperandList operandsOf(const SpvInstruction &Inst) {
  SpvOperandList Operands;
  for (uint32_t Slot = 0; Slot < Inst.getOperandCount(); ++Slot)
    Operands.push_back(Inst.getOperand(Slot));
  return Operands;
}

// Replaces the column chain Column by chains to its components.
void splitColumnAccesses(SpvModule &Module, SpvInstruction &Column,
                         std::vector<SpvInstruction *> &Erase) {
  auto *Pointer = spvDynCast<SpvTypePointer>(Column.getType());
  SpvType *Vector = Pointer ? Pointer->getSubType(0) : nullptr;
  if (!Vector || Vector->getKind() != SpvObjectKind::TypeVector)
    return;
  SpvType *Component = Vector->getElementType(0);
  uint32_t StorageClass = Pointer->getStorageClass();
  std::vector<SpvInstruction *> Components;
  // Each component chain repeats the column's operands and adds one index: base, 0, 2 becomes
  // base, 0, 2, 0 and so on. Standing before the column chain, they are available wherever the
  // column was.
  for (uint32_t I = 0; I < Vector->getElementCount(); ++I) {
    SpvOperandList Operands = operandsOf(Column);
    Operands.emplace_back(Module.getUintConstant(I));
    Components.push_back(SpvInstruction::insertBefore(
        &Column,
        Module.createInstruction(Column.getOpcode(), SpvType::getPointerTo(Component, StorageClass),
                                 Operands)));
  }
  uint32_t ComponentSize = Component->getSizeInBytes();
  bool Kept = false;
  for (SpvInstruction *User : instructionUsersOf(Column)) {
    uint32_t Opcode = User->getOpcode();
    if (Opcode == SpvStepOp::Load) {
      SpvMemoryAccess Access(*User);
      // A component need not be aligned like its column: an alignment of 16 drops to 4 for 32-bit
      // components. Zero means that none was given and stays zero.
      if (Access.Source.Alignment)
        Access.Source.Alignment = std::min(Access.Source.Alignment, ComponentSize);
      std::vector<SpvOperand> Values;
      for (SpvInstruction *Chain : Components) {
        SpvOperandList Operands{SpvOperand(Chain)};
        Access.encode(SpvStepOp::Load, Operands);
        Values.emplace_back(SpvInstruction::insertBefore(
            User, Module.createInstruction(SpvStepOp::Load, Component, Operands)));
      }
      // The loaded components are put together again as a vector, so users of the old load see the
      // same type.
      User->replaceInstructionUsesWith(SpvInstruction::insertBefore(
          User, Module.createInstruction(SpvStepOp::CompositeConstruct, User->getType(), Values)));
    } else if (Opcode == SpvStepOp::Store) {
      SpvMemoryAccess Access(*User);
      if (Access.Target.Alignment)
        Access.Target.Alignment = std::min(Access.Target.Alignment, ComponentSize);
      for (uint32_t I = 0; I < Components.size(); ++I) {
        SpvInstruction *Part =
            SpvInstruction::insertExtractBefore(User, Component, User->getOperand(1), I);
        SpvOperandList Operands{SpvOperand(Components[I]), SpvOperand(Part)};
        Access.encode(SpvStepOp::Store, Operands);
        SpvInstruction::insertBefore(User,
                                     Module.createInstruction(SpvStepOp::Store, nullptr, Operands));
      }
    } else if (isSpvAccessChainOpcode(Opcode)) {
      // A chain based on the column is joined with it. Slot 0 of the user is the column itself and
      // is left out, so index 1 on base, 0, 2 gives base, 0, 2, 1.
      SpvOperandList Operands = operandsOf(Column);
      for (uint32_t Slot = 1; Slot < User->getOperandCount(); ++Slot)
        Operands.push_back(User->getOperand(Slot));
      User->replaceInstructionUsesWith(SpvInstruction::insertBefore(
          User, Module.createInstruction(Opcode, User->getType(), Operands)));
    } else {
      Kept = true; // still reads the whole column
      continue;
    }
    Erase.push_back(User);
  }
  // The column chain goes only if all its users were rewritten, and after them in the list.
  if (!Kept)
    Erase.push_back(&Column);
}

} // namespace

bool rewriteColumnsOfRowMajorMatrices(SpvModule &Module) {
  SpvObjectSet Pointers;
  for (SpvObject *Type : Module.getTypes())
    if (Type->getKind() == SpvObjectKind::TypeMatrix && static_cast<SpvType *>(Type)->hasRowMajor())
      collectPointerTypesTo(static_cast<SpvType *>(Type), Pointers);
  if (Pointers.empty())
    return false;
  // The columns are gathered before any is split, because splitting changes the use lists walked
  // here. The set holds each chain once.
  SpvObjectSerialSet Columns;
  for (SpvObject *Value : collectValuesOfTypes(Pointers))
    for (SpvInstruction *User : instructionUsersOf(*Value))
      if (isRowMajorColumnChain(*User))
        Columns.insert(User);
  std::vector<SpvInstruction *> Erase;
  for (SpvObject *Column : Columns)
    splitColumnAccesses(Module, *static_cast<SpvInstruction *>(Column), Erase);
  // Users are listed before the chains they read.
  SpvInstruction::eraseAll(Erase);
  // True once pointers to row-major matrices exist, even if no column chain was found.
  return true;
}

} // namespace pxc
