//===- GLSLProgramResourcesTest.cpp - Resources of translated shaders -----===//
#include "api/glsl/BackEndHandOff.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "ProgramResourcesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace pxc;

namespace {

using GLSLProgramResourcesTest = TranslatedShaderFixture;

const char *const VertexWithUniforms =
    "#version 310 es\n"
    "precision highp float; precision lowp sampler2D;\n"
    "in highp vec4 p; in vec2 uv; out vec2 v;\n"
    "uniform mat4 m; uniform sampler2D tex;\n"
    "struct S { vec4 a; float b; }; uniform S s[2];\n"
    "void main() { gl_Position = m * p + s[1].a; v = uv + texture(tex, uv).xy; }\n";

const char *const FragmentWithQualifiers =
    "#version 310 es\n"
    "precision mediump float; precision mediump int; precision lowp sampler2D;\n"
    "in vec2 v; flat in int k; centroid in vec3 w;\n"
    "layout(location = 1) out vec4 c;\n"
    "uniform sampler2D tex;\n"
    "layout(std140, binding = 2) uniform UB { vec4 x; mat2 y; } ub;\n"
    "uniform lowp sampler2DArray ta[2];\n"
    "void main() { c = texture(tex, v) + float(k) + ub.x + w.x + texture(ta[1], w).x; }\n";

TEST_F(GLSLProgramResourcesTest, VertexOutputsTakePositionAndRunningSlots) {
  ASSERT_TRUE(translate(VertexWithUniforms, 0));
  ASSERT_TRUE(build());
  // The position, v, and the primitive-id output the compiler adds.
  ASSERT_EQ(SlotCount, 3u);
  // The position: four components, register code 8, key 0.
  EXPECT_EQ(Slots[0].key, 0u);
  EXPECT_EQ(Slots[0].count, 4u);
  EXPECT_EQ(Slots[0].registerCode, 8u);
  EXPECT_EQ(Slots[0].firstRegister, 0u);
  // v: the first running slot, two components, smooth (17).
  EXPECT_EQ(Slots[1].key, 1u);
  EXPECT_EQ(Slots[1].count, 2u);
  EXPECT_EQ(Slots[1].registerCode, 17u);
  EXPECT_EQ(Slots[2].key, 62u);
  EXPECT_EQ(Slots[2].count, 1u);
  EXPECT_EQ(Log.internalErrors, 0u);
}

TEST_F(GLSLProgramResourcesTest, UniformsTakeConsecutiveConstantRegistersAndRanges) {
  ASSERT_TRUE(translate(VertexWithUniforms, 0));
  ASSERT_TRUE(build());
  const SymbolResource *M = resource("m");
  const SymbolResource *S = resource("s");
  const SymbolResource *Tex = resource("tex");
  ASSERT_TRUE(M && S && Tex);
  EXPECT_EQ(M->registerClass, kClassConstant);
  EXPECT_EQ(M->registerIndex, 0u);
  EXPECT_EQ(M->registerCount, 16u);
  EXPECT_EQ(M->componentMask, 0xffffu);
  // s[2] starts on the next register boundary: two elements of 6 words.
  EXPECT_EQ(S->registerIndex, 16u);
  EXPECT_EQ(S->stride, 6u);
  EXPECT_EQ(S->registerCount, 12u);
  EXPECT_EQ(S->elementCount, 2u);
  // The sampler takes sampler slot 0; its register is twice the slot.
  EXPECT_EQ(Tex->registerClass, kClassSampler);
  EXPECT_EQ(Tex->samplerSlot, 0u);
  EXPECT_EQ(Tex->registerIndex, 0u);
  ASSERT_EQ(Part->samplerSlots.size(), 1u);
  EXPECT_EQ(Part->samplerSlots[0].dimension, 1u);
  // The default block's ranges are the uniforms' words.
  const auto &Ranges = Part->constantRanges[0].ranges;
  ASSERT_GE(Ranges.size(), 2u);
  EXPECT_EQ(Ranges[0].first, 0u);
  EXPECT_EQ(Ranges[0].end, 16u);
  EXPECT_EQ(Ranges[1].first, 16u);
  EXPECT_EQ(Ranges[1].end, 28u);
}

TEST_F(GLSLProgramResourcesTest, FragmentInputsSetTheirInterpolationSets) {
  ASSERT_TRUE(translate(FragmentWithQualifiers, 1));
  ASSERT_TRUE(build());
  EXPECT_EQ(SlotCount, 0u) << "a fragment shader has no output slots";
  // v, k and w take slots 1, 2 and 3; the sets are those of the registers
  // the code reads them from (w, v and k in its order: registers 0-2).
  EXPECT_EQ(resource("v")->slot, 1u);
  EXPECT_EQ(resource("k")->slot, 2u);
  EXPECT_EQ(resource("w")->slot, 3u);
  const InputRegisterSets &In = Part->inputs;
  EXPECT_EQ(In.used[0], 0b1110u);
  EXPECT_EQ(In.flat[0], 1u << (resource("k")->hwInput / 4));
  EXPECT_EQ(In.centroid[0], 1u << (resource("w")->hwInput / 4));
  EXPECT_EQ(In.flat[0] | In.centroid[0], 0b101u) << "k and w are read from registers 2 and 0";
  EXPECT_EQ(In.sample[0], 0u);
  EXPECT_EQ(In.attribute[0][0], 0u);
  // The output at location 1 is register 4.
  const SymbolResource *C = resource("c");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->registerIndex, 4u);
}

// GLSL 1.30 section 4.3.7 (and the compatibility profile's 1.50-4.30):
// gl_Color and gl_SecondaryColor may be redeclared with an interpolation
// qualifier (not centroid or sample). The code reads the colour from its
// front and back sides, so their registers take the interpolation, as a
// user input's would.
TEST_F(GLSLProgramResourcesTest, RedeclaredColoursGiveTheirSidesTheirInterpolation) {
  const struct {
    const char *Source;
    const char *Front, *Back;
    uint32_t Sets; // 1 flat, 2 noperspective
  } Cases[] = {
      {"#version 130\nflat in vec4 gl_Color;\n"
       "void main() { gl_FragColor = gl_Color; }\n",
       "gl_FrontColor", "gl_BackColor", 1},
      {"#version 150 compatibility\nflat in vec4 gl_Color;\n"
       "void main() { gl_FragColor = gl_Color; }\n",
       "gl_FrontColor", "gl_BackColor", 1},
      {"#version 330 compatibility\nnoperspective in vec4 gl_Color;\n"
       "void main() { gl_FragColor = gl_Color; }\n",
       "gl_FrontColor", "gl_BackColor", 2},
      {"#version 430 compatibility\nflat in vec4 gl_SecondaryColor;\n"
       "void main() { gl_FragColor = gl_SecondaryColor; }\n",
       "gl_FrontSecondaryColor", "gl_BackSecondaryColor", 1},
      // Smooth, or not redeclared: the sides stay smooth.
      {"#version 150 compatibility\nsmooth in vec4 gl_Color;\n"
       "void main() { gl_FragColor = gl_Color; }\n",
       "gl_FrontColor", "gl_BackColor", 0},
      {"#version 150 compatibility\nvoid main() { gl_FragColor = gl_Color; }\n", "gl_FrontColor",
       "gl_BackColor", 0},
  };
  for (const auto &C : Cases) {
    startAgain();
    Data.languageProfile = 0;
    ASSERT_TRUE(translate(C.Source, 1)) << C.Source;
    ASSERT_TRUE(build());
    const SymbolResource *Front = resource(C.Front), *Back = resource(C.Back);
    ASSERT_TRUE(Front && Back) << C.Source;
    const uint32_t Sides = 1u << (Front->hwInput / 4) | 1u << (Back->hwInput / 4);
    const InputRegisterSets &In = Part->inputs;
    EXPECT_EQ(In.flat[0], C.Sets & 1 ? Sides : 0u) << C.Source;
    EXPECT_EQ(In.attribute[0][0], C.Sets & 2 ? Sides : 0u) << C.Source;
    EXPECT_EQ(In.centroid[0], 0u) << C.Source;
  }
}

