//===- PXStores.cpp - Stores and the special address spaces ---------------===//
//
// A store goes by its pointer: pointers that address operands (private
// register arrays, local elements, registers of module variables) become
// moves into element operands; pointers into memory become the store
// instruction of their address space, split into pieces where the
// alignment or the element width asks for it. Private memory is written a
// word at a time, narrow data merged into its word with masks.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXMemoryTranslator.h"

#include "llvmcompat/TypedPointers.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXMemoryEmit.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Opcodes of the special address spaces.
enum PXSpecialSpaceOpcode : uint32_t {
  PXSpaceOp_StageInput = 210,
  PXSpaceOp_ControlPointLoad = 284,
  PXSpaceOp_InputControlPointLoad = 288,
  PXSpaceOp_OutputControlPointLoad = 289,
  PXSpaceOp_OutputControlPointStore = 290,
  PXSpaceOp_Space37Load = 348,
  PXSpaceOp_Space37Store = 349,
};

unsigned storeAddressSpace(const StoreInst *S) {
  Type *T = S->getPointerOperand()->getType();
  // A store through a vector of pointers takes the space of the element type.
  if (auto *VT = dyn_cast<VectorType>(T))
    T = VT->getElementType();
  return getPointerAddressSpace(T);
}

// A three-element vector whose slots the type sizes round up to four
// counts three elements' slots.
uint32_t storedSlotCount(Type *T, const TypeSizeInfo &TSI) {
  uint32_t Slots = TSI.getNumDwords(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    if (VT->getNumElements() == 3 && Slots % 4 == 0)
      Slots = Slots / 4 * 3;
  return Slots;
}

// The words a store of V writes. A constant of one repeated word is a
// single immediate of one component that every lane reads: the stored type
// says how many words it fills.
uint32_t storedWords(const StoreInst *S, const PXOperand *V, const TypeSizeInfo &TSI) {
  return V->isImmediate() ? storedSlotCount(S->getValueOperand()->getType(), TSI)
                          : V->componentCount;
}

} // namespace

//===----------------------------------------------------------------------===//
// The store emitter of all address spaces
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::storePrivateWord(const PXOperand *Address, const PXOperand *Data,
                                          uint32_t Bytes, uint32_t ByteOffset, uint64_t Alignment) {
  // Writes up to four bytes into one word of a private array. A whole aligned word is a plain
  // move; narrower data is merged so the word's other bytes survive. The caller must ensure that
  // the bytes do not cross into the next word, since only this one is read and written.
  const PXOperand *Word = privateArrayElement(Address, PXDT_UInt32, ByteOffset);
  if (Bytes >= 4 && Alignment >= 4 && ByteOffset % 4 == 0) {
    moveInto(insts, factory.withDataType(Data, PXDT_UInt32), Word);
    return;
  }
  uint32_t Mask = lowBytesMask(Bytes);
  // A fresh temporary, because the run-time path below shifts it in place and the caller's data
  // must stay unchanged.
  const PXOperand *Masked = factory.newTempOperand(PXDT_UInt32, 1);
  if (Mask == 0xFFFFFFFFu)
    moveInto(insts, factory.withDataType(Data, PXDT_UInt32), Masked);
  else
    emitInto(insts, PXMemOp_And, {factory.withDataType(Data, PXDT_UInt32), immU(factory, Mask)},
             Masked);
  if (Alignment >= 4 && ByteOffset % 4 == 0) {
    // The data sits at the start of the word, so clearing the low bytes and merging the masked
    // data is enough; no shift is needed.
    emitInto(insts, PXMemOp_And, {Word, immU(factory, ~Mask)}, Word);
    emitInto(insts, PXMemOp_Or, {Word, Masked}, Word);
    return;
  }
  // The byte position inside the word is known only at run time.
  const PXOperand *Position = factory.newTempOperand(PXDT_UInt32, 1);
  // The low part of the address plus the fixed byte offset decides the position; only its last two
  // bits matter.
  const PXOperand *Low = factory.componentOrSelf(Address, 0);
  if (ByteOffset != 0) {
    emitInto(insts, PXMemOp_Add, {Low, immU(factory, ByteOffset)}, Position);
    Low = Position;
  }
  emitInto(insts, PXMemOp_And, {Low, immU(factory, 3)}, Position);
  const PXOperand *Shift = factory.newTempOperand(PXDT_UInt32, 1);
  // Turns the byte position into a bit count. For two bytes at position 2 the shift is 16, the
  // shifted mask 0xFFFF0000, and Keep becomes 0x0000FFFF.
  emitInto(insts, PXMemOp_ShiftLeft, {Position, immU(factory, 3)}, Shift);
  const PXOperand *Keep = factory.newTempOperand(PXDT_UInt32, 1);
  emitInto(insts, PXMemOp_ShiftLeft, {immU(factory, Mask), Shift}, Keep);
  // Inverting must follow the shift: shifting an already inverted mask would bring in zeros at the
  // bottom and wipe the bytes below the data.
  emitInto(insts, PXMemOp_Not, {Keep}, Keep);
  const PXOperand *Kept = factory.newTempOperand(PXDT_UInt32, 1);
  // The merge is built in temporaries, so the array word is written only once, by the final Or.
  emitInto(insts, PXMemOp_And, {Word, Keep}, Kept);
  emitInto(insts, PXMemOp_ShiftLeft, {Masked, Shift}, Masked);
  emitInto(insts, PXMemOp_Or, {Kept, Masked}, Word);
}

