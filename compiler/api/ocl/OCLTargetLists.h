//===- OCLTargetLists.h - Extension and feature words of a compile -*- C++ -*-===//
//
// The fixed lists a compile hands to OCLClangInstance::setTarget, shared by
// the compile and by the generator of the precompiled headers, whose
// language and target options must be the compile's.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <string>

namespace pxc {
namespace ocl {

class OCLOptions;

// The extension words, the same for every version.
const char *getOCLExtensionList();
// The OpenCL C 3.0 feature words (empty below 3.0; __opencl_c_fp64 with fp64).
std::string getOCLFeatureList(const OCLOptions &Options);
// "zyt" for a 32-bit device, else "zyt64".
llvm::StringRef getOCLTriple(bool Is32Bit);
// The name our declaration text is included under.
llvm::StringRef getOCLBuiltinHeaderName(bool FP64);
// The name the precompiled header is served under.
constexpr char OCLPrecompiledHeaderName[] = "OCLBuiltins.h.pch";

} // namespace ocl
} // namespace pxc
