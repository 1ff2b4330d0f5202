//===- GLSLInterfaceTableBuildTest.cpp - Tables of translated shaders -----===//
#include "api/glsl/GLSLInterfaceTable.h"

#include "glsl/frontend/support/InterfaceVariables.h"

#include "ProgramResourcesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pxc;

namespace {

// Keeps the table of the shader under test. A test calls translate, then table(), which builds the
// module and the table from it, and looks entries up with entry(). The table stays owned by the
// fixture until TearDown.
class GLSLInterfaceTableBuildTest : public TranslatedShaderFixture {
protected:
  void TearDown() override {
    // The table goes first, while the base class still has the state and module it was built from.
    // Table is null here when a test stopped before building one.
    FreeInterfaceVariableList(Table);
    TranslatedShaderFixture::TearDown();
  }
  GLSLInterfaceTable *table() {
    // A failed build returns null and leaves Table as it was. A second successful call overwrites
    // the pointer, so a test that builds twice must free the first table itself.
    if (!build())
      return nullptr;
    Table = BuildInterfaceTable(Data.state, Module);
    return Table;
  }
  // Searches the top-level entries only, not their members. The pointer is good as long as the
  // table is, and null comes back for an unknown name or when there is no table.
  const GLSLInterfaceEntry *entry(const char *Name) const {
    for (uint32_t I = 0; Table && I < Table->entryCount; ++I)
      if (Table->entries[I].name && std::string(Table->entries[I].name) == Name)
        return &Table->entries[I];
    return nullptr;
  }
  GLSLInterfaceTable *Table = nullptr;
};

// The expected registers below follow from the order and types of these declarations, so adding or
// moving one shifts them.
const char *const VertexShader = "#version 310 es\n"
                                 "precision highp float; precision lowp sampler2D;\n"
                                 "in highp vec4 p; in vec2 uv; in highp ivec2 id; out vec2 v;\n"
                                 "uniform mat4 m; uniform sampler2D tex;\n"
                                 "struct S { vec4 a; float b; }; uniform S s[2];\n"
                                 "void main() { gl_Position = m * p + s[1].a + float(id.x); "
                                 "v = uv + texture(tex, uv).xy; }\n";

// Shared by the tests of block links, nested structures and the supplied intermediate. It has a
// block with an instance name, one without, and a structure holding an array of structures.
const char *const BlocksShader =
    "#version 310 es\n"
    "precision mediump float;\n"
    "layout(std140, binding = 2) uniform UB { vec4 x; mat2 y; float z[3]; } ub;\n"
    "layout(std140, binding = 3) uniform Anon { vec4 q; };\n"
    "struct T { vec2 c; vec3 d; }; struct S { float a; T t[2]; }; uniform S ss;\n"
    "out vec4 o;\n"
    "void main() { o = ub.x + q + vec4(ss.t[1].d, ss.a); }\n";

// Lists one level of members in table order; members of members are not visited.
std::vector<std::string> memberNames(const GLSLInterfaceEntry &E) {
  std::vector<std::string> Names;
  for (uint32_t M = 0; M < E.memberCount; ++M)
    Names.push_back(E.members[M].name);
  return Names;
}

TEST_F(GLSLInterfaceTableBuildTest, EntriesFollowTheResourcesWithTheirRegisters) {
  ASSERT_TRUE(translate(VertexShader, 0));
  ASSERT_NE(table(), nullptr);
  std::vector<std::string> Names;
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    Names.push_back(Table->entries[I].name);
  // Only the leading entries are compared, since others, such as the compiler's own, may follow.
  // The 7 below is the length of this list and has to change with it.
  const std::vector<std::string> Declared = {"p", "uv", "id", "v", "m", "tex", "s"};
  ASSERT_GE(Names.size(), Declared.size());
  EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 7), Declared);

  struct Case {
    const char *name;
    uint32_t storage, registerClass, first, stride, mask;
  };
  // Registers count separately for inputs (9), outputs (10) and uniforms (7), and for samplers
  // (class 2) apart from constants, so p, v, m and tex all start at 0. A vec2 input still has a
  // stride of 4, with only its mask showing the two components. s follows the 16 words of m.
  const Case Cases[] = {
      {"p", 9, 1, 0, 4, 0xf},     {"uv", 9, 1, 4, 4, 0x3},  {"v", 10, 1, 0, 4, 0x3},
      {"m", 7, 1, 0, 16, 0xffff}, {"tex", 7, 2, 0, 2, 0x1}, {"s", 7, 1, 16, 6, 0x1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    const GLSLInterfaceEntry *E = entry(C.name);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->storage, C.storage);
    EXPECT_EQ(E->registerClass, C.registerClass);
    EXPECT_EQ(E->firstRegister, C.first);
    EXPECT_EQ(E->registerStride, C.stride);
    EXPECT_EQ(E->componentMask, C.mask);
    // The steps run here give out no hardware register, so the field is still -1.
    EXPECT_EQ(E->hwRegister, -1);
  }
  // These compare the whole flag word, so an additional flag fails too. Of the two inputs, only
  // the integer one is marked.
  EXPECT_EQ(entry("v")->flags, GLSL_ENTRY_VERTEX_OUTPUT);
  EXPECT_EQ(entry("uv")->flags, 0u);
  EXPECT_EQ(entry("id")->flags, GLSL_ENTRY_NON_FLOAT_INPUT);
  // m takes 16 words and s two strides of 6, which makes 28; the primitive base is the one word
  // more.
  EXPECT_EQ(Table->defaultValueCount, 29u) << "m, s[2] and the compiler's primitive base";
  EXPECT_EQ(Table->blockCount, 0u);
}

