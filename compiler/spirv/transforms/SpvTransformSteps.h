//===- SpvTransformSteps.h - The ordered module transformation steps ------===//
//
// Between reading and translation every SPIR-V module is rewritten in place
// by a fixed list of 57 steps, run in list order, each exactly once. The
// list is constant data, copied at load into SpvTransformSteps.
//
// Every step is named, but a step is only run once it is built: until then
// its function is null, and the driver that meets such a step gets an
// internal error instead of a call (getBuiltSpvTransformStep).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

class SpvModule;

// Rewrites the module where the step's pattern occurs; true when it changed
// something (the driver ignores the answer).
using SpvTransformFunction = bool (*)(SpvModule &Module);

// What a step rewrites; several families interleave in the run order.
enum class SpvTransformFamily : uint8_t {
  SpecialisationConstants,
  GeneralCleanUp,
  BufferStorageAndCoherence,
  MatrixAndVectorLayout,
  StageInterfaceBuiltins,
  InterfaceBlockFlattening,
  ArrayedAndTessellationInterface,
  Images,
  RayTracing,
  UniformBlocksAndBufferMemory,
  StageOutputDefaults,
  InterfaceOffsetsAndPadding,
  RayPayloads,
  AttachmentReads,
};

struct SpvTransform {
  SpvTransformFunction function; // null until the step is built
  const char *name;              // "specialiseConsts()"
  SpvTransformFamily family;
};

// The 57 steps in the order they run; built on the first call (the library
// builds it at load).
const std::vector<SpvTransform> &getSpvTransformSteps();

// Step's function when it is built. Otherwise reports an internal error
// naming the step to the compile of Ctx and returns null; the caller must
// not go on with the module then.
SpvTransformFunction getBuiltSpvTransformStep(const SpvTransform &Step, llvm::LLVMContext &Ctx);

} // namespace pxc
