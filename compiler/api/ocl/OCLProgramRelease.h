//===- OCLProgramRelease.h - What an OpenCL program record holds -*- C++ -*-===//
//
// The OpenCL entries leave their results in the caller's ComputeProgram and
// export no release function: the runtime owns the record. The compiler's
// own tools and tests release one with these.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "compute_program.h"

namespace pxc {
namespace ocl {

// Frees what the writer and finalisation put into the record (kernel
// records with their tables, input maps, compile logs and compiled
// programs; the program-scope globals and data) and clears those fields.
void releaseProgramRecords(ComputeProgram &Program);

// releaseProgramRecords, then the driver's bitcode and log.
void releaseOpenCLProgram(ComputeProgram &Program);

} // namespace ocl
} // namespace pxc
