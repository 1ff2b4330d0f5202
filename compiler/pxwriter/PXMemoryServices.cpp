//===- PXMemoryServices.cpp - Orders, scopes, addresses and elements ------===//
//
// The services every memory translator shares: the order and scope codes
// of an instruction, the address words of a pointer, address arithmetic,
// the load and store instructions of memory, and the operands of local,
// private and buffer elements.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXMemoryTranslator.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXSwizzles.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CacheConfig.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// A vector of local pointers gives false here, since only T itself is tested; holdsLocalPointer is
// the test that looks inside.
bool isLocalPointerType(const Type *T) {
  return T->isPointerTy() && T->getPointerAddressSpace() == addrspace::Local;
}

// Whether a value of type T is a local pointer or carries one inside it,
// as a lane of a vector or a member of an aggregate.
bool holdsLocalPointer(Type *T) {
  if (auto *Vector = dyn_cast<VectorType>(T))
    return holdsLocalPointer(Vector->getElementType());
  if (auto *Array = dyn_cast<ArrayType>(T))
    return holdsLocalPointer(Array->getElementType());
  if (auto *Struct = dyn_cast<StructType>(T))
    return llvm::any_of(Struct->elements(), holdsLocalPointer);
  // Pointers are not followed, so a global pointer to a struct of local pointers gives false,
  // while { i32, [4 x local pointer] } gives true through its second member.
  return isLocalPointerType(T);
}

// Hands Found every local pointer constant inside initialiser C.
void collectInitialLocalPointers(Constant *C, SmallPtrSetImpl<Constant *> &Seen,
                                 std::vector<Value *> &Found) {
  // Seen is shared by the walks of all initialisers, so a constant used by several of them is
  // opened and recorded once.
  if (!Seen.insert(C).second)
    return;
  // This test must come before the one for globals: the address of a local variable is itself a
  // GlobalValue and would otherwise be dropped. A constant expression that yields a local pointer
  // is recorded whole, not opened, because allRootsInSharedBuffer traces it to its base later.
  if (isLocalPointerType(C->getType())) {
    Found.push_back(C);
    return;
  }
  // The operand of a global variable is its initialiser. The caller loops over the module's
  // globals and walks each initialiser itself, so going in from here would only repeat that work.
  if (isa<GlobalValue>(C))
    return;
  for (Use &Operand : C->operands())
    if (auto *Inner = dyn_cast<Constant>(Operand.get()))
      collectInitialLocalPointers(Inner, Seen, Found);
}

// Gives false and leaves Order unset for any other instruction, fences included, so Order may be
// read only after a true result. A compare-exchange answers with its success ordering; its failure
// ordering is not looked at.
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

// Covers fences as well, unlike getInstructionOrdering, so a fence has a scope code of its own
// although its order code comes out as not atomic. Scope stays unset when the result is false.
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

} // namespace

PXMemoryTranslator PXTranslatorFamily::memory() const {
  return PXMemoryTranslator(writer, factory, insts);
}

//===----------------------------------------------------------------------===//
// Orders and scopes
//===----------------------------------------------------------------------===//

unsigned PXMemoryTranslator::getAtomicOrderingCode(const Instruction *I) const {
  AtomicOrdering Order;
  // A null instruction and one without an ordering both count as plain accesses rather than as
  // errors.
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
  // Only Unordered gets here, as the other orderings have their own case. It is reported as an
  // error, and Monotonic is returned so that the caller still holds a valid code.
  default:
    break;
  }
  writer.reportMemoryError("an unordered atomic access", I);
  return PXMO_Monotonic;
}

unsigned PXMemoryTranslator::getSyncScopeCode(const Instruction *I) const {
  SyncScope::ID Scope;
  // With no instruction or no scope to ask, the answer is the widest scope, the same one LLVM
  // gives an atomic that names none.
  if (!I || !getInstructionSyncScope(I, Scope))
    return PXMS_System;
  if (Scope == SyncScope::SingleThread)
    return PXMS_SingleThread;
  if (Scope == SyncScope::System)
    return PXMS_System;
  // SingleThread and System have fixed ids in LLVM; any other id is registered by name in the
  // context, so it has to be compared by name. A name that is not listed here falls through to
  // PXMS_AllDevices, not to the work group.
  StringRef Name = writer.getSyncScopeName(Scope);
  if (Name == "work_group")
    return PXMS_WorkGroup;
  if (Name == "all_svm_devices")
    return PXMS_AllSVMDevices;
  return PXMS_AllDevices;
}

bool PXMemoryTranslator::isWideScopeAtomic(const Instruction *I) const {
  // The isAtomic test is needed because an ordinary load or store also carries the System scope in
  // LLVM and would otherwise count as wide.
  if (writer.getAPIKind() != API_Vulkan || !I || !I->isAtomic())
    return false;
  unsigned Scope = getSyncScopeCode(I);
  return Scope == PXMS_System || Scope == PXMS_AllSVMDevices || Scope == PXMS_AllDevices;
}

