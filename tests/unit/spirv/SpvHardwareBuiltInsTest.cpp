// addExtraHWSymbols and the toolkit it builds on (ensureBuiltIn,
// copyFromAtExits).
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Compiles small GLSL shaders and checks which hardware variables, copies and calls
// addExtraHWSymbols puts into the module. A test first compiles the shader, then sets the pipeline
// facts it needs in Driver.Request, and only then runs the step, because the step reads them. The
// results are looked up by variable name or built-in number and checked through storage class,
// decorations and the loads, stores and calls around them. One test goes to ensureBuiltIn directly
// instead, and the last one pins down that a shader needing nothing is left unchanged.
class SpvHardwareBuiltInsTest : public SpvInterfaceStepTest {};

// Built-ins computed from others bring those in, transitively, and a
// sub-group built-in counts as sub-group use.
TEST_F(SpvHardwareBuiltInsTest, DependenciesAreCreated) {
  // In the first case gl_GlobalInvocationID is derived from the work group and the local id: with
  // a local size of 8, group 2 and local id 3 give 2 * 8 + 3 = 19. The second case is transitive:
  // the shader names only gl_SubgroupID, yet both the local index and the local id it is computed
  // from must appear.
  const struct {
    const char *Source;
    std::vector<const char *> Added;
  } Cases[] = {
      {"#version 450\nlayout(local_size_x = 8) in;\n"
       "layout(set = 0, binding = 0) buffer B { uint v[]; };\n"
       "void main() { v[gl_GlobalInvocationID.x] = 1u; }\n",
       {"gl_LocalInvocationID", "gl_WorkGroupID"}},
      {"#version 450\n#extension GL_KHR_shader_subgroup_basic : require\n"
       "layout(local_size_x = 64) in;\n"
       "layout(set = 0, binding = 0) buffer B { uint v[]; };\n"
       "void main() { v[gl_SubgroupID] = 1u; }\n",
       {"gl_LocalInvocationIndex", "gl_LocalInvocationID", "VEM::InstanceNum"}},
  };
  for (const auto &Case : Cases) {
    // The sub-group extension needs SPIR-V 1.3, hence the Vulkan 1.1 target for both cases.
    SpvModule *M = glsl(Case.Source, "comp", "vulkan1.1");
    REQUIRE_MODULE(M);
    // The names must be absent beforehand, or finding them afterwards would not show that the step
    // created them.
    for (const char *Name : Case.Added)
      EXPECT_EQ(variable(Name), nullptr) << Name;
    EXPECT_TRUE(addExtraHWSymbols(*M));
    for (const char *Name : Case.Added) {
      SpvVariable *V = variable(Name);
      // An assertion, not an expectation, because the next lines dereference the variable.
      ASSERT_NE(V, nullptr) << Name;
      EXPECT_EQ(V->getStorageClass(), 1u) << Name;
      EXPECT_TRUE(M->isExtraInterfaceObject(V)) << Name;
    }
    EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  }
}

TEST_F(SpvHardwareBuiltInsTest, SubpassInputGetsPrivateFragCoord) {
  // subpassLoad reads at the position of the current fragment, so this shader depends on
  // gl_FragCoord without ever naming it.
  SpvModule *M = glsl("#version 450\n"
                      "layout(input_attachment_index = 0, set = 0, binding = 0) uniform "
                      "subpassInput s;\nlayout(location = 0) out vec4 c;\n"
                      "void main() { c = subpassLoad(s); }\n",
                      "frag");
  REQUIRE_MODULE(M);
  addExtraHWSymbols(*M);
  SpvVariable *FragCoord = variable("gl_FragCoord");
  ASSERT_NE(FragCoord, nullptr);
  // The variable is Private rather than an Input, but it still carries the FragCoord built-in
  // number.
  EXPECT_EQ(FragCoord->getStorageClass(), 6u);
  EXPECT_EQ(*builtInOf(FragCoord), 15u);
}

// Interpolating at sample 1 needs that sample's position inside the pixel, which is what makes the
// step add the position table.
const char *InterpolateAtSampleShader = "#version 450\n"
                                        "layout(location = 0) in vec4 v;\n"
                                        "layout(location = 0) out vec4 c;\n"
                                        "void main() { c = interpolateAtSample(v, 1); }\n";

