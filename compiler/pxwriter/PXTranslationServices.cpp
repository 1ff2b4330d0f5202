//===- PXTranslationServices.cpp - Short sequences the translators share --===//
//
// Swizzles of component masks, the work-group barrier, half-precision
// conversion and a few fixed-shape appends.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXKernelRecordWriter.h"

#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Work-item value slot that holds "this work-group is larger than a
// hardware group".
constexpr unsigned LargeGroupValueSlot = 20;
constexpr uint32_t BarrierFenceFlagBit = 0x200000;
// Both half conversions pass this code as their second source, as raw bits in an immediate typed
// Float32 and not as the number 9.0.
constexpr uint32_t HalfFormatCode = 9;

constexpr const char BarrierCounterName[] = "::VEM::LOCAL::BARRIER_COUNTER";

} // namespace

// A lane takes three bits, with lane 0 lowest. Mask 0b0101 selects components 0 and 2: lane 0 gets
// 0, lane 1 gets 2, and lanes 2 and 3 repeat 2, giving 0x490. Mask bits above bit 3 are ignored.
uint16_t PXFunctionWriter::maskToSwizzle(unsigned Mask) {
  // The selected components packed from lane 0, the last one repeated.
  uint16_t Swizzle = 0;
  unsigned Lane = 0;
  unsigned Last = 0;
  for (unsigned C = 0; C < 4; ++C) {
    if (!(Mask & (1u << C)))
      continue;
    Swizzle |= C << (3 * Lane++);
    Last = C;
  }
  // With an empty mask Lane and Last are both still 0, so the four lanes all select component 0.
  for (; Lane < 4; ++Lane)
    Swizzle |= Last << (3 * Lane);
  return Swizzle;
}

const PXOperand *PXFunctionWriter::barrierCounterOperand() {
  // The counter is a local buffer of its own, made the first time a kernel
  // needs it, so the kernel record can report its slot.
  GlobalVariable *Counter = module.getGlobalVariable(BarrierCounterName, /*AllowInternal=*/true);
  // The lookup has to accept internal symbols because the counter is created with internal
  // linkage. Otherwise a second call would miss it and add another variable under a changed name.
  if (!Counter) {
    Type *I32 = Type::getInt32Ty(getContext());
    Counter = new GlobalVariable(module, I32, /*isConstant=*/false, GlobalValue::InternalLinkage,
                                 UndefValue::get(I32), BarrierCounterName, nullptr,
                                 GlobalValue::NotThreadLocal, addrspace::Local);
  }
  // Placement is requested on each call, even when the variable already exists, because one
  // variable serves the whole module while the slot belongs to a kernel.
  if (!kernelMemory().placeBarrierCounter(*Counter)) {
    std::string Where =
        currentKernel ? (" (in " + currentKernel->getName() + ")").str() : std::string();
    reportInternalError("the work-group barrier counter finds no free local buffer" + Where);
    return operands.getRegisterOperand(0, PXDT_UInt32);
  }
  const PXOperand *Op = PXMemoryTranslator::getLocalMemoryOperand(
      *this, operands.getRegisterOperand(0, PXDT_UInt32), 0, PXDT_UInt32, 1, Counter);
  // Both failure paths give a zero immediate, so emitBarrier can put the result straight into an
  // operand list.
  return Op ? Op : operands.getRegisterOperand(0, PXDT_UInt32);
}

