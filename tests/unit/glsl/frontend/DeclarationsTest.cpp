// Declarations from source: qualifiers, type specifiers, variables and
// their redeclarations, array sizes, with the exact messages.
#include "glsl/frontend/sema/Declarations.h"
#include "ShaderUnits.h"
#include "SourceCompile.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Most tests here are tables: a row holds shader source, the stage and the expected log, and
// compile() runs it against the limits in Data. Tests of single functions instead build a
// ParseContext, tokens and types by hand and call the function directly. Data lives for one test
// and serves all its rows, so a limit changed at the start of a test applies to each row after it.
class DeclarationsTest : public ::testing::Test {
protected:
  // The limits are set after GLSLInitCompiler has succeeded. If the assertion fails, the test body
  // is skipped, though TearDown still runs.
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    // The tables rely on these numbers: 32 appears in the MAX_PATCH_VERTICES message, and 8 is why
    // gl_TexCoord[4] passes while gl_TexCoord[40] fails, and why gl_ClipDistance accepts the
    // constant index 7 but not 8.
    Data.builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES] = 32;
    Data.builtInLimits[GLSL_LIMIT_MAX_TEXTURE_COORDS] = 8;
    Data.builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 8;
    Data.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = 8;
    // A GLSL ES driver's defaults: the fragment stage has no float one.
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_FLOAT] = 3;
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_INT] = 3;
    // With a fragment default for int but none for float, an ES fragment shader that declares a
    // float without a precision statement is refused. The Variables test expects exactly that
    // message, so adding a float default here would break it.
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_INT] = 2;
  }
  void TearDown() override { GLSLShutDownCompiler(&Data); }

  // The log of a compile-only compile of the units as the stage.
  std::string compile(const std::vector<std::string> &Units, uint32_t Kind) {
    // Each string is one shader of the same program. Table rows pass a single unit, while the
    // tests of globals shared between shaders pass two.
    return compileOnlyLog(Data, Units, Kind);
  }

  // One compile and its whole expected log. Besides the stages named below, rows also use 3 for
  // geometry and 5 for tessellation evaluation shaders.
  struct Row {
    uint32_t Kind; // 0 vertex, 1 fragment, 4 tessellation control
    std::string Source;
    std::string Messages; // empty: accepted
  };
  // The log is compared whole, so an additional message, a different order or a changed line
  // number fails the row. An empty Messages therefore demands a silent compile. EXPECT_EQ lets the
  // remaining rows run after a failure, and the source is printed to identify the row.
  void check(const std::vector<Row> &Rows) {
    for (const Row &R : Rows)
      EXPECT_EQ(compile({R.Source}, R.Kind), R.Messages) << R.Source;
  }

  GLSLCompilerData Data;
};

const char *const DeclMain = "void main() { }\n";
const char *const PixelLocal = "#version 300 es\n"
                               "#extension GL_EXT_shader_pixel_local_storage : require\n"
                               "precision mediump float;\n";

// The same declaration is compiled at 410 and at 420, where the order of qualifiers becomes free.
// Only the order is relaxed: const with out stays refused at 420.
TEST_F(DeclarationsTest, QualifierOrderAndCount) {
  // In `highp invariant out` at 410 both later qualifiers are misplaced, since each should stand
  // before the precision, so two errors are expected in source order. A second interpolation
  // qualifier is reported at the second word: `flat smooth` names smooth.
  check({
      // const and in as parameter qualifiers: in order before 420, either
      // order from 420; no other pair.
      {1, std::string("#version 410\nfloat f(const in float x);\n") + DeclMain, ""},
      {1, std::string("#version 410\nfloat f(in const float x);\n") + DeclMain,
       "ERROR: 0:2: 'const' : const must be in front of in\n"},
      {1, std::string("#version 420\nfloat f(in const float x);\n") + DeclMain, ""},
      {1, std::string("#version 420\nfloat f(const out float x);\n") + DeclMain,
       "ERROR: 0:2: 'out' : only const and in can be combined\n"},
      {0, std::string("#version 410\nhighp invariant out vec4 v;\n") + DeclMain,
       "ERROR: 0:2: 'invariant' : invariant qualification is in wrong place\n"
       "ERROR: 0:2: 'out' : storage qualifier is in wrong place\n"},
      {0, std::string("#version 420\nhighp invariant out vec4 v;\n") + DeclMain, ""},
      {1, std::string("#version 410\nflat smooth in vec4 v;\n") + DeclMain,
       "ERROR: 0:2: 'smooth' : at most one interpolation qualifier is allowed\n"},
  });
}