// Asks about the scalars, not the total size: <4 x i8> fills 32 bits but gives true, because each
// i8 has 8 % 32 != 0. An i64 gives false (64 % 32 == 0), and a struct gives true as soon as one
// member does.
bool PXMemoryTranslator::typeHasSubDwordScalar(Type *T) {
  if (auto *AT = dyn_cast<ArrayType>(T))
    return typeHasSubDwordScalar(AT->getElementType());
  if (auto *VT = dyn_cast<VectorType>(T))
    return typeHasSubDwordScalar(VT->getElementType());
  if (auto *ST = dyn_cast<StructType>(T))
    return llvm::any_of(ST->elements(), [](Type *M) { return typeHasSubDwordScalar(M); });
  // Pointers need their own answer, since LLVM reports a primitive size of 0 for them; the result
  // is the same, but stated rather than left to that zero.
  if (T->isPointerTy())
    return false;
  unsigned Bits = T->getPrimitiveSizeInBits().getFixedSize();
  return Bits % 32 != 0;
}

bool PXMemoryTranslator::hasSubDwordElements(Type *T) {
  // The same walk: pointers are whole words, aggregates ask their parts.
  return typeHasSubDwordScalar(T);
}

//===----------------------------------------------------------------------===//
// Sizes
//===----------------------------------------------------------------------===//

uint64_t PXMemoryTranslator::storeSizeOf(Type *T) const {
  uint64_t Size = writer.getTypeSizeInfo().getAllocSize(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    // A three-element vector of whole words is counted without its padding lane, so <3 x i32>
    // gives 3 * 4 = 12 even where its allocation size is 16. Three i16 fail the Element % 4 test
    // and keep the allocation size.
    uint64_t Element = writer.getTypeSizeInfo().getAllocSize(VT->getElementType());
    if (VT->getNumElements() == 3 && Element % 4 == 0)
      Size = 3 * Element;
  }
  return Size;
}

uint32_t PXMemoryTranslator::getAccessSize(Type *T, uint64_t Alignment) const {
  uint64_t Size = writer.getTypeSizeInfo().getAllocSize(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    uint64_t Element = writer.getTypeSizeInfo().getAllocSize(VT->getElementType());
    // Unlike storeSizeOf, this drops the padding lane for any element size, but only where the
    // allocation size really has one: <3 x i8> allocated as 4 bytes becomes 3.
    if (VT->getNumElements() == 3 && Size == 4 * Element)
      Size = 3 * Element;
  }
  // One and two bytes are returned as they are whatever the alignment; rounding would turn a byte
  // access at alignment 4 into a word access and touch its neighbours.
  if (Size <= 2)
    return static_cast<uint32_t>(Size);
  // The size is rounded up to the alignment, held within 1 to 4, and an alignment of 0 counts as
  // 1. Six bytes stay 6 at alignment 2 and become (6 + 3) / 4 * 4 = 8 at alignment 4 or more.
  uint64_t Granule = std::min<uint64_t>(std::max<uint64_t>(Alignment, 1), 4);
  return static_cast<uint32_t>((Size + Granule - 1) / Granule * Granule);
}

//===----------------------------------------------------------------------===//
// Address words
//===----------------------------------------------------------------------===//

const PXOperand *PXMemoryTranslator::addressLow(const PXOperand *P) {
  return factory.componentOrSelf(P, 0);
}

// With HighIsZero the operand's second component is not consulted at all, so a one-word address
// can be passed. The caller decides, because the answer can depend on the address space as well as
// on the pointer size.
const PXOperand *PXMemoryTranslator::addressHigh(const PXOperand *P, bool HighIsZero) {
  if (HighIsZero)
    return immU(factory, 0);
  return factory.componentOrSelf(P, 1);
}

// Makes a value usable as a register index. A temporary comes back unchanged with all its
// components, so callers that need one word still have to take component 0, and must not write to
// the result, which may be their own operand. Anything else is copied into a new one-word
// temporary, which keeps component 0 only.
const PXOperand *PXMemoryTranslator::intoTemporary(const PXOperand *Op) {
  if (Op->registerKind == PXRK_Temp)
    return Op;
  const PXOperand *T = factory.newTempOperand(Op->dataType, 1);
  // An immediate address stands for its one word.
  const PXOperand *Source = Op->isImmediate()
                                ? factory.getRegisterOperand(Op->registerNumber, Op->dataType)
                                : factory.componentOrSelf(Op, 0);
  moveInto(insts, Source, T);
  return T;
}

// Appends Base + Offset * Scale and returns the instruction without a destination, which the
// caller must set. A null Scale means 1.
PXInst *PXMemoryTranslator::emitAddressArithmetic(const PXOperand *Base, const PXOperand *Offset,
                                                  const PXOperand *Scale) {
  // An immediate scale of 1 is treated like no scale, so that a plain add is enough.
  bool Scaled = Scale && !(Scale->isImmediate() && Scale->registerNumber == 1);
  // An immediate or one-component base is a 32-bit address and gets the one-word forms. The
  // operand order differs between them: the add takes the base first, the multiply-add takes it
  // last.
  if (Base->isImmediate() || Base->componentCount < 2) {
    if (Scaled)
      return insts.appendPlain(PXMemOp_MultiplyAdd, {Offset, Scale, Base});
    return insts.appendPlain(PXMemOp_Add, {Base, Offset});
  }
  // A two-word base needs the 64-bit forms, which take it as separate low and high words so that a
  // carry out of the low word reaches the high one.
  const PXOperand *Lo = factory.getComponentOperand(Base, 0);
  const PXOperand *Hi = factory.getComponentOperand(Base, 1);
  if (Scaled)
    return insts.appendPlain(PXMemOp_MultiplyAdd64, {Offset, Scale, Lo, Hi});
  return insts.appendPlain(PXMemOp_Add64, {Lo, Hi, Offset});
}

