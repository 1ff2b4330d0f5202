//===- UniformBlockBanks.h - GLSL uniform blocks read as banks --*- C++ -*-===//
//
// The driver binds a GLSL uniform block at binding 2 to 15 as the constant
// buffer of that number, which the code reads as the bank of the same
// number (binding 0 holds the default words, 1 the paired samplers). It
// binds element i of an array of blocks at the array's binding plus i,
// each element a buffer of its own as large as one block: an array whose
// elements all have such a binding is read element by element from those
// banks, the array index choosing the bank (a dynamic one through the
// constant-buffer-by-index load). Any other block or array lies among the
// default words.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class GlobalVariable;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;

constexpr unsigned FirstBlockBank = 2, LastBlockBank = 15;

// Whether Count blocks bound from binding First on are all read from the
// banks of their bindings: the code reads an array wholly from banks or
// wholly from the default words, so that one index reaches every element.
constexpr bool blockBindingsAreBanks(uint64_t First, uint64_t Count) {
  return Count && First >= FirstBlockBank && First + Count <= uint64_t(LastBlockBank) + 1;
}

struct UniformBlockArrayBanks {
  unsigned firstBank = 0;    // the bank of element 0
  uint64_t elements = 0;     // one bank each, from firstBank on
  uint32_t elementWords = 0; // the words of one element
};

// Whether G, a global of a GLSL module, is an array of uniform blocks read
// from a bank per element; Banks says which.
bool getUniformBlockArrayBanks(const llvm::GlobalVariable &G, const TypeSizeInfo &Sizes,
                               UniformBlockArrayBanks &Banks);

} // namespace pxc