// A refused entry gets its own message, and if the list then has no valid entry left, a second
// message for the layout as a whole follows. That is why layout(foo, bar) gives three errors, two
// for the names and one for the list. Location 0 is accepted and -1 is refused.
TEST_F(DeclarationsTest, LayoutQualifiers) {
  // The upper bound is tested from both literal kinds: 4294967295 and 2147483648u both fit in 32
  // bits but exceed 2147483647, so they reach the range check. 4294967296 fails earlier, as a
  // literal, and no layout message follows. Names match in any letter case on desktop, so LOCATION
  // works at 410 but is unknown in 310 es.
  check({
      {1,
       std::string("#version 410\nlayout(location = 0) layout(index = 0) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'multiple layout qualifiers' : requires GLSL version 420 or "
       "extension GL_ARB_shading_language_420pack.\n"},
      {1,
       std::string("#version 410\n#extension GL_ARB_shading_language_420pack : enable\n"
                   "layout(location = 0) layout(index = 0) out vec4 c;\n") +
           DeclMain,
       ""},
      {1, std::string("#version 410\nlayout(location = -1) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'location' : layout qualifier must be > 0\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(foo, bar) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'foo' : unrecognised layout qualifier id\n"
       "ERROR: 0:2: 'bar' : unrecognised layout qualifier id\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(LOCATION = 0) out vec4 c;\n") + DeclMain, ""},
      {1, std::string("#version 310 es\nlayout(LOCATION = 0) out highp vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'LOCATION' : unrecognised layout qualifier id\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(location) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'location' : layout qualifier requires an integer constant\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(std140 = 1) uniform float u;\n") + DeclMain,
       "ERROR: 0:2: 'std140' : layout qualifier does not accept a value\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      // Values beyond 31 bits are refused, never wrapped; a literal beyond
      // 32 bits is no integer constant at all.
      {1, std::string("#version 410\nlayout(location = 4294967295) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'location' : layout qualifier value is larger than 2147483647\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(location = 2147483648u) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: 'location' : layout qualifier value is larger than 2147483647\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"},
      {1, std::string("#version 410\nlayout(location = 4294967296) out vec4 c;\n") + DeclMain,
       "ERROR: 0:2: Invalid constantinternal errors\n"},
  });
}

// GLSL 4.40 section 4.4 (and GL_ARB_enhanced_layouts, here on 430): a
// layout value is a constant integer expression; before, an integer
// literal.
TEST_F(DeclarationsTest, LayoutValuesAreConstantExpressions) {
  // The text starts with the closing quote of the qualifier's name, so a row writes \"'location\"
  // in front of it to complete the message.
  const std::string NotLiteral =
      "' : a layout qualifier value other than a literal requires GLSL version 440 or "
      "extension GL_ARB_enhanced_layouts\n";
  const std::string Enhanced = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n";
  // Builds the message that follows when the only entry of the list was refused. The line is
  // passed as text because it is pasted straight into the string.
  auto NoValidId = [](const char *Line) {
    return std::string("ERROR: 0:") + Line + ": 'layout' : there is no valid layout qualifier id\n";
  };
  // The accepted values work out as start + 1 = 1, b[0] + b.length() = 3 + 2 = 5 and v.y - v.x = 5
  // - 2 = 3. On the refused side, k - 3 is -1, and 2u * 1500000000u is 3000000000, which still
  // fits an unsigned 32-bit value but is above 2147483647. So the limits apply to the value of the
  // expression, not to its literals.
  check({
      {1,
       Enhanced +
           std::string("const int start = 0;\n"
                       "layout(location = start + 1) out vec4 c;\n") +
           DeclMain,
       ""},
      {1,
       std::string("#version 410\n#extension GL_ARB_enhanced_layouts : require\n"
                   "const int start = 0;\nlayout(location = 0, index = start + 1) out vec4 c;\n") +
           DeclMain,
       ""},
      // Constant array elements, length() and swizzles.
      {1,
       Enhanced +
           std::string("const int b[2] = int[2](3, 4);\n"
                       "layout(location = b[0] + b.length()) out vec4 c;\n") +
           DeclMain,
       ""},
      {1,
       Enhanced +
           std::string("const ivec2 v = ivec2(2, 5);\n"
                       "layout(location = v.y - v.x) out vec4 c;\n") +
           DeclMain,
       ""},
      {1,
       std::string("#version 410\nconst int start = 0;\n"
                   "layout(location = start + 1) out vec4 c;\n") +
           DeclMain,
       "ERROR: 0:3: 'location" + NotLiteral + NoValidId("3")},
      {1,
       std::string("#version 310 es\nconst int start = 0;\n"
                   "layout(location = start) out highp vec4 c;\n") +
           DeclMain,
       "ERROR: 0:3: 'location" + NotLiteral + NoValidId("3")},
      // Values of other types, not constant, negative or too large.
      {1,
       Enhanced + std::string("const float f = 1.0;\nlayout(location = f) out vec4 c;\n") +
           DeclMain,
       "ERROR: 0:4: 'location' : layout qualifier requires an integer constant\n" + NoValidId("4")},
      {1, Enhanced + std::string("uniform int u;\nlayout(location = u) out vec4 c;\n") + DeclMain,
       "ERROR: 0:4: 'location' : layout qualifier requires an integer constant\n" + NoValidId("4")},
      {1,
       Enhanced + std::string("const int k = 2;\nlayout(location = k - 3) out vec4 c;\n") +
           DeclMain,
       "ERROR: 0:4: 'location' : layout qualifier must be > 0\n" + NoValidId("4")},
      {1,
       Enhanced +
           std::string("const uint k = 2u;\n"
                       "layout(location = k * 1500000000u) out vec4 c;\n") +
           DeclMain,
       "ERROR: 0:4: 'location' : layout qualifier value is larger than 2147483647\n" +
           NoValidId("4")},
  });
}

// GLSL 4.00 section 4.3.4: fragment inputs of double-based types are
// flat, as members of structs and blocks too.
TEST_F(DeclarationsTest, DoubleFragmentInputsAreFlat) {
  const std::string NotFlat = "double varyings must have flat interpolation qualifier\n";
  // Accepted tells which of two comparisons the loop makes; the message is the same for the
  // refused rows, so it is not stored per row.
  struct {
    const char *Declarations;
    bool Accepted;
  } Rows[] = {
      {"in double d;\n", false},
      {"flat in double d;\n", true},
      {"in dvec2 d[2];\n", false},
      {"struct S { float f; double d; };\nin S s;\n", false},
      {"struct S { float f; double d; };\nflat in S s;\n", true},
      {"struct T { dmat2 m; };\nstruct S { T t; };\nin S s;\n", false},
      {"struct S { float f; double d; };\nin S s[2];\n", false},
      {"in B { float f; double d; } b;\n", false},
      {"in B { float f; flat double d; } b;\n", true},
      {"in B { float f; vec2 v; } b;\n", true},
  };
  for (const auto &R : Rows) {
    std::string Log = compile({std::string("#version 400\n") + R.Declarations + DeclMain}, 1);
    // An accepted row needs an empty log. For a refused one it is enough that the message occurs
    // somewhere, so its line number, which differs between rows with and without a struct, need
    // not be spelled out.
    if (R.Accepted)
      EXPECT_EQ(Log, "") << R.Declarations;
    else
      EXPECT_NE(Log.find(NotFlat), std::string::npos) << R.Declarations << Log;
  }
  // A vertex output may interpolate a double; the fragment input decides.
  EXPECT_EQ(compile({std::string("#version 400\nout double d;\n") + DeclMain}, 0), "");
}

// GLSL 4.30 section 5.4.4: each argument of an array constructor is an
// element, of the element type or one that converts to it implicitly.
TEST_F(DeclarationsTest, ArrayConstructorElementTypes) {
  const std::string Refused =
      "'constructor' : array constructor argument does not convert to the element type\n";
  // The conversions go one way only. An int or uint argument becomes a float and an int becomes a
  // uint, but uint to int, float to int and bool to float are refused, as is int to bool. The ES
  // rows carry a precision statement in Version, so that the float array itself is legal and the
  // int argument is what decides.
  struct {
    const char *Version;
    const char *Initialiser;
    bool Accepted;
  } Rows[] = {
      {"#version 430\n", "float a[2] = float[2](1, 2u);", true},
      {"#version 430\n", "double a[2] = double[2](1.0, 2);", true},
      {"#version 430\n", "vec2 a[1] = vec2[1](vec2(1.0));", true},
      {"#version 430\n", "float b[2][1] = float[2][1](float[1](1.0), float[1](2));", true},
      {"#version 430\n", "int a[2] = int[2](1, 2.0);", false},
      {"#version 430\n", "bool a[2] = bool[2](true, 1);", false},
      {"#version 430\n", "float a[2] = float[2](1.0, false);", false},
      {"#version 430\n", "uint a[1] = uint[1](1);", true},
      {"#version 430\n", "int a[1] = int[1](1u);", false},
      {"#version 430\n", "vec2 a[1] = vec2[1](1.0, 2.0);", false},
      {"#version 430\n", "vec2 a[1] = vec2[1](vec3(1.0));", false},
      // GLSL ES 3.00 has no implicit conversions.
      {"#version 300 es\nprecision mediump float;\n", "float a[2] = float[2](1.0, 2.0);", true},
      {"#version 300 es\nprecision mediump float;\n", "float a[2] = float[2](1.0, 2);", false},
  };
  for (const auto &R : Rows) {
    // The declaration is placed inside main on the same line, so the array is a local with an
    // initialiser and the constructor is checked as an ordinary expression.
    std::string Source = std::string(R.Version) + "void main() { " + R.Initialiser + " }\n";
    std::string Log = compile({Source}, 1);
    if (R.Accepted)
      EXPECT_EQ(Log, "") << Source;
    else
      EXPECT_NE(Log.find(Refused), std::string::npos) << Source << Log;
  }
}

// GLSL 4.30 section 4.4.1 (and GLSL ES 3.10 section 4.4.1): two inputs,
// or two outputs, of one shader that take a location in common are a
// compile-time error; arrays, structs, matrices and double vectors of
// three or four components take several. Fragment outputs of different
// blend indices do not collide; desktop vertex inputs may alias.
TEST_F(DeclarationsTest, ExplicitLocationsOverlap) {
  // The fixture's SetUp does not set this limit, and the uniform rows place variables by explicit
  // location.
  Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS] = 1024;
  // The geometry rows declare max_vertices = 1 and depend on this limit, which SetUp leaves alone
  // as well.
  Data.builtInLimits[23] = 256; // geometry output vertices
  const char *Es = "#version 320 es\nprecision mediump float;\n";
  // A dmat3 takes 3 columns of 2 locations each: from 0 it fills 0 to 5, so a variable at 5
  // collides and one at 6 does not. The struct S takes 1 for the vec4, 2 for the mat2 and 2 for
  // float[2], together 0 to 4. A dvec4 output takes 2 locations, a dvec2 only 1. As a desktop
  // vertex input the dvec4 may overlap, because inputs may alias there.
  struct {
    uint32_t Kind;
    // In the block rows a member without a location continues after the one before it. With the
    // block at 0 and b moved to 4, the next member d lands on 5, so a variable at 5 collides and
    // one at 6 passes. An explicit member location may also go backwards, as in the block with a
    // at 3 and b at 0.
    std::string Source;
    int Shared; // the location reported, -1: accepted
  } Rows[] = {
      {1, "#version 330\nlayout(location = 0) out vec4 a;\nlayout(location = 1) out vec4 b;\n", -1},
      {1, "#version 330\nlayout(location = 0) out vec4 a;\nlayout(location = 0) out vec4 b;\n", 0},
      {1, "#version 330\nlayout(location = 1) out vec4 a[2];\nlayout(location = 2) out vec4 b;\n",
       2},
      {1, "#version 330\nlayout(location = 0) out vec4 a[2];\nlayout(location = 2) out vec4 b;\n",
       -1},
      {1,
       "#version 330\nlayout(location = 0, index = 0) out vec4 a;\n"
       "layout(location = 0, index = 1) out vec4 b;\n",
       -1},
      {1,
       "#version 330\nlayout(location = 0, index = 1) out vec4 a;\n"
       "layout(location = 0, index = 1) out vec4 b;\n",
       0},
      {1, "#version 410\nlayout(location = 2) in vec4 a;\nlayout(location = 2) in vec4 b;\n", 2},
      {1, "#version 410\nlayout(location = 2) in vec4 a;\nlayout(location = 2) out vec4 b;\n", -1},
      {0, "#version 330\nlayout(location = 0) in vec4 a;\nlayout(location = 0) in vec4 b;\n", -1},
      {0, "#version 300 es\nlayout(location = 0) in vec4 a;\nlayout(location = 0) in vec4 b;\n", 0},
      {0, "#version 410\nlayout(location = 0) in dvec4 a;\nlayout(location = 1) in vec4 b;\n", -1},
      {0, "#version 410\nlayout(location = 0) out dvec4 a;\nlayout(location = 1) out vec4 b;\n", 1},
      {0, "#version 410\nlayout(location = 0) out dvec2 a;\nlayout(location = 1) out vec4 b;\n",
       -1},
      {0, "#version 410\nlayout(location = 0) out dmat3 a;\nlayout(location = 5) out vec4 b;\n", 5},
      {0, "#version 410\nlayout(location = 0) out dmat3 a;\nlayout(location = 6) out vec4 b;\n",
       -1},
      {0, "#version 410\nlayout(location = 0) out mat3 a;\nlayout(location = 2) out vec4 b;\n", 2},
      {0,
       "#version 410\nstruct S { vec4 x; mat2 m; float f[2]; };\nlayout(location = 0) out S s;\n"
       "layout(location = 4) out vec4 b;\n",
       4},
      {0,
       "#version 410\nstruct S { vec4 x; mat2 m; float f[2]; };\nlayout(location = 0) out S s;\n"
       "layout(location = 5) out vec4 b;\n",
       -1},
      // A per-vertex array's outer dimension takes no locations.
      {3,
       "#version 410\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "layout(location = 0) in vec4 a[];\nlayout(location = 1) in vec4 b[];\n",
       -1},
      {4,
       "#version 410\nlayout(vertices = 3) out;\nlayout(location = 0) out vec4 a[];\n"
       "layout(location = 1) out vec4 b[];\n",
       -1},
      {1,
       std::string(Es) + "layout(location = 0) out vec4 a[2];\nlayout(location = 1) out vec4 b;\n",
       1},
      // Blocks: members follow the block's location or the member before.
      {0,
       std::string(Es) + "layout(location = 0) out B { vec4 a; vec4 b; } blk;\n"
                         "layout(location = 1) out vec4 c;\n",
       1},
      {0,
       std::string(Es) + "layout(location = 0) out B { vec4 a; vec4 b; } blk;\n"
                         "layout(location = 2) out vec4 c;\n",
       -1},
      {0,
       std::string(Es) + "out B { layout(location = 3) vec4 a; layout(location = 0) vec4 b; };\n"
                         "layout(location = 3) out vec4 c;\n",
       3},
      {0,
       std::string(Es) + "out B { layout(location = 3) vec4 a; layout(location = 3) vec4 b; };\n",
       3},
      {0,
       std::string(Es) + "layout(location = 0) out B { vec4 a; layout(location = 4) vec4 b; "
                         "vec4 d; };\nlayout(location = 5) out vec4 c;\n",
       5},
      {0,
       std::string(Es) + "layout(location = 0) out B { vec4 a; layout(location = 4) vec4 b; "
                         "vec4 d; };\nlayout(location = 6) out vec4 c;\n",
       -1},
      {3,
       std::string(Es) + "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                         "layout(location = 0) in B { vec4 a; vec4 b; } blk[];\n"
                         "layout(location = 1) in vec4 c[];\n",
       1},
      // Uniforms: one location per element.
      {0,
       "#version 430\nlayout(location = 0) uniform vec4 a[2];\n"
       "layout(location = 1) uniform vec4 b;\n",
       1},
      {0,
       "#version 430\nlayout(location = 0) uniform vec4 a[2];\n"
       "layout(location = 2) uniform vec4 b;\n",
       -1},
      {1,
       "#version 430\nlayout(location = 0) uniform sampler2D t;\n"
       "layout(location = 0) uniform vec4 c;\n",
       0},
      {1,
       std::string(Es) + "layout(location = 0) uniform vec4 a;\n"
                         "layout(location = 0) uniform vec4 b;\n",
       0},
      // GLSL 4.30 section 4.4.3: each member of a struct uniform is a
      // uniform of its own with the next location.
      {0,
       "#version 430\nstruct S { vec4 a; vec4 b; };\nlayout(location = 0) uniform S s;\n"
       "layout(location = 1) uniform vec4 c;\n",
       1},
      {0,
       "#version 430\nstruct S { vec4 a; vec4 b; };\nlayout(location = 0) uniform S s;\n"
       "layout(location = 2) uniform vec4 c;\n",
       -1},
  };
  for (const auto &R : Rows) {
    std::string Source = R.Source + "void main() {}\n";
    std::string Log = compile({Source}, R.Kind);
    // A negative Shared stands for no collision, since 0 is a location that can be reported.
    if (R.Shared < 0) {
      EXPECT_EQ(Log, "") << Source;
      continue;
    }
    // Only the start of the message is built, up to the number. The position and whatever follows
    // the number are left out of the comparison.
    std::string Expected = "'location' : overlapping use of location " + std::to_string(R.Shared);
    EXPECT_NE(Log.find(Expected), std::string::npos) << Source << Log;
  }
}

// GLSL 4.40 section 4.4.1: variables that share a location collide only
// where their components meet. A vector, or a matrix column, takes its
// components from its component on (0 without one), two for each double;
// a double vector of three or four components fills its first location
// and takes the low components of the second. Section 4.4.2: fragment
// outputs sharing a location must have the same basic type. (The
// declarations with a component are also refused as unsupported; the
// overlap is counted all the same.)
TEST_F(DeclarationsTest, SharedLocationsCollideOnlyWhereComponentsMeet) {
  const std::string Enhanced = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  const std::string Overlap = "'location' : overlapping use of location ";
  const std::string SameType =
      "'location' : fragment outputs sharing the same location must be the same basic type ";
  // For dvec3 d[2] at location 1, the first element fills location 1 and components 0 and 1 of
  // location 2; the second does the same at 3 and 4. So component 3 of location 4 and components 2
  // and 3 of location 2 are free, but component 1 of location 4 is taken. A mat2 at 5 puts its
  // second column in components 0 and 1 of location 6.
  struct {
    uint32_t Kind;
    std::string Declarations;
    // The number at the end is the location where the clash is found, which need not be where
    // either variable starts: dvec4 at 0 is reported at 1, its second location.
    std::string Expected; // "": neither message
  } Rows[] = {
      {0, "layout(location = 0) out float a;\nlayout(location = 0, component = 1) out float b;\n",
       ""},
      {0, "layout(location = 0) out vec2 a;\nlayout(location = 0, component = 1) out float b;\n",
       Overlap + "0"},
      {0, "layout(location = 0) out float a;\nlayout(location = 0, component = 1) out vec3 b;\n",
       ""},
      {0,
       "layout(location = 0, component = 1) out vec3 a;\n"
       "layout(location = 0, component = 3) out float b;\n",
       Overlap + "0"},
      {0, "layout(location = 2, component = 3) out float a[3];\nlayout(location = 3) out vec3 b;\n",
       ""},
      {0, "layout(location = 2, component = 3) out float a[3];\nlayout(location = 3) out vec4 b;\n",
       Overlap + "3"},
      {0,
       "layout(location = 1) out dvec3 d[2];\nlayout(location = 4, component = 3) out float a;\n"
       "layout(location = 2, component = 2) out vec2 b;\n",
       ""},
      {0,
       "layout(location = 1) out dvec3 d[2];\nlayout(location = 4, component = 1) out float a;\n",
       Overlap + "4"},
      {0, "layout(location = 0) out dvec4 d;\nlayout(location = 1, component = 3) out float a;\n",
       Overlap + "1"},
      {0, "layout(location = 0) out vec2 a;\nlayout(location = 0, component = 2) out double d;\n",
       ""},
      {0,
       "layout(location = 0, component = 2) out double d;\n"
       "layout(location = 0, component = 3) out float a;\n",
       Overlap + "0"},
      {0, "layout(location = 5) out mat2 m;\nlayout(location = 6, component = 2) out vec2 a;\n",
       ""},
      {0, "layout(location = 5) out mat2 m;\nlayout(location = 6, component = 1) out float a;\n",
       Overlap + "6"},
      {0,
       "out B {\n  layout(location = 0) float a;\n  layout(location = 0, component = 1) float b;\n"
       "};\n",
       ""},
      {0,
       "out B {\n  layout(location = 0) vec2 a;\n  layout(location = 0, component = 1) float b;\n"
       "};\n",
       Overlap + "0"},
      {1,
       "layout(location = 0) flat in int a;\n"
       "layout(location = 0, component = 1) flat in ivec2 b;\n",
       ""},
      {1,
       "layout(location = 0) flat in ivec2 a;\n"
       "layout(location = 0, component = 1) flat in int b;\n",
       Overlap + "0"},
      {1, "layout(location = 0) out float a;\nlayout(location = 0, component = 1) out vec3 b;\n",
       ""},
      {1, "layout(location = 0) out float a;\nlayout(location = 0, component = 1) out int b;\n",
       SameType + "0"},
      {1,
       "layout(location = 0, index = 1) out float a;\n"
       "layout(location = 0, component = 1) out int b;\n",
       ""},
  };
  for (const auto &R : Rows) {
    std::string Source = Enhanced + R.Declarations + "void main() {}\n";
    std::string Log = compile({Source}, R.Kind);
    // An empty expectation rules out just these two messages. The log is searched instead of
    // compared whole, so other messages do not decide the row.
    if (R.Expected.empty()) {
      EXPECT_EQ(Log.find(Overlap), std::string::npos) << Source << Log;
      EXPECT_EQ(Log.find(SameType), std::string::npos) << Source << Log;
    } else {
      // The newline fixes the end of the number, so that an expected location 1 is not satisfied
      // by a message about location 10.
      EXPECT_NE(Log.find(R.Expected + "\n"), std::string::npos) << Source << Log;
    }
  }
}

// GLSL 4.40 section 4.4.1 (location aliasing): variables at disjoint
// components of a location must agree on the basic type and on the
// interpolation and auxiliary qualifiers (glslangValidator checks this
// only for fragment outputs). They share the location's register here:
// the elements of an array and the columns of a matrix at a component of
// their own take a location each and may share them, while those of any
// other array, matrix or block (stored in consecutive words) share none of
// their locations with a variable at a component, in either order: that
// form is refused as unsupported.
TEST_F(DeclarationsTest, SharedLocationsAgreeOnTypeAndInterpolation) {
  const std::string Enhanced = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  // The three texts are kept apart from the location number, because Unsupported has none while
  // the other two end with it.
  const std::string Type = "'location' : variables sharing the same location must be the same "
                           "basic type ";
  const std::string Interpolation = "'location' : variables sharing the same location must have "
                                    "the same interpolation and auxiliary qualification ";
  const std::string Unsupported = "'component' : layout qualifier is not supported";
  // float x[2] at location 3 covers 3 and 4. Beside y at location 4, component 1, it is refused
  // when it has no component and accepted when it says component = 0, although 0 is also the
  // default: the explicit qualifier changes how the array is laid out. With y at 5, past the
  // array, the question does not arise. The pairs with swapped declarations make sure that the
  // result does not depend on order.
  struct {
    uint32_t Kind;
    // A double keeps its type in the second location too: dvec3 at 0 leaves components 2 and 3 of
    // location 1 free, where a double is accepted and a float is a type mismatch. Fragment inputs
    // are the exception to the layout rule: x[2] without a component may stand beside y there, but
    // a flat int as y is still a type mismatch.
    std::string Declarations;
    std::string Expected; // "": none of the three messages
  } Rows[] = {
      {0, "layout(location = 0) out float a;\nlayout(location = 0, component = 1) out float b;\n",
       ""},
      {0, "layout(location = 0) out int a;\nlayout(location = 0, component = 1) out float b;\n",
       Type + "0"},
      {0, "layout(location = 1) out vec2 a;\nlayout(location = 1, component = 2) out uvec2 b;\n",
       Type + "1"},
      {0, "layout(location = 0) out dvec3 d;\nlayout(location = 1, component = 2) out float a;\n",
       Type + "1"},
      {0, "layout(location = 0) out dvec3 d;\nlayout(location = 1, component = 2) out double a;\n",
       ""},
      {1,
       "layout(location = 2) flat in int a;\nlayout(location = 2, component = 1) flat in int b;\n",
       ""},
      {1,
       "layout(location = 2) flat in float a;\nlayout(location = 2, component = 1) in float b;\n",
       Interpolation + "2"},
      {1,
       "layout(location = 2) centroid in float a;\n"
       "layout(location = 2, component = 1) sample in float b;\n",
       Interpolation + "2"},
      {0,
       "layout(location = 2) invariant out float a;\n"
       "layout(location = 2, component = 1) out float b;\n",
       ""},
      // An array or matrix without a component beside a variable at one,
      // declared before it or after: a stage after this one declaring it
      // alone lays it packed.
      {0,
       "layout(location = 3) out float x[2];\nlayout(location = 4, component = 1) out float y;\n",
       Unsupported},
      {0,
       "layout(location = 4, component = 1) out float y;\nlayout(location = 3) out float x[2];\n",
       Unsupported},
      {0,
       "layout(location = 3, component = 0) out float x[2];\n"
       "layout(location = 4, component = 1) out float y;\n",
       ""},
      {0,
       "layout(location = 4, component = 1) out float y;\n"
       "layout(location = 3, component = 0) out float x[2];\n",
       ""},
      {0,
       "layout(location = 3) out float x[2];\nlayout(location = 5, component = 1) out float y;\n",
       ""},
      {0,
       "layout(location = 1) out B { vec2 m; vec2 n; } b;\n"
       "layout(location = 2, component = 2) out vec2 z;\n",
       Unsupported},
      {0, "layout(location = 0) out mat2 m;\nlayout(location = 1, component = 2) out vec2 x;\n",
       Unsupported},
      {0, "layout(location = 1, component = 2) out vec2 x;\nlayout(location = 0) out mat2 m;\n",
       Unsupported},
      {0, "layout(location = 0) out mat2 m;\nlayout(location = 1, component = 2) out ivec2 x;\n",
       Type + "1"},
      {0,
       "layout(location = 0, component = 0) out vec2 a[2];\n"
       "layout(location = 1, component = 2) out ivec2 x;\n",
       Type + "1"},
      {0,
       "layout(location = 0, component = 2) out vec2 a[2];\n"
       "layout(location = 1) flat out vec2 b;\n",
       Interpolation + "1"},
      {0, "layout(location = 0) out mat2 m;\nlayout(location = 2, component = 2) out vec2 x;\n",
       ""},
      // A fragment input array is read a location per element.
      {1, "layout(location = 0) in float x[2];\nlayout(location = 1, component = 1) in float y;\n",
       ""},
      {1, "layout(location = 1, component = 2) in vec2 y;\nlayout(location = 0) in mat2 m;\n", ""},
      {1,
       "layout(location = 0) in float x[2];\nlayout(location = 1, component = 1) flat in int y;\n",
       Type + "1"},
      {1,
       "layout(location = 0, component = 0) in float x[2];\n"
       "layout(location = 1, component = 1) in float y;\n",
       ""},
  };
  for (const auto &R : Rows) {
    std::string Source = Enhanced + R.Declarations + "void main() {}\n";
    std::string Log = compile({Source}, R.Kind);
    // All three messages have to be absent, so a row meant to pass cannot succeed by being refused
    // for one of the other two reasons.
    if (R.Expected.empty()) {
      EXPECT_EQ(Log.find(Type), std::string::npos) << Source << Log;
      EXPECT_EQ(Log.find(Interpolation), std::string::npos) << Source << Log;
      EXPECT_EQ(Log.find(Unsupported), std::string::npos) << Source << Log;
    } else {
      // Only the named message is looked for. A row that breaks two rules, such as a mat2 without
      // a component beside an ivec2, therefore states which of them must be reported and leaves
      // the other open.
      EXPECT_NE(Log.find(R.Expected), std::string::npos) << Source << Log;
    }
  }
}

// The same declaration can be legal in one stage and refused in another: `patch out` passes as
// tessellation control (4) and fails as vertex (0).
TEST_F(DeclarationsTest, StorageByStage) {
  check({
      {4, std::string("#version 400\npatch out vec4 p;\n") + DeclMain, ""},
      {0, std::string("#version 400\npatch out vec4 p;\n") + DeclMain,
       "ERROR: 0:2: Patch are invalid for current shader\n"},
      {0, std::string("#version 430\nshared float s;\n") + DeclMain,
       "ERROR: 0:2: shared variable invalid in non-compute shader\n"},
      {1, std::string("#version 110\nattribute vec4 a;\n") + DeclMain,
       "ERROR: 0:2: 'vertex in/attribute' : supported in vertex shaders only\n"},
      {1, std::string("#version 410\nconst in float c = 1.0;\n") + DeclMain,
       "ERROR: 0:2: 'const' : const + in can only be used for function parameter "
       "declaration\n"},
      {1, std::string("#version 410\nflat float f;\n") + DeclMain,
       "ERROR: 0:2: 'flat' : non varyings cannot have varying modifier qualifiers\n"},
      // One pixel-local-storage input and one output per shader.
      {1,
       std::string(PixelLocal) +
           "__pixel_local_inEXT A { highp uint a; } a;\n"
           "__pixel_local_inEXT B { highp uint b; } b;\n" +
           DeclMain,
       "ERROR: 0:5: multiple input pixel local storage interface blocks found\n"},
      {1,
       std::string(PixelLocal) +
           "__pixel_localEXT A { highp uint a; } a;\n"
           "__pixel_local_outEXT B { highp uint b; } b;\n" +
           DeclMain,
       "ERROR: 0:5: multiple output pixel local storage interface blocks found\n"},
      {0, std::string(PixelLocal) + "__pixel_local_inEXT A { highp uint a; } a;\n" + DeclMain,
       "ERROR: 0:4: pixel local storage variable invalid in non-fragment shader\n"},
  });
}

// Many of these rules depend on the language. Declaring a uniform twice in one shader is refused
// in both, but with different messages for 330 and 300 es, and an integer vertex output needs no
// flat at 330 while an ES fragment input does.
TEST_F(DeclarationsTest, Variables) {
  // The names lie on either side of the limit: 1024 characters are still accepted and 1025 are one
  // too many.
  std::string Long1024(1024, 'a'), Long1025(1025, 'a');
  // For the long name the expected message is cut to 399 characters after the position. That
  // leaves the opening quote and 398 letters, so neither the explanation nor the final newline
  // survives. The expectation is built with substr to keep this exact.
  check({
      // Integer varyings are flat in ES; a desktop vertex output need not be.
      {1, std::string("#version 300 es\nin ivec2 a;\n") + DeclMain,
       "ERROR: 0:2: integer varyings must have flat interpolation qualifier\n"},
      {1, std::string("#version 300 es\nflat in ivec2 a;\n") + DeclMain, ""},
      {0, std::string("#version 330\nout ivec2 a;\n") + DeclMain, ""},
      {1, "#version 330\nfloat " + Long1024 + ";\n" + DeclMain, ""},
      // The log keeps the first 399 characters of a message.
      {1, "#version 330\nfloat " + Long1025 + ";\n" + DeclMain,
       "ERROR: 0:2: " +
           ("'" + Long1025 + "' : identifiers cannot be more than 1024 characters in length\n")
               .substr(0, 399)},
      {1, std::string("#version 330\nfloat a__b;\n") + DeclMain,
       "ERROR: 0:2: 'a__b' : identifiers cannot contain two consecutive underscores\n"},
      {1, std::string("#version 330\nfloat gl_Mine;\n") + DeclMain,
       "ERROR: 0:2: 'gl_' : reserved built-in name\n"},
      // ES fragment shaders state their float precision.
      {1, std::string("#version 300 es\nfloat f;\n") + DeclMain,
       "ERROR: 0:2: 'float' : No precision defined for this type\n"},
      {1, std::string("#version 300 es\nprecision mediump float;\nfloat f;\n") + DeclMain, ""},
      {1, std::string("#version 330\nconst float c;\n") + DeclMain,
       "ERROR: 0:2: 'c' : variables with qualifier 'const' must be initialized\n"},
      {1, std::string("#version 330\nuniform float u;\nuniform float u;\n") + DeclMain,
       "ERROR: 0:3: 'u' : can only be redeclared in different shaders\n"},
      {1,
       std::string("#version 300 es\nuniform highp float u;\nuniform highp float u;\n") + DeclMain,
       "ERROR: 0:3: 'u' : redefinition\n"},
      {1, std::string("#version 330\nvoid v;\n") + DeclMain,
       "ERROR: 0:2: 'v' : illegal use of type 'void'\n"},
      {1, std::string("#version 330\nprecision highp vec4;\n") + DeclMain,
       "ERROR: 0:2: 'vec4' : default precision modifier type can only be float, int or "
       "sampler\n"},
      {1, std::string("#version 330\nuniform u;\n") + DeclMain,
       "ERROR: 0:2: Non invariant qualifier cannot be followed by identifier "
       "directly\n"},
  });
  // The same global in two shaders of one program: equal, or refused.
  EXPECT_EQ(compile({std::string("#version 330\nuniform float u;\n") + DeclMain,
                     "#version 330\nuniform float u;\n"},
                    1),
            "");
  EXPECT_EQ(compile({std::string("#version 330\nuniform float u;\n") + DeclMain,
                     "#version 330\nuniform int u;\n"},
                    1),
            "ERROR: 0:2: 'u' : cannot be redeclared with a different type\n");
}

// Bools are refused as vertex inputs, vertex outputs and fragment outputs, each time with that
// interface's own message. Doubles depend on version and stage: a vertex input needs 410, while a
// fragment input is accepted at 400 if it is flat.
TEST_F(DeclarationsTest, InputsAndOutputs) {
  // The last row declares `in float x` inside main and has no separate declarations, so it does
  // not use DeclMain; adding it would define main twice.
  check({
      {0, std::string("#version 330\nin bool b;\n") + DeclMain,
       "ERROR: 0:2: 'vertex in/attribute' : not allowed vertex attribute/input type, may only "
       "be a float, floating-point vector, matrix, signed and unsigned integer, or integer "
       "vector\n"},
      {0, std::string("#version 400\nin double d;\n") + DeclMain,
       "ERROR: 0:2: 'vertex in/attribute' : not allowed vertex attribute/input type, may only "
       "be a float, floating-point vector, matrix, signed and unsigned integer, or integer "
       "vector\n"},
      {0, std::string("#version 410\nin double d;\n") + DeclMain, ""},
      {0, std::string("#version 330\nout bool b;\n") + DeclMain,
       "ERROR: 0:2: 'vertex out/varying' : not allowed varying type, may only be "
       "floating-point scalars, floating-point vectors, matrices, signed or unsigned integers "
       "or integer vectors or arrays or structures of any these\n"},
      {1, std::string("#version 330\nout bool b;\n") + DeclMain,
       "ERROR: 0:2: 'fragment out' : may only be a float, floating-point vector, signed or "
       "unsigned integer or integer vector, or arrays of any these\n"},
      {1, std::string("#version 400\nin double d;\n") + DeclMain,
       "ERROR: 0:2: double varyings must have flat interpolation qualifier\n"},
      {1, std::string("#version 400\nflat in double d;\n") + DeclMain, ""},
      {1, std::string("#version 330\nvoid main() { in float x; }\n"),
       "ERROR: 0:2: 'x' : only allowed at global scope\n"},
  });
}

// A fragment output declared layout(yuv) marks its location, 0 without
// one, in the state's mask.
TEST_F(DeclarationsTest, YuvOutputsMarkTheirLocations) {
  const std::string Yuv = "#version 300 es\n#extension GL_EXT_YUV_target : require\n"
                          "precision mediump float;\n";
  // Location 3 gives 1 << 3 = 8. With a at 1 and the yuv output b at 5, the mask is 1 << 5 = 32
  // and bit 1 stays clear. Without a location the output counts as location 0 and the mask is 1.
  struct Case {
    std::string Declarations;
    uint32_t Mask;
  } Cases[] = {
      {"layout(yuv) out vec4 c;\n", 1u},
      {"layout(location = 3, yuv) out vec4 c;\n", 1u << 3},
      {"layout(location = 2) out vec4 c;\n", 0u},
      {"layout(location = 1) out vec4 a;\nlayout(location = 5, yuv) out vec4 b;\n", 1u << 5},
  };
  for (const Case &C : Cases) {
    // The rows share one compiler state, so the mask is cleared before each compile; the value
    // read afterwards then cannot come from an earlier row.
    Data.state->yuvOutputMask = 0;
    // The compile has to be silent as well, since a mask left by a refused shader would prove
    // little.
    EXPECT_EQ(compile({Yuv + C.Declarations + DeclMain}, 1), "") << C.Declarations;
    EXPECT_EQ(Data.state->yuvOutputMask, C.Mask) << C.Declarations;
  }
}

// A built-in may be declared again only if it is one of those allowed for the version or
// extension, and then its type, storage, layout and array size must agree with the built-in. The
// rows break these conditions one by one, so each message can be tied to a single difference.
TEST_F(DeclarationsTest, BuiltInRedeclarations) {
  // The array rows use the fixture's limits of 8. Size 4 passes, size 10 is too large, and a
  // constant index i requires i + 1 elements: gl_ClipDistance[7] needs 8 and fits, [8] needs 9 and
  // fails. For gl_FragCoord the first declaration fixes the conventions, so adding
  // origin_upper_left in the second is as wrong as changing it.
  check({
      {0, std::string("#version 300 es\nout highp vec4 gl_Position;\n") + DeclMain,
       "ERROR: 0:2: 'gl_Position' : redeclaring gl_Position is not supported\n"},
      {0,
       std::string("#version 310 es\n#extension GL_EXT_separate_shader_objects : enable\n"
                   "invariant out highp vec4 gl_Position;\n") +
           DeclMain,
       ""},
      {0,
       std::string("#version 310 es\n#extension GL_EXT_separate_shader_objects : enable\n"
                   "out highp vec3 gl_Position;\n") +
           DeclMain,
       "ERROR: 0:3: 'gl_Position' : cannot be redeclared with different type\n"},
      {1, std::string("#version 330\nvec4 gl_FragColor;\n") + DeclMain,
       "ERROR: 0:2: 'gl_FragColor' : cannot redeclare this built-in\n"},
      {0, std::string("#version 330\ninvariant gl_Position;\n") + DeclMain, ""},
      // Fragment built-ins: their version or extension, their storage.
      {1, std::string("#version 150\nlayout(origin_upper_left) in vec4 gl_FragCoord;\n") + DeclMain,
       ""},
      {1, std::string("#version 130\nin vec4 gl_FragCoord;\n") + DeclMain,
       "ERROR: 0:2: 'gl_FragCoord' : redeclaring gl_FragCoord is not supported\n"},
      // Desktop may say it again in the same shader, with the same conventions.
      {1,
       std::string("#version 150\nlayout(origin_upper_left) in vec4 gl_FragCoord;\n"
                   "layout(origin_upper_left) in vec4 gl_FragCoord;\n") +
           DeclMain,
       ""},
      {1,
       std::string("#version 150\nlayout(origin_upper_left) in vec4 gl_FragCoord;\n"
                   "layout(pixel_center_integer) in vec4 gl_FragCoord;\n") +
           DeclMain,
       "ERROR: 0:3: 'gl_FragCoord' : cannot be redeclared with a different layout\n"},
      {1,
       std::string("#version 150\nin vec4 gl_FragCoord;\n"
                   "layout(origin_upper_left) in vec4 gl_FragCoord;\n") +
           DeclMain,
       "ERROR: 0:3: 'gl_FragCoord' : cannot be redeclared with a different layout\n"},
      // ES takes no conventions.
      {1,
       std::string("#version 320 es\nlayout(origin_upper_left) in highp vec4 gl_FragCoord;\n") +
           DeclMain,
       "ERROR: 0:2: 'gl_FragCoord' : redeclared with invalid layout qualifier\n"},
      {1, std::string("#version 150\nout vec4 gl_FragCoord;\n") + DeclMain,
       "ERROR: 0:2: 'gl_FragCoord' : cannot be redeclared with different storage qualifier\n"},
      {1,
       std::string("#version 400\n#extension GL_EXT_conservative_depth : enable\n"
                   "out float gl_FragDepth;\n") +
           DeclMain,
       ""},
      {1, std::string("#version 400\nout float gl_FragDepth;\n") + DeclMain,
       "ERROR: 0:2: 'gl_FragDepth' : redeclaring gl_FragDepth is not supported\n"},
      // Arrays sized again, within their limits.
      {1, std::string("#version 120\nvarying vec4 gl_TexCoord[4];\n") + DeclMain, ""},
      {1, std::string("#version 120\nvarying vec4 gl_TexCoord[40];\n") + DeclMain,
       "ERROR: 0:2: 'gl_TexCoord' : specified index value exceeds gl_MaxTextureCoords\n"},
      {0, std::string("#version 130\nout float gl_ClipDistance[4];\n") + DeclMain, ""},
      {0, std::string("#version 130\nout float gl_ClipDistance;\n") + DeclMain,
       "ERROR: 0:2: 'gl_ClipDistance' : redefinition not as an array\n"},
      {0, std::string("#version 130\nout float gl_ClipDistance[10];\n") + DeclMain,
       "ERROR: 0:2: 'gl_ClipDistance' : specified index value exceeds limit\n"},
      // A constant index sizes them too (GLSL 4.30 section 4.1.9), to at
      // most gl_MaxClipDistances (section 7.1), as a redeclaration would.
      {0, "#version 430\nvoid main() { gl_ClipDistance[7] = 1.0; gl_Position = vec4(0.0); }\n", ""},
      {0, "#version 430\nvoid main() { gl_ClipDistance[8] = 1.0; gl_Position = vec4(0.0); }\n",
       "ERROR: 0:2: 'gl_ClipDistance' : specified index value exceeds limit\n"},
      {1, "#version 430\nout vec4 o;\nvoid main() { o = vec4(gl_ClipDistance[8]); }\n",
       "ERROR: 0:3: 'gl_ClipDistance' : specified index value exceeds limit\n"},
      {5, "#version 430\nlayout(triangles) in;\nvoid main() { gl_ClipDistance[9] = 1.0; }\n",
       "ERROR: 0:3: 'gl_ClipDistance' : specified index value exceeds limit\n"},
      // The colours of the compatibility profile.
      {1, std::string("#version 120\nvarying vec4 gl_Color;\n") + DeclMain, ""},
      {1, std::string("#version 120\nvarying vec3 gl_Color;\n") + DeclMain,
       "ERROR: 0:2: 'gl_Color' : cannot be redeclared with different type\n"},
      {0, std::string("#version 120\nvarying vec4 gl_FrontColor;\n") + DeclMain, ""},
  });
}

// gl_ClipDistance and gl_TexCoord grow no larger than the driver's limits
// in the request, whatever sizes them (GLSL 4.30 section 7.1 and the
// compatibility profile's): a redeclaration, a block's member, a constant
// index, in every stage that has them; at the limits they are accepted.
TEST_F(DeclarationsTest, ClipDistancesAndTexCoordsKeepToTheDriversLimits) {
  // Both limits differ from the fixture's 8 and from each other, so a row that used the old value
  // or the wrong limit would not give the expected result.
  Data.builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 4;
  Data.builtInLimits[GLSL_LIMIT_MAX_TEXTURE_COORDS] = 6;
  Data.builtInLimits[23] = 256; // MaxGeometryOutputVertices
  const std::string Exceeds = "'gl_ClipDistance' : specified index value exceeds limit\n";
  const std::string Geometry =
      "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  // With a limit of 4, size 4 and index 3 are the last accepted values, and size 5 and index 4 the
  // first refused. Through gl_in and gl_out the member already has the size 4, so index 4 is
  // reported as an ordinary index out of bounds. For gl_TexCoord with 6, index 5 passes and 6
  // fails; a redeclaration with 7 elements has a message of its own, different from that for the
  // index.
  check({
      {0, "#version 430\nout float gl_ClipDistance[4];\n" + std::string(DeclMain), ""},
      {0, "#version 430\nout float gl_ClipDistance[5];\n" + std::string(DeclMain),
       "ERROR: 0:2: " + Exceeds},
      {0,
       "#version 430\nout gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[5]; };\n" +
           std::string(DeclMain),
       "ERROR: 0:2: 'gl_PerVertex' : redeclare gl_PerVertex must be a subset of intrinsically "
       "declared definition\n"},
      {1, "#version 430\nin float gl_ClipDistance[5];\n" + std::string(DeclMain),
       "ERROR: 0:2: " + Exceeds},
      {0, "#version 430\nvoid main() { gl_ClipDistance[3] = 1.0; gl_Position = vec4(0.0); }\n", ""},
      {0, "#version 430\nvoid main() { gl_ClipDistance[4] = 1.0; gl_Position = vec4(0.0); }\n",
       "ERROR: 0:2: " + Exceeds},
      {3, Geometry + "void main() { gl_ClipDistance[4] = 1.0; EmitVertex(); }\n",
       "ERROR: 0:4: " + Exceeds},
      // The arrayed stages' blocks take the limit as their members' size.
      {4,
       "#version 430\nlayout(vertices = 3) out;\n"
       "void main() { gl_out[gl_InvocationID].gl_ClipDistance[4] = 1.0; }\n",
       "ERROR: 0:3: Array index '4' out of bounds. Array size is 4\n"},
      {5,
       "#version 430\nlayout(triangles) in;\n"
       "void main() { gl_Position = vec4(gl_in[0].gl_ClipDistance[4]); }\n",
       "ERROR: 0:3: Array index '4' out of bounds. Array size is 4\n"},
      {5, "#version 430\nlayout(triangles) in;\nvoid main() { gl_ClipDistance[4] = 1.0; }\n",
       "ERROR: 0:3: " + Exceeds},
      {1, "#version 430\nout vec4 o;\nvoid main() { o = vec4(gl_ClipDistance[4]); }\n",
       "ERROR: 0:3: " + Exceeds},
      {0, "#version 120\nvarying vec4 gl_TexCoord[6];\n" + std::string(DeclMain), ""},
      {0, "#version 120\nvarying vec4 gl_TexCoord[7];\n" + std::string(DeclMain),
       "ERROR: 0:2: 'gl_TexCoord' : specified index value exceeds gl_MaxTextureCoords\n"},
      {0, "#version 120\nvoid main() { gl_TexCoord[5] = vec4(1.0); gl_Position = vec4(0.0); }\n",
       ""},
      {0, "#version 120\nvoid main() { gl_TexCoord[6] = vec4(1.0); gl_Position = vec4(0.0); }\n",
       "ERROR: 0:2: Array index '6' out of bounds. Maximum array size is gl_MaxTextureCoords\n"},
      {1, "#version 120\nvoid main() { gl_FragColor = gl_TexCoord[6]; }\n",
       "ERROR: 0:2: Array index '6' out of bounds. Maximum array size is gl_MaxTextureCoords\n"},
  });
}

// The large sizes test that products are formed in more than 32 bits. 65536 * 65536 is 4294967296
// elements, which would be 0 in 32 bits. At 16 bytes per float element, 268435455 elements need
// 4294967280 bytes and fit, while one more gives 4294967296 and is refused. mat4 m[5000][20000] is
// 100000000 matrices of 64 bytes, 6400000000 in all.
TEST_F(DeclarationsTest, ArraySizes) {
  // The struct sizes follow the same count: vec4 and float take 32 bytes, two floats 16, float and
  // mat2 16 + 32 = 48, so 100000000 of the last need 4800000000. Index 300000000 implies 300000001
  // elements, hence 4800000016 bytes. Samplers add entries instead of bytes: 40000 structs of 2
  // samplers are 80000 entries, above 65535. With a vec4 beside the sampler, the struct counts 16
  // bytes and the byte limit is reported.
  check({
      {1, std::string("#version 300 es\nprecision mediump float;\nfloat a[2][3];\n") + DeclMain,
       "ERROR: 0:3: Multi dimensional arrays are not supported\n"},
      {1, std::string("#version 310 es\nprecision mediump float;\nfloat a[2][3];\n") + DeclMain,
       ""},
      {1, std::string("#version 330\nfloat a[0];\n") + DeclMain,
       "ERROR: 0:2: 'a' : array size must be a positive integer\n"},
      {1, std::string("#version 330\nfloat a[];\n") + DeclMain, ""},
      // GLSL 1.10 section 4.1.9: "If an array is indexed with an expression
      // that is not an integral constant expression or passed as an argument
      // to a function, then its size must be declared before any such use";
      // an array may be declared without a size and redeclared with one,
      // and section 7.6 lets gl_TexCoord be so. GLSL ES 3.00 sizes every
      // array it declares.
      {0,
       "#version 110\nvarying vec4 gl_TexCoord[];\nuniform float u[];\nuniform float u[4];\n"
       "void main() { float a[]; a[1] = 1.0; gl_TexCoord[1] = vec4(a[1] + u[3]); "
       "gl_Position = vec4(0.0); }\n",
       ""},
      {1, "varying vec4 gl_TexCoord[];\nvoid main() { gl_FragColor = gl_TexCoord[2]; }\n", ""},
      {0, std::string("#version 300 es\nuniform float u[];\n") + DeclMain,
       "ERROR: 0:2: '[]' : array size must be declared\n"},
      // Tessellation inputs: unsized takes 32; a size must be the limit.
      {4, std::string("#version 400\nin vec4 v[];\n") + DeclMain, ""},
      {4, std::string("#version 400\nin vec4 v[16];\n") + DeclMain,
       "ERROR: 0:2: 'v' : tessellation control input array size must be "
       "MAX_PATCH_VERTICES(32)\n"},
      {4, std::string("#version 400\nin vec4 v;\n") + DeclMain,
       "ERROR: 0:2: 'tess ctrl in' : needs to be declared as an array\n"},
      // An element count beyond 32 bits is refused, not wrapped to 0.
      {1, std::string("#version 430\nuniform float big[65536][65536];\n") + DeclMain,
       "ERROR: 0:2: 'big' : array has more than 4294967295 elements\n"},
      // A uniform outside blocks takes a 16-byte register per element at
      // least: storage that cannot be counted in 32 bits is refused.
      {1, std::string("#version 430\nuniform float a[1000000000];\n") + DeclMain,
       "ERROR: 0:2: 'a' : uniform size of 16000000000 bytes does not fit in 32 bits\n"},
      {1, std::string("#version 430\nuniform float a[268435456];\n") + DeclMain,
       "ERROR: 0:2: 'a' : uniform size of 4294967296 bytes does not fit in 32 bits\n"},
      {1, std::string("#version 430\nuniform float a[268435455];\n") + DeclMain, ""},
      {1, std::string("#version 430\nuniform mat4 m[5000][20000];\n") + DeclMain,
       "ERROR: 0:2: 'm' : uniform size of 6400000000 bytes does not fit in 32 bits\n"},
      {1,
       std::string("#version 430\nstruct S { vec4 a; float b; };\nuniform S s[200000000];\n") +
           DeclMain,
       "ERROR: 0:3: 's' : uniform size of 6400000000 bytes does not fit in 32 bits\n"},
      // A structure's members lie as in a std140 block: scalars and
      // vectors share a register, a matrix takes one per column, the
      // structure ends at a register.
      {1,
       std::string("#version 430\nstruct S { float a; float b; };\nuniform S s[200000000];\n") +
           DeclMain,
       ""},
      {1,
       std::string("#version 430\nstruct S { double d; float f; };\nuniform S s[200000000];\n") +
           DeclMain,
       ""},
      {1,
       std::string("#version 430\nstruct S { vec3 a; float b; };\nuniform S s[300000000];\n") +
           DeclMain,
       "ERROR: 0:3: 's' : uniform size of 4800000000 bytes does not fit in 32 bits\n"},
      {1,
       std::string("#version 430\nstruct S { float a; mat2 m; };\nuniform S s[100000000];\n") +
           DeclMain,
       "ERROR: 0:3: 's' : uniform size of 4800000000 bytes does not fit in 32 bits\n"},
      // Members count a register per element of their own; a size given
      // again or by an index counts like a declared one.
      {1, std::string("#version 430\nstruct S { float f[300000000]; };\nuniform S s;\n") + DeclMain,
       "ERROR: 0:3: 's' : uniform size of 4800000000 bytes does not fit in 32 bits\n"},
      {1, std::string("#version 430\nuniform float a[];\nuniform float a[300000000];\n") + DeclMain,
       "ERROR: 0:3: 'a' : uniform size of 4800000000 bytes does not fit in 32 bits\n"},
      {1,
       "#version 430\nuniform float a[];\nout vec4 o;\nvoid main() { o = vec4(a[300000000]); }\n",
       "ERROR: 0:4: 'a' : uniform size of 4800000016 bytes does not fit in 32 bits\n"},
      {1, "#version 430\nuniform float a[];\nout vec4 o;\nvoid main() { o = vec4(a[20000]); }\n",
       ""},
      // Every opaque element takes an entry of the tables, which count them
      // in 16 bits.
      {1, std::string("#version 430\nuniform sampler2D t[300000000];\n") + DeclMain,
       "ERROR: 0:2: 't' : uniform of 300000000 opaque elements is more than the 65535 its tables "
       "hold\n"},
      {1,
       std::string("#version 430\nstruct S { sampler2D t; vec4 v; };\nuniform S s[300000000];\n") +
           DeclMain,
       "ERROR: 0:3: 's' : uniform size of 4800000000 bytes does not fit in 32 bits\n"},
      {1,
       std::string("#version 430\nstruct S { sampler2D t[2]; };\nuniform S s[40000];\n") + DeclMain,
       "ERROR: 0:3: 's' : uniform of 80000 opaque elements is more than the 65535 its tables "
       "hold\n"},
      {1, std::string("#version 430\nstruct S { sampler2D t; };\nuniform S s[65535];\n") + DeclMain,
       ""},
      // Members of a block without instance name: only the outermost
      // dimension may stay unsized.
      {1, std::string("#version 430\nbuffer B { float y; float x[][2]; };\n") + DeclMain, ""},
      {1, std::string("#version 430\nbuffer B { float y; float x[2][]; };\n") + DeclMain,
       "ERROR: 0:2: '[]' : array size must be declared\n"},
      {1, std::string("#version 430\nbuffer B { float x[2][]; float y; };\n") + DeclMain,
       "ERROR: 0:2: '[]' : only outermost dimension of an array of arrays can be implicitly "
       "sized\n"},
      {1, std::string("#version 430\nuniform B { float x[2][]; };\n") + DeclMain,
       "ERROR: 0:2: '[]' : only outermost dimension of an array of arrays can be implicitly "
       "sized\n"},
  });
}

// The headers are prototypes without a body, so the messages come from checking the parameters and
// the return type alone.
TEST_F(DeclarationsTest, FunctionHeaders) {
  // `void` is legal only as a sole, unnamed parameter. `void f(void v)` breaks two rules and gets
  // two messages, first for the named variable of type void and then for its use as an argument.
  // Storage qualifiers other than the parameter ones, interpolation qualifiers and, for a float,
  // memory qualifiers are each refused with a different text.
  check({
      {1, std::string("#version 330\nvoid f(void);\n") + DeclMain, ""},
      {1, std::string("#version 330\nvoid f(int x, void);\n") + DeclMain,
       "ERROR: 0:2: 'void' : cannot be an argument type except for '(void)'\n"},
      {1, std::string("#version 330\nvoid f(void v);\n") + DeclMain,
       "ERROR: 0:2: 'v' : illegal use of type 'void'\n"
       "ERROR: 0:2: 'void' : cannot be an argument type except for '(void)'\n"},
      {1, std::string("#version 330\nvoid f(uniform float x);\n") + DeclMain,
       "ERROR: 0:2: invalid storage qualifier for parameters\n"},
      {1, std::string("#version 330\nvoid f(flat in float x);\n") + DeclMain,
       "ERROR: 0:2: invalid qualifier for parameters\n"},
      {1, std::string("#version 330\nvoid f(float x[]);\n") + DeclMain,
       "ERROR: 0:2: '[]' : array size must be declared\n"},
      {1, std::string("#version 430\nvoid f(coherent float x);\n") + DeclMain,
       "ERROR: 0:2: memory qualifier can only be used for image type parameter\n"},
      {1, std::string("#version 330\nuniform float f();\n") + DeclMain,
       "ERROR: 0:2: return types cannot have storage qualifiers\n"},
      {1,
       std::string("#version 330\nfloat f(in float a, out float b, inout float c);\n") + DeclMain,
       ""},
  });
}

// The check is called directly with hand-made tokens and array specifiers, so combinations of
// stage, storage and instance name can be tried without writing a shader for each.
TEST_F(DeclarationsTest, PerVertexRedeclarations) {
  ParseContext Context = {};
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  Context.log = &Log;
  Context.compilerData = &Data;
  Context.languageVersion = 410; // where the built-in blocks may be redeclared
  // Zeroed tokens leave the position at 0, which is why the expected messages begin with 0:0.
  ScannerToken Block = {}, Instance = {}, Bracket = {}, Limit = {};
  // The token's text is a plain char pointer, while the literals are constant. The casts are sound
  // only as long as the text is read and not written.
  Block.text = const_cast<char *>("gl_PerVertex");
  Bracket.text = const_cast<char *>("[");
  Limit.text = const_cast<char *>("gl_MaxPatchVertices");
  // The size names the built-in constant, declared from the limit.
  SymbolTable *Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
  ASSERT_NE(Program, nullptr);
  Context.programTable = Program;
  // The constant is declared as a const int with a stored value, so that the array size below is a
  // constant expression and not just a name.
  QualifiedType ConstInt = {};
  ConstInt.typeSpecifier = GTS_Int;
  ConstInt.storageQualifier = GSQ_Const;
  VariableFacts LimitFacts;
  LimitFacts.builtIn = true;
  LimitFacts.constantSize = sizeof(int32_t);
  // The value is taken from the driver's limit, 32 from the fixture, so the size named by the
  // constant and the limit it is checked against have one source.
  LimitFacts.constantValue = &Data.builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES];
  ParseTreeNode LimitLeaf = {};
  LimitLeaf.kind = PNK_Leaf;
  LimitLeaf.token = &Limit;
  LimitLeaf.symbolId = DeclareVariable(Data.state, &Context, Program, nullptr,
                                       "gl_MaxPatchVertices", ConstInt, LimitFacts);
  ASSERT_NE(LimitLeaf.symbolId, 0u);
  // The first pointer of a dimension is its size expression: null for `[]`, and the leaf of
  // gl_MaxPatchVertices for a size given by name.
  ArrayDimensionNode Unsized = {nullptr, &Bracket, nullptr};
  ArrayDimensionNode ByLimit = {&LimitLeaf, &Bracket, nullptr};
  // Both specifiers have a single dimension, so the same node is given twice with a count of 1.
  ArraySpecifierValue UnsizedArray = {&Unsized, &Unsized, 1};
  ArraySpecifierValue LimitArray = {&ByLimit, &ByLimit, 1};
  // Instance and Array are null where the declaration has no instance name or no brackets, which
  // is the required form for vertex and geometry outputs and a fault for gl_out.
  struct Case {
    uint32_t Stage, Storage;
    const char *Instance;
    const ArraySpecifierValue *Array;
    const char *Message; // empty: accepted
  } Cases[] = {
      {0, GSQ_VertexOut, nullptr, nullptr, ""},
      // The check holds no state: once per shader is the block's own rule.
      {0, GSQ_VertexOut, nullptr, nullptr, ""},
      {0, GSQ_VertexOut, "v", nullptr,
       "ERROR: redeclare out gl_PerVertex in vertex shader must be uninstanced.\n"},
      {3, GSQ_VertexOut, "v", nullptr,
       "ERROR: redeclare out gl_PerVertex in geometry shader must be uninstanced.\n"},
      {4, GSQ_TessCtrlOut, "gl_out", &UnsizedArray, ""},
      {4, GSQ_TessCtrlOut, "gl_out", nullptr,
       "ERROR: redeclare out gl_PerVertex in tessellation control shader must have instance "
       "name gl_out[].\n"},
      {4, GSQ_TessCtrlIn, "gl_in", &LimitArray, ""},
      {5, GSQ_TessEvalIn, "gl_in", &UnsizedArray, ""},
      {4, GSQ_TessCtrlIn, "in", nullptr,
       "ERROR: redeclare in gl_PerVertex in tessellation shader must have instance name "
       "gl_in.\n"},
      {3, GSQ_GeometryIn, "gl_in", &UnsizedArray, ""},
      // Before the input primitive any constant size is taken.
      {3, GSQ_GeometryIn, "gl_in", &LimitArray, ""},
  };
  for (const Case &C : Cases) {
    // The log is started again for each case, so Text below holds the messages of this case alone.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    // The one token is reused. When the case has no instance its text becomes null, but then the
    // token is not passed at all.
    Instance.text = const_cast<char *>(C.Instance);
    bool Ok = ASTCheckPerVertexRedeclaration(&Context, C.Stage, &Block, C.Storage,
                                             C.Instance ? &Instance : nullptr, C.Array);
    std::string Text;
    for (uint32_t I = 0; I < Log.stored; ++I)
      Text += InfoLogGetMessage(&Log, I)->text.text;
    // The return value and the message have to agree: true goes with an empty message and false
    // with a written one.
    EXPECT_EQ(Ok, !*C.Message) << C.Stage << " " << C.Storage;
    // The messages stand at the instance's token (line 0 here).
    std::string Expected = *C.Message ? std::string("ERROR: 0:0: ") + (C.Message + 7) : "";
    // Expected was made from the table's text by skipping the 7 characters of \"ERROR: \" and
    // putting the position in between, so the table can leave out the 0:0.
    EXPECT_EQ(Text, Expected) << C.Stage << " " << C.Storage;
  }
  // The table is taken off the state's list before it is destroyed, so that the list keeps no
  // pointer to it.
  InfoLogFree(&Log);
  SymTabListRemove(Data.state->tables, Program);
  SymTabDestroy(Program);
}

// ApplyDefaultPrecision changes the type it is given. The first part covers ES, with defaults and
// the driver's overrides; the second covers desktop, where the result is high unless the driver
// forces something else.
TEST_F(DeclarationsTest, DefaultAndForcedPrecisions) {
  ParseContext Context = {};
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  Context.log = &Log;
  Context.compilerData = &Data;
  Context.languageVersion = 400;
  // The float and int defaults differ, so the result tells which one was used: a dmat2 comes out
  // medium like a float, and an int comes out low.
  Context.floatPrecision = GP_Medium;
  Context.intPrecision = GP_Low;
  // The defaults resolve as in GLSL ES; desktop GLSL below.
  Data.languageProfile = GLA_ES;
  enum : uint32_t { Dmat2 = 22, Dvec2 = 3 };
  struct Case {
    uint32_t Type, Storage;
    // Several overrides may be set at once to test their order. With 1 for uniforms and 3 for
    // floats, a float uniform gets 3; with 3 for floats and 1 for every declaration, it gets 1. An
    // atomic counter stays high even when 1 is forced on everything.
    std::vector<std::pair<int, uint32_t>> Forced; // driver word, precision
    uint32_t Expected;
  } Cases[] = {
      // Double matrices take the float default (double scalars and
      // vectors none: desktop below).
      {Dmat2, GSQ_None, {}, GP_Medium},
      {GTS_Int, GSQ_None, {}, GP_Low},
      {GTS_Bool, GSQ_None, {}, GP_None},
      // The driver: every declaration, else the type class, else storage.
      {GTS_Float, GSQ_Uniform, {{GLSL_DRIVER_FORCED_PRECISION_UNIFORMS, 1}}, 1},
      {GTS_Float,
       GSQ_Uniform,
       {{GLSL_DRIVER_FORCED_PRECISION_UNIFORMS, 1}, {GLSL_DRIVER_FORCED_PRECISION_FLOAT, 3}},
       3},
      {GTS_Float,
       GSQ_Uniform,
       {{GLSL_DRIVER_FORCED_PRECISION_FLOAT, 3}, {GLSL_DRIVER_FORCED_PRECISION, 1}},
       1},
      {GTS_Int, GSQ_VertexOut, {{GLSL_DRIVER_FORCED_PRECISION_OUTPUTS, 2}}, 2},
      {GTS_AtomicUint, GSQ_Uniform, {{GLSL_DRIVER_FORCED_PRECISION, 1}}, GP_High},
  };
  for (const Case &C : Cases) {
    // Driver words remain in Data between cases, so they are all set to 0 first and then only this
    // case's overrides are written.
    for (uint32_t &Word : Data.driverWords)
      Word = 0;
    for (const auto &F : C.Forced)
      Data.driverWords[F.first] = F.second;
    QualifiedType Type = {};
    Type.typeSpecifier = C.Type;
    Type.storageQualifier = C.Storage;
    ApplyDefaultPrecision(&Context, nullptr, Type);
    EXPECT_EQ(Type.precision, C.Expected) << C.Type << " " << C.Storage;
  }
  // GLSL 4.30 section 4.7.2: on desktop a precision has no effect, so low
  // and medium defaults and written ones mean high; what the driver forces
  // still applies.
  Data.languageProfile = GLA_Desktop;
  // The last ES case left an override behind. Without clearing it, the desktop results would show
  // the forced precision instead of the rule under test.
  for (uint32_t &Word : Data.driverWords)
    Word = 0;
  // Three written precisions times five types give fifteen combinations, doubles included, and
  // each must end as high.
  for (uint32_t Written : {GP_None, GP_Low, GP_Medium})
    for (uint32_t T : {uint32_t(Dmat2), uint32_t(GTS_Double), uint32_t(Dvec2), uint32_t(GTS_Int),
                       uint32_t(GTS_Float)}) {
      QualifiedType Type = {};
      Type.typeSpecifier = T;
      Type.precision = Written;
      ApplyDefaultPrecision(&Context, nullptr, Type);
      EXPECT_EQ(Type.precision, GP_High) << T << " " << Written;
    }
  // The override is applied after the desktop rule: with nothing written, the float would be high,
  // and the forced medium replaces that.
  Data.driverWords[GLSL_DRIVER_FORCED_PRECISION_FLOAT] = GP_Medium;
  QualifiedType Forced = {};
  Forced.typeSpecifier = GTS_Float;
  ApplyDefaultPrecision(&Context, nullptr, Forced);
  EXPECT_EQ(Forced.precision, GP_Medium);
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
  InfoLogFree(&Log);
}

// The range rules on hand-made layout entries.
class LayoutRangeTest : public DeclarationsTest {
protected:
  // The base SetUp has to come first, because it assigns a new Data and would discard any limit
  // set before it.
  void SetUp() override {
    DeclarationsTest::SetUp();
    InfoLogInit(&Log);
    Context.log = &Log;
    Context.compilerData = &Data;
    Data.builtInLimits[16] = 16; // MaxTextureUnits
    Data.builtInLimits[45] = 8;  // MaxImageUnits
    Data.builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS] = 2;
    Data.builtInLimits[42] = 32; // MaxAtomicCounterBufferSize
    // A count of 1024 makes 1023 the highest location, and the 24 buffer bindings below likewise
    // give the range [0, 23] seen in the messages.
    Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS] = 1024;
    Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
    // The context points to the fixture's own array, whose two elements match the binding count of
    // 2. It is not reset between calls of run(), so the counters declared in one test follow each
    // other.
    Context.atomicOffsets = Offsets;
    Context.atomicBindingCount = 2;
    Context.tokenStream = &Stream; // its arena holds the parser's records
  }
  // What this class added is released first and the compiler last, the reverse of SetUp.
  void TearDown() override {
    ArenaFree(&Stream.arena);
    InfoLogFree(&Log);
    DeclarationsTest::TearDown();
  }
  // The log of one check of a type with the entries, Count elements.
  std::string run(uint32_t Type, uint32_t Storage, std::vector<LayoutEntry> Entries, uint64_t Count,
                  bool *Accepted = nullptr, uint32_t BlockFlags = 0) {
    // Each call starts with an empty log, so the returned text belongs to this check only.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    QualifiedType T = {};
    T.typeSpecifier = Type;
    T.storageQualifier = Storage;
    T.blockFlags = BlockFlags;
    T.layoutEntryCount = uint32_t(Entries.size());
    // The type points into the local copy of the entries. The check may fill in a value there, as
    // it does for an atomic counter without an offset, and the caller's own entries stay as they
    // were.
    T.layoutEntries = Entries.data();
    bool Ok = CheckLayoutRanges(&Context, nullptr, "v", T, 0, Count);
    if (Accepted)
      *Accepted = Ok;
    // Entries disappears when the function returns, so it is copied for tests that look at the
    // values the check has written.
    LastEntries = Entries;
    std::string Text;
    for (uint32_t I = 0; I < Log.stored; ++I)
      Text += InfoLogGetMessage(&Log, I)->text.text;
    return Text;
  }
  GLSLInfoLog Log;
  ParseContext Context = {};
  // The next free offset for each of the two atomic counter bindings, in bytes. It advances by 4
  // for each counter declared without an offset.
  int32_t Offsets[2] = {0, 0};
  TokenStream Stream = {};
  std::vector<LayoutEntry> LastEntries;
};

