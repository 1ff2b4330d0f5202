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

bool modelIn(const SpvModule &M, std::initializer_list<uint32_t> Models) {
  return is_contained(Models, M.getExecutionModel());
}

bool anyVariable(const SpvModule &M, const std::function<bool(const SpvVariable &)> &Test) {
  return any_of(M.getGlobalVariables(), [&](const SpvVariable *V) { return Test(*V); });
}

bool anyVariableOfClass(const SpvModule &M, std::initializer_list<uint32_t> Classes) {
  return anyVariable(
      M, [&](const SpvVariable &V) { return is_contained(Classes, V.getStorageClass()); });
}

bool anyType(const SpvModule &M, const std::function<bool(const SpvType &)> &Test) {
  return any_of(M.getTypes(), [&](const SpvObject *T) {
    const auto *Type = spvDynCast<SpvType>(T);
    return Type && Test(*Type);
  });
}

bool anyStructMember(const SpvModule &M,
                     const std::function<bool(const SpvTypeStruct &, uint32_t)> &Test) {
  return anyType(M, [&](const SpvType &T) {
    const auto *Struct = spvDynCast<SpvTypeStruct>(&T);
    if (!Struct)
      return false;
    for (uint32_t I = 0; I < Struct->getMemberCount(); ++I)
      if (Test(*Struct, I))
        return true;
    return false;
  });
}

// Whether Type, or a type inside it, passes Test.
bool containsType(const SpvType *Type, const std::function<bool(const SpvType &)> &Test,
                  unsigned Depth = 0) {
  if (!Type || Depth > 64)
    return false;
  if (Test(*Type))
    return true;
  if (Type->getKind() == SpvObjectKind::TypePointer)
    return false;
  for (uint32_t I = 0; I < Type->getSubTypeCount(); ++I)
    if (containsType(Type->getSubType(I), Test, Depth + 1))
      return true;
  return false;
}

// The type inside arrays.
const SpvType *stripArrays(const SpvType *Type) {
  while (Type && Type->getKind() == SpvObjectKind::TypeArray)
    Type = Type->getElementType(0);
  return Type;
}

bool hasBuiltInKey(const SpvModule &M, std::initializer_list<uint32_t> Keys) {
  return any_of(Keys, [&](uint32_t Key) { return M.findBuiltInObject(Key) != nullptr; });
}

bool hasOpcode(const SpvModule &M, std::initializer_list<uint32_t> Opcodes) {
  return M.hasInstructionsWithOpcodes(ArrayRef<uint32_t>(Opcodes.begin(), Opcodes.size()));
}

bool hasExtInst(const SpvModule &M, ExtInstSetKind Set, std::initializer_list<uint32_t> Numbers) {
  for (const SpvInstruction *Inst : M.instructionsWithOpcode(OpExtInst)) {
    if (Inst->getOperandCount() < 2)
      continue;
    const auto *Import = spvDynCast<SpvExtInstImport>(Inst->getOperand(0).getObject());
    if (Import && Import->getSetKind() == uint32_t(Set) &&
        is_contained(Numbers, Inst->getOperand(1).getLiteral()))
      return true;
  }
  return false;
}

const SpvCompileContext *contextOf(const SpvModule &M) { return M.getCompileContext(); }

// --- The triggers -----------------------------------------------------------------

bool asksForSignedZeroInfNanPreserve(const SpvModule &M) {
  return contextOf(M) && contextOf(M)->preservesSignedZeroInfNan();
}

bool importsNonSemanticSet(const SpvModule &M) {
  return any_of(M.getExtInstImports(),
                [](const SpvExtInstImport *Import) { return Import->isNonSemantic(); });
}

bool hasPushConstant(const SpvModule &M) { return anyVariableOfClass(M, {StoragePushConstant}); }
bool hasShaderRecord(const SpvModule &M) { return anyVariableOfClass(M, {StorageShaderRecord}); }
bool isTessellationControl(const SpvModule &M) { return modelIn(M, {ModelTessControl}); }
bool isAnyHit(const SpvModule &M) { return modelIn(M, {ModelAnyHit}); }
bool isVertex(const SpvModule &M) { return modelIn(M, {ModelVertex}); }
bool isArrayedStage(const SpvModule &M) {
  return modelIn(M, {ModelTessControl, ModelTessEval, ModelGeometry});
}
bool isTessellationStage(const SpvModule &M) {
  return modelIn(M, {ModelTessControl, ModelTessEval});
}
bool isPreRasterisationStage(const SpvModule &M) {
  return modelIn(M, {ModelVertex, ModelTessControl, ModelTessEval, ModelGeometry});
}

bool hasBufferVariable(const SpvModule &M) {
  return anyVariableOfClass(M,
                            {StorageUniform, StorageStorageBuffer, StoragePhysicalStorageBuffer}) ||
         hasOpcode(M, {OpArrayLength});
}

