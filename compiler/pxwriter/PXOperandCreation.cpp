//===- PXOperandCreation.cpp - Registers, immediates and views ------------===//
//
// The operand factory (PXOperandFactory.h).
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXOperandFactory.h"

#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXSwizzles.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Type.h"
#include "llvm/IR/Value.h"

#include <limits>
#include <new>

using namespace llvm;

namespace pxc {

// Hands out registers by moving per-class component counters, and derives views by copying an
// existing operand and changing fields of the copy. Creation runs from a counter, rounded up to
// the alignment needed, through makeOperand, which allocates the operand and lists it; immediates
// and component views are cached in maps instead and stay out of that list. Between
// startKernelOperands and releaseKernelOperands, all but immediates come from a second allocator
// that is reset as a whole, so every table pointing into it has to be cleaned in the same step.
void PXOperandFactory::reportInternalError(const Twine &What) const {
  reportCompileError(context, "Internal error: " + What + ".");
}

PXOperand *PXOperandFactory::allocateOperand(const PXOperand &Proto, bool Lasting) {
  llvm::BumpPtrAllocator &From = inKernelOperands && !Lasting ? kernelAllocator : allocator;
  return new (From.Allocate<PXOperand>()) PXOperand(Proto);
}

const PXOperand *PXOperandFactory::makeOperand(const PXOperand &Proto) {
  PXOperand *Op = allocateOperand(Proto);
  operands.push_back(Op);
  return Op;
}

//===----------------------------------------------------------------------===//
// Class counters
//===----------------------------------------------------------------------===//

void PXOperandFactory::advanceClassCounter(uint32_t Class, uint64_t Components) {
  // Callers add in 64 bits, so a sum past 32 bits arrives here intact instead of wrapping to
  // registers already in use. The fallback value is a multiple of four, so that a later alignment
  // does not overflow again.
  if (Components > std::numeric_limits<uint32_t>::max()) {
    reportInternalError("register class " + Twine(Class) + " has run out of registers");
    Components = std::numeric_limits<uint32_t>::max() & ~3u;
  }
  counter(Class) = static_cast<uint32_t>(Components);
}

void PXOperandFactory::roundCounterUp(uint32_t Class, uint32_t Multiple) {
  uint64_t C = counter(Class);
  advanceClassCounter(Class, (C + Multiple - 1) / Multiple * Multiple);
}

void PXOperandFactory::alignClassCounter(uint32_t Class) { roundCounterUp(Class, 4); }

uint32_t PXOperandFactory::getClassCounter(uint32_t Class) const {
  if (Class < TableClassCount)
    return tableCounters[Class];
  // A plain find, since operator[] would add an entry for a class that was merely asked about.
  auto It = otherCounters.find(Class);
  return It == otherCounters.end() ? 0 : It->second;
}

void PXOperandFactory::setClassCounter(uint32_t Class, uint32_t Components) {
  counter(Class) = Components;
}

void PXOperandFactory::forgetValuesAndCounters() {
  valueMap = {};
  tableCounters.fill(0);
  otherCounters.clear();
}

void PXOperandFactory::startKernelOperands() {
  if (inKernelOperands)
    return;
  inKernelOperands = true;
  firstKernelOperand = operands.size();
}

void PXOperandFactory::releaseKernelOperands() {
  // Constant slots hold bare operand pointers, so the reset waits until they are cleared.
  // inKernelOperands stays true, which makes the next startKernelOperands return early and keep
  // the old firstKernelOperand; a later release then frees both kernels' operands.
  if (!inKernelOperands || !constantSlots.empty())
    return;
  // The cache is keyed by operand address, and the reset allocator hands the same addresses out
  // again. A key left behind would give a new operand the view of a dead one.
  for (const auto &Key : kernelComponentKeys)
    components.erase(Key);
  kernelComponentKeys.clear();
  operands.resize(firstKernelOperand);
  valueMap = {};
  kernelAllocator.Reset();
  inKernelOperands = false;
}

//===----------------------------------------------------------------------===//
// Registers and immediates
//===----------------------------------------------------------------------===//

const PXOperand *PXOperandFactory::newTempOperand(uint32_t DataType, uint32_t Count, Value *V) {
  PXOperand Op;
  Op.value = V;
  Op.registerKind = getRegisterKind(PXRC_Temp);
  Op.dataType = DataType;
  Op.componentCount = Count;
  // Every temporary starts on a fresh register and takes ceil(Count / 4).
  alignClassCounter(PXRC_Temp);
  uint64_t Start = counter(PXRC_Temp);
  Op.registerNumber = static_cast<uint32_t>(Start / 4);
  Op.swizzle = swizzleForCount(Count);
  // Rounds the end up as well, so no later operand shares the last register. From counter 5, six
  // components start at 8, which is register 2, and move the counter to 16; a count of 0 leaves it
  // at 8 and reserves nothing.
  advanceClassCounter(PXRC_Temp, (Start + Count + 3) & ~uint64_t(3));
  return makeOperand(Op);
}

const PXOperand *PXOperandFactory::newClassOperand(uint32_t Class, uint32_t DataType,
                                                   uint32_t Count, Value *V) {
  if (Count == 0) {
    reportInternalError("a register of class " + Twine(Class) + " without components");
    Count = 1;
  }
  // One, two and four components align to their count, the others to a
  // whole register.
  uint32_t Alignment = (Count == 1 || Count == 2 || Count == 4) ? Count : 4;
  // From counter 5, two components align to 6 and get register 1 with lane z, leaving the counter
  // at 8. Three components would start at 8 and leave 11, so a following single component still
  // fits into lane w of register 2.
  roundCounterUp(Class, Alignment);
  uint64_t Start = counter(Class);

  PXOperand Op;
  Op.value = V;
  Op.registerKind = getRegisterKind(Class);
  Op.bank = getRegisterBank(Class);
  Op.dataType = DataType;
  Op.componentCount = Count;
  if (Class == PXRC_Label) {
    Op.registerNumber = static_cast<uint32_t>(Start);
    Op.swizzle = PXSwz_X;
  } else {
    Op.registerNumber = static_cast<uint32_t>(Start / 4);
    Op.swizzle = replicatedSwizzle(Start % 4);
  }
  advanceClassCounter(Class, Start + Count);
  return makeOperand(Op);
}

const PXOperand *PXOperandFactory::getRegisterOperand(uint32_t Pattern, uint32_t DataType) {
  std::pair<uint32_t, uint32_t> Key{DataType, Pattern};
  const PXOperand *&Slot = DataType < std::numeric_limits<uint32_t>::max() - 1
                               ? immediates[Key]
                               : reservedKeyImmediates[Key];
  if (!Slot) {
    PXOperand Op;
    Op.registerKind = PXRK_Immediate;
    Op.dataType = DataType;
    Op.componentCount = 1;
    Op.registerNumber = Pattern;
    Op.swizzle = PXSwz_X;
    // Every kernel shares the one immediate of a pattern and type.
    Slot = allocateOperand(Op, /*Lasting=*/true);
  }
  return Slot;
}

// Moves no class counter: buffers differ by bank, and all of them start at register 0.
const PXOperand *PXOperandFactory::newLocalBufferOperand(uint32_t Index, uint32_t Count, Value *V) {
  PXOperand Buffer;
  Buffer.value = V;
  Buffer.registerKind = PXRK_LocalMemory;
  Buffer.dataType = PXDT_Int32;
  Buffer.componentCount = Count;
  Buffer.registerNumber = 0;
  Buffer.swizzle = PXSwz_X;
  Buffer.bank = static_cast<uint8_t>(Index);
  return makeOperand(Buffer);
}

//===----------------------------------------------------------------------===//
// Views
//===----------------------------------------------------------------------===//

const PXOperand *PXOperandFactory::retypeOperand(const PXOperand *Op, uint32_t DataType) {
  PXOperand Copy = *Op;
  Copy.dataType = DataType;
  return makeOperand(Copy);
}

const PXOperand *PXOperandFactory::withDataType(const PXOperand *Op, uint32_t DataType) {
  return Op->dataType == DataType ? Op : retypeOperand(Op, DataType);
}

const PXOperand *PXOperandFactory::withBank(const PXOperand *Op, uint8_t Bank) {
  if (Op->bank == Bank)
    return Op;
  PXOperand Copy = *Op;
  // The copy names a different register than Op, so it no longer stands for Op's value.
  Copy.value = nullptr;
  Copy.bank = Bank;
  return makeOperand(Copy);
}

const PXOperand *PXOperandFactory::withSignedness(const PXOperand *Op, bool Signed) {
  static constexpr std::pair<uint32_t, uint32_t> IntegerPairs[] = {
      {PXDT_Int32, PXDT_UInt32}, {PXDT_Int16, PXDT_UInt16}, {PXDT_Int8, PXDT_UInt8}};
  for (auto [SignedType, UnsignedType] : IntegerPairs)
    if (Op->dataType == SignedType || Op->dataType == UnsignedType)
      return withDataType(Op, Signed ? SignedType : UnsignedType);
  return Op;
}

// Only the type changes; register, count and swizzle stay those of the half operand. The scalar
// type is tested, so vectors of float count too.
const PXOperand *PXOperandFactory::widenHalfView(const PXOperand *Op, const Value *V) {
  if (Op->dataType == PXDT_Float16 && V && V->getType()->getScalarType()->isFloatTy())
    return retypeOperand(Op, PXDT_Float32);
  return Op;
}

const PXOperand *PXOperandFactory::getComponentOperand(const PXOperand *Op, uint32_t Index) {
  // Every component of an immediate is its pattern.
  if (Op->isImmediate())
    return Op;
  // Slot refers into the map itself, so nothing may be inserted into components before it is
  // assigned below; a rehash would leave it dangling.
  const PXOperand *&Slot = components[{Op, Index}];
  if (Slot)
    return Slot;
  PXOperand View = *Op;
  View.componentCount = 1;
  if (Op->isAddressedPerComponent()) {
    View.registerNumber = Op->registerNumber + Index;
    View.swizzle = PXSwz_X;
  } else {
    // Op may start inside a register, so its first lane is added and can carry into the next one:
    // component 2 of an operand starting at lane w gives lane 5, which is y of the following
    // register.
    unsigned Lane = Index % 4 + Op->firstLane();
    View.registerNumber = Op->registerNumber + Index / 4 + Lane / 4;
    View.swizzle = replicatedSwizzle(Lane % 4);
  }
  Slot = allocateOperand(View);
  // Recorded even when Op itself outlives the kernel, because the view does not.
  if (inKernelOperands)
    kernelComponentKeys.emplace_back(Op, Index);
  return Slot;
}

const PXOperand *PXOperandFactory::componentOrSelf(const PXOperand *Op, uint32_t Index) {
  // A scalar thus answers for any index, so one operand can serve every lane of a wider operation.
  if (Op->isImmediate() || Op->componentCount <= 1)
    return Op;
  return getComponentOperand(Op, Index);
}

const PXOperand *PXOperandFactory::viewWithCount(const PXOperand *Op, uint32_t Count,
                                                 uint16_t Swizzle) {
  PXOperand View = *Op;
  View.componentCount = Count;
  // Swizzle 0 is also PXSwz_X, so a caller cannot request x x x x this way; it gets Count lanes
  // from Op's first lane on.
  View.swizzle = Swizzle ? Swizzle : rotatedSwizzle(laneOfReplicatedSwizzle(Op->swizzle), Count);
  return makeOperand(View);
}

SmallVector<const PXOperand *, 4> PXOperandFactory::splitOperand(const PXOperand *Op,
                                                                 uint32_t Piece) {
  SmallVector<const PXOperand *, 4> Pieces;
  if (Piece == 0) {
    reportInternalError("an operand split into pieces of no components");
    return Pieces;
  }
  for (uint64_t I = 0; I < Op->componentCount; I += Piece) {
    const PXOperand *Component = componentOrSelf(Op, static_cast<uint32_t>(I));
    Pieces.push_back(Piece == 1 ? Component : viewWithCount(Component, Piece, 0));
  }
  return Pieces;
}

} // namespace pxc
