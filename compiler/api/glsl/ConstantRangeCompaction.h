//===- ConstantRangeCompaction.h - Fewer constant ranges for the back end -===//
//
// The back end loads the parts of a constant buffer that the code reads as
// word ranges, and takes only so many of them. Compaction merges and widens
// the ranges of the blocks' lists until they fit that limit.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

namespace pxc {

struct ConstantRange {
  uint32_t first; // 32-bit words
  uint32_t end;
};

// One list per block binding. Range 0 of a list is the whole buffer, the
// others the parts the code reads. Afterwards a list of more than one range
// has lost range 0 and holds only ranges the back end loads; every word a
// range covered before is still covered.
void compactConstantRanges(std::vector<std::vector<ConstantRange>> &Lists, uint32_t Limit);

} // namespace pxc