// Stores N elements of V's data type at address A, moved on by E elements. E counts elements, not
// bytes: it is scaled by the element size F, so a caller that changes the data type must change E
// to match.
void PXMemoryTranslator::emitStore(const PXOperand *V, const PXOperand *A, uint32_t N, StoreInst *S,
                                   uint32_t E) {
  uint32_t F = getPXDataTypeSize(V->dataType);
  if (F == 0) {
    writer.reportMemoryError("a store of a value without a data type", S);
    return;
  }
  // Elements narrower than a word are stored one by one through recursion. Four bytes at E = 0
  // become single stores with E = 0, 1, 2 and 3. Past this point, N above 1 implies elements of at
  // least four bytes.
  if (N >= 2 && F < 4) {
    for (uint32_t I = 0; I < N; ++I)
      emitStore(factory.componentOrSelf(V, I), A, 1, S, E + I);
    return;
  }
  unsigned AS = storeAddressSpace(S);
  uint64_t Align = S->getAlign().value();
  bool Volatile = S->isVolatile();
  unsigned Order = getAtomicOrderingCode(S);
  unsigned Scope = getSyncScopeCode(S);

  const PXOperand *P = A;
  // Private memory is left out because its offset goes into the array element below as the
  // constant M. The other spaces need a new address, built in a temporary so that A stays valid
  // for the caller's next pieces.
  if (E != 0 && AS != addrspace::Private) {
    bool Pair = !A->isImmediate() && A->componentCount >= 2;
    const PXOperand *T = factory.newTempOperand(A->dataType, Pair ? A->componentCount : 1);
    // The addition writes only the first two components. Any further ones, such as the descriptor
    // parts read below, are copied beforehand or they would be unset in T.
    if (Pair && A->componentCount > 2)
      moveInto(insts, A, T);
    PXInst *Add = emitAddressArithmetic(Pair ? factory.viewWithCount(A, 2, 0) : A, immU(factory, E),
                                        immU(factory, F));
    PXDestinationSetter(Add, writer).set(Pair ? factory.viewWithCount(T, 2, 0) : T);
    P = T;
  }

  switch (AS) {
  case addrspace::Generic: {
    // The address goes in with component 1 ahead of component 0.
    PXInst *I = insts.appendInst(
        PXMemOp_GenericStore,
        {factory.componentOrSelf(P, 1), factory.componentOrSelf(P, 0), immU(factory, N), V}, 0,
        Order, Scope);
    if (Volatile)
      I->flags |= PXIF_Volatile;
    writer.kernelMemory().noteGlobalMemoryUse();
    return;
  }
  case addrspace::Local: {
    // Data that itself lies in local memory is first loaded into a temporary, so the access below
    // reads it from there.
    if (V->registerKind == PXRK_LocalMemory) {
      const PXOperand *T = factory.newTempOperand(V->dataType, V->componentCount);
      moveInto(insts, V, T);
      V = T;
    }
    // Under-aligned data is relabelled as narrower elements instead of being split. One 4-byte
    // element aligned to 2 becomes N = 2 of UInt16 over one component. The view must be taken
    // before N changes, since its size comes from the old N.
    if (Align < 4 && Align < F) {
      V = factory.viewWithCount(V, (N * F + 3) / 4, 0);
      N = static_cast<uint32_t>(N * F / Align);
      V = factory.withDataType(V, Align == 1 ? PXDT_UInt8 : PXDT_UInt16);
    }
    PXInst *I = insts.appendInst(
        PXMemOp_LocalAccess, {V, factory.componentOrSelf(P, 0), immU(factory, N)}, 0, Order, Scope);
    // The local buffer is the destination and the data the first source, which marks this access
    // as a store.
    I->destination = localBufferFor(S->getPointerOperand());
    return;
  }
  case addrspace::Descriptor: {
    // The number is drawn for each emitted store, so a value split into pieces draws one per
    // piece.
    uint32_t Counter = writer.kernelMemory().nextDescriptorStore();
    // The address is read in three parts: components 0 and 1, components 2 and 3, and component 4.
    emitBufferStore(factory.viewWithCount(factory.componentOrSelf(P, 0), 2, 0), V, N, AS, Volatile,
                    factory.viewWithCount(factory.componentOrSelf(P, 2), 2, 0),
                    factory.componentOrSelf(P, 4), Counter);
    return;
  }
  case addrspace::Private:
    break;
  default: {
    PXInst *I = emitBufferStore(P, V, N, AS, Volatile);
    applyCacheConfig(I, S);
    return;
  }
  }

  // Private memory, a word at a time.
  uint32_t M = E * F;
  uint32_t Bytes = N * F;
  if (Bytes > 4) {
    for (uint32_t I = 0; I < N; ++I)
      moveInto(insts, factory.componentOrSelf(V, I),
               privateArrayElement(A, V->dataType, M + 4 * I));
    return;
  }
  // A full aligned word keeps the data type of V, where storePrivateWord would relabel it as
  // UInt32.
  if (Bytes == 4 && Align >= 4 && M % 4 == 0) {
    moveInto(insts, V, privateArrayElement(A, V->dataType, M));
    return;
  }
  // Bytes that may cross into the next word are written piece by piece, each
  // piece no wider than the alignment, so none crosses.
  uint32_t Piece = static_cast<uint32_t>(std::min<uint64_t>(Align, 4));
  bool PositionKnown = Align >= 4 && M % 4 == 0;
  // One merge suffices when the place in the word is fixed, or when the data is no wider than its
  // alignment and so cannot cross a word. Otherwise the alignment is 1 or 2 from here on.
  if (PositionKnown || Bytes <= Piece) {
    storePrivateWord(A, V, Bytes, M, Align);
    return;
  }
  const PXOperand *Whole = factory.withDataType(factory.componentOrSelf(V, 0), PXDT_UInt32);
  // Four bytes aligned to 2 give two pieces: the word itself at offset 0, then the word shifted
  // right by 16 at offset 2. Bits above each piece need no clearing here, since storePrivateWord
  // masks them.
  for (uint32_t At = 0; At < Bytes; At += Piece) {
    const PXOperand *Part = Whole;
    if (At != 0) {
      Part = factory.newTempOperand(PXDT_UInt32, 1);
      emitInto(insts, PXMemOp_ShiftRight, {Whole, immU(factory, 8 * At)}, Part);
    }
    storePrivateWord(A, Part, Piece, M + At, Align);
  }
}

