//===- RecordAllocation.h - Heap blocks of the back-end records -*- C++ -*-===//
//
// Every table and string a ComputeKernel record points to is a block of the
// process heap that the record owns (released with free). The writer makes
// them here: when the heap is exhausted, each routine reports "Out of
// memory!" to the compile's error channel and returns null, and the caller
// gives up the record it was filling.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

// A zero-filled block of Count elements of Size bytes, or null when the heap
// is exhausted (or an injected failure says so). Reports nothing.
void *recordCalloc(size_t Count, size_t Size);
// A block for a kernel's instruction records, left as the heap gives it:
// the emission clears each record and fills it while the record is in the
// cache, where a zero-fill of the whole block first would bring every line
// in twice. A block of 4 MB or more is advised to take large pages. Null
// when the heap is exhausted, the size overflows or an injected failure
// says so; reports nothing.
void *instructionRecordAlloc(size_t Count, size_t Size);

// A NUL-terminated heap copy of the first Length characters of Text (fewer
// when Text ends before them). Null Text gives an empty string.
char *node_new(llvm::LLVMContext &Ctx, const char *Text, size_t Length);
// The same as node_new.
char *copyStringN(llvm::LLVMContext &Ctx, const char *Text, size_t Length);

// A zero-filled array of Count 32-bit words; null without a report when
// Count is 0.
uint32_t *xcalloc(llvm::LLVMContext &Ctx, size_t Count);

// Tests: makes the N-th record allocation from now on this thread fail as if
// the heap were exhausted (1: the next one); 0 switches the failure off.
void failRecordAllocationAfter(unsigned N);
// Tests: fills every block instructionRecordAlloc hands out on this thread
// with Pattern, so that a test sees what the emission leaves unwritten.
void fillInstructionRecordsWith(uint8_t Pattern);
// Tests: switches the fill off again.
void stopFillingInstructionRecords();

} // namespace pxc
