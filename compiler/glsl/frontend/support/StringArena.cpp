//===- StringArena.cpp - Arena for the small strings of a compile ---------===//
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/FrontEndAlloc.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pxc {

char *ArenaAlloc(ArenaBlock **Arena, size_t Size) {
  ArenaBlock *Newest = *Arena;
  if (Newest && Size <= ArenaRoomLimit(Newest) && Newest->used + Size <= ArenaRoomLimit(Newest)) {
    char *Text = Newest->data + Newest->used;
    Newest->used += static_cast<uint32_t>(Size);
    return Text;
  }
  if (Size > kArenaBlockDataBytes) {
    // A long identifier or number gets a block sized for it alone. It is
    // chained behind the newest block, which keeps serving small requests;
    // as the newest itself it is always full (used > the room limit).
    const size_t Header = offsetof(ArenaBlock, data);
    if (Size > UINT32_MAX - Header)
      return nullptr;
    auto *Block = static_cast<ArenaBlock *>(FrontEndMalloc(Header + Size));
    if (!Block)
      return nullptr;
    Block->used = static_cast<uint32_t>(Size);
    Block->capacity = static_cast<uint32_t>(Size);
    Block->lent = 0;
    if (Newest) {
      Block->previous = Newest->previous;
      Newest->previous = Block;
    } else {
      Block->previous = nullptr;
      *Arena = Block;
    }
    return Block->data;
  }
  auto *Block = static_cast<ArenaBlock *>(FrontEndMalloc(sizeof(ArenaBlock)));
  if (!Block)
    return nullptr;
  Block->previous = Newest;
  Block->used = static_cast<uint32_t>(Size);
  Block->capacity = static_cast<uint32_t>(kArenaBlockDataBytes);
  Block->lent = 0;
  *Arena = Block;
  return Block->data;
}

void ArenaLendBlock(ArenaBlock **Arena, void *Memory, size_t Bytes) {
  constexpr size_t Align = alignof(ArenaBlock);
  const size_t Header = offsetof(ArenaBlock, data);
  size_t Pad = -reinterpret_cast<uintptr_t>(Memory) & (Align - 1);
  // Smaller than an ordinary block is not worth the room it would cut off
  // the newest block.
  if (!Memory || Bytes < Pad + Header + kArenaBlockDataBytes)
    return;
  size_t Capacity = Bytes - Pad - Header;
  if (Capacity > UINT32_MAX)
    Capacity = UINT32_MAX;
  auto *Block = reinterpret_cast<ArenaBlock *>(static_cast<char *>(Memory) + Pad);
  Block->previous = *Arena;
  Block->used = 0;
  Block->capacity = static_cast<uint32_t>(Capacity);
  Block->lent = 1;
  *Arena = Block;
}

void *ArenaAllocRecordInNewBlock(ArenaBlock **Arena, size_t Size, bool Clear) {
  constexpr size_t Align = alignof(std::max_align_t);
  if (Size > SIZE_MAX - Align)
    return nullptr;
  char *Raw = ArenaAlloc(Arena, Size + Align - 1);
  if (!Raw)
    return nullptr;
  char *Record = Raw + (-reinterpret_cast<uintptr_t>(Raw) & (Align - 1));
  if (Clear)
    memset(Record, 0, Size);
  return Record;
}

char *ArenaCopyText(ArenaBlock **Arena, const char *Text, size_t Length) {
  if (Length == SIZE_MAX)
    return nullptr;
  char *Copy = ArenaAlloc(Arena, Length + 1);
  if (!Copy)
    return nullptr;
  if (Length)
    memcpy(Copy, Text, Length);
  Copy[Length] = '\0';
  return Copy;
}

void ArenaFree(ArenaBlock **Arena) {
  ArenaBlock *Block = *Arena;
  while (Block) {
    ArenaBlock *Previous = Block->previous;
    if (!Block->lent)
      free(Block);
    Block = Previous;
  }
  *Arena = nullptr;
}

} // namespace pxc