// Appends the barrier, then a fence guarded by the run-time flags, and returns the EndIf that
// closes the guard, not the barrier itself. Size stays 0 when there is no current kernel or no
// required size. The product is taken in 64 bits, so 65536 x 65536 x 1 does not wrap to 0 and pass
// for unknown.
PXInst *PXFunctionWriter::emitBarrier(const PXOperand *FenceFlags) {
  unsigned X = 0, Y = 0, Z = 0;
  uint64_t Size = 0;
  if (currentKernel && getRequiredWorkGroupSize(apiKind, currentKernel, X, Y, Z))
    Size = uint64_t(X) * Y * Z;

  PXInstList &L = list();
  // A required size of 8x4x4 is 128 and takes the plain form; 16x16x1 is 256 and takes the counted
  // one. In both cases no run-time test is emitted.
  if (Size >= 1 && Size <= 128) {
    L.appendPlain(PXOp_BarrierPlain, {});
  } else if (Size > 128) {
    L.appendPlain(PXOp_BarrierCounted, {barrierCounterOperand()});
  } else {
    // Unknown size: the counted barrier only when the group is large.
    const PXOperand *Large = records().getWorkItemValue(LargeGroupValueSlot);
    L.appendPlain(PXOp_If, {Large});
    L.appendPlain(PXOp_BarrierCounted, {barrierCounterOperand()});
    L.appendPlain(PXOp_Else, {});
    L.appendPlain(PXOp_BarrierPlain, {});
    L.appendPlain(PXOp_EndIf, {});
  }

  // Bit 1 of the flags alone decides the fence: flags of 1 mask to 0 and skip it, flags of 3 mask
  // to 2 and run it.
  const PXOperand *Flags = operands.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXOp_And, {FenceFlags, operands.getRegisterOperand(2, PXDT_UInt32)})->destination =
      Flags;
  L.appendPlain(PXOp_If, {Flags});
  PXInst *Fence = L.appendInst(PXOp_MemoryFence, {}, 0, PXMO_Release, PXMS_WorkGroup);
  // The bit is ORed in so that flags appendInst may have set are kept.
  Fence->flags |= BarrierFenceFlagBit;
  return L.appendPlain(PXOp_EndIf, {});
}

PXInst *PXFunctionWriter::appendProgPack(const PXOperand *A, const PXOperand *B) {
  const PXOperand *Zero = operands.getRegisterOperand(0, PXDT_Float32);
  return list().appendPlain(PXOp_ProgPack, {A, B, Zero, Zero});
}

// The source order differs from the parameter order: R comes first and P third, with S fifth after
// a zero and an all-ones word last.
PXInst *PXFunctionWriter::appendSampleLOD(const PXOperand *P, const PXOperand *Q,
                                          const PXOperand *R, const PXOperand *S) {
  return list().appendPlain(PXOp_SampleLOD,
                            {R, Q, P, operands.getRegisterOperand(0, PXDT_UInt32), S,
                             operands.getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32)});
}

PXInst *PXInstList::appendUnpack(const PXOperand *A, const PXOperand *B, const PXOperand *C,
                                 const PXOperand *D) {
  return appendPlain(PXOp_Unpack, {A, B, C, D});
}

// No destination is set here; the caller attaches it to the returned instruction.
PXInst *PXFunctionWriter::emitHalfToFloat(const PXOperand *Source) {
  const PXOperand *Zero = operands.getRegisterOperand(0, PXDT_Float32);
  return list().appendUnpack(Source, operands.getRegisterOperand(HalfFormatCode, PXDT_Float32),
                             Zero, Zero);
}

// Works one component at a time, with the destination's component count setting the number of
// rounds. Rounding is passed on as raw bits, like the format code.
void PXFunctionWriter::emitFloatToHalf(const PXOperand *Source, const PXOperand *Destination,
                                       uint32_t Rounding) {
  PXInstList &L = list();
  for (uint32_t I = 0; I < Destination->componentCount; ++I) {
    const PXOperand *P = operands.newTempOperand(Source->dataType, 1);
    const PXOperand *H = operands.newTempOperand(Destination->dataType, 1);
    L.appendMove(operands.componentOrSelf(Source, I))->destination = P;
    // H is written twice, and the clear has to come first or it would overwrite the converted
    // value.
    L.appendPlain(PXOp_HalfClear, {})->destination = H;
    L.appendPlain(PXOp_Op200, {P, operands.getRegisterOperand(HalfFormatCode, PXDT_Float32),
                               operands.getRegisterOperand(0, PXDT_Float32),
                               operands.getRegisterOperand(Rounding, PXDT_Float32)})
        ->destination = H;
    L.appendMove(H)->destination = operands.componentOrSelf(Destination, I);
  }
}

} // namespace pxc