TEST_F(GLSLProgramResourcesTest, VertexOutputsMeetTheFragmentInputsOfTheirSlots) {
  // The same varyings on both sides, one with a location, which the
  // others go around: each output slot key k is the fragment input
  // register k - 1.
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "in vec4 p; out vec2 uv; layout(location = 3) out vec3 n; out float f;\n"
                        "void main() { uv = p.xy; n = p.xyz; f = p.w; gl_Position = p; }\n",
                        0));
  ASSERT_TRUE(build());
  std::map<uint32_t, uint32_t> CountByKey;
  for (uint32_t I = 0; I < SlotCount; ++I)
    CountByKey[Slots[I].key] = Slots[I].count;
  EXPECT_EQ(CountByKey[1], 2u) << "uv";
  EXPECT_EQ(CountByKey[2], 1u) << "f";
  EXPECT_EQ(CountByKey[4], 3u) << "n at location 3";
  EXPECT_EQ(CountByKey.count(3), 0u);

  startAgain();
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "in vec2 uv; layout(location = 3) in vec3 n; flat in float f;\n"
                        "out vec4 c;\n"
                        "void main() { c = vec4(uv, n.x, f); }\n",
                        1));
  ASSERT_TRUE(build());
  EXPECT_EQ(resource("uv")->slot, 1u);
  EXPECT_EQ(resource("f")->slot, 2u);
  EXPECT_EQ(resource("n")->slot, 4u);
  EXPECT_EQ(resource("n")->registerIndex, 12u);
  // The sets are those of the registers the code reads: n at its location,
  // the others after it.
  EXPECT_EQ(resource("n")->hwInput, 12);
  uint32_t Used = 0;
  for (const char *Name : {"uv", "n", "f"})
    Used |= 2u << (resource(Name)->hwInput / 4);
  EXPECT_EQ(Part->inputs.used[0], Used);
  EXPECT_EQ(Part->inputs.flat[0], 1u << (resource("f")->hwInput / 4)) << "f";
}

// Varyings at disjoint components of a location share its slot: the slot
// starts at the word of component 0 and reaches to the last component any
// of them takes; each varying's register is location x 4 + component, and
// a fragment input at a component is read from that channel on.
// A block with a member at a component places each member at its own
// location: its slot, register 4L + C and component; the block keeps the
// locations its members take from varyings placed without one.
TEST_F(GLSLProgramResourcesTest, BlockMembersAtComponentsTakeTheirLocationsSlots) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 410\n#extension GL_ARB_enhanced_layouts : require\n"
                        "out B {\n"
                        "  layout(location = 2, component = 2) vec2 m;\n"
                        "  layout(location = 2) vec2 n;\n"
                        "  layout(location = 3, component = 1) float k;\n"
                        "} b;\n"
                        "out vec4 u;\nout vec4 w;\nout vec4 y;\n"
                        "void main() { b.m = vec2(1.0); b.n = vec2(2.0); b.k = 3.0;\n"
                        "  u = vec4(1.0); w = vec4(2.0); y = vec4(3.0); }\n",
                        0));
  ASSERT_TRUE(build());
  const SymbolResource *Block = resource("b");
  ASSERT_TRUE(Block);
  ASSERT_EQ(Block->members.size(), 3u);
  const struct {
    const char *Name;
    uint32_t Slot, Register, Component;
  } Members[] = {{"m", 3, 10, 2}, {"n", 3, 8, 0}, {"k", 4, 13, 1}};
  for (size_t M = 0; M < 3; ++M) {
    SCOPED_TRACE(Members[M].Name);
    EXPECT_EQ(Block->members[M]->slot, Members[M].Slot);
    EXPECT_EQ(Block->members[M]->registerIndex, Members[M].Register);
    EXPECT_EQ(Block->members[M]->firstComponent, Members[M].Component);
  }
  EXPECT_EQ(Block->slot, 3u);
  ASSERT_TRUE(resource("u") && resource("w") && resource("y"));
  EXPECT_EQ(resource("u")->slot, 1u);
  EXPECT_EQ(resource("w")->slot, 2u);
  EXPECT_EQ(resource("y")->slot, 5u) << "past the block's locations";
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
}

TEST_F(GLSLProgramResourcesTest, VaryingsAtComponentsShareTheirLocationsSlot) {
  const char *const Head = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  Data.languageProfile = 0;
  ASSERT_TRUE(
      translate((std::string(Head) + "in vec4 p;\n"
                                     "layout(location = 0, component = 2) out vec2 b;\n"
                                     "layout(location = 0) out vec2 a;\n"
                                     "layout(location = 1, component = 3) out float c;\n"
                                     "layout(location = 2) out double d;\n"
                                     "layout(location = 2, component = 2) out double e;\n"
                                     "void main() { gl_Position = p; a = p.xy; b = p.zw; c = p.x;\n"
                                     "  d = double(p.y); e = double(p.z); }\n")
                    .c_str(),
                0));
  ASSERT_TRUE(build());
  std::map<uint32_t, const GLSLOutputSlot *> ByKey;
  for (uint32_t I = 0; I < SlotCount; ++I)
    ByKey[Slots[I].key] = &Slots[I];
  ASSERT_TRUE(ByKey.count(1) && ByKey.count(2) && ByKey.count(3));
  EXPECT_EQ(ByKey[1]->count, 4u) << "a and b";
  EXPECT_EQ(ByKey[2]->count, 4u) << "c at component 3";
  EXPECT_EQ(ByKey[3]->count, 4u) << "d and e";
  const struct {
    const char *Name;
    uint32_t Register, Component;
    const GLSLOutputSlot *Slot;
  } Outputs[] = {{"a", 0, 0, ByKey[1]},
                 {"b", 2, 2, ByKey[1]},
                 {"c", 7, 3, ByKey[2]},
                 {"d", 8, 0, ByKey[3]},
                 {"e", 10, 2, ByKey[3]}};
  for (const auto &O : Outputs) {
    SCOPED_TRACE(O.Name);
    ASSERT_TRUE(resource(O.Name));
    EXPECT_EQ(resource(O.Name)->registerIndex, O.Register);
    EXPECT_EQ(resource(O.Name)->firstComponent, O.Component);
  }
  // The slots of different locations do not share words.
  EXPECT_GE(ByKey[2]->firstRegister, ByKey[1]->firstRegister + 4);
  EXPECT_GE(ByKey[3]->firstRegister, ByKey[2]->firstRegister + 4);
  EXPECT_EQ(Log.internalErrors, 0u);

  startAgain();
  Data.languageProfile = 0;
  ASSERT_TRUE(
      translate((std::string(Head) + "layout(location = 0) in vec2 a;\n"
                                     "layout(location = 0, component = 2) in vec2 b;\n"
                                     "layout(location = 1, component = 3) in float c;\n"
                                     "layout(location = 2, component = 2) flat in double e;\n"
                                     "out vec4 o;\n"
                                     "void main() { o = vec4(a, b.y, c) + float(e); }\n")
                    .c_str(),
                1));
  ASSERT_TRUE(build());
  const struct {
    const char *Name;
    uint32_t Slot, Register;
  } Inputs[] = {{"a", 1, 0}, {"b", 1, 2}, {"c", 2, 7}, {"e", 3, 10}};
  for (const auto &I : Inputs) {
    SCOPED_TRACE(I.Name);
    ASSERT_TRUE(resource(I.Name));
    EXPECT_EQ(resource(I.Name)->slot, I.Slot);
    EXPECT_EQ(resource(I.Name)->registerIndex, I.Register);
    EXPECT_EQ(resource(I.Name)->hwInput, int32_t(I.Register));
  }
  EXPECT_EQ(Log.internalErrors, 0u);
}

