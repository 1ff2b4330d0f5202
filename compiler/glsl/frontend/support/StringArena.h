//===- StringArena.h - Arena for the small strings of a compile -----------===//
//
// String arena: token texts, other small strings and records of a compile,
// freed all at once. An arena is named by a pointer to its newest block (null when
// empty); blocks are chained through their previous pointers. A block may
// be lent: memory of someone else's (ArenaLendBlock) that the arena serves
// from but never frees.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxc {

constexpr size_t kArenaBlockBytes = 16408; // one block, header included
constexpr size_t kArenaBlockDataBytes = 16384;

struct ArenaBlock {
  ArenaBlock *previous;
  uint32_t used;     // bytes used in data
  uint32_t capacity; // bytes of data: kArenaBlockDataBytes but for a lent block
  uint32_t lent;     // 1: not the arena's to free
  char data[kArenaBlockDataBytes];
};
static_assert(sizeof(ArenaBlock) == kArenaBlockBytes, "arena block layout");

// Makes Bytes of memory at Memory the arena's newest block, for it to
// serve from; the arena never frees it, and the memory must outlive the
// arena (until ArenaFree). Too small a region is left alone. Allocates
// nothing.
void ArenaLendBlock(ArenaBlock **Arena, void *Memory, size_t Bytes);

// size bytes of text storage (no alignment), or null when out of memory.
// Requests larger than a block get a block of their own.
char *ArenaAlloc(ArenaBlock **Arena, size_t Size);
// ArenaAllocRecord when the newest block has no room (or there is none).
void *ArenaAllocRecordInNewBlock(ArenaBlock **Arena, size_t Size, bool Clear);

// A block has room while used + size stays at most one byte short of full.
inline size_t ArenaRoomLimit(const ArenaBlock *Block) { return size_t(Block->capacity) - 1; }

// Size bytes aligned for any record (zero-filled only when Clear), or null
// when out of memory: the records of a compile that live as long as it.
// Inline: a compile takes one for nearly every token, most from the newest
// block.
inline void *ArenaAllocRecord(ArenaBlock **Arena, size_t Size, bool Clear) {
  constexpr size_t Align = alignof(std::max_align_t);
  if (ArenaBlock *Newest = *Arena) {
    char *Free = Newest->data + Newest->used;
    size_t Pad = -reinterpret_cast<uintptr_t>(Free) & (Align - 1);
    size_t Limit = ArenaRoomLimit(Newest);
    if (Size <= Limit - Pad && Newest->used + Pad + Size <= Limit) {
      Newest->used += static_cast<uint32_t>(Pad + Size);
      char *Record = Free + Pad;
      if (Clear)
        std::memset(Record, 0, Size);
      return Record;
    }
  }
  return ArenaAllocRecordInNewBlock(Arena, Size, Clear);
}
// Copies length bytes of text and a NUL into the arena.
char *ArenaCopyText(ArenaBlock **Arena, const char *Text, size_t Length);
// Frees every block and clears the arena pointer.
void ArenaFree(ArenaBlock **Arena);

} // namespace pxc
