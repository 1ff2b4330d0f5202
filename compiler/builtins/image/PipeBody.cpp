//===- PipeBody.cpp - The pipe object and its transfers -------------------===//
#include "builtins/image/PipeBody.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Emits the IR that claims packets or free slots in a shared pipe and copies packets between its
// storage and a packet variable. accepts() checks the object's layout, on which the field
// accessors then rely. reserve() yields a running index, and copyPacket() turns such an index into
// a slot address. reserve() and reduceIndex() add control flow and leave the builder in their last
// block, so whatever is emitted next continues there.
bool PipeBody::accepts() {
  if (numArgs() < 1)
    return false;
  auto *Pipe = dyn_cast_or_null<StructType>(getPointerElementType(argType(0)));
  // An opaque struct has no elements to inspect, so that test comes first. Five elements are
  // enough; later ones are not checked.
  if (!Pipe || Pipe->isOpaque() || Pipe->getNumElements() <= CapacityField ||
      !Pipe->getElementType(StorageField)->isIntegerTy(64))
    return false;
  // The counters must be i32 because the atomic operations below work on 32-bit values.
  for (unsigned K = ReadIndexField; K <= CapacityField; ++K)
    if (!Pipe->getElementType(K)->isIntegerTy(32))
      return false;
  return true;
}

BasicBlock *PipeBody::newBlock(const Twine &Name) {
  return BasicBlock::Create(context(), Name, &function());
}

Value *PipeBody::field(unsigned K) {
  Value *Pipe = function().getArg(0);
  return builder().CreateStructGEP(getPointerElementType(Pipe->getType()), Pipe, K);
}

// This is a plain load, not an atomic one. The counters that other work items change are read with
// atomic loads in reserve() and reduceIndex() instead.
Value *PipeBody::loadField(unsigned K, const Twine &Name) {
  Value *Address = field(K);
  Type *T = getPointerElementType(Address->getType());
  return builder().CreateAlignedLoad(T, Address, module().getDataLayout().getABITypeAlign(T), Name);
}

Value *PipeBody::storageAddress() {
  Value *Address = loadField(StorageField);
  return builder().CreateIntToPtr(Address, builder().getInt8PtrTy(1), "PipeAddress");
}

// Capacity must not be zero, since the remainder would be undefined; reserve() checks this first.
// With capacity 4, index 9 is exchanged for 1. If another work item has meanwhile made it 10, the
// exchange fails and the loop tries 10 to 2. Without the reduction the index would grow until it
// wrapped at 32 bits, which breaks the slot sequence for a capacity such as 3.
void PipeBody::reduceIndex(Value *IndexAddress, Value *Capacity) {
  auto &B = builder();
  BasicBlock *Loop = newBlock("ReduceIndex"), *Try = newBlock("ReduceIndexTry"),
             *Done = newBlock("ReduceIndexDone");
  B.CreateBr(Loop);
  B.SetInsertPoint(Loop);
  LoadInst *Old = B.CreateAlignedLoad(B.getInt32Ty(), IndexAddress, Align(4), "index");
  Old->setAtomic(AtomicOrdering::Monotonic);
  Value *Reduced = B.CreateURem(Old, Capacity, "reducedIndex");
  B.CreateCondBr(B.CreateICmpEQ(Old, Reduced), Done, Try);
  B.SetInsertPoint(Try);
  Value *Exchange = B.CreateAtomicCmpXchg(IndexAddress, Old, Reduced, MaybeAlign(4),
                                          AtomicOrdering::Monotonic, AtomicOrdering::Monotonic);
  B.CreateCondBr(B.CreateExtractValue(Exchange, 1), Done, Loop);
  B.SetInsertPoint(Done);
}

void PipeBody::reserve(PipeDirection Direction, Value *N, Value *Capacity,
                       BuiltinVariable &Result) {
  auto &B = builder();
  bool Write = Direction == PipeDirection::Write;
  BasicBlock *Reduce = newBlock("Reduce"), *Claim = newBlock("ClaimSlots"),
             *Try = newBlock("ClaimSlotsTry"), *Take = newBlock("TakeIndex"),
             *Done = newBlock("ReserveDone");
  // The comparisons are signed, so negative counts fail too. Failure goes straight to ReserveDone
  // and leaves Result untouched, so the caller must give it a value beforehand.
  Value *Sensible =
      B.CreateAnd(B.CreateICmpSGT(Capacity, int32(0)),
                  B.CreateAnd(B.CreateICmpSGT(N, int32(0)), B.CreateICmpSLE(N, Capacity)));
  B.CreateCondBr(Sensible, Reduce, Done);

  B.SetInsertPoint(Reduce);
  reduceIndex(field(Write ? ReadIndexField : WriteIndexField), Capacity);
  Value *FreeSlots = field(FreeSlotsField);
  B.CreateBr(Claim);

  // Free slots move by compare-exchange within [0, capacity]: no other
  // work item ever sees a count outside it.
  B.SetInsertPoint(Claim);
  LoadInst *Free = B.CreateAlignedLoad(B.getInt32Ty(), FreeSlots, Align(4), "freeSlots");
  Free->setAtomic(AtomicOrdering::Monotonic);
  // With capacity 8 and 5 free slots, a reader sees 3 packets. Taking 2 raises the free count to
  // 7, asking for 4 fails, and a writer taking 2 lowers it to 3.
  Value *Available = Write ? Free : B.CreateSub(Capacity, Free, "packets");
  B.CreateCondBr(B.CreateICmpSGE(Available, N), Try, Done);

  B.SetInsertPoint(Try);
  Value *NewFree = Write ? B.CreateSub(Free, N) : B.CreateAdd(Free, N);
  Value *Exchange =
      B.CreateAtomicCmpXchg(FreeSlots, Free, NewFree, MaybeAlign(4), AtomicOrdering::AcquireRelease,
                            AtomicOrdering::Monotonic);
  // A lost exchange goes back to Claim, because the new count has to be read and compared with N
  // again.
  B.CreateCondBr(B.CreateExtractValue(Exchange, 1), Take, Claim);

  B.SetInsertPoint(Take);
  // The add returns the old index, which is the first of N consecutive ones: two writers taking 2
  // each from index 5 get 5 and 7. It comes after the claim, so a failed reservation never moves
  // the index.
  Value *First =
      B.CreateAtomicRMW(AtomicRMWInst::Add, field(Write ? WriteIndexField : ReadIndexField), N,
                        MaybeAlign(4), AtomicOrdering::Monotonic);
  Result = BuiltinValue(this, true, First);
  B.CreateBr(Done);

  B.SetInsertPoint(Done);
}

