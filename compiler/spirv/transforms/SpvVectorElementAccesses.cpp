/*
 * Replaces access to one vector component through an access chain by access to the whole vector. A
 * load becomes a load of the vector and an extract; a store becomes a load, an insert and a store
 * back, though only in the storage classes isPrivateClass accepts. The chains are collected first,
 * and rewriteElementAccesses then gives each one it may change a sibling chain without the last
 * index.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {
namespace {

enum : uint32_t { TessellationControlModel = 1 };

// The type an access chain reaches before its last Dropped indices.
const SpvType *getTypeBeforeLast(const SpvInstruction &Chain, uint32_t Dropped) {
  // With four operands, a base and three indices, Dropped = 1 keeps slots 0 to 2. Adding Dropped
  // to Slot, rather than subtracting it from the count, avoids unsigned wrap-around when Dropped
  // is the larger.
  std::vector<SpvOperand> Operands;
  for (uint32_t Slot = 0; Slot + Dropped < Chain.getOperandCount(); ++Slot)
    Operands.push_back(Chain.getOperand(Slot));
  return getIndexedTypeFromOperands(Operands);
}

// A chain whose last index selects one component of a vector; those of
// row-major matrices are the column steps' concern.
bool isVectorElementChain(const SpvInstruction &Chain) {
  // Operand 0 is the base, so a chain with fewer than two operands has no index to drop.
  if (Chain.getOperandCount() < 2)
    return false;
  const SpvType *Vector = getTypeBeforeLast(Chain, 1);
  if (!Vector || Vector->getKind() != SpvObjectKind::TypeVector)
    return false;
  // With a single index the base itself points to the vector, so there is no enclosing matrix to
  // look for.
  if (Chain.getOperandCount() < 3)
    return true;
  const SpvType *Matrix = getTypeBeforeLast(Chain, 2);
  return !(Matrix && Matrix->getKind() == SpvObjectKind::TypeMatrix && Matrix->hasRowMajor());
}

// Storing a whole vector also writes back the components that were not meant to change. In memory
// shared between invocations that could undo another one's write, so stores are widened in these
// classes alone.
bool isPrivateClass(uint32_t StorageClass) {
  return StorageClass == SpvStorage::Input || StorageClass == SpvStorage::Output ||
         StorageClass == SpvStorage::Private || StorageClass == SpvStorage::Function;
}

// Whether the chain must stay as it is: bounded storage-buffer pointers
// reach components themselves, and the outputs of a tessellation control
// shader are written component by component by several invocations, so a
// whole-vector store would lose the other invocations' components.
bool keepsChain(const SpvModule &Module, uint32_t StorageClass) {
  if (StorageClass == SpvStorage::StorageBuffer && Module.usesBoundedStorageBufferPointers())
    return true;
  return StorageClass == SpvStorage::Output &&
         Module.getExecutionModel() == TessellationControlModel;
}

void rewriteElementAccesses(SpvModule &Module, SpvInstruction &Chain) {
  uint32_t StorageClass = getPointerStorageClass(&Chain);
  if (keepsChain(Module, StorageClass))
    return;
  auto *Vector = const_cast<SpvType *>(getTypeBeforeLast(Chain, 1));
  SpvObject *Component = Chain.getOperand(Chain.getOperandCount() - 1).getObject();
  // A chain with base and indices 2 and 1 into an array of vectors yields Whole with index 2, and
  // Component is the constant 1.
  SpvOperandList Operands;
  for (uint32_t Slot = 0; Slot + 1 < Chain.getOperandCount(); ++Slot)
    Operands.push_back(Chain.getOperand(Slot));
  SpvInstruction *Whole = SpvInstruction::insertBefore(
      &Chain, Module.createInstruction(Chain.getOpcode(),
                                       SpvType::getPointerTo(Vector, StorageClass), Operands));
  std::vector<SpvInstruction *> Users;
  // Index 0 is the pointer slot of loads and stores; a store that has the chain as its value is
  // not gathered.
  for (SpvUse *U = Chain.getFirstUse(); U; U = U->getNext())
    if (U->getRole() == SpvUseRole::Instruction && U->getIndex() == 0)
      Users.push_back(static_cast<SpvInstruction *>(U->getOwner()));
  std::vector<SpvInstruction *> Erase;
  for (SpvInstruction *User : Users) {
    if (User->getOpcode() == SpvStepOp::Load) {
      SpvInstruction *Loaded = SpvInstruction::insertLoadBefore(User, Whole);
      // The dynamic forms take the component as an operand object, so constant and computed
      // indices go the same way.
      User->replaceInstructionUsesWith(SpvInstruction::insertBefore2(
          User, SpvStepOp::VectorExtractDynamic, User->getType(), SpvOperand(Loaded), Component));
      Erase.push_back(User);
    } else if (User->getOpcode() == SpvStepOp::Store && isPrivateClass(StorageClass)) {
      // Storing 5 to component 1 of (1, 2, 3, 4) loads the vector, inserts to get (1, 5, 3, 4) and
      // writes that back.
      SpvInstruction *Loaded = SpvInstruction::insertLoadBefore(User, Whole);
      SpvInstruction *Inserted = SpvInstruction::insertBefore3(
          User, SpvStepOp::VectorInsertDynamic, Vector, SpvOperand(Loaded),
          User->getOperand(1).getObject(), Component);
      SpvInstruction::insertStoreBefore(User, SpvOperand(Whole), Inserted);
      Erase.push_back(User);
    }
  }
  SpvInstruction::eraseAll(Erase);
  // Whole stays unused when no user was rewritten, for instance when a storage-buffer chain has
  // only stores.
  if (!Whole->getFirstUse())
    Whole->eraseFromBlock();
  // Users that were not rewritten still need the old chain, so both chains can remain side by
  // side.
  if (!Chain.getFirstUse())
    Chain.eraseFromBlock();
}

} // namespace

bool rewriteVectorElementLoadsAndStores(SpvModule &Module) {
  // The rewrite creates and erases access chains, so it works from a list made beforehand.
  std::vector<SpvInstruction *> Chains;
  for (SpvInstruction *Chain :
       Module.instructionsWithOpcodes({SpvStepOp::AccessChain, SpvStepOp::InBoundsAccessChain}))
    if (Chain->getBlock() && isVectorElementChain(*Chain))
      Chains.push_back(Chain);
  for (SpvInstruction *Chain : Chains)
    rewriteElementAccesses(Module, *Chain);
  return !Chains.empty();
}

} // namespace pxc
