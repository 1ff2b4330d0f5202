#include "glsl/frontend/StringArena.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// A block has room while used + size stays at most one byte short of full.
constexpr size_t kArenaRoomLimit = kArenaBlockDataBytes - 1;

char *ArenaAlloc(ArenaBlock **arena, size_t size) {
  ArenaBlock *newest = *arena;
  if (newest && newest->used + size <= kArenaRoomLimit && size <= kArenaRoomLimit) {
    char *text = newest->data + newest->used;
    newest->used += static_cast<uint32_t>(size);
    return text;
  }
  if (size > kArenaBlockDataBytes) {
    // A long identifier or number gets a block sized for it alone. It is
    // chained behind the newest block, which keeps serving small requests;
    // as the newest itself it is always full (used > the room limit).
    const size_t header = offsetof(ArenaBlock, data);
    if (size > UINT32_MAX - header)
      return nullptr;
    auto *block = static_cast<ArenaBlock *>(malloc(header + size));
    if (!block)
      return nullptr;
    block->used = static_cast<uint32_t>(size);
    if (newest) {
      block->previous = newest->previous;
      newest->previous = block;
    } else {
      block->previous = nullptr;
      *arena = block;
    }
    return block->data;
  }
  auto *block = static_cast<ArenaBlock *>(malloc(sizeof(ArenaBlock)));
  if (!block)
    return nullptr;
  block->previous = newest;
  block->used = static_cast<uint32_t>(size);
  *arena = block;
  return block->data;
}

char *ArenaCopyText(ArenaBlock **arena, const char *text, size_t length) {
  if (length == SIZE_MAX)
    return nullptr;
  char *copy = ArenaAlloc(arena, length + 1);
  if (!copy)
    return nullptr;
  if (length)
    memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void ArenaFree(ArenaBlock **arena) {
  ArenaBlock *block = *arena;
  while (block) {
    ArenaBlock *previous = block->previous;
    free(block);
    block = previous;
  }
  *arena = nullptr;
}

} // namespace pxc
