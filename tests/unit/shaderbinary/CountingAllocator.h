//===- CountingAllocator.h - Allocation callbacks that count ----*- C++ -*-===//
//
// The reader callbacks of the shader-binary tests: malloc and friends that
// count live blocks, and that can be told to fail from the N-th call on.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace testing {

struct AllocationCounter {
  static int &live() {
    static int Live = 0;
    return Live;
  }
  // Allocations left before the next ones fail; negative: never fail.
  static int &budget() {
    static int Budget = -1;
    return Budget;
  }
  static bool take() {
    int &Left = budget();
    if (Left == 0)
      return false;
    if (Left > 0)
      --Left;
    return true;
  }
  static void *allocate(size_t Size) {
    if (!take())
      return nullptr;
    // Garbage on purpose: readers must not rely on zero-filled blocks.
    void *Block = malloc(Size);
    if (Block) {
      ++live();
      memset(Block, 0xA5, Size);
    }
    return Block;
  }
  static void *reallocate(void *Block, size_t Size) {
    if (!take())
      return nullptr;
    void *Grown = realloc(Block, Size);
    if (Grown && !Block)
      ++live();
    return Grown;
  }
  static void release(void *Block) {
    if (Block)
      --live();
    free(Block);
  }
  static void reset() {
    live() = 0;
    budget() = -1;
  }
};

} // namespace testing
} // namespace pxc
