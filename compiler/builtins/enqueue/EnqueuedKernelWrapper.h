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
class CallInst;
class Function;
class StructType;
class Value;
} // namespace llvm

namespace pxc {

// "::VEM::EnqueuedKernel" for the enqueue call EnqueueCall of the block
// whose literal is Literal (the parent's stack slot, or the constant global
// of a block without captures) and whose invoke function is Invoke, in the
// call's module. Its parameters are the captured values (literal fields 3
// and up), then the invoke function's local-memory pointers.
llvm::Function *createEnqueuedKernelWrapper(llvm::CallInst *EnqueueCall, llvm::Value *Literal,
                                            llvm::Function *Invoke);

// The value the parent stores into field Field of the literal, if any.
llvm::Value *storedCapture(llvm::Value *Literal, unsigned Field);

// The structure type of a block literal (a stack slot or a global).
llvm::StructType *blockLiteralType(llvm::Value *Literal);

} // namespace pxc
