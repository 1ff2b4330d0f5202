//===- OCLFrontEnd.h - OpenCL C to an LLVM module through clang -*- C++ -*-===//
//
// The OpenCL C step of a build: the main clang instance (and, for OpenCL C
// 1.0 and 1.1, a parse-only pre-pass) on our target, with the built-in
// declarations from our text, producing the module in the driver's context.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include <memory>
#include <string>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace pxc {
namespace ocl {

class OCLOptions;

struct OCLFrontEndResult {
  // OCL_STATUS_SUCCESS, OCL_STATUS_INVALID_OPTIONS (clang refused the
  // argument list) or OCL_STATUS_COMPILE_FAILED.
  int Status = OCL_STATUS_COMPILE_FAILED;
  std::unique_ptr<llvm::Module> Module;
  // Everything clang printed, also on success.
  std::string Diagnostics;
  // The program switched floating-point contraction off by pragma.
  bool FPContractOff = false;
  // The built-in declarations came from the precompiled header.
  bool UsedPrecompiledHeader = false;
};

// UsePrecompiledHeader: OpenCL C 1.2 and later read the built-in
// declarations from the precompiled header when clang accepts it for the
// compile's options; otherwise, and when false, they compile the text.
OCLFrontEndResult compileOpenCLC(const OCLBuildRequest &Request, const OCLOptions &Options,
                                 llvm::LLVMContext &Context, bool UsePrecompiledHeader = true);

} // namespace ocl
} // namespace pxc
