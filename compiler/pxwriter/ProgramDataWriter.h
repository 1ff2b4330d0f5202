//===- ProgramDataWriter.h - OpenCL program-scope data block ----*- C++ -*-===//
//
// The program-scope globals of an OpenCL program live in one data block that
// the runtime loads once per program. Each global takes its place at its
// alignment and holds its initializer laid out exactly as the data layout
// lays the type out in memory: struct members at their StructLayout
// offsets, array elements at their allocation stride, every padding byte
// zero. A pointer in an initializer becomes a pointer-sized slot (4 bytes
// for 32-bit programs, else 8) holding a byte offset into the block, and its
// position goes to the relocation list: whoever loads the block adds the
// block's address to every listed slot. A pointer to a global that is placed
// later is patched once every global has its place.
//
// A pointer to a global that has no place in the block (one of another
// address space, or one a recompile leaves out) stays null and is no
// relocation; the compile's log names the global. A pointer built from a
// number (null, an integer cast to a pointer) keeps that number and is no
// relocation either. An address the block cannot hold at all (a function,
// arithmetic on addresses beyond casts and getelementptr) fails the compile.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>
#include <vector>

struct ComputeProgram;

namespace llvm {
class Constant;
class GlobalVariable;
class LLVMContext;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;

class ProgramDataWriter {
public:
  // Pointers32: pointer slots are 4 bytes instead of 8.
  ProgramDataWriter(llvm::LLVMContext &Ctx, const TypeSizeInfo &TSI, bool Pointers32);
  ~ProgramDataWriter();
  ProgramDataWriter(const ProgramDataWriter &) = delete;
  ProgramDataWriter &operator=(const ProgramDataWriter &) = delete;

  // Bytes of the block so far.
  uint64_t size() const { return used; }
  unsigned getPointerSize() const { return pointerSize; }

  // Pads the block with zero bytes up to a multiple of Alignment, then
  // places G there: its initializer (writeConstant), or zero bytes of its
  // allocation size when it has none. A top-level i1 global takes four bytes
  // holding 0 or 1. Returns G's offset; none, with the compile failed, when
  // the heap is exhausted, the block would pass 4 GiB, G is placed already
  // or its type has no size.
  std::optional<uint32_t> placeGlobal(const llvm::GlobalVariable &G, uint64_t Alignment);

  // Appends K at the end of the block, in its allocation size. False, with
  // the compile failed, when the heap is exhausted or K holds an address
  // the writer cannot place.
  bool writeConstant(const llvm::Constant *K);

  // Adds the offset of every global placed since a pointer to it was
  // written; a pointer to a global that never got a place becomes null and
  // leaves the relocation list, with a warning naming the global.
  void resolveForwardReferences();

  // The offset of G in the block, when it has one.
  std::optional<uint32_t> getOffset(const llvm::GlobalVariable *G) const;
  // Byte positions of the pointer slots that hold an offset into the block,
  // in ascending order.
  std::vector<uint32_t> getRelocations() const;
  const uint8_t *data() const { return buffer; }

  // Moves the block (globalData, globalDataSize) and a copy of the
  // relocation list (relocations, relocationCount) into P. Fields of P are
  // set only when everything could be allocated; false, with the compile
  // failed, otherwise.
  bool handOver(ComputeProgram &P);
  // Hands the block itself to the caller (to release with free) and starts
  // an empty one; null when nothing was written. The block is zero-filled
  // as allocated and written only where an initializer has non-zero bytes,
  // so that a zero tail taken over this way costs no memory.
  uint8_t *takeData();

private:
  // A pointer slot: its position, and what it points at when that is known
  // only after the layout (Target, plus Addend).
  struct PointerSlot {
    uint32_t position;
    const llvm::GlobalVariable *target = nullptr;
    int64_t addend = 0;
    bool relocated = false;
  };

  bool reserve(uint64_t Bytes);
  bool writePointerSlots(const llvm::Constant *K, uint64_t Offset);
  bool writePointer(const llvm::Constant *K, uint64_t Offset);
  void storePointerValue(uint64_t Offset, uint64_t Value);
  void reportUnplaceable(const llvm::Constant *K);

  llvm::LLVMContext &ctx;
  const TypeSizeInfo &typeSizes;
  unsigned pointerSize;
  uint8_t *buffer = nullptr;
  uint64_t used = 0;
  uint64_t capacity = 0;
  // The global whose initializer is being written, for messages.
  const llvm::GlobalVariable *current = nullptr;
  llvm::DenseMap<const llvm::GlobalVariable *, uint32_t> offsets;
  std::vector<PointerSlot> slots;
};

} // namespace pxc
