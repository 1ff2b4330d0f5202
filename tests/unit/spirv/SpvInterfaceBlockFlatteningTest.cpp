// flattenInputOutputBlocks and splitOutputs.
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "llvm/ADT/StringRef.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Each test compiles a small GLSL shader, sets what the following stage reads where that matters,
// runs one interface step and inspects the global variables it leaves. Flattening turns the
// members of an interface block into separate variables, and splitting breaks an output into
// scalars or stops it being an output. The new variables are found by their generated names, so
// these tests also fix the naming scheme.
class SpvInterfaceBlockFlatteningTest : public SpvInterfaceStepTest {
protected:
  // The global variable whose name ends in Suffix.
  SpvVariable *endingIn(const std::string &Suffix) {
    // Gives the first match in the module's variable order, or null. A test that expects several
    // variables with the same suffix has to tell them apart itself.
    for (SpvVariable *V : Context.getModule()->getGlobalVariables())
      if (llvm::StringRef(V->getName()).endswith(Suffix))
        return V;
    return nullptr;
  }
  static bool hasAccessChainOn(const SpvObject *Base) {
    // Not every use belongs to an instruction. The skip after each advance steps over the others,
    // and the unchecked cast below relies on it.
    for (SpvUseIterator It = Base->instructionUses(); It.Current;
         It.Current = It.Current->getNext(), It.skipToInstructionUse())
      if (static_cast<SpvInstruction *>(It.Current->getOwner())->getOpcode() == SpvOpAccessChain)
        return true;
    return false;
  }
};

TEST_F(SpvInterfaceBlockFlatteningTest, PerVertexOutputBlockBecomesVariables) {
  SpvModule *M = glsl("#version 450\n"
                      "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n"
                      "void main() { gl_Position = vec4(1.0); gl_PointSize = 2.0; }\n",
                      "vert");
  REQUIRE_MODULE(M);
  // Block is kept to compare with later: the same lookup must give the new position variable once
  // the block is flattened.
  SpvVariable *Block = spvDynCast<SpvVariable>(M->findBuiltInObject(5570));
  ASSERT_NE(Block, nullptr);
  EXPECT_TRUE(flattenInputOutputBlocks(*M));
  SpvVariable *Position = endingIn(".flat.gl_Position");
  SpvVariable *PointSize = endingIn(".flat.gl_PointSize");
  ASSERT_NE(Position, nullptr);
  ASSERT_NE(PointSize, nullptr);
  EXPECT_EQ(Position->getName(), Block->getName() + ".flat.gl_Position");
  EXPECT_EQ(*builtInOf(Position), 0u);
  EXPECT_EQ(*builtInOf(PointSize), 1u);
  EXPECT_EQ(Position->flattenedFrom(), Block);
  EXPECT_EQ(M->findBuiltInObject(5570), Position);
  // The old variable still exists after flattening, marked as superseded, but instructions no
  // longer refer to it.
  EXPECT_TRUE(Block->superseded());
  EXPECT_FALSE(Block->hasInstructionUse());
  // The shader assigns each member once, and that store must now go to the member's own variable.
  EXPECT_EQ(storesInto(*M, Position).size(), 1u);
  EXPECT_EQ(storesInto(*M, PointSize).size(), 1u);
}

TEST_F(SpvInterfaceBlockFlatteningTest, GeometryInputBlocksKeepTheVertexIndex) {
  SpvModule *M = glsl("#version 450\n"
                      "layout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
                      "void main() { gl_Position = gl_in[1].gl_Position; EmitVertex(); }\n",
                      "geom");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  EXPECT_TRUE(flattenInputOutputBlocks(*M));
  SpvVariable *In = nullptr;
  // The flattened output block can have a variable with the same suffix, so the storage class is
  // tested too, to pick the input.
  for (SpvVariable *V : M->getGlobalVariables())
    if (V->getStorageClass() == 1 && llvm::StringRef(V->getName()).endswith(".flat.gl_Position"))
      In = V;
  ASSERT_NE(In, nullptr);
  const auto *Array = spvDynCast<SpvTypeArray>(In->getDataType());
  ASSERT_NE(Array, nullptr);
  // Triangles bring three vertices, so the array has three elements, each now a plain vector
  // instead of a block.
  EXPECT_EQ(Array->getElementCount(), 3u);
  EXPECT_EQ(Array->getSubType(0)->getKind(), SpvObjectKind::TypeVector);
  // gl_in[1].gl_Position is now the position array's element 1.
  ASSERT_TRUE(hasAccessChainOn(In));
  for (SpvUseIterator It = In->instructionUses(); It.Current;
       It.Current = It.Current->getNext(), It.skipToInstructionUse()) {
    auto *Chain = static_cast<SpvInstruction *>(It.Current->getOwner());
    // Only the base and the vertex index remain, because the member index has gone into the choice
    // of variable. The count is asserted before operand 1 is read.
    ASSERT_EQ(Chain->getOperandCount(), 2u);
    EXPECT_EQ(Chain->getOperand(1).getUintValue(), 1u);
  }
}

TEST_F(SpvInterfaceBlockFlatteningTest, BlockLocationsAdvanceByMember) {
  // The location is given once, for the whole block. Each member here takes one location, even the
  // vec2, so a, b and c get 2, 3 and 4.
  SpvModule *M = glsl("#version 450\n"
                      "layout(location = 2) out Block { vec4 a; vec2 b; vec4 c; } blk;\n"
                      "void main() { blk.a = vec4(1.0); blk.b = vec2(2.0); blk.c = vec4(3.0); }\n",
                      "vert");
  REQUIRE_MODULE(M);
  flattenInputOutputBlocks(*M);
  EXPECT_EQ(locationOf(variable("blk.flat.a")), 2u);
  EXPECT_EQ(locationOf(variable("blk.flat.b")), 3u);
  EXPECT_EQ(locationOf(variable("blk.flat.c")), 4u);
}

