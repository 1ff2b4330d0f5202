//===- SpvReorderBlocksByOffset.cpp - Struct members in offset order ------===//
//
// reorderBlocksByOffset puts the members of every explicitly laid-out
// struct (its first member has an Offset) in ascending offset order, so
// that later layout code can walk members and memory together. Every use
// that selects a member by index follows the new order: access chains
// (also the indices after a pointer access chain's element), composite
// extracts, inserts and constructions, and constant composites.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Twine.h"

#include <algorithm>
#include <numeric>

namespace pxc {
namespace block_reordering {
namespace {

enum : uint32_t {
  OpPtrAccessChain = 67,
  OpInBoundsPtrAccessChain = 70,
  OpCompositeConstruct = 80,
  OpCompositeExtract = 81,
  OpCompositeInsert = 82,
  NoOffset = 0xFFFFFFFFu,
};

// New member position by old member index, per reordered struct.
using Permutations = llvm::DenseMap<const SpvObject *, std::vector<uint32_t>>;

// A member without an Offset reports the largest value and so sorts behind the members that have
// one.
uint32_t memberOffset(const SpvTypeStruct &Struct, uint32_t Member) {
  const uint32_t *Offset =
      SpvObject::findDecorationLiteral(Struct.getMemberDecorations(Member), SpvDecoration::Offset);
  return Offset ? *Offset : NoOffset;
}

// The struct's permutation when its members are out of offset order; an
// empty one when they are in order. False when two members overlap.
bool computePermutation(const SpvTypeStruct &Struct, std::vector<uint32_t> &NewIndex) {
  uint32_t Count = Struct.getMemberCount();
  std::vector<uint32_t> Sorted(Count);
  std::iota(Sorted.begin(), Sorted.end(), 0);
  // Stable: members with equal offsets keep their order.
  std::stable_sort(Sorted.begin(), Sorted.end(), [&](uint32_t A, uint32_t B) {
    return memberOffset(Struct, A) < memberOffset(Struct, B);
  });
  // Each member must end at or before the start of the next in sorted order. With offsets 0 and 8
  // and a first member of 12 bytes, 12 > 8 is an overlap. The sum is 64 bits wide so that a large
  // offset cannot wrap and hide one.
  for (uint32_t I = 0; I + 1 < Count; ++I) {
    uint32_t Next = memberOffset(Struct, Sorted[I + 1]);
    const SpvType *Member = Struct.getSubType(Sorted[I]);
    // A successor without an offset has no start to compare against.
    if (Next == NoOffset || !Member)
      continue;
    if (uint64_t(memberOffset(Struct, Sorted[I])) + Member->getUnpaddedSize() > Next)
      return false;
  }
  // This compares the declared order, and equal offsets count as ordered. That agrees with the
  // stable sort, so an empty NewIndex means the sort would move nothing.
  bool InOrder = true;
  for (uint32_t I = 1; I < Count; ++I)
    InOrder = InOrder && memberOffset(Struct, I) >= memberOffset(Struct, I - 1);
  NewIndex.clear();
  if (InOrder)
    return true;
  NewIndex.resize(Count);
  // Sorted maps a new position to the old index, and NewIndex is the inverse. Offsets 16, 0, 8
  // give Sorted {1, 2, 0} and NewIndex {2, 0, 1}.
  for (uint32_t Position = 0; Position < Count; ++Position)
    NewIndex[Sorted[Position]] = Position;
  return true;
}

// The result points into the map, so it holds only until the next insertion; reorder finishes
// filling the map before the first lookup.
const std::vector<uint32_t> *findPermutation(const Permutations &Reordered, const SpvObject *Type) {
  auto It = Reordered.find(Type);
  return It == Reordered.end() ? nullptr : &It->second;
}

// Index operands from FirstIndex on select members; the one at slot K
// steps into the type the ones before it reach.
void rewriteChainIndices(SpvModule &M, SpvInstruction &Chain, uint32_t FirstIndex,
                         const Permutations &Reordered) {
  SpvObject *Base = Chain.getOperand(0).getObject();
  // Slots go from last to first because the type at a slot is found through the indices before it,
  // and those must still be old indices while the structs have their old member order. The test
  // compares before it decrements, so FirstIndex is the last slot handled and the unsigned counter
  // cannot wrap.
  for (uint32_t Slot = Chain.getOperandCount(); Slot-- > FirstIndex;) {
    const auto *Index = spvDynCast<SpvConstantInt>(Chain.getOperand(Slot).getObject());
    // SPIR-V demands a constant to select a struct member, so an index that is not one selects an
    // array, vector or matrix element and needs no change.
    if (!Index)
      continue;
    std::vector<SpvObject *> Before;
    for (uint32_t K = FirstIndex; K < Slot; ++K)
      Before.push_back(Chain.getOperand(K).getObject());
    const std::vector<uint32_t> *NewIndex =
        findPermutation(Reordered, getIndexedType(Base, Before));
    // The operand is pointed at another constant; the old one is left alone because other
    // instructions may use it.
    if (NewIndex && Index->getBits() < NewIndex->size())
      Chain.setOperand(Slot, SpvOperand(M.getUintConstant((*NewIndex)[Index->getBits()])));
  }
}

void rewriteCompositeLiterals(SpvInstruction &Inst, const Permutations &Reordered) {
  bool Insert = Inst.getOpcode() == OpCompositeInsert;
  // An insert has the new part as operand 0 and the composite as operand 1, while an extract
  // starts with the composite. The literal indices follow the composite in both.
  uint32_t CompositeSlot = Insert ? 1 : 0;
  uint32_t FirstLiteral = CompositeSlot + 1;
  SpvObject *Composite = Inst.getOperand(CompositeSlot).getObject();
  auto *Type = Composite ? spvDynCast<SpvType>(Composite->getType()) : nullptr;
  if (!Type)
    return;
  // Last to first again: the element type is worked out from the instruction itself, so the
  // literals ahead of Slot must still be the old ones.
  for (uint32_t Slot = Inst.getOperandCount(); Slot-- > FirstLiteral;) {
    const std::vector<uint32_t> *NewIndex =
        findPermutation(Reordered, Type->getCompositeElementType(Inst, FirstLiteral, Slot));
    uint32_t Literal = Inst.getOperand(Slot).getLiteral();
    if (NewIndex && Literal < NewIndex->size())
      Inst.setOperand(Slot, SpvOperand::literal((*NewIndex)[Literal]));
  }
}

template <typename T>
std::vector<T> permuted(const std::vector<T> &Old, const std::vector<uint32_t> &NewIndex) {
  std::vector<T> New(Old.size());
  for (size_t I = 0; I < Old.size() && I < NewIndex.size(); ++I)
    New[NewIndex[I]] = Old[I];
  return New;
}

void permuteConstituents(SpvInstruction &Construct, const std::vector<uint32_t> &NewIndex) {
  if (Construct.getOperandCount() != NewIndex.size())
    return;
  std::vector<SpvOperand> Old;
  for (uint32_t I = 0; I < Construct.getOperandCount(); ++I)
    Old.push_back(Construct.getOperand(I));
  Construct.setOperands(permuted(Old, NewIndex));
}

// Works on copies of the members, names and decorations, since writing in place would overwrite
// entries not yet moved. The offsets travel with their members, so the memory layout stays the
// same.
void permuteStruct(SpvTypeStruct &Struct, const std::vector<uint32_t> &NewIndex) {
  uint32_t Count = Struct.getMemberCount();
  std::vector<SpvObject *> Members(Struct.getMemberReferences().begin(),
                                   Struct.getMemberReferences().end());
  std::vector<std::string> Names = Struct.getMemberNames();
  // The name list may be shorter than the member list; padding it with empty names gives permuted
  // the length it needs.
  Names.resize(Count);
  std::vector<SpvDecorationMap> Decorations;
  for (uint32_t I = 0; I < Count; ++I)
    Decorations.push_back(Struct.getMemberDecorations(I));
  Members = permuted(Members, NewIndex);
  Names = permuted(Names, NewIndex);
  Decorations = permuted(Decorations, NewIndex);
  for (uint32_t I = 0; I < Count; ++I) {
    Struct.setSubType(I, Members[I]);
    Struct.getMemberDecorations(I) = Decorations[I];
  }
  Struct.getMemberNames() = Names;
}

} // namespace

// Collects every permutation before rewriting any use, because one access chain can pass through
// several reordered structs.
bool reorder(SpvModule &M) {
  Permutations Reordered;
  std::vector<SpvTypeStruct *> Order;
  for (SpvObject *Type : M.getTypes()) {
    auto *Struct = spvDynCast<SpvTypeStruct>(Type);
    if (!Struct || Struct->getMemberCount() == 0 ||
        !Struct->getMemberDecorations(0).count(SpvDecoration::Offset))
      continue;
    std::vector<uint32_t> NewIndex;
    if (!computePermutation(*Struct, NewIndex)) {
      // Dropping the offsets would silently change the buffer's layout.
      if (SpvCompileContext *Context = M.getCompileContext())
        Context->fail("the members of struct '" + llvm::Twine(Struct->getName()) +
                      "' overlap in memory");
      // Up to here the module's types and instructions have only been read, so a refusal leaves
      // them as they were.
      return false;
    }
    // Structs already in order enter neither container, so a failed lookup later means that
    // nothing needs to change.
    if (NewIndex.empty())
      continue;
    // Order keeps the module's type order; walking the map, which is keyed by address, would not.
    Order.push_back(Struct);
    Reordered[Struct] = std::move(NewIndex);
  }
  if (Order.empty())
    return false;

  // Operand 0 is the base pointer, so the indices start at operand 1.
  for (uint32_t Opcode : {SpvOpAccessChain, SpvOpInBoundsAccessChain})
    for (SpvInstruction *Chain : M.instructionsWithOpcode(Opcode))
      if (Chain->getOperandCount())
        rewriteChainIndices(M, *Chain, 1, Reordered);
  // Operand 1 steps over whole pointees and selects no member, so the member indices start at
  // operand 2.
  for (uint32_t Opcode : {OpPtrAccessChain, OpInBoundsPtrAccessChain})
    for (SpvInstruction *Chain : M.instructionsWithOpcode(Opcode))
      if (Chain->getOperandCount() > 1)
        rewriteChainIndices(M, *Chain, 2, Reordered);
  for (uint32_t Opcode : {OpCompositeExtract, OpCompositeInsert})
    for (SpvInstruction *Inst : M.instructionsWithOpcode(Opcode))
      rewriteCompositeLiterals(*Inst, Reordered);
  for (SpvInstruction *Construct : M.instructionsWithOpcode(OpCompositeConstruct))
    if (const std::vector<uint32_t> *NewIndex = findPermutation(Reordered, Construct->getType()))
      permuteConstituents(*Construct, *NewIndex);
  for (SpvObject *Object : M.getConstants()) {
    auto *Composite = spvDynCast<SpvConstantComposite>(Object);
    const std::vector<uint32_t> *NewIndex =
        Composite ? findPermutation(Reordered, Composite->getType()) : nullptr;
    if (NewIndex && Composite->getElements().size() == NewIndex->size()) {
      std::vector<SpvObject *> Old(Composite->getElements().begin(),
                                   Composite->getElements().end());
      Composite->setElements(permuted(Old, *NewIndex));
    }
  }
  // The structs change last because the rewrites above resolve types through the old member order.
  for (SpvTypeStruct *Struct : Order)
    permuteStruct(*Struct, Reordered[Struct]);
  return true;
}

} // namespace block_reordering

bool reorderBlocksByOffset(SpvModule &Module) { return block_reordering::reorder(Module); }

} // namespace pxc