// An entry is written as a flag, a qualifier id and a value: {1, 9, 12} is a binding given as 12,
// and {0, 7, 0} a location that was not given. The last element used is first + count - 1, so
// binding 12 with 4 elements ends at 15 and fits, while 14 ends at 17.
TEST_F(LayoutRangeTest, BindingsAndLocationsIn64Bits) {
  const uint32_t Sampler2D = 41, Image2D = 86;
  struct Case {
    uint32_t Type;
    std::vector<LayoutEntry> Entries;
    // The count has 64 bits, as 65536 * 65536 would otherwise be 0 and the array would seem to
    // need no bindings.
    uint64_t Count;
    const char *Message;
  } Cases[] = {
      {Sampler2D, {{1, 9, 12}, {0, 7, 0}}, 4, ""},
      {Sampler2D,
       {{1, 9, 14}, {0, 7, 0}},
       4,
       "ERROR: Valid sampler binding range is [0, 15] but required binding is from 14 to 17 "
       "which is out of range.\n"},
      // 2^31 - 1 on an array of two must not wrap into the range.
      {Sampler2D,
       {{1, 9, 2147483647}, {0, 7, 0}},
       2,
       "ERROR: Valid sampler binding range is [0, 15] but required binding is from 2147483647 "
       "to 2147483648 which is out of range.\n"},
      // 65536 x 65536 elements do not count as none.
      {Sampler2D,
       {{1, 9, 0}, {0, 7, 0}},
       uint64_t(65536) * 65536,
       "ERROR: Valid sampler binding range is [0, 15] but required binding is from 0 to "
       "4294967295 which is out of range.\n"},
      {Image2D,
       {{0, 82, 0}, {1, 9, 8}, {0, 7, 0}},
       1,
       "ERROR: Valid image binding range is [0, 7] but required binding is from 8 to 8 which "
       "is out of range.\n"},
      {GTS_Float,
       {{1, 7, 1020}},
       8,
       "ERROR: Maximum supported location is 1023 but required location is from 1020 to 1027 "
       "which is out of range.\n"},
      {GTS_Float, {{1, 7, 1016}}, 8, ""},
  };
  // For locations the same sum holds: 1016 + 8 - 1 is 1023, the last one allowed, while 1020 + 8 -
  // 1 is 1027.
  for (const Case &C : Cases)
    EXPECT_EQ(run(C.Type, GSQ_Uniform, C.Entries, C.Count), C.Message) << C.Type;
}

