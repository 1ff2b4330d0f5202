//===- PXWorkItemValues.cpp - Work-item values and enqueue arrays ---------===//
//
// The work-item values of the kernel being written: the 54 slots the kernel
// writer prepares, the size and last-group queries built on them, and the
// device-enqueue input arrays laid out at their first use in a kernel.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTCompileOptions.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Type.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// The local-memory access opcode: [data, byte offset, words] -> buffer.
constexpr uint32_t LocalAccessOpcode = 327;
constexpr uint32_t MultiplyOpcode = 4;
// Class of the device-enqueue arrays (kind 2, bank 3).
constexpr uint32_t EnqueueArrayClass = 20;

// clang-format off
const char *const EnqueueArrayNames[9] = {
    "PregeneratedCtrlStream", "DSUDataSegment",       "OriginalSharedRegs",
    "DSUDataSize",            "SharedSize",           "CtrlStreamSize",
    "DSUSharedOffset",        "EnqueuedKernelConsts", "EnqueuedKernelArguments"};
// clang-format on

bool hasHwWorkGroupIds(const PXKernelState &S) {
  // Decides whether group sizes are worked out at run time from the group id and the last group's
  // size. Absent options count as off.
  return S.inputs.options && S.inputs.options->coefficientUpdate;
}

} // namespace

// Null means either a slot number out of range or a slot that has not been filled;
// getWorkItemValue turns both into a reported error.
const PXOperand *PXKernelRecordWriter::getWorkItemSlot(unsigned Slot) const {
  if (Slot >= PXWI_Count)
    return nullptr;
  return state->workItemValues[Slot];
}

// A slot number out of range is ignored without a report, and a second call for the same slot
// replaces its operand.
void PXKernelRecordWriter::setWorkItemSlot(unsigned Slot, const PXOperand *Op) {
  if (Slot < PXWI_Count)
    kernelState().workItemValues[Slot] = Op;
}

const PXOperand *PXKernelRecordWriter::getWorkItemValue(unsigned Slot) {
  if (const PXOperand *Op = getWorkItemSlot(Slot))
    return Op;
  writer.reportInternalError("work-item value " + Twine(Slot) + " is not available" +
                             (writer.getCurrentFunction()
                                  ? " (in " + writer.getCurrentFunction()->getName() + ")"
                                  : Twine()));
  // After the report, callers still get a usable operand, so they can build their instructions
  // without testing for null.
  return factory.getRegisterOperand(0, PXDT_UInt32);
}

// Loads one dword from byte offset 4 * Dword of the scratch buffer, or returns null if there is
// none. The callers below fix its layout: dwords 0 to 2 hold the last-group flags, 3 to 5 the
// local sizes and 6 the slot count. Each call emits a new load at the current position.
const PXOperand *PXKernelRecordWriter::scratchValue(uint32_t Dword) {
  PXKernelState &S = kernelState();
  const PXOperand *Buffer = S.scratchBuffer ? findLocalBuffer(S.scratchBuffer) : nullptr;
  if (!Buffer)
    return nullptr;
  const PXOperand *T = factory.newTempOperand(PXDT_UInt32, 1);
  writer.list()
      .appendPlain(LocalAccessOpcode, {Buffer, factory.getRegisterOperand(4 * Dword, PXDT_UInt32),
                                       factory.getRegisterOperand(1, PXDT_UInt32)})
      ->destination = T;
  return T;
}

