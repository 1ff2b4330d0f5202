//===- PXMemoryServices.cpp - Orders, scopes, addresses and elements ------===//
//
// The services every memory translator shares: the order and scope codes
// of an instruction, the address words of a pointer, address arithmetic,
// the load and store instructions of memory, and the operands of local,
// private and buffer elements.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXSwizzles.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/CacheConfig.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

namespace pxc {

namespace {

bool getInstructionOrdering(const Instruction *I, AtomicOrdering &Order) {
  if (const auto *L = dyn_cast<LoadInst>(I))
    Order = L->getOrdering();
  else if (const auto *S = dyn_cast<StoreInst>(I))
    Order = S->getOrdering();
  else if (const auto *RMW = dyn_cast<AtomicRMWInst>(I))
    Order = RMW->getOrdering();
  else if (const auto *CX = dyn_cast<AtomicCmpXchgInst>(I))
    Order = CX->getSuccessOrdering();
  else
    return false;
  return true;
}

bool getInstructionSyncScope(const Instruction *I, SyncScope::ID &Scope) {
  if (const auto *L = dyn_cast<LoadInst>(I))
    Scope = L->getSyncScopeID();
  else if (const auto *S = dyn_cast<StoreInst>(I))
    Scope = S->getSyncScopeID();
  else if (const auto *RMW = dyn_cast<AtomicRMWInst>(I))
    Scope = RMW->getSyncScopeID();
  else if (const auto *CX = dyn_cast<AtomicCmpXchgInst>(I))
    Scope = CX->getSyncScopeID();
  else if (const auto *F = dyn_cast<FenceInst>(I))
    Scope = F->getSyncScopeID();
  else
    return false;
  return true;
}

// Memory kind of opcode 217 for memory kinds 1..5 (global, constant,
// local, generic, wide address).
uint32_t globalLoadMemoryKind(unsigned Kind) {
  static const uint32_t Kinds[] = {3, 1, 2, 3, 3};
  return Kind >= 1 && Kind <= 5 ? Kinds[Kind - 1] : 0;
}

} // namespace

//===----------------------------------------------------------------------===//
// Orders and scopes
//===----------------------------------------------------------------------===//

unsigned PXFunctionWriter::getAtomicOrderingCode(const Instruction *I) const {
  AtomicOrdering Order;
  if (!I || !getInstructionOrdering(I, Order))
    return PXMO_NotAtomic;
  switch (Order) {
  case AtomicOrdering::NotAtomic:
    return PXMO_NotAtomic;
  case AtomicOrdering::Monotonic:
    return PXMO_Monotonic;
  case AtomicOrdering::Acquire:
    return PXMO_Acquire;
  case AtomicOrdering::Release:
    return PXMO_Release;
  case AtomicOrdering::AcquireRelease:
    return PXMO_AcquireRelease;
  case AtomicOrdering::SequentiallyConsistent:
    return PXMO_SequentiallyConsistent;
  default:
    break;
  }
  reportMemoryError("an unordered atomic access", I);
  return PXMO_Monotonic;
}

unsigned PXFunctionWriter::getSyncScopeCode(const Instruction *I) const {
  SyncScope::ID Scope;
  if (!I || !getInstructionSyncScope(I, Scope))
    return PXMS_System;
  if (Scope == SyncScope::SingleThread)
    return PXMS_SingleThread;
  if (Scope == SyncScope::System)
    return PXMS_System;
  SmallVector<StringRef, 8> Names;
  getContext().getSyncScopeNames(Names);
  StringRef Name = Scope < Names.size() ? Names[Scope] : StringRef();
  if (Name == "work_group")
    return PXMS_WorkGroup;
  if (Name == "all_svm_devices")
    return PXMS_AllSVMDevices;
  return PXMS_AllDevices;
}

bool PXFunctionWriter::isWideScopeAtomic(const Instruction *I) const {
  if (apiKind != API_Vulkan || !I || !I->isAtomic())
    return false;
  unsigned Scope = getSyncScopeCode(I);
  return Scope == PXMS_System || Scope == PXMS_AllSVMDevices || Scope == PXMS_AllDevices;
}

bool PXFunctionWriter::typeHasSubDwordScalar(Type *T) {
  if (auto *AT = dyn_cast<ArrayType>(T))
    return typeHasSubDwordScalar(AT->getElementType());
  if (auto *VT = dyn_cast<VectorType>(T))
    return typeHasSubDwordScalar(VT->getElementType());
  if (auto *ST = dyn_cast<StructType>(T))
    return llvm::any_of(ST->elements(), [](Type *M) { return typeHasSubDwordScalar(M); });
  if (T->isPointerTy())
    return false;
  unsigned Bits = T->getPrimitiveSizeInBits().getFixedSize();
  return Bits % 32 != 0;
}

bool PXFunctionWriter::hasSubDwordElements(Type *T) {
  // The same walk: pointers are whole words, aggregates ask their parts.
  return typeHasSubDwordScalar(T);
}

void PXFunctionWriter::reportMemoryError(const Twine &Construct, const Instruction *I) const {
  const Function *F = I ? I->getFunction() : currentFunction;
  if (F)
    reportInternalError(Construct + " in function \"" + F->getName() + "\"");
  else
    reportInternalError(Construct);
}

//===----------------------------------------------------------------------===//
// Sizes
//===----------------------------------------------------------------------===//

uint64_t PXFunctionWriter::storeSizeOf(Type *T) const {
  uint64_t Size = getTypeSizeInfo().getAllocSize(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    uint64_t Element = getTypeSizeInfo().getAllocSize(VT->getElementType());
    if (VT->getNumElements() == 3 && Element % 4 == 0)
      Size = 3 * Element;
  }
  return Size;
}

uint32_t PXFunctionWriter::getAccessSize(Type *T, uint64_t Alignment) const {
  uint64_t Size = getTypeSizeInfo().getAllocSize(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    uint64_t Element = getTypeSizeInfo().getAllocSize(VT->getElementType());
    if (VT->getNumElements() == 3 && Size == 4 * Element)
      Size = 3 * Element;
  }
  if (Size <= 2)
    return static_cast<uint32_t>(Size);
  uint64_t Granule = std::min<uint64_t>(std::max<uint64_t>(Alignment, 1), 4);
  return static_cast<uint32_t>((Size + Granule - 1) / Granule * Granule);
}

//===----------------------------------------------------------------------===//
// Address words
//===----------------------------------------------------------------------===//

const PXOperand *PXFunctionWriter::addressLow(const PXOperand *P) { return componentOrSelf(P, 0); }

const PXOperand *PXFunctionWriter::addressHigh(const PXOperand *P, bool HighIsZero) {
  if (HighIsZero)
    return immU(*this, 0);
  return componentOrSelf(P, 1);
}

const PXOperand *PXFunctionWriter::intoTemporary(const PXOperand *Op) {
  if (Op->registerKind == PXRK_Temp)
    return Op;
  const PXOperand *T = newTempOperand(Op->dataType, 1);
  // An immediate address stands for its one word.
  const PXOperand *Source = Op->isImmediate() ? getRegisterOperand(Op->registerNumber, Op->dataType)
                                              : componentOrSelf(Op, 0);
  moveInto(*this, Source, T);
  return T;
}

PXInst *PXFunctionWriter::emitAddressArithmetic(const PXOperand *Base, const PXOperand *Offset,
                                                const PXOperand *Scale) {
  bool Scaled = Scale && !(Scale->isImmediate() && Scale->registerNumber == 1);
  if (Base->isImmediate() || Base->componentCount < 2) {
    if (Scaled)
      return list().appendPlain(PXMemOp_MultiplyAdd, {Offset, Scale, Base});
    return list().appendPlain(PXMemOp_Add, {Base, Offset});
  }
  const PXOperand *Lo = getComponentOperand(Base, 0);
  const PXOperand *Hi = getComponentOperand(Base, 1);
  if (Scaled)
    return list().appendPlain(PXMemOp_MultiplyAdd64, {Offset, Scale, Lo, Hi});
  return list().appendPlain(PXMemOp_Add64, {Lo, Hi, Offset});
}

//===----------------------------------------------------------------------===//
// Memory instructions
//===----------------------------------------------------------------------===//

PXInst *PXFunctionWriter::appendGlobalLoad(const PXOperand *P, uint32_t Offset, uint32_t Count,
                                           unsigned AddressSpace, const PXOperand *ExtraA,
                                           const PXOperand *ExtraB, uint32_t Last) {
  // Address space 5 of OpenCL holds 64-bit addresses whatever the pointers.
  bool HighIsZero = pointers32 && !(apiKind == API_OpenCL && AddressSpace == 5);
  const PXOperand *Zero = immU(*this, 0);
  return list().appendPlain(PXMemOp_GlobalLoad,
                            {addressHigh(P, HighIsZero), addressLow(P), immU(*this, Offset),
                             immU(*this, globalLoadMemoryKind(AddressSpace)), immU(*this, Count),
                             ExtraA ? ExtraA : Zero, ExtraB ? ExtraB : Zero, immU(*this, Last)});
}

void PXFunctionWriter::applyCacheConfig(PXInst *Inst, const Instruction *I) {
  if (apiKind != API_OpenCL || !Inst || !I)
    return;
  MDNode *Node = I->getMetadata(CacheConfigMetadata);
  if (!Node || Node->getNumOperands() == 0)
    return;
  if (auto *Word = mdconst::dyn_extract<ConstantInt>(Node->getOperand(0)))
    Inst->memorySemantics |= static_cast<uint32_t>(Word->getZExtValue());
}

PXInst *PXFunctionWriter::emitMemoryLoad(const PXOperand *Address, unsigned Kind, unsigned Order,
                                         unsigned Scope, bool Wide, const PXOperand *LocalBase,
                                         const PXOperand *ExtraA, const PXOperand *ExtraB,
                                         uint32_t Counter) {
  if (Kind == 3)
    return list().appendInst(PXMemOp_LocalAccess,
                             {LocalBase, componentOrSelf(Address, 0), immU(*this, 1)}, 0, Order,
                             Scope);
  getMemoryState().usesGlobalAtomics = true;
  const PXOperand *Zero = immU(*this, 0);
  bool Extra = ExtraA || ExtraB;
  PXInst *I = list().appendInst(PXMemOp_GlobalLoad,
                                {addressHigh(Address, pointers32), addressLow(Address), Zero,
                                 immU(*this, globalLoadMemoryKind(Kind)), immU(*this, 1),
                                 Extra ? ExtraA : Zero, Extra ? ExtraB : Zero,
                                 Extra ? immU(*this, Counter) : Zero},
                                0, Order, Scope);
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Wide)
    I->flags |= 0x1;
  return I;
}