// The elements of an input array at a component of its own are read a
// location each from that component, beside other variables at the rest
// of those locations: the words the code reads them from match their
// registers.
TEST_F(GLSLProgramResourcesTest, InputArraysAtComponentsAreReadALocationEach) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 410\n"
                        "#extension GL_ARB_enhanced_layouts : require\n"
                        "layout(location = 0, component = 2) in vec2 a[2];\n"
                        "layout(location = 0, component = 0) in vec2 b[2];\n"
                        "layout(location = 2, component = 0) in vec2 m[2];\n"
                        "layout(location = 2, component = 2) in vec2 v;\n"
                        "layout(location = 4, component = 2) flat in double d[2];\n"
                        "uniform int k;\n"
                        "out vec4 o;\n"
                        "void main() { o = vec4(a[k], b[k]) + vec4(m[1], v) + float(d[k]); }\n",
                        1));
  ASSERT_TRUE(build());
  const struct {
    const char *Name;
    uint32_t Slot, Register;
  } Inputs[] = {{"a", 1, 2}, {"b", 1, 0}, {"m", 3, 8}, {"v", 3, 10}, {"d", 5, 18}};
  for (const auto &I : Inputs) {
    SCOPED_TRACE(I.Name);
    ASSERT_TRUE(resource(I.Name));
    EXPECT_EQ(resource(I.Name)->slot, I.Slot);
    EXPECT_EQ(resource(I.Name)->registerIndex, I.Register);
    EXPECT_EQ(resource(I.Name)->hwInput, int32_t(I.Register));
  }
  EXPECT_EQ(Log.internalErrors, 0u);
}

TEST_F(GLSLProgramResourcesTest, ALaterDeclaredLocationIsNotTakenByAnEarlierVarying) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "out vec2 a; layout(location = 0) out vec2 b;\n"
                        "void main() { a = vec2(1.0); b = vec2(2.0); gl_Position = vec4(0.0); }\n",
                        0));
  ASSERT_TRUE(build());
  EXPECT_EQ(resource("b")->slot, 1u);
  EXPECT_EQ(resource("a")->slot, 2u);
}

TEST_F(GLSLProgramResourcesTest, NoPerspectiveAndSampleInputsFillTheirSets) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 430\n"
                        "noperspective in vec4 a; sample in vec2 b; out vec4 c;\n"
                        "void main() { c = a + b.xyxy; }\n",
                        1));
  ASSERT_TRUE(build());
  const InputRegisterSets &In = Part->inputs;
  EXPECT_EQ(In.used[0], 0b110u);
  EXPECT_EQ(In.attribute[0][0], 0b01u) << "noperspective: the 0x2000 set";
  EXPECT_EQ(In.sample[0], 0b10u);
  EXPECT_EQ(In.flat[0] | In.centroid[0], 0u);
}

TEST_F(GLSLProgramResourcesTest, SamplersTakeSlotsWithCodesAndBlocksTheirBindingsRange) {
  ASSERT_TRUE(translate(FragmentWithQualifiers, 1));
  ASSERT_TRUE(build());
  // tex, then ta[0] and ta[1]: 2D arrays are arrayed.
  ASSERT_EQ(Part->samplerSlots.size(), 3u);
  EXPECT_EQ(Part->samplerSlots[1].dimension, 1u);
  EXPECT_EQ(Part->samplerSlots[1].arrayed, 1u);
  EXPECT_EQ(Part->samplerSlots[2].arrayed, 1u);
  const SymbolResource *Ta = resource("ta");
  ASSERT_NE(Ta, nullptr);
  EXPECT_EQ(Ta->samplerSlot, 1u);
  EXPECT_EQ(Ta->registerIndex, 2u);
  EXPECT_EQ(Ta->registerCount, 4u);
  // The block at binding 2 reads its whole buffer, then its members' words
  // (x at 0-4, the mat2 at 4-12), all tagged 1.
  const ResourceRangeList &Block = Part->constantRanges[2];
  ASSERT_EQ(Block.ranges.size(), 3u);
  const GLSLRange Expected[] = {{0, 12}, {0, 4}, {4, 12}};
  for (uint32_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Block.ranges[I].first, Expected[I].first) << I;
    EXPECT_EQ(Block.ranges[I].end, Expected[I].end) << I;
  }
  EXPECT_EQ(Block.tags, (std::vector<uint8_t>{1, 1, 1}));
}

// Element i of an array of blocks is the buffer at the array's binding
// plus i, as large as one block: each element's binding reads its whole
// buffer, then the members' words. An array reaching past the constant
// buffers lies among the default words and reads no binding's buffer.
TEST_F(GLSLProgramResourcesTest, EachElementOfAnArrayOfBlocksReadsItsBindingsRange) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 430\n"
                        "layout(std140, binding = 3) uniform E { vec4 x; float f; } e[2];\n"
                        "layout(std140, binding = 15) uniform L { vec4 l; } last[2];\n"
                        "out vec4 c;\n"
                        "void main() { c = e[0].x + e[1].f + last[1].l; }\n",
                        1));
  ASSERT_TRUE(build());
  const GLSLRange Expected[] = {{0, 5}, {0, 4}, {4, 5}};
  for (uint32_t Binding : {3u, 4u}) {
    SCOPED_TRACE(Binding);
    const ResourceRangeList &List = Part->constantRanges[Binding];
    ASSERT_EQ(List.ranges.size(), 3u);
    for (uint32_t I = 0; I < 3; ++I) {
      EXPECT_EQ(List.ranges[I].first, Expected[I].first) << I;
      EXPECT_EQ(List.ranges[I].end, Expected[I].end) << I;
    }
    EXPECT_EQ(List.tags, (std::vector<uint8_t>{1, 1, 1}));
  }
  EXPECT_TRUE(Part->constantRanges[5].ranges.empty());
  EXPECT_TRUE(Part->constantRanges[15].ranges.empty());
}

TEST_F(GLSLProgramResourcesTest, TheWideningOptionTurns2DCodesInto3DOnes) {
  Shader.widenSampler2DCodes = 1;
  ASSERT_TRUE(translate(FragmentWithQualifiers, 1));
  ASSERT_TRUE(build());
  ASSERT_EQ(Part->samplerSlots.size(), 3u);
  for (const GLSLSamplerSlot &Slot : Part->samplerSlots)
    EXPECT_EQ(Slot.dimension, 2u);
  EXPECT_EQ(Part->samplerSlots[1].arrayed, 1u);
}