const PXOperand *PXKernelRecordWriter::isLastWorkGroup(uint32_t D) {
  PXKernelState &S = kernelState();
  if (D > 2)
    return factory.getRegisterOperand(0, PXDT_UInt32);
  if (S.scratchBuffer && D < S.scratchDwords)
    if (const PXOperand *V = scratchValue(D))
      return V;
  if (!hasHwWorkGroupIds(S))
    return factory.getRegisterOperand(0, PXDT_UInt32);
  PXInstList &L = writer.list();
  const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *One = factory.getRegisterOperand(1, PXDT_UInt32);
  // Group ids start at 0, so with 4 groups the last has id 4 - 1 = 3. The final select turns the
  // comparison's result into exactly 1 or 0.
  L.appendPlain(PXOp_Subtract, {getWorkItemValue(PXWI_NumGroups + D), One})->destination = R;
  L.appendPlain(PXOp_CompareEQ, {R, getWorkItemValue(PXWI_GroupId + D)})->destination = R;
  L.appendPlain(PXOp_Select, {R, One, factory.getRegisterOperand(0, PXDT_UInt32)})->destination = R;
  return R;
}

// Takes the size from the scratch buffer if it holds one, otherwise from the work-item slots. If a
// global size of 100 is split into groups of 32, the fourth group has 4 invocations, so the
// regular size would be wrong there and the last-group flag has to choose.
const PXOperand *PXKernelRecordWriter::getLocalSize(uint32_t D) {
  PXKernelState &S = kernelState();
  // OpenCL gives dimensions past the last a size of 1.
  if (D > 2)
    return factory.getRegisterOperand(1, PXDT_UInt32);
  if (S.scratchBuffer && D + 3 < S.scratchDwords)
    if (const PXOperand *V = scratchValue(D + 3))
      return V;
  if (!hasHwWorkGroupIds(S))
    return getWorkItemValue(PXWI_LocalSize + D);
  const PXOperand *Last = isLastWorkGroup(D);
  const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
  writer.list()
      .appendPlain(PXOp_Select, {Last, getWorkItemValue(PXWI_LastLocalSize + D),
                                 getWorkItemValue(PXWI_LocalSize + D)})
      ->destination = R;
  return R;
}

// Number of 128-invocation slices in the group, rounded up so that a partly filled slice gets a
// slot too: 300 invocations give (300 + 127) / 128 = 3. The run-time computation comes before the
// required size, so that the last group's own size counts.
const PXOperand *PXKernelRecordWriter::getSlotCount() {
  PXKernelState &S = kernelState();
  if (S.scratchBuffer && S.scratchDwords > 6)
    if (const PXOperand *V = scratchValue(6))
      return V;
  if (hasHwWorkGroupIds(S)) {
    PXInstList &L = writer.list();
    const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(MultiplyOpcode, {getLocalSize(0), getLocalSize(1)})->destination = R;
    L.appendPlain(MultiplyOpcode, {R, getLocalSize(2)})->destination = R;
    L.appendPlain(PXOp_Add, {R, factory.getRegisterOperand(127, PXDT_UInt32)})->destination = R;
    L.appendPlain(PXOp_Divide, {R, factory.getRegisterOperand(128, PXDT_UInt32)})->destination = R;
    return R;
  }
  // The product is zero if any dimension has no required size, and then the prepared slot value is
  // used. Widening to 64 bits first keeps a large product from wrapping.
  uint64_t Size = uint64_t(S.reqdX) * S.reqdY * S.reqdZ;
  if (Size != 0)
    return factory.getRegisterOperand(static_cast<uint32_t>((Size + 127) / 128), PXDT_UInt32);
  return getWorkItemValue(PXWI_SlotCount);
}

//===----------------------------------------------------------------------===//
// Device-enqueue arrays
//===----------------------------------------------------------------------===//

Value *PXKernelRecordWriter::getEnqueuePlaceholder(unsigned Which) {
  PXKernelState &S = kernelState();
  if (Which >= S.enqueuePlaceholders.size())
    return nullptr;
  if (!S.enqueuePlaceholders[Which]) {
    // Values of no function: arguments of a function that is never made
    // would do too, but a plain argument object is the smallest value that
    // belongs nowhere.
    auto Placeholder =
        std::make_unique<Argument>(Type::getInt32Ty(writer.getContext()), EnqueueArrayNames[Which]);
    // The state keeps a plain pointer for lookup while ownedValues holds the ownership. Later
    // calls return the same object, which matters because getInputOperand finds entries by
    // pointer.
    S.enqueuePlaceholders[Which] = Placeholder.get();
    S.ownedValues.push_back(std::move(Placeholder));
  }
  return S.enqueuePlaceholders[Which];
}

