//===- IntrinsicCallFolds.h - Target intrinsic calls on constants ---------===//
//
// The value of a call of one of the target intrinsics that fold (min, max,
// umin, umax, flsb, ctlzs, ftb, rsqrt, frac, atan, dot, doth) when its
// arguments are constants: what the shader core computes for them.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class CallInst;
class Constant;
} // namespace llvm

namespace pxc {

// The folded value, or null when the callee does not fold or an argument is
// not a constant of the kind it needs.
llvm::Constant *foldIntrinsicCall(const llvm::CallInst &Call);

} // namespace pxc
