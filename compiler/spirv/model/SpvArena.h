//===- SpvArena.h - Bump allocation of a module's objects -------*- C++ -*-===//
//
// Model objects, their use records and operand slots are small and made by
// the thousand when a module is read or cut out of another; one heap block
// each made reading and tearing down a module mostly malloc and free. A
// module owns an arena, and while an SpvArenaScope of it is open on a
// thread, the model allocates from it: a bump of a pointer, and nothing to
// free but the arena's blocks when the module goes. Memory released before
// then stays in the arena until the module's end.
//
// Every allocation carries a header word telling the arena's from the
// heap's, so anything made outside a scope (a step's new objects, a
// template's clone) is freed as before.
//
//===----------------------------------------------------------------------===//
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PXC_SPV_ARENA_POISON 1
#endif
#endif
#if !defined(PXC_SPV_ARENA_POISON) && defined(__SANITIZE_ADDRESS__)
#define PXC_SPV_ARENA_POISON 1
#endif

#include <cstddef>
#include <utility>
#include <vector>

namespace pxc {

class SpvArena {
public:
  SpvArena() = default;
  SpvArena(const SpvArena &) = delete;
  SpvArena &operator=(const SpvArena &) = delete;
  ~SpvArena();

  // Size bytes aligned to 8.
  void *allocate(size_t Size) {
    Size = (Size + 7) & ~size_t(7);
    if (static_cast<size_t>(End - Next) < Size)
      return allocateFromNewBlock(Size);
    void *Memory = Next;
    Next += Size;
    unpoisonAllocation(Memory, Size);
    return Memory;
  }
  // Bytes of the arena's blocks, and of those among them that an earlier
  // arena left (which the heap no longer counts as new).
  size_t getAllocatedBytes() const { return AllocatedBytes; }
  size_t getReusedBytes() const { return ReusedBytes; }

  // The size of an arena's first block, and the least a kept block has.
  static constexpr size_t FirstBlockSize = 16 * 1024;

private:
  // Size (aligned) bytes from a new block: a kept one, a fresh one, or one
  // of its own for a large request.
  void *allocateFromNewBlock(size_t Size);
  // Lets the sanitizer builds read the bytes handed out (SpvArena.cpp).
#ifdef PXC_SPV_ARENA_POISON
  static void unpoisonAllocation(void *Memory, size_t Size);
#else
  static void unpoisonAllocation(void *, size_t) {}
#endif

  std::vector<std::pair<void *, size_t>> Blocks;
  char *Next = nullptr;
  char *End = nullptr;
  size_t NextBlockSize = FirstBlockSize;
  size_t AllocatedBytes = 0;
  size_t ReusedBytes = 0;
};

// Makes Arena the one the model allocates from on this thread until the
// scope closes; scopes nest.
class SpvArenaScope {
public:
  explicit SpvArenaScope(SpvArena &Arena);
  SpvArenaScope(const SpvArenaScope &) = delete;
  SpvArenaScope &operator=(const SpvArenaScope &) = delete;
  ~SpvArenaScope();

private:
  SpvArena *Previous;
};

// Size bytes aligned to 8 from the thread's open arena, or from the heap
// without one.
void *allocateSpvMemory(size_t Size);
// Releases what allocateSpvMemory gave: the heap's goes back to the heap,
// the arena's stays until its arena ends.
void releaseSpvMemory(void *Memory);

// The allocator of the containers inside model objects (operand lists,
// decoration maps): from the open arena like the objects themselves, so
// that reading, cloning and tearing down a module calls the heap little.
// Stateless: any two compare equal, and a container's memory may come from
// an arena and the heap by turns.
template <typename T> struct SpvAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 8, "the arena aligns to 8");

  SpvAllocator() = default;
  template <typename U> SpvAllocator(const SpvAllocator<U> &) {}

  T *allocate(size_t Count) { return static_cast<T *>(allocateSpvMemory(Count * sizeof(T))); }
  void deallocate(T *Memory, size_t) { releaseSpvMemory(Memory); }

  template <typename U> bool operator==(const SpvAllocator<U> &) const { return true; }
  template <typename U> bool operator!=(const SpvAllocator<U> &) const { return false; }
};

} // namespace pxc