TEST_F(SpvHardwareBuiltInsTest, SamplePositionTableForFourSamples) {
  SpvModule *M = glsl(InterpolateAtSampleShader, "frag");
  REQUIRE_MODULE(M);
  // The table is chosen by the request's sample count and not by anything in the shader, so this
  // has to precede the step.
  Driver.Request.sampleCount = 4;
  addExtraHWSymbols(*M);
  SpvVariable *Table = variable("gl_QZMSamplePositionTable");
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ(Table->getStorageClass(), 6u);
  EXPECT_EQ(*builtInOf(Table), 5568u);
  const auto *Init = spvDynCast<SpvConstantComposite>(Table->getInitialiser());
  ASSERT_NE(Init, nullptr);
  // One x, y pair per sample, in sample order, as in Vulkan's standard four-sample pattern. The
  // values are multiples of 1/8 and exact in binary, so plain equality is enough below.
  const float Expected[4][2] = {
      {0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}};
  ASSERT_EQ(Init->getElements().size(), 4u);
  for (unsigned I = 0; I < 4; ++I) {
    const auto *Pair = spvDynCast<SpvConstantComposite>(Init->getElements()[I]);
    ASSERT_NE(Pair, nullptr);
    EXPECT_EQ(floatValue(Pair->getElements()[0]), Expected[I][0]) << I;
    EXPECT_EQ(floatValue(Pair->getElements()[1]), Expected[I][1]) << I;
  }
}

// The table holds 1, 2, 4 and 8 samples only; other counts must not read
// past it.
TEST_F(SpvHardwareBuiltInsTest, SampleCountWithoutPositionsFails) {
  for (uint32_t Count : {0u, 3u, 16u}) {
    SpvModule *M = glsl(InterpolateAtSampleShader, "frag");
    REQUIRE_MODULE(M);
    Driver.Request.sampleCount = Count;
    addExtraHWSymbols(*M);
    EXPECT_EQ(variable("gl_QZMSamplePositionTable"), nullptr) << Count;
    ASSERT_TRUE(Errors.hasErrors());
    // Looks at the newest error and at the count in its text, so a message left by an earlier
    // count could not satisfy the check.
    EXPECT_EQ(Errors.errors().back(),
              "no sample positions for a sample count of " + std::to_string(Count));
  }
}

const char *PlainVertexShader = "#version 450\n"
                                "layout(location = 0) in vec4 p;\n"
                                "void main() { gl_Position = p; }\n";

// The vertex stage passes the driver's primitive id on only when a later
// geometry-processing stage exists and the pipeline reads the id.
TEST_F(SpvHardwareBuiltInsTest, VertexPrimitiveIdFollowsTheRequest) {
  // The first two rows each lack one condition: no geometry stage in the mask, then a clear flag.
  // Only the third meets both.
  const struct {
    uint32_t StageMask;
    uint8_t Flag;
    bool Expected;
  } Cases[] = {
      {StageVertex | StageFragment, 1, false},
      {StageVertex | StageGeometry | StageFragment, 0, false},
      {StageVertex | StageGeometry | StageFragment, 1, true},
  };
  for (const auto &Case : Cases) {
    SpvModule *M = glsl(PlainVertexShader, "vert");
    REQUIRE_MODULE(M);
    Driver.Request.stageMask = Case.StageMask;
    Driver.Request.primitiveIdVarying = Case.Flag;
    addExtraHWSymbols(*M);
    SpvVariable *Driven = variable("gl_QZMPrimitiveIdDriverInput");
    SpvVariable *Varying = variable("gl_QZMPrimitiveIdVaryingOutput");
    EXPECT_EQ(Driven != nullptr, Case.Expected);
    EXPECT_EQ(Varying != nullptr, Case.Expected);
    // The rows that expect no variables end here; the checks below dereference both.
    if (!Driven || !Varying)
      continue;
    EXPECT_EQ(locationOf(Driven), 0xFFFFFFFFu);
    EXPECT_EQ(*builtInOf(Driven), 5597u);
    EXPECT_EQ(locationOf(Varying), 275u);
    EXPECT_TRUE(Varying->getDecorations().count(SpvDecoration::Flat));
    // One copy before the one return.
    std::vector<SpvInstruction *> Stores = storesInto(*M, Varying);
    // Follows the copy backwards: the store stands directly before the return, its operand 1 is
    // the stored value, and that value is a load whose operand 0 is the driver input.
    ASSERT_EQ(Stores.size(), 1u);
    EXPECT_EQ(Stores[0]->getNext()->getOpcode(), SpvOpReturn);
    auto *Loaded = spvDynCast<SpvInstruction>(Stores[0]->getOperand(1).getObject());
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->getOperand(0).getObject(), Driven);
  }
}