TEST_F(GLSLInterfaceTableBuildTest, ArraysOfStructuresBecomeNamedMembers) {
  ASSERT_TRUE(translate(VertexShader, 0));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *S = entry("s");
  ASSERT_NE(S, nullptr);
  EXPECT_STREQ(S->typeName, "S");
  EXPECT_EQ(S->elementCount, 2u);
  // With one dimension both sizes agree. For several, elementCount is the product of them all, as
  // for grid[2][11] in the next test.
  EXPECT_EQ(S->outermostSize, 2);
  EXPECT_EQ(memberNames(*S), (std::vector<std::string>{"s[0].a", "s[0].b", "s[1].a", "s[1].b"}));
  // Each element starts one stride (6 words) after the previous one.
  const uint32_t Words[] = {16, 20, 22, 26};
  for (uint32_t M = 0; M < 4; ++M)
    EXPECT_EQ(S->members[M].firstRegister, Words[M]) << S->members[M].name;
}

TEST_F(GLSLInterfaceTableBuildTest, ElementIndicesKeepAllTheirDigits) {
  // The sizes 12 and 11 make the last index two digits long, once alone and once behind another
  // index.
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "struct S { vec4 v; };\n"
                        "uniform S big[12]; uniform S grid[2][11];\n"
                        "out vec4 o;\n"
                        "void main() { o = big[11].v + grid[1][10].v; }\n",
                        1));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *Big = entry("big");
  const GLSLInterfaceEntry *Grid = entry("grid");
  ASSERT_TRUE(Big && Grid);
  ASSERT_EQ(Big->memberCount, 12u);
  EXPECT_STREQ(Big->members[11].name, "big[11].v");
  // 2 * 11 elements with one member each give 22. The last index runs fastest, so grid[1][10] is
  // member 1 * 11 + 10 = 21.
  ASSERT_EQ(Grid->memberCount, 22u);
  EXPECT_STREQ(Grid->members[0].name, "grid[0][0].v");
  EXPECT_STREQ(Grid->members[21].name, "grid[1][10].v");
  EXPECT_EQ(Grid->elementCount, 22u);
}

