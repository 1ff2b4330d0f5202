//===- WidenedIntegerNarrowing.h - Integer operations at their own width --===//
//
// C's integer promotions widen short and char operands; divisions and
// remainders of such extended values are redone at the narrow width and
// extended once ("castRevert"), truncations of widened expressions are
// rebuilt at the narrow type, and sign extensions of work-item size queries
// (never negative) become zero extensions.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

// True when at least one replacement was made.
bool narrowWidenedIntegerOps(llvm::Function &F);

} // namespace pxc
