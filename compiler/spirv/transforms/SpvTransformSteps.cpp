/*
 * Builds the table of transformation steps and hands it out as one shared list. A step whose
 * function is null becomes a reported compile error when its function is asked for.
 */
#include "spirv/transforms/SpvTransformSteps.h"

#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvSpecialisationSteps.h"
#include "spirv/transforms/SpvStageInterfaceSteps.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"

#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

// The .def file is expanded inside the initialiser, so the order of its rows is the order of the
// list.
constexpr SpvTransform Steps[] = {
#define SPV_TRANSFORM_STEP(Name, Family, Function) {Function, Name, SpvTransformFamily::Family},
#include "spirv/transforms/SpvTransformSteps.def"
};
// Adding or removing a row without changing this number stops the build.
static_assert(std::size(Steps) == 57, "SPIR-V transformation steps out of step");

} // namespace

const std::vector<SpvTransform> &getSpvTransformSteps() {
  // A function-local static is built once, so the returned reference stays valid between calls.
  static const std::vector<SpvTransform> List(std::begin(Steps), std::end(Steps));
  return List;
}

SpvTransformFunction getBuiltSpvTransformStep(const SpvTransform &Step, LLVMContext &Ctx) {
  if (Step.function)
    return Step.function;
  reportCompileError(Ctx, Twine("Internal error: the SPIR-V transformation step ") + Step.name +
                              " is not built.");
  return nullptr;
}

} // namespace pxc
