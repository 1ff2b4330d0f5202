//===- RecordAllocation.cpp - Heap blocks of the back-end records ---------===//

#include "pxwriter/RecordAllocation.h"

#include "llvmcompat/CompileErrors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pxc {

namespace {
// Allocations left before the injected failure; 0 when none is injected.
thread_local unsigned AllocationsBeforeFailure = 0;
// The byte a test has every instruction record block filled with.
thread_local bool FillInstructionRecords = false;
thread_local uint8_t InstructionRecordFill = 0;

// Instruction records (992 bytes each) are written into fresh pages, and the
// first write into each small page cost more than filling the record. Large
// pages take one fault per 2 MB. Other blocks, such as a large constant
// whose zero tail is never written, keep small pages.
constexpr size_t LargePageAdviceBytes = size_t(4) << 20;

void adviseLargePages(void *Block, size_t Bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const long PageSize = sysconf(_SC_PAGESIZE);
  const uintptr_t Page = PageSize > 0 ? uintptr_t(PageSize) : 4096;
  uintptr_t Begin = (reinterpret_cast<uintptr_t>(Block) + Page - 1) & ~(Page - 1);
  uintptr_t End = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(Page - 1);
  // Only advice: where the system declines, the block stays as it is.
  if (End > Begin)
    (void)madvise(reinterpret_cast<void *>(Begin), End - Begin, MADV_HUGEPAGE);
#else
  (void)Block;
  (void)Bytes;
#endif
}

// Whether a block of Count elements of Size bytes may be asked for: no
// injected failure and no overflowing size (refused here, as calloc would,
// but before a sanitizer's allocator can stop the process over it).
bool mayAllocate(size_t Count, size_t Size) {
  if (AllocationsBeforeFailure != 0 && --AllocationsBeforeFailure == 0)
    return false;
  return Size == 0 || Count <= SIZE_MAX / Size;
}
} // namespace

void failRecordAllocationAfter(unsigned N) { AllocationsBeforeFailure = N; }

void fillInstructionRecordsWith(uint8_t Pattern) {
  FillInstructionRecords = true;
  InstructionRecordFill = Pattern;
}

void stopFillingInstructionRecords() { FillInstructionRecords = false; }

void *recordCalloc(size_t Count, size_t Size) {
  return mayAllocate(Count, Size) ? calloc(Count, Size) : nullptr;
}

void *instructionRecordAlloc(size_t Count, size_t Size) {
  if (!mayAllocate(Count, Size))
    return nullptr;
  // A zero-byte request still gets a block of its own, as calloc gives.
  void *Block = malloc(Count * Size != 0 ? Count * Size : 1);
  if (Block && Count * Size >= LargePageAdviceBytes)
    adviseLargePages(Block, Count * Size);
  if (Block && FillInstructionRecords)
    memset(Block, InstructionRecordFill, Count * Size);
  return Block;
}

char *node_new(llvm::LLVMContext &Ctx, const char *Text, size_t Length) {
  if (!Text)
    Length = 0;
  else
    Length = strnlen(Text, Length);
  auto *Copy = static_cast<char *>(recordCalloc(Length + 1, 1));
  if (!Copy) {
    reportCompileError(Ctx, msg::OutOfMemory);
    return nullptr;
  }
  if (Length != 0)
    memcpy(Copy, Text, Length);
  return Copy;
}

char *copyStringN(llvm::LLVMContext &Ctx, const char *Text, size_t Length) {
  return node_new(Ctx, Text, Length);
}

uint32_t *xcalloc(llvm::LLVMContext &Ctx, size_t Count) {
  if (Count == 0)
    return nullptr;
  auto *Words = static_cast<uint32_t *>(recordCalloc(Count, sizeof(uint32_t)));
  if (!Words)
    reportCompileError(Ctx, msg::OutOfMemory);
  return Words;
}

} // namespace pxc