TEST_F(GLSLProgramResourcesTest, StructureInputsRecordEveryLeaf) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision mediump float;\n"
                        "struct V { vec4 a; vec2 b; };\n"
                        "centroid in V w; out vec4 c;\n"
                        "void main() { c = w.a + w.b.xyxy; }\n",
                        1));
  ASSERT_TRUE(build());
  EXPECT_EQ(Part->inputs.used[0], 0b110u);
  EXPECT_EQ(Part->inputs.centroid[0], 0b11u);
  const SymbolResource *W = resource("w");
  ASSERT_NE(W, nullptr);
  ASSERT_EQ(W->members.size(), 2u);
  EXPECT_EQ(W->members[1]->slot, 2u);
}

// The code lays a structure's members by type (g before f), each stage
// its own way (a fragment input's members on whole registers): every leaf,
// kept in declaration order as the slots follow, knows the word it lies
// at from its variable's first.
TEST_F(GLSLProgramResourcesTest, StructureLeavesKnowTheWordsTheCodeLaysThemAt) {
  const char *const Structures = "struct S { float f; vec2 g; };\n"
                                 "struct T { vec3 a; S s; float b; };\n";
  const struct {
    const char *declarations;
    uint32_t kind;
    const char *variable;
    std::vector<int64_t> words;
  } Cases[] = {
      {"layout(location = 0) out S s;\n"
       "void main() { s.f = 1.0; s.g = vec2(2.0); gl_Position = vec4(0.0); }\n",
       0,
       "s",
       {2, 0}},
      {"layout(location = 0) out S s[2];\n"
       "void main() { s[1].f = 1.0; s[0].g = vec2(2.0); gl_Position = vec4(0.0); }\n",
       0,
       "s",
       {2, 0, 5, 3}},
      {"layout(location = 0) out T t;\n"
       "void main() { t.a = vec3(1.0); t.s.f = 2.0; t.s.g = vec2(3.0); t.b = 4.0; "
       "gl_Position = vec4(0.0); }\n",
       0,
       "t",
       {3, 2, 0, 6}},
      {"layout(location = 0) in S s;\nout vec4 c;\n"
       "void main() { c = vec4(s.f, s.g, 1.0); }\n",
       1,
       "s",
       {4, 0}},
      {"layout(location = 0) in T t;\nout vec4 c;\n"
       "void main() { c = vec4(t.a, t.s.f) + vec4(t.s.g, t.b, 1.0); }\n",
       1,
       "t",
       {8, 4, 0, 12}},
  };
  for (const auto &Case : Cases) {
    startAgain();
    Data.languageProfile = 0;
    const std::string Source = std::string("#version 410\n") + Structures + Case.declarations;
    ASSERT_TRUE(translate(Source.c_str(), Case.kind)) << Case.declarations;
    ASSERT_TRUE(build()) << Case.declarations;
    const SymbolResource *R = resource(Case.variable);
    ASSERT_NE(R, nullptr) << Case.declarations;
    std::vector<int64_t> Words;
    for (const auto &Leaf : R->members)
      Words.push_back(Leaf->wordInVariable);
    EXPECT_EQ(Words, Case.words) << Case.declarations;
  }
}

// The code packs a fragment input member's columns (mat2 at 2 words a
// column) and elements (vec3 at 3 words) closer than an entry steps: each
// is a leaf of its own at its own location, named by the word it is read
// from, and its interpolation goes to the register it is read from. The
// locations' registers hold other inputs' words (g, smooth, is read from
// register 2, which the matrix's second location would have made flat);
// y[1], read from words 3-5, reaches into register 1.
TEST_F(GLSLProgramResourcesTest, PackedMembersArePlacedAPieceEachWhereTheCodeReadsThem) {
  constexpr uint32_t Vec2 = GTS_Float + 1, Vec3 = GTS_Float + 2;
  struct Piece {
    uint32_t slot, type;
    int32_t hwInput;
    uint32_t pieceCount;
  };
  const struct {
    const char *declarations;
    std::vector<Piece> leaves;
    int32_t g;
    uint32_t used, flat;
  } Cases[] = {
      {"struct T { float f; mat2 m; };\nflat in T t;\nin float g;\nout vec4 c;\n"
       "void main() { c = vec4(t.f, t.m[0], t.m[1].y) + vec4(g); }\n",
       {{1, GTS_Float, 4, 0}, {2, Vec2, 0, 2}, {3, Vec2, 2, 0}},
       8,
       0b1110,
       0b011},
      {"struct T { float f; vec3 y[2]; };\nflat in T t;\nin float g;\nout vec4 c;\n"
       "void main() { c = vec4(t.y[1], t.f) + vec4(t.y[0], g); }\n",
       {{1, GTS_Float, 8, 0}, {2, Vec3, 0, 2}, {3, Vec3, 3, 0}},
       12,
       0b11110,
       0b0111},
  };
  for (const auto &Case : Cases) {
    startAgain();
    Data.languageProfile = 0;
    const std::string Source = std::string("#version 430\n") + Case.declarations;
    ASSERT_TRUE(translate(Source.c_str(), 1)) << Case.declarations;
    ASSERT_TRUE(build()) << Case.declarations;
    const SymbolResource *T = resource("t");
    ASSERT_NE(T, nullptr) << Case.declarations;
    ASSERT_EQ(T->members.size(), Case.leaves.size()) << Case.declarations;
    for (size_t L = 0; L < Case.leaves.size(); ++L) {
      const SymbolResource &Leaf = *T->members[L];
      const Piece &Want = Case.leaves[L];
      EXPECT_EQ(Leaf.slot, Want.slot) << Case.declarations << " leaf " << L;
      EXPECT_EQ(Leaf.typeSpecifier, Want.type) << Case.declarations << " leaf " << L;
      EXPECT_EQ(Leaf.elementCount, 1u) << Case.declarations << " leaf " << L;
      EXPECT_EQ(Leaf.hwInput, Want.hwInput) << Case.declarations << " leaf " << L;
      EXPECT_EQ(Leaf.pieceCount, Want.pieceCount) << Case.declarations << " leaf " << L;
    }
    EXPECT_EQ(resource("g")->hwInput, Case.g) << Case.declarations;
    EXPECT_EQ(Part->inputs.used[0], Case.used) << Case.declarations;
    EXPECT_EQ(Part->inputs.flat[0], Case.flat) << Case.declarations;
  }
  EXPECT_EQ(Log.internalErrors, 0u);
}

// A block member's own interpolation qualifier reaches the register sets
// of the registers the code reads it from (the leaves took only the
// block's before); a member without one interpolates as its block does.
TEST_F(GLSLProgramResourcesTest, BlockMemberQualifiersReachTheRegisterSets) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 430\nin Blk { flat int k; noperspective float f; vec2 g; } b;\n"
                        "out vec4 c;\nvoid main() { c = vec4(float(b.k), b.f, b.g); }\n",
                        1));
  ASSERT_TRUE(build());
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
  const SymbolResource *B = resource("b");
  if (!B)
    B = resource("Blk");
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->members.size(), 3u);
  const auto Bit = [](const uint32_t(&Set)[2], const SymbolResource &Leaf) {
    const uint32_t Register = Leaf.hwInput >= 0 ? uint32_t(Leaf.hwInput) / 4 : Leaf.slot - 1;
    return (Set[Register / 32] >> (Register % 32)) & 1u;
  };
  const SymbolResource &K = *B->members[0], &F = *B->members[1], &G = *B->members[2];
  EXPECT_EQ(Bit(Part->inputs.flat, K), 1u);
  EXPECT_EQ(Bit(Part->inputs.attribute[0], K), 0u);
  EXPECT_EQ(Bit(Part->inputs.flat, F), 0u);
  EXPECT_EQ(Bit(Part->inputs.attribute[0], F), 1u);
  EXPECT_EQ(Bit(Part->inputs.flat, G), 0u);
  EXPECT_EQ(Bit(Part->inputs.attribute[0], G), 0u);
}