PXInst *PXFunctionWriter::emitMemoryStore(const PXOperand *Address, const PXOperand *Data,
                                          uint32_t Count, unsigned Order, unsigned Scope, bool Wide,
                                          const PXOperand *ExtraA, const PXOperand *ExtraB,
                                          uint32_t Counter) {
  if (Data->isImmediate() && Count > 4) {
    const PXOperand *T = newTempOperand(Data->dataType, Count);
    moveInto(*this, Data, T);
    Data = T;
  }
  getMemoryState().usesGlobalAtomics = true;
  const PXOperand *Zero = immU(*this, 0);
  bool Extra = ExtraA || ExtraB;
  PXInst *I = list().appendInst(PXMemOp_GlobalStore,
                                {addressHigh(Address, pointers32), addressLow(Address),
                                 immU(*this, Count), immU(*this, 3), Data, Extra ? ExtraA : Zero,
                                 Extra ? ExtraB : Zero, Extra ? immU(*this, Counter) : Zero},
                                0, Order, Scope);
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Wide)
    I->flags |= 0x1;
  return I;
}

PXInst *PXFunctionWriter::emitBufferStore(const PXOperand *Address, const PXOperand *Data,
                                          uint32_t Count, unsigned AddressSpace, bool Volatile,
                                          const PXOperand *ExtraA, const PXOperand *ExtraB,
                                          uint32_t Counter) {
  bool HighIsZero = pointers32 && !(apiKind == API_OpenCL && AddressSpace == 5);
  // The back end reads a fixed register of more than four words only from
  // a temporary.
  if (Data->registerKind == PXRK_Immediate && Count > 4) {
    const PXOperand *T = newTempOperand(Data->dataType, Count);
    moveInto(*this, Data, T);
    Data = T;
  }
  const PXOperand *Zero = immU(*this, 0);
  bool Extra = ExtraA || ExtraB;
  PXInst *I = list().appendPlain(PXMemOp_GlobalStore,
                                 {addressHigh(Address, HighIsZero), addressLow(Address),
                                  immU(*this, Count), immU(*this, 3), Data, Extra ? ExtraA : Zero,
                                  Extra ? ExtraB : Zero, Extra ? immU(*this, Counter) : Zero});
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Volatile)
    I->flags |= PXIF_Volatile;
  return I;
}

