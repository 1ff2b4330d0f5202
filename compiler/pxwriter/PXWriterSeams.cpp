//===- PXWriterSeams.cpp - Translations the writer does not have yet ------===//
//
// The sampling, image, fragment-value, buffer and ray-tracing calls decline
// for now; the graphics input/output translation after them then fails the
// compile naming the call, so a module that needs one is refused visibly
// instead of being written wrong.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

bool PXFunctionWriter::translateGraphicsCall(CallInst &) { return false; }

} // namespace pxc