// These are uniform blocks, marked by a last argument of 1 for BlockFlags. The first call tests an
// array of two at the top of the range: binding 23 is valid by itself, but the second element
// would need 24.
TEST_F(LayoutRangeTest, BlocksAndAlignment) {
  EXPECT_EQ(
      run(GTS_Struct, GSQ_Uniform, {{1, 3, 0}, {1, 6, 0}, {0, 11, 0}, {1, 9, 23}}, 2, nullptr, 1),
      "ERROR: Valid uniform block binding range is [0, 23] but required binding is from 23 "
      "to 24 which is out of range.\n");
  EXPECT_EQ(run(GTS_Struct, GSQ_Uniform, {{1, 3, 0}, {1, 6, 0}, {1, 11, 12}}, 1, nullptr, 1),
            "ERROR: 'align = 12' : specified alignment must be greater than 0 and a power of "
            "2.\n");
  // Zero needs its own test, since the usual bit test for a power of 2, n & (n - 1), gives 0 for
  // it as well.
  EXPECT_EQ(run(GTS_Struct, GSQ_Uniform, {{1, 3, 0}, {1, 6, 0}, {1, 11, 0}}, 1, nullptr, 1),
            "ERROR: 'align = 0' : specified alignment must be greater than 0 and a power of "
            "2.\n");
  // The alignment 16 is valid here, so the error is due to the first entry alone. The next call
  // has the same alignment with the other block layout and passes.
  EXPECT_EQ(run(GTS_Struct, GSQ_Uniform, {{1, 1, 0}, {1, 6, 0}, {1, 11, 16}}, 1, nullptr, 1),
            "ERROR: 'v' : align layout qualifier can only be used with blocks declared with "
            "std140 or std430 layouts.\n");
  EXPECT_EQ(run(GTS_Struct, GSQ_Uniform, {{1, 3, 0}, {1, 6, 0}, {1, 11, 16}}, 1, nullptr, 1), "");
}

