//===- SampleCalls.h - The texture sampling calls of a module -------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Function;
class Module;
class User;
} // namespace llvm

namespace pxc {

// Whether F is a texture sampling function: its demangled name begins
// "VEM::Sample." ("VEM::SampleLOD" is not one).
bool isSampleFunction(const llvm::Function &F);

// Appends every user of every sampling function of M: functions in module
// order, users in use-list order. Users are not filtered, so callers must
// check that each is a call before treating it as one.
void collectSampleCalls(llvm::Module &M, llvm::SmallVectorImpl<llvm::User *> &Users);

} // namespace pxc
