#include "spirv/transforms/SpvTransformSteps.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace pxc;

namespace {

// The steps as designed, in the order they run, with the section that
// designs each.
const struct {
  const char *Name;
  uint16_t Section;
} ExpectedSteps[] = {
    {"forceSignedZeroInfNanPreserve", 12103},
    {"removeNonSemanticInsts", 12103},
    {"renamePushConstant", 12103},
    {"renameTessControlInvocationId", 12103},
    {"renameShaderRecord", 12110},
    {"specialiseConsts", 12102},
    {"finaliseConsts", 12102},
    {"standaloneAnyHitTransform", 12110},
    {"changeSSBOStorageClass", 12104},
    {"rewriteXfbOffsets", 12114},
    {"rewriteAliasedWorkgroupStorage", 12104},
    {"rewriteCoherentAndVolatileDecorations", 12104},
    {"propagateBarrierCoherence", 12104},
    {"expandWideCoherentLoadsAndStores", 12104},
    {"createAlignedAndRowMajorMatrixTypes", 12105},
    {"addExtraHWSymbols", 12106},
    {"reorderBlocksByOffset", 12114},
    {"flattenInputOutputBlocks", 12107},
    {"splitOutputs", 12107},
    {"initialisePosition", 12113},
    {"initialisePointSize", 12113},
    {"markPositionAsInvariant", 12113},
    {"initialiseXfbOutputs", 12113},
    {"padInputOutputVariables", 12114},
    {"rewriteVertexBuiltinsAsVaryings", 12113},
    {"addClipCullOutputs", 12113},
    {"rewriteVariableAdconInitialisers", 12103},
    {"rewriteOutputInitialisers", 12103},
    {"rewriteColumnsOfRowMajorMatrices", 12105},
    {"rewriteUniformAndWorkgroupBools", 12112},
    {"rewriteSpilledUniformBlocks", 12112},
    {"rewriteVariableCountUniformBlockArrays", 12112},
    {"splitUniformBlockArrays", 12112},
    {"rewriteSubDWordInputsOutputs", 12114},
    {"rewriteUnalignedVectorLoadAndStore", 12105},
    {"markOpSampleImageAsRelaxed", 12109},
    {"boundsCheckImageOps", 12109},
    {"rewriteImageQuerySize", 12109},
    {"rewriteInputAttachmentReads", 12117},
    {"rewriteDepthAttachmentReads", 12117},
    {"sampleRangeExpansion", 12109},
    {"rewriteArrayedInputsAndOutputs", 12108},
    {"rewriteVectorElementLoadsAndStores", 12105},
    {"rewriteWorkItemBuiltins", 12108},
    {"rewritePatchConstantAccesses", 12108},
    {"initTessLevels", 12108},
    {"rewriteCopyMemoryAsLoadStore", 12103},
    {"rewriteStructIntrinsics", 12103},
    {"rewriteAccelerationStructureVars", 12110},
    {"makeAllRayQueriesPrivate", 12110},
    {"mergeAmbiguousRayQueries", 12110},
    {"numberRays", 12110},
    {"rewritePayloads", 12116},
    {"moveBufferBlocksToMemory", 12112},
    {"addPtrCheckForTexelPointers", 12109},
    {"markByValParameters", 12103},
    {"addZSliceFor2DViewOf3D", 12109},
};

TEST(SpvTransformSteps, StepsInOrder) {
  const std::vector<SpvTransform> &Steps = getSpvTransformSteps();
  ASSERT_EQ(Steps.size(), 57u);
  ASSERT_EQ(std::size(ExpectedSteps), 57u);
  for (size_t I = 0; I != Steps.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(std::string(Steps[I].name), std::string(ExpectedSteps[I].Name) + "()");
    EXPECT_EQ(Steps[I].section, ExpectedSteps[I].Section);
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
  const SpvTransform Step{&changeNothing, "specialiseConsts()", 12102};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), &changeNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