TEST_F(GLSLInterfaceTableBuildTest, BlocksAreLinkedWithTheirMembers) {
  ASSERT_TRUE(translate(BlocksShader, 1));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *UB = entry("UB");
  const GLSLInterfaceEntry *Anon = entry("Anon");
  ASSERT_TRUE(UB && Anon);
  // Members are named after the block, UB, and not after its instance, ub.
  EXPECT_EQ(memberNames(*UB), (std::vector<std::string>{"UB.x", "UB.y", "UB.z"}));
  EXPECT_EQ(UB->members[1].firstRegister, 4u);
  // std140 offsets in words: x fills 0 to 3, and the two columns of y take four words each, 4 to
  // 11, so z starts at 12.
  EXPECT_EQ(UB->members[2].firstRegister, 12u);
  // An array of plain values stays one member with a dimension; only arrays of structures are
  // split into a member per element.
  ASSERT_EQ(UB->members[2].dimensionCount, 1u);
  EXPECT_EQ(UB->members[2].dimensions[0], 3u);
  // A block without an instance name: its members keep their own names.
  EXPECT_EQ(memberNames(*Anon), (std::vector<std::string>{"q"}));
  ASSERT_EQ(Table->blockCount, 2u);
  const GLSLInterfaceBlock *First = Table->blocks;
  // The blocks form a linked list in this order, and its length must agree with blockCount. The
  // test relies on the null at its end.
  ASSERT_TRUE(First && First->next && !First->next->next);
  EXPECT_EQ(First->entry, UB);
  EXPECT_EQ(First->firstBinding, 2);
  EXPECT_EQ(First->next->entry, Anon);
  EXPECT_EQ(First->next->firstBinding, 3);
  // The link runs both ways: the block points at its entry, and the entry's members point back at
  // the block.
  EXPECT_EQ(UB->members[0].block, First);
}

TEST_F(GLSLInterfaceTableBuildTest, NestedStructuresTakeTheirTranslatedOffsets) {
  ASSERT_TRUE(translate(BlocksShader, 1));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *SS = entry("ss");
  ASSERT_NE(SS, nullptr);
  EXPECT_EQ(memberNames(*SS),
            (std::vector<std::string>{"ss.a", "ss.t[0].c", "ss.t[0].d", "ss.t[1].c", "ss.t[1].d"}));
  // The members lie where the translated structure put them, which need
  // not be their declaration order, from the structure's first word.
  std::vector<uint32_t> Words;
  for (uint32_t M = 0; M < SS->memberCount; ++M)
    Words.push_back(SS->members[M].firstRegister - SS->firstRegister);
  // Inside T the vec3 d lies at word 0 and the vec2 c at 4, with 6 words to an element. So t[0]
  // has d at 0 and c at 4, t[1] has them at 6 and 10, and a follows the whole array at 2 * 6 = 12.
  EXPECT_EQ(Words, (std::vector<uint32_t>{12, 4, 0, 10, 6}));
}

TEST_F(GLSLInterfaceTableBuildTest, SamplersInsideStructuresTakeSamplerSlots) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "uniform lowp sampler2D first;\n"
                        "struct S { vec4 c; lowp samplerCube t; float x; };\n"
                        "uniform S u[2];\n"
                        "layout(location = 0) out vec4 o;\n"
                        "void main() { o = texture(first, u[1].c.xy) + texture(u[0].t, u[1].c.xyz)"
                        " * u[0].x; }\n",
                        1));
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(Log.internalErrors, 0u);
  // The code reads the structures' samplers from their container, which
  // comes first: u[0].t and u[1].t take slots 0 and 1, with the cube code,
  // and first slot 2. u[1].t, which the code never reads, keeps its slot
  // but has no entry.
  ASSERT_EQ(Part->samplerSlots.size(), 3u);
  // Dimension 3 is the cube sampler's code and 1 the 2D sampler's, which shows that the
  // structures' samplers really come before first.
  EXPECT_EQ(Part->samplerSlots[0].dimension, 3u);
  EXPECT_EQ(Part->samplerSlots[1].dimension, 3u);
  EXPECT_EQ(Part->samplerSlots[2].dimension, 1u);
  const GLSLInterfaceEntry *First = entry("first");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->firstRegister, 2u);
  const GLSLInterfaceEntry *U = entry("u");
  ASSERT_NE(U, nullptr);
  ASSERT_EQ(memberNames(*U),
            (std::vector<std::string>{"u[0].c", "u[0].t", "u[0].x", "u[1].c", "u[1].x"}));
  // Members of one structure can belong to different classes: t counts in sampler slots and c in
  // constant words. firstRegister therefore means nothing without the member's own registerClass.
  EXPECT_EQ(U->members[1].registerClass, 2u);
  EXPECT_EQ(U->members[1].firstRegister, 0u);
  EXPECT_EQ(U->members[0].registerClass, 1u);
}

