//===- GLSLIRBuilder.h - The IR builder of GLSL IR generation -------------===//
//
// Every builder of the GLSL IR generation inserts through the
// PrecisionInserter, so that each floating-point instruction gets the
// owner's fast-math flags and "mediumPrecision" mark as it is made.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Transforms/PrecisionInserter.h"

#include "llvm/IR/IRBuilder.h"

namespace pxc {

using GLSLIRBuilder = llvm::IRBuilder<llvm::ConstantFolder, PrecisionInserter>;

} // namespace pxc
