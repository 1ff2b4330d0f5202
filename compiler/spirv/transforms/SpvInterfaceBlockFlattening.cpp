//===- SpvInterfaceBlockFlattening.cpp - Blocks apart, outputs split ------===//
//
// flattenInputOutputBlocks replaces every input and output block by one
// variable per member (".flat."), so that each built-in and each located
// member is a variable of its own. splitOutputs gives vertex and
// tessellation evaluation shaders one output per leaf the next stage reads
// (".output.") wherever an output does not match those reads exactly. A
// geometry shader's output that the next stage reads none of stops being
// an output too; one it reads in part stays whole, since its values leave
// at every emitted vertex rather than at the exits.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include <string>
#include <vector>

namespace pxc {
namespace block_flattening {
namespace {

enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ModelVertex = 0,
  ModelTessEval = 2,
  ModelGeometry = 3,
  NoSlot = 0xFFFFFFFFu,
};

// A scalar (or pointer) part of an interface value: its type, its first
// slot (location * 4 + component) and the element indices that reach it.
struct InterfaceLeaf {
  SpvType *Type;
  uint32_t Slot;
  std::vector<uint32_t> Path;
};

uint32_t slotsOf(const SpvType &Leaf) { return (Leaf.getSizeInBytes() + 3) / 4; }

void collectLeaves(SpvType *Type, uint32_t &Slot, std::vector<uint32_t> &Path,
                   std::vector<InterfaceLeaf> &Leaves) {
  if (!Type || !Type->isComposite()) {
    if (Type)
      Leaves.push_back({Type, Slot, Path});
    return;
  }
  bool Vector = Type->getKind() == SpvObjectKind::TypeVector;
  const auto *Struct = spvDynCast<SpvTypeStruct>(Type);
  for (uint32_t I = 0, E = Type->getElementCount(); I < E; ++I) {
    SpvType *Element = Type->getElementType(I);
    if (!Element)
      return;
    if (Struct && Slot != NoSlot)
      applyMemberLocation(Struct->getMemberDecorations(I), Slot);
    uint32_t ElementSlot = Slot;
    Path.push_back(I);
    collectLeaves(Element, ElementSlot, Path, Leaves);
    Path.pop_back();
    if (Slot == NoSlot)
      continue;
    Slot += Vector ? slotsOf(*Element) : static_cast<uint32_t>(4 * Element->getLocationCount());
  }
}

// The leaves of Variable, each with its slot; empty when the variable has
// no location to place them at.
std::vector<InterfaceLeaf> collectVariableLeaves(const SpvVariable &Variable) {
  std::vector<InterfaceLeaf> Leaves;
  const uint32_t *Location = Variable.findDecorationLiteral(SpvDecoration::Location);
  if (!Location)
    return Leaves;
  uint32_t Slot = *Location * 4;
  if (const uint32_t *Component = Variable.findDecorationLiteral(SpvDecoration::Component))
    Slot |= *Component & 3;
  std::vector<uint32_t> Path;
  collectLeaves(Variable.getDataType(), Slot, Path, Leaves);
  return Leaves;
}

// The struct of a block variable, through one array level; null otherwise.
SpvTypeStruct *blockStructOf(const SpvVariable &Variable, SpvTypeArray *&Array) {
  SpvType *Type = Variable.getDataType();
  Array = spvDynCast<SpvTypeArray>(Type);
  if (Array)
    Type = Array->getSubType(0);
  auto *Struct = spvDynCast<SpvTypeStruct>(Type);
  return Struct && Struct->getDecorations().count(SpvDecoration::Block) ? Struct : nullptr;
}

bool flattenBlock(SpvModule &M, SpvVariable &Block, std::vector<SpvInstruction *> &Dead) {
  SpvTypeArray *Array = nullptr;
  SpvTypeStruct *Struct = blockStructOf(Block, Array);
  if (!Struct || (Array && !Block.isPerVertexArrayed() && !Block.isTessControlPerVertexOutput()))
    return false;
  M.registerBuiltInsOf(&Block, false);
  const uint32_t *BlockLocation = Block.findDecorationLiteral(SpvDecoration::Location);
  int64_t Next = BlockLocation ? int64_t(*BlockLocation) : -1;
  const std::vector<std::string> &Names = Struct->getMemberNames();
  for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I) {
    SpvType *MemberType = Struct->getSubType(I);
    if (!MemberType)
      continue;
    SpvType *Type = Array ? SpvType::getArrayOfLength(spvDynCast<SpvConstant>(Array->getLength()),
                                                      MemberType, {})
                          : MemberType;
    std::string Name = Block.getName() + ".flat." + (I < Names.size() ? Names[I] : std::string());
    SpvVariable *Member = M.createVariable(Name, Block.getStorageClass(), Type, nullptr, nullptr,
                                           Struct->getMemberDecorations(I));
    if (!Member)
      continue;
    Member->copyTransformFeedbackDecorations(Block);
    Member->setFlattenedFrom(&Block);
    uint64_t Locations = MemberType->getLocationCount();
    if (const uint32_t *Own = Member->findDecorationLiteral(SpvDecoration::Location)) {
      if (Next != -1)
        Next = int64_t(*Own) + int64_t(Locations);
    } else if (Next != -1) {
      Member->setDecoration(SpvDecoration::Location,
                            {SpvOperand::literal(static_cast<uint32_t>(Next))});
      Next += int64_t(Locations);
    }
    std::vector<SpvObject *> Path{&Block};
    std::vector<uint32_t> Pattern;
    if (Array)
      Pattern.push_back(0xFFFFFFFFu);
    Pattern.push_back(I);
    M.redirectFlattenedAccessChains(&Block, Path, Member, Pattern, Dead);
  }
  Block.setSuperseded(true);
  return true;
}

// Whether the next stage reads exactly the leaves of the output: every
// slot of each leaf, nothing between them, and the leaves in slot order.
bool matchesNextStage(const SpvModule &M, const std::vector<InterfaceLeaf> &Leaves, bool Patch) {
  uint32_t End = 0;
  for (size_t I = 0; I < Leaves.size(); ++I) {
    const InterfaceLeaf &Leaf = Leaves[I];
    if (I && Leaf.Slot > End && M.isAnySlotRead(End, Leaf.Slot - End, Patch))
      return false;
    uint32_t Count = slotsOf(*Leaf.Type);
    for (uint32_t S = 0; S < Count; ++S)
      if (!M.isAnySlotRead(Leaf.Slot + S, 1, Patch))
        return false;
    End = Leaf.Slot + Count;
    if (I + 1 < Leaves.size() && Leaves[I + 1].Slot < End)
      return false;
  }
  return true;
}

void splitOutput(SpvModule &M, SpvVariable &Output, const std::vector<InterfaceLeaf> &Leaves,
                 bool Patch) {
  // Asked before anything changes: a new variable rebuilds the mask, and
  // the Private original no longer counts as a captured output then.
  std::vector<bool> Read;
  for (const InterfaceLeaf &Leaf : Leaves)
    Read.push_back(M.isAnySlotRead(Leaf.Slot, slotsOf(*Leaf.Type), Patch));
  Output.makePrivate();
  for (size_t I = 0; I < Leaves.size(); ++I) {
    const InterfaceLeaf &Leaf = Leaves[I];
    if (!Read[I])
      continue;
    SpvDecorationMap Decorations;
    Decorations.set(SpvDecoration::Location, {SpvOperand::literal(Leaf.Slot / 4)});
    if (Leaf.Slot % 4)
      Decorations.set(SpvDecoration::Component, {SpvOperand::literal(Leaf.Slot % 4)});
    SpvVariable *Part = M.createVariable(Output.getName() + ".output." + std::to_string(Leaf.Slot),
                                         ScOutput, Leaf.Type, nullptr, nullptr, Decorations);
    if (!Part)
      continue;
    Part->copyTransformFeedbackDecorations(Output);
    for (SpvInstruction *Exit : M.collectExitPoints()) {
      SpvObject *Source = &Output;
      if (!Leaf.Path.empty()) {
        SpvOperandList Operands{SpvOperand(&Output)};
        for (uint32_t Index : Leaf.Path)
          Operands.emplace_back(M.getUintConstant(Index));
        Source = SpvInstruction::insertBefore(
            Exit, M.createInstruction(SpvOpAccessChain,
                                      SpvType::getPointerTo(Leaf.Type, Output.getStorageClass()),
                                      Operands));
      }
      SpvInstruction *Value = SpvInstruction::insertLoadBefore(Exit, Source);
      SpvInstruction::insertStoreBefore(Exit, SpvOperand(Part), Value);
    }
  }
}

bool hasBuiltInMember(const SpvVariable &Variable) {
  const auto *Struct = spvDynCast<SpvTypeStruct>(Variable.getDataType());
  return Struct && Struct->getMemberCount() &&
         Struct->getMemberDecorations(0).count(SpvDecoration::BuiltIn);
}

} // namespace

