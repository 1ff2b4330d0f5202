//===- IndirectKernelCalls.h - Calls through function pointers ------------===//
//
// Once function addresses are kernel identifiers, a call through a pointer
// becomes a direct call when the identifier is known where the call is
// made (a constant, or a constant read from a table), and otherwise a call
// of a dispatch function that switches on the identifier. The kernel
// queries of blocks fold to constants.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "passes/feature/KernelIdTable.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Constant;
class Function;
class Module;
class StructType;
} // namespace llvm

namespace pxc {

// What one run of the indirect-call lowering gathers over a module.
struct IndirectCallLoweringState {
  IndirectCallLoweringState(llvm::Module &M, const APIInfo *API) : Table(M, API) {}

  KernelIdTable Table;
  // Functions made during lowering, not yet in the module.
  llvm::SmallVector<llvm::Function *, 4> Created;
  // Functions whose selector bodies the pass writes.
  llvm::SmallVector<llvm::Function *, 4> Selectors;
  // The enqueued kernels, in order; a kernel's selector value is its index.
  llvm::SmallVector<llvm::Function *, 4> EnqueuedKernels;
  // The clone of a function made for one calling function.
  llvm::DenseMap<std::pair<llvm::Function *, llvm::Function *>, llvm::Function *> Clones;
  // Functions erased at the end of the run.
  llvm::SetVector<llvm::Function *> ToDelete;
};

// The ndrange record before its sizes are stored: every count 1, the
// offsets and the scalars 0.
llvm::Constant *defaultNdrange(llvm::StructType *Nd);

// Rewrites the calls through function pointers and the kernel queries of F.
void lowerIndirectKernelCalls(IndirectCallLoweringState &State, llvm::Function &F);

} // namespace pxc
