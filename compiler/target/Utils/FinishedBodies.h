//===- FinishedBodies.h - Generated functions kept out of LLVM's passes ---===//
//
// Some generated bodies are written in their final form: the device-enqueue
// code, made once per child-kernel signature and copied into every kernel
// that enqueues. LLVM's general optimisations find nothing to improve there
// but cost most of the compile when they run over every copy, so such a
// function carries this attribute, is never inlined, and the pipelines run
// only the program's own passes (less the memory-access merging) and the
// promotion of its stack slots on it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Function.h"

namespace pxc {

constexpr llvm::StringLiteral FinishedBodyAttr("px-finished-body");

inline bool hasFinishedBody(const llvm::Function &F) { return F.hasFnAttribute(FinishedBodyAttr); }

// Marks F as finished: not inlined, left to the program's own passes.
inline void markFinishedBody(llvm::Function &F) {
  F.addFnAttr(FinishedBodyAttr);
  F.addFnAttr(llvm::Attribute::NoInline);
}

} // namespace pxc
