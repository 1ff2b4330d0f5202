//===- OCLBuildDriver.h - The common driver of the OpenCL entries -*- C++ -*-===//
//
// buildOCLProgram parses the options, obtains one LLVM module (OpenCL C
// through clang, SPIR 1.2 bitcode or SPIR-V imported, or the bitcode of
// several programs linked together), stores its bitcode with a kind tag in
// the caller's ComputeProgram and, for an executable, generates the
// kernels. Everything it creates lives
// only for the call. Compile = (false, false), build = (true, false),
// link = (true, true).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace pxc {
namespace ocl {

class OCLBuildLog;
class OCLOptions;

int buildOCLProgram(OCLBuildRequest *Request, bool Build, bool Link);

// Reads LLVM bitcode or textual IR named "OCLInput" and verifies it. On
// failure the parser's or the verifier's first message goes to the log.
std::unique_ptr<llvm::Module> parseModuleBitcode(llvm::LLVMContext &Context, OCLBuildLog &Log,
                                                 const uint8_t *Bytes, uint32_t Size);

// ORs the back-end option bits into the record's words A and B and stores
// the rest of the options, as one compile sets them.
void recordProgramOptions(ComputeProgram &Program, const OCLBuildRequest &Request,
                          const OCLOptions &Options, bool MadDisabled);

} // namespace ocl
} // namespace pxc
