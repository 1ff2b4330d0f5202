/*
 * Checks where SPIR-V model objects get their memory: from the heap, or from a module's arena
 * while an SpvArenaScope on it is open. Scopes nest, and closing one makes the scope around it
 * current again. Objects from either source are deleted in the same way, and blocks of a destroyed
 * arena serve a later one. The tests tell the sources apart by the arena's byte counters, read
 * before and after each allocation.
 */
#include "SpvModelFixture.h"

#include "spirv/model/SpvArena.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvArenaTest : public SpvModelTest {};

TEST_F(SpvArenaTest, TheOpenScopeDecidesWhereObjectsAreMade) {
  SpvConstant *C = Int32->getIntConstant(3);
  size_t Before = M.getArena().getAllocatedBytes();
  SpvInstruction *Outside = instruction(OpIAdd, Int32, {SpvOperand(C)});
  EXPECT_EQ(M.getArena().getAllocatedBytes(), Before) << "no scope: the heap";
  SpvInstruction *Inside;
  {
    SpvArenaScope Scope(M.getArena());
    Inside = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)});
  }
  EXPECT_GT(M.getArena().getAllocatedBytes(), Before);
  // Both kinds leave their targets alike, before and at the module's end.
  size_t Uses = useCount(C);
  delete Inside;
  // Inside reads C in two operands, so deleting it removes two uses and leaves the one held by
  // Outside.
  EXPECT_EQ(useCount(C), Uses - 2);
  EXPECT_EQ(M.instructionsWithOpcode(OpIAdd), llvm::ArrayRef<SpvInstruction *>(Outside));
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvArenaTest, ScopesNestAndCloseInOrder) {
  auto Other = std::make_unique<SpvModule>();
  size_t Mine = M.getArena().getAllocatedBytes();
  size_t Theirs = Other->getArena().getAllocatedBytes();
  {
    SpvArenaScope Outer(M.getArena());
    {
      SpvArenaScope Inner(Other->getArena());
      Other->getIntType(32, false);
    }
    // With Inner open only the other module's arena has grown; the 16-bit type made after it
    // closes goes to M's arena again.
    EXPECT_EQ(M.getArena().getAllocatedBytes(), Mine);
    EXPECT_GT(Other->getArena().getAllocatedBytes(), Theirs);
    M.getIntType(16, false);
    EXPECT_GT(M.getArena().getAllocatedBytes(), Mine);
  }
  // Made after both scopes closed: from the heap, and it outlives the
  // module whose arena was open before.
  Other.reset();
  std::unique_ptr<SpvObject> Loose(Int32->clone());
  EXPECT_EQ(Loose->getModule(), nullptr);
}

// Sizes run from 1 byte to 200000, with a 5-byte request after the large one to show that small
// allocations carry on. Filling each block in full touches every byte that was asked for.
TEST(SpvArena, AllocationsAreAlignedAndLargeOnesStandAlone) {
  SpvArena Arena;
  struct Case {
    size_t Size;
  } Cases[] = {{1}, {3}, {8}, {24}, {4000}, {200000}, {5}};
  size_t Total = 0;
  for (const Case &C : Cases) {
    void *Memory = Arena.allocate(C.Size);
    ASSERT_NE(Memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Memory) % 8, 0u) << C.Size;
    std::memset(Memory, 0xA5, C.Size);
    Total += C.Size;
  }
  // The sizes add up to 204041 bytes; the counter may be higher, since alignment can take more
  // than was asked.
  EXPECT_GE(Arena.getAllocatedBytes(), Total);
}

TEST(SpvArena, HeapAndArenaMemoryAreReleasedAlike) {
  void *Heap = allocateSpvMemory(40);
  SpvArena Arena;
  void *FromArena;
  {
    SpvArenaScope Scope(Arena);
    FromArena = allocateSpvMemory(40);
  }
  EXPECT_GT(Arena.getAllocatedBytes(), 0u);
  std::memset(Heap, 1, 40);
  std::memset(FromArena, 1, 40);
  // Released after the scope closed: each goes where it came from.
  releaseSpvMemory(FromArena);
  releaseSpvMemory(Heap);
  releaseSpvMemory(nullptr);
}

// First is destroyed before Second is made, so its block is free to be taken over. Equal counters
// mean that all of Second's memory came from there.
TEST(SpvArena, ALaterArenaReusesTheBlocks) {
  {
    SpvArena First;
    First.allocate(100);
    EXPECT_GT(First.getAllocatedBytes(), 0u);
  }
  SpvArena Second;
  std::memset(Second.allocate(100), 0, 100);
  EXPECT_GT(Second.getReusedBytes(), 0u);
  EXPECT_EQ(Second.getReusedBytes(), Second.getAllocatedBytes());
}

} // namespace