TEST_F(GLSLInterfaceTableBuildTest, InitialisersFillTheDefaultValues) {
  // Set before translate because this source is desktop GLSL, unlike the others here: GLSL ES does
  // not allow initialisers on uniforms.
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 430\n"
                        "uniform vec3 c = vec3(1.0, 2.0, 3.0);\n"
                        "uniform float f[2] = float[2](4.0, 5.0);\n"
                        "uniform mat2 m = mat2(6.0, 7.0, 8.0, 9.0);\n"
                        "out vec4 o;\n"
                        "void main() { o = vec4(c, f[1]) + m[1].xyxy; }\n",
                        1));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *C = entry("c"), *F = entry("f"), *M = entry("m");
  ASSERT_TRUE(C && F && M);
  // Reads a word of the default values as a float. EXPECT_LT does not stop the lambda, so the if
  // keeps a bad index from being read; the 0 returned then matches none of the expected values.
  auto ValueAt = [&](uint32_t Word) {
    float V = 0;
    EXPECT_LT(Word, Table->defaultValueCount);
    if (Word < Table->defaultValueCount)
      memcpy(&V, &Table->defaultValues[Word], sizeof(V));
    return V;
  };
  EXPECT_EQ(ValueAt(C->firstRegister + 2), 3.0f);
  EXPECT_EQ(ValueAt(F->firstRegister), 4.0f);
  // Array elements lie a register stride apart, so the second value is looked for there and not in
  // the next word.
  EXPECT_EQ(ValueAt(F->firstRegister + F->registerStride), 5.0f);
  // The default block packs mat2's columns (mask 0xf, as translated).
  EXPECT_EQ(M->componentMask, 0xfu);
  EXPECT_EQ(ValueAt(M->firstRegister + 1), 7.0f);
  // Packed, the four values follow each other as 6, 7, 8, 9, so the second column starts at word
  // 2. With padded columns it would start at word 4.
  EXPECT_EQ(ValueAt(M->firstRegister + 2), 8.0f);
  // After the build the values and their image hold the same words.
  EXPECT_EQ(0, memcmp(Table->defaultValues, Table->defaultValueImage,
                      Table->defaultValueCount * sizeof(uint32_t)));
}

TEST_F(GLSLInterfaceTableBuildTest, GeometryLayerOutputIsNumbered) {
  ASSERT_TRUE(translate("#version 320 es\n"
                        "layout(triangles) in; layout(triangle_strip, max_vertices = 3) out;\n"
                        "in highp vec4 a[]; out highp vec4 b;\n"
                        "void main() { for (int i = 0; i < 3; ++i) { b = a[i]; gl_Layer = 1;"
                        " gl_Position = a[i]; EmitVertex(); } EndPrimitive(); }\n",
                        3));
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(Log.internalErrors, 0u);
  const GLSLInterfaceEntry *Layer = entry("gl_Layer");
  ASSERT_NE(Layer, nullptr);
  EXPECT_EQ(Layer->builtIn, 123u);
  const GLSLInterfaceEntry *A = entry("a");
  ASSERT_NE(A, nullptr);
  // Geometry inputs have a storage number of their own, 14, where vertex inputs have 9.
  EXPECT_EQ(A->storage, 14u);
  // The input array counts once, not once for each of the triangle's three vertices.
  EXPECT_EQ(Part->geometryInputs, 1u);
  ASSERT_NE(entry("b"), nullptr);
}

// Everything of an entry that the resources decide, as text.
std::string describe(const GLSLInterfaceEntry &E) {
  std::string Text = std::string(E.name) + " " + std::to_string(E.storage) + " " +
                     std::to_string(E.registerClass) + " " + std::to_string(E.firstRegister) + " " +
                     std::to_string(E.registerStride) + " " + std::to_string(E.componentMask) +
                     " " + std::to_string(E.flags) + "\n";
  for (uint32_t M = 0; M < E.memberCount; ++M)
    Text += "  " + describe(E.members[M]);
  return Text;
}

