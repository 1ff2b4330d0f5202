//===- RecordAllocation.cpp - Heap blocks of the back-end records ---------===//

#include "pxwriter/RecordAllocation.h"

#include "llvmcompat/CompileErrors.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {
// Allocations left before the injected failure; 0 when none is injected.
thread_local unsigned AllocationsBeforeFailure = 0;
} // namespace

void failRecordAllocationAfter(unsigned N) { AllocationsBeforeFailure = N; }

void *recordCalloc(size_t Count, size_t Size) {
  if (AllocationsBeforeFailure != 0 && --AllocationsBeforeFailure == 0)
    return nullptr;
  return calloc(Count, Size);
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
