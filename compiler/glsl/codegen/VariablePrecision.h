//===- VariablePrecision.h - The precision a variable is declared with ----===//
//
// The code generator derives from a variable's declaration the fast-math
// flags, medium-precision mark and value range that every instruction made
// for it carries. The result is applied to the builder when the variable is
// declared and kept for each pointer made for it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/PrecisionState.h"

#include "llvm/ADT/SmallSet.h"
#include "llvm/IR/Operator.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

struct FullySpecifiedType;

// What the code generator knows beside the declaration.
struct VariablePrecisionInputs {
  // Symbols the pre-scan found in computations that must stay exact.
  const llvm::SmallSet<uint32_t, 8> &scannedSymbols;
  bool noInfs;
  bool noNaNs;
  llvm::FastMathFlags builderFlags; // the builder's current flags
  uint32_t maxPatchVertices;
  uint32_t tessControlOutputVertices; // declared by the output layout
};

// Fills State for the variable of Record. The caller presets State to
// {anything, 0, null}; the medium flag is only written for float, vector of
// float, sampler and image types, and the range only for the built-ins
// whose values are known to be bounded.
void computePrecisionState(llvm::LLVMContext &Ctx, const FullySpecifiedType &Record,
                           const VariablePrecisionInputs &Inputs, PrecisionState &State);

} // namespace pxc