bool hasTransformFeedback(const SpvModule &M) {
  return M.hasCapability(53) || M.findExecutionMode(ModeXfb);
}

bool hasWorkgroupBlock(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    const SpvType *Type = stripArrays(V.getDataType());
    return V.getStorageClass() == StorageWorkgroup && Type &&
           Type->getDecorations().count(DecorationBlock);
  });
}

bool hasCoherentOrVolatile(const SpvModule &M) {
  auto Marked = [](const SpvDecorationMap &Decorations) {
    return Decorations.count(DecorationCoherent) || Decorations.count(DecorationVolatile);
  };
  return anyVariable(M, [&](const SpvVariable &V) { return Marked(V.getDecorations()); }) ||
         anyStructMember(M, [&](const SpvTypeStruct &S, uint32_t I) {
           return Marked(S.getMemberDecorations(I));
         });
}

bool hasAvailabilityBarrier(const SpvModule &M) {
  for (uint32_t Opcode : {OpControlBarrier, OpMemoryBarrier})
    for (const SpvInstruction *Inst : M.instructionsWithOpcode(Opcode)) {
      uint32_t Slot = Opcode == OpControlBarrier ? 2 : 1;
      if (Slot >= Inst->getOperandCount())
        return true;
      const SpvOperand &Semantics = Inst->getOperand(Slot);
      if (!Semantics.getObject() ||
          !spvDynCast<SpvConstant>(Semantics.getObject()->getConstantThroughCopies()) ||
          (Semantics.getUintValue() & SemanticsMakeAvailableOrVisible))
        return true;
    }
  return false;
}

bool hasMatrixMember(const SpvModule &M) {
  return anyStructMember(M, [](const SpvTypeStruct &S, uint32_t I) {
    const SpvDecorationMap &D = S.getMemberDecorations(I);
    const SpvType *Member = stripArrays(S.getElementType(I));
    return D.count(DecorationRowMajor) || D.count(DecorationColMajor) ||
           D.count(DecorationMatrixStride) ||
           (Member && Member->getKind() == SpvObjectKind::TypeMatrix);
  });
}

bool hasOffsetLaidOutStruct(const SpvModule &M) {
  return anyStructMember(M, [](const SpvTypeStruct &S, uint32_t I) {
    return I == 0 && S.getMemberDecorations(0).count(DecorationOffset);
  });
}

bool isInterface(const SpvVariable &V) {
  return V.getStorageClass() == StorageInput || V.getStorageClass() == StorageOutput;
}

bool hasInterfaceBlock(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    const SpvType *Type = stripArrays(V.getDataType());
    return isInterface(V) && Type && Type->getKind() == SpvObjectKind::TypeStruct;
  });
}

bool hasVertexOrEvaluationOutputs(const SpvModule &M) {
  return modelIn(M, {ModelVertex, ModelTessEval}) && anyVariableOfClass(M, {StorageOutput});
}

bool hasCompositeVertexInputOrFragmentOutput(const SpvModule &M) {
  uint32_t Padded = M.getExecutionModel() == ModelVertex     ? uint32_t(StorageInput)
                    : M.getExecutionModel() == ModelFragment ? uint32_t(StorageOutput)
                                                             : ~0u;
  return anyVariable(M, [&](const SpvVariable &V) {
    const SpvType *Type = V.getDataType();
    if (V.getStorageClass() != Padded || !Type || V.getDecorations().count(DecorationBuiltIn))
      return false;
    SpvObjectKind Kind = Type->getKind();
    return Kind == SpvObjectKind::TypeStruct || Kind == SpvObjectKind::TypeArray ||
           Kind == SpvObjectKind::TypeMatrix;
  });
}

bool feedsOrIsArrayedStage(const SpvModule &M) {
  if (isArrayedStage(M))
    return true;
  const BILCompileRequest *Request = contextOf(M) ? contextOf(M)->getRequest() : nullptr;
  return isVertex(M) && Request && (Request->stageMask & 0xE);
}

bool hasClipOrCullDistance(const SpvModule &M) {
  return hasBuiltInKey(M, {3, 4, 5577, 5578, 5581, 5582});
}

bool hasAddressInitialiser(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    return V.getInitialiser() && V.getInitialiser()->getKind() == SpvObjectKind::Variable;
  });
}

bool hasInitialisedOutput(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    return V.getStorageClass() == StorageOutput && V.getInitialiser();
  });
}

bool hasSharedBool(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    static const std::set<uint32_t> Classes = {StorageUniformConstant, StorageUniform,
                                               StorageWorkgroup, StorageStorageBuffer};
    return Classes.count(V.getStorageClass()) &&
           containsType(V.getDataType(),
                        [](const SpvType &T) { return T.getKind() == SpvObjectKind::TypeBool; });
  });
}

bool isNarrowScalar(const SpvType &T) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(&T))
    return Int->getWidth() < 32;
  if (const auto *Float = spvDynCast<SpvTypeFloat>(&T))
    return Float->getValue() < 32;
  return false;
}