PXInst *PXFunctionWriter::emitOp327(const PXOperand *Buffer, const PXOperand *P, uint32_t Offset,
                                    uint32_t Count, unsigned Order, unsigned Scope) {
  if (Offset != 0) {
    const PXOperand *T = newTempOperand(P->dataType, 1);
    emitInto(*this, PXMemOp_Add, {componentOrSelf(P, 0), immU(*this, Offset)}, T);
    P = T;
  }
  // Local addresses are one word.
  return list().appendInst(PXMemOp_LocalAccess, {Buffer, componentOrSelf(P, 0), immU(*this, Count)},
                           0, Order, Scope);
}

//===----------------------------------------------------------------------===//
// Element operands
//===----------------------------------------------------------------------===//

const PXOperand *PXFunctionWriter::localBufferFor(Value *Pointer) {
  Value *Root = Pointer ? memoryInfo.getPointerRoot(Pointer) : nullptr;
  // A local variable whose address escapes (into a generic pointer, say)
  // has no root, but an access straight through it still names it.
  if (!Root && Pointer)
    Root = memoryInfo.getBaseObject(Pointer);
  const PXOperand *Buffer = Root ? getMemoryState().localBuffers.lookup(Root) : nullptr;
  if (!Buffer) {
    // A guessed buffer would read or write someone else's memory.
    const Function *Kernel = currentFunction;
    reportInternalError(Twine("a local-memory access whose buffer is unknown in function \"") +
                        (Kernel ? Kernel->getName() : StringRef()) + "\"");
    return newLocalBufferOperand(0, 1);
  }
  return Buffer;
}