// A fragment input array or matrix (not a member) is read a location per
// element and column, each from the register its location's slot fills,
// so its entry's one word and location stride name every word the code
// reads, also where the code reads the input away from its location (the
// located inputs first): hw is the first word, and the interpolation sets
// are those of every register from there (used bit l + 1, the others bit
// l for register l). Packed, only the first element had its register.
TEST_F(GLSLProgramResourcesTest, InputArraysAndMatricesAreReadALocationEach) {
  struct Input {
    const char *name;
    int32_t hwInput;
  };
  const struct {
    const char *declarations;
    std::vector<Input> inputs;
    uint32_t used, flat, noPerspective;
  } Cases[] = {
      {"layout(location = 0) flat in float f[3];\nlayout(location = 3) in mat2 m;\n"
       "void main() { c = vec4(f[0], f[1], f[2], m[1][0]); }\n",
       {{"f", 0}, {"m", 12}},
       0b111110,
       0b00111,
       0},
      {"flat in float f[3];\nin mat2 m;\nin vec4 v;\nlayout(location = 0) in vec4 a;\n"
       "void main() { c = vec4(f[0], f[1], f[2], m[1][0]) + v + a; }\n",
       {{"a", 0}, {"m", 4}, {"v", 12}, {"f", 16}},
       0b11111110,
       0b1110000,
       0},
      {"layout(location = 0) flat in dvec3 d[2];\nlayout(location = 4) flat in double s[2];\n"
       "layout(location = 6) noperspective in vec3 v[2];\nlayout(location = 8) in vec2 w[2];\n"
       "void main() { c = vec4(float(d[1].z), float(s[1]), v[1].y, w[1].y); }\n",
       {{"d", 0}, {"s", 16}, {"v", 24}, {"w", 32}},
       0b11111111110,
       0b111111,
       0b11000000},
  };
  for (const auto &Case : Cases) {
    startAgain();
    Data.languageProfile = 0;
    const std::string Source = std::string("#version 430\nout vec4 c;\n") + Case.declarations;
    ASSERT_TRUE(translate(Source.c_str(), 1)) << Case.declarations;
    ASSERT_TRUE(build()) << Case.declarations;
    for (const Input &Want : Case.inputs) {
      const SymbolResource *R = resource(Want.name);
      ASSERT_NE(R, nullptr) << Case.declarations << " " << Want.name;
      EXPECT_EQ(R->hwInput, Want.hwInput) << Case.declarations << " " << Want.name;
    }
    EXPECT_EQ(Part->inputs.used[0], Case.used) << Case.declarations;
    EXPECT_EQ(Part->inputs.flat[0], Case.flat) << Case.declarations;
    EXPECT_EQ(Part->inputs.attribute[0][0], Case.noPerspective) << Case.declarations;
  }
  EXPECT_EQ(Log.internalErrors, 0u);
}

// The vertex shader writes each element and column at a slot of its own
// (key = location + 1); the fragment shader reads the same declarations
// from exactly the registers of those keys (register = key - 1).
TEST_F(GLSLProgramResourcesTest, ArrayAndMatrixVaryingsMeetALocationEach) {
  Data.languageProfile = 0;
  ASSERT_TRUE(translate("#version 410\nlayout(location = 0) out float f[3];\n"
                        "layout(location = 3) out mat2 m;\nout vec3 v[2];\n"
                        "void main() { f[0] = 1.0; f[1] = 2.0; f[2] = 3.0; m = mat2(4.0);\n"
                        "  v[0] = vec3(5.0); v[1] = vec3(6.0); gl_Position = vec4(0.0); }\n",
                        0));
  ASSERT_TRUE(build());
  uint32_t Keys = 0;
  for (uint32_t I = 0; I < SlotCount; ++I)
    if (Slots[I].key >= 1 && Slots[I].key < 32)
      Keys |= 1u << Slots[I].key;
  EXPECT_EQ(Keys, 0b11111110u) << "f, m and v at keys 1-7";

  startAgain();
  Data.languageProfile = 0;
  ASSERT_TRUE(
      translate("#version 410\nlayout(location = 0) in float f[3];\n"
                "layout(location = 3) in mat2 m;\nin vec3 v[2];\nout vec4 c;\n"
                "void main() { c = vec4(f[0], f[1], f[2], m[1][0]) + vec4(v[1], m[0].y); }\n",
                1));
  ASSERT_TRUE(build());
  EXPECT_EQ(resource("f")->hwInput, 0);
  EXPECT_EQ(resource("m")->hwInput, 12);
  EXPECT_EQ(resource("v")->hwInput, 20);
  EXPECT_EQ(Part->inputs.used[0], Keys);
  EXPECT_EQ(Log.internalErrors, 0u);
}

// The coverage a fragment shader writes leaves through the compiler's own
// output (built-in 155); the driver binds it as gl_SampleMask, which then
// has its record, active. A shader that writes no coverage has neither.
TEST_F(GLSLProgramResourcesTest, AWrittenSampleMaskHasItsRecord) {
  ASSERT_TRUE(translate("#version 320 es\nprecision highp float;\nout vec4 c;\n"
                        "void main() { c = vec4(1.0); gl_SampleMask[0] = 1; }\n",
                        1));
  ASSERT_TRUE(build());
  const SymbolResource *Mask = resource("gl_SampleMask");
  ASSERT_NE(Mask, nullptr);
  EXPECT_TRUE(Mask->active);
  EXPECT_EQ(Mask->present, 1u);
  EXPECT_EQ(Mask->flags & SRF_Inactive, 0u);
  EXPECT_NE(resource("gl_QZMSampleMaskOut"), nullptr);

  startAgain();
  ASSERT_TRUE(translate("#version 320 es\nprecision highp float;\nout vec4 c;\n"
                        "void main() { c = vec4(1.0); }\n",
                        1));
  ASSERT_TRUE(build());
  EXPECT_EQ(resource("gl_SampleMask"), nullptr);
  EXPECT_EQ(resource("gl_QZMSampleMaskOut"), nullptr);
}