// The calls depend on each other through Offsets, so their order matters: each counter without an
// offset starts where the last one on its binding ended.
TEST_F(LayoutRangeTest, AtomicCounterOffsets) {
  bool Accepted = false;
  // Without offsets two counters of binding 0 take 0 and 4; an array of 3
  // advances the binding's next offset by 12.
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 0}, {0, 10, 0}}, 1, &Accepted), "");
  // The entry was passed with its flag and value at 0. The check stores the offset it chose in the
  // value, here the start of binding 0.
  EXPECT_EQ(LastEntries[1].value, 0);
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 0}, {0, 10, 0}}, 1), "");
  EXPECT_EQ(LastEntries[1].value, 4);
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 0}, {0, 10, 0}}, 3), "");
  // Two single counters and an array of three make five counters of 4 bytes on binding 0, so the
  // next free offset is 4 + 4 + 12 = 20.
  EXPECT_EQ(Offsets[0], 20);
  // The whole array must fit the buffer of 32 bytes.
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 1}, {1, 10, 28}}, 2, &Accepted),
            "ERROR: Layout offset 28 exceeds Maximum Atomic Counter offset 32.\n");
  // The start 28 is inside the 32 bytes, but two counters from there end at 28 + 8 = 36. One
  // counter at 28 would end exactly at 32.
  EXPECT_FALSE(Accepted);
  // The offset 6 lies well within the buffer and is refused only because it is not a multiple of
  // 4.
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 1}, {1, 10, 6}}, 1),
            "ERROR: Invalid offset layout qualifier of 6 for atomic counter. It needs to be "
            "positive integer, aligned by 4.\n");
  // A binding out of range falls back to binding 0; none is refused.
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{1, 9, 5}, {1, 10, 28}}, 1),
            "ERROR: Layout Binding 5 exceeds Maximum Atomic Counter Bindings 2.\n");
  // The flag of the binding entry is 0, so no binding was given. Unlike a binding that is too
  // large, this leaves the declaration refused, as the result checked next shows.
  EXPECT_EQ(run(GTS_AtomicUint, GSQ_Uniform, {{0, 9, 0}, {0, 10, 0}}, 1, &Accepted),
            "ERROR: Layout Binding must be defined for atomic_uint.\n");
  EXPECT_FALSE(Accepted);
  EXPECT_EQ(Log.internalErrors, 0u);
}