// Packs the elements of X, one per component, into the words of Y, lowest element in the lowest
// bits. Returns the number of words written, or 0 after an error. Y must have room for the element
// bytes rounded up to whole words.
uint32_t PXMemoryTranslator::packSubDwordElements(const PXOperand *X, const PXOperand *Y,
                                                  Type *VecType) {
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  Type *Element = VecType->getScalarType();
  uint32_t Size = static_cast<uint32_t>(TSI.getAllocSize(Element));
  uint32_t Length = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(VecType))
    Length = VT->getNumElements();
  if (Size == 0 || Size > 4) {
    writer.reportInternalError("sub-word packing of elements of " + Twine(Size) + " bytes");
    return 0;
  }
  uint32_t Total = Size * Length;
  uint32_t Words = (Total + 3) / 4;
  // Four i8 elements make one word with four per word. Three i16 elements take 6 bytes, so two
  // words with two per word, and the second word holds a single element.
  uint32_t PerWord = Words == 1 ? Length : 4 / Size;
  const PXOperand *Mask = immU(factory, lowBytesMask(Size));
  uint32_t Next = 0;
  for (uint32_t W = 0; W < Words; ++W) {
    const PXOperand *Word = factory.componentOrSelf(Y, W);
    for (uint32_t K = 0; K < PerWord && Next < Length; ++K, ++Next) {
      const PXOperand *Source = factory.componentOrSelf(X, Next);
      // The first element of a word overwrites it and the later ones are merged in with Or, so no
      // word has to be cleared beforehand and the order must stay.
      if (K == 0) {
        if (Size == 4)
          moveInto(insts, Source, Word);
        else
          emitInto(insts, PXMemOp_And, {Source, Mask}, Word);
        continue;
      }
      const PXOperand *T = factory.newTempOperand(Y->dataType, 1);
      // Masking before the shift keeps stray upper bits of the source out of the neighbouring
      // elements. The temporary leaves X unchanged.
      emitInto(insts, PXMemOp_And, {Source, Mask}, T);
      emitInto(insts, PXMemOp_ShiftLeft, {T, factory.getRegisterOperand(8 * Size * K, PXDT_Int32)},
               T);
      emitInto(insts, PXMemOp_Or, {Word, T}, Word);
    }
  }
  return Words;
}

