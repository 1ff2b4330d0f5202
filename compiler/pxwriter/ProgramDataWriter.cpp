//===- ProgramDataWriter.cpp - OpenCL program-scope data block ------------===//

#include "pxwriter/ProgramDataWriter.h"

#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Operator.h"

#include <cstdlib>
#include <cstring>
#include <utility>

using namespace llvm;

namespace pxc {

namespace {
// The block grows in steps of this many bytes.
constexpr uint64_t Granule = 1024;
// Offsets and the block's size are 32-bit fields of the program.
constexpr uint64_t MaxBlockSize = UINT32_MAX;
} // namespace

// Pointers32 sets only the width of the slots; struct offsets, array strides and alignments still
// come from TSI and its data layout. The writer keeps references to Ctx and TSI, so both must
// outlive it.
ProgramDataWriter::ProgramDataWriter(LLVMContext &Ctx, const TypeSizeInfo &TSI, bool Pointers32)
    : ctx(Ctx), typeSizes(TSI), pointerSize(Pointers32 ? 4 : 8) {}

// The buffer is null once handOver or takeData has given the block away, so a block that left is
// not freed here a second time.
ProgramDataWriter::~ProgramDataWriter() { std::free(buffer); }

// Makes room for Bytes more after used without advancing used; callers do that themselves. Growing
// moves the block, so positions are kept as offsets, and a pointer into buffer is good only until
// the next call.
bool ProgramDataWriter::reserve(uint64_t Bytes) {
  // Subtracting keeps the test from wrapping for a huge Bytes, since used never passes
  // MaxBlockSize.
  if (Bytes > MaxBlockSize - used) {
    reportCompileError(ctx, "Internal error: the program-scope data of the program is larger "
                            "than 4 GiB.");
    return false;
  }
  if (used + Bytes <= capacity)
    return true;
  // Adds at least one granule more than Bytes fills. With capacity 1024, used 1000 and Bytes 100,
  // the sum 1100 does not fit, and the new capacity is 1024 + (0 + 1) * 1024 = 2048.
  uint64_t NewCapacity = capacity + (Bytes / Granule + 1) * Granule;
  // The new block must come zero-filled: padding, globals without an initializer and the upper
  // bytes of booleans are never written and rely on it.
  auto *Grown = static_cast<uint8_t *>(recordCalloc(NewCapacity, 1));
  if (!Grown) {
    reportCompileError(ctx, msg::OutOfMemory);
    return false;
  }
  if (buffer)
    std::memcpy(Grown, buffer, used);
  std::free(buffer);
  buffer = Grown;
  capacity = NewCapacity;
  return true;
}

std::optional<uint32_t> ProgramDataWriter::placeGlobal(const GlobalVariable &G,
                                                       uint64_t Alignment) {
  if (offsets.count(&G)) {
    reportCompileError(ctx, "Internal error: the program-scope global @" + G.getName() +
                                " was placed twice.");
    return std::nullopt;
  }
  Type *T = G.getValueType();
  if (!T->isSized()) {
    reportCompileError(ctx, "Internal error: the program-scope global @" + G.getName() +
                                " has a type without a size.");
    return std::nullopt;
  }
  // alignTo needs a non-zero alignment; 0 is taken as no requirement.
  if (Alignment == 0)
    Alignment = 1;
  // With used at 10 and an alignment of 16 the global starts at 16. A result below used means the
  // rounding wrapped past 64 bits.
  uint64_t Padded = alignTo(used, Alignment);
  if (Padded < used || !reserve(Padded - used))
    return std::nullopt;
  // The grown part of the block is zero-filled: the padding needs no write.
  used = Padded;
  // The cast loses nothing, because reserve keeps used within 32 bits.
  auto Offset = static_cast<uint32_t>(used);
  // Recorded before the initializer is written, so that a global whose initializer points back at
  // itself finds its own offset at once.
  offsets[&G] = Offset;

  current = &G;
  bool Placed = true;
  if (T->isIntegerTy(1)) {
    // A boolean global takes a 32-bit 0 or 1.
    Placed = reserve(4);
    if (Placed) {
      // Only the first of the four bytes is written; the other three stay zero, which makes a
      // little-endian 32-bit 0 or 1.
      if (G.hasInitializer())
        writeConstantBytes(G.getInitializer(), buffer + used, buffer + used + 1, typeSizes);
      used += 4;
    }
  } else if (G.hasInitializer()) {
    Placed = writeConstant(G.getInitializer());
  } else {
    uint64_t Size = typeSizes.getAllocSize(T);
    Placed = reserve(Size);
    if (Placed)
      used += Size;
  }
  // Cleared on failure too, so that a later message does not name this global as the owner.
  current = nullptr;
  if (!Placed)
    return std::nullopt;
  return Offset;
}

// Works in two passes: the plain bytes of the whole constant first, then the pointer slots over
// them. The second pass reserves nothing, so the block does not move under it.
bool ProgramDataWriter::writeConstant(const Constant *K) {
  uint64_t Size = typeSizes.getAllocSize(K->getType());
  if (!reserve(Size))
    return false;
  uint64_t Offset = used;
  writeConstantBytes(K, buffer + Offset, buffer + Offset + Size, typeSizes);
  used += Size;
  return writePointerSlots(K, Offset);
}

// Visits K's members and elements at their layout offsets, without
// recursion (aggregates may nest as deep as their types), and turns every
// address among them into a pointer slot. Numbers were written by
// writeConstantBytes already.
bool ProgramDataWriter::writePointerSlots(const Constant *Root, uint64_t RootOffset) {
  const DataLayout &DL = typeSizes.getDataLayout();
  SmallVector<std::pair<const Constant *, uint64_t>, 16> Work;
  Work.push_back({Root, RootOffset});
  bool AllPlaced = true;
  while (!Work.empty()) {
    auto [K, Offset] = Work.pop_back_val();
    // Numbers, zeros, undefined values, null pointers and data sequences.
    if (isa<ConstantData>(K))
      continue;
    if (isa<GlobalValue>(K) || isa<ConstantExpr>(K)) {
      // A failure does not end the walk, so one compile reports each address that cannot be
      // placed.
      AllPlaced &= writePointer(K, Offset);
      continue;
    }
    auto *Aggregate = dyn_cast<ConstantAggregate>(K);
    if (!Aggregate) {
      // Block addresses and the like have no place in data.
      reportUnplaceable(K);
      AllPlaced = false;
      continue;
    }
    Type *T = K->getType();
    unsigned N = Aggregate->getNumOperands();
    // Pushed last to first, so that slots are written in ascending order.
    for (unsigned I = N; I-- > 0;) {
      uint64_t At;
      if (auto *ST = dyn_cast<StructType>(T)) {
        At = DL.getStructLayout(ST)->getElementOffset(I);
      } else if (auto *AT = dyn_cast<ArrayType>(T)) {
        // The stride includes tail padding: if an element holds 12 bytes but is allocated 16,
        // element 2 starts at 32.
        At = I * typeSizes.getAllocSize(AT->getElementType());
      } else {
        // Vector elements lie packed, so their size in bits counts here and not the allocation
        // size: in a vector of 64-bit pointers, element 1 is at byte 8.
        uint64_t Bits = DL.getTypeSizeInBits(cast<VectorType>(T)->getElementType());
        if (Bits % 8 != 0) {
          // Elements narrower than a byte hold no address.
          continue;
        }
        At = I * (Bits / 8);
      }
      Work.push_back({Aggregate->getOperand(I), Offset + At});
    }
  }
  return AllPlaced;
}

// Stores the low pointerSize bytes, least significant first, whatever the host's byte order:
// 0x1234 in a 4-byte slot becomes 34 12 00 00.
void ProgramDataWriter::storePointerValue(uint64_t Offset, uint64_t Value) {
  for (unsigned B = 0; B < pointerSize; ++B)
    buffer[Offset + B] = static_cast<uint8_t>(Value >> (8 * B));
}

void ProgramDataWriter::reportUnplaceable(const Constant *K) {
  std::string Text;
  raw_string_ostream OS(Text);
  K->printAsOperand(OS, /*PrintType=*/true);
  // writeConstant can be called outside placeGlobal, and then there is no global to name.
  StringRef Owner = current ? current->getName() : StringRef("?");
  reportCompileError(ctx, "Internal error: the initializer of @" + Owner + " holds " + OS.str() +
                              ", an address the program-scope data cannot hold.");
}

// Peels aliases, casts and constant getelementptrs off K until a global or a number remains,
// summing the byte offsets in Addend. Only an address based on a global variable enters slots; a
// number must not be moved by the block's address.
bool ProgramDataWriter::writePointer(const Constant *K, uint64_t Offset) {
  const DataLayout &DL = typeSizes.getDataLayout();
  if (auto *CE = dyn_cast<ConstantExpr>(K)) {
    // An expression that folds to a number was written as bytes.
    Constant *Folded = ConstantFoldConstant(const_cast<ConstantExpr *>(CE), DL);
    if (Folded && Folded != CE && !isa<ConstantExpr>(Folded) && !isa<GlobalValue>(Folded) &&
        Folded->getType() == CE->getType())
      return true;
  }
  uint64_t SlotBytes = DL.getTypeStoreSize(K->getType());
  // A value narrower than a pointer, such as an address cast to a 16-bit integer, would let the
  // store run into the bytes that follow it.
  if (SlotBytes < pointerSize) {
    reportUnplaceable(K);
    return false;
  }

  // What the slot points at: a global plus an offset, or a plain number.
  int64_t Addend = 0;
  const Constant *C = K;
  for (;;) {
    if (auto *Alias = dyn_cast<GlobalAlias>(C)) {
      C = Alias->getAliasee();
      continue;
    }
    if (auto *G = dyn_cast<GlobalVariable>(C)) {
      PointerSlot Slot;
      Slot.position = static_cast<uint32_t>(Offset);
      Slot.target = G;
      Slot.addend = Addend;
      auto Known = offsets.find(G);
      // A target without a place yet leaves the slot unrelocated, with its addend kept for
      // resolveForwardReferences.
      if (Known != offsets.end()) {
        storePointerValue(Offset, static_cast<uint64_t>(int64_t(Known->second) + Addend));
        Slot.relocated = true;
      }
      slots.push_back(Slot);
      return true;
    }
    if (isa<GlobalValue>(C)) {
      // A function has no place in the data.
      reportUnplaceable(K);
      return false;
    }
    if (auto *CI = dyn_cast<ConstantInt>(C)) {
      uint64_t Value = CI->getValue().zextOrTrunc(64).getZExtValue();
      // An integer 16 cast to a pointer and then stepped by 4 bytes stores 20.
      storePointerValue(Offset, Value + static_cast<uint64_t>(Addend));
      return true;
    }
    if (isa<ConstantPointerNull>(C) || isa<ConstantAggregateZero>(C) || isa<UndefValue>(C)) {
      storePointerValue(Offset, static_cast<uint64_t>(Addend));
      return true;
    }
    auto *CE = dyn_cast<ConstantExpr>(C);
    if (!CE)
      break;
    if (CE->isCast()) {
      C = CE->getOperand(0);
      continue;
    }
    if (auto *GEP = dyn_cast<GEPOperator>(CE)) {
      APInt Step(DL.getIndexTypeSizeInBits(GEP->getType()), 0);
      if (!GEP->accumulateConstantOffset(DL, Step))
        break;
      // Nested steps add up from the outside in: an outer step of 4 over an inner one of 12 gives
      // 16. The offset is signed, so a step may also go backwards.
      Addend += Step.getSExtValue();
      C = CE->getOperand(0);
      continue;
    }
    break;
  }
  reportUnplaceable(K);
  return false;
}

// Call this after the last placeGlobal and before handOver, which passes on only relocated slots.
// A repeated call skips the slots already resolved.
void ProgramDataWriter::resolveForwardReferences() {
  // Each reference on its own: one that cannot be resolved holds up none
  // of the others.
  for (PointerSlot &Slot : slots) {
    if (Slot.relocated)
      continue;
    auto Known = offsets.find(Slot.target);
    if (Known == offsets.end()) {
      if (CompileErrorChannel *Channel = CompileErrorChannel::get(ctx))
        Channel->reportWarning("the pointer at byte " + Twine(Slot.position) +
                               " of the program-scope data refers to @" + Slot.target->getName() +
                               ", which has no place in that data; it stays null");
      continue;
    }
    // A target placed at 256 with an addend of 4 stores 260.
    storePointerValue(Slot.position, static_cast<uint64_t>(int64_t(Known->second) + Slot.addend));
    Slot.relocated = true;
  }
}

// Offset 0 is a valid place, so absence needs the empty optional.
std::optional<uint32_t> ProgramDataWriter::getOffset(const GlobalVariable *G) const {
  auto Known = offsets.find(G);
  if (Known == offsets.end())
    return std::nullopt;
  return Known->second;
}

std::vector<uint32_t> ProgramDataWriter::getRelocations() const {
  std::vector<uint32_t> Positions;
  for (const PointerSlot &Slot : slots)
    if (Slot.relocated)
      Positions.push_back(Slot.position);
  return Positions;
}

bool ProgramDataWriter::handOver(ComputeProgram &P) {
  std::vector<uint32_t> Positions = getRelocations();
  uint32_t *Relocations = nullptr;
  if (!Positions.empty()) {
    // Allocated before P is touched, so a failure leaves P as it was and the block with this
    // writer.
    Relocations = static_cast<uint32_t *>(recordCalloc(Positions.size(), sizeof(uint32_t)));
    if (!Relocations) {
      reportCompileError(ctx, msg::OutOfMemory);
      return false;
    }
    std::memcpy(Relocations, Positions.data(), Positions.size() * sizeof(uint32_t));
  }
  P.globalData = buffer;
  P.globalDataSize = static_cast<uint32_t>(used);
  P.relocations = Relocations;
  P.relocationCount = static_cast<uint32_t>(Positions.size());
  // P owns the block from here on; the destructor must not free it.
  buffer = nullptr;
  used = capacity = 0;
  return true;
}

// The size is reset as well, so a caller that needs it must read size() first.
uint8_t *ProgramDataWriter::takeData() {
  uint8_t *Taken = buffer;
  buffer = nullptr;
  used = capacity = 0;
  slots.clear();
  return Taken;
}

} // namespace pxc
