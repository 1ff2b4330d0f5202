// Smaller language rules checked on whole shaders compiled alone, each
// table with valid and invalid forms over several versions of both APIs:
// predefined macros, built-in constants, integer shifts, fragment data,
// embedded structs, struct inputs and outputs, block locations, level-of-
// detail queries, matrix constructors, built-in block redeclarations,
// auxiliary qualifiers, lod lookups by stage, rectangle gradient lookups,
// the extensions offered, names of blocks and structs, #extension lines,
// shadow lod lookups, interpolation qualifiers.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

class LanguageRulesTest : public SourceCompileTest {
protected:
  // Whether the shader compiles without a message.
  bool accepted(const std::string &Source, uint32_t Kind) { return compile(Source, Kind).empty(); }
};

// GLSL 1.30 section 4.5.4 (and GLSL ES 1.00 section 4.5.4): the macro is 1
// wherever fragment shaders have high precision.
TEST_F(LanguageRulesTest, FragmentPrecisionHighMacro) {
  const std::string Test = "#if !defined(GL_FRAGMENT_PRECISION_HIGH) || "
                           "GL_FRAGMENT_PRECISION_HIGH != 1\n#error not high\n#endif\n"
                           "void main() {}\n";
  const struct {
    const char *Version;
    bool Defined;
  } Rows[] = {
      {"#version 110\n", false},   {"#version 120\n", false}, {"#version 130\n", true},
      {"#version 150\n", true},    {"#version 430\n", true},  {"#version 300 es\n", true},
      {"#version 310 es\n", true},
  };
  for (const auto &R : Rows)
    for (uint32_t Kind : {Vertex, Fragment})
      EXPECT_EQ(accepted(R.Version + Test, Kind), R.Defined) << R.Version << Kind;
}

// GLSL 1.50 section 7.4 declares the interface limits in components for
// every stage; GLSL ES counts them in vectors only.
TEST_F(LanguageRulesTest, InterfaceComponentConstants) {
  const std::string Use = "void main() { int a = gl_MaxVertexOutputComponents + "
                          "gl_MaxFragmentInputComponents; }\n";
  const std::string Primitives = "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  const struct {
    uint32_t Kind;
    std::string Head;
    bool Declared;
  } Rows[] = {
      {Vertex, "#version 150\n", true},
      {Fragment, "#version 150\n", true},
      {Geometry, "#version 150\n" + Primitives, true},
      {Vertex, "#version 430\n", true},
      {Vertex, "#version 140\n", false},
      {Vertex, "#version 320 es\n", false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Head + Use, R.Kind), R.Declared) << R.Head;
}