// Each input register keeps its varying's interpolation word, the
// precision (1 lowp, 2 mediump, 3 highp); on a core variant, a lowp or
// mediump output slot interpolates at half precision (code 18; flat
// integers 65, other flat values 66), a highp one as before (17).
TEST_F(GLSLProgramResourcesTest, InterpolationWordsFollowThePrecision) {
  ASSERT_TRUE(translate("#version 310 es\nprecision highp float;\n"
                        "in mediump vec2 m; in highp vec4 h; in lowp float l; out vec4 c;\n"
                        "void main() { c = vec4(m, l, 1.0) + h; }\n",
                        1));
  ASSERT_TRUE(build());
  EXPECT_EQ(resource("m")->slot, 1u);
  auto WordOf = [&](const char *Name) {
    return Part->inputs.interpolation[resource(Name)->hwInput / 4];
  };
  EXPECT_EQ(WordOf("m"), 2u);
  EXPECT_EQ(WordOf("h"), 3u);
  EXPECT_EQ(WordOf("l"), 1u);

  startAgain();
  Data.driverWords[GLSL_DRIVER_CORE_VARIANT] = 1;
  ASSERT_TRUE(translate("#version 310 es\nin vec4 p;\n"
                        "out mediump vec2 m; out highp vec4 h; flat out mediump int i;"
                        " flat out mediump float f;\n"
                        "void main() { gl_Position = p; m = p.xy; h = p; i = 1; f = p.x; }\n",
                        0));
  ASSERT_TRUE(build());
  std::map<uint32_t, uint32_t> CodeByKey;
  for (uint32_t I = 0; I < SlotCount; ++I)
    CodeByKey[Slots[I].key] = Slots[I].registerCode;
  EXPECT_EQ(CodeByKey[resource("m")->slot], 18u);
  EXPECT_EQ(CodeByKey[resource("h")->slot], 17u);
  EXPECT_EQ(CodeByKey[resource("i")->slot], 65u);
  EXPECT_EQ(CodeByKey[resource("f")->slot], 66u);
}

TEST_F(GLSLProgramResourcesTest, SlotsPastEveryRegisterFileAreRefused) {
  struct Case {
    const char *declaration;
    const char *use;
  };
  const Case Cases[] = {
      // The front end refuses one uniform of more opaque elements than
      // the tables hold; two of them together still fill the slots.
      {"uniform mediump sampler2D big[40000], more[40000];",
       "texture(big[5], vec2(0.0)) + texture(more[5], vec2(0.0))"},
      {"struct S { vec4 x; mediump sampler2D t; }; uniform S big[40000], more[40000];",
       "texture(big[3].t, vec2(0.0)) + texture(more[3].t, vec2(0.0))"},
      {"out vec4 big[100000000];", "(big[5] = vec4(1.0))"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.declaration);
    startAgain();
    std::string Source = std::string("#version 310 es\nprecision highp float;\n") + C.declaration +
                         "\nvoid main() { gl_Position = " + C.use + "; }\n";
    ASSERT_TRUE(translate(Source.c_str(), 0));
    EXPECT_FALSE(build());
    EXPECT_EQ(Log.internalErrors, 1u);
    EXPECT_LE(Part->samplerSlots.size(), size_t(kMaxSamplerSlots));
  }
}

TEST_F(GLSLProgramResourcesTest, RecordsMadeBeforeTheWalkAreKept) {
  // The assembly declares variables of its own and places them before the
  // walk; they have no translated records and keep what it set.
  ASSERT_TRUE(translate(FragmentWithQualifiers, 1));
  Part = GetProgramResourcePart(Data.state, Module);
  ASSERT_NE(Part, nullptr);
  SymbolId Id = 0;
  ASSERT_TRUE(DeclareInternalVariable(Data.state, Module->symbolTable, "gl_QZMBlendSampleMask", 0,
                                      188, GTS_Int, GSQ_VertexOut, GP_High, &Id));
  SymbolResource *Made = FindOrAddSymbolResource(Data.state, *Part, Id);
  ASSERT_NE(Made, nullptr);
  Made->registerIndex = 12;
  Made->present = 1;
  ASSERT_TRUE(build());
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(resource("gl_QZMBlendSampleMask"), Made);
  EXPECT_EQ(Made->registerIndex, 12u);
  EXPECT_EQ(Part->resources.front().get(), Made);
}

TEST_F(GLSLProgramResourcesTest, AMissingTranslatedRecordFailsTheBuild) {
  ASSERT_TRUE(translate(VertexWithUniforms, 0));
  SymbolId Id = 0;
  ASSERT_NE(SymTabFindByName(Module->symbolTable, "m", &Id, false), nullptr);
  auto &Records = Module->translation->symbolInfo->variableRecords;
  ASSERT_EQ(Records.erase(makeSymbolKey(Id, false, false)), 1u);
  EXPECT_FALSE(build());
  EXPECT_GE(Log.internalErrors, 1u);
  EXPECT_EQ(Slots, nullptr);
  EXPECT_EQ(SlotCount, 0u);
}

TEST_F(GLSLProgramResourcesTest, AtomicCountersKeepTheirCounterRegisters) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "layout(local_size_x = 1) in;\n"
                        "layout(binding = 0, offset = 4) uniform atomic_uint c;\n"
                        "uniform highp uint k;\n"
                        "layout(std430, binding = 1) buffer B { uint v[]; } b;\n"
                        "void main() { b.v[0] = atomicCounterIncrement(c) + k; }\n",
                        2));
  ASSERT_TRUE(build());
  const SymbolResource *C = resource("c");
  const SymbolResource *K = resource("k");
  ASSERT_TRUE(C && K);
  EXPECT_EQ(C->registerCount, 1u);
  EXPECT_EQ(C->binding, 0u);
  // The counter lives in its binding's buffer: no default-block words, no
  // range; k takes the first words.
  EXPECT_EQ(K->registerIndex, 0u);
  ASSERT_EQ(Part->constantRanges[0].ranges.size(), 1u);
  EXPECT_EQ(Part->constantRanges[0].ranges[0].end, 1u);
}

TEST_F(GLSLProgramResourcesTest, ComputeShaderHasBuffersAndNoSlots) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "layout(local_size_x = 8) in;\n"
                        "layout(std430, binding = 1) buffer B { float d[]; } b;\n"
                        "shared float t[8];\n"
                        "void main() { t[gl_LocalInvocationID.x] = b.d[gl_GlobalInvocationID.x];"
                        " barrier(); b.d[gl_GlobalInvocationID.x] = t[0]; }\n",
                        2));
  ASSERT_TRUE(build());
  EXPECT_EQ(SlotCount, 0u);
  const SymbolResource *B = resource("b");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->binding, 1u);
  EXPECT_EQ(resource("t"), nullptr) << "shared memory is no interface";
  EXPECT_TRUE(Part->samplerSlots.empty());
}

TEST_F(GLSLProgramResourcesTest, OutputQualifiersChooseTheSlotCodes) {
  ASSERT_TRUE(translate("#version 320 es\n"
                        "precision highp float;\n"
                        "flat out highp int i; sample out vec4 s; out float f;\n"
                        "void main() { i = 1; s = vec4(1.0); f = 2.0; gl_Position = vec4(0.0);"
                        " gl_PointSize = 1.0; }\n",
                        0));
  ASSERT_TRUE(build());
  std::map<uint32_t, GLSLOutputSlot> ByKey;
  for (uint32_t I = 0; I < SlotCount; ++I)
    ByKey[Slots[I].key] = Slots[I];
  for (uint32_t I = 1; I < SlotCount; ++I)
    EXPECT_LT(Slots[I - 1].key, Slots[I].key) << "ascending keys";
  ASSERT_TRUE(ByKey.count(1) && ByKey.count(2) && ByKey.count(3) && ByKey.count(63));
  EXPECT_EQ(ByKey[1].registerCode, 65u) << "flat";
  EXPECT_EQ(ByKey[2].registerCode, 17u);
  EXPECT_EQ(ByKey[3].count, 1u);
  EXPECT_EQ(ByKey[63].registerCode, 1024u) << "the point size";
  EXPECT_EQ(Part->perSampleOutputs[0], 1u << 2) << "s is a per-sample output";
  EXPECT_EQ(ByKey[3].firstRegister, 8u);
}