// Declares variables straight into a program table and watches the length of its interface list. A
// uniform is listed if it has a binding or a location, a vertex output even without either, and a
// variable without storage is not.
TEST_F(LayoutRangeTest, InterfaceListOfDeclarations) {
  SymbolTable *Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
  ASSERT_NE(Program, nullptr);
  Context.programTable = Program;
  Context.languageVersion = 430;
  // Functions that have only the compiler state report to this log. The pointer is cleared at the
  // end, before TearDown frees the log it refers to.
  Data.state->infoLog = &Log;
  struct Case {
    const char *Name;
    uint32_t Type, Storage;
    std::vector<LayoutEntry> Entries;
    // The pairs differ in one point: s and t in whether the binding is given, u and w in the
    // location. The name o@vertex_out_var has the same type and storage as o but stays off the
    // list, so the suffix decides.
    bool Listed;
  } Cases[] = {
      {"s", 41, GSQ_Uniform, {{1, 9, 1}, {0, 7, 0}}, true},
      {"t", 41, GSQ_Uniform, {{0, 9, 0}, {0, 7, 0}}, false},
      {"u", GTS_Float, GSQ_Uniform, {{1, 7, 3}}, true},
      {"w", GTS_Float, GSQ_Uniform, {}, false},
      {"c", GTS_AtomicUint, GSQ_Uniform, {{1, 9, 0}, {0, 10, 0}}, true},
      {"o", GTS_Float, GSQ_VertexOut, {}, true},
      {"o@vertex_out_var", GTS_Float, GSQ_VertexOut, {}, false},
      {"l", GTS_Float, GSQ_None, {}, false},
  };
  for (Case &C : Cases) {
    QualifiedType T = {};
    T.typeSpecifier = C.Type;
    T.storageQualifier = C.Storage;
    T.layoutEntryCount = uint32_t(C.Entries.size());
    T.layoutEntries = C.Entries.empty() ? nullptr : C.Entries.data();
    // The count is compared with the one just before, since the cases share one table and the list
    // grows through the test.
    uint32_t Before = Program->interfaceList.count;
    SymbolId Id = DeclareVariable(&Context, nullptr, C.Name, T, 0);
    // An id of 0 means that the declaration failed, in which case an unchanged list would say
    // nothing.
    ASSERT_NE(Id, 0u) << C.Name;
    EXPECT_EQ(Program->interfaceList.count, Before + (C.Listed ? 1 : 0)) << C.Name;
  }
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
  Data.state->infoLog = nullptr;
  SymTabListRemove(Data.state->tables, Program);
  SymTabDestroy(Program);
}

