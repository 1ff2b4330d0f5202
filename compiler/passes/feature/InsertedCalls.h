//===- InsertedCalls.h - Calls inserted into aggregate values -------------===//
#pragma once

namespace llvm {
class CallInst;
class Value;
} // namespace llvm

namespace pxc {

// When V is an insertvalue at the one index 2 of a call's result (a sampler
// value whose index was made by a call), that call, with its first argument
// in *FirstArg; otherwise null, with *FirstArg null.
llvm::CallInst *getInsertedCallAtIndex2(llvm::Value *V, llvm::Value **FirstArg);

} // namespace pxc
