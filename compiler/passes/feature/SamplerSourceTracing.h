//===- SamplerSourceTracing.h - Where an OpenCL sampler value comes from --===//
//
// Samplers reach image calls through stack slots and clang's
// sampler-initialiser call; their lowering needs the constant or the kernel
// argument behind them.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class AllocaInst;
class Value;
} // namespace llvm

namespace pxc {

// The source of sampler value V: an integer constant or a function argument,
// a global's initialiser when V is loaded from a global, or null when the
// source cannot be told (a select, a phi, a call of a defined function...).
// Slot receives the last stack slot passed through; it is left untouched
// when there is none.
llvm::Value *traceSamplerSource(llvm::Value *V, llvm::AllocaInst *&Slot);

} // namespace pxc