// A captured primitive id output of a geometry shader becomes the varying
// even when nothing asks for the id.
TEST_F(SpvHardwareBuiltInsTest, CapturedGeometryPrimitiveIdBecomesVarying) {
  SpvModule *M = glsl("#version 450\n"
                      "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                      "void main() { gl_PrimitiveID = gl_PrimitiveIDIn; EmitVertex(); }\n",
                      "geom");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  // Fetched before the step runs, so that the test can still examine the shader's own output after
  // it has been replaced.
  SpvVariable *Original = spvDynCast<SpvVariable>(M->findBuiltInObject(5594));
  ASSERT_NE(Original, nullptr);
  // Captured by transform feedback (GLSL cannot place gl_PrimitiveID itself).
  M->getEntryPoints().front()->setExecutionMode(11, {});
  Original->setDecoration(SpvDecoration::XfbBuffer, {SpvOperand::literal(0)});
  Original->setDecoration(SpvDecoration::Offset, {SpvOperand::literal(0)});
  // Checks the setup itself: the execution mode and both decorations have to add up to a captured
  // output, the condition this test is about.
  ASSERT_TRUE(Original->isCapturedOutput());
  addExtraHWSymbols(*M);
  SpvVariable *Varying = variable("gl_QZMPrimitiveIdVaryingOutput");
  ASSERT_NE(Varying, nullptr);
  EXPECT_EQ(locationOf(Varying), 275u);
  // The capture has to move along with the value, or transform feedback would lose the output once
  // the original is superseded.
  EXPECT_TRUE(Varying->getDecorations().count(SpvDecoration::XfbBuffer));
  EXPECT_TRUE(Original->superseded());
  EXPECT_FALSE(Original->hasInstructionUse());
  EXPECT_EQ(storesInto(*M, Varying).size(), 1u);
  // The input id is read through the varying input of location 275, by
  // way of its Private copy.
  SpvVariable *Input = variable("gl_QZMPrimitiveIdVaryingInput");
  // The shader's instructions use this copy, not the input itself, which is why the use check
  // below is made on it.
  SpvVariable *Copy = variable("gl_QZMPrimitiveIdVaryingInput_scalar");
  ASSERT_NE(Input, nullptr);
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(locationOf(Input), 275u);
  EXPECT_EQ(Copy->getStorageClass(), 6u);
  EXPECT_TRUE(Copy->hasInstructionUse());
}

TEST_F(SpvHardwareBuiltInsTest, TessellationLevelsAndPatchVertices) {
  // The shader reads gl_PatchVerticesIn but no tessellation level, so the two levels checked below
  // can only come from the step.
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "void main() { gl_Position = vec4(gl_TessCoord, float(gl_PatchVerticesIn)); "
                      "}\n",
                      "tese");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageTessControl | StageTessEval | StageFragment;
  addExtraHWSymbols(*M);
  for (const char *Name : {"gl_TessLevelOuter", "gl_TessLevelInner"}) {
    SpvVariable *Level = variable(Name);
    ASSERT_NE(Level, nullptr) << Name;
    EXPECT_EQ(Level->getStorageClass(), 1u);
    // Tessellation levels exist once per patch; without Patch an evaluation shader input would be
    // taken as per-vertex.
    EXPECT_TRUE(Level->getDecorations().count(SpvDecoration::Patch));
  }
  EXPECT_NE(variable("VEM::TCPatchVerticesIn"), nullptr);
}

TEST_F(SpvHardwareBuiltInsTest, LastStageViewportIndexGetsHardwareCopy) {
  SpvModule *M = glsl("#version 450\n"
                      "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                      "void main() { gl_ViewportIndex = 2; EmitVertex(); EmitVertex(); }\n",
                      "geom");
  REQUIRE_MODULE(M);
  // With no other geometry-processing stage after it, the geometry shader is the last one before
  // the fragment stage.
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  addExtraHWSymbols(*M);
  SpvVariable *Hardware = variable("gl_QZMViewportIndex");
  ASSERT_NE(Hardware, nullptr);
  SpvVariable *Varying = nullptr;
  // Searched by built-in number, so that the name can be checked independently.
  for (SpvVariable *V : M->getGlobalVariables())
    if (builtInOf(V) && *builtInOf(V) == 5603)
      Varying = V;
  ASSERT_NE(Varying, nullptr);
  EXPECT_EQ(Varying->getName(), "gl_ViewportIndex");
  EXPECT_EQ(locationOf(Varying), 276u);
  // The variable named gl_ViewportIndex now carries 5603, so a lookup of SPIR-V's own
  // ViewportIndex number, 10, must find nothing.
  EXPECT_EQ(M->findBuiltInObject(10), nullptr);
  // One copy before each of the two emits.
  EXPECT_EQ(storesInto(*M, Hardware).size(), 2u);
}

