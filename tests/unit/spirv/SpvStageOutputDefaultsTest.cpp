// Output defaults and built-in varyings: initialisePosition,
// initialisePointSize, markPositionAsInvariant, initialiseXfbOutputs,
// rewriteVertexBuiltinsAsVaryings and addClipCullOutputs.
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Runs single interface steps on small GLSL shaders and inspects the module each step leaves
// behind. A test builds a module with glsl, sets the request's stage mask where the neighbouring
// stages decide the outcome, flattens the built-in blocks in several cases, then checks the step's
// return value together with the changed variables. Both helpers search the module currently held
// by Context, so call them after the step and before another glsl call replaces that module.
class SpvStageOutputDefaultsTest : public SpvInterfaceStepTest {
protected:
  // The constant stored into Pointer at the start of the entry point.
  SpvObject *storedAtEntry(SpvObject *Pointer) {
    SpvModule &M = *Context.getModule();
    // Only the very first instruction of the first entry point counts. The result is null when
    // Pointer is stored later, or when another instruction stands in front of the store.
    SpvInstruction *First = M.getEntryPoints().front()->getBlocks().front()->getFirstInstruction();
    for (SpvInstruction *Store : storesInto(M, Pointer))
      if (Store == First)
        return Store->getOperand(1).getObject();
    return nullptr;
  }
  // Finds a variable by its decoration, whatever its name, and returns the first match or null.
  // The built-in number is tested for presence before it is read, because a global need not carry
  // one.
  SpvVariable *withBuiltIn(uint32_t BuiltIn) {
    for (SpvVariable *V : Context.getModule()->getGlobalVariables())
      if (builtInOf(V) && *builtInOf(V) == BuiltIn)
        return V;
    return nullptr;
  }
};

// Writes only a colour, so a gl_Position found after the step was added by the step.
const char *NoPositionVertex = "#version 450\n"
                               "layout(location = 0) out vec4 c;\n"
                               "void main() { c = vec4(1.0); }\n";