// Searches in order of insertion and returns the first match, or null if the value has no entry.
const PXOperand *PXKernelRecordWriter::getInputOperand(const Value *V) const {
  for (auto &Entry : state->inputMap)
    if (Entry.first == V)
      return Entry.second;
  return nullptr;
}

const PXOperand *PXKernelRecordWriter::getEnqueueSupportValue(const PXOperand *KernelIndex,
                                                              unsigned Which) {
  PXKernelState &S = kernelState();
  // An index above 6 is treated as 0, so the last two arrays cannot be read through this function,
  // although they are laid out with the others.
  if (Which > 6)
    Which = 0;
  // The first request in a kernel lays out all nine arrays, whichever one is asked for. The flag
  // stops later requests from allocating them again and adding duplicate entries to inputMap.
  if (!S.enqueueArraysMade) {
    S.enqueueArraysMade = true;
    const APIInfo *Info = S.inputs.apiInfo;
    uint64_t Kernels = Info ? Info->enqueuedKernels.size() : 0;
    uint64_t ArgumentDwords = 0;
    // Adds up the arguments of all enqueued kernels: an image counts as 6 dwords, anything else as
    // its type's size. A kernel taking one image and one int adds 7.
    if (Info)
      for (Function *K : Info->enqueuedKernels)
        for (Argument &A : K->args())
          ArgumentDwords += isImageValue(writer.getAPIKind(), &A)
                                ? 6
                                : writer.getTypeSizeInfo().getNumDwords(A.getType());
    // In the order of EnqueueArrayNames, since the loop uses one index for both.
    const uint64_t Sizes[9] = {2 * Kernels, 2 * Kernels, 2 * Kernels,  2 * Kernels,   Kernels,
                               Kernels,     Kernels,     20 * Kernels, ArgumentDwords};
    for (unsigned I = 0; I < 9; ++I) {
      // The count is capped before it is narrowed to 32 bits, and an empty array still gets one
      // element, so a kernel without enqueued kernels has valid operands too.
      uint32_t Count = static_cast<uint32_t>(std::min<uint64_t>(Sizes[I], UINT32_MAX / 2));
      const PXOperand *Array = factory.newClassOperand(EnqueueArrayClass, PXDT_Int32,
                                                       Count ? Count : 1, getEnqueuePlaceholder(I));
      factory.alignClassCounter(EnqueueArrayClass);
      S.enqueueArrays[I] = Array;
      S.inputMap.push_back({getEnqueuePlaceholder(I), Array});
    }
  }
  // Arrays 0 to 2 are read as two dwords at a time, the others as one.
  uint32_t Width = Which <= 2 ? 2 : 1;
  const PXOperand *Element =
      PXMemoryTranslator(writer, factory, writer.list())
          .getBufferElementOperand(S.enqueueArrays[Which], KernelIndex, 0, PXDT_Int32, Width, 1);
  return factory.viewWithCount(Element, Width, 0);
}

//===----------------------------------------------------------------------===//
// Sampler bindings
//===----------------------------------------------------------------------===//

const PXOperand *PXKernelRecordWriter::findSampler(const Value *SamplerValue) const {
  // The first binding found wins, so binding a sampler value again with bindSampler, which appends
  // without looking for duplicates, leaves the earlier operand in force.
  for (auto &Entry : state->samplerBindings)
    if (Entry.first == SamplerValue)
      return Entry.second;
  return nullptr;
}

void PXKernelRecordWriter::bindSampler(Value *SamplerValue, const PXOperand *Op) {
  state->samplerBindings.push_back({SamplerValue, Op});
}

} // namespace pxc
