/*
 * Checks an allocator that hands out character storage from linked blocks. Small requests are
 * packed one behind the other, a further block is linked when the current one is full, and
 * oversized requests get a separate block. A null pointer is the empty arena: the first request
 * creates a block, and ArenaFree sets the pointer back to null.
 */
#include "glsl/frontend/StringArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pxc;

namespace {

unsigned BlockCount(ArenaBlock *arena) {
  unsigned n = 0;
  for (; arena; arena = arena->previous)
    ++n;
  return n;
}

TEST(StringArenaTest, SmallRequestsShareABlock) {
  ArenaBlock *arena = nullptr;
  char *a = ArenaAlloc(&arena, 10);
  char *b = ArenaAlloc(&arena, 20);
  ASSERT_TRUE(a && b);
  // Requests are packed without padding, so the results carry no alignment and suit character data
  // only.
  EXPECT_EQ(b, a + 10);
  EXPECT_EQ(BlockCount(arena), 1u);
  EXPECT_EQ(arena->used, 30u);
  ArenaFree(&arena);
  EXPECT_EQ(arena, nullptr);
}

TEST(StringArenaTest, TwoLargeRequestsTakeTwoBlocks) {
  ArenaBlock *arena = nullptr;
  char *a = ArenaAlloc(&arena, 10000);
  char *b = ArenaAlloc(&arena, 10000);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(BlockCount(arena), 2u);
  memset(a, 'a', 10000);
  memset(b, 'b', 10000);
  // Both areas are written in full first, so an overlap would show in the last byte of the first
  // one.
  EXPECT_EQ(a[9999], 'a');
  ArenaFree(&arena);
}

TEST(StringArenaTest, BlockFullAtOneByteShortOfItsSize) {
  ArenaBlock *arena = nullptr;
  ASSERT_TRUE(ArenaAlloc(&arena, 16000));
  ASSERT_TRUE(ArenaAlloc(&arena, 383)); // 16,383 used: still the first block
  EXPECT_EQ(BlockCount(arena), 1u);
  // One more byte would bring the block to 16,384, which already counts as full, so a second block
  // is linked.
  ASSERT_TRUE(ArenaAlloc(&arena, 1));
  EXPECT_EQ(BlockCount(arena), 2u);
  ArenaFree(&arena);
}

// Identifiers and numbers of 16 KiB and more (conformance suites have them)
// get a block of their own, and the arena keeps serving small requests.
TEST(StringArenaTest, OversizedRequestsGetTheirOwnBlock) {
  for (size_t size : {size_t(16385), size_t(100000), size_t(1) << 20}) {
    ArenaBlock *arena = nullptr;
    char *small = ArenaAlloc(&arena, 5);
    memcpy(small, "abcd", 5);
    char *big = ArenaAlloc(&arena, size);
    ASSERT_NE(big, nullptr) << size;
    memset(big, 'x', size);
    char *after = ArenaAlloc(&arena, 5);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, small + 5) << "the small block keeps serving";
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(BlockCount(arena), 2u);
    ArenaFree(&arena);
  }
  ArenaBlock *arena = nullptr;
  char *big = ArenaAlloc(&arena, 20000); // first request is oversized
  ASSERT_NE(big, nullptr);
  char *next = ArenaAlloc(&arena, 3);
  ASSERT_NE(next, nullptr);
  // The small request must lie outside the oversized range, whichever block was allocated first.
  EXPECT_TRUE(next < big || next >= big + 20000);
  EXPECT_EQ(BlockCount(arena), 2u);
  ArenaFree(&arena);
}

TEST(StringArenaTest, CopyTextAddsTerminator) {
  ArenaBlock *arena = nullptr;
  // With its terminator this needs 40,001 bytes, so the copy takes the oversized path; the short
  // copy after it is served normally.
  std::string longName(40000, 'n');
  char *copy = ArenaCopyText(&arena, longName.c_str(), longName.size());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy), longName);
  EXPECT_STREQ(ArenaCopyText(&arena, "ab", 2), "ab");
  ArenaFree(&arena);
}

} // namespace
