/*
 * Rewrites accesses for the coherence steps in two ways. The marking calls go through one shared
 * routine that finds where an opcode keeps its memory semantics: barriers and atomics get a new
 * semantics constant in place, while loads, stores, copies and image accesses are decoded into an
 * operand record, edited and rebuilt in front of the old instruction. The splitting calls recurse
 * over the pointee type, emitting access chains for composites and a word array for wide scalars.
 * New instructions go directly before the anchor in the order they are made, so each definition
 * precedes its use. Neither path erases anything itself.
 */
#include "spirv/model/SpvMemoryModelRewrites.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include <algorithm>

namespace pxc {
namespace {

// Opcodes and enumerants carry their SPIR-V numbers. MarkOpAtomicLoad to MarkOpAtomicXor is used
// as a closed range below, so both ends must stay the first and last of that run of atomics.
enum : uint32_t {
  MarkOpAccessChain = 65,
  MarkOpCompositeConstruct = 80,
  MarkOpCompositeExtract = 81,
  MarkOpImageRead = 98,
  MarkOpImageWrite = 99,
  MarkOpShiftRightLogical = 194,
  MarkOpShiftLeftLogical = 196,
  MarkOpBitwiseOr = 197,
  MarkOpControlBarrier = 224,
  MarkOpMemoryBarrier = 225,
  MarkOpAtomicLoad = 227,
  MarkOpAtomicXor = 242,
  MarkOpAtomicFlagTestAndSet = 318,
  MarkOpAtomicFlagClear = 319,
  MarkOpImageSparseRead = 320,
  MarkOpMemoryNamedBarrier = 329,
  MarkOpAtomicFAddEXT = 6035,
  MarkStorageClassImage = 11,
  MakeAvailableSemantics = 0x2000,
  MakeVisibleSemantics = 0x4000,
  CrossDeviceScope = 0,
};

// The slot of the memory-semantics operand of a barrier or an atomic (the
// Equal semantics of the compare-exchanges); ~0u for other opcodes.
uint32_t getSemanticsSlot(uint32_t Opcode) {
  // OpMemoryBarrier has just a memory scope in front of its semantics. accessStorageClass also
  // relies on this slot differing from 2 to tell this barrier apart from the atomics.
  if (Opcode == MarkOpMemoryBarrier)
    return 1;
  // Two operands come first here: pointer and scope for an atomic, two scopes for a control
  // barrier, the barrier object and a scope for a named one.
  if (Opcode == MarkOpControlBarrier || Opcode == MarkOpMemoryNamedBarrier ||
      (Opcode >= MarkOpAtomicLoad && Opcode <= MarkOpAtomicXor) ||
      Opcode == MarkOpAtomicFlagTestAndSet || Opcode == MarkOpAtomicFlagClear ||
      Opcode == MarkOpAtomicFAddEXT)
    return 2;
  return ~0u;
}

// Common body of both marking calls. Visible selects the read side, otherwise the write side is
// edited. Where nothing can be changed, Inst comes back as it was and Erase is not touched, so a
// caller can go on with the answer in either case.
SpvInstruction *markAccess(SpvInstruction *Inst, std::vector<SpvInstruction *> &Erase,
                           bool Visible) {
  SpvModule *Module = Inst->getModule();
  uint32_t Opcode = Inst->getOpcode();
  uint32_t SemanticsSlot = getSemanticsSlot(Opcode);
  if (SemanticsSlot != ~0u) {
    if (SemanticsSlot >= Inst->getOperandCount())
      return Inst;
    // Semantics are an id of a constant, not a literal. The new constant is made from the old
    // one's type so that the operand keeps its integer type; an operand without a type leaves the
    // instruction alone.
    SpvObject *Old = Inst->getOperand(SemanticsSlot).getObject();
    auto *Type = spvDynCast<SpvType>(Old ? Old->getType() : nullptr);
    if (!Type)
      return Inst;
    // The new bit is added to those already there: semantics 0x48 become 0x4048 when made visible
    // and 0x2048 when made available.
    uint32_t Value = Inst->getOperand(SemanticsSlot).getUintValue() |
                     (Visible ? MakeVisibleSemantics : MakeAvailableSemantics);
    Inst->setOperand(SemanticsSlot, SpvOperand(Type->getIntConstant(Value)));
    return Inst;
  }
  SpvObject *Scope = Module->getUintConstant(CrossDeviceScope);
  SpvInstruction *Replacement = nullptr;
  if (Opcode >= SpvOpLoad && Opcode <= SpvOpCopyMemorySized) {
    // A visible scope belongs to the memory read and an available scope to the memory written. For
    // a copy the two are separate records, so marking one side leaves the scope of the other as
    // decoded.
    SpvMemoryAccess Access(*Inst);
    if (Visible)
      Access.Source.VisibleScope = Scope;
    else
      Access.Target.AvailableScope = Scope;
    Replacement = Access.applyTo(*Inst);
  } else {
    SpvImageOperands Image = getImageOperands(*Inst);
    if (Visible)
      Image.MakeTexelVisibleScope = Scope;
    else
      Image.MakeTexelAvailableScope = Scope;
    // SPIR-V demands NonPrivateTexel together with MakeTexelAvailable or MakeTexelVisible, so the
    // flag is set with either scope.
    Image.NonPrivateTexel = true;
    Replacement = Image.applyTo(*Inst);
  }
  if (!Replacement)
    return Inst;
  // Placing the replacement at the old position keeps it in front of every later user before the
  // uses move over to it.
  SpvInstruction::insertBefore(Inst, Replacement);
  // Stores, copies and image writes have no result type and therefore no uses to hand over.
  if (Inst->getType())
    Inst->replaceInstructionUsesWith(Replacement);
  Erase.push_back(Inst);
  return Replacement;
}

// An access of Type through Pointer, or an element chain, with Operands.
SpvInstruction *loadWith(SpvInstruction *Anchor, SpvObject *Type, SpvObject *Pointer,
                         const SpvMemoryOperands &Operands) {
  SpvOperandList List{SpvOperand(Pointer)};
  Operands.appendOperands(List, true);
  return SpvInstruction::insertBefore(
      Anchor, Anchor->getModule()->createInstruction(SpvOpLoad, Type, List));
}

// As with loads, a mask that ends up 0 is left off the instruction altogether.
void storeWith(SpvInstruction *Anchor, SpvObject *Pointer, SpvObject *Value,
               const SpvMemoryOperands &Operands) {
  SpvOperandList List{SpvOperand(Pointer), SpvOperand(Value)};
  Operands.appendOperands(List, true);
  SpvInstruction::insertBefore(Anchor,
                               Anchor->getModule()->createInstruction(SpvOpStore, nullptr, List));
}

// The index goes in as a constant because SPIR-V requires that for struct members; the same form
// then serves vectors, matrices and arrays.
SpvInstruction *chainTo(SpvInstruction *Anchor, SpvObject *Pointer, SpvType *Element,
                        uint32_t StorageClass, uint32_t Index) {
  SpvModule *Module = Anchor->getModule();
  return SpvInstruction::insertBefore2(Anchor, MarkOpAccessChain,
                                       SpvType::getPointerTo(Element, StorageClass),
                                       SpvOperand(Pointer), Module->getUintConstant(Index));
}

// Operands with the alignment lowered to Limit; an absent one stays absent.
SpvMemoryOperands withAlignmentAtMost(const SpvMemoryOperands &Operands, uint32_t Limit) {
  // Works on a copy, so the caller's record can be reused for the next element. With a limit of 4,
  // an alignment of 16 becomes 4 and one of 2 stays 2; a limit of 0 changes nothing.
  SpvMemoryOperands Lowered = Operands;
  if (Lowered.Alignment && Limit)
    Lowered.Alignment = std::min(Lowered.Alignment, Limit);
  return Lowered;
}

// Width 0 stands for anything that is neither integer nor float. Both splitters treat it like a
// narrow scalar and access it in one piece.
uint32_t scalarBitWidth(const SpvType &Type) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(&Type))
    return Int->getWidth();
  if (const auto *Float = spvDynCast<SpvTypeFloat>(&Type))
    return Float->getValue();
  return 0;
}

