// Verdicts that hang on the language version, checked on whole shaders
// compiled alone: #line expressions, the predefined macros, the order of
// auxiliary and storage qualifiers, the rectangle and cube-map array
// samplers, the 1.20 built-ins, the packing functions and
// built-in calls in constant initialisers.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

class VersionGatesTest : public SourceCompileTest {
protected:
  void SetUp() override {
    SourceCompileTest::SetUp();
    Data.desktopVersionRange[0] = 110; // "#version 100" is GLSL ES then
  }
  // Whether the shader compiles without a message.
  bool accepted(const std::string &Source, uint32_t Kind) { return compile(Source, Kind).empty(); }
};

struct Verdict {
  const char *Head;
  const char *Body;
  bool Accepted;
};

// GLSL 3.30 section 3.4 (and 1.10 section 3.4): "#line must have, after
// macro substitution, one of the following forms", where line and
// source-string-number are constant integer expressions. From 3.30 (and in
// GLSL ES) the line after "#line N" is line N, before it line N + 1.
TEST_F(VersionGatesTest, LineDirectiveExpressions) {
  const Verdict Rows[] = {
      {"#version 330\n", "#line 10 + 5\n#if __LINE__ != 15 || __FILE__ != 0\n#error\n#endif\n",
       true},
      {"#version 330\n", "#line 2 * 5 + 1 3\n#if __LINE__ != 11 || __FILE__ != 3\n#error\n#endif\n",
       true},
      {"#version 330\n", "#line 10 - 5\n#if __LINE__ != 5\n#error\n#endif\n", true},
      {"#version 330\n",
       "#define L 20\n#line L + 1 (1 + 1)\n#if __LINE__ != 21 || __FILE__ != 2\n"
       "#error\n#endif\n",
       true},
      {"#version 330\n", "#line (4) << 2\n#if __LINE__ != 16\n#error\n#endif\n", true},
      {"#version 120\n", "#line 10 + 5\n#if __LINE__ != 16\n#error\n#endif\n", true},
      {"#version 300 es\n", "#line 10 + 5\n#if __LINE__ != 15\n#error\n#endif\n", true},
      {"#version 330\n", "#line 10\n#if __LINE__ != 10\n#error\n#endif\n", true},
      {"#version 330\n", "#line 10 +\n", false},
      {"#version 330\n", "#line 10 * (2\n", false},
      {"#version 330\n", "#line 10 + 1 2 3\n", false},
      {"#version 330\n", "#line 1 - 5\n", false},
      {"#version 330\n", "#line 10 5 - 6\n", false},
      {"#version 330\n", "#line 10 foo\n", false},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Body + "void main() {}\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
}

// GLSL 3.30 section 3.4 (GLSL ES 3.00 likewise): "It is an error to
// undefine or to redefine a built-in (pre-defined) macro name." Each is
// refused with a message of its own, never an internal error.
TEST_F(VersionGatesTest, PredefinedMacrosStay) {
  for (const char *Head : {"#version 330\n", "#version 110\n", "#version 300 es\n"}) {
    for (const char *Directive :
         {"#define __LINE__ 3\n", "#define __FILE__ 7\n", "#define __VERSION__ 7\n",
          "#define __VERSION__ 330\n", "#define __VERSION__ 110\n", "#define __VERSION__ 300\n",
          "#undef __LINE__\n", "#undef __FILE__\n", "#undef __VERSION__\n", "#undef GL_ES\n"}) {
      std::string Source = std::string(Head) + Directive + "void main() {}\n";
      std::string Log = compile(Source, Fragment);
      EXPECT_NE(Log.find("ERROR"), std::string::npos) << Source << Log;
      EXPECT_EQ(Log.find("internal error"), std::string::npos) << Source << Log;
    }
    // A macro of the shader's own may still be defined and undefined.
    std::string Own = std::string(Head) + "#define LINES 3\n#undef LINES\nvoid main() {}\n";
    EXPECT_TRUE(accepted(Own, Fragment)) << Own;
  }
}

// GLSL 1.30 to 4.10 and GLSL ES 3.00 section 4.7: "When multiple
// qualifications are present, they must follow a strict order": centroid,
// sample and patch come before in and out (and centroid before varying in
// 1.20). GLSL 4.20 and GLSL ES 3.10 admit any order.
TEST_F(VersionGatesTest, AuxiliaryBeforeStorage) {
  const struct {
    uint32_t Kind;
    const char *Head;
    const char *Declaration;
    bool Accepted;
  } Rows[] = {
      {Fragment, "#version 120\n", "varying centroid vec4 v;\n", false},
      {Fragment, "#version 120\n", "centroid varying vec4 v;\n", true},
      {Fragment, "#version 130\n", "in centroid vec4 v;\n", false},
      {Fragment, "#version 130\n", "centroid in vec4 v;\n", true},
      {Fragment, "#version 330\n", "in centroid vec4 v;\n", false},
      {Fragment, "#version 330\n", "smooth centroid in vec4 v;\n", true},
      {Vertex, "#version 150\n", "out centroid vec4 v;\n", false},
      {Vertex, "#version 150\n", "centroid out vec4 v;\n", true},
      {Fragment, "#version 410\n", "in sample vec4 v;\n", false},
      {Fragment, "#version 410\n", "sample in vec4 v;\n", true},
      {Fragment, "#version 420\n", "in sample vec4 v;\n", true},
      {Fragment, "#version 420\n", "in centroid vec4 v;\n", true},
      {TessControl, "#version 400\nlayout(vertices = 3) out;\n", "out patch vec4 p;\n", false},
      {TessControl, "#version 400\nlayout(vertices = 3) out;\n", "patch out vec4 p;\n", true},
      {TessControl, "#version 420\nlayout(vertices = 3) out;\n", "out patch vec4 p;\n", true},
      {Fragment, "#version 300 es\nprecision mediump float;\n", "in centroid vec4 v;\n", false},
      {Fragment, "#version 300 es\nprecision mediump float;\n", "centroid in vec4 v;\n", true},
      {Fragment, Es310, "in centroid vec4 v;\n", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Declaration + "void main() {}\n";
    EXPECT_EQ(accepted(Source, R.Kind), R.Accepted) << Source;
  }
}

// GLSL 1.10 to 1.30 section 3.6 reserve sampler2DRect and
// sampler2DRectShadow; they are types from 1.40 or with
// GL_ARB_texture_rectangle. The cube-map array samplers are types from
// GLSL 4.00 (section 4.1.7), GLSL ES 3.20, or with their extensions.
TEST_F(VersionGatesTest, RectangleAndCubeArraySamplers) {
  const char *const Rect = "#extension GL_ARB_texture_rectangle : require\n";
  const char *const CubeArray = "#extension GL_ARB_texture_cube_map_array : require\n";
  const char *const EsCubeArray = "#extension GL_EXT_texture_cube_map_array : require\n";
  const struct {
    const char *Version;
    const char *Extension;
    bool Accepted;
    const char *Types[4];
  } Rows[] = {
      {"#version 110\n", "", false, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 120\n", "", false, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 130\n", "", false, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 110\n", Rect, true, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 130\n", Rect, true, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 140\n", "", true, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 300 es\n", "", false, {"sampler2DRect", "sampler2DRectShadow"}},
      {"#version 150\n",
       "",
       false,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 330\n",
       "",
       false,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 330\n",
       CubeArray,
       true,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 400\n",
       "",
       true,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 310 es\n",
       "",
       false,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 310 es\n",
       EsCubeArray,
       true,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
      {"#version 320 es\n",
       "",
       true,
       {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"}},
  };
  for (const auto &R : Rows) {
    bool Es = std::string(R.Version).find(" es") != std::string::npos;
    for (const char *Type : R.Types) {
      if (!Type)
        continue;
      std::string Source = std::string(R.Version) + R.Extension +
                           (Es ? "precision mediump float;\nuniform highp " : "uniform ") + Type +
                           " s;\nvoid main() {}\n";
      EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
    }
  }
}

// An extension's words are types where it is enabled: a directive that
// disables it later leaves the earlier uses alone.
TEST_F(VersionGatesTest, ExtensionWordsWhereTheyAreEnabled) {
  const std::string Enable = "#extension GL_ARB_texture_rectangle : enable\n";
  const std::string Disable = "#extension GL_ARB_texture_rectangle : disable\n";
  const struct {
    std::string Body;
    bool Accepted;
  } Rows[] = {
      {Enable + "uniform sampler2DRect s;\n" + Disable, true},
      {Enable + "uniform sampler2DRect s;\n" + Disable + "uniform sampler2DRect t;\n", false},
      {Disable + Enable + "uniform sampler2DRectShadow s;\n", true},
  };
  for (const auto &R : Rows) {
    std::string Source = "#version 120\n" + R.Body + "void main() {}\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
}

// GLSL 1.20 adds gl_PointCoord (section 7.2) and transpose and outerProduct
// (section 8.5); GLSL 1.10 has none of them. GLSL ES has gl_PointCoord from
// 1.00 and the two matrix functions from 3.00.
TEST_F(VersionGatesTest, BuiltInsOfVersion120) {
  const struct {
    uint32_t Kind;
    const char *Head;
    const char *Use;
    bool Accepted;
  } Rows[] = {
      {Fragment, "#version 110\n", "vec2 p = gl_PointCoord;", false},
      {Fragment, "#version 120\n", "vec2 p = gl_PointCoord;", true},
      {Fragment, "#version 100\nprecision mediump float;\n", "vec2 p = gl_PointCoord;", true},
      {Vertex, "#version 110\n", "mat2 m = transpose(mat2(1.0));", false},
      {Fragment, "#version 110\n", "mat2 m = transpose(mat2(1.0));", false},
      {Vertex, "#version 120\n", "mat2 m = transpose(mat2(1.0));", true},
      {Vertex, "#version 110\n", "mat2 m = outerProduct(vec2(1.0), vec2(2.0));", false},
      {Vertex, "#version 120\n", "mat2 m = outerProduct(vec2(1.0), vec2(2.0));", true},
      {Vertex, "#version 100\n", "mat2 m = transpose(mat2(1.0));", false},
      {Vertex, "#version 300 es\n", "mat2 m = transpose(mat2(1.0));", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + "void main() { " + R.Use + " }\n";
    EXPECT_EQ(accepted(Source, R.Kind), R.Accepted) << Source;
  }
}

// GLSL 4.00 section 8.4 has packUnorm2x16, packUnorm4x8, packSnorm4x8 and
// their unpacks (GL_ARB_gpu_shader5 offers them earlier); packSnorm2x16,
// packHalf2x16 and their unpacks come with GLSL 4.20. GLSL ES 3.00 has the
// 2x16 functions, GLSL ES 3.10 the 4x8 ones.
TEST_F(VersionGatesTest, PackingFunctions) {
  const char *const Unorm2x16 = "uint p = packUnorm2x16(vec2(0.5)); vec2 u = unpackUnorm2x16(p);";
  const char *const Snorm2x16 = "uint p = packSnorm2x16(vec2(0.5)); vec2 u = unpackSnorm2x16(p);";
  const char *const Half2x16 = "uint p = packHalf2x16(vec2(0.5)); vec2 u = unpackHalf2x16(p);";
  const char *const Norm4x8 = "uint p = packUnorm4x8(vec4(0.5)) + packSnorm4x8(vec4(0.5)); "
                              "vec4 u = unpackUnorm4x8(p) + unpackSnorm4x8(p);";
  const char *const Gpu5 = "#version 330\n#extension GL_ARB_gpu_shader5 : require\n";
  const char *const Es300 = "#version 300 es\nprecision mediump float;\n";
  const Verdict Rows[] = {
      {"#version 330\n", Unorm2x16, false},
      {"#version 400\n", Unorm2x16, true},
      {Gpu5, Unorm2x16, true},
      {Es300, Unorm2x16, true},
      {"#version 330\n", Snorm2x16, false},
      {"#version 410\n", Snorm2x16, false},
      {"#version 420\n", Snorm2x16, true},
      {Gpu5, Snorm2x16, false},
      {Es300, Snorm2x16, true},
      {"#version 400\n", Half2x16, false},
      {"#version 410\n", Half2x16, false},
      {"#version 420\n", Half2x16, true},
      {Es300, Half2x16, true},
      {"#version 330\n", Norm4x8, false},
      {"#version 400\n", Norm4x8, true},
      {Gpu5, Norm4x8, true},
      {Es300, Norm4x8, false},
      {Es310, Norm4x8, true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + "void main() { " + R.Body + " }\n";
    EXPECT_EQ(accepted(Source, Fragment), R.Accepted) << Source;
  }
}

// GLSL 1.10 section 4.3.2: "Initializers for const declarations must be
// formed from literal values, other const variables (not including
// function call paramaters), or expressions of these." Built-in calls of
// constants join the constant expressions in GLSL 1.20 (section 4.3.3) and
// are there in GLSL ES 1.00.
TEST_F(VersionGatesTest, BuiltInCallsInConstantInitialisers) {
  const Verdict Rows[] = {
      {"#version 110\n", "const float c = sin(0.0);\nvoid main() {}\n", false},
      {"#version 110\n", "void main() { const float c = abs(-1.0); }\n", false},
      {"#version 110\n",
       "const float c = 1.0 + 2.0;\nconst vec2 v = vec2(c) * c;\n"
       "void main() {}\n",
       true},
      {"#version 110\n", "float g = sin(0.0);\nvoid main() { float l = max(1.0, 2.0); }\n", true},
      {"#version 120\n", "const float c = sin(0.0);\nvoid main() {}\n", true},
      {"#version 120\n", "float a[int(max(1.0, 2.0))];\nvoid main() {}\n", true},
      {"#version 100\n", "const float c = sin(0.0);\nvoid main() {}\n", true},
  };
  for (const auto &R : Rows) {
    std::string Source = std::string(R.Head) + R.Body;
    EXPECT_EQ(accepted(Source, Vertex), R.Accepted) << Source;
  }
}

} // namespace
} // namespace pxc
