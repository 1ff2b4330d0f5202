//===- PXLoadsAndAllocas.cpp - Loads, private arrays and word addressing --===//
//
// Loads dispatch on their address space: memory reached by address goes
// through the global, generic and local-memory instructions; private memory
// lives in indexable register arrays, read a word at a time, with narrow
// elements unpacked from the words afterwards.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXMemoryTranslator.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/UniformBlockBanks.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Read-only allocas take private blocks 1..255; the block byte holds no more.

// The narrow type that holds packed pieces of Size bytes.
uint32_t packedWordType(uint32_t Size) {
  // The result is only a container type: sizes 1 and 2 get a type of their own, while any other
  // size, 3 included, falls to PXDT_UInt32. Callers divide the size by the container's width and
  // round up, so 6 bytes take two 32-bit components.
  return Size == 1 ? PXDT_UInt8 : Size == 2 ? PXDT_UInt16 : PXDT_UInt32;
}

} // namespace

//===----------------------------------------------------------------------===//
// Allocas
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateAlloca(AllocaInst *A) {
  // Private words are reserved, or the frame advanced, by an amount computed here during
  // translation, so the element count has to be a constant. The later cast of the array size
  // relies on this early return.
  if (!isa<ConstantInt>(A->getArraySize())) {
    reportCompileError(writer.getContext(), msg::DynamicAllocation);
    return;
  }
  PXKernelMemory &Memory = writer.kernelMemory();
  const PXOperand *Op = writer.getOperand(A);
  if (writer.getMemoryInfo().isReadOnlyPointer(A)) {
    // A block of its own: initialised once, then only read.
    Memory.addPrivateBlock(A);
    Memory.isDwordAddressable(A);
    // The block belongs to this alloca alone, so its data starts at address 0 and no private words
    // are reserved for it.
    moveInto(insts, factory.getRegisterOperand(0, PXDT_Int32), Op);
    return;
  }
  // The size covers every element of the alloca and is rounded up to whole words, since the
  // register arrays are indexed by word. Ten bytes give (10 + 3) / 4 = 3 words.
  uint64_t Bytes = writer.getTypeSizeInfo().getAllocSize(A->getAllocatedType()) *
                   cast<ConstantInt>(A->getArraySize())->getZExtValue();
  uint32_t Words = static_cast<uint32_t>((Bytes + 3) / 4);
  bool CountsWords = Memory.isDwordAddressable(A);
  const PXOperand *Frame = insts.frameOperand;
  if (!Frame) {
    // Without a private stack (no private memory escapes anywhere in the
    // kernel, and there is no recursion) each array keeps words of its own.
    uint32_t Start = 0;
    // Start comes back as a word index, and the address becomes a constant fixed at translation
    // time. When the reservation fails, the error is reported and the alloca's operand gets no
    // address.
    if (!Memory.reservePrivateWords(Words, Start)) {
      writer.reportMemoryError("private memory past 4 GiB", A);
      return;
    }
    // The unit has to match what users of this pointer expect: Start 6 is address 6 for a pointer
    // that counts words and 24 for one that counts bytes.
    uint32_t Address = CountsWords ? Start : Start * 4;
    moveInto(insts, factory.getRegisterOperand(Address, PXDT_Int32), Op);
    return;
  }
  // The frame register counts words. A pointer that counts words copies it as it is, and one that
  // counts bytes needs it shifted left by two, so frame 10 becomes address 40.
  if (CountsWords)
    moveInto(insts, Frame, factory.componentOrSelf(Op, 0));
  else
    emitInto(insts, PXMemOp_ShiftLeft, {Frame, immU(factory, 2)}, factory.componentOrSelf(Op, 0));
  // The high word of a two-word private address is 0.
  if (!Op->isImmediate() && Op->componentCount > 1)
    moveInto(insts, factory.getRegisterOperand(0, PXDT_Int32), factory.getComponentOperand(Op, 1));
  // The frame moves only after the address has been taken from it, so the alloca owns the words
  // from the old frame value up. With the frame at 10 and three words, the next alloca starts at
  // 13.
  emitInto(insts, PXMemOp_Add, {Frame, factory.getRegisterOperand(Words, PXDT_Int32)}, Frame);
}

