//===- ImageBuiltins.h - Handlers of the texture, image, relational bodies ===//
//
// The handlers of the GLSL and Vulkan texture, image, derivative,
// interpolation, reflection, vector relational and matrix built-ins, and of
// the OpenCL relational, select and shuffle built-ins. Each builds its
// body's generator on the stack and runs it (runGeneralBody); a function
// whose signature the body cannot serve stays declared, and the lowering
// pass reports it through the compile's error channel.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinContext.h"

namespace pxc {

#define IMAGE_BUILTIN_HANDLER(NAME) void NAME(const BuiltinContext &Context);
#include "builtins/image/ImageBuiltinHandlers.def"

} // namespace pxc
