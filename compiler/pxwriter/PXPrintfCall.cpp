//===- PXPrintfCall.cpp - printf into the kernel's printf buffer ----------===//
//
// A printf call whose format is a constant string reserves room in the
// printf buffer (work-item slots 21 and 22, its limit in 23) and, when the
// room is there, writes the format's number and every argument into it.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXPrintfCallTranslator.h"

#include "pxwriter/PXCallOpcodes.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <map>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Lowers a printf call to instructions that reserve room in the printf buffer, test it against the
// limit and store the arguments as 32-bit words. The arguments are walked twice with the same
// tests: the first walk adds up the bytes, since the reservation needs the size up front, and the
// second fills one wide temporary that a single store then writes. The two walks must agree on
// each argument's word count, so a change to one needs the same change in the other.
constexpr unsigned PrintfBufferSlot = 21; // 21 and 22 the buffer, 23 its limit

// The i8 string a printf argument passes by identifier, when it points into
// a defined global's byte array.
bool printfStringArgument(const Value *V, std::string &Text) {
  // GEPOperator matches GEP instructions as well as constant expressions, but a global passed
  // without a GEP gives false. isCString also refuses an array with a zero byte before its end, so
  // the text handed back is the whole array without its terminator.
  const auto *GEP = dyn_cast<GEPOperator>(V);
  if (!GEP)
    return false;
  const auto *G = dyn_cast<GlobalVariable>(GEP->getPointerOperand()->stripPointerCasts());
  if (!G || !G->hasInitializer())
    return false;
  const auto *Data = dyn_cast<ConstantDataSequential>(G->getInitializer());
  if (!Data || !Data->isCString())
    return false;
  Text = Data->getAsCString().str();
  return true;
}

} // namespace

void PXPrintfCallTranslator::translate(CallInst &CI) {
  const std::map<std::string, uint32_t> &Strings = writer.kernelMemory().getPrintfStrings();
  auto stringId = [&](const Value *V, uint32_t &Id) {
    std::string Text;
    if (!printfStringArgument(V, Text))
      return false;
    auto It = Strings.find(Text);
    // For an argument, a string without a number is no error: it is then treated as an ordinary
    // pointer and written as an address. For the format it rejects the call, before any
    // instruction is appended.
    if (It == Strings.end())
      return false;
    Id = It->second;
    return true;
  };
  uint32_t FormatId = 0;
  if (CI.arg_size() == 0 || !stringId(CI.getArgOperand(0), FormatId))
    return writer.rejectCall(CI, "printf is called with a format that is not a constant string");

  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  // The pointer arguments written as two words.
  auto wideAddress = [&](const PXOperand *P) {
    return P->pointerClass != PXPC_None && P->pointerClass != PXPC_OperandStorage &&
           !writer.usesPointers32();
  };
  auto tagged = [](Type *T) {
    Type *S = getBaseScalarType(T);
    return S->isIntegerTy() || S->isFloatingPointTy();
  };

  // Starts with the word for the format's number. With an i32 and a double as arguments the sum is
  // 4 + (4 + 4) + (4 + 8) = 24 bytes, so six words: the number, 4, the integer, 8 and the two
  // halves of the double.
  uint64_t Bytes = 4;
  for (unsigned A = 1; A < CI.arg_size(); ++A) {
    Value *V = CI.getArgOperand(A);
    uint32_t Id = 0;
    if (stringId(V, Id))
      Bytes += 4;
    else if (V->getType()->isPointerTy())
      Bytes += wideAddress(writer.getOperand(V)) ? 12 : 8;
    else
      Bytes += (tagged(V->getType()) ? 4 : 0) + 4 * uint64_t(TSI.getNumDwords(V->getType()));
  }

  PXInstList &L = insts;
  const PXOperand *R = writer.getOperand(&CI, PXDT_Int32, PXSign_Keep);
  const PXOperand *B21 = writer.records().getWorkItemValue(PrintfBufferSlot);
  const PXOperand *B22 = writer.records().getWorkItemValue(PrintfBufferSlot + 1);
  const PXOperand *B23 = writer.records().getWorkItemValue(PrintfBufferSlot + 2);
  const PXOperand *Off = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Size = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Addr = factory.newTempOperand(PXDT_UInt32, 2);
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
  auto imm = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };

  L.appendMove(imm(uint32_t(Bytes)))->destination = Size;
  L.appendPlain(PXCallOp_Reserve, {B21, B22, Size, Zero, Zero})->destination = Off;
  PXInst *Address = L.appendPlain(PXCallOp_AddressAdd64, {B22, B21, Off});
  Address->destination = factory.getComponentOperand(Addr, 0);
  Address->secondDestination = factory.getComponentOperand(Addr, 1);
  const PXOperand *End = factory.newTempOperand(PXDT_UInt32, 1);
  // The end of this call's room, offset plus size, must not pass the limit in slot 23. The store
  // sits inside the If below, so a call that does not fit writes nothing.
  L.appendPlain(PXCallOp_Add, {Off, Size})->destination = End;
  const PXOperand *Fit = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_CompareGE, {B23, End})->destination = Fit;
  L.appendPlain(PXCallOp_If, {Fit});

  uint32_t Words = uint32_t(Bytes / 4);
  const PXOperand *W = factory.newTempOperand(PXDT_UInt32, Words);
  auto word = [&](uint32_t T, const PXOperand *From) {
    L.appendMove(From)->destination = factory.componentOrSelf(W, T);
  };
  word(0, imm(FormatId));
  uint32_t T = 1;
  for (unsigned A = 1; A < CI.arg_size(); ++A) {
    Value *V = CI.getArgOperand(A);
    uint32_t Id = 0;
    if (stringId(V, Id)) {
      word(T++, imm(Id));
      continue;
    }
    const PXOperand *Op = writer.getOperand(V);
    if (V->getType()->isPointerTy()) {
      if (wideAddress(Op)) {
        word(T, imm(8));
        word(T + 1, factory.withDataType(factory.componentOrSelf(Op, 0), PXDT_UInt32));
        word(T + 2, factory.withDataType(factory.componentOrSelf(Op, 1), PXDT_UInt32));
        T += 3;
      } else {
        word(T, imm(4));
        word(T + 1, factory.withDataType(factory.componentOrSelf(Op, 0), PXDT_UInt32));
        T += 2;
      }
      continue;
    }
    // A vector gets one size word, that of its element, ahead of its words: four i32 elements
    // write a 4 and then four words, the 20 bytes the first walk counted.
    if (tagged(V->getType()))
      word(T++, imm(uint32_t(TSI.getAllocSize(getBaseScalarType(V->getType())))));
    uint32_t Slots = TSI.getNumDwords(V->getType());
    for (uint32_t K = 0; K < Slots; ++K)
      word(T + K, factory.withDataType(factory.componentOrSelf(Op, K), PXDT_UInt32));
    T += Slots;
  }
  memory().emitBufferStore(Addr, W, Words, addrspace::Global, false);

  L.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination = R;
  L.appendPlain(PXCallOp_Else, {});
  // Without room the reservation is handed back with the same size, and the call returns -1
  // instead of 0. Off is overwritten here, but nothing after this reads it.
  L.appendPlain(PXCallOp_Unreserve, {B21, B22, Size, Zero, Zero})->destination = Off;
  L.appendMove(factory.getRegisterOperand(0xFFFFFFFFu, PXDT_Int32))->destination = R;
  L.appendPlain(PXCallOp_EndIf, {});
  writer.kernelMemory().noteGlobalMemoryUse();
}

} // namespace pxc