// GLSL 1.30 section 5.9: a shift takes integer vectors of one size and
// either signedness, with the left operand's type; constant ones fold
// component by component (a right shift of an int is arithmetic).
TEST_F(LanguageRulesTest, ShiftsOfMixedSignedness) {
  const struct {
    const char *Head;
    const char *Condition;
    bool Holds;
  } Rows[] = {
      {"#version 130\n", "(ivec2(-8, 8) >> uvec2(1u, 2u)) == ivec2(-4, 2)", true},
      {"#version 130\n", "(ivec2(-8, 8) >> uvec2(1u, 2u)).x == 4", false},
      {"#version 130\n", "(uvec2(0x80000000u, 8u) >> ivec2(31, 1)) == uvec2(1u, 4u)", true},
      {"#version 130\n", "(ivec3(1) << uvec3(0u, 1u, 4u)) == ivec3(1, 2, 16)", true},
      {"#version 430\n", "(uvec4(1u) << ivec4(0, 1, 2, 3)).w == 8u", true},
      {"#version 310 es\n", "(ivec2(-8, 8) >> uvec2(1u, 2u)).y == 2", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + "const int n[" + R.Condition +
                         " ? 1 : -1] = int[1](0);\nvoid main() {}\n";
    EXPECT_EQ(accepted(Source, Vertex), R.Holds) << Source;
  }
  // Not folded: variables, and vectors of different sizes.
  EXPECT_EQ(compile("#version 130\nvoid main() { ivec2 a = ivec2(1); uvec2 s = uvec2(2u);\n"
                    "  ivec2 b = a << s; uvec2 c = s >> a; }\n",
                    Vertex),
            "");
  EXPECT_NE(compile("#version 130\nvoid main() { ivec2 a = ivec2(1) << uvec3(1u); }\n", Vertex),
            "");
}

// GLSL ES 1.00 section 7.2: gl_FragData has gl_MaxDrawBuffers elements,
// one without GL_EXT_draw_buffers; only what a write reaches counts, so a
// constant index beyond it is refused and index 0 is not. Desktop GLSL
// sizes it by gl_MaxDrawBuffers at every version that declares it.
TEST_F(LanguageRulesTest, FragDataWithinTheDrawBuffers) {
  Data.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = 8;
  Data.desktopVersionRange[0] = 110; // "#version 100" is GLSL ES then
  const std::string Es100 = "#version 100\nprecision mediump float;\n";
  const struct {
    std::string Source;
    bool Accepted;
  } Rows[] = {
      {Es100 + "void main() { gl_FragData[0] = vec4(0.0); }\n", true},
      {Es100 + "const int k = 0;\nvoid main() { gl_FragData[k] = vec4(0.0); }\n", true},
      {Es100 + "void main() { gl_FragData[1] = vec4(0.0); }\n", false},
      {"#version 100\n#extension GL_EXT_draw_buffers : require\nprecision mediump float;\n"
       "void main() { gl_FragData[1] = vec4(0.0); }\n",
       true},
      {"#version 120\nvoid main() { gl_FragData[7] = vec4(0.0); }\n", true},
      {"#version 120\nvoid main() { gl_FragData[8] = vec4(0.0); }\n", false},
      {"#version 410\nvoid main() { gl_FragData[1] = vec4(0.0); }\n", true},
      {"#version 420\nvoid main() { gl_FragData[0] = vec4(0.0); }\n", false},
      {"#version 300 es\nprecision mediump float;\n"
       "void main() { gl_FragData[0] = vec4(0.0); }\n",
       false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Source, Fragment), R.Accepted) << R.Source;
  // GLSL 4.20 section 7.1.1: the compatibility profile keeps gl_FragData
  // with gl_MaxDrawBuffers elements, which the core profile removed at
  // 4.20 (a compatibility profile compiles with a warning).
  const struct {
    const char *Version;
    const char *Index;
    bool Accepted;
  } Compatibility[] = {
      {"150", "1", true}, {"410", "7", true}, {"420", "1", true},
      {"420", "7", true}, {"430", "1", true}, {"430", "8", false},
  };
  for (const auto &R : Compatibility) {
    std::string Source = std::string("#version ") + R.Version + " compatibility\nvoid main() { " +
                         "gl_FragData[" + R.Index + "] = vec4(0.0); }\n";
    EXPECT_EQ(compile(Source, Fragment).find("ERROR") == std::string::npos, R.Accepted) << Source;
  }
}

// GLSL 1.10 and 1.20 section 4.1.8: "Embedded structure definitions are
// supported"; GLSL 1.30 and GLSL ES (1.00 section 4.1.8) refuse them.
TEST_F(LanguageRulesTest, EmbeddedStructDefinitions) {
  Data.desktopVersionRange[0] = 110; // "#version 100" is GLSL ES then
  const std::string Nested = "struct S { struct T { float x; } t[2]; float y; };\n"
                             "void main() { S s; T u = s.t[1]; u.x = s.y; }\n";
  const struct {
    const char *Version;
    bool Accepted;
  } Rows[] = {
      {"#version 110\n", true},  {"#version 120\n", true},  {"#version 130\n", false},
      {"#version 330\n", false}, {"#version 100\n", false}, {"#version 300 es\n", false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Version + Nested, Vertex), R.Accepted) << R.Version;
}

// GLSL 1.50 section 4.3.6: desktop inputs and outputs may be "arrays or
// structures of any these", also inside blocks; GLSL ES 3.00 section 4.3.6
// refuses arrays of structures and structures holding arrays or structures.
TEST_F(LanguageRulesTest, StructInputsAndOutputs) {
  const std::string Structs = "struct T { float f; };\nstruct S { float a[2]; T t; };\n";
  const struct {
    uint32_t Kind;
    const char *Head;
    const char *Declaration;
    bool Accepted;
  } Rows[] = {
      {Vertex, "#version 150\n", "out S s;\n", true},
      {Vertex, "#version 150\n", "out T t[2];\n", true},
      {Fragment, "#version 150\n", "in S s[2];\n", true},
      {Vertex, "#version 150\n", "out B { S s; } b;\n", true},
      {Vertex, "#version 330\n", "out S s[2];\n", true},
      {Vertex, "#version 140\n", "out T t;\n", false},
      {Vertex, "#version 300 es\n", "out T t;\n", true},
      {Vertex, "#version 300 es\n", "out S s;\n", false},
      {Vertex, "#version 300 es\n", "out T t[2];\n", false},
      {Fragment, Es310, "in S s;\n", false},
  };
  for (const auto &R : Rows) {
    std::string Source = R.Head + Structs + R.Declaration + "void main() {}\n";
    EXPECT_EQ(accepted(Source, R.Kind), R.Accepted) << Source;
  }
}

// GL_ARB_enhanced_layouts (core in GLSL 4.40) puts locations on input and
// output blocks and their members, not on uniform blocks.
TEST_F(LanguageRulesTest, BlockLocationsWithEnhancedLayouts) {
  const std::string Enhanced = "#extension GL_ARB_enhanced_layouts : require\n";
  const std::string Separate = "#extension GL_ARB_separate_shader_objects : require\n";
  const struct {
    uint32_t Kind;
    std::string Source;
    bool Accepted;
  } Rows[] = {
      {Vertex, "#version 150\n" + Enhanced + Separate + "out B { layout(location = 1) vec4 a; };\n",
       true},
      {Vertex,
       "#version 150\n" + Enhanced + Separate + "layout(location = 1) out B { vec4 a; } b;\n",
       true},
      {Vertex, "#version 430\n" + Enhanced + "layout(location = 0) out B { vec4 a; } b;\n", true},
      {Vertex, "#version 430\nlayout(location = 0) out B { vec4 a; } b;\n", false},
      {Fragment, "#version 430\n" + Enhanced + "layout(location = 0) uniform B { vec4 a; } b;\n",
       false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Source + "void main() {}\n", R.Kind), R.Accepted) << R.Source;
}

// GLSL 4.00 section 8.9.1: textureQueryLod takes every gsampler of its
// dimensionalities, integer ones included, and the shadow ones.
TEST_F(LanguageRulesTest, QueryLodOfEverySampler) {
  const struct {
    const char *Head;
    const char *Sampler;
    const char *Coordinate;
    bool Accepted;
  } Rows[] = {
      {"#version 400\n", "sampler2D", "vec2(0.0)", true},
      {"#version 400\n", "isampler2D", "vec2(0.0)", true},
      {"#version 400\n", "usampler3D", "vec3(0.0)", true},
      {"#version 400\n", "isampler1DArray", "0.5", true},
      {"#version 400\n", "usamplerCubeArray", "vec3(0.0)", true},
      {"#version 400\n", "sampler2DShadow", "vec2(0.0)", true},
      {"#version 400\n", "isampler2DRect", "vec2(0.0)", false},
      {"#version 400\n", "isamplerBuffer", "0.5", false},
      {"#version 330\n", "isampler2D", "vec2(0.0)", false},
      {"#version 330\n#extension GL_ARB_texture_query_lod : require\n", "usampler2D", "vec2(0.0)",
       false}, // the extension's name is textureQueryLOD
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + "uniform " + R.Sampler + " s;\nout vec4 o;\n" +
                         "void main() { o.xy = textureQueryLod(s, " + R.Coordinate + "); }\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
  EXPECT_EQ(compile("#version 330\n#extension GL_ARB_texture_query_lod : require\n"
                    "uniform usampler2D s;\nout vec4 o;\n"
                    "void main() { o.xy = textureQueryLOD(s, vec2(0.0)); }\n",
                    Fragment),
            "");
}

// GLSL 1.10 section 5.4.2: constructing a matrix from a matrix is reserved
// before 1.20; GLSL ES 1.00 has it.
TEST_F(LanguageRulesTest, MatrixFromMatrixConstructors) {
  Data.desktopVersionRange[0] = 110; // "#version 100" is GLSL ES then
  const std::string Body = "void main() { mat2 a = mat2(1.0); mat3 b = mat3(a); }\n";
  const struct {
    const char *Version;
    bool Accepted;
  } Rows[] = {{"#version 110\n", false},
              {"#version 120\n", true},
              {"#version 330\n", true},
              {"#version 100\n", true}};
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Version + Body, Vertex), R.Accepted) << R.Version;
}

