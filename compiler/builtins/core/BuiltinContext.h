//===- BuiltinContext.h - What a built-in handler is given ----------------===//
//
// BuiltinsWriterPass calls the handler of a built-in with one of these,
// filled for the declared function the handler is to define. The record is
// a value on the pass's stack: a handler must not keep a pointer to it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

class APIInfo;

struct BuiltinContext {
  // The declared built-in to define, whose identifier the entry matched
  // (with or without a leading "l:").
  llvm::Function &function;
  // The module's API facts: kind, entry points, work-group sizes.
  const APIInfo *apiInfo;
  // LLVM fast-math bits (1 reassoc, 2 no NaNs, 4 no infinities, 8 no signed
  // zeros, 16 allow reciprocal, 32 contract, 64 approximate functions); all
  // bits set means every relaxation.
  uint32_t fastMathFlags;
  // The pass's value, or 1 for a graphics built-in called at relaxed
  // precision (its identifier begins with "l:").
  uint8_t relaxedPrecision;
  // 1: work-groups may be non-uniform, so "get_local_size" reads the actual
  // size of the current work-group rather than the enqueued one.
  uint8_t nonUniformWorkGroups;
  // Copied into the per-class option byte of the generators that have one.
  uint8_t generatorOption;
  // 1 for GLSL and Vulkan modules, 0 for OpenCL ones.
  uint8_t isGraphics;
};

// Defines Context.function; may declare further built-ins, which the pass
// defines in a later round. Never fails and reports nothing.
using BuiltinHandlerFn = void (*)(const BuiltinContext &Context);

} // namespace pxc
