//===- SampleCalls.cpp - The texture sampling calls of a module -----------===//
#include "passes/feature/SampleCalls.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Picks out a module's texture sampling functions by the prefix of their demangled names and
// gathers their users, adding to whatever the caller's list already holds.
bool isSampleFunction(const Function &F) {
  return demangleBuiltinName(F.getName()).startswith("VEM::Sample.");
}

void collectSampleCalls(Module &M, SmallVectorImpl<User *> &Users) {
  for (Function &F : M)
    if (isSampleFunction(F))
      Users.append(F.user_begin(), F.user_end());
}

} // namespace pxc
