/*
 * Decides whether a module holds something that a step without a function would have acted on.
 * nullStepApplies looks the step up by name in a constant table and calls the predicate stored
 * there, which gets the module as const and answers from its contents. hasNullStepTrigger shares
 * the lookup but does not run the predicate.
 */
#include "spirv/transforms/SpvNullStepTriggers.h"

#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvTransformSteps.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"

#include <functional>
#include <set>

using namespace llvm;

namespace pxc {
namespace {

enum : uint32_t {
  ModelVertex = 0,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  ModelKernel = 6,
  ModelAnyHit = 5315,
  StorageUniformConstant = 0,
  StorageInput = 1,
  StorageUniform = 2,
  StorageOutput = 3,
  StorageWorkgroup = 4,
  StoragePushConstant = 9,
  StorageStorageBuffer = 12,
  StorageShaderRecord = 5343,
  StoragePhysicalStorageBuffer = 5349,
  OpExtInst = 12,
  OpCopyMemory = 63,
  OpCopyMemorySized = 64,
  OpAccessChain = 65,
  OpInBoundsAccessChain = 66,
  OpArrayLength = 68,
  OpControlBarrier = 224,
  OpMemoryBarrier = 225,
  SemanticsMakeAvailableOrVisible = 0x6000,
};

enum : int32_t {
  DecorationBlock = 2,
  DecorationRowMajor = 4,
  DecorationColMajor = 5,
  DecorationMatrixStride = 7,
  DecorationBuiltIn = 11,
  DecorationVolatile = 21,
  DecorationCoherent = 23,
  DecorationOffset = 35,
  ModeXfb = 11,
};

// Scans the module's type list, so a type counts once it is declared, whether or not an
// instruction uses it.
bool anyType(const SpvModule &M, const std::function<bool(const SpvType &)> &Test) {
  return any_of(M.getTypes(), [&](const SpvObject *T) {
    const auto *Type = spvDynCast<SpvType>(T);
    return Type && Test(*Type);
  });
}

// Whether Type, or a type inside it, passes Test.
bool containsType(const SpvType *Type, const std::function<bool(const SpvType &)> &Test,
                  unsigned Depth = 0) {
  // The depth limit bounds the recursion: a match nested more than 64 levels down is not found.
  if (!Type || Depth > 64)
    return false;
  if (Test(*Type))
    return true;
  // The pointer itself was tested above, but its pointee is not followed. A struct with a pointer
  // member therefore does not match on what the pointer leads to, and types that refer to
  // themselves through a pointer cannot loop.
  if (Type->getKind() == SpvObjectKind::TypePointer)
    return false;
  for (uint32_t I = 0; I < Type->getSubTypeCount(); ++I)
    if (containsType(Type->getSubType(I), Test, Depth + 1))
      return true;
  return false;
}

// --- The triggers -----------------------------------------------------------------

bool hasImageType(const SpvModule &M) {
  return anyType(M, [](const SpvType &T) {
    SpvObjectKind Kind = T.getKind();
    return Kind == SpvObjectKind::TypeImage || Kind == SpvObjectKind::TypeSampledImage ||
           Kind == SpvObjectKind::TypeSampler;
  });
}

using Trigger = bool (*)(const SpvModule &);
struct NullStepTrigger {
  StringLiteral StepName;
  Trigger Fires;
};

// The .def file supplies the rows, so the functions it names must be declared above this point.
constexpr NullStepTrigger Triggers[] = {
#define SPV_NULL_STEP_TRIGGER(Name, Function) {Name, &Function},
#include "spirv/transforms/SpvNullStepTriggers.def"
};

const NullStepTrigger *findTrigger(StringRef StepName) {
  for (const NullStepTrigger &T : Triggers)
    if (T.StepName == StepName)
      return &T;
  return nullptr;
}

} // namespace

bool nullStepApplies(const SpvTransform &Step, const SpvModule &Module) {
  if (Step.function)
    return false;
  const NullStepTrigger *T = findTrigger(Step.name);
  // A missing row counts as firing, so a misspelt name in the table refuses modules instead of
  // letting them through.
  return !T || T->Fires(Module);
}

bool hasNullStepTrigger(const char *StepName) { return findTrigger(StepName) != nullptr; }

} // namespace pxc
