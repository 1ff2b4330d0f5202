//===- InsertedCalls.h - Calls inserted into aggregate values -------------===//
#pragma once

namespace llvm {
class CallInst;
class ConstantInt;
class Value;
} // namespace llvm

namespace pxc {

// When V is an insertvalue at the one index 2 of a call's result (a sampler
// value whose index was made by a call), that call, with its first argument
// in *FirstArg; otherwise null, with *FirstArg null.
llvm::CallInst *getInsertedCallAtIndex2(llvm::Value *V, llvm::Value **FirstArg);

// The symbol id of the sampler a sampling call samples: element 2 of its
// sampler value is a call made from that id. The code generator's index
// call takes the sampler's global and element first and the id last; an
// index call made from the id alone takes it first. Null when the id is
// not an integer constant.
llvm::ConstantInt *getSampledSymbolId(llvm::Value *Sampler);

} // namespace pxc
