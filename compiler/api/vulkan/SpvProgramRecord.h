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

#include <map>
#include <string>

namespace pxc {

class SpvCompileContext;
class SpvVariable;

// The context's resource descriptors: one per resource record of Kernel,
// with the variable of the record's name (null when translation named no
// such variable).
void buildResourceDescriptors(SpvCompileContext &Context, const ComputeKernel &Kernel,
                              const std::map<std::string, SpvVariable *> &VariablesByName);

// The stage's interface in Program: a row per used component register of
// every input and output, the interface ranges and the system-value slots
// the kernel record and the module decide. False (reported) only when a
// table or range cannot hold what the shader asks.
bool collectInterfaceInfo(SpvCompileContext &Context, BilProgram &Program,
                          const ComputeKernel &Kernel);

// Fills Program from the context's module and request and from Kernel,
// whose constant block it moves. False, reported, when the module is
// rejected (an execution model without a program kind, a geometry shader
// without its output count or primitive modes) or memory runs out.
bool fillProgramRecord(SpvCompileContext &Context, BilProgram &Program, ComputeKernel &Kernel);

} // namespace pxc
