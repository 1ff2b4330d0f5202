//===- PXAtomicsAndPointers.cpp - Atomics, GEPs and pointer casts ---------===//
//
// Atomics on local memory work on a local element selected by the word
// index of the pointer; all others address memory through the pointer's
// address words. Address arithmetic counts bytes for pointers into memory
// and 32-bit words for pointers into private register arrays.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXMemoryTranslator.h"

#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/UniformBlockBanks.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Opcodes of one atomicrmw operation: global 32-bit, global 64-bit, local
// with a used result, local with an unused one.
struct AtomicRMWOpcodes {
  uint32_t global32;
  uint32_t global64;
  uint32_t localUsed;
  // Differs from localUsed only for And, Or and Xor. Where the two are equal there is no form
  // without a result, and translateAtomicRMW sets a destination even if nobody reads it.
  uint32_t localUnused;
  // Selects the data type of the operands. Max and UMax share all their opcodes, as do Min and
  // UMin, so this alone tells them apart.
  bool isUnsigned;
};

bool getAtomicRMWOpcodes(AtomicRMWInst::BinOp Op, AtomicRMWOpcodes &Codes) {
  switch (Op) {
  case AtomicRMWInst::Xchg:
    Codes = {236, 246, 255, 255, false};
    return true;
  case AtomicRMWInst::Add:
    Codes = {233, 243, 253, 253, false};
    return true;
  case AtomicRMWInst::Sub:
    Codes = {234, 244, 254, 254, false};
    return true;
  case AtomicRMWInst::And:
    Codes = {239, 249, 258, 261, false};
    return true;
  case AtomicRMWInst::Or:
    Codes = {240, 250, 259, 262, false};
    return true;
  case AtomicRMWInst::Xor:
    Codes = {241, 251, 260, 263, false};
    return true;
  case AtomicRMWInst::Max:
    Codes = {238, 248, 257, 257, false};
    return true;
  case AtomicRMWInst::UMax:
    Codes = {238, 248, 257, 257, true};
    return true;
  case AtomicRMWInst::Min:
    Codes = {237, 247, 256, 256, false};
    return true;
  case AtomicRMWInst::UMin:
    Codes = {237, 247, 256, 256, true};
    return true;
  // Other operations, such as Nand or the floating-point ones, have no row; Codes stays unset and
  // the caller must not read it.
  default:
    return false;
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// Atomics
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateCmpXchg(AtomicCmpXchgInst *I) {
  Value *Pointer = I->getPointerOperand();
  // The instruction itself returns a structure of the loaded value and an i1, so the value type
  // comes from the compare operand.
  Type *T = I->getCompareOperand()->getType();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  uint32_t DataType = getPXDataType(T, true);
  uint32_t Words = TSI.getNumDwords(T);
  const PXOperand *R = writer.getOperand(I, DataType, PXSign_Keep);
  // R may hold the loaded value followed by the success flag. F is the part for the value alone,
  // and the exchange writes only that.
  const PXOperand *F = factory.viewWithCount(R, Words, 0);
  const PXOperand *P = writer.getOperand(Pointer);
  const PXOperand *X = writer.getOperand(I->getCompareOperand(), DataType);
  const PXOperand *Y = writer.getOperand(I->getNewValOperand(), DataType);
  unsigned Order = getAtomicOrderingCode(I);
  unsigned Scope = getSyncScopeCode(I);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  bool Wide64 = TSI.getDataLayout().getTypeSizeInBits(T) == 64;

  PXInst *Exchange;
  if (AS == addrspace::Local) {
    const PXOperand *Index = factory.newTempOperand(PXDT_UInt32, 1);
    // Local elements are selected by word, while the pointer counts bytes: byte address 12 shifted
    // right by 2 is word 3.
    emitInto(insts, PXMemOp_ShiftRight, {factory.componentOrSelf(P, 0), immU(factory, 2)}, Index);
    const PXOperand *Element = getLocalMemoryOperand(Index, 0, DataType, 1, Pointer);
    Exchange = insts.appendInst(PXMemOp_LocalCompareExchange, {Element, X, Y}, 0, Order, Scope);
  } else {
    writer.kernelMemory().noteGlobalMemoryUse();
    // With 32-bit pointers the high address word is passed as zero. Descriptor pointers and OpenCL
    // pointers to the Wide space are the exceptions, whose high word is taken from the pointer.
    bool HighIsZero = writer.usesPointers32() && AS != addrspace::Descriptor &&
                      !(writer.getAPIKind() == API_OpenCL && AS == addrspace::Wide);
    const PXOperand *Zero = immU(factory, 0);
    uint32_t Opcode = Wide64 ? PXMemOp_CompareExchange64 : PXMemOp_CompareExchange;
    // A descriptor pointer has five components: the address in 0 and 1, and further words in 2 to
    // 4 that the instruction takes as its last two operands. Other pointers fill those places with
    // zero, so both forms have the same operand count.
    if (AS == addrspace::Descriptor) {
      Exchange = insts.appendInst(Opcode,
                                  {addressHigh(P, false), addressLow(P), X, Y,
                                   factory.viewWithCount(factory.componentOrSelf(P, 2), 2, 0),
                                   factory.componentOrSelf(P, 4)},
                                  0, Order, Scope);
      Exchange->flags |= PXIF_MaskedStore;
    } else {
      Exchange = insts.appendInst(
          Opcode, {addressHigh(P, HighIsZero), addressLow(P), X, Y, Zero, Zero}, 0, Order, Scope);
    }
    if (isWideScopeAtomic(I))
      Exchange->flags |= 0x1;
  }
  Exchange->destination = F;

  // The success flag follows the loaded value: 1 when it equals the
  // expected one.
  if (I->use_empty() || R->componentCount <= Words)
    return;
  // The flag sits right after the value: component 1 for an i32, component 2 for an i64.
  const PXOperand *Flag = factory.withDataType(factory.getComponentOperand(R, Words), PXDT_Int32);
  // These are the opcodes that the ICMP_EQ row of PXArithmetic.cpp uses, 302 for a component pair
  // and 55 for a word. They leave a mask, which the last instruction turns into 1 or 0.
  if (Wide64)
    emitInto(insts, 302,
             {factory.componentOrSelf(F, 0), factory.componentOrSelf(F, 1),
              factory.componentOrSelf(X, 0), factory.componentOrSelf(X, 1)},
             Flag);
  else
    emitInto(insts, 55, {F, X}, Flag);
  emitInto(insts, 63, {Flag, immU(factory, 1), immU(factory, 0)}, Flag);
}

void PXMemoryTranslator::translateAtomicRMW(AtomicRMWInst *I) {
  AtomicRMWOpcodes Codes;
  // The operation is checked before anything is appended, so a rejected one leaves no partial
  // sequence behind.
  if (!getAtomicRMWOpcodes(I->getOperation(), Codes)) {
    writer.reportMemoryError(
        Twine("an atomicrmw ") + AtomicRMWInst::getOperationName(I->getOperation()), I);
    return;
  }
  Value *Pointer = I->getPointerOperand();
  Type *T = I->getType();
  // The data type carries the signedness, and it is applied to both the result and the operand so
  // that minimum and maximum compare in the right order.
  uint32_t DataType = getPXDataType(T, !Codes.isUnsigned);
  const PXOperand *R = writer.getOperand(I, DataType);
  const PXOperand *V = writer.getOperand(I->getValOperand(), DataType);
  const PXOperand *P = writer.getOperand(Pointer);
  unsigned Order = getAtomicOrderingCode(I);
  unsigned Scope = getSyncScopeCode(I);
  unsigned AS = getPointerAddressSpace(Pointer->getType());

  if (AS == addrspace::Local) {
    const PXOperand *Index = factory.newTempOperand(PXDT_UInt32, 1);
    emitInto(insts, PXMemOp_ShiftRight, {factory.componentOrSelf(P, 0), immU(factory, 2)}, Index);
    const PXOperand *Element = getLocalMemoryOperand(Index, 0, DataType, 1, Pointer);
    bool Unused = I->use_empty();
    PXInst *Op = insts.appendInst(Unused ? Codes.localUnused : Codes.localUsed, {Element, V}, 0,
                                  Order, Scope);
    // The destination is left out only when the form without a result was really chosen. An unused
    // Or takes 262 and gets none; an unused Add takes 253, the same opcode as a used one, and
    // still gets R.
    if (!(Unused && Codes.localUnused != Codes.localUsed))
      Op->destination = R;
    return;
  }
  writer.kernelMemory().noteGlobalMemoryUse();
  bool Wide64 = writer.getTypeSizeInfo().getDataLayout().getTypeSizeInBits(T) == 64;
  uint32_t Opcode = Wide64 ? Codes.global64 : Codes.global32;
  PXInst *Op;
  // As in translateCmpXchg, the descriptor words take the two trailing operands, which are zero
  // for other pointers.
  if (AS == addrspace::Descriptor) {
    Op = insts.appendInst(Opcode,
                          {addressHigh(P, false), addressLow(P), V,
                           factory.viewWithCount(factory.componentOrSelf(P, 2), 2, 0),
                           factory.componentOrSelf(P, 4)},
                          0, Order, Scope);
    Op->flags |= PXIF_MaskedStore;
  } else {
    // Descriptor pointers went the other way above, so only the OpenCL Wide space has to be
    // excepted here.
    bool HighIsZero =
        writer.usesPointers32() && !(writer.getAPIKind() == API_OpenCL && AS == addrspace::Wide);
    const PXOperand *Zero = immU(factory, 0);
    Op = insts.appendInst(Opcode, {addressHigh(P, HighIsZero), addressLow(P), V, Zero, Zero}, 0,
                          Order, Scope);
  }
  if (isWideScopeAtomic(I))
    Op->flags |= 0x1;
  // Unlike the local case, memory atomics have no separate form for an unused result, so R is set
  // in either case.
  Op->destination = R;
}

//===----------------------------------------------------------------------===//
// Address arithmetic
//===----------------------------------------------------------------------===//

namespace {

// The array type of a GLSL array of buffer blocks whose address words B
// holds; null for any other base.
Type *bufferBlockArrayOf(const PXFunctionWriter &Writer, const Value *Base, const PXOperand *B) {
  // The base has to be the global itself: for an address already stepped from it, the outer array
  // index is no longer known here. B must still name the bank of buffer addresses, since the
  // caller picks an element by moving within that bank.
  auto *G = dyn_cast<GlobalVariable>(Base);
  if (!G || Writer.getAPIKind() != API_GLSL || B->registerKind != PXRK_Banked ||
      B->bank != PXBufferAddressBank)
    return nullptr;
  unsigned AS = G->getAddressSpace();
  if (AS != addrspace::Global && AS != addrspace::Buffer)
    return nullptr;
  // A single block that is not an array gives null here and is stepped like other memory.
  return dyn_cast<ArrayType>(G->getValueType());
}

} // namespace

void PXMemoryTranslator::translateGEP(GetElementPtrInst *I) {
  Value *BaseValue = I->getPointerOperand();
  const PXOperand *B = writer.getOperand(BaseValue);
  if (I->hasAllZeroIndices() && B->pointerClass != PXPC_OperandStorage) {
    writer.bindValueToOperand(I, B);
    return;
  }
  const PXOperand *D = writer.getOperand(I);
  const DataLayout &DL = writer.getTypeSizeInfo().getDataLayout();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  unsigned AS = getPointerAddressSpace(BaseValue->getType());
  // Chooses the unit for the whole walk: 32-bit words for private register arrays, bytes for
  // everything else.
  bool Words = B->pointerClass == PXPC_OperandStorage;

  const PXOperand *Target = D;
  // Only the address in components 0 and 1 moves. Components 2 to 4 are copied unchanged, and B
  // and Target are then narrowed to the address so that the steps below cannot touch the rest.
  if (AS == addrspace::Descriptor) {
    moveInto(insts, factory.viewWithCount(factory.componentOrSelf(B, 2), 2, 0),
             factory.viewWithCount(factory.componentOrSelf(D, 2), 2, 0));
    moveInto(insts, factory.componentOrSelf(B, 4), factory.componentOrSelf(D, 4));
    B = factory.viewWithCount(factory.componentOrSelf(B, 0), 2, 0);
    Target = factory.viewWithCount(factory.componentOrSelf(D, 0), 2, 0);
  }
  if (Words) {
    // A placed variable's address is an immediate standing for one word.
    B = B->isImmediate() ? factory.getRegisterOperand(B->registerNumber, B->dataType)
                         : factory.componentOrSelf(B, 0);
    Target = factory.componentOrSelf(Target, 0);
  }

  // Only the low word of an index is used, so an extension from 32 bits makes no difference and is
  // looked through to its source.
  auto IndexOperand = [&](Value *Index) {
    if (auto *Ext = dyn_cast<CastInst>(Index))
      if ((isa<ZExtInst>(Ext) || isa<SExtInst>(Ext)) &&
          Ext->getOperand(0)->getType()->getScalarSizeInBits() == 32)
        Index = Ext->getOperand(0);
    return factory.componentOrSelf(writer.getOperand(Index), 0);
  };
  // B is the running address. The first step reads the base and writes Target; from then on B is
  // Target, and each step adds to it in place.
  auto Step = [&](PXInst *Added) {
    PXDestinationSetter(Added, writer).set(Target);
    B = Target;
  };

  // Each element of a GLSL array of buffer blocks is a buffer of its own,
  // bound at the array's binding plus its index: the array index picks the
  // element's address words, the indices after it step from there.
  Type *BlockArray = bufferBlockArrayOf(writer, BaseValue, B);
  // An array of uniform blocks read a bank an element: the array index
  // picks the bank where the array is read (indexPastObject), the
  // indices after it the words in it.
  UniformBlockArrayBanks Banks;
  const GlobalVariable *Banked = writer.getUniformBlockBankArray(BaseValue, Banks);
  Type *BankArray = Banked ? Banked->getValueType() : nullptr;

  // The aggregate the current index steps into; none for the first index.
  Type *Aggregate = nullptr;
  // Aggregate trails the iterator by one step, so it is null for the first index, which moves over
  // whole objects. An index is therefore matched against the block or bank array only when it
  // steps inside that array.
  for (gep_type_iterator It = gep_type_begin(I), End = gep_type_end(I); It != End;
       Aggregate = It.getIndexedType(), ++It) {
    Value *Index = It.getOperand();
    auto *Constant = dyn_cast<ConstantInt>(Index);
    StructType *ST = It.getStructTypeOrNull();
    // The bank is tested again because B leaves it once a step has written Target. With 2
    // components per element, constant index 3 selects the address words at offset 3 * 2 = 6; a
    // variable index is handed on with that stride.
    if (BlockArray && Aggregate == BlockArray && B->bank == PXBufferAddressBank) {
      const uint32_t PerElement = B->componentCount;
      B = Constant ? getBufferElementOperand(
                         B, nullptr, static_cast<uint32_t>(Constant->getZExtValue()) * PerElement,
                         B->dataType, 1, PerElement)
                   : getBufferElementOperand(B, IndexOperand(Index), 0, B->dataType, PerElement,
                                             PerElement);
      continue;
    }
    if (BankArray && Aggregate == BankArray)
      continue;
    if (!Words) {
      // A zero index adds nothing and emits nothing, so B may still be the base when the loop
      // ends; the move after the loop covers that.
      if (Constant && Constant->isZero())
        continue;
      // LLVM requires structure indices to be constant, so Constant is not null here. The offset
      // comes from the structure's layout and includes padding.
      if (ST) {
        uint64_t Offset = DL.getStructLayout(ST)->getElementOffset(Constant->getZExtValue());
        Step(emitAddressArithmetic(
            B, factory.getRegisterOperand(static_cast<uint32_t>(Offset), PXDT_Int32)));
        continue;
      }
      Type *Element = It.getIndexedType();
      uint64_t Size = TSI.getAllocSize(Element);
      // Vector elements lie next to each other without padding, so graphics code takes their size
      // from the bit width, rounded up to bytes: 16 bits give (16 + 7) / 8 = 2.
      if (writer.isGraphics() && Aggregate && Aggregate->isVectorTy())
        Size = (DL.getTypeSizeInBits(Element) + 7) / 8;
      // Adds the index times the element size to the running address.
      Step(emitAddressArithmetic(
          B, IndexOperand(Index),
          factory.getRegisterOperand(static_cast<uint32_t>(Size), PXDT_Int32)));
      continue;
    }
    // Word indices into a private register array.
    uint32_t Added = 0;
    bool Variable = false;
    if (ST) {
      unsigned Member = static_cast<unsigned>(Constant->getZExtValue());
      // Private structures follow the memory layout, so the byte offset with its padding is
      // divided by 4. Elsewhere the words of the members before this one are summed, which leaves
      // padding out.
      if (AS == addrspace::Private) {
        Added = static_cast<uint32_t>(DL.getStructLayout(ST)->getElementOffset(Member) / 4);
      } else {
        for (unsigned M = 0; M < Member; ++M)
          Added += TSI.getNumDwords(ST->getElementType(M));
      }
    } else if (Constant) {
      // A negative index steps back through unsigned wrapping. Index -1 on 8-byte elements gives
      // 2^64 - 8, a quarter of that is 2^62 - 2, and its low 32 bits read as -2 words.
      Added = static_cast<uint32_t>(TSI.getAllocSize(It.getIndexedType()) *
                                    static_cast<uint64_t>(Constant->getSExtValue()) / 4);
    } else {
      Variable = true;
    }
    if (Variable) {
      uint64_t Size = TSI.getAllocSize(It.getIndexedType());
      const PXOperand *Idx = IndexOperand(Index);
      // An element of one word needs no scaling, so a plain addition does. Larger ones multiply
      // the index by their size in words: 16 bytes give 16 / 4 = 4.
      if (Size >= 4 && Size <= 7)
        Step(insts.appendPlain(PXMemOp_Add, {B, Idx}));
      else
        Step(insts.appendPlain(
            PXMemOp_MultiplyAdd,
            {factory.getRegisterOperand(static_cast<uint32_t>(Size / 4), PXDT_Int32), Idx, B}));
    } else if (Added != 0) {
      Step(insts.appendPlain(PXMemOp_Add, {B, factory.getRegisterOperand(Added, PXDT_Int32)}));
    } else if (B->registerKind != Target->registerKind ||
               B->registerNumber != Target->registerNumber || B->swizzle != Target->swizzle) {
      // Even a zero step has to bring the address into Target here, since the move after the loop
      // serves only byte addresses. Once B and Target name the same register, further zero steps
      // emit nothing.
      moveInto(insts, B, Target);
      B = Target;
    }
  }
  // Step makes B the same pointer as Target, so a difference means that no step was emitted. B is
  // then the base, or the address words picked from a block array, and the result still has to be
  // written.
  if (!Words && B != Target) {
    // Every step added nothing: the result is the base.
    moveInto(insts, B, Target);
  }
}

//===----------------------------------------------------------------------===//
// Pointer casts
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateAddrSpaceCast(AddrSpaceCastInst *I) {
  Value *Source = I->getPointerOperand();
  unsigned From = getPointerAddressSpace(Source->getType());
  unsigned To = getPointerAddressSpace(I->getType());
  const PXOperand *S = writer.getOperand(Source);
  const PXOperand *R = writer.getOperand(I);

  // The plain address is the first two components of the descriptor pointer; the others are
  // dropped. With a one-component result only the low word is moved.
  if (From == addrspace::Descriptor && To == 1) {
    moveInto(insts,
             factory.viewWithCount(factory.componentOrSelf(S, 0),
                                   std::min<uint32_t>(R->componentCount, 2), 0),
             R);
    return;
  }
  // The address keeps its value across these casts, so its words are copied. The high word follows
  // only where pointers are 64 bits wide and the result has room for it.
  if ((From == 1 && To == 11) || (S->pointerClass == PXPC_MemoryAddress && To == 2)) {
    moveInto(insts, factory.componentOrSelf(S, 0), factory.componentOrSelf(R, 0));
    if (!writer.usesPointers32() && R->componentCount > 1)
      moveInto(insts, factory.componentOrSelf(S, 1), factory.componentOrSelf(R, 1));
    return;
  }
  if (From == 4 || To == 4) {
    // A result of the generic class means a cast into the generic space; otherwise the source is
    // the generic pointer, handled further down.
    if (R->pointerClass == PXPC_Generic) {
      PXInst *Cast;
      // A global address needs no memory kind, only its high and low words, the high one zero with
      // 32-bit pointers. Any other source space is named by its memory kind.
      if (From == 1)
        Cast = insts.appendPlain(PXMemOp_GlobalToGeneric,
                                 {addressHigh(S, writer.usesPointers32()), addressLow(S)});
      else
        Cast = insts.appendPlain(PXMemOp_ToGeneric,
                                 {immU(factory, memoryKindOf(From)), immU(factory, 0), S});
      Cast->destination = factory.componentOrSelf(R, 0);
      if (R->componentCount > 1)
        Cast->secondDestination = factory.getComponentOperand(R, 1);
      return;
    }
    // The memory kind names the target space, and the generic address is passed high word first,
    // although component 0 holds the low word.
    PXInst *Cast = insts.appendPlain(PXMemOp_FromGeneric, {immU(factory, memoryKindOf(To)),
                                                           factory.componentOrSelf(S, 1),
                                                           factory.componentOrSelf(S, 0)});
    Cast->destination = factory.componentOrSelf(R, 0);
    // A pointer into private registers uses a single word as its address, so it gets no high word
    // even if its operand has more components.
    if (R->componentCount > 1 && R->pointerClass != PXPC_OperandStorage)
      Cast->secondDestination = factory.getComponentOperand(R, 1);
    return;
  }
  // Any other pair keeps the address as it is when both spaces hold it the
  // same way.
  if (S->pointerClass == R->pointerClass && S->componentCount == R->componentCount) {
    moveInto(insts, S, R);
    return;
  }
  writer.reportMemoryError(
      "an addrspacecast from address space " + Twine(From) + " to " + Twine(To), I);
}

void PXMemoryTranslator::translatePtrToInt(PtrToIntInst *I) {
  Value *Pointer = I->getPointerOperand();
  const PXOperand *Q = writer.getOperand(Pointer);
  const PXOperand *D = writer.getOperand(I);
  bool Result64 = I->getType()->getScalarSizeInBits() >= 64;
  // Such a variable lives in registers rather than in memory. OpenCL programs get 0 for its
  // address, and the other APIs get the operand itself.
  if (Q->pointerClass == PXPC_OperandStorage) {
    moveInto(insts,
             writer.getAPIKind() == API_OpenCL ? factory.getRegisterOperand(0, PXDT_Int32) : Q, D);
    return;
  }
  // A 32-bit address is widened by zero extension: the low word is copied and the high word of a
  // 64-bit result is set to 0.
  if (writer.usesPointers32()) {
    if (!Result64) {
      moveInto(insts, factory.componentOrSelf(Q, 0), D);
      return;
    }
    moveInto(insts, factory.componentOrSelf(Q, 0), factory.componentOrSelf(D, 0));
    moveInto(insts, immU(factory, 0), factory.componentOrSelf(D, 1));
    return;
  }
  // A result narrower than 64 bits keeps only the low word, as ptrtoint truncates.
  if (!Result64) {
    moveInto(insts, factory.componentOrSelf(Q, 0), D);
    return;
  }
  // A private pointer gives 0 in both words of a 64-bit result, so its high component is not read.
  if (getPointerAddressSpace(Pointer->getType()) == addrspace::Private) {
    moveInto(insts, immU(factory, 0), factory.componentOrSelf(D, 0));
    moveInto(insts, immU(factory, 0), factory.componentOrSelf(D, 1));
    return;
  }
  // Both sides are viewed as unsigned words so that the move copies bits and does not convert
  // between data types.
  for (uint32_t C = 0; C < 2; ++C)
    moveInto(insts, factory.withDataType(factory.componentOrSelf(Q, C), PXDT_UInt32),
             factory.withDataType(factory.componentOrSelf(D, C), PXDT_UInt32));
}

} // namespace pxc
