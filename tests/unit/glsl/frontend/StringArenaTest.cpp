#include "glsl/frontend/support/StringArena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace pxc;

namespace {

unsigned BlockCount(ArenaBlock *Arena) {
  unsigned N = 0;
  for (; Arena; Arena = Arena->previous)
    ++N;
  return N;
}

TEST(StringArenaTest, SmallRequestsShareABlock) {
  ArenaBlock *Arena = nullptr;
  char *A = ArenaAlloc(&Arena, 10);
  char *B = ArenaAlloc(&Arena, 20);
  ASSERT_TRUE(A && B);
  EXPECT_EQ(B, A + 10);
  EXPECT_EQ(BlockCount(Arena), 1u);
  EXPECT_EQ(Arena->used, 30u);
  ArenaFree(&Arena);
  EXPECT_EQ(Arena, nullptr);
}

TEST(StringArenaTest, TwoLargeRequestsTakeTwoBlocks) {
  ArenaBlock *Arena = nullptr;
  char *A = ArenaAlloc(&Arena, 10000);
  char *B = ArenaAlloc(&Arena, 10000);
  ASSERT_TRUE(A && B);
  EXPECT_EQ(BlockCount(Arena), 2u);
  memset(A, 'a', 10000);
  memset(B, 'b', 10000);
  EXPECT_EQ(A[9999], 'a');
  ArenaFree(&Arena);
}

TEST(StringArenaTest, BlockFullAtOneByteShortOfItsSize) {
  ArenaBlock *Arena = nullptr;
  ASSERT_TRUE(ArenaAlloc(&Arena, 16000));
  ASSERT_TRUE(ArenaAlloc(&Arena, 383)); // 16,383 used: still the first block
  EXPECT_EQ(BlockCount(Arena), 1u);
  ASSERT_TRUE(ArenaAlloc(&Arena, 1));
  EXPECT_EQ(BlockCount(Arena), 2u);
  ArenaFree(&Arena);
}

// Identifiers and numbers of 16 KiB and more (conformance suites have them)
// get a block of their own, and the arena keeps serving small requests.
TEST(StringArenaTest, OversizedRequestsGetTheirOwnBlock) {
  for (size_t Size : {size_t(16385), size_t(100000), size_t(1) << 20}) {
    ArenaBlock *Arena = nullptr;
    char *Small = ArenaAlloc(&Arena, 5);
    memcpy(Small, "abcd", 5);
    char *Big = ArenaAlloc(&Arena, Size);
    ASSERT_NE(Big, nullptr) << Size;
    memset(Big, 'x', Size);
    char *After = ArenaAlloc(&Arena, 5);
    ASSERT_NE(After, nullptr);
    EXPECT_EQ(After, Small + 5) << "the small block keeps serving";
    EXPECT_STREQ(Small, "abcd");
    EXPECT_EQ(BlockCount(Arena), 2u);
    ArenaFree(&Arena);
  }
  ArenaBlock *Arena = nullptr;
  char *Big = ArenaAlloc(&Arena, 20000); // first request is oversized
  ASSERT_NE(Big, nullptr);
  char *Next = ArenaAlloc(&Arena, 3);
  ASSERT_NE(Next, nullptr);
  EXPECT_TRUE(Next < Big || Next >= Big + 20000);
  EXPECT_EQ(BlockCount(Arena), 2u);
  ArenaFree(&Arena);
}

TEST(StringArenaTest, CopyTextAddsTerminator) {
  ArenaBlock *Arena = nullptr;
  std::string LongName(40000, 'n');
  char *Copy = ArenaCopyText(&Arena, LongName.c_str(), LongName.size());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(std::string(Copy), LongName);
  EXPECT_STREQ(ArenaCopyText(&Arena, "ab", 2), "ab");
  ArenaFree(&Arena);
}

} // namespace

// Records mixed with texts stay aligned for any type, zero-filled when
// asked, also across block ends and when larger than a block.
TEST(StringArenaTest, RecordsAreAlignedAndCleared) {
  ArenaBlock *Arena = nullptr;
  const size_t Align = alignof(std::max_align_t);
  for (size_t Size : {size_t(1), size_t(24), size_t(232), size_t(16000), size_t(40000)}) {
    ASSERT_TRUE(ArenaAlloc(&Arena, 3)); // leaves the next byte unaligned
    auto *Record = static_cast<unsigned char *>(ArenaAllocRecord(&Arena, Size, true));
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Record) % Align, 0u) << Size;
    for (size_t I = 0; I < Size; ++I)
      ASSERT_EQ(Record[I], 0) << Size << " at " << I;
    memset(Record, 0xab, Size);
  }
  ArenaFree(&Arena);
}

// A lent region serves records and texts until full, ordinary blocks follow
// it, and freeing the arena leaves the region to its owner (the sanitizer
// build catches a free of it). A region smaller than a block is not taken.
TEST(StringArenaTest, LentBlockServesUntilFullAndIsNotFreed) {
  std::vector<char> Owner(100000, '\0');
  ArenaBlock *Arena = nullptr;
  ASSERT_TRUE(ArenaAlloc(&Arena, 10)); // an ordinary block first
  ArenaBlock *First = Arena;
  ArenaLendBlock(&Arena, Owner.data() + 1, Owner.size() - 1);
  ASSERT_NE(Arena, First);
  EXPECT_EQ(Arena->previous, First);
  const char *Begin = Owner.data();
  const char *End = Begin + Owner.size();
  size_t Served = 0;
  for (; Served < 90000; Served += 232) {
    auto *Record = static_cast<char *>(ArenaAllocRecord(&Arena, 232, true));
    ASSERT_NE(Record, nullptr);
    ASSERT_TRUE(Record >= Begin && Record + 232 <= End) << Served;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Record) % alignof(std::max_align_t), 0u);
    memset(Record, 0x5a, 232);
  }
  char *Text = ArenaAlloc(&Arena, 20000); // past the region's end
  ASSERT_NE(Text, nullptr);
  EXPECT_TRUE(Text + 20000 <= Begin || Text >= End);
  memset(Text, 't', 20000);
  ArenaFree(&Arena);
  EXPECT_EQ(Arena, nullptr);

  std::vector<char> Small(kArenaBlockDataBytes, '\0');
  ArenaLendBlock(&Arena, Small.data(), Small.size());
  EXPECT_EQ(Arena, nullptr);
}