bool flatten(SpvModule &M) {
  std::vector<SpvVariable *> Blocks;
  for (SpvVariable *Variable : M.getGlobalVariables())
    if ((Variable->getStorageClass() == ScInput || Variable->getStorageClass() == ScOutput) &&
        !Variable->superseded())
      Blocks.push_back(Variable);
  std::vector<SpvInstruction *> Dead;
  bool Changed = false;
  for (SpvVariable *Block : Blocks)
    Changed |= flattenBlock(M, *Block, Dead);
  SpvInstruction::eraseAll(Dead);
  return Changed;
}

// Whether the next stage reads any slot of the leaves.
bool isAnyLeafRead(const SpvModule &M, const std::vector<InterfaceLeaf> &Leaves, bool Patch) {
  for (const InterfaceLeaf &Leaf : Leaves)
    if (M.isAnySlotRead(Leaf.Slot, slotsOf(*Leaf.Type), Patch))
      return true;
  return false;
}

bool split(SpvModule &M) {
  uint32_t Model = M.getExecutionModel();
  if (M.getEntryPoints().empty() ||
      (Model != ModelVertex && Model != ModelTessEval && Model != ModelGeometry))
    return false;
  std::vector<SpvVariable *> Outputs;
  for (SpvVariable *Variable : M.getGlobalVariables())
    if (Variable->getStorageClass() == ScOutput && !Variable->superseded() &&
        !Variable->getDecorations().count(SpvDecoration::BuiltIn) && !hasBuiltInMember(*Variable))
      Outputs.push_back(Variable);
  bool Changed = false;
  for (SpvVariable *Output : Outputs) {
    std::vector<InterfaceLeaf> Leaves = collectVariableLeaves(*Output);
    bool Patch = Output->isPatch();
    if (Leaves.empty() || matchesNextStage(M, Leaves, Patch))
      continue;
    if (Model == ModelGeometry) {
      if (isAnyLeafRead(M, Leaves, Patch))
        continue;
      Output->makePrivate();
    } else {
      splitOutput(M, *Output, Leaves, Patch);
    }
    Changed = true;
  }
  return Changed;
}

} // namespace block_flattening

bool flattenInputOutputBlocks(SpvModule &Module) { return block_flattening::flatten(Module); }
bool splitOutputs(SpvModule &Module) { return block_flattening::split(Module); }

} // namespace pxc
