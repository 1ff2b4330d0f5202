//===- BuiltinIntrinsics.h - Built-ins that are one intrinsic -------------===//
//
// Some GLSL built-in functions are exactly one LLVM or target intrinsic
// (min of uints is "llvm.zyt.umin", bitCount is "llvm.ctpop"). A fixed
// table picks the intrinsic by the built-in's function id, the signedness
// of its integer operands and a floating selector (for the extended
// multiplies the selector picks the high or the low word, for the burst
// accesses load or store).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Function;
class Module;
class Type;
} // namespace llvm

namespace pxc {

// The declaration of the intrinsic of the first matching row, or null when
// no row matches. OverloadType (optional) gives the result's type where
// the result is overloaded; without it the first argument's type is used.
llvm::Function *declareBuiltinIntrinsic(llvm::Module &M, uint32_t BuiltinFunctionId,
                                        llvm::Type *OverloadType,
                                        llvm::ArrayRef<llvm::Type *> ArgumentTypes, bool Signed,
                                        uint32_t Floating);

} // namespace pxc
