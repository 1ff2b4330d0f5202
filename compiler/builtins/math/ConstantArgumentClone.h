//===- ConstantArgumentClone.h - A function with one argument fixed -------===//
//
// The enqueue duplication specialises a function on the constant that
// reaches one of its parameters: the copy reads the constant instead, and
// keeps the signature, so a call is re-pointed without touching its
// arguments.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Constant;
class Function;
} // namespace llvm

namespace pxc {

// A copy of F, named F's name + "ConstProp" (made unique by the module),
// in which every use of parameter ArgNo, metadata uses included, reads K.
// F is unchanged. ArgNo must be a parameter of F and K of its type.
llvm::Function *cloneWithConstantArgument(llvm::Function *F, unsigned ArgNo, llvm::Constant *K);

} // namespace pxc
