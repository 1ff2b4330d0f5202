//===- PXBufferCalls.cpp - Storage buffers, acceleration structures -------===//
//
// A storage buffer's base address and range, and an acceleration
// structure's base, live in the driver's descriptor banks: either directly
// (a view of the bank at a component index, maybe indexed by an array
// element) or, for the "FromTable" forms, in a table whose address the bank
// holds and which is read from memory. Sampler indices count the combined
// image-samplers of the module.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsCallTranslator.h"

#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Storage buffers and acceleration structures sit in the banks from 31 on.
constexpr uint32_t DescriptorBankBase = 31;
// Byte offsets of a table entry's address and of an acceleration
// structure's address in its table.
constexpr uint32_t BufferTableStride = 16;
constexpr uint32_t AccelerationTableStride = 4;

// A view of a descriptor bank at component Component.
PXOperand bankView(uint32_t Bank, uint32_t Component, uint32_t Count, uint32_t AddressMode,
                   const PXOperand *Index) {
  PXOperand Op;
  Op.registerKind = PXRK_Banked;
  Op.dataType = PXDT_UInt32;
  Op.componentCount = Count;
  Op.registerNumber = Component >> 2;
  Op.pointerClass = AddressMode;
  Op.swizzle = Count == 2 ? rotatedSwizzle(Component, 2) : replicatedSwizzle(Component);
  Op.bank = static_cast<uint8_t>(Bank);
  Op.indexOperand = Index;
  return Op;
}

// The bank (buffer number + 31, 255 and above saturating the buffer
// number), the component index and the array index of a buffer call.
struct BufferArguments {
  uint32_t bank = 0;
  uint32_t component = 0;
  const PXOperand *index = nullptr;
};

BufferArguments readBufferArguments(PXFunctionWriter &Writer, PXOperandFactory &Factory,
                                    PXInstList &Insts, CallInst &CI, bool WithIndex) {
  BufferArguments A;
  uint32_t Buffer = constantWordArgument(Writer, CI, 0);
  A.bank = ((Buffer > 0xFF ? 0xFF : Buffer) + DescriptorBankBase) & 0xFF;
  A.component = constantWordArgument(Writer, CI, 1);
  if (!WithIndex || CI.arg_size() < 3)
    return A;
  auto *Zero = dyn_cast<ConstantInt>(CI.getArgOperand(2));
  if (Zero && Zero->isZero())
    return A;
  const PXOperand *X = Factory.newTempOperand(PXDT_UInt32, 1);
  Insts.appendMove(Writer.getOperand(CI.getArgOperand(2)))->destination = X;
  A.index = X;
  return A;
}

} // namespace

void PXGraphicsCallTranslator::translateBufferBase(CallInst &CI, bool FromTable) {
  BufferArguments A = readBufferArguments(writer, factory, insts, CI, !FromTable);
  const PXOperand *P = newOperand(bankView(A.bank, A.component, 2, PXPC_MemoryAddress, A.index));
  const PXOperand *R = writer.getOperand(&CI);
  const PXOperand *Table = nullptr;
  if (FromTable) {
    Table = factory.newTempOperand(PXDT_UInt32, 2);
    PXDestinationSetter(
        memory().emitAddressArithmetic(P, writer.getOperand(CI.getArgOperand(2)),
                                       factory.getRegisterOperand(BufferTableStride, PXDT_UInt32)),
        writer)
        .set(Table);
  }
  auto *Pointer = dyn_cast<PointerType>(CI.getType());
  bool Descriptor = Pointer && Pointer->getAddressSpace() == addrspace::Descriptor;
  if (!Descriptor) {
    if (FromTable)
      memory().appendGlobalLoad(Table, 0, 2, addrspace::Global, nullptr, nullptr, 0)->destination =
          R;
    else
      insts.appendMove(P)->destination = R;
    return;
  }
  // A descriptor holds the base address twice, then the range.
  const PXOperand *Low = factory.viewWithCount(factory.componentOrSelf(R, 0), 2, 0);
  const PXOperand *High = factory.viewWithCount(factory.componentOrSelf(R, 2), 2, 0);
  const PXOperand *Range = factory.componentOrSelf(R, 4);
  if (FromTable) {
    memory().appendGlobalLoad(Table, 0, 2, addrspace::Global, nullptr, nullptr, 0)->destination =
        High;
    memory().appendGlobalLoad(Table, 2, 1, addrspace::Global, nullptr, nullptr, 0)->destination =
        Range;
    insts.appendMove(High)->destination = Low;
    return;
  }
  PXOperand RangeView = bankView(A.bank, A.component + 2, 1, PXPC_MemoryAddress, A.index);
  RangeView.value = &CI;
  insts.appendMove(P)->destination = Low;
  insts.appendMove(P)->destination = High;
  insts.appendMove(newOperand(RangeView))->destination = Range;
}

