//===- GeneratedEnqueuers.h - Telling the generated enqueue code apart ----===//
#pragma once

#include "target/Utils/FinishedBodies.h"

#include "llvm/IR/Function.h"

namespace pxc {

// The generated enqueue code ("::VEM:KernelEnqueue..." with its finished
// body), not a function of the program's that took its name.
inline bool isGeneratedEnqueuer(const llvm::Function &F) {
  return F.getName().startswith("::VEM:KernelEnqueue") && !F.isDeclaration() && hasFinishedBody(F);
}

} // namespace pxc