// Shared by the tests of vertex outputs; its location 1 must match the location passed to
// setInputComponents.
const char *LocationOneOutput = "#version 450\n"
                                "layout(location = 1) out vec4 v;\n"
                                "void main() { v = vec4(1.0, 2.0, 3.0, 4.0); }\n";

TEST_F(SpvInterfaceBlockFlatteningTest, OutputSplitByTheNextStagesReads) {
  SpvModule *M = glsl(LocationOneOutput, "vert");
  REQUIRE_MODULE(M);
  // Bits 0 and 1 stand for x and y, so two of the four components are read.
  setInputComponents(BIL_COMPONENTS_FRAGMENT, 1, 0x3); // .xy
  EXPECT_TRUE(splitOutputs(*M));
  SpvVariable *V = variable("v");
  EXPECT_EQ(V->getStorageClass(), 6u);
  // The suffix is location times four plus component: 1 * 4 + 0 = 4 for x and 1 * 4 + 1 = 5 for y.
  // Nothing reads z, so there is no 6.
  SpvVariable *X = variable("v.output.4");
  SpvVariable *Y = variable("v.output.5");
  ASSERT_NE(X, nullptr);
  ASSERT_NE(Y, nullptr);
  EXPECT_EQ(variable("v.output.6"), nullptr);
  EXPECT_EQ(locationOf(X), 1u);
  // Component 0 is the default in SPIR-V and needs no decoration, whereas y at the same location
  // has to carry Component 1.
  EXPECT_EQ(X->findDecorationLiteral(SpvDecoration::Component), nullptr);
  EXPECT_EQ(locationOf(Y), 1u);
  EXPECT_EQ(*Y->findDecorationLiteral(SpvDecoration::Component), 1u);
  EXPECT_EQ(X->getDataType()->getKind(), SpvObjectKind::TypeFloat);
  // Written from the Private original before the return.
  std::vector<SpvInstruction *> Stores = storesInto(*M, Y);
  ASSERT_EQ(Stores.size(), 1u);
  // The copy comes directly before the return, so it picks up the final value of the original
  // variable.
  EXPECT_EQ(Stores[0]->getNext()->getOpcode(), SpvOpReturn);
}

TEST_F(SpvInterfaceBlockFlatteningTest, OutputsMatchingTheReadsStay) {
  const struct {
    const char *Name;
    uint32_t Mask;
    bool Captured;
  } Cases[] = {
      {"read whole", 0xF, false},
      // Captured outputs count as read when only the fragment stage follows.
      {"captured, unread", 0x0, true},
  };
  for (const auto &Case : Cases) {
    SpvModule *M = glsl(Case.Captured ? "#version 450\n"
                                        "layout(location = 1, xfb_buffer = 0, xfb_offset = 0) "
                                        "out vec4 v;\nvoid main() { v = vec4(1.0); }\n"
                                      : LocationOneOutput,
                        "vert");
    REQUIRE_MODULE(M);
    // The request outlives each case, so the tables are cleared to keep one case's mask from
    // reaching the next.
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    setInputComponents(BIL_COMPONENTS_FRAGMENT, 1, Case.Mask);
    // False reports that nothing was changed, and v must still be an output.
    EXPECT_FALSE(splitOutputs(*M)) << Case.Name;
    EXPECT_EQ(variable("v")->getStorageClass(), 3u) << Case.Name;
  }
}

// A geometry shader emits its outputs at every vertex, so they are never
// split at the exits; one the next stage reads none of stops being an
// output, as a vertex shader's does.
TEST_F(SpvInterfaceBlockFlatteningTest, GeometryOutputsAreDroppedOnlyWhenUnread) {
  // A mask of 0x3 would split a vertex shader's output, but here it leaves v whole. Only the
  // unread output that isn't captured is dropped.
  const struct {
    const char *Name;
    uint32_t Mask;
    bool Captured;
    bool Dropped;
  } Cases[] = {
      {"unread", 0x0, false, true},
      {"read in part", 0x3, false, false},
      {"read whole", 0xF, false, false},
      {"captured, unread", 0x0, true, false},
  };
  for (const auto &Case : Cases) {
    // Starting from a std::string lets the chosen layout text, a plain character pointer, be
    // joined with +.
    std::string Source = std::string("#version 450\n"
                                     "layout(points) in;\n"
                                     "layout(points, max_vertices = 1) out;\n") +
                         (Case.Captured ? "layout(location = 1, xfb_buffer = 0, xfb_offset = 0) "
                                        : "layout(location = 1) ") +
                         "out vec4 v;\nvoid main() { v = vec4(1.0); EmitVertex(); }\n";
    Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
    SpvModule *M = glsl(Source, "geom");
    REQUIRE_MODULE(M);
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    setInputComponents(BIL_COMPONENTS_FRAGMENT, 1, Case.Mask);
    EXPECT_EQ(splitOutputs(*M), Case.Dropped) << Case.Name;
    // A dropped output stays in the module as a Private variable, so the shader's store to it
    // remains valid.
    EXPECT_EQ(variable("v")->getStorageClass(), Case.Dropped ? 6u : 3u) << Case.Name;
    EXPECT_EQ(endingIn(".output.4"), nullptr) << Case.Name;
    // A second store would mean that a copy had been added at the exit.
    EXPECT_EQ(storesInto(*M, variable("v")).size(), 1u) << Case.Name << ": only the shader's own";
  }
}

} // namespace
