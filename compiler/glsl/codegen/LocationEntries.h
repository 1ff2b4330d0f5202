//===- LocationEntries.h - Location entries given to unlocated variables --===//
//
// The writer places a GLSL input or output at a location only where the
// layout entries of its metadata node name one. The code generator gives
// the variables declared without a location the one the interface table
// gives them, as a set location entry of their own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class NamedMDNode;
} // namespace llvm

namespace pxc {

// Adds a set location entry to the layout entries of the node's operand;
// nothing for a null node or one without layout entries' place.
void addLocationEntry(llvm::NamedMDNode *Node, uint32_t Location);

} // namespace pxc
