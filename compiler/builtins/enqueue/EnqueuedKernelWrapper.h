//===- EnqueuedKernelWrapper.h - The child kernel of a block --------------===//
//
// A block handed to enqueue_kernel arrives as a literal in the parent's
// private memory (a three-word header, then the captured values) and an
// invoke function that reads the captures through a pointer to it. The
// child kernel takes the captures as ordinary parameters instead: the
// wrapper rebuilds the literal in its own private memory and runs a copy of
// the invoke function's body on it.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class AllocaInst;
class CallInst;
class Function;
} // namespace llvm

namespace pxc {

// "::VEM::EnqueuedKernel" for the enqueue call EnqueueCall of the block
// whose literal is Literal and whose invoke function is Invoke, in the
// call's module. Its parameters are the captured values (literal fields 3
// and up), then the invoke function's local-memory pointers.
llvm::Function *createEnqueuedKernelWrapper(llvm::CallInst *EnqueueCall, llvm::AllocaInst *Literal,
                                            llvm::Function *Invoke);

} // namespace pxc
