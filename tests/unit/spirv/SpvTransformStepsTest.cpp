#include "spirv/transforms/SpvTransformSteps.h"

#include "spirv/transforms/SpvNullStepTriggers.h"

#include "SpvAssembler.h"
#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace pxc;

namespace {

// Every step, in the order they run, with the family of each.
const struct {
  const char *Name;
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

// The steps that are built; every other row is still null.
const char *const BuiltSteps[] = {
    "specialiseConsts",
    "finaliseConsts",
    "forceSignedZeroInfNanPreserve",
    "removeNonSemanticInsts",
    "renamePushConstant",
    "renameTessControlInvocationId",
    "rewriteVariableAdconInitialisers",
    "rewriteOutputInitialisers",
    "rewriteCopyMemoryAsLoadStore",
    "rewriteStructIntrinsics",
    "markByValParameters",
    "changeSSBOStorageClass",
    "rewriteAliasedWorkgroupStorage",
    "rewriteCoherentAndVolatileDecorations",
    "propagateBarrierCoherence",
    "expandWideCoherentLoadsAndStores",
    "rewriteUniformAndWorkgroupBools",
    "rewriteSpilledUniformBlocks",
    "rewriteVariableCountUniformBlockArrays",
    "splitUniformBlockArrays",
    "moveBufferBlocksToMemory",
    "createAlignedAndRowMajorMatrixTypes",
    "rewriteColumnsOfRowMajorMatrices",
    "rewriteUnalignedVectorLoadAndStore",
    "rewriteVectorElementLoadsAndStores",
    "addExtraHWSymbols",
    "reorderBlocksByOffset",
    "flattenInputOutputBlocks",
    "splitOutputs",
    "initialisePosition",
    "initialisePointSize",
    "markPositionAsInvariant",
    "initialiseXfbOutputs",
    "rewriteVertexBuiltinsAsVaryings",
    "addClipCullOutputs",
    "rewriteXfbOffsets",
    "padInputOutputVariables",
    "rewriteSubDWordInputsOutputs",
    "rewriteArrayedInputsAndOutputs",
    "rewriteWorkItemBuiltins",
    "rewritePatchConstantAccesses",
    "initTessLevels",
    "renameShaderRecord",
    "standaloneAnyHitTransform",
    "rewriteAccelerationStructureVars",
    "makeAllRayQueriesPrivate",
    "mergeAmbiguousRayQueries",
    "numberRays",
    "rewritePayloads",
};

bool isBuilt(const char *Name) {
  return std::any_of(std::begin(BuiltSteps), std::end(BuiltSteps),
                     [&](const char *Built) { return std::string(Built) == Name; });
}

TEST(SpvTransformSteps, StepsInOrder) {
  const std::vector<SpvTransform> &Steps = getSpvTransformSteps();
  ASSERT_EQ(Steps.size(), 57u);
  ASSERT_EQ(std::size(ExpectedSteps), 57u);
  for (size_t I = 0; I != Steps.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(std::string(Steps[I].name), std::string(ExpectedSteps[I].Name) + "()");
    EXPECT_TRUE(Steps[I].family == ExpectedSteps[I].Group);
    EXPECT_EQ(Steps[I].function != nullptr, isBuilt(ExpectedSteps[I].Name));
    // Every step still null has the trigger that refuses the modules it
    // would have changed; a built step has none.
    EXPECT_EQ(hasNullStepTrigger(Steps[I].name), Steps[I].function == nullptr);
  }
  EXPECT_EQ(&getSpvTransformSteps(), &Steps);
}

TEST(SpvTransformSteps, UnbuiltStepIsAnInternalError) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvTransform Step{nullptr, "someStep()", SpvTransformFamily::RayTracing};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), nullptr);
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Errors.firstError(),
            "Internal error: the SPIR-V transformation step someStep() is not built.");
}

const SpvTransform &stepNamed(const std::string &Name) {
  for (const SpvTransform &Step : getSpvTransformSteps())
    if (Step.name == Name + "()")
      return Step;
  ADD_FAILURE() << "no step " << Name;
  return getSpvTransformSteps().front();
}

// Each trigger fires on a module with what its step rewrites, and no
// trigger fires on a compute shader that only writes shared memory.
TEST(SpvTransformSteps, NullStepTriggersFireOnTheirPattern) {
  auto Module = [](const std::string &Model, const std::string &Extra,
                   const std::string &Capabilities = "") {
    return "OpCapability Shader\n" + Capabilities + "OpMemoryModel Logical GLSL450\n" +
           "OpEntryPoint " + Model + " %main \"main\"\n" +
           (Model == "GLCompute" ? "OpExecutionMode %main LocalSize 1 1 1\n" : "") +
           "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%float = OpTypeFloat 32\n" +
           "%v4 = OpTypeVector %float 4\n" + Extra +
           "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n";
  };
  const struct {
    const char *Step; // empty: no trigger may fire
    std::string Text;
  } Cases[] = {
      {"", Module("GLCompute", "%arr = OpTypeArray %float %four\n")},
      // The ray-tracing steps are built: an any-hit shader with an
      // acceleration structure and a payload meets no trigger.
      {"", Module("AnyHitKHR",
                  "%as = OpTypeAccelerationStructureKHR\n"
                  "%pp = OpTypePointer IncomingRayPayloadKHR %v4\n"
                  "%payload = OpVariable %pp IncomingRayPayloadKHR\n",
                  "OpCapability RayTracingKHR\nOpExtension \"SPV_KHR_ray_tracing\"\n")},
      {"markOpSampleImageAsRelaxed",
       Module("Fragment", "%img = OpTypeImage %float 2D 0 0 0 1 Unknown\n")},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Step);
    std::string Text = Case.Text;
    // The constants some modules name, before the first use.
    Text.replace(Text.find("%v4 = "), 0,
                 "%uint = OpTypeInt 32 0\n%two = OpConstant %uint 2\n%four = OpConstant %uint 4\n");
    std::string Error;
    std::vector<uint32_t> Words = test::assembleSpirv(Text, false, Error);
    ASSERT_FALSE(Words.empty()) << Error;
    llvm::LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    SpvModule M;
    SpvBinaryReader Reader(M, Words, Ctx);
    ASSERT_TRUE(Reader.read()) << Errors.text();
    std::string Fired;
    for (const SpvTransform &Step : getSpvTransformSteps())
      if (nullStepApplies(Step, M))
        Fired += std::string(Step.name) + " ";
    if (std::string(Case.Step).empty())
      EXPECT_EQ(Fired, "");
    else
      EXPECT_TRUE(nullStepApplies(stepNamed(Case.Step), M)) << Fired;
  }
}

bool changeNothing(SpvModule &) { return false; }

TEST(SpvTransformSteps, BuiltStepIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const SpvTransform Step{&changeNothing, "specialiseConsts()",
                          SpvTransformFamily::SpecialisationConstants};
  EXPECT_EQ(getBuiltSpvTransformStep(Step, Ctx), &changeNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
