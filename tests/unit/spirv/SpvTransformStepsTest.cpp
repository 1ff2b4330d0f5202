#include "spirv/transforms/SpvTransformSteps.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace pxc;

namespace {

using Family = SpvTransformFamily;

// The steps as designed, in the order they run, with the family of each.
const struct {
  const char *Name;
  Family Group;
} ExpectedSteps[] = {
    {"forceSignedZeroInfNanPreserve", Family::GeneralCleanUp},
    {"removeNonSemanticInsts", Family::GeneralCleanUp},
    {"renamePushConstant", Family::GeneralCleanUp},
    {"renameTessControlInvocationId", Family::GeneralCleanUp},
    {"renameShaderRecord", Family::RayTracing},
    {"specialiseConsts", Family::SpecialisationConstants},
    {"finaliseConsts", Family::SpecialisationConstants},
    {"standaloneAnyHitTransform", Family::RayTracing},
    {"changeSSBOStorageClass", Family::BufferStorageAndCoherence},
    {"rewriteXfbOffsets", Family::InterfaceOffsetsAndPadding},
    {"rewriteAliasedWorkgroupStorage", Family::BufferStorageAndCoherence},
    {"rewriteCoherentAndVolatileDecorations", Family::BufferStorageAndCoherence},
    {"propagateBarrierCoherence", Family::BufferStorageAndCoherence},
    {"expandWideCoherentLoadsAndStores", Family::BufferStorageAndCoherence},
    {"createAlignedAndRowMajorMatrixTypes", Family::MatrixAndVectorLayout},
    {"addExtraHWSymbols", Family::StageInterfaceBuiltins},
    {"reorderBlocksByOffset", Family::InterfaceOffsetsAndPadding},
    {"flattenInputOutputBlocks", Family::InterfaceBlockFlattening},
    {"splitOutputs", Family::InterfaceBlockFlattening},
    {"initialisePosition", Family::StageOutputDefaults},
    {"initialisePointSize", Family::StageOutputDefaults},
    {"markPositionAsInvariant", Family::StageOutputDefaults},
    {"initialiseXfbOutputs", Family::StageOutputDefaults},
    {"padInputOutputVariables", Family::InterfaceOffsetsAndPadding},
    {"rewriteVertexBuiltinsAsVaryings", Family::StageOutputDefaults},
    {"addClipCullOutputs", Family::StageOutputDefaults},
    {"rewriteVariableAdconInitialisers", Family::GeneralCleanUp},
    {"rewriteOutputInitialisers", Family::GeneralCleanUp},
    {"rewriteColumnsOfRowMajorMatrices", Family::MatrixAndVectorLayout},
    {"rewriteUniformAndWorkgroupBools", Family::UniformBlocksAndBufferMemory},
    {"rewriteSpilledUniformBlocks", Family::UniformBlocksAndBufferMemory},
    {"rewriteVariableCountUniformBlockArrays", Family::UniformBlocksAndBufferMemory},
    {"splitUniformBlockArrays", Family::UniformBlocksAndBufferMemory},
    {"rewriteSubDWordInputsOutputs", Family::InterfaceOffsetsAndPadding},
    {"rewriteUnalignedVectorLoadAndStore", Family::MatrixAndVectorLayout},
    {"markOpSampleImageAsRelaxed", Family::Images},
    {"boundsCheckImageOps", Family::Images},
    {"rewriteImageQuerySize", Family::Images},
    {"rewriteInputAttachmentReads", Family::AttachmentReads},
    {"rewriteDepthAttachmentReads", Family::AttachmentReads},
    {"sampleRangeExpansion", Family::Images},
    {"rewriteArrayedInputsAndOutputs", Family::ArrayedAndTessellationInterface},
    {"rewriteVectorElementLoadsAndStores", Family::MatrixAndVectorLayout},
    {"rewriteWorkItemBuiltins", Family::ArrayedAndTessellationInterface},
    {"rewritePatchConstantAccesses", Family::ArrayedAndTessellationInterface},
    {"initTessLevels", Family::ArrayedAndTessellationInterface},
    {"rewriteCopyMemoryAsLoadStore", Family::GeneralCleanUp},
    {"rewriteStructIntrinsics", Family::GeneralCleanUp},
    {"rewriteAccelerationStructureVars", Family::RayTracing},
    {"makeAllRayQueriesPrivate", Family::RayTracing},
    {"mergeAmbiguousRayQueries", Family::RayTracing},
    {"numberRays", Family::RayTracing},
    {"rewritePayloads", Family::RayPayloads},
    {"moveBufferBlocksToMemory", Family::UniformBlocksAndBufferMemory},
    {"addPtrCheckForTexelPointers", Family::Images},
    {"markByValParameters", Family::GeneralCleanUp},
    {"addZSliceFor2DViewOf3D", Family::Images},
};

TEST(SpvTransformSteps, StepsInOrder) {
  const std::vector<SpvTransform> &Steps = getSpvTransformSteps();
  ASSERT_EQ(Steps.size(), 57u);
  ASSERT_EQ(std::size(ExpectedSteps), 57u);
  for (size_t I = 0; I != Steps.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(std::string(Steps[I].name), std::string(ExpectedSteps[I].Name) + "()");
    EXPECT_TRUE(Steps[I].family == ExpectedSteps[I].Group);
    EXPECT_EQ(Steps[I].function, nullptr); // nothing is built yet
  }
  EXPECT_EQ(&getSpvTransformSteps(), &Steps);
}

TEST(SpvTransformSteps, UnbuiltStepIsAnInternalError) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  EXPECT_EQ(getBuiltSpvTransformStep(getSpvTransformSteps()[5], Ctx), nullptr);
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Errors.firstError(),
            "Internal error: the SPIR-V transformation step specialiseConsts() is not built.");
}

bool changeNothing(SpvModule &) { return false; }

TEST(SpvTransformSteps, BuiltStepIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvTransform Step{&changeNothing, "specialiseConsts()", Family::SpecialisationConstants};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), &changeNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