//===----------------------------------------------------------------------===//
// Memory instructions
//===----------------------------------------------------------------------===//

PXInst *PXMemoryTranslator::appendGlobalLoad(const PXOperand *P, uint32_t Offset, uint32_t Count,
                                             unsigned AddressSpace, const PXOperand *ExtraA,
                                             const PXOperand *ExtraB, uint32_t Last) {
  // OpenCL's wide space holds 64-bit addresses whatever the pointers.
  bool HighIsZero = writer.usesPointers32() &&
                    !(writer.getAPIKind() == API_OpenCL && AddressSpace == addrspace::Wide);
  // Each missing extra is replaced by zero on its own, so the instruction has eight sources in
  // every case. Unlike emitMemoryLoad, this sets no flag for the extras and does not note the use
  // of global memory; both are left to the caller, as is the destination.
  const PXOperand *Zero = immU(factory, 0);
  return insts.appendPlain(PXMemOp_GlobalLoad,
                           {addressHigh(P, HighIsZero), addressLow(P), immU(factory, Offset),
                            immU(factory, memoryKindOf(AddressSpace)), immU(factory, Count),
                            ExtraA ? ExtraA : Zero, ExtraB ? ExtraB : Zero, immU(factory, Last)});
}

void PXMemoryTranslator::applyCacheConfig(PXInst *Inst, const Instruction *I) {
  if (writer.getAPIKind() != API_OpenCL || !Inst || !I)
    return;
  // Only the first operand of the metadata node is read, and only if it is an integer constant;
  // anything else leaves the instruction as it was. The value is or-ed in, so bits already set in
  // memorySemantics stay, and it is cut to its low 32 bits.
  MDNode *Node = I->getMetadata(CacheConfigMetadata);
  if (!Node || Node->getNumOperands() == 0)
    return;
  if (auto *Word = mdconst::dyn_extract<ConstantInt>(Node->getOperand(0)))
    Inst->memorySemantics |= static_cast<uint32_t>(Word->getZExtValue());
}

PXInst *PXMemoryTranslator::emitMemoryLoad(const PXOperand *Address, unsigned Kind, unsigned Order,
                                           unsigned Scope, bool Wide, const PXOperand *LocalBase,
                                           const PXOperand *ExtraA, const PXOperand *ExtraB,
                                           uint32_t Counter) {
  // Local memory is addressed by buffer and one address word, so LocalBase must be given for this
  // kind. Wide, the extras and Counter have no effect here, and the use of global memory is not
  // noted.
  if (Kind == addrspace::Local)
    return insts.appendInst(PXMemOp_LocalAccess,
                            {LocalBase, factory.componentOrSelf(Address, 0), immU(factory, 1)}, 0,
                            Order, Scope);
  writer.kernelMemory().noteGlobalMemoryUse();
  const PXOperand *Zero = immU(factory, 0);
  // The extras go together: once one is present both are passed on as they stand, without the
  // separate zero that appendGlobalLoad puts in for each. Callers give both or neither, and
  // Counter counts only when they are given.
  bool Extra = ExtraA || ExtraB;
  PXInst *I =
      insts.appendInst(PXMemOp_GlobalLoad,
                       {addressHigh(Address, writer.usesPointers32()), addressLow(Address), Zero,
                        immU(factory, memoryKindOf(Kind)), immU(factory, 1), Extra ? ExtraA : Zero,
                        Extra ? ExtraB : Zero, Extra ? immU(factory, Counter) : Zero},
                       0, Order, Scope);
  // The flag marks an instruction whose extra operands are in use; despite its name, loads take it
  // too.
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Wide)
    I->flags |= 0x1;
  return I;
}

PXInst *PXMemoryTranslator::emitMemoryStore(const PXOperand *Address, const PXOperand *Data,
                                            uint32_t Count, unsigned Order, unsigned Scope,
                                            bool Wide, const PXOperand *ExtraA,
                                            const PXOperand *ExtraB, uint32_t Counter) {
  // The immediate rule explained in emitBufferStore holds here as well. The move has to be
  // appended before the store, since the store then reads the temporary; with Count of 4 or less
  // the immediate is used directly.
  if (Data->isImmediate() && Count > 4) {
    const PXOperand *T = factory.newTempOperand(Data->dataType, Count);
    moveInto(insts, Data, T);
    Data = T;
  }
  writer.kernelMemory().noteGlobalMemoryUse();
  const PXOperand *Zero = immU(factory, 0);
  bool Extra = ExtraA || ExtraB;
  // The memory kind is written as a fixed 3, the value memoryKindOf gives for global, generic and
  // wide memory, so this function needs no address space from its caller.
  PXInst *I = insts.appendInst(PXMemOp_GlobalStore,
                               {addressHigh(Address, writer.usesPointers32()), addressLow(Address),
                                immU(factory, Count), immU(factory, 3), Data, Extra ? ExtraA : Zero,
                                Extra ? ExtraB : Zero, Extra ? immU(factory, Counter) : Zero},
                               0, Order, Scope);
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Wide)
    I->flags |= 0x1;
  return I;
}