// Limits the element-wise recursion to the four listed kinds; every other type goes on to the
// scalar path.
bool isSplitComposite(const SpvType &Type) {
  switch (Type.getKind()) {
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray:
  case SpvObjectKind::TypeStruct:
    return Type.isComposite();
  default:
    return false;
  }
}

// The pointer to the words of Pointer's scalar: an array of 32-bit words.
SpvInstruction *castToWords(SpvInstruction *Anchor, SpvObject *Pointer, uint32_t Words,
                            uint32_t StorageClass) {
  SpvModule *Module = Anchor->getModule();
  SpvType *WordArray = SpvType::getArrayOf(Module->getIntType(32, false), Words, {});
  return SpvInstruction::insertBefore1(
      Anchor, SpvOpBitcast, SpvType::getPointerTo(WordArray, StorageClass), SpvOperand(Pointer));
}

} // namespace

SpvInstruction *markAccessVisible(SpvInstruction *Inst, std::vector<SpvInstruction *> &Erase) {
  return markAccess(Inst, Erase, true);
}

SpvInstruction *markAccessAvailable(SpvInstruction *Inst, std::vector<SpvInstruction *> &Erase) {
  return markAccess(Inst, Erase, false);
}

uint32_t accessStorageClass(const SpvInstruction &Inst) {
  uint32_t Opcode = Inst.getOpcode();
  if (Opcode == MarkOpImageRead || Opcode == MarkOpImageWrite || Opcode == MarkOpImageSparseRead)
    return MarkStorageClassImage;
  // Slot 2 lets the atomics through along with the control and named barriers, which the next test
  // removes because their first operand is not a pointer. Copies end here as well, since they have
  // two pointers and no single storage class.
  if (Opcode != SpvOpLoad && Opcode != SpvOpStore && getSemanticsSlot(Opcode) != 2)
    return ~0u;
  if (Opcode == MarkOpControlBarrier || Opcode == MarkOpMemoryNamedBarrier ||
      Inst.getOperandCount() == 0)
    return ~0u;
  const auto *Pointer = spvDynCast<SpvTypePointer>(
      Inst.getOperand(0).getObject() ? Inst.getOperand(0).getObject()->getType() : nullptr);
  return Pointer ? Pointer->getStorageClass() : ~0u;
}

