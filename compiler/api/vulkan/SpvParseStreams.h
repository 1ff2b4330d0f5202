//===- SpvParseStreams.h - One Vulkan compile around its context -*- C++ -*-===//
//
// What the BILParseStream exports run: a compile context for the request,
// the compile, and the context's destruction (with the module it holds)
// on every path.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "bil_compiler.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace pxc {

// The options word the exports compile with.
constexpr uint32_t BilParseOptions = 451;

// Compiles Streams for Request in a context and an LLVMContext of its own
// (with the compile's error channel attached); null when the compile fails.
BilProgram *parseStreams(llvm::ArrayRef<BILStream> Streams, BILCompileRequest *Request,
                         const uint32_t *Options);

} // namespace pxc