// The fragment stage that must read the viewport index keeps the input
// alive with an anchor call at every return.
TEST_F(SpvHardwareBuiltInsTest, FragmentViewportIndexInputIsAnchored) {
  // The early return gives the function two exits, and the shader itself never mentions the
  // viewport index.
  SpvModule *M = glsl("#version 450\nlayout(location = 0) out vec4 c;\n"
                      "layout(location = 0) flat in int k;\n"
                      "void main() { c = vec4(1.0); if (k > 0) return; c = vec4(2.0); }\n",
                      "frag");
  REQUIRE_MODULE(M);
  Driver.Request.viewportIndexInput = 1;
  addExtraHWSymbols(*M);
  SpvVariable *Input = variable("gl_QZMViewportIndexInput");
  ASSERT_NE(Input, nullptr);
  EXPECT_EQ(locationOf(Input), 276u);
  EXPECT_TRUE(Input->getDecorations().count(SpvDecoration::Flat));
  size_t Anchors = 0;
  // Opcode 57 is OpFunctionCall, with the callee as operand 0 and the first argument as operand 1.
  // The shader has no calls of its own, so each one found must be an anchor.
  for (SpvInstruction *Call : M->instructionsWithOpcode(57)) {
    EXPECT_EQ(spvDynCast<SpvFunction>(Call->getOperand(0).getObject())->getName(),
              "VEM::AnchorVal");
    EXPECT_EQ(Call->getNext()->getOpcode(), SpvOpReturn);
    auto *Value = spvDynCast<SpvInstruction>(Call->getOperand(1).getObject());
    EXPECT_EQ(Value->getOperand(0).getObject(), Input);
    ++Anchors;
  }
  // One for the return inside the if and one for the return at the end of main.
  EXPECT_EQ(Anchors, 2u);
}

TEST_F(SpvHardwareBuiltInsTest, RayHitDistanceIsReadThroughTheRay) {
  SpvModule *M = glsl("#version 460\n#extension GL_EXT_ray_tracing : require\n"
                      "layout(location = 0) rayPayloadInEXT float d;\n"
                      "void main() { d = gl_RayTmaxEXT; }\n",
                      "rchit", "spirv1.4");
  REQUIRE_MODULE(M);
  addExtraHWSymbols(*M);
  SpvVariable *Tmax = spvDynCast<SpvVariable>(M->findBuiltInObject(5326));
  ASSERT_NE(Tmax, nullptr);
  // The built-in variable is still in the module, but no instruction may read it any more.
  EXPECT_FALSE(Tmax->hasInstructionUse());
  ASSERT_EQ(M->instructionsWithOpcode(57).size(), 1u);
  SpvInstruction *Call = M->instructionsWithOpcode(57).front();
  auto *Callee = spvDynCast<SpvFunction>(Call->getOperand(0).getObject());
  EXPECT_EQ(Callee->getName(), "VEM::RayLoadCandidateT");
  EXPECT_EQ(Callee->getControl(), 4u);
  // The call stands in for the former load, so it must yield the same type; the store into d then
  // takes its result directly.
  EXPECT_EQ(Call->getType(), Tmax->getDataType());
  EXPECT_EQ(storesInto(*M, variable("d")).front()->getOperand(1).getObject(), Call);
}

TEST_F(SpvHardwareBuiltInsTest, UnknownHardwareBuiltInIsAnInternalError) {
  SpvModule *M = glsl(PlainVertexShader, "vert");
  REQUIRE_MODULE(M);
  // A number without a hardware variable gives null and a reported error, so callers have to be
  // ready for null.
  EXPECT_EQ(M->ensureBuiltIn(0), nullptr);
  EXPECT_EQ(Errors.firstError(), "internal error: no hardware variable for built-in 0");
}

TEST_F(SpvHardwareBuiltInsTest, NothingToAddLeavesTheModuleAlone) {
  SpvModule *M = glsl("#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n", "comp");
  REQUIRE_MODULE(M);
  // Counting objects also catches stray types or constants that a check for new variables would
  // miss.
  size_t Objects = M->getObjectCount();
  EXPECT_FALSE(addExtraHWSymbols(*M));
  EXPECT_EQ(M->getObjectCount(), Objects);
}

} // namespace