// The cases form a sequence on one symbol. The first declares u at location 3, the second repeats
// it and passes, the third asks for 4, and the fourth gives no location. The last two are refused
// with different messages, one for another value and one for another set of qualifiers.
TEST_F(LayoutRangeTest, LayoutsOfAGlobalDeclaredAgain) {
  SymbolTable *Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
  ASSERT_NE(Program, nullptr);
  Context.programTable = Program;
  Context.languageVersion = 430;
  Data.state->infoLog = &Log;
  // The same uniform from four shaders of one program.
  ScannerToken Shaders[4] = {};
  // The tokens differ in their unit index, which makes each declaration count as coming from
  // another shader. On desktop the same uniform may not be declared twice within one shader.
  for (uint32_t I = 0; I < 4; ++I)
    Shaders[I].unitIndex = I;
  struct Case {
    std::vector<LayoutEntry> Entries;
    const char *Message;
  } Cases[] = {
      {{{1, 7, 3}}, ""},
      {{{1, 7, 3}}, ""},
      {{{1, 7, 4}}, "ERROR: 0:0: 'u' : location cannot be redeclared with a different value\n"},
      {{{0, 7, 0}}, "ERROR: 0:0: 'u' : cannot be redeclared with a different layout\n"},
  };
  for (uint32_t I = 0; I < 4; ++I) {
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    QualifiedType T = {};
    T.typeSpecifier = GTS_Float;
    T.storageQualifier = GSQ_Uniform;
    T.layoutEntryCount = uint32_t(Cases[I].Entries.size());
    T.layoutEntries = Cases[I].Entries.data();
    SymbolId Id = DeclareVariable(&Context, &Shaders[I], "u", T, 0);
    std::string Text;
    for (uint32_t M = 0; M < Log.stored; ++M)
      Text += InfoLogGetMessage(&Log, M)->text.text;
    EXPECT_EQ(Text, Cases[I].Message) << I;
    // A refused declaration returns 0 in place of the symbol that exists already, so the caller
    // can tell it from an accepted one.
    EXPECT_EQ(Id != 0, !*Cases[I].Message) << I;
  }
  Data.state->infoLog = nullptr;
  SymTabListRemove(Data.state->tables, Program);
  SymTabDestroy(Program);
}