PXInst *PXMemoryTranslator::emitBufferStore(const PXOperand *Address, const PXOperand *Data,
                                            uint32_t Count, unsigned AddressSpace, bool Volatile,
                                            const PXOperand *ExtraA, const PXOperand *ExtraB,
                                            uint32_t Counter) {
  // With 32-bit pointers the high word is zero, except in OpenCL's wide space, where it is taken
  // from the operand. This is the only use of AddressSpace; the memory kind is 3 regardless.
  bool HighIsZero = writer.usesPointers32() &&
                    !(writer.getAPIKind() == API_OpenCL && AddressSpace == addrspace::Wide);
  // The back end reads a fixed register of more than four words only from
  // a temporary.
  if (Data->registerKind == PXRK_Immediate && Count > 4) {
    const PXOperand *T = factory.newTempOperand(Data->dataType, Count);
    moveInto(insts, Data, T);
    Data = T;
  }
  const PXOperand *Zero = immU(factory, 0);
  bool Extra = ExtraA || ExtraB;
  // Appended without order or scope, so this is the form for plain stores; emitMemoryStore is the
  // one that carries them. It also does not note the use of global memory, which emitMemoryStore
  // does.
  PXInst *I = insts.appendPlain(
      PXMemOp_GlobalStore, {addressHigh(Address, HighIsZero), addressLow(Address),
                            immU(factory, Count), immU(factory, 3), Data, Extra ? ExtraA : Zero,
                            Extra ? ExtraB : Zero, Extra ? immU(factory, Counter) : Zero});
  if (Extra)
    I->flags |= PXIF_MaskedStore;
  if (Volatile)
    I->flags |= PXIF_Volatile;
  return I;
}

PXInst *PXMemoryTranslator::emitOp327(const PXOperand *Buffer, const PXOperand *P, uint32_t Offset,
                                      uint32_t Count, unsigned Order, unsigned Scope) {
  // The sum goes into a new temporary because P may still be read elsewhere with its old value. An
  // offset of 0 costs no instruction.
  if (Offset != 0) {
    const PXOperand *T = factory.newTempOperand(P->dataType, 1);
    emitInto(insts, PXMemOp_Add, {factory.componentOrSelf(P, 0), immU(factory, Offset)}, T);
    P = T;
  }
  // Local addresses are one word.
  return insts.appendInst(PXMemOp_LocalAccess,
                          {Buffer, factory.componentOrSelf(P, 0), immU(factory, Count)}, 0, Order,
                          Scope);
}

//===----------------------------------------------------------------------===//
// Element operands
//===----------------------------------------------------------------------===//

const PXOperand *PXMemoryTranslator::localBufferFor(Value *Pointer) {
  return localBufferOf(writer, factory, Pointer);
}

// Tries the most exact answer first: the pointer's single root, then its base object, then the
// shared buffer if every possible root lies there. If all three fail it reports a compile error.
// The order matters, since the shared buffer is right only for pointers that have no buffer of
// their own.
const PXOperand *PXMemoryTranslator::localBufferOf(PXFunctionWriter &Writer,
                                                   PXOperandFactory &Factory, Value *Pointer) {
  Value *Root = Pointer ? Writer.getMemoryInfo().getPointerRoot(Pointer) : nullptr;
  // A local variable whose address escapes (into a generic pointer, say)
  // has no root, but an access straight through it still names it.
  if (!Root && Pointer)
    Root = Writer.getMemoryInfo().getBaseObject(Pointer);
  // A missing root must not be passed on as null, because findLocalBuffer(nullptr) is the request
  // for the shared buffer, as used below, and would skip the proof by allRootsInSharedBuffer.
  const PXOperand *Buffer = Root ? Writer.kernelMemory().findLocalBuffer(Root) : nullptr;
  if (Buffer)
    return Buffer;
  // A pointer with several possible roots (a helper's parameter, a select
  // or phi between buffers) is still exact when every root lies in the
  // shared static buffer: its value is the byte offset there.
  if (Pointer && allRootsInSharedBuffer(Writer, Pointer))
    if (const PXOperand *Shared = Writer.kernelMemory().findLocalBuffer(nullptr))
      return Shared;
  // A guessed buffer would read or write someone else's memory.
  const Function *Kernel = Writer.getCurrentKernel();
  const Function *Current = Writer.getCurrentFunction();
  if (!Kernel)
    Kernel = Current;
  std::string Where;
  // The function is named only when it differs from the kernel already in the message. With no
  // current kernel the current function takes its place, and this part is left out.
  if (Current && Current != Kernel)
    Where += (Twine(" in function \"") + Current->getName() + "\"").str();
  if (const PXInstList *List = Writer.getCurrentList())
    if (unsigned Line = List->getSourceLocation().line)
      Where += (Twine(" at line ") + Twine(Line)).str();
  reportCompileError(Writer.getContext(),
                     Twine("Kernel \"") + (Kernel ? Kernel->getName() : StringRef()) +
                         "\" reaches local memory through a pointer whose buffer cannot be known" +
                         Where + ".");
  // Callers read the operand's fields at once, as localMemoryElement does with its bank, so they
  // get a real operand even after the error.
  return Factory.newLocalBufferOperand(0, 1);
}

