//===- SpvProgramRecord.h - The facts of a compiled Vulkan stage ----------===//
//
// After the written program has moved into the BilProgram, the rest of the
// record: register banks, the constant block, the stage code and flags, the
// execution-mode facts and the request feedback.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "bil_compiler.h"
#include "kld_polyvex.h"

namespace pxc {

class SpvCompileContext;

// Fills Program from the context's module and request and from Kernel,
// whose constant block it moves. False, reported, when the module is
// rejected (an execution model without a program kind, a geometry shader
// without its output count or primitive modes) or memory runs out.
bool fillProgramRecord(SpvCompileContext &Context, BilProgram &Program, ComputeKernel &Kernel);

} // namespace pxc