TEST_F(GLSLInterfaceTableBuildTest, ASuppliedIntermediateGivesTheSameTable) {
  ASSERT_TRUE(translate(BlocksShader, 1));
  ASSERT_NE(table(), nullptr);
  std::string FromSource;
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    FromSource += describe(Table->entries[I]);
  // The intermediate this compile made, given back as the next request's.
  GLSLIntermediate *Intermediate = Data.state->intermediate;
  ASSERT_NE(Intermediate, nullptr);
  ASSERT_GT(Intermediate->moduleSize, 0u) << "the translation is read back, not redone";
  // Taking the intermediate off the state makes this test its owner, so freeing it falls to the
  // test, at the end.
  Data.state->intermediate = nullptr;
  // The first compile's table, slots and module are released by hand, as the second compile makes
  // new ones. The pointers are cleared so that a failure before then cannot make the teardown free
  // them twice.
  FreeInterfaceVariableList(Table);
  Table = nullptr;
  free(Slots);
  Slots = nullptr;
  FreeGLSLModuleResult(Module);
  Module = nullptr;
  // The request and the compile state each have the flag and the pointer, and both are set before
  // translating again.
  Shader.intermediateSupplied = 1;
  Shader.intermediate = Intermediate;
  Data.state->intermediateSupplied = 1;
  Data.state->intermediate = Intermediate;
  // The result is kept instead of asserted here: an early return would skip the lines that detach
  // and free the intermediate. The assertions wait until that is done.
  const bool Translated = translate(BlocksShader, 1);
  GLSLInterfaceTable *Again = Translated ? table() : nullptr;
  std::string FromIntermediate;
  for (uint32_t I = 0; Again && I < Again->entryCount; ++I)
    FromIntermediate += describe(Again->entries[I]);
  // Detached before it is freed, so that the state does not reach the teardown holding a dead
  // pointer.
  Data.state->intermediate = nullptr;
  GLSLFreeIntermediate(&Intermediate);
  ASSERT_TRUE(Translated);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(FromIntermediate, FromSource);
}

TEST_F(GLSLInterfaceTableBuildTest, FragmentOutputErrorsKeepTheTable) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision mediump float;\n"
                        "layout(location = 31) out vec4 a[2];\n"
                        "void main() { a[0] = vec4(1.0); a[1] = vec4(0.0); }\n",
                        1));
  // The error goes to the log and the table is still returned. Locations 31 and 32 are used, and
  // the last one allowed is 31.
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(Log.errors, 1u);
  // An assertion, because the next check reads messages[0].
  ASSERT_GE(Log.stored, 1u);
  EXPECT_NE(std::string(Log.messages[0].text.text)
                .find("Fragment shader output a at location 31 with array size 2 uses locations "
                      "greater than the MAX_DRAW_BUFFERS (32)."),
            std::string::npos);
}

TEST_F(GLSLInterfaceTableBuildTest, StructureVaryingsTakeOneSlotPerLeaf) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "struct V { vec4 a; vec2 b; };\n"
                        "out V w; out float f;\n"
                        "void main() { w.a = vec4(1.0); w.b = vec2(2.0); f = 3.0;"
                        " gl_Position = vec4(0.0); }\n",
                        0));
  ASSERT_NE(table(), nullptr);
  const GLSLInterfaceEntry *W = entry("w");
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(memberNames(*W), (std::vector<std::string>{"w.a", "w.b"}));
  // A structure output carries this flag instead of the vertex output flag that the plain varying
  // v has.
  EXPECT_EQ(W->flags, GLSL_ENTRY_STRUCT_OUTPUT);
  EXPECT_EQ(W->members[0].firstRegister, 0u);
  // Each leaf starts on a vec4 of its own: a has 0 to 3, b starts at 4, and f comes at 8 although
  // b needs only two words.
  EXPECT_EQ(W->members[1].firstRegister, 4u);
  EXPECT_EQ(entry("f")->firstRegister, 8u);
  // Output slots 1 and 2 for the leaves, 3 for f.
  std::vector<uint32_t> Keys;
  for (uint32_t I = 0; I < SlotCount; ++I)
    Keys.push_back(Slots[I].key);
  // Key 0 belongs to none of the declared varyings; theirs start at 1, so a leaf at register 4 has
  // key 4 / 4 + 1 = 2.
  EXPECT_EQ(std::vector<uint32_t>(Keys.begin(), Keys.begin() + 4),
            (std::vector<uint32_t>{0, 1, 2, 3}));
  // The slot of w.b counts the vec2's two components, not the four registers set aside for it.
  EXPECT_EQ(Slots[2].count, 2u);
}

} // namespace