const PXFunctionWriter::StoredLocalPointers &
PXFunctionWriter::getStoredLocalPointers(Function &Kernel) {
  // Holds the answer for one kernel at a time. Asking for another kernel replaces the object,
  // which ends the life of any reference returned before. Stores added to the same kernel's code
  // after the first call are not seen.
  if (storedLocalPointers && storedLocalPointersKernel == &Kernel)
    return *storedLocalPointers;
  storedLocalPointersKernel = &Kernel;
  storedLocalPointers = std::make_unique<StoredLocalPointers>();
  StoredLocalPointers &Stored = *storedLocalPointers;
  // Stays true only while each local pointer that could reach memory is in Values. Whatever could
  // store one that cannot be listed clears it, and readers must then ignore the list.
  bool Complete = true;
  SmallPtrSet<Constant *, 32> SeenConstants;
  // Memory that starts out holding local pointers: a private array of
  // buffers copied from its initialiser, say.
  for (GlobalVariable &G : module.globals())
    if (G.hasInitializer())
      collectInitialLocalPointers(G.getInitializer(), SeenConstants, Stored.Values);
  // Only the functions the kernel reaches run while it does.
  SmallVector<Function *, 16> Work{&Kernel};
  // A function is marked when it is queued, not when it is walked, so recursion and repeated calls
  // do not queue it twice.
  SmallPtrSet<const Function *, 16> Reached{&Kernel};
  while (!Work.empty()) {
    for (Instruction &I : instructions(*Work.pop_back_val())) {
      if (auto *Store = dyn_cast<StoreInst>(&I)) {
        // A local pointer stored as such is listed. One inside a vector or aggregate, or one cast
        // to another pointer type such as generic before the store, cannot be listed simply as a
        // value, so either makes the list incomplete.
        Value *V = Store->getValueOperand();
        if (isLocalPointerType(V->getType()))
          Stored.Values.push_back(V);
        else if (holdsLocalPointer(V->getType()) ||
                 (V->getType()->isPointerTy() &&
                  isLocalPointerType(V->stripPointerCasts()->getType())))
          Complete = false;
      } else if (auto *Exchange = dyn_cast<AtomicCmpXchgInst>(&I)) {
        if (isLocalPointerType(Exchange->getNewValOperand()->getType()))
          Stored.Values.push_back(Exchange->getNewValOperand());
      } else if (const auto *ToInt = dyn_cast<PtrToIntInst>(&I)) {
        // Once a local pointer is an integer it can be stored and turned back into a pointer
        // without any store of pointer type, so no list could be trusted to hold it.
        if (getPointerAddressSpace(ToInt->getPointerOperand()->getType()) == addrspace::Local)
          Complete = false;
      } else if (auto *Call = dyn_cast<CallBase>(&I)) {
        Function *Callee = Call->getCalledFunction();
        if (!Callee) {
          Complete = false; // whatever it calls may store anything
          continue;
        }
        // A callee with a body is judged by its own stores when its turn comes, so its arguments
        // need no check here.
        if (!Callee->isDeclaration()) {
          if (Reached.insert(Callee).second)
            Work.push_back(Callee);
          continue;
        }
        // Intrinsics leave the list as it is; a memcpy, for one, only copies pointers that a store
        // or an initialiser put into memory.
        if (Callee->isIntrinsic())
          continue;
        // Code without a body here may store anything into memory it is
        // handed that is meant to hold local pointers.
        for (const Value *Arg : Call->args())
          if (Type *Element = pxc::getPointerElementType(Arg->getType()))
            if (holdsLocalPointer(Element))
              Complete = false;
      }
    }
  }
  // Values may hold the same pointer more than once; the walk that reads it filters repeats
  // through its own set.
  Stored.Complete = Complete;
  return Stored;
}

// Calls Follow for every pointer stored anywhere in the private array behind Slot, whichever
// element Slot names, and gives true only if all uses of the array were understood. On false,
// Follow may already have been called for some values; in allRootsInSharedBuffer that can only
// make the proof stricter.
bool PXMemoryTranslator::followStoredPointers(Value *Slot, function_ref<void(Value *)> Follow) {
  // A lookup limit of 0 means that LLVM follows address steps and casts to the end, however many
  // there are.
  auto *Array = dyn_cast<AllocaInst>(getUnderlyingObject(Slot, 0));
  if (!Array)
    return false;
  // Every use of the array must be seen: one that lets its address go
  // could store pointers this walk never meets.
  SmallVector<Value *, 8> Work{Array};
  SmallPtrSet<Value *, 16> Seen{Array};
  while (!Work.empty()) {
    Value *P = Work.pop_back_val();
    for (User *U : P->users()) {
      // These are further addresses of the same array, so their users must be checked too. A cast
      // to another address space is not among them and ends the walk with false.
      if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U)) {
        if (Seen.insert(U).second)
          Work.push_back(U);
      } else if (auto *Store = dyn_cast<StoreInst>(U)) {
        // Storing P itself lets the array's address out. Storing something other than a pointer
        // could fill a slot with bits that a later load reads as a pointer.
        if (Store->getValueOperand() == P || !Store->getValueOperand()->getType()->isPointerTy())
          return false;
        Follow(Store->getValueOperand());
      } else if (auto *Intrinsic = dyn_cast<IntrinsicInst>(U)) {
        // Lifetime markers write no pointers. Any other intrinsic, a memcpy into the array for
        // example, could bring in pointers that no store here shows.
        if (!Intrinsic->isLifetimeStartOrEnd())
          return false;
      } else if (!isa<LoadInst>(U)) {
        // Loads only read. Calls, phis, selects and the rest could pass the address on to code
        // this walk does not follow.
        return false;
      }
    }
  }
  return true;
}