Value *PipeBody::reserveIdAsInt32(Value *Id) {
  auto &B = builder();
  if (Id->getType()->isPointerTy())
    Id = B.CreatePtrToInt(Id, B.getInt64Ty());
  return B.CreateSExtOrTrunc(Id, B.getInt32Ty());
}

Value *PipeBody::int32AsReserveId(Value *Id, Type *T) {
  auto &B = builder();
  if (!T->isPointerTy())
    return B.CreateSExtOrTrunc(Id, T);
  // Sign extension keeps -1 as all ones in 64 bits; zero extension would set only the low half.
  return B.CreateIntToPtr(B.CreateSExt(Id, B.getInt64Ty()), T);
}

PipeBody::PacketCopy PipeBody::packetCopyFor(Type *T, const DataLayout &DL) {
  PacketCopy Copy;
  Copy.Size = DL.getTypeStoreSize(T);
  // The largest power of two up to 64 that divides the size, raised to the
  // type's own alignment, at most 64.
  uint64_t A = 64;
  // Four i32 in a struct aligned to 4 have size 16, so the slot side gets 16, the packet side 4
  // and the unit is <4 x i32>. Twelve bytes with the same alignment give 4 on both sides and the
  // unit i32. The storage must itself start at a multiple of the slot alignment.
  while (A > 1 && Copy.Size % A != 0)
    A /= 2;
  A = std::min<uint64_t>(std::max<uint64_t>(A, DL.getABITypeAlign(T).value()), 64);
  Copy.SlotAlign = static_cast<unsigned>(A);
  // The packet variable promises only its type's alignment.
  Copy.PacketAlign = static_cast<unsigned>(std::min<uint64_t>(A, DL.getABITypeAlign(T).value()));
  LLVMContext &Ctx = T->getContext();
  Copy.Unit = A <= 4 ? static_cast<Type *>(Type::getIntNTy(Ctx, static_cast<unsigned>(8 * A)))
                     : FixedVectorType::get(Type::getInt32Ty(Ctx), static_cast<unsigned>(A / 4));
  return Copy;
}

void PipeBody::copyPacket(Value *E, Value *Index, Value *Capacity, Value *Storage,
                          PipeDirection Direction) {
  auto &B = builder();
  Type *T = getPointerElementType(E->getType());
  PacketCopy Copy = packetCopyFor(T, module().getDataLayout());
  // The remainder is unsigned, hence the zero extension below. Index 9 with capacity 4 selects
  // slot 1.
  Value *Slot = B.CreateURem(Index, Capacity, "slot");
  Value *Slots = B.CreatePointerCast(Storage, T->getPointerTo(1));
  Value *SlotAddress = B.CreateGEP(T, Slots, B.CreateZExt(Slot, B.getInt64Ty()), "slotAddress");
  // Each pointer keeps its own address space.
  Value *SlotUnits = B.CreatePointerCast(SlotAddress, Copy.Unit->getPointerTo(1));
  Value *PacketUnits =
      B.CreatePointerCast(E, Copy.Unit->getPointerTo(E->getType()->getPointerAddressSpace()));
  bool Read = Direction == PipeDirection::Read;
  Value *Dst = Read ? PacketUnits : SlotUnits, *Src = Read ? SlotUnits : PacketUnits;
  Function *MemCpy = Intrinsic::getDeclaration(&module(), Intrinsic::memcpy,
                                               {Dst->getType(), Src->getType(), B.getInt32Ty()});
  // The length is the store size, while the slot stride is the type's allocation size, so tail
  // padding is not copied.
  auto *Call = cast<MemCpyInst>(
      B.CreateCall(MemCpy, {Dst, Src, B.getInt32(static_cast<uint32_t>(Copy.Size)), B.getFalse()}));
  // The slot is the source of a read and the destination of a write, so the two alignments swap
  // with the direction.
  Call->setSourceAlignment(Align(Read ? Copy.SlotAlign : Copy.PacketAlign));
  Call->setDestAlignment(Align(Read ? Copy.PacketAlign : Copy.SlotAlign));
}

} // namespace pxc
