//===- RecordAllocationTest.cpp - Heap blocks of the back-end records -----===//

#include "pxwriter/RecordAllocation.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace pxc;

namespace {

// Tests the allocators behind the back-end records: string copies, zeroed word arrays and blocks
// of instruction records. The fixture pairs a context with an error channel, so a test can check
// both the returned pointer and whether a failure was reported as a compile error. Running out of
// memory is simulated by arming a countdown that makes one later allocation return null. Tests
// free the blocks they receive.
class RecordAllocation : public ::testing::Test {
protected:
  // The countdown outlives the fixture, so one left unspent by a test would fail an allocation in
  // the next.
  void TearDown() override { failRecordAllocationAfter(0); }

  llvm::LLVMContext Ctx;
  // Built from Ctx, so it must stay declared after it.
  CompileErrorChannel Errors{Ctx};
};

TEST_F(RecordAllocation, StringCopiesAreTerminatedHeapBlocks) {
  struct Row {
    const char *Text;
    size_t Length;
    const char *Copy;
  };
  // The length is an upper bound: copying stops at the first NUL, so five characters of "ab\0cd"
  // give "ab", and null text gives an empty string.
  const Row Rows[] = {
      {"kernel_main", 6, "kernel"},
      {"abc", 3, "abc"},
      {"", 0, ""},
      {"abc", 0, ""},
      {nullptr, 4, ""},
      {"ab\0cd", 5, "ab"},
      {"name", SIZE_MAX, "name"}, // the text ends before the length
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Copy);
    for (char *(*Copy)(llvm::LLVMContext &, const char *, size_t) : {node_new, copyStringN}) {
      char *Text = Copy(Ctx, R.Text, R.Length);
      ASSERT_NE(Text, nullptr);
      EXPECT_EQ(std::string(Text), R.Copy);
      EXPECT_NE(Text, R.Text);
      free(Text);
    }
  }
  EXPECT_FALSE(Errors.hasErrors());
}

TEST_F(RecordAllocation, WordArraysAreZeroFilled) {
  uint32_t *Words = xcalloc(Ctx, 5);
  ASSERT_NE(Words, nullptr);
  for (int I = 0; I < 5; ++I)
    EXPECT_EQ(Words[I], 0u);
  free(Words);
  EXPECT_EQ(xcalloc(Ctx, 0), nullptr);
  EXPECT_FALSE(Errors.hasErrors()) << "an empty table is no failure";
}

// Blocks of instruction records, large enough to be given large pages at
// any alignment, and a block of no records at all are handed out; a count
// whose product with the size overflows is refused, and an injected failure
// counts them too.
TEST_F(RecordAllocation, InstructionRecordBlocks) {
  const size_t Sizes[] = {992, 4096, 1, 992};
  // With the sizes above, these come to 4,265,600 bytes, 4 MiB plus 4096, 9 MiB plus 7, and zero.
  const size_t Counts[] = {4300, 1024 + 1, (size_t(9) << 20) + 7, 0};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(Sizes[I]);
    void *Block = instructionRecordAlloc(Counts[I], Sizes[I]);
    EXPECT_NE(Block, nullptr);
    free(Block);
  }
  // The product is about 124 times SIZE_MAX, so an unchecked multiplication would wrap to a
  // smaller size.
  EXPECT_EQ(instructionRecordAlloc(SIZE_MAX / 8, 992), nullptr);
  failRecordAllocationAfter(1);
  EXPECT_EQ(instructionRecordAlloc(1, 992), nullptr);
  void *After = instructionRecordAlloc(1, 992);
  EXPECT_NE(After, nullptr) << "only the one allocation fails";
  free(After);
}

TEST_F(RecordAllocation, AnExhaustedHeapFailsTheCompile) {
  // A count of 2 lets the first allocation through and fails the second.
  failRecordAllocationAfter(2);
  char *First = node_new(Ctx, "first", 5);
  EXPECT_NE(First, nullptr);
  EXPECT_FALSE(Errors.hasErrors());
  EXPECT_EQ(node_new(Ctx, "second", 6), nullptr);
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Errors.firstError(), msg::OutOfMemory);
  free(First);

  failRecordAllocationAfter(1);
  EXPECT_EQ(xcalloc(Ctx, 3), nullptr);
  EXPECT_EQ(Errors.errors().size(), 2u);
  failRecordAllocationAfter(1);
  EXPECT_EQ(recordCalloc(1, 8), nullptr);
  EXPECT_EQ(Errors.errors().size(), 2u) << "the plain allocation reports nothing";

  uint32_t *Again = xcalloc(Ctx, 3);
  EXPECT_NE(Again, nullptr) << "one injected failure, then the heap works again";
  free(Again);
}

} // namespace
