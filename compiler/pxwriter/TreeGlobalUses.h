//===- TreeGlobalUses.h - The globals a call tree uses ----------*- C++ -*-===//
//
// The global variables that instructions of a call tree use, directly or
// through constants and the initialisers of the globals they name: the
// globals for which isUsedWithinTree answers yes, found in one walk down
// from the tree's instructions rather than one walk up from each global's
// users. Asked for every global of the module once per kernel, the answer
// then costs the kernel's size instead of the module's.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/CallGraphInfo.h"

#include "llvm/ADT/SmallPtrSet.h"

namespace llvm {
class GlobalVariable;
} // namespace llvm

namespace pxc {

using TreeGlobals = llvm::SmallPtrSet<const llvm::GlobalVariable *, 32>;

TreeGlobals collectTreeGlobals(const CallTree &Tree);

} // namespace pxc
