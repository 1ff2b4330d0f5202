//===- OCLKernelGeneration.h - Kernel records of an executable --*- C++ -*-===//
//
// generateKernels turns an OpenCL module into one ComputeKernel record per
// kernel in the request's program: it creates the zyt target machine for
// the device, hands it the compile options and the program, and runs the
// OpenCL pipeline, whose writer fills the records.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include "target/ZYTCompileOptions.h"

#include <cstdint>
#include <string>

namespace llvm {
class Module;
class TargetOptions;
} // namespace llvm

namespace pxc {
namespace ocl {

class OCLOptions;

// The compile options of the target machine, from the parsed options and
// the request. The mapping of the request's bits:
//   flags1 bit 0 -> coefficientOptimisation   flags0 bit 7 -> localMemoryTailFlag
//   flags0 bit 4 -> kernelSetupFlag           flags0 bit 3 -> coefficientUpdate
//   flags2 bit 1 -> emulateDoublePrecision    flags1 bit 5 -> pointers32
ZYTCompileOptions openCLCompileOptions(const OCLBuildRequest &Request, const OCLOptions &Options);

// LLVM's target options of the compile: unsafe, finite-math and
// contraction settings.
llvm::TargetOptions openCLTargetOptions(const OCLOptions &Options, bool MadDisabled);

// True when a target machine was made and every kernel record of the
// program has a Polyvex program afterwards (also when there is none).
// Recompile, when given, adds RecompilePass to the pipeline. What the
// compile reported, and every record left without a program, is appended
// to Log, one line each.
bool generateKernels(llvm::Module &M, const OCLBuildRequest &Request, const OCLOptions &Options,
                     bool MadDisabled, const OCLRecompileInfo *Recompile, std::string &Log);

} // namespace ocl
} // namespace pxc
