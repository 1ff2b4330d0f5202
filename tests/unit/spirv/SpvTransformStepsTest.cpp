/*
 * Pins the ordered list of SPIR-V transformation steps and the lookup that hands out a step's
 * function. The first test walks a table of expected names and families side by side with
 * getSpvTransformSteps(), so position counts as much as content. The other tests pass steps made
 * on the spot to getBuiltSpvTransformStep(): one without a function must give null and a single
 * internal error, one with a function must give that function and no error. The lookup gets only
 * the step and the LLVMContext, so its errors reach the test's CompileErrorChannel through that
 * context.
 */
#include "spirv/transforms/SpvTransformSteps.h"

#include "SpvAssembler.h"
#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace pxc;

namespace {

// Every step, in the order they run, with the family of each.
const struct {
  // Bare function name; the real list carries it with "()" at the end, which the comparison adds.
  const char *Name;
  // The families interleave, because the table follows run order: two RayTracing steps stand on
  // either side of the two SpecialisationConstants ones.
  SpvTransformFamily Group;
} ExpectedSteps[] = {
    {"forceSignedZeroInfNanPreserve", SpvTransformFamily::GeneralCleanUp},
    {"removeNonSemanticInsts", SpvTransformFamily::GeneralCleanUp},
    {"renamePushConstant", SpvTransformFamily::GeneralCleanUp},
    {"renameTessControlInvocationId", SpvTransformFamily::GeneralCleanUp},
    {"renameShaderRecord", SpvTransformFamily::RayTracing},
    {"specialiseConsts", SpvTransformFamily::SpecialisationConstants},
    {"finaliseConsts", SpvTransformFamily::SpecialisationConstants},
    {"standaloneAnyHitTransform", SpvTransformFamily::RayTracing},
    {"changeSSBOStorageClass", SpvTransformFamily::BufferStorageAndCoherence},
    {"rewriteXfbOffsets", SpvTransformFamily::InterfaceOffsetsAndPadding},
    {"rewriteAliasedWorkgroupStorage", SpvTransformFamily::BufferStorageAndCoherence},
    {"rewriteCoherentAndVolatileDecorations", SpvTransformFamily::BufferStorageAndCoherence},
    {"propagateBarrierCoherence", SpvTransformFamily::BufferStorageAndCoherence},
    {"expandWideCoherentLoadsAndStores", SpvTransformFamily::BufferStorageAndCoherence},
    {"createAlignedAndRowMajorMatrixTypes", SpvTransformFamily::MatrixAndVectorLayout},
    {"addExtraHWSymbols", SpvTransformFamily::StageInterfaceBuiltins},
    {"reorderBlocksByOffset", SpvTransformFamily::InterfaceOffsetsAndPadding},
    {"flattenInputOutputBlocks", SpvTransformFamily::InterfaceBlockFlattening},
    {"splitOutputs", SpvTransformFamily::InterfaceBlockFlattening},
    {"initialisePosition", SpvTransformFamily::StageOutputDefaults},
    {"initialisePointSize", SpvTransformFamily::StageOutputDefaults},
    {"markPositionAsInvariant", SpvTransformFamily::StageOutputDefaults},
    {"initialiseXfbOutputs", SpvTransformFamily::StageOutputDefaults},
    {"padInputOutputVariables", SpvTransformFamily::InterfaceOffsetsAndPadding},
    {"rewriteVertexBuiltinsAsVaryings", SpvTransformFamily::StageOutputDefaults},
    {"addClipCullOutputs", SpvTransformFamily::StageOutputDefaults},
    {"rewriteVariableAdconInitialisers", SpvTransformFamily::GeneralCleanUp},
    {"rewriteOutputInitialisers", SpvTransformFamily::GeneralCleanUp},
    {"rewriteColumnsOfRowMajorMatrices", SpvTransformFamily::MatrixAndVectorLayout},
    {"rewriteUniformAndWorkgroupBools", SpvTransformFamily::UniformBlocksAndBufferMemory},
    {"rewriteSpilledUniformBlocks", SpvTransformFamily::UniformBlocksAndBufferMemory},
    {"rewriteVariableCountUniformBlockArrays", SpvTransformFamily::UniformBlocksAndBufferMemory},
    {"splitUniformBlockArrays", SpvTransformFamily::UniformBlocksAndBufferMemory},
    {"rewriteSubDWordInputsOutputs", SpvTransformFamily::InterfaceOffsetsAndPadding},
    {"rewriteUnalignedVectorLoadAndStore", SpvTransformFamily::MatrixAndVectorLayout},
    {"markOpSampleImageAsRelaxed", SpvTransformFamily::Images},
    {"boundsCheckImageOps", SpvTransformFamily::Images},
    {"rewriteImageQuerySize", SpvTransformFamily::Images},
    {"rewriteInputAttachmentReads", SpvTransformFamily::AttachmentReads},
    {"rewriteDepthAttachmentReads", SpvTransformFamily::AttachmentReads},
    {"sampleRangeExpansion", SpvTransformFamily::Images},
    {"rewriteArrayedInputsAndOutputs", SpvTransformFamily::ArrayedAndTessellationInterface},
    {"rewriteVectorElementLoadsAndStores", SpvTransformFamily::MatrixAndVectorLayout},
    {"rewriteWorkItemBuiltins", SpvTransformFamily::ArrayedAndTessellationInterface},
    {"rewritePatchConstantAccesses", SpvTransformFamily::ArrayedAndTessellationInterface},
    {"initTessLevels", SpvTransformFamily::ArrayedAndTessellationInterface},
    {"rewriteCopyMemoryAsLoadStore", SpvTransformFamily::GeneralCleanUp},
    {"rewriteStructIntrinsics", SpvTransformFamily::GeneralCleanUp},
    {"rewriteAccelerationStructureVars", SpvTransformFamily::RayTracing},
    {"makeAllRayQueriesPrivate", SpvTransformFamily::RayTracing},
    {"mergeAmbiguousRayQueries", SpvTransformFamily::RayTracing},
    {"numberRays", SpvTransformFamily::RayTracing},
    {"rewritePayloads", SpvTransformFamily::RayPayloads},
    {"moveBufferBlocksToMemory", SpvTransformFamily::UniformBlocksAndBufferMemory},
    {"addPtrCheckForTexelPointers", SpvTransformFamily::Images},
    {"markByValParameters", SpvTransformFamily::GeneralCleanUp},
    {"addZSliceFor2DViewOf3D", SpvTransformFamily::Images},
};

// Matches the lists by index, so adding, removing or moving a step needs the same edit at the same
// place in ExpectedSteps, and a new total needs both counts below changed.
TEST(SpvTransformSteps, StepsInOrder) {
  const std::vector<SpvTransform> &Steps = getSpvTransformSteps();
  // Both sizes are asserted before the loop, since it indexes ExpectedSteps with positions taken
  // from Steps and would run past the table if the real list were longer.
  ASSERT_EQ(Steps.size(), 57u);
  ASSERT_EQ(std::size(ExpectedSteps), 57u);
  for (size_t I = 0; I != Steps.size(); ++I) {
    // Adds the index to the failures below. After one misplaced step many later entries may
    // mismatch too; the lowest index shows where the lists part.
    SCOPED_TRACE(I);
    // Entry 0, for example, must read "forceSignedZeroInfNanPreserve()" in the real list.
    EXPECT_EQ(std::string(Steps[I].name), std::string(ExpectedSteps[I].Name) + "()");
    EXPECT_TRUE(Steps[I].family == ExpectedSteps[I].Group);
    EXPECT_NE(Steps[I].function, nullptr) << "every step is built";
  }
  // A second call must return the same vector, not an equal copy, so a reference to the list may
  // be kept.
  EXPECT_EQ(&getSpvTransformSteps(), &Steps);
}

// A null function marks a step as not built, and the message must name the step exactly as its
// name field has it, brackets included.
TEST(SpvTransformSteps, UnbuiltStepIsAnInternalError) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvTransform Step{nullptr, "someStep()", SpvTransformFamily::RayTracing};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), nullptr);
  // Asserted first, so that firstError() is read only when there is an error to read.
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Errors.firstError(),
            "Internal error: the SPIR-V transformation step someStep() is not built.");
}

// Has the signature of a step; the test compares only its address, so what it returns plays no
// part.
bool changeNothing(SpvModule &) { return false; }

TEST(SpvTransformSteps, BuiltStepIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  // The name and family are those of a real step, but the function is the local one, so the result
  // must come from the object passed in and not from a search of the list by name.
  const SpvTransform Step{&changeNothing, "specialiseConsts()",
                          SpvTransformFamily::SpecialisationConstants};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), &changeNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