TEST_F(SpvStageOutputDefaultsTest, PositionDefaultsOnlyBeforeTheRasteriser) {
  SpvModule *M = glsl(NoPositionVertex, "vert");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(initialisePosition(*M));
  SpvVariable *Position = variable("gl_Position");
  ASSERT_NE(Position, nullptr);
  // In SPIR-V, storage class 3 is Output and built-in 0 is Position.
  EXPECT_EQ(Position->getStorageClass(), 3u);
  EXPECT_EQ(*builtInOf(Position), 0u);
  const auto *Value = spvDynCast<SpvConstantComposite>(storedAtEntry(Position));
  ASSERT_NE(Value, nullptr);
  std::vector<float> Components;
  for (SpvObject *Element : Value->getElements())
    Components.push_back(floatValue(Element));
  // The w component must be 1 and not 0, because x, y and z are divided by w after this stage.
  EXPECT_EQ(Components, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

  M = glsl(NoPositionVertex, "vert");
  // The shader is the same as before and only the stage mask differs. With tessellation control
  // next, the step has to report no change and add no position.
  Driver.Request.stageMask = StageVertex | StageTessControl | StageTessEval | StageFragment;
  EXPECT_FALSE(initialisePosition(*M));
  EXPECT_EQ(variable("gl_Position"), nullptr);
}

TEST_F(SpvStageOutputDefaultsTest, PointSizeFollowsTheOutputPrimitive) {
  for (const char *Primitive : {"points", "triangle_strip"}) {
    SpvModule *M = glsl(std::string("#version 450\nlayout(triangles) in;\nlayout(") + Primitive +
                            ", max_vertices = 1) out;\nvoid main() { EmitVertex(); }\n",
                        "geom");
    REQUIRE_MODULE(M);
    Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
    bool Points = std::string(Primitive) == "points";
    // The result reports whether a point size was added: true for points, false for
    // triangle_strip, where no such variable may appear.
    EXPECT_EQ(initialisePointSize(*M), Points) << Primitive;
    SpvVariable *PointSize = withBuiltIn(5574);
    EXPECT_EQ(PointSize != nullptr, Points) << Primitive;
    if (PointSize) {
      EXPECT_EQ(PointSize->getName(), "gl_PointSize");
      EXPECT_EQ(floatValue(storedAtEntry(PointSize)), 1.0f);
    }
  }
}

TEST_F(SpvStageOutputDefaultsTest, TessControlBeforeFragmentFails) {
  SpvModule *M = glsl("#version 450\nlayout(vertices = 3) out;\nvoid main() {}\n", "tesc");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageTessControl | StageFragment;
  EXPECT_FALSE(initialisePointSize(*M));
  // False is also the answer when there is nothing to do, so the message is what tells this
  // failure apart.
  EXPECT_EQ(Errors.firstError(), "a tessellation control shader cannot feed the fragment stage");
}

TEST_F(SpvStageOutputDefaultsTest, VertexPositionIsInvariant) {
  SpvModule *M = glsl("#version 450\nvoid main() { gl_Position = vec4(1.0); }\n", "vert");
  REQUIRE_MODULE(M);
  // Flattening comes first so that the position is an object of its own that can be looked up and
  // decorated.
  flattenInputOutputBlocks(*M);
  EXPECT_TRUE(markPositionAsInvariant(*M));
  EXPECT_TRUE(M->findBuiltInObject(5570)->getDecorations().count(SpvDecoration::Invariant));
}

// A captured output nothing writes gets a null initialiser, in the last
// stage before the rasteriser only.
TEST_F(SpvStageOutputDefaultsTest, UnwrittenCapturedOutputsStartAtZero) {
  // A vec4 takes 16 bytes, so the second output starts at offset 16 of the same buffer. Only the
  // first one is written by main.
  const char *Source = "#version 450\n"
                       "layout(location = 0, xfb_buffer = 0, xfb_offset = 0) out vec4 kept;\n"
                       "layout(location = 1, xfb_buffer = 0, xfb_offset = 16) out vec4 unset;\n"
                       "void main() { kept = vec4(1.0); }\n";
  for (bool Last : {true, false}) {
    SpvModule *M = glsl(Source, "vert");
    REQUIRE_MODULE(M);
    Driver.Request.stageMask =
        Last ? StageVertex | StageFragment : StageVertex | StageGeometry | StageFragment;
    EXPECT_EQ(initialiseXfbOutputs(*M), Last);
    // Holds in both passes, because main writes this output itself.
    EXPECT_EQ(variable("kept")->getInitialiser(), nullptr);
    SpvObject *Init = variable("unset")->getInitialiser();
    EXPECT_EQ(Init != nullptr, Last);
    if (Init) {
      // A SPIR-V variable has a pointer type, while its initialiser must have the type pointed at,
      // hence the comparison with the data type.
      EXPECT_EQ(Init->getType(), variable("unset")->getDataType());
      EXPECT_TRUE(validates(*M));
    }
  }
}

TEST_F(SpvStageOutputDefaultsTest, PerVertexBuiltInsBecomeLocatedVaryings) {
  // An evaluation shader reading the control points' positions.
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }\n",
                      "tese");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageTessControl | StageTessEval | StageFragment;
  flattenInputOutputBlocks(*M);
  EXPECT_TRUE(rewriteVertexBuiltinsAsVaryings(*M));
  SpvVariable *Input = variable("gl_QZMBuiltInPositionVaryingInput");
  ASSERT_NE(Input, nullptr);
  EXPECT_EQ(locationOf(Input), 256u);
  EXPECT_EQ(*builtInOf(Input), 5571u);
  // A use shows that the shader's read of gl_in was moved to the new variable, not merely that the
  // variable was declared.
  EXPECT_TRUE(Input->hasInstructionUse());
  // Its own position feeds the fragment stage and stays a built-in.
  EXPECT_EQ(variable("gl_QZMBuiltInPositionVaryingOutput"), nullptr);

  // A vertex shader before a tessellation control shader.
  M = glsl("#version 450\nvoid main() { gl_Position = vec4(1.0); gl_PointSize = 1.0; }\n", "vert");
  // The stage mask set above still applies, so this vertex shader feeds tessellation control and
  // its outputs have to travel as varyings.
  flattenInputOutputBlocks(*M);
  EXPECT_TRUE(rewriteVertexBuiltinsAsVaryings(*M));
  SpvVariable *Output = variable("gl_QZMBuiltInPositionVaryingOutput");
  ASSERT_NE(Output, nullptr);
  EXPECT_EQ(locationOf(Output), 256u);
  EXPECT_EQ(locationOf(variable("gl_QZMBuiltInPointSizeVaryingOutput")), 257u);
  // The shader's one write to gl_Position must now land in the varying. Zero stores would mean
  // that the write still goes elsewhere.
  EXPECT_EQ(storesInto(*M, Output).size(), 1u);
}