// Walks backwards from Pointer through everything its value can come from. Each value either is
// settled, adds its own sources to Work, or ends the proof with false, so true means that no
// source was found outside the shared buffer. A loop of phis ends by itself, since a value already
// in Seen is not queued again.
bool PXMemoryTranslator::allRootsInSharedBuffer(PXFunctionWriter &Writer, Value *Pointer) {
  ModuleMemoryInfo &Info = Writer.getMemoryInfo();
  PXKernelMemory &Memory = Writer.kernelMemory();
  SmallVector<Value *, 8> Work{Pointer};
  SmallPtrSet<Value *, 16> Seen{Pointer};
  auto Follow = [&](Value *V) {
    if (Seen.insert(V).second)
      Work.push_back(V);
  };
  // Bounds the walk on programs whose pointers are tangled beyond use.
  constexpr unsigned MaxValues = 4096;
  while (!Work.empty()) {
    if (Seen.size() > MaxValues)
      return false;
    // The stripped value is not entered in Seen and so can be met twice, but the walk still ends,
    // because Work grows only by values new to Seen.
    Value *V = Work.pop_back_val()->stripPointerCasts();
    // A null or undefined choice names no buffer: nothing is reached
    // through it.
    if (isa<ConstantPointerNull>(V) || isa<UndefValue>(V))
      continue;
    if (const PXOperand *Buffer = Memory.findLocalBuffer(V)) {
      // Bank 0 is the shared buffer. One source with a bank of its own is enough to fail, since an
      // operand names a single bank.
      if (Buffer->bank != 0)
        return false;
      continue;
    }
    if (auto *GEP = dyn_cast<GEPOperator>(V)) {
      // The indices do not matter: an element address belongs to the same buffer as its base.
      Follow(GEP->getPointerOperand());
    } else if (auto *Select = dyn_cast<SelectInst>(V)) {
      Follow(Select->getTrueValue());
      Follow(Select->getFalseValue());
    } else if (auto *Phi = dyn_cast<PHINode>(V)) {
      for (Value *In : Phi->incoming_values())
        Follow(In);
    } else if (auto *Load = dyn_cast<LoadInst>(V)) {
      // A pointer read from a private array of buffers is one of the
      // pointers stored there; one read from memory that other functions
      // write too (a context structure handed down the calls) is one of
      // the local pointers the kernel and its helpers store anywhere.
      if (followStoredPointers(Load->getPointerOperand(), Follow))
        continue;
      Function *Kernel = Writer.getCurrentKernel();
      if (!Kernel)
        Kernel = Writer.getCurrentFunction();
      // The stored list is built from values of local pointer type, so it says nothing about a
      // load of any other type.
      if (!Kernel || !isLocalPointerType(Load->getType()))
        return false;
      const PXFunctionWriter::StoredLocalPointers &Stored = Writer.getStoredLocalPointers(*Kernel);
      if (!Stored.Complete)
        return false;
      // Which of the stored pointers was read is unknown, so all of them must lie in the shared
      // buffer.
      for (Value *P : Stored.Values)
        Follow(P);
    } else if (auto *Call = dyn_cast<CallBase>(V)) {
      // A helper's result is one of the pointers it returns.
      Function *Callee = Call->getCalledFunction();
      if (!Callee || Callee->isDeclaration())
        return false;
      // If the helper returns one of its parameters, the argument case below follows it to every
      // call of the helper, not just to this one.
      for (BasicBlock &B : *Callee)
        if (auto *Return = dyn_cast<ReturnInst>(B.getTerminator()))
          if (Value *Result = Return->getReturnValue())
            Follow(Result);
    } else if (auto *G = dyn_cast<GlobalVariable>(V)) {
      // A local variable another kernel reaches: only a read-only one has
      // a buffer of its own.
      if (G->getAddressSpace() != addrspace::Local || Info.isReadOnlyPointer(G))
        return false;
    } else if (auto *A = dyn_cast<Argument>(V)) {
      // Only local pointers can be matched with what callers pass; a pointer of another space may
      // have been made from anything.
      if (!A->getType()->isPointerTy() ||
          A->getType()->getPointerAddressSpace() != addrspace::Local)
        return false;
      // An entry point's __local arguments are carved from the shared
      // buffer; a helper's take what its callers pass.
      const Function *F = A->getParent();
      // An entry point that nobody calls has no users, so the loop adds nothing and its argument
      // counts as shared. A helper called with buffers X and Y at two places queues both, and
      // fails if either has a bank of its own.
      for (const User *U : F->users()) {
        const auto *Call = dyn_cast<CallBase>(U);
        if (!Call || Call->getCalledOperand() != F || A->getArgNo() >= Call->arg_size())
          return false; // the function's address escapes
        Follow(Call->getArgOperand(A->getArgNo()));
      }
    } else {
      return false;
    }
  }
  return true;
}

