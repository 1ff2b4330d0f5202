//===- BlockMemberRuns.h - Members of nameless blocks in one run -*- C++ -*-===//
//
// The code generator lists each member of a per-vertex or patch block
// without an instance name that it lays in one run of words with the
// block's other members ("GLSL.BlockMemberWords"): the block's key, the
// member's word in the block and the words the block takes. The writer
// asks for a variable's entry once per placed operand, so the list is read
// once into a table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>

namespace llvm {
class GlobalVariable;
class Module;
} // namespace llvm

namespace pxc {

class BlockMemberRuns {
public:
  struct Entry {
    llvm::StringRef block; // the block's key
    uint64_t word = 0;     // the member's word in the block
    uint64_t words = 0;    // the words the block takes
  };

  explicit BlockMemberRuns(const llvm::Module &M);

  // G's entry; null for a variable the list does not hold, or whose first
  // entry is malformed (its word not inside the block).
  const Entry *find(const llvm::GlobalVariable &G) const;

private:
  // Empty for a variable whose first entry is malformed: later ones count
  // for nothing.
  llvm::DenseMap<const llvm::GlobalVariable *, std::optional<Entry>> entries;
};

} // namespace pxc