const PXOperand *PXFunctionWriter::getLocalMemoryOperand(const PXOperand *P, uint32_t Offset,
                                                         uint32_t DataType, uint32_t Stride,
                                                         Value *Pointer) {
  if (!Pointer)
    Pointer = P->value;
  const PXOperand *Buffer = localBufferFor(Pointer);
  if (DataType == PXDT_None) {
    Type *Pointee = Pointer && Pointer->getType()->isPointerTy()
                        ? getPointerElementType(Pointer->getType())
                        : nullptr;
    if (Pointee && Pointee->isArrayTy())
      Pointee = Pointee->getArrayElementType();
    DataType = Pointee ? getPXDataType(Pointee->getScalarType(), true) : PXDT_Int32;
  }
  const PXOperand *Index = nullptr;
  if (P->isImmediate() && uint64_t(Stride) * P->registerNumber % 4 == 0) {
    Offset += static_cast<uint32_t>(uint64_t(Stride) * P->registerNumber / 4);
  } else if (P->registerKind == PXRK_Temp || P->isImmediate()) {
    Index = componentOrSelf(P, 0);
  } else {
    Index = newTempOperand(P->dataType, 1);
    moveInto(*this, componentOrSelf(P, 0), Index);
  }
  PXOperand Element;
  Element.registerKind = PXRK_LocalMemory;
  Element.dataType = DataType;
  Element.componentCount = 1;
  Element.registerNumber = Offset / 4;
  Element.swizzle = replicatedSwizzle(Offset % 4);
  Element.bank = Buffer->bank;
  Element.indexOperand = Index;
  Element.indexScale = Stride;
  return makeOperand(Element);
}