//===----------------------------------------------------------------------===//
// Word loads
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::loadWords(const PXOperand *D, const PXOperand *P, uint32_t Offset,
                                   uint32_t Count, LoadInst *L) {
  // Offset and Count are in units of D's data type, not bytes: the private case multiplies both by
  // that type's size. Callers choose the unit by the view of D they pass, as loadUnderAligned does
  // with its narrow pieces.
  uint64_t Align = L->getAlign().value();
  bool Volatile = L->isVolatile();
  Value *Pointer = L->getPointerOperand();
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  switch (AS) {
  case addrspace::Descriptor: {
    // The descriptor operand is taken apart by component: 0 and 1 form the address, 2 and 3 a
    // second pair, and 4 a single word. All of them go into one load, along with a counter drawn
    // from the kernel memory for each such load.
    const PXOperand *P0 = factory.viewWithCount(factory.componentOrSelf(P, 0), 2, 0);
    const PXOperand *P2 = factory.viewWithCount(factory.componentOrSelf(P, 2), 2, 0);
    uint32_t Counter = writer.kernelMemory().nextDescriptorLoad();
    PXInst *I = appendGlobalLoad(P0, Offset, Count, addrspace::Global, P2,
                                 factory.componentOrSelf(P, 4), Counter);
    I->flags |= PXIF_MaskedStore;
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  case addrspace::Private: {
    uint32_t Size = getPXDataTypeSize(D->dataType);
    uint32_t Bytes = Count * Size;
    uint32_t At = Offset * Size;
    if (Bytes > 4) {
      for (uint32_t I = 0; I < Count; ++I)
        moveInto(insts, privateArrayElement(P, D->dataType, At + 4 * I),
                 factory.componentOrSelf(D, I));
      return;
    }
    const PXOperand *Mask = immU(factory, lowBytesMask(Bytes));
    // With the pointer a multiple of four, the byte position inside the word depends on At alone,
    // so the shift can be an immediate. At offsets that are themselves multiples of four, one move
    // in D's own type is enough.
    if (Align >= 4) {
      if (At % 4 == 0) {
        moveInto(insts, privateArrayElement(P, D->dataType, At), D);
        return;
      }
      const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
      moveInto(insts, privateArrayElement(P, PXDT_UInt32, At), Q);
      uint32_t Shift = (At % 4) * 8;
      // A piece that ends at the top of its word needs no mask, because the shift right already
      // fills the upper bits with zeros. Two bytes at At 2 shift by 16, and 16 + 16 = 32; one byte
      // at At 1 shifts by 8 and still has to be masked.
      if (Shift + 8 * Bytes == 32) {
        emitInto(insts, PXMemOp_ShiftRight, {Q, immU(factory, Shift)}, D);
        return;
      }
      emitInto(insts, PXMemOp_ShiftRight, {Q, immU(factory, Shift)}, Q);
      emitInto(insts, PXMemOp_And, {Q, Mask}, D);
      return;
    }
    // The byte position inside the word is known only at run time.
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
    // The whole word is fetched first, then the low two bits of the address plus At give the bit
    // shift. With Low 5 and At 1 the position is 6 & 3 = 2, so the word is shifted by 16 bits.
    // Only one word is read, so the piece must not cross a word boundary; a piece no larger than
    // its alignment cannot.
    moveInto(insts, privateArrayElement(P, PXDT_UInt32, At), Q);
    const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
    const PXOperand *Low = factory.componentOrSelf(P, 0);
    if (At != 0) {
      emitInto(insts, PXMemOp_Add, {Low, immU(factory, At)}, R);
      emitInto(insts, PXMemOp_And, {R, immU(factory, 3)}, R);
    } else {
      emitInto(insts, PXMemOp_And, {Low, immU(factory, 3)}, R);
    }
    const PXOperand *S = factory.newTempOperand(PXDT_UInt32, 1);
    emitInto(insts, PXMemOp_ShiftLeft, {R, immU(factory, 3)}, S);
    emitInto(insts, PXMemOp_ShiftRight, {Q, S}, Q);
    emitInto(insts, PXMemOp_And, {Q, Mask}, D);
    return;
  }
  case addrspace::Local: {
    const PXOperand *Buffer = localBufferFor(Pointer);
    uint32_t Size = getPXDataTypeSize(D->dataType);
    // Local memory takes the load in D's own type when the alignment covers a full element.
    // Otherwise the alignment is 1 or 2, and the same registers are viewed as narrow pieces: four
    // bytes at alignment 1 become four PXDT_UInt8 pieces in one component of D.
    if (Align >= 4 || Size <= Align) {
      emitOp327(Buffer, P, Offset, Count, PXMO_NotAtomic, PXMS_SingleThread)->destination = D;
      return;
    }
    uint32_t Bytes = getAccessSize(L->getType(), Align);
    uint32_t Narrow = Align == 1 ? PXDT_UInt8 : PXDT_UInt16;
    const PXOperand *V = factory.withDataType(factory.viewWithCount(D, (Bytes + 3) / 4, 0), Narrow);
    uint32_t Pieces = static_cast<uint32_t>((Bytes + Align - 1) / Align);
    emitOp327(Buffer, P, Offset, Pieces, PXMO_NotAtomic, PXMS_SingleThread)->destination = V;
    return;
  }
  case addrspace::Generic: {
    // The instruction takes the high and low address words as separate operands. A pointer with a
    // single component, or an immediate one, has no high word to give, so zero is passed for it.
    const PXOperand *Lo = factory.componentOrSelf(P, 0);
    const PXOperand *Hi = P->componentCount >= 2 && !P->isImmediate()
                              ? factory.getComponentOperand(P, 1)
                              : immU(factory, 0);
    PXInst *I = insts.appendInst(PXMemOp_GenericLoad, {Hi, Lo, immU(factory, Count)}, 0,
                                 getAtomicOrderingCode(L), getSyncScopeCode(L));
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  default: {
    PXInst *I = appendGlobalLoad(P, Offset, Count, AS, nullptr, nullptr, 0);
    applyCacheConfig(I, L);
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  }
}

// Builds each word of D from pieces as wide as the alignment. The first piece of a word is written
// straight into D, replacing the old contents, and the later ones go through a temporary, are
// shifted into place and ORed in, so ascending order matters. Returns the number of bytes read, or
// 0 after reporting an alignment other than 1 or 2.
uint32_t PXMemoryTranslator::loadUnderAligned(const PXOperand *D, const PXOperand *Address,
                                              LoadInst *L) {
  uint32_t Align = static_cast<uint32_t>(L->getAlign().value());
  if (Align != 1 && Align != 2) {
    writer.reportMemoryError("an under-aligned load of alignment " + Twine(Align), L);
    return 0;
  }
  uint32_t Narrow = Align == 1 ? PXDT_UInt8 : PXDT_UInt16;
  uint32_t Bytes = getAccessSize(L->getType(), Align);
  for (uint32_t At = 0; At < Bytes; At += Align) {
    const PXOperand *Word = factory.componentOrSelf(D, At / 4);
    bool FirstOfWord = At % 4 == 0;
    // The piece that fills the top of a word needs no mask, as the shift pushes out anything above
    // it. At alignment 1, byte 3 is shifted by 24, while bytes 0 to 2 are masked first so that
    // stray upper bits cannot spill into their neighbours.
    bool LastOfWord = (At + Align) % 4 == 0 || At + Align >= Bytes;
    const PXOperand *Piece =
        FirstOfWord ? factory.withDataType(Word, Narrow) : factory.newTempOperand(Narrow, 1);
    // loadWords scales its offset by the type of Piece, so the byte offset is divided by the
    // alignment here. Byte 6 at alignment 2 is passed as element 3.
    loadWords(Piece, Address, At / Align, 1, L);
    if (!LastOfWord)
      emitInto(insts, PXMemOp_And, {Piece, immU(factory, lowBytesMask(Align))}, Piece);
    if (!FirstOfWord) {
      const PXOperand *Wide = factory.withDataType(Piece, PXDT_UInt32);
      emitInto(insts, PXMemOp_ShiftLeft, {Wide, immU(factory, 8 * (At % 4))}, Wide);
      const PXOperand *Into = factory.withDataType(Word, PXDT_UInt32);
      emitInto(insts, PXMemOp_Or, {Into, Wide}, Into);
    }
  }
  return Bytes;
}

//===----------------------------------------------------------------------===//
// Loads through pointers that address operands
//===----------------------------------------------------------------------===//

bool PXMemoryTranslator::loadFromUniformBlockBank(const PXOperand *D, const PXOperand *P,
                                                  const PXOperand *B, Value *Base, Value *Pointer) {
  // A false result means Base is no such array and the caller must do the ordinary read. True
  // means the load has been dealt with, and that includes the case where an error was reported, so
  // the caller must emit nothing more.
  UniformBlockArrayBanks Banks;
  const GlobalVariable *G = writer.getUniformBlockBankArray(Base, Banks);
  if (!G)
    return false;
  // P holds the words into the element; the array index picks the bank.
  Value *Index = indexPastObject(Pointer, G);
  // An address that reaches the array other than by an index past G (a
  // pointer chosen among several) names no bank that could be read.
  if (!Index && Pointer->stripPointerCasts() != G) {
    writer.reportMemoryError("a load from an array of uniform blocks at an unknown element",
                             dyn_cast<Instruction>(Pointer));
    return true;
  }
  auto *Constant = dyn_cast_or_null<ConstantInt>(Index);
  if (!Index || Constant) {
    // No index past the array means element 0. With a first bank of 3 and four elements, element 2
    // is read from bank 5. An element beyond the array leaves B as it was passed, so no bank past
    // the last one is ever named.
    const uint64_t Element = Constant ? Constant->getZExtValue() : 0;
    if (Element < Banks.elements)
      B = factory.withBank(B, static_cast<uint8_t>(Banks.firstBank + Element));
    for (uint32_t I = 0; I < D->componentCount; ++I)
      moveInto(insts, getBufferElementOperand(B, P, I, D->dataType, 1, 1),
               factory.componentOrSelf(D, I));
    return true;
  }
  // A dynamically uniform index reads through the constant-buffer-by-index
  // load, from the bank of element 0 on.
  const PXOperand *Selector = factory.componentOrSelf(writer.getOperand(Index), 0);
  // B is not moved to another bank here; the selector carries the element number instead. Each
  // component of D takes an instruction of its own, all with the same selector.
  for (uint32_t I = 0; I < D->componentCount; ++I)
    insts
        .appendPlain(PXMemOp_SelectConstantBuffer,
                     {getBufferElementOperand(B, P, I, D->dataType, 1, 1), Selector})
        ->destination = factory.componentOrSelf(D, I);
  return true;
}

// Handles pointers whose target is an operand rather than a memory address, so a load becomes one
// move for each component of D. The address space decides how P is turned into a source operand.
void PXMemoryTranslator::loadThroughOperandPointer(const PXOperand *D, const PXOperand *P,
                                                   LoadInst *L) {
  uint32_t DT = D->dataType;
  uint32_t N = D->componentCount;
  Value *Pointer = L->getPointerOperand();
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  switch (AS) {
  case addrspace::Local:
    for (uint32_t I = 0; I < N; ++I)
      moveInto(insts, getLocalMemoryOperand(P, I, DT, 1, Pointer), factory.componentOrSelf(D, I));
    return;
  case addrspace::Private: {
    Type *Loaded = L->getType();
    uint32_t Size = getAccessSize(Loaded, L->getAlign().value());
    if (hasSubDwordElements(Loaded)) {
      // Narrow elements cannot be moved one by one out of a word array, so the raw words go into
      // the temporary R and unpackAggregate spreads them over D. An array of six i8 is read as two
      // words, at bytes 0 and 4. If D's type is as wide as the packed one, R takes D's type.
      uint32_t Packed = packedWordType(Size);
      if (Packed != DT && getPXDataTypeSize(Packed) == getPXDataTypeSize(DT))
        Packed = DT;
      uint32_t PackedSize = getPXDataTypeSize(Packed);
      const PXOperand *R = factory.newTempOperand(Packed, (Size + PackedSize - 1) / PackedSize);
      for (uint32_t I = 0; I < R->componentCount; ++I)
        moveInto(insts, privateArrayElement(P, Packed, 4 * I), factory.componentOrSelf(R, I));
      unpackAggregate(R, D, Loaded);
      return;
    }
    for (uint32_t I = 0; I < N; ++I)
      moveInto(insts, privateArrayElement(P, DT, 4 * I), factory.componentOrSelf(D, I));
    return;
  }
  case addrspace::Constant:
  case addrspace::Resource:
  case addrspace::VertexInput:
  case addrspace::VertexOutput:
  case addrspace::FragmentInput:
  case addrspace::FragmentOutput:
  case addrspace::TessControlInput:
  case addrspace::TessControlOutput:
  case addrspace::TessEvalInput:
  case addrspace::PatchOutput:
  case addrspace::PatchInput:
  case addrspace::FragmentInOut:
  case addrspace::ComputeInput:
  case addrspace::SubroutineUniform:
  case addrspace::SharedBuiltIn: {
    // The base object supplies the operand to read, and P only the position within it. A null base
    // is never looked up, and both a missing base and a base without an operand end in the same
    // error.
    Value *Base = writer.getMemoryInfo().getBaseObject(Pointer);
    const PXOperand *B = Base ? writer.kernelMemory().findGlobalOperand(Base) : nullptr;
    if (!B) {
      writer.reportMemoryError("a load through a pointer of no known base", L);
      return;
    }
    // The bank array has to be tried before the plain read below, which uses B as it stands and
    // would take no account of the array index.
    if (loadFromUniformBlockBank(D, P, B, Base, Pointer))
      return;
    for (uint32_t I = 0; I < N; ++I)
      moveInto(insts, getBufferElementOperand(B, P, I, DT, 1, 1), factory.componentOrSelf(D, I));
    return;
  }
  case addrspace::Generic: {
    // The space is known only at run time, so a switch on component 2 of P picks the read: case 3
    // for local memory, case 0 for private. Components 0 and 1 give the one-word address Q ahead
    // of the switch, as both cases use it. A case is emitted only for a space the pointer analysis
    // says the pointer may have.
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1, Pointer);
    insts.appendOp4(factory.componentOrSelf(P, 0), factory.componentOrSelf(P, 1))->destination = Q;
    PointerSpaces Spaces = writer.getMemoryInfo().getPointerSpaces(Pointer);
    insts.appendOp161(factory.componentOrSelf(P, 2));
    insts.appendOp(PXMemOp_SwitchBegin, PXMO_NotAtomic, PXMS_System);
    if (Spaces & PSF_Local) {
      insts.appendOp162(immU(factory, 3));
      for (uint32_t I = 0; I < N; ++I)
        moveInto(insts, getLocalMemoryOperand(Q, I, DT, 1, Pointer), factory.componentOrSelf(D, I));
      insts.appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    if (Spaces & PSF_Private) {
      insts.appendOp162(immU(factory, 0));
      for (uint32_t I = 0; I < N; ++I)
        moveInto(insts, privateArrayElement(Q, DT, 4 * I), factory.componentOrSelf(D, I));
      insts.appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    insts.appendOp(PXMemOp_SwitchEnd, PXMO_NotAtomic, PXMS_System);
    return;
  }
  default:
    writer.reportMemoryError("a load through an operand pointer of address space " + Twine(AS), L);
    return;
  }
}

//===----------------------------------------------------------------------===//
// Unpacking narrow elements
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::unpackScalar(const PXOperand *X, const PXOperand *Y, uint32_t O,
                                      uint32_t E, uint32_t Size, uint32_t Count) {
  // O is a byte offset into X and E a component index in Y. Elements of four bytes or more are
  // copied as Count whole words; narrower ones are extracted singly and Count plays no part.
  if (Size >= 4) {
    for (uint32_t I = 0; I < Count; ++I)
      moveInto(insts, factory.componentOrSelf(X, (O + 4 * I) / 4),
               factory.componentOrSelf(Y, E + I));
    return;
  }
  // Two bytes at O 6 come from component 1 with a shift of 16, which reaches the top of the word
  // and needs no mask. One byte at O 5 comes from component 1 with a shift of 8 and is then
  // masked.
  uint32_t Shift = (O % 4) * 8;
  const PXOperand *Into = factory.componentOrSelf(Y, E);
  emitInto(insts, PXMemOp_ShiftRight, {factory.componentOrSelf(X, O / 4), immU(factory, Shift)},
           Into);
  if (Shift + 8 * Size != 32)
    emitInto(insts, PXMemOp_And, {Into, immU(factory, lowBytesMask(Size))}, Into);
}

// O and E are cursors shared through the recursion, O in bytes of X and E in components of Y. They
// advance at different rates, because a narrow element takes one or two bytes of X but a whole
// component of Y.
void PXMemoryTranslator::unpackSequence(const PXOperand *X, const PXOperand *Y, Type *T,
                                        uint32_t &O, uint32_t &E) {
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  Type *Element = T->isArrayTy() ? T->getArrayElementType() : cast<VectorType>(T)->getElementType();
  uint64_t Length =
      T->isArrayTy() ? T->getArrayNumElements() : cast<FixedVectorType>(T)->getNumElements();
  if (!Element->isIntegerTy() && !Element->isFloatingPointTy()) {
    for (uint64_t I = 0; I < Length; ++I) {
      uint32_t Start = O;
      uint32_t StartE = E;
      if (Element->isStructTy())
        unpackStruct(X, Y, Element, O, E);
      else if (Element->isArrayTy() || Element->isVectorTy())
        unpackSequence(X, Y, Element, O, E);
      else
        unpackScalar(X, Y, O, E, 4, 1);
      // Both cursors are set from the start of the element, whatever the nested call left in them.
      // For a struct of an i32 and an i8 with an allocated size of 8, the nested call stops at
      // byte 5 and the next element still begins at byte 8, past the tail padding.
      O = Start + static_cast<uint32_t>(TSI.getAllocSize(Element));
      E = StartE + TSI.getNumDwords(Element);
    }
    return;
  }
  uint32_t Bytes = static_cast<uint32_t>(TSI.getAllocSize(Element));
  uint32_t Words = static_cast<uint32_t>((TSI.getAllocSize(T) + 3) / 4);
  // Wide elements lie in X just as they do in Y, so the whole sequence is copied as one run of
  // words. An array of three 8-byte elements is 24 bytes, hence six moves from a single call.
  if (Bytes >= 4) {
    unpackScalar(X, Y, O, E, Bytes, Words);
    O += 4 * Words;
    E += Words;
    return;
  }
  for (uint64_t I = 0; I < Length; ++I) {
    unpackScalar(X, Y, O, E, Bytes, 1);
    O += Bytes;
    ++E;
  }
}

void PXMemoryTranslator::unpackStruct(const PXOperand *X, const PXOperand *Y, Type *T, uint32_t &O,
                                      uint32_t &E) {
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  auto *ST = cast<StructType>(T);
  for (Type *Member : ST->elements()) {
    // O is rounded up to the member's alignment to step over padding: after an i8, O is 1, and an
    // i32 that follows is read from (1 + 3) / 4 * 4 = 4. Packed structs have no padding, so there
    // O stays where the last member ended.
    if (!ST->isPacked()) {
      uint32_t Align = static_cast<uint32_t>(TSI.getABIAlignment(Member));
      O = (O + Align - 1) / Align * Align;
    }
    uint32_t StartE = E;
    if (Member->isStructTy()) {
      unpackStruct(X, Y, Member, O, E);
    } else if (Member->isArrayTy() || Member->isVectorTy()) {
      unpackSequence(X, Y, Member, O, E);
    } else {
      uint32_t Bytes = static_cast<uint32_t>(TSI.getDataLayout().getTypeSizeInBits(Member) / 8);
      unpackScalar(X, Y, O, E, Bytes, TSI.getNumDwords(Member));
      O += Bytes;
    }
    // The step in Y is the member's dword count, measured from where the member began, so what the
    // nested calls did to E does not matter.
    E = StartE + TSI.getNumDwords(Member);
  }
}

// Spreads the raw bytes held in X over the components of Y, with both cursors starting at 0. For a
// struct, Y is viewed with X's data type, as its members may differ in type and the pieces are
// moved as plain bits.
void PXMemoryTranslator::unpackAggregate(const PXOperand *X, const PXOperand *Y, Type *T) {
  uint32_t O = 0;
  uint32_t E = 0;
  if (T->isArrayTy() || T->isVectorTy()) {
    unpackSequence(X, Y, T, O, E);
  } else if (T->isStructTy()) {
    unpackStruct(X, factory.withDataType(Y, X->dataType), T, O, E);
  } else {
    unpackScalar(X, Y, 0, 0, static_cast<uint32_t>(writer.getTypeSizeInfo().getAllocSize(T)), 1);
  }
}

//===----------------------------------------------------------------------===//
// The load translator
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateLoad(LoadInst *L) {
  // The order of the tests decides which translator gets the load, as each one returns. The
  // special address spaces and shader stages come first, then atomics, then pointers to operand
  // storage; what remains is read by address through loadWords or loadUnderAligned.
  int Stage = writer.kernelMemory().getShaderStage();
  Value *Pointer = L->getPointerOperand();
  const PXOperand *P = writer.getOperand(Pointer);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  bool StageWithPatches = Stage == Stage_Geometry || Stage == Stage_TessellationControl ||
                          Stage == Stage_TessellationEvaluation;

  if (writer.getAPIKind() == API_Vulkan && AS == addrspace::OutputControlPoints)
    return translateVulkanSpaceAccess(L);
  if (writer.getAPIKind() == API_GLSL && L->getType()->isPointerTy() &&
      P->pointerClass == PXPC_OperandStorage &&
      getPointerAddressSpace(L->getType()) != addrspace::Global) {
    // No instruction is emitted: the loaded pointer simply shares P's operand, and its users
    // address through that. Pointers to global memory are excluded and go on to be loaded as
    // values.
    writer.bindValueToOperand(L, P);
    return;
  }
  if (AS == addrspace::TessEvalInput)
    return translateControlPointAccess(L);
  if (StageWithPatches) {
    // This is a range test on address space numbers, so it holds only while the spaces from
    // InputControlPoints to StageInputs stay contiguous.
    if (writer.getAPIKind() == API_Vulkan && AS >= addrspace::InputControlPoints &&
        AS <= addrspace::StageInputs)
      return translateVulkanSpaceAccess(L);
    if (AS == addrspace::Wide)
      return translateControlPointAccess(L);
  }
  if (AS == addrspace::WordAddressed)
    return translateSpace37Access(L);
  // Loads from the Buffer space take the atomic path even when they are not atomic.
  if (L->isAtomic() || AS == addrspace::Buffer)
    return translateAtomicLoad(L);

  const PXOperand *D = writer.getOperand(L);
  if (AS != addrspace::FragmentInput)
    D = factory.widenHalfView(D, L);
  if (P->pointerClass == PXPC_OperandStorage) {
    // A constant pointer that names no placed variable (one loaded from
    // memory) is an address in memory after all.
    Value *Base =
        AS == addrspace::Constant ? writer.getMemoryInfo().getBaseObject(Pointer) : nullptr;
    // Spaces other than Constant need no base check here, as loadThroughOperandPointer reports
    // what it cannot resolve. A Constant pointer without a placed base falls through to the load
    // by address below.
    if (AS != addrspace::Constant || (Base && writer.kernelMemory().findGlobalOperand(Base)))
      return loadThroughOperandPointer(D, P, L);
  }

  uint64_t Align = L->getAlign().value();
  Type *Loaded = L->getType();
  uint32_t Size = getAccessSize(Loaded, Align);
  const PXOperand *X = D;
  bool Packed = hasSubDwordElements(Loaded);
  // Narrow elements are loaded as raw words into a temporary X and unpacked at the end, because D
  // gives each element a component of its own. An array of two i16 is one 32-bit word in X but two
  // components in D.
  if (Packed) {
    uint32_t Narrow = packedWordType(Size);
    if (Narrow != D->dataType && getPXDataTypeSize(Narrow) == getPXDataTypeSize(D->dataType))
      Narrow = D->dataType;
    uint32_t NarrowSize = getPXDataTypeSize(Narrow);
    X = factory.newTempOperand(Narrow, (Size + NarrowSize - 1) / NarrowSize);
  }
  uint32_t Unit = getPXDataTypeSize(X->dataType);
  // The unit is the divisor just below, so a type of size zero has to be turned away first.
  if (Unit == 0) {
    writer.reportMemoryError("a load of a value without a data type", L);
    return;
  }
  uint32_t Count = (Size + Unit - 1) / Unit;
  // Splitting is needed only when one unit is wider than the alignment: a 32-bit value at
  // alignment 2 in private memory is read as two halves. Local memory is left out because
  // loadWords makes its own narrow pieces there.
  if (Align < 4 && Align < Unit && AS != addrspace::Global && AS != addrspace::Local)
    loadUnderAligned(X, P, L);
  else
    loadWords(X, P, 0, Count, L);
  if (Packed)
    unpackAggregate(X, D, Loaded);
}

} // namespace pxc