// Returns null when Pointer's type is not a pointer or has no pointee; nothing has been emitted by
// then.
SpvObject *splitWideLoad(SpvInstruction *Anchor, SpvObject *Pointer,
                         const SpvMemoryOperands &Operands) {
  const auto *PointerType = spvDynCast<SpvTypePointer>(Pointer->getType());
  auto *Type = PointerType ? PointerType->getSubType(0) : nullptr;
  if (!Type)
    return nullptr;
  SpvModule *Module = Anchor->getModule();
  uint32_t StorageClass = PointerType->getStorageClass();
  if (isSplitComposite(*Type)) {
    std::vector<SpvOperand> Elements;
    for (uint32_t I = 0; I < Type->getElementCount(); ++I) {
      SpvType *Element = Type->getElementType(I);
      SpvInstruction *Chain = chainTo(Anchor, Pointer, Element, StorageClass, I);
      // Each element is loaded completely before the next chain is made. A struct of a float and a
      // 64-bit integer yields one plain load and two word loads, then one construct per composite
      // level.
      Elements.emplace_back(
          splitWideLoad(Anchor, Chain, withAlignmentAtMost(Operands, Element->getAlignment())));
    }
    return SpvInstruction::insertBefore(
        Anchor, Module->createInstruction(MarkOpCompositeConstruct, Type, Elements));
  }
  uint32_t Width = scalarBitWidth(*Type);
  if (Width <= 32)
    return loadWith(Anchor, Type, Pointer, Operands);
  // The words are put together in an unsigned integer of the same width; a
  // float or signed type takes the bits over at the end.
  uint32_t Words = (Width + 31) / 32;
  SpvType *Bits = Module->getIntType(Width, false);
  SpvType *Word = Module->getIntType(32, false);
  SpvInstruction *Array = castToWords(Anchor, Pointer, Words, StorageClass);
  SpvMemoryOperands WordOperands = withAlignmentAtMost(Operands, 4);
  // Starting from 0 keeps the loop uniform: the first word is simply or-ed into zero.
  SpvObject *Value = Bits->getIntConstant(0);
  for (uint32_t I = 0; I < Words; ++I) {
    SpvInstruction *Chain = chainTo(Anchor, Array, Word, StorageClass, I);
    SpvInstruction *Loaded = loadWith(Anchor, Word, Chain, WordOperands);
    SpvInstruction *Wide =
        SpvInstruction::insertBefore1(Anchor, SpvOpUConvert, Bits, SpvOperand(Loaded));
    SpvInstruction *Shifted = SpvInstruction::insertBefore2(
        Anchor, MarkOpShiftLeftLogical, Bits, SpvOperand(Wide), Module->getUintConstant(32 * I));
    Value =
        SpvInstruction::insertBefore2(Anchor, MarkOpBitwiseOr, Bits, SpvOperand(Value), Shifted);
  }
  if (Type != Bits)
    Value = SpvInstruction::insertBefore1(Anchor, SpvOpBitcast, Type, SpvOperand(Value));
  return Value;
}