// GLSL 4.10 section 7.1 (GL_ARB_separate_shader_objects before it) lets a
// shader redeclare the built-in blocks; before that they are fixed.
TEST_F(LanguageRulesTest, PerVertexRedeclarationVersions) {
  const std::string Block = "out gl_PerVertex { vec4 gl_Position; };\n"
                            "void main() { gl_Position = vec4(0.0); }\n";
  const struct {
    const char *Head;
    bool Accepted;
  } Rows[] = {
      {"#version 150\n", false},
      {"#version 330\n", false},
      {"#version 150\n#extension GL_ARB_separate_shader_objects : require\n", true},
      {"#version 410\n", true},
      {"#version 430\n", true},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Head + Block, Vertex), R.Accepted) << R.Head;
  EXPECT_EQ(compile("#version 330\n" + Block, Vertex),
            "ERROR: 0:2: 'gl_PerVertex' : redeclaration requires version 410 or the extension "
            "GL_ARB_separate_shader_objects\n");
}

// GLSL 4.00 section 4.3: one auxiliary storage qualifier per declaration;
// GLSL 4.00 and GLSL ES 3.00 section 4.1.8: struct members take precision
// qualifiers only.
TEST_F(LanguageRulesTest, AuxiliaryQualifiers) {
  const struct {
    const char *Head;
    const char *Declarations;
    bool Accepted;
  } Rows[] = {
      {"#version 400\n", "sample in vec4 v;\ncentroid in vec4 w;\n", true},
      {"#version 400\n", "sample centroid in vec4 v;\n", false},
      {"#version 400\n", "centroid sample in vec4 v;\n", false},
      {Es320, "sample centroid in vec4 v;\n", false},
      {"#version 120\n", "centroid varying vec4 v;\n", true},
      {"#version 130\n", "struct S { centroid float x; };\n", false},
      {"#version 400\n", "struct S { sample float x; };\n", false},
      {Es310, "struct S { centroid float x; };\n", false},
      {Es310, "struct S { highp float x; };\n", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Declarations + "void main() {}\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
}

// GLSL 1.10 section 8.7: the "Lod" lookups are the vertex shader's; a
// fragment shader has them from 1.30 on or with GL_ARB_shader_texture_lod,
// and GLSL ES 1.00 only as the "EXT" names of GL_EXT_shader_texture_lod.
TEST_F(LanguageRulesTest, LodLookupsByStage) {
  Data.desktopVersionRange[0] = 110; // "#version 100" is GLSL ES then
  const std::string Lod =
      "uniform sampler2D s;\nuniform sampler3D t;\n"
      "vec4 f() { return texture2DLod(s, vec2(0.0), 0.0) + "
      "texture2DProjLod(s, vec3(0.0), 0.0) + texture3DLod(t, vec3(0.0), 0.0); }\n"
      "void main() {}\n";
  const struct {
    uint32_t Kind;
    const char *Head;
    bool Accepted;
  } Rows[] = {
      {Vertex, "#version 110\n", true},
      {Fragment, "#version 110\n", false},
      {Fragment, "#version 120\n", false},
      {Fragment, "#version 120\n#extension GL_ARB_shader_texture_lod : require\n", true},
      {Fragment, "#version 130\n", true},
      {Fragment, "#version 100\nprecision mediump float;\n", false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(accepted(R.Head + Lod, R.Kind), R.Accepted) << R.Head << R.Kind;
}

// GL_ARB_shader_texture_lod gives gradient lookups on the rectangle
// samplers where GL_ARB_texture_rectangle is supported.
TEST_F(LanguageRulesTest, RectangleGradientLookups) {
  const std::string Both = "#version 120\n#extension GL_ARB_shader_texture_lod : require\n"
                           "#extension GL_ARB_texture_rectangle : require\n";
  const std::string RectOnly = "#version 120\n#extension GL_ARB_texture_rectangle : require\n";
  const std::string Samplers = "uniform sampler2DRect s;\nuniform sampler2DRectShadow t;\n";
  const struct {
    const std::string &Head;
    const char *Lookup;
    bool Accepted;
  } Rows[] = {
      {Both, "texture2DRectGradARB(s, vec2(0.0), vec2(0.0), vec2(0.0))", true},
      {Both, "texture2DRectProjGradARB(s, vec3(1.0), vec2(0.0), vec2(0.0))", true},
      {Both, "texture2DRectProjGradARB(s, vec4(1.0), vec2(0.0), vec2(0.0))", true},
      {Both, "shadow2DRectGradARB(t, vec3(0.0), vec2(0.0), vec2(0.0))", true},
      {Both, "shadow2DRectProjGradARB(t, vec4(1.0), vec2(0.0), vec2(0.0))", true},
      {Both, "texture2DRectGradARB(s, vec3(0.0), vec2(0.0), vec2(0.0))", false},
      {RectOnly, "texture2DRectGradARB(s, vec2(0.0), vec2(0.0), vec2(0.0))", false},
      {RectOnly, "shadow2DRect(t, vec3(0.0))", true},
  };
  for (const auto &R : Rows) {
    std::string Source =
        R.Head + Samplers + "void main() { gl_FragColor = vec4(" + R.Lookup + "); }\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
}

// GL_EXT_gpu_shader4 is not built (its integer samplers and attributes,
// unsigned int and flat varyings before 1.30), so it is not offered: no
// macro, and "require" fails.
TEST_F(LanguageRulesTest, GpuShader4IsNotOffered) {
  for (const char *Version : {"#version 110\n", "#version 120\n"}) {
    std::string Macro = std::string(Version) + "#ifdef GL_EXT_gpu_shader4\n#error offered\n#endif\n"
                                               "void main() {}\n";
    EXPECT_TRUE(accepted(Macro, Vertex)) << Version;
    std::string Required = std::string(Version) + "#extension GL_EXT_gpu_shader4 : require\n"
                                                  "void main() {}\n";
    EXPECT_FALSE(accepted(Required, Vertex)) << Version;
  }
}

// GLSL 1.50 section 4.3.7: "it is an error to use a block name at global
// scope for anything other than as a block name"; GLSL 1.10 section 4.2:
// variables, structure names and function names of one scope share a name
// space.
TEST_F(LanguageRulesTest, BlockAndStructNamesTakenByOtherGlobals) {
  const struct {
    const char *Head;
    const char *Declarations;
    const char *Message; // empty: accepted
  } Rows[] = {
      {"#version 150\n", "uniform B { float x; };\nfloat B;\n", "'B' : redefinition"},
      {"#version 150\n", "uniform B { float x; } B;\n", "'B' : redefinition"},
      {"#version 150\n", "float B;\nuniform B { float x; };\n",
       "'B' : block name cannot redefine a non-block name"},
      {"#version 150\n", "uniform B { float x; } b;\nstruct B { float y; };\n",
       "'B' : redefinition"},
      {"#version 150\n", "struct S { float x; };\nfloat S;\n", "'S' : redefinition"},
      {Es310, "struct S { float x; };\nfloat S;\n", "'S' : redefinition"},
      {"#version 150\n", "void f() { struct S { float x; }; float S = 1.0; }\n",
       "'S' : redefinition"},
      // Functions too: a variable after a function of its name, and the
      // other way round.
      {"#version 110\n", "void f() {}\nfloat f;\n", "'f' : redeclaring name"},
      {"#version 110\n", "float f;\nvoid f() {}\n", "'f' : redeclaring name"},
      {"#version 330\n", "void f();\nfloat f;\n", "'f' : redeclaring name"},
      {"#version 330\n", "void f() {}\nvoid g() { float f = 1.0; }\n", ""},
      {"#version 330\n", "void f(float x) {}\nvoid g(int f) {}\n", ""},
      // Other scopes, and blocks of other storages, are free.
      {"#version 150\n", "uniform B { float x; };\nvoid f() { float B = 1.0; }\n", ""},
      {"#version 150\n", "struct S { float x; };\nvoid f() { float S = 1.0; }\n", ""},
      {"#version 150\n", "out B { float x; } b;\nuniform B { float y; } c;\n", ""},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Declarations + "void main() {}\n";
    std::string Log = compile(Source, Vertex);
    if (!*R.Message)
      EXPECT_EQ(Log, "") << Source;
    else
      EXPECT_NE(Log.find(R.Message), std::string::npos) << Source << Log;
  }
}

// GLSL 1.10 section 3.3: "#extension extension_name : behavior" is the
// whole directive; comments may follow it, other tokens may not.
TEST_F(LanguageRulesTest, ExtensionDirectiveEndsAfterTheBehaviour) {
  const struct {
    const char *Directive;
    bool Accepted;
  } Rows[] = {
      {"#extension GL_ARB_texture_rectangle : enable\n", true},
      {"#extension GL_ARB_texture_rectangle : enable // why\n", true},
      {"#extension GL_ARB_texture_rectangle : enable /* why */\n", true},
      {"#extension all : disable\n", true},
      {"#extension GL_ARB_texture_rectangle : require enable\n", false},
      {"#extension GL_ARB_texture_rectangle : enable ;\n", false},
      {"#extension GL_ARB_unknown : enable later\n", false},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string("#version 110\n") + R.Directive + "void main() {}\n";
    EXPECT_EQ(accepted(Source, Vertex), R.Accepted) << R.Directive;
  }
}

// GL_EXT_texture_shadow_lod: bias forms of texture on the array and cube
// array shadow samplers (fragment stage), explicit lods on them and on the
// cube shadow sampler.
TEST_F(LanguageRulesTest, ShadowLodLookups) {
  const std::string Head = "#version 320 es\n#extension GL_EXT_texture_shadow_lod : require\n"
                           "precision mediump float;\n"
                           "uniform mediump sampler2DArrayShadow a;\n"
                           "uniform mediump samplerCubeShadow c;\n"
                           "uniform mediump samplerCubeArrayShadow ca;\n";
  const struct {
    uint32_t Kind;
    const char *Lookup;
    bool Accepted;
  } Rows[] = {
      {Fragment, "texture(a, vec4(0.0), 1.0)", true},
      {Fragment, "texture(ca, vec4(0.0), 0.5, 1.0)", true},
      {Fragment, "textureOffset(a, vec4(0.0), ivec2(0), 1.0)", true},
      {Fragment, "textureLod(a, vec4(0.0), 1.0)", true},
      {Fragment, "textureLod(c, vec4(0.0), 1.0)", true},
      {Fragment, "textureLod(ca, vec4(0.0), 0.5, 1.0)", true},
      {Fragment, "textureLodOffset(a, vec4(0.0), 1.0, ivec2(0))", true},
      {Vertex, "texture(a, vec4(0.0), 1.0)", false},
      {Vertex, "textureLod(a, vec4(0.0), 1.0)", true},
  };
  for (const auto &R : Rows) {
    std::string Source = Head + "void main() { float f = " + R.Lookup + "; }\n";
    EXPECT_EQ(accepted(Source, R.Kind), R.Accepted) << R.Lookup << " " << R.Kind;
  }
  EXPECT_FALSE(accepted("#version 320 es\nprecision mediump float;\n"
                        "uniform mediump sampler2DArrayShadow a;\n"
                        "void main() { float f = texture(a, vec4(0.0), 1.0); }\n",
                        Fragment));
}

// GLSL 1.30 section 4.3.9: interpolation qualifiers, smooth among them,
// precede only in and out of the stages' interfaces; not locals, uniforms,
// fragment outputs, vertex inputs or a block as a whole.
TEST_F(LanguageRulesTest, InterpolationQualifiersOnlyOnVaryings) {
  const struct {
    uint32_t Kind;
    const char *Head;
    const char *Declarations;
    bool Accepted;
  } Rows[] = {
      {Vertex, "#version 130\n", "smooth out vec4 v;\n", true},
      {Fragment, "#version 130\n", "smooth in vec4 v;\nnoperspective in vec4 w;\n", true},
      {Fragment, Es310, "smooth in vec4 v;\n", true},
      {Vertex, "#version 130\n", "void f() { smooth float x = 1.0; }\n", false},
      {Vertex, "#version 130\n", "smooth uniform float u;\n", false},
      {Fragment, "#version 330\n", "smooth out vec4 o;\n", false},
      {Vertex, "#version 330\n", "smooth in vec4 a;\n", false},
      {Vertex, "#version 150\n", "smooth out B { vec4 x; } b;\n", false},
      {Vertex, "#version 150\n", "out B { smooth vec4 x; } b;\n", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Declarations + "void main() {}\n";
    EXPECT_EQ(accepted(Source, R.Kind), R.Accepted) << Source;
  }
}

} // namespace
} // namespace pxc