const PXOperand *PXFunctionWriter::getBufferElementOperand(const PXOperand *B, const PXOperand *I,
                                                           uint32_t Offset, uint32_t DataType,
                                                           uint32_t Stride, uint32_t Count) {
  if (DataType == PXDT_None)
    DataType = B->dataType;
  const PXOperand *Index = nullptr;
  if (I && I->isImmediate()) {
    Offset += Stride * I->registerNumber;
  } else if (I && I->registerKind != PXRK_Temp) {
    Index = newTempOperand(I->dataType, 1);
    moveInto(*this, componentOrSelf(I, 0), Index);
  } else if (I) {
    Index = componentOrSelf(I, 0);
  }
  uint32_t First = B->firstLane() + Offset;
  PXOperand Element = *B;
  Element.value = nullptr;
  Element.dataType = DataType;
  Element.componentCount = Count;
  Element.registerNumber = B->registerNumber + (First / 4) * (B->isAddressedPerComponent() ? 4 : 1);
  Element.swizzle = sliceSwizzle(First % 4, std::min<uint32_t>(Count, 4));
  Element.indexOperand = Index;
  Element.indexScale = Stride;
  return makeOperand(Element);
}

const PXOperand *PXFunctionWriter::privateArrayElement(const PXOperand *Address, uint32_t DataType,
                                                       uint32_t ByteOffset) {
  Value *Pointer = Address->value;
  uint8_t Bank = 0;
  if (Pointer) {
    if (Value *Base = memoryInfo.getBaseObject(Pointer)) {
      auto It = getMemoryState().privateBlocks.find(Base);
      if (It != getMemoryState().privateBlocks.end())
        Bank = static_cast<uint8_t>(It->second);
    }
  }
  // Register-array pointers count words; all other private pointers bytes.
  bool CountsWords = Address->pointerClass == PXPC_OperandStorage;
  const PXOperand *Index;
  if (CountsWords) {
    Index = intoTemporary(Address);
    Index = componentOrSelf(Index, 0);
  } else {
    const PXOperand *T = newTempOperand(PXDT_UInt32, 1);
    const PXOperand *Low = Address->isImmediate()
                               ? getRegisterOperand(Address->registerNumber, Address->dataType)
                               : componentOrSelf(Address, 0);
    if (ByteOffset % 4) {
      emitInto(*this, PXMemOp_Add, {Low, immU(*this, ByteOffset % 4)}, T);
      Low = T;
    }
    emitInto(*this, PXMemOp_ShiftRight, {Low, immU(*this, 2)}, T);
    Index = T;
  }
  PXOperand Element;
  Element.registerKind = PXRK_PrivateElement;
  Element.dataType = DataType;
  Element.componentCount = 1;
  Element.registerNumber = ByteOffset / 16;
  Element.swizzle = replicatedSwizzle((ByteOffset / 4) % 4);
  Element.bank = Bank;
  Element.indexOperand = Index;
  Element.indexScale = 1;
  return makeOperand(Element);
}

//===----------------------------------------------------------------------===//
// Atomic loads
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateAtomicLoad(LoadInst *L) {
  const PXOperand *D = widenHalfView(getOperand(L), L);
  Value *Pointer = L->getPointerOperand();
  const PXOperand *A = getOperand(Pointer);
  unsigned Order = getAtomicOrderingCode(L);
  unsigned Scope = getSyncScopeCode(L);
  bool Wide = isWideScopeAtomic(L);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  PXInst *I = nullptr;
  switch (AS) {
  case 3:
    I = emitMemoryLoad(A, 3, Order, Scope, Wide, localBufferFor(Pointer));
    break;
  case 4:
    I = list().appendInst(PXMemOp_GenericLoad,
                          {componentOrSelf(A, 1), componentOrSelf(A, 0), immU(*this, 1)}, 0, Order,
                          Scope);
    if (L->isVolatile())
      I->flags |= PXIF_Volatile;
    getMemoryState().usesGlobalAtomics = true;
    break;
  case 1:
  case 11:
    I = emitMemoryLoad(A, AS, Order, Scope, Wide || AS == 11);
    break;
  case 33: {
    uint32_t Counter = ++getMemoryState().loadCounter;
    I = emitMemoryLoad(viewWithCount(componentOrSelf(A, 0), 2, 0), 1, Order, Scope, Wide, nullptr,
                       viewWithCount(componentOrSelf(A, 2), 2, 0), componentOrSelf(A, 4), Counter);
    break;
  }
  default:
    reportMemoryError("an atomic load from address space " + Twine(AS), L);
    return;
  }
  I->destination = D;
}

} // namespace pxc