TEST_F(SpvStageOutputDefaultsTest, UsedClipDistanceGetsHardwareCopy) {
  for (bool Written : {true, false}) {
    SpvModule *M = glsl(std::string("#version 450\nout float gl_ClipDistance[2];\n"
                                    "void main() { gl_Position = vec4(1.0); ") +
                            (Written ? "gl_ClipDistance[1] = 0.5; " : "") + "}\n",
                        "vert");
    REQUIRE_MODULE(M);
    flattenInputOutputBlocks(*M);
    // Fetched before the step, because afterwards the lookup under this number returns null and
    // the old variable could no longer be reached.
    SpvVariable *Clip = spvDynCast<SpvVariable>(M->findBuiltInObject(5578));
    ASSERT_NE(Clip, nullptr);
    EXPECT_EQ(addClipCullOutputs(*M), Written);
    SpvVariable *Hardware = variable("gl_QZMClipDistance");
    EXPECT_EQ(Hardware != nullptr, Written);
    if (!Hardware)
      continue;
    SpvVariable *Varying = withBuiltIn(5580);
    ASSERT_NE(Varying, nullptr);
    EXPECT_EQ(Varying->getName(), Clip->getName());
    EXPECT_EQ(locationOf(Varying), 258u);
    EXPECT_TRUE(Clip->superseded());
    EXPECT_EQ(M->findBuiltInObject(5578), nullptr);
    EXPECT_EQ(*builtInOf(Hardware), 5587u);
    // Copied element by element before the return.
    EXPECT_EQ(M->instructionsWithOpcode(SpvOpReturn).front()->getPrevious()->getOpcode(),
              SpvOpStore);
    // Counts the stores whose pointer is an access chain based on the hardware variable. Chain is
    // null when the pointer is not an instruction, and such a store adds 0.
    size_t Stores = 0;
    for (SpvInstruction *Store : M->instructionsWithOpcode(SpvOpStore)) {
      auto *Chain = spvDynCast<SpvInstruction>(Store->getOperand(0).getObject());
      Stores += Chain && Chain->getOperand(0).getObject() == Hardware;
    }
    // The array has two elements and both are copied, although the shader writes only element 1.
    EXPECT_EQ(Stores, 2u);
  }
}

TEST_F(SpvStageOutputDefaultsTest, FragmentClipInputBecomesVarying) {
  SpvModule *M = glsl("#version 450\nin float gl_ClipDistance[1];\n"
                      "layout(location = 0) out vec4 c;\n"
                      "void main() { c = vec4(gl_ClipDistance[0]); }\n",
                      "frag");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(addClipCullOutputs(*M));
  SpvVariable *Input = variable("gl_QZMBuiltInClipDistanceVaryingInput");
  ASSERT_NE(Input, nullptr);
  // The same location as the vertex side's clip varying in the previous test, which is how the two
  // stages meet.
  EXPECT_EQ(locationOf(Input), 258u);
  EXPECT_EQ(Input->getStorageClass(), 1u);
}

} // namespace
