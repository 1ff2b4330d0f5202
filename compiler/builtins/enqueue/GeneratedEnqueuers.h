//===- GeneratedEnqueuers.h - Telling the generated enqueue code apart ----===//
#pragma once

#include "target/Utils/FinishedBodies.h"

#include "llvm/IR/Function.h"

namespace pxc {

// A name of the enqueue code: "::VEM:KernelEnqueue" and its copies.
inline bool isEnqueuerName(llvm::StringRef Name) { return Name.startswith("::VEM:KernelEnqueue"); }

// The generated enqueue code (an enqueuer's name with its finished body),
// not a function of the program's that took its name.
inline bool isGeneratedEnqueuer(const llvm::Function &F) {
  return isEnqueuerName(F.getName()) && !F.isDeclaration() && hasFinishedBody(F);
}

} // namespace pxc