// Mirrors splitWideLoad and must keep the same element order and word order, or values stored by
// one would be read back wrongly by the other.
void splitWideStore(SpvInstruction *Anchor, SpvObject *Pointer, SpvObject *Value,
                    const SpvMemoryOperands &Operands) {
  const auto *PointerType = spvDynCast<SpvTypePointer>(Pointer->getType());
  auto *Type = PointerType ? PointerType->getSubType(0) : nullptr;
  if (!Type)
    return;
  SpvModule *Module = Anchor->getModule();
  uint32_t StorageClass = PointerType->getStorageClass();
  if (isSplitComposite(*Type)) {
    for (uint32_t I = 0; I < Type->getElementCount(); ++I) {
      SpvType *Element = Type->getElementType(I);
      SpvInstruction *Part =
          SpvInstruction::insertExtractBefore(Anchor, Element, SpvOperand(Value), I);
      SpvInstruction *Chain = chainTo(Anchor, Pointer, Element, StorageClass, I);
      splitWideStore(Anchor, Chain, Part, withAlignmentAtMost(Operands, Element->getAlignment()));
    }
    return;
  }
  uint32_t Width = scalarBitWidth(*Type);
  if (Width <= 32) {
    storeWith(Anchor, Pointer, Value, Operands);
    return;
  }
  uint32_t Words = (Width + 31) / 32;
  SpvType *Bits = Module->getIntType(Width, false);
  SpvType *Word = Module->getIntType(32, false);
  // Shifts need an integer, so a float or signed value is reinterpreted first, with its bits
  // unchanged.
  if (Type != Bits)
    Value = SpvInstruction::insertBefore1(Anchor, SpvOpBitcast, Bits, SpvOperand(Value));
  SpvInstruction *Array = castToWords(Anchor, Pointer, Words, StorageClass);
  SpvMemoryOperands WordOperands = withAlignmentAtMost(Operands, 4);
  for (uint32_t I = 0; I < Words; ++I) {
    SpvInstruction *Chain = chainTo(Anchor, Array, Word, StorageClass, I);
    SpvInstruction *Shifted = SpvInstruction::insertBefore2(
        Anchor, MarkOpShiftRightLogical, Bits, SpvOperand(Value), Module->getUintConstant(32 * I));
    SpvObject *Truncated = SpvType::getConversionOpcode(Anchor, Word, Shifted);
    storeWith(Anchor, Chain, Truncated, WordOperands);
  }
}

} // namespace pxc