bool hasNarrowInterface(const SpvModule &M) {
  return anyVariable(M, [](const SpvVariable &V) {
    return isInterface(V) && containsType(V.getDataType(), isNarrowScalar);
  });
}

bool hasNarrowStorageCapability(const SpvModule &M) {
  if (modelIn(M, {ModelKernel}))
    return false;
  for (uint32_t Capability : {4433u, 4434u, 4435u, 4436u, 4448u, 4449u, 4450u})
    if (M.hasCapability(Capability))
      return true;
  return false;
}

bool hasImageType(const SpvModule &M) {
  return anyType(M, [](const SpvType &T) {
    SpvObjectKind Kind = T.getKind();
    return Kind == SpvObjectKind::TypeImage || Kind == SpvObjectKind::TypeSampledImage ||
           Kind == SpvObjectKind::TypeSampler;
  });
}

// An access chain whose last index selects a component of a vector.
bool accessesVectorComponents(const SpvModule &M) {
  for (uint32_t Opcode : {OpAccessChain, OpInBoundsAccessChain})
    for (const SpvInstruction *Inst : M.instructionsWithOpcode(Opcode)) {
      if (Inst->getOperandCount() < 2 || !Inst->getOperand(0).getObject())
        continue;
      const auto *Pointer = spvDynCast<SpvType>(Inst->getOperand(0).getObject()->getType());
      const SpvType *Type = Pointer ? Pointer->getSubType(0) : nullptr;
      for (uint32_t Slot = 1; Type && Slot < Inst->getOperandCount(); ++Slot) {
        if (Type->getKind() == SpvObjectKind::TypeVector)
          return true;
        uint32_t Index = Type->getKind() == SpvObjectKind::TypeStruct
                             ? Inst->getOperand(Slot).getUintValue()
                             : 0;
        Type = Index < Type->getSubTypeCount() ? Type->getElementType(Index) : nullptr;
      }
    }
  return false;
}

bool hasKernelBuiltIns(const SpvModule &M) {
  return modelIn(M, {ModelKernel}) && anyVariable(M, [](const SpvVariable &V) {
           return V.getDecorations().count(DecorationBuiltIn) != 0;
         });
}

bool hasTessellationLevels(const SpvModule &M) { return hasBuiltInKey(M, {11, 12}); }

bool hasCopyMemory(const SpvModule &M) { return hasOpcode(M, {OpCopyMemory, OpCopyMemorySized}); }

bool hasModfOrFrexp(const SpvModule &M) {
  return hasExtInst(M, ExtInstSetKind::GLSLStd450, {35, 51});
}

bool usesRayTracing(const SpvModule &M) {
  return modelIn(M, {5313, 5314, 5315, 5316, 5317, 5318}) ||
         anyVariableOfClass(M, {5328, 5329, 5338, 5339, 5342, StorageShaderRecord}) ||
         anyType(M,
                 [](const SpvType &T) {
                   return T.getKind() == SpvObjectKind::TypeAccelerationStructure ||
                          T.getKind() == SpvObjectKind::TypeRayQuery;
                 }) ||
         hasOpcode(M, {4445, 4446});
}

bool hasPointerParameter(const SpvModule &M) {
  for (const SpvFunction *F : M.getFunctions())
    for (const SpvFunctionParameter *P : F->getParameters())
      if (P->getType() && P->getType()->getKind() == SpvObjectKind::TypePointer)
        return true;
  return false;
}

// Step 15 adds hardware symbols for built-ins that others are computed from,
// for stages with arrayed or driver-fed inputs, for sub-group use, helper
// invocations, view and viewport indices and primitive ids.
bool needsExtraHardwareSymbols(const SpvModule &M) {
  if (modelIn(M, {ModelKernel}))
    return false;
  if (isTessellationStage(M) || M.usesSubgroupOperations() || M.usesViewIndex())
    return true;
  if (hasBuiltInKey(M, {19,   28,   29,   40,   41, 4416, 4417, 4418, 4419, 4420, 5323,
                        5324, 5327, 5330, 5331, 7,  5593, 5594, 10,   14,   5326, 5332}))
    return true;
  if (hasOpcode(M, {5380, 5381}) || hasExtInst(M, ExtInstSetKind::GLSLStd450, {77}))
    return true;
  const SpvCompileContext *Context = contextOf(M);
  if (!Context)
    return false;
  if (Context->needsPrimitiveIdVarying())
    return true;
  if (M.getExecutionModel() == ModelFragment && Context->needsViewportIndexInput())
    return true;
  return hasBuiltInKey(M, {17}) && Context->swapsFrontFacing();
}

using Trigger = bool (*)(const SpvModule &);
struct NullStepTrigger {
  StringLiteral StepName;
  Trigger Fires;
};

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
  return !T || T->Fires(Module);
}

bool hasNullStepTrigger(const char *StepName) { return findTrigger(StepName) != nullptr; }

} // namespace pxc