void PXGraphicsCallTranslator::translateBufferRange(CallInst &CI, bool FromTable) {
  BufferArguments A = readBufferArguments(writer, factory, insts, CI, !FromTable);
  const PXOperand *R = writer.getOperand(&CI);
  if (!FromTable) {
    PXOperand Range = bankView(A.bank, A.component + 2, 1, PXPC_MemoryAddress, A.index);
    Range.value = &CI;
    insts.appendMove(newOperand(Range))->destination = R;
    return;
  }
  const PXOperand *P = newOperand(bankView(A.bank, A.component, 2, PXPC_MemoryAddress, nullptr));
  const PXOperand *Table = factory.newTempOperand(PXDT_UInt32, 2);
  PXDestinationSetter(
      memory().emitAddressArithmetic(P, writer.getOperand(CI.getArgOperand(2)),
                                     factory.getRegisterOperand(BufferTableStride, PXDT_UInt32)),
      writer)
      .set(Table);
  const PXOperand *G = factory.newTempOperand(PXDT_UInt32, 1);
  memory().appendGlobalLoad(Table, 2, 1, addrspace::Global, nullptr, nullptr, 0)->destination = G;
  insts.appendMove(G)->destination = R;
}

void PXGraphicsCallTranslator::translateAccelerationStructureBase(CallInst &CI) {
  auto Buffer = static_cast<int32_t>(constantWordArgument(writer, CI, 0));
  uint32_t Component = constantWordArgument(writer, CI, 1);
  uint32_t Bank = (uint32_t(Buffer) + DescriptorBankBase) & 0xFF;
  const PXOperand *R = writer.getOperand(&CI);
  if (Buffer >= 0) {
    BufferArguments A = readBufferArguments(writer, factory, insts, CI, true);
    insts.appendMove(newOperand(bankView(Bank, Component, 1, PXPC_OperandStorage, A.index)))
        ->destination = R;
    return;
  }
  const PXOperand *P = newOperand(bankView(Bank, Component, 2, PXPC_MemoryAddress, nullptr));
  const PXOperand *Table = factory.newTempOperand(PXDT_UInt32, 2);
  PXDestinationSetter(memory().emitAddressArithmetic(
                          P, writer.getOperand(CI.getArgOperand(2)),
                          factory.getRegisterOperand(AccelerationTableStride, PXDT_UInt32)),
                      writer)
      .set(Table);
  memory().appendGlobalLoad(Table, 0, 1, addrspace::Global, nullptr, nullptr, 0)->destination = R;
}

void PXGraphicsCallTranslator::translateSamplerIndex(CallInst &CI) {
  Value *Target = writer.getMemoryInfo().getBaseObject(CI.getArgOperand(0));
  if (!Target)
    Target = CI.getArgOperand(0)->stripPointerCasts();
  // Combined image-samplers are numbered in module order, an array taking
  // one number per element.
  uint64_t Sum = 0;
  bool Found = false;
  for (GlobalVariable &G : writer.getModule().globals()) {
    if (&G == Target) {
      Found = true;
      break;
    }
    if (G.use_empty() || getSamplerImageKind(G.getValueType()) != SIK_SamplerImagePair)
      continue;
    uint64_t Length = 1;
    for (Type *T = G.getValueType(); auto *A = dyn_cast<ArrayType>(T); T = A->getElementType())
      Length *= A->getNumElements();
    Sum += Length;
  }
  if (!Found) {
    writer.reportMemoryError(
        "the call of \"" + CI.getCalledFunction()->getName() + "\" names no module variable", &CI);
    return;
  }
  const PXOperand *R = writer.getOperand(&CI);
  insts.appendMove(factory.getRegisterOperand(static_cast<uint32_t>(Sum), PXDT_UInt32))
      ->destination = R;
  const PXOperand *Offset = writer.getOperand(CI.getArgOperand(1));
  if (Offset->isImmediate() && Offset->registerNumber == 0)
    return;
  insts.appendPlain(PXOp_Add, {R, Offset})->destination = R;
}

} // namespace pxc