TEST_F(GLSLProgramResourcesTest, OutputArraysTakeOneSlotPerElement) {
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "out vec3 a[3]; out mat2 m;\n"
                        "void main() { a[0] = vec3(0.0); a[1] = vec3(1.0); a[2] = vec3(2.0);"
                        " m = mat2(1.0); gl_Position = vec4(0.0); }\n",
                        0));
  ASSERT_TRUE(build());
  std::vector<uint32_t> Keys, Counts, Firsts;
  for (uint32_t I = 0; I < SlotCount; ++I) {
    Keys.push_back(Slots[I].key);
    Counts.push_back(Slots[I].count);
    Firsts.push_back(Slots[I].firstRegister);
  }
  // The position, a[0..2] in slots 1-3, the matrix's two columns in 4-5;
  // each at the words the code writes: the position in 0-3, then in module
  // order the matrix (two words a column) and the array (three an element).
  ASSERT_GE(Keys.size(), 6u);
  EXPECT_EQ(std::vector<uint32_t>(Keys.begin(), Keys.begin() + 6),
            (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(std::vector<uint32_t>(Counts.begin(), Counts.begin() + 6),
            (std::vector<uint32_t>{4, 3, 3, 3, 2, 2}));
  EXPECT_EQ(std::vector<uint32_t>(Firsts.begin(), Firsts.begin() + 6),
            (std::vector<uint32_t>{0, 8, 11, 14, 4, 6}));
}

// A double vector or column of three components takes four words in its
// first slot and two in its second, element after element and column after
// column, structure members and block members alike.
TEST_F(GLSLProgramResourcesTest, SpilledDoubleSlotsCountOnlyTheirRest) {
  const char *const Shaders[] = {
      "#version 430\nuniform double u;\nout dvec3 d[2];\nout dmat3 m;\n"
      "void main() { d[0] = dvec3(u); d[1] = dvec3(u); m = dmat3(u); gl_Position = vec4(0.0); }\n",
      "#version 430\nuniform double u;\nstruct S { dvec3 d[2]; dmat3 m; };\nout S s;\n"
      "void main() { s.d[0] = dvec3(u); s.d[1] = dvec3(u); s.m = dmat3(u);"
      " gl_Position = vec4(0.0); }\n",
      "#version 430\nuniform double u;\nout B { dvec3 d[2]; dmat3 m; } b;\n"
      "void main() { b.d[0] = dvec3(u); b.d[1] = dvec3(u); b.m = dmat3(u);"
      " gl_Position = vec4(0.0); }\n",
  };
  for (const char *Source : Shaders) {
    SCOPED_TRACE(Source);
    startAgain();
    Data.languageProfile = 0;
    ASSERT_TRUE(translate(Source, 0));
    ASSERT_TRUE(build());
    std::vector<uint32_t> Counts;
    for (uint32_t I = 0; I < SlotCount; ++I)
      if (Slots[I].key >= 1 && Slots[I].key <= 10)
        Counts.push_back(Slots[I].count);
    EXPECT_EQ(Counts, (std::vector<uint32_t>{4, 2, 4, 2, 4, 2, 4, 2, 4, 2}));
  }
}

TEST_F(GLSLProgramResourcesTest, CountedOutputSlotsGiveThePointSizeARunningSlot) {
  Shader.countOutputSlots = 1;
  ASSERT_TRUE(translate("#version 310 es\n"
                        "precision highp float;\n"
                        "out vec4 a;\n"
                        "void main() { a = vec4(1.0); gl_Position = vec4(0.0);"
                        " gl_PointSize = 2.0; }\n",
                        0));
  ASSERT_TRUE(build());
  // The position keeps its fixed slot; a and the point size run from 1;
  // the compiler's primitive-id output keeps slot 62.
  ASSERT_EQ(SlotCount, 4u);
  EXPECT_EQ(Slots[3].key, 62u);
  EXPECT_EQ(Slots[0].key, 0u);
  EXPECT_EQ(Slots[1].key, 1u);
  EXPECT_EQ(Slots[2].key, 2u);
  EXPECT_EQ(Slots[2].registerCode, 1024u);
}

TEST_F(GLSLProgramResourcesTest, TessellationStagesCountTheirRegisters) {
  Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
  ASSERT_TRUE(translate("#version 320 es\n"
                        "layout(vertices = 3) out;\n"
                        "in highp vec4 a[]; out highp vec4 b[]; patch out highp vec2 c;\n"
                        "void main() { b[gl_InvocationID] = a[gl_InvocationID]; c = vec2(1.0);"
                        " gl_TessLevelInner[0] = 1.0; }\n",
                        4));
  ASSERT_TRUE(build());
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(Slots, nullptr) << "no output slots before the evaluation stage";
  // One vec4 register per vertex in and out; the patch output's vec2
  // rounds up to one register.
  EXPECT_EQ(Part->tessRegisters[0], 1u);
  EXPECT_EQ(Part->tessRegisters[1], 1u);
  EXPECT_EQ(Part->tessRegisters[2], 1u);
}

// The arrayed stages read and write each variable through words of its
// own (the input map's entry, the control point's words), so a variable at
// a component is published at its own word of the location, 4L + C, for
// the driver to fill its entry from: per-vertex inputs and outputs and the
// patch outputs of a control stage, the inputs of a geometry stage.
TEST_F(GLSLProgramResourcesTest, ArrayedVariablesAtComponentsArePublishedAtTheirWords) {
  const char *const Head = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  const struct {
    uint32_t Stage;
    const char *Body;
    std::vector<std::pair<const char *, uint32_t>> Registers;
  } Cases[] = {
      {4,
       "layout(vertices = 3) out;\n"
       "layout(location = 1, component = 2) in vec2 a[];\n"
       "layout(location = 1) in vec2 b[];\n"
       "layout(location = 3, component = 1) out vec3 t[];\n"
       "layout(location = 3) out float u[];\n"
       "layout(location = 5, component = 2) patch out vec2 p;\n"
       "layout(location = 5) patch out vec2 q;\n"
       "void main() { t[gl_InvocationID] = vec3(a[gl_InvocationID], 1.0);\n"
       "  u[gl_InvocationID] = b[gl_InvocationID].x; p = a[0]; q = b[1]; }\n",
       {{"a", 6}, {"b", 4}, {"t", 13}, {"u", 12}, {"p", 22}, {"q", 20}}},
      {5,
       "layout(triangles) in;\n"
       "layout(location = 3, component = 1) in vec3 t[];\n"
       "layout(location = 3) in float u[];\n"
       "layout(location = 5, component = 2) patch in vec2 p;\n"
       "void main() { gl_Position = vec4(t[1] * u[2], p.x); }\n",
       {{"t", 13}, {"u", 12}, {"p", 22}}},
      {3,
       "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "layout(location = 2, component = 3) in float g[];\n"
       "layout(location = 2, component = 0) in vec3 h[];\n"
       "layout(location = 4, component = 2) in double d[];\n"
       "void main() { gl_Position = vec4(h[0], g[0] + float(d[0])); EmitVertex(); }\n",
       {{"g", 11}, {"h", 8}, {"d", 18}}},
      // A per-vertex block with a member at a component starts at its
      // lowest member location.
      {3,
       "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "in B {\n  layout(location = 3, component = 2) vec2 m;\n"
       "  layout(location = 2, component = 1) float n;\n} b[];\n"
       "void main() { gl_Position = vec4(b[0].m, b[0].n, 1.0); EmitVertex(); }\n",
       {{"b", 8}}},
      // An array of their own beyond the vertex, and a patch array, start
      // at their first location's word too (each element a location on).
      {4,
       "#extension GL_ARB_arrays_of_arrays : require\n"
       "layout(vertices = 3) out;\n"
       "layout(location = 1, component = 1) in float a[][2];\n"
       "layout(location = 2) in float w[];\n"
       "layout(location = 3, component = 2) patch out vec2 p[2];\n"
       "layout(location = 4) patch out vec2 q;\n"
       "void main() { p[0] = vec2(a[0][1], w[1]); p[1] = vec2(a[1][0]); q = vec2(1.0); }\n",
       {{"a", 5}, {"w", 8}, {"p", 14}, {"q", 16}}},
      // So does an array of patch blocks, at its lowest member location.
      {5,
       "layout(triangles) in;\n"
       "patch in P {\n  layout(location = 2) float f;\n"
       "  layout(location = 3, component = 1) vec2 x;\n} p[2];\n"
       "layout(location = 6) patch in float r;\n"
       "void main() { gl_Position = vec4(p[1].x, p[0].f, r); }\n",
       {{"p", 8}, {"r", 24}}},
  };
  Data.languageProfile = 0;
  Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Stage);
    free(Slots);
    Slots = nullptr;
    pxc::FreeGLSLModuleResult(Module);
    Module = nullptr;
    ASSERT_TRUE(translate((std::string(Head) + C.Body).c_str(), C.Stage));
    ASSERT_TRUE(build());
    EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
    for (const auto &[Name, Register] : C.Registers) {
      SCOPED_TRACE(Name);
      ASSERT_TRUE(resource(Name));
      EXPECT_EQ(resource(Name)->registerIndex, Register);
      EXPECT_EQ(resource(Name)->firstComponent, Register % 4);
    }
  }
}

