#include "spirv/model/SpvArena.h"

#include "target/Utils/KeptItems.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#ifdef PXC_SPV_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace pxc {
namespace {

// The word before each allocation: its size shifted left by one, the low
// bit set for the arena's.
using Header = uint64_t;
constexpr size_t HeaderSize = sizeof(Header);
constexpr size_t Alignment = 8;
constexpr size_t LargestBlockSize = 1024 * 1024;

using Block = std::pair<void *, size_t>;

size_t roundUp(size_t Size) { return (Size + Alignment - 1) & ~(Alignment - 1); }

void poison(void *Memory, size_t Size) {
#ifdef PXC_SPV_ARENA_POISON
  // Released arena memory reads as freed in the sanitizer builds.
  __asan_poison_memory_region(Memory, Size);
#else
  (void)Memory;
  (void)Size;
#endif
}

void unpoison(void *Memory, size_t Size) {
#ifdef PXC_SPV_ARENA_POISON
  __asan_unpoison_memory_region(Memory, Size);
#else
  (void)Memory;
  (void)Size;
#endif
}

void freeBlock(const Block &B) {
  unpoison(B.first, B.second);
  ::operator delete(B.first);
}

// A kept block, freed with the size its first word holds.
struct FreeKeptBlock {
  void operator()(void *B) const { freeBlock(Block(B, *static_cast<Header *>(B))); }
};

// Blocks of arenas gone, kept for the next ones: a driver reads module
// after module, and fresh blocks for each would bring back the heap
// traffic the arena saves. A kept block holds its size in its first word.
// Freed when the library goes.
class BlockCache {
public:
  // A kept block of Size bytes at least, or null; Size becomes its size.
  void *take(size_t &Size) {
    void *Block = Kept.take([Size](void *B) { return sizeOf(B) >= Size; });
    if (Block)
      Size = sizeOf(Block);
    return Block;
  }

  void give(const Block &B) {
    if (B.second >= SpvArena::FirstBlockSize && B.second <= LargestBlockSize) {
      unpoison(B.first, HeaderSize);
      *static_cast<Header *>(B.first) = B.second;
      poison(static_cast<char *>(B.first) + HeaderSize, B.second - HeaderSize);
      if (Kept.give(B.first))
        return;
    }
    freeBlock(B);
  }

private:
  static size_t sizeOf(void *B) { return static_cast<size_t>(*static_cast<Header *>(B)); }

  KeptItems<void, 4, FreeKeptBlock> Kept;
};

thread_local SpvArena *CurrentArena = nullptr;

BlockCache &blockCache() {
  static BlockCache Cache;
  return Cache;
}

} // namespace

SpvArena::~SpvArena() {
  for (const Block &B : Blocks)
    blockCache().give(B);
}

#ifdef PXC_SPV_ARENA_POISON
void SpvArena::unpoisonAllocation(void *Memory, size_t Size) { unpoison(Memory, Size); }
#endif

void *SpvArena::allocateFromNewBlock(size_t Size) {
  // A request larger than a quarter of the next block gets a block of its
  // own size, so that the current one keeps its free tail.
  const bool OwnBlock = Size > NextBlockSize / 4;
  size_t BlockSize = OwnBlock ? Size : NextBlockSize;
  char *Start = OwnBlock ? nullptr : static_cast<char *>(blockCache().take(BlockSize));
  if (Start)
    ReusedBytes += BlockSize;
  else
    Start = static_cast<char *>(::operator new(BlockSize));
  Blocks.emplace_back(Start, BlockSize);
  AllocatedBytes += BlockSize;
  if (OwnBlock) {
    unpoison(Start, Size);
    return Start;
  }
  Next = Start;
  End = Start + BlockSize;
  poison(Next, BlockSize);
  NextBlockSize = std::min(NextBlockSize * 2, LargestBlockSize);
  void *Memory = Next;
  Next += Size;
  unpoison(Memory, Size);
  return Memory;
}

SpvArenaScope::SpvArenaScope(SpvArena &Arena) : Previous(CurrentArena) { CurrentArena = &Arena; }

SpvArenaScope::~SpvArenaScope() { CurrentArena = Previous; }

void *allocateSpvMemory(size_t Size) {
  size_t Total = HeaderSize + roundUp(Size);
  bool FromArena = CurrentArena != nullptr;
  auto *Start =
      static_cast<Header *>(FromArena ? CurrentArena->allocate(Total) : ::operator new(Total));
  *Start = (static_cast<Header>(Total) << 1) | (FromArena ? 1 : 0);
  return Start + 1;
}

void releaseSpvMemory(void *Memory) {
  if (!Memory)
    return;
  Header *Start = static_cast<Header *>(Memory) - 1;
  if (*Start & 1)
    poison(Start, static_cast<size_t>(*Start >> 1));
  else
    ::operator delete(Start);
}

} // namespace pxc