// A struct used as a stage output gets a variant of its definition, with a symbol of its own. This
// follows one struct through the settings that decide whether the variable is split in two and
// whether the variants are shared.
TEST_F(LayoutRangeTest, StructVariablesTakeTheirStorageVariant) {
  SymbolTable *Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
  ASSERT_NE(Program, nullptr);
  Context.programTable = Program;
  Context.languageVersion = 330;
  Data.state->infoLog = &Log;
  // struct S { float f; flat int i; }, its members of two interpolations.
  StructMember Members[2] = {};
  const char *Names[2] = {"f", "i"};
  for (int I = 0; I < 2; ++I) {
    ASTInitFullySpecifiedType(&Members[I].type);
    Members[I].name = const_cast<char *>(Names[I]);
    Members[I].type.type.typeSpecifier = I ? GTS_Int : GTS_Float;
  }
  StructDefinition S = {};
  S.kind = SK_StructDefinition;
  S.memberCount = 2;
  S.members = Members;
  // The flags are written by hand and have to agree with the two members, a float and an integer.
  // SF_MixedInterpolation describes the case in which a vertex output may be split.
  S.flags = SF_MixedInterpolation | SF_HasInteger;
  SymbolId Base = 0;
  ASSERT_TRUE(AddStructSymbol(Data.state, Program, "S@@struct_def", &S, &Base));
  // Declares a variable of type S and returns its record, or null if no node was made. The
  // variable is given the flat qualifier, and its type starts out pointing to the base definition,
  // so any other structId in the result was put there by the declaration.
  auto Declare = [&](const char *Name, uint32_t Storage) {
    DeclaredType Type = {};
    Type.type.typeSpecifier = GTS_Struct;
    Type.type.structId = Base;
    Type.type.storageQualifier = Storage;
    Type.type.auxiliaryQualifiers = AB_Flat;
    ScannerToken Token = {};
    Token.text = const_cast<char *>(Name);
    ParseTreeNode *Node = DeclareSingleVariable(&Context, &Type, &Token, nullptr, false);
    EXPECT_TRUE(Node && Node->kind == PNK_Leaf) << Name;
    return Node ? static_cast<FullySpecifiedType *>(SymTabGetData(Program, Node->symbolId))
                : nullptr;
  };
  Context.stage = 0;
  FullySpecifiedType *Out = Declare("v", GSQ_VertexOut);
  ASSERT_NE(Out, nullptr);
  // The variant's name is the base name with a 0 between the two @ signs: S@@struct_def becomes
  // S@0@struct_def.
  EXPECT_STREQ(SymTabGetSymbolName(Program, Out->type.structId), "S@0@struct_def");
  EXPECT_EQ(Out->type.blockFlags, 1u << 29);
  SymbolId Split = 0;
  // The second variable made for v is found by name. The same lookup is made for w after the
  // setting has changed, and there it must fail.
  EXPECT_TRUE(SymTabLookupName(Program, "v@vertex_out_var", &Split, false, false));
  // A driver that keeps such outputs whole gets one variable.
  Data.state->keepVertexOutputsWhole = 1;
  Declare("w", GSQ_VertexOut);
  EXPECT_FALSE(SymTabLookupName(Program, "w@vertex_out_var", &Split, false, false));
  // The setting is put back so that x is declared under the same conditions as v, and sharing is
  // the only thing that changes below.
  Data.state->keepVertexOutputsWhole = 0;
  // Outputs share a variant only where the driver allows it.
  FullySpecifiedType *Again = Declare("x", GSQ_VertexOut);
  ASSERT_NE(Again, nullptr);
  // x has the same struct, storage and qualifiers as v, yet its variant is a new symbol as long as
  // sharing is off.
  EXPECT_NE(Again->type.structId, Out->type.structId);
  Data.state->shareOutputStructVariants = 1;
  FullySpecifiedType *Shared = Declare("y", GSQ_VertexOut);
  ASSERT_NE(Shared, nullptr);
  // With sharing on, y takes the variant made for v, although x has made another one in the
  // meantime.
  EXPECT_EQ(Shared->type.structId, Out->type.structId);
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
  // The nodes made by Declare are freed here, and the chain is then cleared so that the context
  // holds no pointer to them.
  FreeParseTreeNodes(&Context);
  Context.nodeChain = nullptr;
  Data.state->infoLog = nullptr;
  SymTabListRemove(Data.state->tables, Program);
  SymTabDestroy(Program);
}

// Covers two helpers for variables that do not come from a declaration in the source: internal
// ones, whose names start with @, and the constants for colour standards.
TEST_F(LayoutRangeTest, InternalVariablesAndColourStandards) {
  SymbolTable *Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
  ASSERT_NE(Program, nullptr);
  Context.programTable = Program;
  Data.state->infoLog = &Log;
  struct Case {
    const char *Name;
    // The size also selects the kind of array: 0 for none, -1 for an unsized one and a positive
    // number for a sized one, so Kind follows from it.
    int32_t Size;
    uint32_t Kind;
  } Cases[] = {{"@a", 0, AK_None}, {"@b", -1, AK_Unsized}, {"@c", 4, AK_Sized}};
  for (const Case &C : Cases) {
    SymbolId Id = 0, Again = 0;
    // The second call with the same arguments must succeed and return the first symbol. Two
    // different ids would mean two variables under one name.
    ASSERT_TRUE(DeclareInternalVariable(Data.state, Program, C.Name, C.Size, 7, GTS_Int, GSQ_Const,
                                        GP_High, &Id));
    // The reuse flag: the same name gives the same symbol.
    ASSERT_TRUE(DeclareInternalVariable(Data.state, Program, C.Name, C.Size, 7, GTS_Int, GSQ_Const,
                                        GP_High, &Again));
    EXPECT_EQ(Again, Id) << C.Name;
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Record->arrayKind, C.Kind) << C.Name;
    EXPECT_EQ(Record->lvalueStatus, uint32_t(LVS_NotAssignable));
    // The 7 is the number passed in both calls above, read back from the record to show that it
    // was stored.
    EXPECT_EQ(Record->builtinId, 7u);
  }
  ScannerToken Standard = {};
  Standard.text = const_cast<char *>("itu_709");
  ParseTreeNode *Node = DeclareYuvCscConstant(&Context, &Standard);
  ASSERT_NE(Node, nullptr);
  // It starts at -1, so a value that was not copied cannot pass for the expected 2.
  int32_t Value = -1;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Program, Node->symbolId));
  ASSERT_NE(Record, nullptr);
  std::memcpy(&Value, Record->constantValue, 4);
  EXPECT_EQ(Value, 2);
  Standard.text = const_cast<char *>("itu_2020");
  // An unknown standard gives no node and one internal error. The log was not restarted in this
  // test, so the count of 1 also shows that the calls before it raised none.
  EXPECT_EQ(DeclareYuvCscConstant(&Context, &Standard), nullptr);
  EXPECT_EQ(Log.internalErrors, 1u);
  FreeParseTreeNodes(&Context);
  Context.nodeChain = nullptr;
  Data.state->infoLog = nullptr;
  SymTabListRemove(Data.state->tables, Program);
  SymTabDestroy(Program);
}

// The lookup takes the language profile from the data and needs no initialised compiler, so two
// zeroed records are enough, one for each language.
TEST(LayoutQualifierLookupTest, LetterCaseByLanguage) {
  GLSLCompilerData Desktop = {}, Es = {};
  Es.languageProfile = 1;
  struct Case {
    const GLSLCompilerData *Data;
    const char *Name;
    bool Found;
    uint32_t Id;
    // Set to 1 for names that stand alone, such as std430 or r8, and to 0 for those that take a
    // value, such as location or num_views.
    uint8_t Standalone;
  } Cases[] = {
      {&Desktop, "location", true, 7, 0},
      {&Desktop, "LOCATION", true, 7, 0},
      {&Es, "LOCATION", false, 0, 0},
      {&Es, "std430", true, 4, 1},
      {&Es, "r8", true, 58, 1},
      {&Es, "size2x32", true, 106, 1},
      {&Es, "num_views", true, 99, 0},
      {&Desktop, "nothing", false, 0, 0},
      {&Desktop, "component", true, 107, 0},
      {&Desktop, "XFB_STRIDE", true, 110, 0},
      {&Es, "component", false, 0, 0},
      {&Es, "xfb_buffer", false, 0, 0},
  };
  // component and XFB_STRIDE are found on desktop, while component and xfb_buffer are unknown in
  // ES. So the language decides which names exist as well as whether the letter case matters:
  // LOCATION in ES fails although location is known.
  for (const Case &C : Cases) {
    uint32_t Id = 0;
    uint8_t Standalone = 0;
    EXPECT_EQ(LookupLayoutQualifier(C.Data, C.Name, &Id, &Standalone), C.Found) << C.Name;
    // Id and Standalone are compared only for names that were found, so the lookup is not bound to
    // leave any particular value in them when it fails.
    if (C.Found) {
      EXPECT_EQ(Id, C.Id) << C.Name;
      EXPECT_EQ(Standalone, C.Standalone) << C.Name;
    }
  }
}

} // namespace
} // namespace pxc