TEST_F(GLSLProgramResourcesTest, TheProgramBorrowsTheResourceArrays) {
  ASSERT_TRUE(translate(FragmentWithQualifiers, 1));
  ASSERT_TRUE(build());
  GLSLPolyvexProgram Program = {};
  ExportResourcesToProgram(*Part, Program);
  EXPECT_EQ(Program.samplerSlotCount, 3u);
  EXPECT_EQ(Program.samplerSlots, Part->samplerSlots.data());
  EXPECT_EQ(Program.samplerShadow[0], 0u);
  EXPECT_EQ(Program.constantRanges[2].count, 3u);
  EXPECT_EQ(Program.constantRanges[2].ranges[0].end, 12u);
  EXPECT_EQ(Program.inputRegistersUsed[0], 0b1110u);
  EXPECT_EQ(Program.flatInputs[0], Part->inputs.flat[0]);
  EXPECT_EQ(Program.centroidInputs[0], Part->inputs.centroid[0]);
}

struct DimensionCase {
  uint32_t type;
  uint32_t stage;
  bool widen;
  uint32_t code;
  bool arrayed;
  bool shadow;
};

TEST(SamplerSlotCodes, FollowTheTypeStageAndWideningOption) {
  const DimensionCase Cases[] = {
      {ty::Sampler1D, 1, false, 0, false, false},
      {ty::SamplerBuffer, 1, false, 0, false, false},
      {ty::Sampler2D, 1, false, 1, false, false},
      {ty::Sampler2D, 1, true, 2, false, false},
      {ty::Sampler2DArrayShadow, 1, false, 1, true, true},
      {ty::Sampler3D, 1, false, 2, false, false},
      {ty::SamplerCube, 1, false, 3, false, false},
      {ty::SamplerCubeArray, 1, true, 3, true, false},
      {ty::Sampler2DMS, 1, false, 1, false, false},
      {ty::SamplerExternalOES, 1, false, 1, false, false},
      {ty::Image2D, 1, false, 2, false, false},
      {ty::UImage2D, 2, false, 1, false, false},
      {ty::IImage2D, 2, true, 2, false, false},
      {ty::Image3D, 2, false, 2, false, false},
      {ty::ImageCube, 2, false, 1, true, false},
      {ty::Image2DArray, 2, false, 1, true, false},
      {ty::Image1D, 2, false, 1, false, false},
  };
  for (const DimensionCase &C : Cases) {
    SCOPED_TRACE(asGLSLTypeSpecifierInfoTable[C.type].keyword);
    EXPECT_EQ(SamplerDimensionCode(C.type, C.stage, C.widen), C.code);
    EXPECT_EQ(SamplerIsArrayed(C.type), C.arrayed);
    EXPECT_EQ(SamplerIsShadow(C.type), C.shadow);
  }
}

struct SizeCase {
  uint32_t type;
  uint32_t elements;
  uint32_t registers;
  uint32_t components;
  uint32_t last;
};

TEST(VaryingRegisterSizes, SpreadValuesOverRegisters) {
  const SizeCase Cases[] = {
      {ty::Float, 1, 1, 1, 0}, {ty::Vec3, 1, 1, 3, 0},    {ty::Vec4, 3, 3, 4, 0},
      {ty::Mat3, 1, 3, 3, 0},  {ty::Mat2x4, 2, 4, 4, 0},  {ty::DVec2, 1, 1, 4, 0},
      {ty::DVec3, 1, 2, 4, 2}, {ty::DMat2x3, 1, 4, 4, 2}, {ty::Double, 1, 1, 2, 0},
  };
  for (const SizeCase &C : Cases) {
    SCOPED_TRACE(asGLSLTypeSpecifierInfoTable[C.type].keyword);
    RegisterSize Size = VariableRegisterSize(C.type, C.elements);
    EXPECT_EQ(Size.registers, C.registers);
    EXPECT_EQ(Size.componentsPerRegister, C.components);
    EXPECT_EQ(Size.lastComponents, C.last);
  }
}

// The components the code writes in each register of a varying: a column
// of more than four words spills its rest into a second register, in every
// element and every column, not only the varying's last register.
TEST(VaryingRegisterSizes, EverySpilledColumnHoldsOnlyItsRest) {
  const struct {
    uint32_t type, elements;
    std::vector<uint32_t> components;
  } Cases[] = {
      {ty::Vec3, 3, {3, 3, 3}},
      {ty::Mat2x3, 2, {3, 3, 3, 3}},
      {ty::DVec2, 2, {4, 4}},
      {ty::DVec3, 1, {4, 2}},
      {ty::DVec3, 2, {4, 2, 4, 2}},
      {ty::DVec4, 2, {4, 4, 4, 4}},
      {ty::DMat2x3, 1, {4, 2, 4, 2}},
      {ty::DMat3, 1, {4, 2, 4, 2, 4, 2}},
      {ty::DMat4x3, 1, {4, 2, 4, 2, 4, 2, 4, 2}},
      {ty::DMat3x2, 2, {4, 4, 4, 4, 4, 4}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::string(asGLSLTypeSpecifierInfoTable[C.type].keyword) + "[" +
                 std::to_string(C.elements) + "]");
    const RegisterSize Size = VariableRegisterSize(C.type, C.elements);
    std::vector<uint32_t> Components;
    for (uint32_t R = 0; R < Size.registers; ++R)
      Components.push_back(RegisterComponents(Size, R));
    EXPECT_EQ(Components, C.components);
  }
}

} // namespace