//===----------------------------------------------------------------------===//
// The store translator
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::storeThroughOperandPointer(StoreInst *S, const PXOperand *PO,
                                                    const PXOperand *VO, unsigned AS) {
  // The pointer names operands, not memory, so the store becomes moves into elements. The address
  // space decides how an element is found: by slot number for local memory, by byte offset for
  // private memory, and through the base object's operand for the rest.
  Value *Pointer = S->getPointerOperand();
  Type *T = S->getValueOperand()->getType();
  uint32_t Count = storedSlotCount(T, writer.getTypeSizeInfo());
  switch (AS) {
  case addrspace::Local:
    for (uint32_t I = 0; I < Count; ++I)
      moveInto(insts, factory.componentOrSelf(VO, I),
               getLocalMemoryOperand(PO, I, VO->dataType, 1, Pointer));
    return;
  case addrspace::Generic: {
    PointerSpaces Spaces = writer.getMemoryInfo().getPointerSpaces(Pointer);
    if (!(Spaces & (PSF_Local | PSF_Private))) {
      // An empty switch would drop the store.
      writer.reportMemoryError("a store through a generic pointer into no local or private memory",
                               S);
      return;
    }
    // Component 2 of the pointer is the switch value: 3 selects the local case and 0 the private
    // one. A case is emitted only for a space the pointer may reach, so a pointer that may reach
    // both gets both and picks at run time.
    insts.appendOp161(factory.componentOrSelf(PO, 2));
    insts.appendOp(PXMemOp_SwitchBegin, PXMO_NotAtomic, PXMS_System);
    if (Spaces & PSF_Local) {
      insts.appendOp162(immU(factory, 3));
      for (uint32_t I = 0; I < Count; ++I)
        moveInto(insts, factory.componentOrSelf(VO, I),
                 getLocalMemoryOperand(PO, I, VO->dataType, 1, Pointer));
      insts.appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    if (Spaces & PSF_Private) {
      insts.appendOp162(immU(factory, 0));
      for (uint32_t I = 0; I < Count; ++I)
        moveInto(insts, factory.componentOrSelf(VO, I),
                 privateArrayElement(PO, VO->dataType, 4 * I));
      insts.appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    insts.appendOp(PXMemOp_SwitchEnd, PXMO_NotAtomic, PXMS_System);
    return;
  }
  case addrspace::Private: {
    uint32_t Bytes = static_cast<uint32_t>(storeSizeOf(T));
    // Narrow elements are packed first because the loop below expects each component of VO to be a
    // full word.
    if (hasSubDwordElements(T)) {
      const PXOperand *Packed = factory.newTempOperand(PXDT_Int32, (Bytes + 3) / 4);
      packSubDwordElements(VO, Packed, T);
      VO = Packed;
    }
    for (uint32_t W = 0; 4 * W < Bytes; ++W) {
      const PXOperand *Element = privateArrayElement(PO, PXDT_UInt32, 4 * W);
      const PXOperand *Data = factory.withDataType(factory.componentOrSelf(VO, W), PXDT_UInt32);
      uint32_t Left = Bytes - 4 * W;
      if (Left >= 4) {
        moveInto(insts, Data, Element);
        continue;
      }
      // The last word may be partly covered. Six bytes fill word 0 and leave two for word 1, whose
      // upper two bytes are kept by the masks.
      uint32_t Mask = lowBytesMask(Left);
      emitInto(insts, PXMemOp_And, {Element, immU(factory, ~Mask)}, Element);
      const PXOperand *Masked = factory.newTempOperand(PXDT_UInt32, 1);
      emitInto(insts, PXMemOp_And, {Data, immU(factory, Mask)}, Masked);
      emitInto(insts, PXMemOp_Or, {Element, Masked}, Element);
    }
    return;
  }
  default: {
    // The operand of the base object must already be known, since the elements are addressed
    // relative to it.
    Value *Base = writer.getMemoryInfo().getBaseObject(Pointer);
    const PXOperand *B = Base ? writer.kernelMemory().findGlobalOperand(Base) : nullptr;
    if (!B) {
      writer.reportMemoryError("a store through a pointer of no known base", S);
      return;
    }
    for (uint32_t I = 0; I < Count; ++I)
      moveInto(insts, factory.componentOrSelf(VO, I),
               getBufferElementOperand(B, PO, I, VO->dataType, 1, 1));
    return;
  }
  }
}

// Packs narrow elements into words where the size allows, then hands the value to emitStore,
// either whole or in pieces as wide as the alignment.
void PXMemoryTranslator::storeToMemory(StoreInst *S, const PXOperand *PO, Value *V,
                                       const PXOperand *VO, unsigned AS) {
  Type *T = V->getType();
  uint32_t Bytes = static_cast<uint32_t>(storeSizeOf(T));
  // One or two bytes, or a multiple of four, fill a single unit or whole words. A vector of three
  // i8, 3 bytes, does not and keeps one element per component.
  if (hasSubDwordElements(T) && (Bytes % 4 == 0 || Bytes < 3)) {
    uint32_t Own = getPXDataTypeSize(VO->dataType);
    uint32_t Packed = Bytes == 1 ? PXDT_Int8 : Bytes == 2 ? PXDT_Int16 : PXDT_Int32;
    // When the packed unit is as wide as the operand's own data type, that type is kept.
    if (Own == getPXDataTypeSize(Packed))
      Packed = VO->dataType;
    uint32_t Size = getPXDataTypeSize(Packed);
    const PXOperand *T2 = factory.newTempOperand(Packed, (Bytes + Size - 1) / Size);
    packSubDwordElements(VO, T2, T);
    VO = T2;
  }
  uint32_t E = getPXDataTypeSize(VO->dataType);
  if (E == 0) {
    writer.reportMemoryError("a store of a value without a data type", S);
    return;
  }
  uint32_t N = (Bytes + E - 1) / E;
  uint64_t Align = S->getAlign().value();
  // A sufficiently aligned value goes out whole. Global and local stores do so at any alignment;
  // emitStore narrows local data on its own.
  if (Align >= E || Align > 3 || AS == addrspace::Global || AS == addrspace::Local) {
    emitStore(VO, PO, N, S, 0);
    return;
  }
  uint32_t Narrow = Align == 1 ? PXDT_UInt8 : PXDT_UInt16;
  // Alignment is 1 or 2 here. An i32 aligned to 1 becomes four byte stores of the word shifted
  // right by 0, 8, 16 and 24 bits.
  for (uint32_t B = 0; B < E * N; B += static_cast<uint32_t>(Align)) {
    const PXOperand *Word = factory.withDataType(factory.componentOrSelf(VO, B / 4), PXDT_UInt32);
    if (B % 4) {
      const PXOperand *Shifted = factory.newTempOperand(PXDT_UInt32, 1);
      emitInto(insts, PXMemOp_ShiftRight, {Word, immU(factory, 8 * (B % 4))}, Shifted);
      Word = Shifted;
    }
    // The index counts narrow pieces, because emitStore multiplies it by the size of the narrow
    // type.
    emitStore(factory.withDataType(Word, Narrow), PO, 1, S, static_cast<uint32_t>(B / Align));
  }
}

// Chooses exactly one route for a store, and the order of the tests matters: the special address
// spaces come first, so even an atomic store to them takes their route. Ordinary stores follow,
// split by whether the pointer addresses operands or memory.
void PXMemoryTranslator::translateStore(StoreInst *S) {
  int Stage = writer.kernelMemory().getShaderStage();
  unsigned AS = storeAddressSpace(S);
  Value *Pointer = S->getPointerOperand();
  Value *V = S->getValueOperand();

  if (writer.getAPIKind() == API_Vulkan && AS == addrspace::OutputControlPoints)
    return translateVulkanSpaceAccess(S);
  if (writer.isGraphics() && AS == addrspace::Wide && Stage == Stage_TessellationControl)
    return translateControlPointAccess(S);
  if (AS == addrspace::WordAddressed)
    return translateSpace37Access(S);

  // Atomic and ordinary buffer stores share this path; it passes the order and scope along, so it
  // stands ahead of the atomic test.
  if (AS == addrspace::Buffer) {
    emitMemoryStore(writer.getOperand(Pointer), writer.getOperand(V),
                    writer.getTypeSizeInfo().getNumDwords(V->getType()), getAtomicOrderingCode(S),
                    getSyncScopeCode(S), true);
    return;
  }
  if (S->isAtomic()) {
    // OpenCL 2.0 atomic stores: the memory path of their space, with their
    // order and scope.
    const PXOperand *PO = writer.getOperand(Pointer);
    const PXOperand *VO = writer.getOperand(V);
    switch (AS) {
    case addrspace::Global:
      emitMemoryStore(PO, VO, writer.getTypeSizeInfo().getNumDwords(V->getType()),
                      getAtomicOrderingCode(S), getSyncScopeCode(S), isWideScopeAtomic(S));
      return;
    case addrspace::Local:
    case addrspace::Generic:
      // A pointer to operand storage has no memory address for the store instruction, so it leaves
      // the switch and is reported as an error.
      if (PO->pointerClass != PXPC_OperandStorage) {
        emitStore(VO, PO, writer.getTypeSizeInfo().getNumDwords(V->getType()), S, 0);
        return;
      }
      break;
    default:
      break;
    }
    writer.reportMemoryError("an atomic store to address space " + Twine(AS), S);
    return;
  }

  const PXOperand *PO = writer.getOperand(Pointer);
  // A shuffle that only pads a vector adds undefined lanes. Storing its source instead lets
  // storeToMemory size the store by the shorter type: three i32 padded to four write 12 bytes, not
  // 16. V must be replaced before its operand is fetched.
  if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(V))
    if (Shuffle->isIdentityWithPadding())
      V = isa<UndefValue>(Shuffle->getOperand(1)) ? Shuffle->getOperand(0) : Shuffle->getOperand(1);
  const PXOperand *VO = writer.getOperand(V);
  if (PO->pointerClass == PXPC_OperandStorage)
    return storeThroughOperandPointer(S, PO, VO, AS);
  storeToMemory(S, PO, V, factory.widenHalfView(VO, V), AS);
}

//===----------------------------------------------------------------------===//
// Special address spaces
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateSpace37Access(Instruction *I) {
  // A store is split into one instruction per word, while a load is a single instruction whose
  // destination takes the whole value.
  if (auto *S = dyn_cast<StoreInst>(I)) {
    const PXOperand *PO = writer.getOperand(S->getPointerOperand());
    const PXOperand *VO = writer.getOperand(S->getValueOperand());
    const uint32_t Words = storedWords(S, VO, writer.getTypeSizeInfo());
    insts.appendPlain(PXSpaceOp_Space37Store,
                      {addressLow(PO), addressHigh(PO, false), factory.componentOrSelf(VO, 0)});
    for (uint32_t C = 1; C < Words; ++C) {
      const PXOperand *T = factory.newTempOperand(PO->dataType, PO->componentCount);
      // Each address is computed from the original pointer, 4 * C bytes on, so no step depends on
      // the one before.
      PXDestinationSetter(emitAddressArithmetic(PO, immU(factory, 4 * C)), writer).set(T);
      insts.appendPlain(PXSpaceOp_Space37Store,
                        {addressLow(T), addressHigh(T, false), factory.componentOrSelf(VO, C)});
    }
    return;
  }
  auto *L = cast<LoadInst>(I);
  const PXOperand *PO = writer.getOperand(L->getPointerOperand());
  emitInto(insts, PXSpaceOp_Space37Load, {addressLow(PO), addressHigh(PO, false)},
           writer.getOperand(L));
}

// The fixed output register is the destination and the value a source. The Count of the
// destination view tells how many components are written.
void PXMemoryTranslator::storeOutputControlPoint(const PXOperand *Address, const PXOperand *Value,
                                                 uint32_t Count) {
  insts
      .appendPlain(PXSpaceOp_OutputControlPointStore,
                   {addressLow(Address), addressHigh(Address, false), Value})
      ->destination =
      factory.viewWithCount(getFixedRegisterOperand(FRP_OutputControlPoints), Count, 0);
}

// Values are not split here, in contrast to translateControlPointAccess. A load picks its opcode
// from the pointer's address space, with the stage input as the fallback.
void PXMemoryTranslator::translateVulkanSpaceAccess(Instruction *I) {
  if (auto *S = dyn_cast<StoreInst>(I)) {
    Value *V = S->getValueOperand();
    storeOutputControlPoint(writer.getOperand(S->getPointerOperand()), writer.getOperand(V),
                            writer.getTypeSizeInfo().getNumDwords(V->getType()));
    return;
  }
  auto *L = cast<LoadInst>(I);
  const PXOperand *PO = writer.getOperand(L->getPointerOperand());
  unsigned AS = getPointerAddressSpace(L->getPointerOperand()->getType());
  uint32_t Opcode = AS == addrspace::InputControlPoints    ? PXSpaceOp_InputControlPointLoad
                    : AS == addrspace::OutputControlPoints ? PXSpaceOp_OutputControlPointLoad
                                                           : PXSpaceOp_StageInput;
  emitInto(insts, Opcode, {addressLow(PO), addressHigh(PO, false)}, writer.getOperand(L));
}

void PXMemoryTranslator::translateControlPointAccess(Instruction *I) {
  Value *Pointer = isa<StoreInst>(I) ? cast<StoreInst>(I)->getPointerOperand()
                                     : cast<LoadInst>(I)->getPointerOperand();
  SmallVector<const Value *, 4> Objects;
  getUnderlyingObjects(Pointer, Objects);
  // The first underlying object alone decides the route: a call to one of the two named functions,
  // or a global variable. Without a known callee neither name matches and the later tests decide.
  const Value *First = Objects.empty() ? nullptr : Objects.front();
  auto *Call = dyn_cast_or_null<CallInst>(First);
  Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  StringRef Name = Callee ? Callee->getName() : StringRef();
  const PXOperand *PO = writer.getOperand(Pointer);
  auto *L = dyn_cast<LoadInst>(I);

  if (L && Name == "VEM::GETICPBASE") {
    const PXOperand *D = writer.getOperand(L);
    if (D->componentCount < 5) {
      emitInto(insts, PXSpaceOp_InputControlPointLoad, {addressLow(PO), addressHigh(PO, false)}, D);
      return;
    }
    uint32_t N = D->componentCount;
    // Eight components go in fours, six in twos and five one at a time, so the pieces always
    // divide N evenly.
    uint32_t Piece = N % 4 == 0 ? 4 : N % 2 ? 1 : 2;
    const PXOperand *Address = PO;
    for (uint32_t C = 0; C < N; C += Piece) {
      emitInto(insts, PXSpaceOp_InputControlPointLoad,
               {addressLow(Address), addressHigh(Address, false)},
               factory.viewWithCount(factory.componentOrSelf(D, C), Piece, 0));
      // The address moves 16 bytes only once four components are done; pieces within a group share
      // it. With six components the pieces at 0 and 2 use the first address and the piece at 4
      // uses the next. No address is computed after the last piece.
      if ((C + Piece) % 4 == 0 && C + Piece < N) {
        const PXOperand *T = factory.newTempOperand(PO->dataType, PO->componentCount);
        PXDestinationSetter(emitAddressArithmetic(Address, immU(factory, 16)), writer).set(T);
        Address = T;
      }
    }
    return;
  }
  if (Name == "VEM::GETOCPBASE") {
    if (L) {
      emitInto(insts, PXSpaceOp_OutputControlPointLoad, {addressLow(PO), addressHigh(PO, false)},
               writer.getOperand(L));
      return;
    }
    storeOutputControlPoints(cast<StoreInst>(I), PO);
    return;
  }
  // Only loads may be based on a global variable; a store that reaches this point falls through to
  // the error.
  if (L && isa_and_nonnull<GlobalVariable>(First)) {
    loadControlPointArray(L, PO);
    return;
  }
  if (L) {
    emitInto(insts, PXSpaceOp_StageInput, {addressLow(PO), addressHigh(PO, false)},
             writer.getOperand(L));
    return;
  }
  writer.reportMemoryError("a store to the control points of no output", I);
}

void PXMemoryTranslator::loadControlPointArray(LoadInst *L, const PXOperand *Address) {
  // The address selects the control point; the array is read a register at
  // a time.
  insts.appendMove(Address)->destination = getFixedRegisterOperand(FRP_ControlPointIndex);
  const PXOperand *D = writer.getOperand(L);
  const PXOperand *Source = getFixedRegisterOperand(FRP_ControlPointSource);
  const PXOperand *Array = getFixedRegisterOperand(FRP_ControlPointBank);
  for (uint32_t Offset = 0; Offset < D->componentCount; Offset += 4) {
    // The last group may be short: six components are read as four and then two. The source view
    // stays four wide and only the destination narrows.
    uint32_t Count = std::min<uint32_t>(D->componentCount - Offset, 4);
    const PXOperand *Group = factory.withDataType(
        factory.viewWithCount(factory.componentOrSelf(Array, Offset), 4, 0), D->dataType);
    insts.appendPlain(PXSpaceOp_ControlPointLoad, {Source, Group})->destination =
        factory.viewWithCount(factory.componentOrSelf(D, Offset), Count, 0);
  }
}

void PXMemoryTranslator::storeOutputControlPoints(StoreInst *S, const PXOperand *Address) {
  const PXOperand *V = writer.getOperand(S->getValueOperand());
  uint32_t N = storedWords(S, V, writer.getTypeSizeInfo());
  if (N < 5) {
    storeOutputControlPoint(Address, V, N);
    return;
  }
  // Larger values go in pieces of four (a multiple of four), one (an odd
  // count) or two components, the address following each piece.
  uint32_t Piece = N % 4 == 0 ? 4 : N % 2 ? 1 : 2;
  // Unlike the input loads, the address moves after every piece, by four bytes per component. Six
  // components go in twos at offsets 0, 8 and 16.
  for (uint32_t C = 0; C < N; C += Piece) {
    // An immediate has a single component that all lanes read, so it serves each piece unchanged.
    const PXOperand *Part =
        V->isImmediate() ? V : factory.viewWithCount(factory.componentOrSelf(V, C), Piece, 0);
    storeOutputControlPoint(Address, Part, 4);
    // Leaving here avoids computing an address that no store would use.
    if (C + Piece >= N)
      break;
    const PXOperand *Next = factory.newTempOperand(Address->dataType, Address->componentCount);
    PXDestinationSetter(emitAddressArithmetic(Address, immU(factory, 4 * Piece)), writer).set(Next);
    Address = Next;
  }
}

} // namespace pxc