const PXOperand *PXMemoryTranslator::getLocalMemoryOperand(const PXOperand *P, uint32_t Offset,
                                                           uint32_t DataType, uint32_t Stride,
                                                           Value *Pointer) {
  // The list is handed over as a function so that it is fetched only if the address has to be
  // copied. This form appends to the translator's own list, the static one below to the writer's
  // current list.
  return localMemoryElement(
      writer, factory, [this]() -> PXInstList & { return insts; }, P, Offset, DataType, Stride,
      Pointer);
}

const PXOperand *PXMemoryTranslator::getLocalMemoryOperand(PXFunctionWriter &Writer,
                                                           const PXOperand *P, uint32_t Offset,
                                                           uint32_t DataType, uint32_t Stride,
                                                           Value *Pointer) {
  return localMemoryElement(
      Writer, Writer.getOperandFactory(), [&Writer]() -> PXInstList & { return Writer.list(); }, P,
      Offset, DataType, Stride, Pointer);
}

const PXOperand *PXMemoryTranslator::localMemoryElement(
    PXFunctionWriter &Writer, PXOperandFactory &Factory, function_ref<PXInstList &()> ListForCopy,
    const PXOperand *P, uint32_t Offset, uint32_t DataType, uint32_t Stride, Value *Pointer) {
  // The IR pointer decides the buffer. If the caller gives none and the operand has none either,
  // localBufferOf finds no root and reports the error.
  if (!Pointer)
    Pointer = P->value;
  const PXOperand *Buffer = localBufferOf(Writer, Factory, Pointer);
  // With no type given, it comes from what the pointer points to, taking the element of an array
  // and the scalar of a vector; a pointer without a known element type is read as 32-bit integers.
  if (DataType == PXDT_None) {
    Type *Pointee = Pointer && Pointer->getType()->isPointerTy()
                        ? getPointerElementType(Pointer->getType())
                        : nullptr;
    if (Pointee && Pointee->isArrayTy())
      Pointee = Pointee->getArrayElementType();
    DataType = Pointee ? getPXDataType(Pointee->getScalarType(), true) : PXDT_Int32;
  }
  const PXOperand *Index = nullptr;
  // Offset counts words, while Stride * P counts bytes. A constant address that falls on a word is
  // folded into Offset: Stride 1, P 20 and Offset 2 give 20 / 4 + 2 = 7, that is register 1, lane
  // 3. The product is taken in 64 bits so that it cannot wrap before the test.
  if (P->isImmediate() && uint64_t(Stride) * P->registerNumber % 4 == 0) {
    Offset += static_cast<uint32_t>(uint64_t(Stride) * P->registerNumber / 4);
  } else if (P->registerKind == PXRK_Temp || P->isImmediate()) {
    // A constant that does not fall on a word, such as 6 with Stride 1, cannot be folded without
    // losing its remainder, so it stays as the index.
    Index = Factory.componentOrSelf(P, 0);
  } else {
    // A register of another kind is not used as an index directly, so its first component is
    // copied to a temporary first.
    Index = Factory.newTempOperand(P->dataType, 1);
    moveInto(ListForCopy(), Factory.componentOrSelf(P, 0), Index);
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
  return Factory.makeOperand(Element);
}

const PXOperand *PXMemoryTranslator::getBufferElementOperand(const PXOperand *B, const PXOperand *I,
                                                             uint32_t Offset, uint32_t DataType,
                                                             uint32_t Stride, uint32_t Count) {
  if (DataType == PXDT_None)
    DataType = B->dataType;
  const PXOperand *Index = nullptr;
  if (I && I->isImmediate()) {
    // Offset and Stride both count components here, so a constant index needs no division as it
    // does for local memory. With Stride 4, index 3 and Offset 2 the offset becomes 14.
    Offset += Stride * I->registerNumber;
  } else if (I && I->registerKind != PXRK_Temp) {
    Index = factory.newTempOperand(I->dataType, 1);
    moveInto(insts, factory.componentOrSelf(I, 0), Index);
  } else if (I) {
    Index = factory.componentOrSelf(I, 0);
  }
  // Adding B's own first lane handles a B that starts inside a register: first lane 1 and offset
  // 14 give 15, so the element is 3 registers on, at lane 3.
  uint32_t First = B->firstLane() + Offset;
  PXOperand Element = *B;
  // The copy keeps B's kind, bank and other fields, but it no longer stands for the IR value B was
  // made for.
  Element.value = nullptr;
  Element.dataType = DataType;
  Element.componentCount = Count;
  // Where registers are numbered by component, one register step is 4 numbers, so the 3 steps of
  // that example add 12 instead of 3.
  Element.registerNumber = B->registerNumber + (First / 4) * (B->isAddressedPerComponent() ? 4 : 1);
  Element.swizzle = sliceSwizzle(First % 4, std::min<uint32_t>(Count, 4));
  Element.indexOperand = Index;
  Element.indexScale = Stride;
  return factory.makeOperand(Element);
}

const PXOperand *PXMemoryTranslator::privateArrayElement(const PXOperand *Address,
                                                         uint32_t DataType, uint32_t ByteOffset) {
  Value *Pointer = Address->value;
  // Bank 0 serves for a pointer without a known base and for a base without a block of its own,
  // since findPrivateBlock answers 0 for none.
  uint8_t Bank = 0;
  if (Pointer) {
    if (Value *Base = writer.getMemoryInfo().getBaseObject(Pointer)) {
      if (uint32_t Block = writer.kernelMemory().findPrivateBlock(Base))
        Bank = static_cast<uint8_t>(Block);
    }
  }
  // Register-array pointers count words; all other private pointers bytes.
  bool CountsWords = Address->pointerClass == PXPC_OperandStorage;
  const PXOperand *Index;
  // A word count is already the index that is needed, so it is only brought into a temporary. The
  // low two bits of ByteOffset play no part on this path.
  if (CountsWords) {
    Index = intoTemporary(Address);
    Index = factory.componentOrSelf(Index, 0);
  } else {
    const PXOperand *T = factory.newTempOperand(PXDT_UInt32, 1);
    const PXOperand *Low =
        Address->isImmediate()
            ? factory.getRegisterOperand(Address->registerNumber, Address->dataType)
            : factory.componentOrSelf(Address, 0);
    // The bytes below a word must be added before the shift, or a carry into the next word is
    // lost. Address 6 with ByteOffset 6 is byte 12, word 3: (6 + 2) >> 2 = 2, plus 6 / 4 = 1 from
    // the fixed part. Without the add it would be 1 + 1 = 2.
    if (ByteOffset % 4) {
      emitInto(insts, PXMemOp_Add, {Low, immU(factory, ByteOffset % 4)}, T);
      Low = T;
    }
    emitInto(insts, PXMemOp_ShiftRight, {Low, immU(factory, 2)}, T);
    Index = T;
  }
  PXOperand Element;
  Element.registerKind = PXRK_PrivateElement;
  Element.dataType = DataType;
  Element.componentCount = 1;
  // The whole words of ByteOffset go into the fixed part of the operand, four to a register: 24
  // gives register 1, lane 2. The index already counts words, hence the scale of 1.
  Element.registerNumber = ByteOffset / 16;
  Element.swizzle = replicatedSwizzle((ByteOffset / 4) % 4);
  Element.bank = Bank;
  Element.indexOperand = Index;
  Element.indexScale = 1;
  return factory.makeOperand(Element);
}

//===----------------------------------------------------------------------===//
// Atomic loads
//===----------------------------------------------------------------------===//

void PXMemoryTranslator::translateAtomicLoad(LoadInst *L) {
  const PXOperand *D = factory.widenHalfView(writer.getOperand(L), L);
  Value *Pointer = L->getPointerOperand();
  const PXOperand *A = writer.getOperand(Pointer);
  unsigned Order = getAtomicOrderingCode(L);
  unsigned Scope = getSyncScopeCode(L);
  bool Wide = isWideScopeAtomic(L);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  // Each case that goes on must set I, because the destination is attached once after the switch.
  PXInst *I = nullptr;
  switch (AS) {
  case addrspace::Local:
    I = emitMemoryLoad(A, addrspace::Local, Order, Scope, Wide, localBufferFor(Pointer));
    break;
  case addrspace::Generic:
    // The address goes in as high word, then low word. This case appends the instruction itself,
    // so it also has to note the use of global memory, which emitMemoryLoad does for the global,
    // buffer and descriptor cases.
    I = insts.appendInst(
        PXMemOp_GenericLoad,
        {factory.componentOrSelf(A, 1), factory.componentOrSelf(A, 0), immU(factory, 1)}, 0, Order,
        Scope);
    if (L->isVolatile())
      I->flags |= PXIF_Volatile;
    writer.kernelMemory().noteGlobalMemoryUse();
    break;
  case addrspace::Global:
  case addrspace::Buffer:
    // Loads from the buffer space are marked wide whatever their scope, while global ones depend
    // on isWideScopeAtomic.
    I = emitMemoryLoad(A, AS, Order, Scope, Wide || AS == addrspace::Buffer);
    break;
  case addrspace::Descriptor: {
    // The number is drawn once for each descriptor load and goes into the instruction with the two
    // extras.
    uint32_t Counter = writer.kernelMemory().nextDescriptorLoad();
    // A descriptor pointer has five words: 0 and 1 are the address, 2 and 3 the first extra, 4 the
    // second. The load itself is made as one from global memory.
    I = emitMemoryLoad(factory.viewWithCount(factory.componentOrSelf(A, 0), 2, 0),
                       addrspace::Global, Order, Scope, Wide, nullptr,
                       factory.viewWithCount(factory.componentOrSelf(A, 2), 2, 0),
                       factory.componentOrSelf(A, 4), Counter);
    break;
  }
  default:
    // Nothing has been appended at this point, so after the report the load is left without an
    // instruction.
    writer.reportMemoryError("an atomic load from address space " + Twine(AS), L);
    return;
  }
  I->destination = D;
}

} // namespace pxc
