// Rules a shader compiled alone must keep, as glCompileShader compiles it:
// each table has valid and invalid forms over several versions of both
// APIs, with the first message of the refused ones.
#include "SourceCompile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pxc {
namespace {

class SingleShaderRulesTest : public SourceCompileTest {
protected:
  struct Case {
    uint32_t Kind;
    std::string Source;
    const char *FirstError; // null: accepted without an error
  };
  void expectVerdicts(const std::vector<Case> &Cases) {
    for (const Case &C : Cases) {
      std::string Log = compile(C.Source, C.Kind);
      if (!C.FirstError) {
        EXPECT_EQ(Log.find("ERROR"), std::string::npos) << C.Source << Log;
        continue;
      }
      EXPECT_EQ(Log.substr(0, Log.find('\n') + 1), C.FirstError) << C.Source;
    }
  }
};

// GLSL 3.30 section 3.7: identifiers containing "__" are "reserved as
// possible future keywords" (GLSL ES 1.00 says the same); GLSL 4.20
// section 3.7 and GLSL ES 3.00 reserve them "for use by underlying
// software layers. Defining such a name in a shader does not itself result
// in an error".
TEST_F(SingleShaderRulesTest, NamesWithTwoUnderscores) {
  const struct {
    const char *Head;
    bool Refused;
  } Versions[] = {
      {"#version 110\n", true},
      {"#version 330\n", true},
      {"#version 410\n", true},
      {"#version 420\n", false},
      {"#version 430\n", false},
      {"#version 100\nprecision mediump float;\n", true},
      {"#version 300 es\nprecision mediump float;\n", false},
      {Es310, false},
  };
  const struct {
    const char *Declaration;
    const char *Error;
  } Forms[] = {
      {"float a__b;\n", "'a__b' : identifiers cannot contain two consecutive underscores\n"},
      {"struct s__t { float f; };\n",
       "'s__t' : identifiers cannot contain two consecutive underscores\n"},
      {"float f(float p__q) { return p__q; }\n",
       "'p__q' : identifiers cannot contain two consecutive underscores\n"},
  };
  for (const auto &V : Versions)
    for (const auto &F : Forms) {
      std::string Head = V.Head;
      int Line = 1 + int(std::count(Head.begin(), Head.end(), '\n'));
      std::string Error = "ERROR: 0:" + std::to_string(Line) + ": " + F.Error;
      expectVerdicts({{Fragment, Head + F.Declaration + "void main() {}\n",
                       V.Refused ? Error.c_str() : nullptr}});
    }
}

// GLSL 4.30 section 4.3.9: a block's interface qualifier is one of in, out,
// patch in, patch out, uniform and buffer; invariance (section 4.6.1)
// belongs to output variables, and to block members.
TEST_F(SingleShaderRulesTest, InvariantIsNoBlockQualifier) {
  const char *Refused = "ERROR: 0:2: interface block cannot have varying modifier flag\n";
  const std::string GeometryHead = "#version 320 es\nlayout(points) in;\n"
                                   "layout(points, max_vertices = 1) out;\n";
  expectVerdicts({
      {Vertex, "#version 430\ninvariant out B { vec4 a; } b;\nvoid main() {}\n", Refused},
      {Vertex, "#version 150\ninvariant out B { vec4 a; };\nvoid main() {}\n", Refused},
      {Vertex, "#version 430\nout B { invariant vec4 a; } b;\nvoid main() {}\n", nullptr},
      {Vertex, "#version 430\ninvariant out vec4 v;\nvoid main() {}\n", nullptr},
      {Geometry, GeometryHead + "invariant out B { vec4 a; } b;\nvoid main() {}\n",
       "ERROR: 0:4: interface block cannot have varying modifier flag\n"},
  });
}

// GLSL 1.20-4.30 section 4.6.1 (ES 1.00-3.20 alike): "All uses of
// invariant must be at the global scope, and before any use of the
// variables being declared as invariant."
TEST_F(SingleShaderRulesTest, InvariantBeforeTheFirstUse) {
  const struct {
    const char *Head;
    const char *Output; // a declared output
    uint32_t Api;       // 1: a GLSL ES context, where "#version 100" is ES
  } Versions[] = {
      {"#version 120\n", "varying vec4 o;\n", 0}, {"#version 330\n", "out vec4 o;\n", 0},
      {"#version 430\n", "out vec4 o;\n", 0},     {"#version 100\n", "varying vec4 o;\n", 1},
      {"#version 300 es\n", "out vec4 o;\n", 0},
  };
  const struct {
    const char *Body;
    const char *Error; // null: accepted
  } Forms[] = {
      {"void f() { o = vec4(1.0); }\ninvariant o;\nvoid main() { f(); }\n",
       "'o' : cannot make a variable invariant after its use\n"},
      {"void main() { gl_Position = vec4(0.0); }\ninvariant gl_Position;\n",
       "'gl_Position' : cannot make a variable invariant after its use\n"},
      {"vec4 f() { return gl_Position; }\ninvariant gl_Position;\nvoid main() { }\n",
       "'gl_Position' : cannot make a variable invariant after its use\n"},
      {"invariant o;\ninvariant gl_Position;\n"
       "void main() { o = vec4(1.0); gl_Position = o; }\n",
       nullptr},
  };
  for (const auto &V : Versions)
    for (const auto &F : Forms) {
      std::string Head = std::string(V.Head) + V.Output;
      int Line = 2 + int(std::count(Head.begin(), Head.end(), '\n'));
      std::string Expected =
          F.Error ? "ERROR: 0:" + std::to_string(Line) + ": " + F.Error : std::string();
      EXPECT_EQ(compileOnlyLog(Data, {Head + F.Body}, Vertex, 0, V.Api), Expected) << Head + F.Body;
    }
}

// GLSL 4.30 section 4.6.1: the rule is the shader's own; the uses by the
// program's other shaders, compiled before it, do not count.
TEST_F(SingleShaderRulesTest, InvariantAfterUsesByAnotherShader) {
  const std::string V430 = "#version 430\n";
  const std::string Writes =
      V430 + "out vec4 o;\nvoid f() { gl_Position = vec4(1); o = vec4(0); }\n";
  const std::string Invariant = V430 + "out vec4 o;\ninvariant gl_Position;\ninvariant o;\n"
                                       "void f();\nvoid main() { f(); }\n";
  EXPECT_EQ(compileUnits({Writes, Invariant}, Vertex), "");
  // So do its uses as an out argument and by reading.
  EXPECT_EQ(compileUnits({V430 + "void h(out vec4 v) { v = vec4(1); }\n"
                                 "void f() { h(gl_Position); vec4 r = gl_Position; }\n",
                          Invariant},
                         Vertex),
            "");
  // A use of its own before the statement still counts.
  EXPECT_EQ(compileUnits({Writes, V430 + "void g() { gl_Position = vec4(2); }\n"
                                         "invariant gl_Position;\nvoid main() { g(); }\n"},
                         Vertex),
            "ERROR: 0:3: 'gl_Position' : cannot make a variable invariant after its use\n");
}

// GLSL ES 3.00 section 4.6.1 (3.10 and 3.20 the same): "It is an error to
// use this pragma in a fragment shader"; GLSL ES 1.00 and desktop GLSL
// (1.20-4.30) allow "#pragma STDGL invariant(all)" in every stage.
TEST_F(SingleShaderRulesTest, InvariantAllPragmaOutsideEsFragmentShaders) {
  const std::string Pragma = "#pragma STDGL invariant(all)\n";
  const std::string Rest = "precision mediump float;\nvoid main() { }\n";
  const char *Refused =
      "ERROR: 0:2: '#pragma STDGL invariant(all)' : not allowed in a fragment shader\n";
  expectVerdicts({
      {Fragment, "#version 300 es\n" + Pragma + Rest, Refused},
      {Fragment, "#version 310 es\n" + Pragma + Rest, Refused},
      {Fragment, "#version 320 es\n" + Pragma + Rest, Refused},
      {Vertex, "#version 300 es\n" + Pragma + Rest, nullptr},
      {Vertex, "#version 310 es\n" + Pragma + Rest, nullptr},
      {Fragment, "#version 120\n" + Pragma + "void main() { }\n", nullptr},
      {Fragment, "#version 430\n" + Pragma + "void main() { }\n", nullptr},
  });
  EXPECT_EQ(compileOnlyLog(Data, {"#version 100\n" + Pragma + Rest}, Fragment, 0, 1), "");
}

// GLSL ES 3.20 section 7.1: in the geometry and tessellation languages
// gl_PointSize is available only with GL_EXT_geometry_point_size or
// GL_EXT_tessellation_point_size (the OES forms too) enabled; the vertex
// language and desktop GLSL always have it.
TEST_F(SingleShaderRulesTest, PointSizeOfLaterEsStagesNeedsItsExtension) {
  const std::string Es = "#version 320 es\n";
  const std::string GeometryLayout = "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  const std::string ControlLayout = "layout(vertices = 1) out;\n";
  const std::string EvaluationLayout = "layout(triangles) in;\n";
  const std::string GeometryBody = "void main() { gl_PointSize = 1.0; EmitVertex(); }\n";
  const std::string ControlBody = "void main() { gl_out[gl_InvocationID].gl_PointSize = 1.0; }\n";
  const std::string EvaluationBody = "void main() { float p = gl_in[0].gl_PointSize; }\n";
  auto Needs = [](const char *Extension) {
    return std::string("ERROR: 0:4: 'gl_PointSize' : requires extension ") + Extension +
           " in this stage\n";
  };
  const std::string Geom = Needs("GL_EXT_geometry_point_size");
  const std::string Tess = Needs("GL_EXT_tessellation_point_size");
  expectVerdicts({
      {Geometry, Es + GeometryLayout + GeometryBody, Geom.c_str()},
      {TessControl, Es + "\n" + ControlLayout + ControlBody, Tess.c_str()},
      {TessEvaluation, Es + "\n" + EvaluationLayout + EvaluationBody, Tess.c_str()},
      {Geometry,
       Es + "#extension GL_EXT_geometry_point_size : enable\n" + GeometryLayout + GeometryBody,
       nullptr},
      {Geometry,
       Es + "#extension GL_OES_geometry_point_size : enable\n" + GeometryLayout + GeometryBody,
       nullptr},
      {TessControl,
       Es + "#extension GL_EXT_tessellation_point_size : enable\n" + ControlLayout + ControlBody,
       nullptr},
      {TessEvaluation,
       Es + "#extension GL_OES_tessellation_point_size : enable\n" + EvaluationLayout +
           EvaluationBody,
       nullptr},
      {Vertex, Es + "void main() { gl_PointSize = 1.0; }\n", nullptr},
      {Geometry, "#version 430\n" + GeometryLayout + GeometryBody, nullptr},
      {TessEvaluation, "#version 430\n" + EvaluationLayout + EvaluationBody, nullptr},
  });
}

// GLSL ES 3.20 section 7.1 again: without the extension gl_PointSize is not
// there, for the invariant and precise statements and in a gl_PerVertex
// block declared again as well. The refusal is the one message: the
// expression around the name is judged as written.
TEST_F(SingleShaderRulesTest, PointSizeWithoutItsExtensionInEveryPlace) {
  const std::string Head = "#version 320 es\nlayout(points) in;\n"
                           "layout(points, max_vertices = 1) out;\n";
  const std::string Control = "#version 320 es\nlayout(vertices = 1) out;\n";
  const std::string Geom = "ERROR: 0:4: 'gl_PointSize' : requires extension "
                           "GL_EXT_geometry_point_size in this stage\n";
  const std::string Tess = "ERROR: 0:3: 'gl_PointSize' : requires extension "
                           "GL_EXT_tessellation_point_size in this stage\n";
  const std::string Geom5 = "ERROR: 0:5: 'gl_PointSize' : requires extension "
                            "GL_EXT_geometry_point_size in this stage\n";
  const std::string Main = "void main() { EmitVertex(); }\n";
  check({
      {Geometry, Head + "invariant gl_PointSize;\n" + Main, Geom},
      {Geometry, Head + "precise gl_PointSize;\n" + Main, Geom},
      {Geometry, Head + "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n" + Main,
       Geom},
      {Geometry,
       Head + "in gl_PerVertex { vec4 gl_Position; float gl_PointSize; } gl_in[];\n" + Main, Geom},
      {TessControl,
       Control + "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; } gl_out[];\n"
                 "void main() { }\n",
       Tess},
      {Geometry, Head + "void main() {\ngl_PointSize++; float h = gl_PointSize * 2.0; }\n",
       Geom5 + Geom5},
      // A size that is no constant, as the vertex language judges it.
      {Geometry, Head + "void main() {\nfloat g[int(gl_PointSize)]; EmitVertex(); }\n",
       Geom5 + "ERROR: 0:5: 'g' : array size must be a positive integer\n"},
      // Scalars take no swizzle in GLSL ES (section 5.5): the shader's
      // own second fault.
      {Geometry, Head + "void main() {\nfloat p = gl_PointSize.x; }\n",
       Geom5 + "ERROR: 0:5: 'x' : field selection requires structure or vector on left hand "
               "side\n"},
      // With the extension all of them are fine.
      {Geometry,
       "#version 320 es\n#extension GL_EXT_geometry_point_size : enable\n"
       "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n"
       "invariant gl_PointSize;\nprecise gl_PointSize;\n"
       "void main() { gl_PointSize = 1.0; EmitVertex(); }\n",
       ""},
  });
}

// GLSL 4.20 section 4.4.2 (Output Layout Qualifiers) brings the depth
// layouts of gl_FragDepth into the core language; earlier, and in GLSL ES,
// only the extension declares them.
TEST_F(SingleShaderRulesTest, DepthLayoutsOfFragDepth) {
  const std::string Redeclared = "layout(depth_greater) out float gl_FragDepth;\n"
                                 "void main() { gl_FragDepth = 0.5; }\n";
  const std::string Extension = "#extension GL_EXT_conservative_depth : enable\n";
  const char *Refused = "ERROR: 0:2: 'gl_FragDepth' : redeclaring gl_FragDepth is not supported\n";
  expectVerdicts({
      {Fragment, "#version 410\n" + Redeclared, Refused},
      {Fragment, "#version 420\n" + Redeclared, nullptr},
      {Fragment, "#version 430\n" + Redeclared, nullptr},
      {Fragment, "#version 410\n" + Extension + Redeclared, nullptr},
      {Fragment, "#version 300 es\nprecision mediump float;\n" + Redeclared,
       "ERROR: 0:3: 'gl_FragDepth' : redeclaring gl_FragDepth is not supported\n"},
      {Fragment, "#version 300 es\n" + Extension + "precision mediump float;\n" + Redeclared,
       nullptr},
  });
}

// GLSL 1.50 section 4.3.8.1 (and GLSL ES 3.20, Geometry Shader Inputs):
// "It is a compile-time error if a layout declaration's array size (from
// the table above) does not match all the explicit array sizes specified in
// declarations of an input variables in the same shader"; sized inputs
// that differ are the section's "input sizes are inconsistent".
TEST_F(SingleShaderRulesTest, GeometryInputSizesMatchThePrimitive) {
  const std::string Out = "layout(points, max_vertices = 1) out;\nvoid main() {}\n";
  const std::string Es = "#version 320 es\n";
  expectVerdicts({
      {Geometry, "#version 150\nlayout(triangles) in;\nin vec4 v[2];\n" + Out,
       "ERROR: 0:3: 'v' : geometry input array size does not match the input primitive\n"},
      {Geometry, "#version 150\nin vec4 v[2];\nlayout(triangles) in;\n" + Out,
       "ERROR: 0:3: 'triangles' : geometry input array size does not match the input "
       "primitive\n"},
      {Geometry, "#version 430\nin vec4 v[2];\nin vec4 w[3];\n" + Out,
       "ERROR: 0:3: 'w' : geometry input array sizes differ\n"},
      {Geometry, "#version 150\nin vec4 v[3];\nin vec4 w[];\nlayout(triangles) in;\n" + Out,
       nullptr},
      {Geometry, "#version 430\nin vec4 w[];\nlayout(lines) in;\nin vec4 v[2];\n" + Out, nullptr},
      {Geometry, "#version 150\nlayout(lines_adjacency) in;\nin vec4 v[4];\n" + Out, nullptr},
      {Geometry, Es + "layout(triangles) in;\nin B { vec4 a; } b[2];\n" + Out,
       "ERROR: 0:3: 'b' : geometry input array size does not match the input primitive\n"},
      {Geometry, Es + "layout(triangles) in;\nin B { vec4 a; } b[3];\n" + Out, nullptr},
      {Geometry, Es + "in highp vec4 v[1];\nlayout(points) in;\n" + Out, nullptr},
  });
}

// GLSL 4.30 section 4.3: "In declarations of global variables with no
// storage qualifier or with a const qualifier, any initializer must be a
// constant expression", and from 1.20 uniforms may be initialised (section
// 4.3.5); sections 4.3.4 and 4.3.6: "It is a compile-time error to declare
// an input (output) variable with an initializer"; section 4.3.8: "Variables
// declared as shared may not have initializers". GLSL ES 3.00 section 4.3
// allows initialisers on const and plain variables only.
TEST_F(SingleShaderRulesTest, OnlyConstPlainAndUniformVariablesTakeInitialisers) {
  const std::string Main = "void main() {}\n";
  const std::string Es300 = "#version 300 es\nprecision mediump float;\n";
  const std::string LocalSize = "layout(local_size_x = 1) in;\n";
  const std::string Control = "layout(vertices = 3) out;\n";
  const std::string Evaluation = "layout(triangles) in;\n";
  const std::string Primitives = "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  auto Refused = [](int Line, const char *Storage) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Storage +
           "' : cannot initialize this type of qualifier\n";
  };
  const std::string VertexOut = Refused(2, "vertex out/varying");
  const std::string VertexOut3 = Refused(3, "vertex out/varying");
  const std::string FragmentOut = Refused(2, "fragment out");
  const std::string FragmentOut3 = Refused(3, "fragment out");
  const std::string Shared = Refused(3, "shared");
  const std::string ControlOut = Refused(3, "tess ctrl out");
  const std::string PatchOut = Refused(3, "tess const data");
  const std::string VertexIn = Refused(2, "vertex in/attribute");
  const std::string PatchIn = Refused(3, "tess eval const");
  const std::string UniformEs = Refused(3, "uniform");
  expectVerdicts({
      {Vertex, "#version 430\nout float v = 1.0;\n" + Main, VertexOut.c_str()},
      {Vertex, "#version 110\nvarying float v = 1.0;\n" + Main, VertexOut.c_str()},
      {Vertex, Es300 + "out float v = 1.0;\n" + Main, VertexOut3.c_str()},
      {Vertex,
       "#version 430\nlayout(location = 0) out vec4 v[2] = vec4[2](vec4(0.0), vec4(1.0));\n" + Main,
       VertexOut.c_str()},
      {Fragment, "#version 430\nout vec4 c = vec4(1.0);\n" + Main, FragmentOut.c_str()},
      {Fragment, Es300 + "out vec4 c = vec4(1.0);\n" + Main, FragmentOut3.c_str()},
      {Compute, "#version 430\n" + LocalSize + "shared float s = 1.0;\n" + Main, Shared.c_str()},
      {Compute, "#version 310 es\n" + LocalSize + "shared highp float s = 1.0;\n" + Main,
       Shared.c_str()},
      {TessControl,
       "#version 430\n" + Control + "out float v[] = float[3](1.0, 2.0, 3.0);\n" + Main,
       ControlOut.c_str()},
      {TessControl, "#version 430\n" + Control + "patch out float p = 1.0;\n" + Main,
       PatchOut.c_str()},
      {TessEvaluation, "#version 430\n" + Evaluation + "out float v = 1.0;\n" + Main,
       VertexOut3.c_str()},
      {Geometry, "#version 430\nout float v = 1.0;\n" + Primitives + Main, VertexOut.c_str()},
      // Inputs are refused with their own storage's name.
      {Vertex, "#version 430\nin float v = 1.0;\n" + Main, VertexIn.c_str()},
      {TessEvaluation, "#version 430\n" + Evaluation + "patch in float p = 1.0;\n" + Main,
       PatchIn.c_str()},
      // What may be initialised.
      {Vertex,
       "#version 430\nfloat g = 1.0;\nconst float c = 2.0;\nuniform float u = 3.0;\n"
       "void main() { float l = g + c + u; gl_Position = vec4(l); }\n",
       nullptr},
      {Vertex, "#version 120\nuniform float u = 3.0;\nvoid main() { gl_Position = vec4(u); }\n",
       nullptr},
      {Fragment, Es300 + "uniform float u = 3.0;\n" + Main, UniformEs.c_str()},
  });
}

// GLSL 4.20 and GLSL ES 3.10, Atomic Counter Layout Qualifiers: "if a
// binding is shared, their offsets must be either explicitly or implicitly
// (from auto-incrementing) unique and non overlapping". Two counters of one
// shader that share a word can never be made to fit by a link.
TEST_F(SingleShaderRulesTest, AtomicCountersOfOneBindingDoNotOverlap) {
  const std::string V = "#version 420\n";
  const std::string Es = "#version 310 es\n";
  const std::string Main = "void main() {}\n";
  expectVerdicts({
      {Fragment,
       V +
           "layout(binding = 0, offset = 4) uniform atomic_uint a;\n"
           "layout(binding = 0, offset = 4) uniform atomic_uint b;\n" +
           Main,
       "ERROR: 0:3: 'b' : atomic counter overlaps another at binding 0, offset 4\n"},
      {Fragment,
       V +
           "layout(binding = 0) uniform atomic_uint a[3];\n"
           "layout(binding = 0, offset = 8) uniform atomic_uint b;\n" +
           Main,
       "ERROR: 0:3: 'b' : atomic counter overlaps another at binding 0, offset 8\n"},
      {Fragment,
       Es +
           "layout(binding = 0, offset = 8) uniform atomic_uint a;\n"
           "layout(binding = 0, offset = 4) uniform atomic_uint b[2];\n" +
           Main,
       "ERROR: 0:3: 'b' : atomic counter overlaps another at binding 0, offset 4\n"},
      // Other bindings, words next to each other, the next free word.
      {Fragment,
       V +
           "layout(binding = 0, offset = 4) uniform atomic_uint a;\n"
           "layout(binding = 1, offset = 4) uniform atomic_uint b;\n" +
           Main,
       nullptr},
      {Fragment,
       V +
           "layout(binding = 0, offset = 8) uniform atomic_uint a;\n"
           "layout(binding = 0, offset = 0) uniform atomic_uint b[2];\n" +
           Main,
       nullptr},
      {Fragment,
       Es +
           "layout(binding = 0, offset = 4) uniform atomic_uint a;\n"
           "layout(binding = 0) uniform atomic_uint b;\n" +
           Main,
       nullptr},
      // The names of one declaration are placed one at a time, left to
      // right: each takes the next free word, and an offset given to all of
      // them puts them all on one word.
      {Fragment, Es + "layout(binding = 0) uniform atomic_uint a, b;\n" + Main, nullptr},
      {Fragment,
       V +
           "layout(binding = 0) uniform atomic_uint a;\n"
           "layout(binding = 0) uniform atomic_uint b[2], c;\n" +
           Main,
       nullptr},
      {Fragment, V + "layout(binding = 0) uniform atomic_uint a, b[3], c, d;\n" + Main,
       "ERROR: 0:2: Layout offset 20 exceeds Maximum Atomic Counter offset 20.\n"},
      {Fragment, V + "layout(binding = 0, offset = 4) uniform atomic_uint a, b;\n" + Main,
       "ERROR: 0:2: 'b' : atomic counter overlaps another at binding 0, offset 4\n"},
  });
  // The same counter declared by two shaders of one program is one counter.
  const std::string Counter = V + "layout(binding = 0, offset = 4) uniform atomic_uint a;\n";
  EXPECT_EQ(compileUnits({Counter + Main, Counter}, Fragment).find("ERROR"), std::string::npos);
}

// GLSL ES 3.00 section 4.3.8.2: "If there is more than one output, the
// location must be specified for all outputs", a rule of the shader, so a
// shader compiled alone is refused (once, at the output that breaks it).
// Desktop GLSL (3.30 section 4.3.8.2 on) lets the application bind an
// output without a location or the link assign one, at every version.
TEST_F(SingleShaderRulesTest, FragmentOutputsWithoutLocations) {
  const std::string Es300 = "#version 300 es\nprecision mediump float;\n";
  const std::string Main = "void main() { a = vec4(1.0); b = vec4(2.0); }\n";
  const char *Missing =
      "ERROR: 0:3: Fragment shader has multiple outputs but missing layout for some outputs\n";
  expectVerdicts({
      {Fragment, Es300 + "out vec4 a; out vec4 b;\n" + Main, Missing},
      {Fragment, Es300 + "layout(location = 0) out vec4 a; out vec4 b;\n" + Main, Missing},
      {Fragment, Es300 + "out vec4 a; layout(location = 1) out vec4 b;\n" + Main, Missing},
      {Fragment, std::string(Es310) + "out vec4 a; out vec4 b;\n" + Main, Missing},
      {Fragment,
       Es300 + "layout(location = 0) out vec4 a; layout(location = 1) out vec4 b;\n" + Main,
       nullptr},
      {Fragment, Es300 + "out vec4 a[2];\nvoid main() { a[0] = a[1] = vec4(0.0); }\n", nullptr},
      {Fragment, "#version 150\nout vec4 a; out vec4 b;\n" + Main, nullptr},
      {Fragment, "#version 330\nout vec4 a; out vec4 b;\n" + Main, nullptr},
      {Fragment, "#version 330\nlayout(location = 1) out vec4 a; out vec4 b;\n" + Main, nullptr},
      {Fragment, "#version 430\nout vec4 a; layout(location = 0) out vec4 b;\n" + Main, nullptr},
      {Fragment, "#version 420\nout vec4 a;\nout vec4 b;\n" + Main, nullptr},
  });
  // Reported once, however many outputs follow.
  std::string Log = compile(Es300 + "out vec4 a; out vec4 b; out vec4 c;\n"
                                    "void main() { a = b = c = vec4(0.0); }\n",
                            Fragment);
  EXPECT_EQ(Log.substr(0, Log.find('\n') + 1), Missing);
  EXPECT_EQ(Log.find("ERROR", 1), std::string::npos) << Log;
}

// The two-operand message of an operator the operands do not take.
std::string operandError(int Line, const char *Operator, const char *Left, const char *Right) {
  return "ERROR: 0:" + std::to_string(Line) + ": '" + Operator +
         "' : Wrong operand types. No operation '" + Operator +
         "' exists that takes a left-hand operand of type '" + Left +
         "' and a right operand of type '" + Right + "' (and there is no acceptable conversion)\n";
}

const char *const Es300Head = "#version 300 es\nprecision mediump float;\n";

// GLSL 1.30 to 4.30 and GLSL ES 3.00 section 5.9: "The operator modulus
// (%) operates on signed or unsigned integers or integer vectors."
TEST_F(SingleShaderRulesTest, ModulusTakesIntegersOnly) {
  const std::string Out = "out vec4 o;\n";
  const std::string FloatUniform = operandError(4, "%", "uniform float", "const float");
  const std::string VectorUniform =
      operandError(4, "%", "uniform 2-component vector of float", "const float");
  const std::string Doubles = operandError(4, "%", "uniform double", "uniform double");
  const std::string Assign = operandError(3, "%=", "float", "const float");
  const std::string Constant = operandError(3, "%", "const float", "const float");
  // A plain variable of known value is named with its declared type.
  const std::string Known = operandError(3, "%", "float", "const float");
  expectVerdicts({
      {Fragment, "#version 130\nuniform float u;\n" + Out + "void main() { o = vec4(u % 2.0); }\n",
       FloatUniform.c_str()},
      {Fragment,
       "#version 430\nuniform vec2 u;\n" + Out + "void main() { o = vec4(u % 2.0, 0.0, 0.0); }\n",
       VectorUniform.c_str()},
      {Fragment,
       "#version 430\nuniform double d;\n" + Out + "void main() { o = vec4(float(d % d)); }\n",
       Doubles.c_str()},
      {Fragment, "#version 430\n" + Out + "void main() { float f = 5.0; f %= 2.0; o = vec4(f); }\n",
       Assign.c_str()},
      {Fragment, Es300Head + std::string("const float c = 5.0 % 2.0;\nvoid main() {}\n"),
       Constant.c_str()},
      {Fragment, "#version 130\n" + Out + "void main() { float a = 1.0; o = vec4(a % 2.0); }\n",
       Known.c_str()},
      {Fragment,
       "#version 130\nuniform int i;\nuniform uvec2 v;\n" + Out +
           "void main() { int k = i; k %= 3; o = vec4(i % 2, v % 2u, k); }\n",
       nullptr},
      {Fragment,
       Es300Head +
           std::string("uniform int i;\nout vec4 o;\nvoid main() { o = vec4(ivec4(i) % i); }\n"),
       nullptr},
  });
}

// GLSL 1.20 and later, section 5.10: a matrix product is linear algebraic,
// the left operand's columns as many as the right operand's rows; section
// 5.8 makes m *= n the same as m = m * n, so the product must have m's type.
TEST_F(SingleShaderRulesTest, MatrixProductsNeedMatchingShapes) {
  // The variables hold known values; the messages name their own types.
  const std::string Float23 =
      operandError(2, "*", "2X3 matrix of float", "const 2X3 matrix of float");
  const std::string Es23 = operandError(3, "*", "2X3 matrix of float", "2X3 matrix of float");
  const std::string Assign32 =
      operandError(2, "*=", "3X2 matrix of float", "const 3X2 matrix of float");
  const std::string AssignDouble =
      operandError(2, "*=", "2X3 matrix of double", "const 2X3 matrix of double");
  expectVerdicts({
      {Fragment,
       "#version 330\nvoid main() { mat2x3 m = mat2x3(1.0); mat2x3 r = m * mat2x3(1.0); }\n",
       Float23.c_str()},
      {Fragment, Es300Head + std::string("void main() { mat2x3 m = mat2x3(1.0); m = m * m; }\n"),
       Es23.c_str()},
      {Fragment, "#version 330\nvoid main() { mat3x2 m = mat3x2(1.0); m *= mat3x2(1.0); }\n",
       Assign32.c_str()},
      {Fragment, "#version 400\nvoid main() { dmat2x3 m = dmat2x3(1.0); m *= dmat2x3(1.0); }\n",
       AssignDouble.c_str()},
      // Shapes that multiply, square ones of one type among them.
      {Fragment,
       "#version 330\nout vec4 o;\n"
       "void main() { mat2x3 m = mat2x3(1.0); mat3x2 n = mat3x2(1.0); mat3 a = m * n;\n"
       "  mat2 b = n * m; mat3 s = mat3(1.0); s *= s; m *= mat2(2.0);\n"
       "  o = vec4(a[0] + s[1] + m[1], b[0].x); }\n",
       nullptr},
      {Fragment,
       "#version 400\nout vec4 o;\n"
       "void main() { dmat4 d = dmat4(1.0); d *= d; dmat2x4 e = d * dmat2x4(1.0);\n"
       "  o = vec4(e[1]); }\n",
       nullptr},
  });
}

// GLSL 4.00 section 5.9: for the bitwise operators "If the fundamental
// types in the left and right operands do not match, then the conversions
// from section 4.1.10 Implicit Conversions are applied to create matching
// types"; section 4.1.10 converts int to uint from 4.00 on, and never in
// GLSL ES or before 4.00.
TEST_F(SingleShaderRulesTest, BitwiseOperandsTakeTheImplicitConversions) {
  const std::string Uniforms = "uniform int a;\nuniform uint b;\nout vec4 o;\n";
  const std::string Mixed = "void main() { o = vec4(a & b, b | a, a ^ b, 0.0); }\n";
  const std::string Before400 = operandError(5, "&", "uniform int", "uniform uint");
  const std::string Es = operandError(6, "&", "uniform int", "uniform uint");
  const std::string IntTarget = operandError(3, "&=", "int", "uniform uint");
  const std::string WithFloat = operandError(3, "&", "uniform int", "const float");
  expectVerdicts({
      {Fragment, "#version 400\n" + Uniforms + Mixed, nullptr},
      {Fragment,
       "#version 430\nuniform ivec2 a;\nuniform uvec2 b;\nout vec4 o;\n"
       "void main() { uvec2 r = b; r &= a; r |= 1; r ^= a.x; o = vec4(a ^ b, r); }\n",
       nullptr},
      // The folded values: 7 & 3, 12 | 3, 6 ^ 3.
      {Fragment,
       "#version 400\nconst uint c = 7 & 3u;\nconst uint d = 12u | 3;\nconst uint e = 6 ^ 3u;\n"
       "float y[c == 3u && d == 15u && e == 5u ? 1 : -1];\nvoid main() {}\n",
       nullptr},
      {Fragment, "#version 330\n" + Uniforms + Mixed, Before400.c_str()},
      {Fragment, Es310 + Uniforms + Mixed, Es.c_str()},
      // An assignment never converts what it writes, and a float is no
      // bitwise operand.
      {Fragment, "#version 430\nuniform uint b;\nvoid main() { int r = 1; r &= b; }\n",
       IntTarget.c_str()},
      {Fragment, "#version 430\nuniform int a;\nvoid main() { int r = a & 2.0; }\n",
       WithFloat.c_str()},
  });
}

// GLSL 1.30 section 5.9 (and every later version, GLSL ES 3.00 too): the
// bitwise operators "&", "|" and "^" take operands that "must be signed or
// unsigned integers or integer vectors", and so do "&=", "|=" and "^="
// (section 5.8), even where the two operands have one type.
TEST_F(SingleShaderRulesTest, BitwiseOperandsAreIntegers) {
  const std::string Out = "out vec4 o;\n";
  const std::string Floats = operandError(3, "&", "float", "const float");
  const std::string Vectors =
      operandError(3, "|=", "2-component vector of float", "const 2-component vector of float");
  const std::string Doubles = operandError(3, "^", "uniform double", "uniform double");
  const std::string EsFloats = operandError(4, "^=", "float", "uniform float");
  expectVerdicts({
      {Fragment, "#version 130\n" + Out + "void main() { float a = 1.0; o = vec4(a & 1.0); }\n",
       Floats.c_str()},
      {Fragment,
       "#version 430\n" + Out +
           "void main() { vec2 a = vec2(1.0); a |= vec2(1.0); o = vec4(a, 0.0, 0.0); }\n",
       Vectors.c_str()},
      {Fragment, "#version 400\nuniform double d;\nvoid main() { double e = d ^ d; }\n",
       Doubles.c_str()},
      {Fragment,
       Es300Head + std::string("uniform float u;\nvoid main() { float f = 1.0; f ^= u; }\n"),
       EsFloats.c_str()},
      {Fragment,
       "#version 130\nuniform ivec2 i;\nuniform uint u;\n" + Out +
           "void main() { ivec2 k = i & 3; k |= i; k ^= 1; o = vec4(k, u | 4u, u ^ u); }\n",
       nullptr},
  });
}

// GLSL 4.30 section 4.3.3 (GLSL ES 3.00 alike): "the sequence operator ( , )
// and the assignment operators ( =, +=, ...) are not included in the
// operators that can create a constant expression"; array sizes (section
// 4.1.9) and case labels (section 6.2) need constant integer expressions.
TEST_F(SingleShaderRulesTest, SequencesAreNoConstantExpressions) {
  const char *CaseLabel = "'case label' : Only constant integer expressions may be used\n";
  const std::string Case430 = std::string("ERROR: 0:3: ") + CaseLabel;
  const std::string CaseEs = std::string("ERROR: 0:4: ") + CaseLabel;
  const std::string Switch = "switch (u) { case (1, 2): break; default: break; } }\n";
  expectVerdicts({
      {Fragment, "#version 430\nfloat a[(1, 2)];\nvoid main() {}\n",
       "ERROR: 0:2: 'a' : array size must be a positive integer\n"},
      {Fragment, Es300Head + std::string("float a[(1, 2)];\nvoid main() {}\n"),
       "ERROR: 0:3: 'a' : array size must be a positive integer\n"},
      {Fragment, "#version 430\nuniform int u;\nvoid main() { " + Switch, Case430.c_str()},
      {Fragment, Es300Head + std::string("uniform int u;\nvoid main() { ") + Switch,
       CaseEs.c_str()},
      // Parentheses around one expression keep it constant.
      {Fragment,
       "#version 430\nconst int k = 2;\nfloat a[(k)];\nuniform int u;\n"
       "void main() { switch (u) { case (1 + 2): break; } int j = (1, 2); }\n",
       nullptr},
  });
}

// GLSL 1.20 section 5.4.4 (and every later version, GLSL ES 3.00 too):
// "There must be exactly the same number of arguments as the size of the
// array being constructed"; one scalar fills only vectors and matrices.
TEST_F(SingleShaderRulesTest, ArrayConstructorsTakeAnArgumentPerElement) {
  const char *Refused = "'constructor' : array constructor needs one argument per array element\n";
  const std::string At2 = std::string("ERROR: 0:2: ") + Refused;
  const std::string At3 = std::string("ERROR: 0:3: ") + Refused;
  expectVerdicts({
      {Fragment, "#version 120\nvoid main() { float a[2] = float[2](1.0); }\n", At2.c_str()},
      {Fragment, Es300Head + std::string("void main() { float a[2] = float[2](1.0); }\n"),
       At3.c_str()},
      // Not folded into a broadcast either.
      {Fragment, "#version 430\nconst bool b = float[3](2.0)[2] == 2.0;\nvoid main() {}\n",
       At2.c_str()},
      {Fragment, "#version 430\nuniform int i;\nvoid main() { int a[3] = int[3](i); }\n",
       At3.c_str()},
      {Fragment,
       "#version 430\nuniform float u;\n"
       "void main() { float a[1] = float[1](u); float b[] = float[](u);\n"
       "  vec2 c[2] = vec2[2](vec2(u), vec2(1.0)); float d[2] = float[2](1, 2);\n"
       "  vec4 v = vec4(u); mat2 m = mat2(u); }\n",
       nullptr},
  });
}

// GLSL 4.00 section 6.1: an exact match is better than any conversion,
// float to double better than any other conversion, and int or uint to
// float better than int or uint to double; "If none of the rules above
// apply to a particular pair of conversions, neither conversion is
// considered better than the other". A function is a better match when
// some argument converts better for it and none worse; a call with no
// single best function is an error.
TEST_F(SingleShaderRulesTest, AmbiguousCallsAreRefused) {
  auto Ambiguous = [](int Line) {
    return "ERROR: 0:" + std::to_string(Line) +
           ": 'f' : ambiguous best function under implicit type conversion\n";
  };
  const std::string At4 = Ambiguous(4), At5 = Ambiguous(5);
  expectVerdicts({
      // int to uint against int to float.
      {Fragment, "#version 400\nvoid f(uint a) {}\nvoid f(float a) {}\nvoid main() { f(1); }\n",
       At4.c_str()},
      // Each candidate better for one argument.
      {Fragment,
       "#version 400\nvoid f(float a, double b) {}\nvoid f(double a, float b) {}\n"
       "void main() { f(1, 1); }\n",
       At4.c_str()},
      {Fragment,
       "#version 400\nvoid f(uint a, float b) {}\nvoid f(float a, uint b) {}\n"
       "void main() { f(1u, 1u); }\n",
       At4.c_str()},
      {Fragment,
       "#version 400\nvoid f(uint a, double b) {}\nvoid f(double a, uint b) {}\n"
       "void main() { f(1, 1); }\n",
       At4.c_str()},
      {Fragment,
       "#version 130\nvoid f(int a, float b) {}\nvoid f(float a, int b) {}\n"
       "void main() { f(1, 1); }\n",
       At4.c_str()},
      {Vertex,
       "#version 400\nvoid f(uvec2 a) {}\nvoid f(vec2 a) {}\nvoid f(dvec2 a) {}\n"
       "void main() { f(ivec2(1)); }\n",
       At5.c_str()},
      // One best function: int to float over int to double, exact over a
      // conversion, float to double over int to double, a prototype and
      // its definition one function, and the built-ins the hunt found right.
      {Fragment,
       "#version 400\nout vec4 o;\nfloat f(float a) { return 1.0; }\n"
       "float f(double a) { return 2.0; }\nfloat g(vec2 a) { return 1.0; }\n"
       "float g(dvec2 a) { return 2.0; }\nfloat h(float a, float b) { return 1.0; }\n"
       "float h(double a, double b) { return 2.0; }\nfloat k(float a);\n"
       "float k(float a) { return a; }\nfloat k(double a) { return 2.0; }\n"
       "float e(float a, int b) { return 1.0; }\nfloat e(float a, float b) { return 2.0; }\n"
       "void main() { uint m = max(1, 2u); double x = mix(1.0lf, 2.0, 0.5);\n"
       "  o = vec4(f(1), g(ivec2(1)), h(1.0, 1), float(m) + float(x) + k(1) + e(1, 1)); }\n",
       nullptr},
  });
}

// GLSL 1.30 and later, and GLSL ES, section 4.2.2: a name declared in an
// inner scope hides every declaration of that name in the scopes around
// it, functions and built-in functions among them; calling the name then
// calls a variable.
TEST_F(SingleShaderRulesTest, VariablesHideFunctions) {
  auto Hidden = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name +
           "' : can't use function syntax on variable\n";
  };
  const std::string Sin3 = Hidden(3, "sin"), F4 = Hidden(4, "f"), F3 = Hidden(3, "f");
  const std::string Parameter = Hidden(2, "sin");
  expectVerdicts({
      {Fragment,
       "#version 330\nout vec4 o;\nvoid main() { float sin = 1.0; o = vec4(sin(1.0)); }\n",
       Sin3.c_str()},
      {Fragment,
       "#version 100\nprecision mediump float;\n"
       "void main() { float sin = 1.0; gl_FragColor = vec4(sin(1.0)); }\n",
       Sin3.c_str()},
      {Fragment,
       Es300Head + std::string("float f(float x) { return x; }\n"
                               "void main() { float f = 1.0; float y = f(2.0); }\n"),
       F4.c_str()},
      {Fragment,
       "#version 120\nfloat f(float x) { return x; }\n"
       "void main() { { float f = 1.0; } { float f = 2.0; { float y = f(2.0); } } }\n",
       F3.c_str()},
      {Vertex, "#version 430\nfloat g(float sin) { return sin(sin); }\nvoid main() {}\n",
       Parameter.c_str()},
      // Out of the variable's scope the function is seen again.
      {Fragment,
       "#version 430\nout vec4 o;\nfloat f(float x) { return x; }\n"
       "void main() { { float f = 1.0; o = vec4(f); } o += vec4(f(2.0), sin(1.0), 0.0, 0.0); }\n",
       nullptr},
  });
}

// A refused declaration reports once: what it would have declared must not
// make later valid declarations fail too.
TEST_F(SingleShaderRulesTest, RefusalsDoNotCascade) {
  const char *BoolInput430 =
      "ERROR: 0:2: 'fragment in/varying' : not allowed varying type, may only be floating-point "
      "scalars, floating-point vectors, matrices, signed or unsigned integers or integer vectors "
      "double scalars, double vectors, double matrices or arrays or structures of any these\n";
  const struct {
    uint32_t Kind;
    std::string Source;
    const char *Log;
  } Cases[] = {
      // A counter whose binding is beyond the limit holds no words of
      // binding 0.
      {Fragment,
       "#version 420\n"
       "layout(binding = 2, offset = 0) uniform atomic_uint a;\n"
       "layout(binding = 0, offset = 0) uniform atomic_uint b;\n"
       "layout(binding = 5) uniform atomic_uint c;\n"
       "layout(binding = 0) uniform atomic_uint d;\n"
       "void main() {}\n",
       "ERROR: 0:2: Layout Binding 2 exceeds Maximum Atomic Counter Bindings 2.\n"
       "ERROR: 0:4: Layout Binding 5 exceeds Maximum Atomic Counter Bindings 2.\n"},
      // An input primitive refused for the sizes before it leaves those
      // sizes the ones to match.
      {Geometry,
       "#version 150\n"
       "in vec4 v[2];\n"
       "layout(triangles) in;\n"
       "in vec4 w[2];\n"
       "layout(points, max_vertices = 1) out;\n"
       "void main() {}\n",
       "ERROR: 0:3: 'triangles' : geometry input array size does not match the input primitive\n"},
      // A bool input (GLSL 4.30 section 4.3.4), loose or a member of a
      // block with or without an instance name, is refused at its
      // declaration and still declared: its uses, and the block's other
      // members, report nothing.
      {Fragment,
       "#version 430\nin B { bool x; vec4 v; } b;\nout vec4 c;\n"
       "void main() { c = b.v; if (b.x) c = vec4(1.0); c += b.v; }\n",
       BoolInput430},
      {Fragment,
       "#version 430\nin B { bool x; vec4 v; };\nout vec4 c;\n"
       "void main() { c = v; if (x) c = vec4(1.0); }\n",
       BoolInput430},
      {Fragment,
       "#version 430\nin bool x;\nout vec4 c;\n"
       "void main() { if (x) c = vec4(1.0); c = vec4(x); }\n",
       BoolInput430},
      {Fragment,
       "#version 320 es\nprecision mediump float;\nin B { bvec2 x; vec4 v; } b[2];\nout vec4 c;\n"
       "void main() { c = b[1].v; if (b[0].x.y) c = vec4(1.0); }\n",
       "ERROR: 0:3: 'fragment in/varying' : not allowed varying type, may only be floating-point "
       "scalars, floating-point vectors, matrices, signed or unsigned integers or integer vectors "
       "or arrays or structures of any these\n"},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(compile(C.Source, C.Kind), C.Log) << C.Source;
}

// GLSL 4.30 and GLSL ES 3.00 section 6.3 (GLSL 1.10 and ES 1.00 section
// 6.3 alike): a for loop's condition, when there is one, "must evaluate to
// a scalar Boolean", and a condition that declares a variable must declare
// a bool; as for while, any other type is refused at the condition.
TEST_F(SingleShaderRulesTest, ForConditionIsAScalarBool) {
  auto Loop = [](const std::string &Head, const char *Condition) {
    return Head + "struct S { float f; };\nvoid v() {}\nout vec4 c;\nvoid main() {\n" +
           "  bool a[2] = bool[2](true, false);\n  for (int i = 0; " + Condition +
           "; i++) {}\n  c = vec4(0.0);\n}\n";
  };
  const std::string V430 = "#version 430\n";
  const std::string V130 = "#version 130\n";
  const char *Refused = "ERROR: 0:7: '' : boolean expression expected.\n";
  const char *RefusedEs = "ERROR: 0:8: '' : boolean expression expected.\n";
  expectVerdicts({
      {Fragment, Loop(V430, "1.0"), Refused},
      {Fragment, Loop(V430, "i"), Refused},
      {Fragment, Loop(V430, "S(1.0)"), Refused},
      {Fragment, Loop(V430, "v()"), Refused},
      {Fragment, Loop(V430, "a"), Refused},
      {Fragment, Loop(V430, "bvec2(true)"), Refused},
      {Fragment, Loop(V430, "float f = 1.0"), Refused},
      {Fragment, Loop(V130, "i"), Refused},
      {Fragment, Loop(Es300Head, "i"), RefusedEs},
      {Fragment, Loop(Es300Head, "bvec2(true)"), RefusedEs},
      {Vertex,
       "#version 100\nvoid main() {\n  for (int i = 0; 1; i++) {}\n  gl_Position = vec4(0.0);\n}\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      // Scalar bools, a bool declared, and no condition at all.
      {Fragment, Loop(V430, "i < 4"), nullptr},
      {Fragment, Loop(V430, "a[1]"), nullptr},
      {Fragment, Loop(V430, "bool b = i < 4"), nullptr},
      {Fragment, Loop(V130, "all(bvec2(i < 4))"), nullptr},
      {Fragment, Loop(Es300Head, "i < 4 && a[0]"), nullptr},
      {Fragment, V430 + "out vec4 c;\nvoid main() { for (;;) { break; } c = vec4(0.0); }\n",
       nullptr},
      {Vertex,
       "#version 100\nvoid main() {\n  for (int i = 0; i < 4; i++) {}\n  gl_Position = "
       "vec4(0.0);\n}\n",
       nullptr},
  });
}

// GLSL 4.30 section 4.4.1.1 (ES 3.10 section 4.4.1.1 the same): of a local
// size declared more than once in one shader, "all those declarations must
// set the same set of local work-group sizes and set them to the same
// values; otherwise a compile-time error results".
TEST_F(SingleShaderRulesTest, RepeatedLocalSizesSetTheSameSizes) {
  const char *Heads[] = {"#version 430\n", "#version 310 es\n"};
  const struct {
    const char *Declarations;
    const char *Error; // null: accepted
  } Forms[] = {
      {"layout(local_size_x = 4, local_size_y = 2) in;\nlayout(local_size_x = 4) in;\n",
       "'local_size_y' : set by one local size declaration and not by another\n"},
      {"layout(local_size_z = 3) in;\nlayout(local_size_x = 1) in;\n",
       "'local_size_x' : set by one local size declaration and not by another\n"},
      {"layout(local_size_x = 4) in;\nlayout(local_size_x = 4, local_size_y = 2) in;\n",
       "'local_size_y' : set by one local size declaration and not by another\n"},
      {"layout(local_size_x = 4) in;\nlayout(local_size_y = 2) in;\n",
       "'local_size_y' : set by one local size declaration and not by another\n"},
      // A size of 1 set in one declaration only is a different set as well.
      {"layout(local_size_x = 4, local_size_y = 1) in;\nlayout(local_size_x = 4) in;\n",
       "'local_size_y' : set by one local size declaration and not by another\n"},
      {"layout(local_size_x = 4) in;\nlayout(local_size_x = 4, local_size_z = 1) in;\n",
       "'local_size_z' : set by one local size declaration and not by another\n"},
      {"layout(local_size_y = 2) in;\nlayout(local_size_x = 1, local_size_y = 2) in;\n",
       "'local_size_x' : set by one local size declaration and not by another\n"},
      {"layout(local_size_x = 4) in;\nlayout(local_size_x = 8) in;\n",
       "cannot redeclare with a different value.\n"},
      {"layout(local_size_x = 4, local_size_y = 2) in;\n"
       "layout(local_size_y = 2, local_size_x = 4) in;\n",
       nullptr},
      {"layout(local_size_y = 2) in;\nlayout(local_size_y = 2) in;\n", nullptr},
  };
  for (const char *Head : Heads)
    for (const auto &F : Forms) {
      std::string Error = std::string("ERROR: 0:3: ") + (F.Error ? F.Error : "");
      expectVerdicts(
          {{Compute,
            Head + std::string(F.Declarations) + "void main() { uvec3 s = gl_WorkGroupSize; }\n",
            F.Error ? Error.c_str() : nullptr}});
    }
}

// GLSL 4.30 section 7.1 (GLSL ES 3.10 alike): "It is a compile-time error
// to use gl_WorkGroupSize in a shader that does not declare a fixed local
// group size, or before that shader has declared a fixed local group
// size", at global scope as in a function, folded into a constant or not.
TEST_F(SingleShaderRulesTest, WorkGroupSizeOnlyAfterTheLocalSize) {
  const std::string LocalSize = "layout(local_size_x = 4) in;\n";
  auto Before = [](int Line) {
    return "ERROR: 0:" + std::to_string(Line) +
           ": It is an error to use gl_WorkGroupSize before declaring a workgroup size.\n";
  };
  const std::string At2 = Before(2), At3 = Before(3);
  const std::string V430 = "#version 430\n";
  const std::string Es = "#version 310 es\n";
  expectVerdicts({
      {Compute, V430 + "shared float s[gl_WorkGroupSize.x];\n" + LocalSize + "void main() {}\n",
       At2.c_str()},
      {Compute, Es + "const uvec3 k = gl_WorkGroupSize;\n" + LocalSize + "void main() {}\n",
       At2.c_str()},
      {Compute,
       Es + "const highp uint k = gl_WorkGroupSize.y * 2u;\n" + LocalSize + "void main() {}\n",
       At2.c_str()},
      {Compute, V430 + "void f(float a[gl_WorkGroupSize.x]) {}\n" + LocalSize + "void main() {}\n",
       At2.c_str()},
      {Compute, V430 + "void main() {\n  float a[gl_WorkGroupSize.x];\n}\n" + LocalSize,
       At3.c_str()},
      {Compute, V430 + "void main() {\n  const uint k = gl_WorkGroupSize.z;\n}\n" + LocalSize,
       At3.c_str()},
      {Compute, Es + "void main() {\n  uvec3 k = gl_WorkGroupSize;\n}\n" + LocalSize, At3.c_str()},
      {Compute, V430 + "void main() { uvec3 k = gl_WorkGroupSize; }\n", At2.c_str()},
      // After the declaration, of any of the three sizes.
      {Compute,
       V430 + LocalSize +
           "shared float s[gl_WorkGroupSize.x];\nconst uvec3 k = gl_WorkGroupSize;\n"
           "void main() { s[0] = float(k.y); }\n",
       nullptr},
      {Compute,
       Es + "layout(local_size_z = 2) in;\nshared highp float s[gl_WorkGroupSize.z * 2u];\n"
            "void main() { uvec3 k = gl_WorkGroupSize; s[0] = float(k.z); }\n",
       nullptr},
  });
}

// GLSL 4.30 section 4.3 (GLSL ES 3.10 and 3.20 alike): "Local variables
// can only use the const storage qualifier"; shared (section 4.3.8),
// patch in and out (4.3.4, 4.3.6) and subroutine (6.1.2) are global
// declarations, in main as in any other function.
TEST_F(SingleShaderRulesTest, LocalsTakeOnlyConstOfTheStorageQualifiers) {
  auto Global = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name + "' : only allowed at global scope\n";
  };
  const std::string LocalSize = "layout(local_size_x = 4) in;\n";
  const std::string Vertices = "layout(vertices = 3) out;\n";
  const std::string Shared3 = Global(3, "s"), Shared4 = Global(4, "s");
  const std::string Patch3 = Global(3, "patch"), Patch4 = Global(4, "patch");
  const std::string PatchOut = Global(3, "p"), Subroutine = Global(3, "u");
  expectVerdicts({
      {Compute, "#version 430\n" + LocalSize + "void main() { shared float s; s = 1.0; }\n",
       Shared3.c_str()},
      {Compute, "#version 310 es\n" + LocalSize + "void main() { shared highp float s; }\n",
       Shared3.c_str()},
      {Compute,
       "#version 310 es\n" + LocalSize +
           "void f() {\n  shared highp float s[2];\n}\n"
           "void main() { f(); }\n",
       Shared4.c_str()},
      {TessControl, "#version 430\n" + Vertices + "void main() { patch float p; }\n",
       Patch3.c_str()},
      {TessControl, "#version 430\n" + Vertices + "void main() { patch out float p; }\n",
       PatchOut.c_str()},
      {TessControl,
       "#version 320 es\n" + Vertices + "void f() {\n  patch highp float p;\n}\nvoid main() {}\n",
       Patch4.c_str()},
      {TessEvaluation, "#version 400\nlayout(triangles) in;\nvoid main() { patch float p; }\n",
       Patch3.c_str()},
      {Fragment, "#version 430\nout vec4 c;\nvoid main() { subroutine float u; }\n",
       Subroutine.c_str()},
      {Fragment, "#version 400\nout vec4 c;\nvoid main() { subroutine uniform float u; }\n",
       Subroutine.c_str()},
      // Global, and const locals.
      {Compute,
       "#version 310 es\n" + LocalSize +
           "shared highp float s;\nvoid main() { const highp float k = 1.0; s = k; }\n",
       nullptr},
      {TessControl,
       "#version 430\n" + Vertices +
           "patch out float p;\nvoid main() { const float k = 1.0; p = k; }\n",
       nullptr},
  });
}

// GLSL 4.00-4.30 section 4.3 (GLSL ES 3.20 the same): patch is an
// auxiliary storage qualifier of "some input and output qualified
// variables", so a global needs in or out beside it. Section 6.1.2: a
// variable is subroutine only as a "subroutine uniform"; subroutine alone
// or with a type list qualifies functions.
TEST_F(SingleShaderRulesTest, PatchAndSubroutineNeedTheirStorage) {
  const std::string Patch = "ERROR: 0:3: invalid use of qualifier-patch\n";
  auto Subroutine = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name +
           "' : a subroutine variable must be declared subroutine uniform\n";
  };
  const std::string U2 = Subroutine(2, "u"), U3 = Subroutine(3, "u");
  const std::string Vertices = "layout(vertices = 3) out;\n";
  const std::string Triangles = "layout(triangles) in;\n";
  const std::string Type = "subroutine vec4 T();\n";
  const std::string Uses = "subroutine(T) vec4 f() { return vec4(1.0); }\n"
                           "void main() { gl_Position = u(); }\n";
  expectVerdicts({
      {TessControl, "#version 400\n" + Vertices + "patch float p;\nvoid main() {}\n",
       Patch.c_str()},
      {TessControl, "#version 430\n" + Vertices + "patch vec4 p[2], q;\nvoid main() {}\n",
       Patch.c_str()},
      {TessControl,
       "#version 430\n" + Vertices + "patch float f() { return 1.0; }\nvoid main() {}\n",
       Patch.c_str()},
      {TessEvaluation, "#version 410\n" + Triangles + "patch float p;\nvoid main() {}\n",
       Patch.c_str()},
      {TessControl, "#version 320 es\n" + Vertices + "patch highp float p;\nvoid main() {}\n",
       Patch.c_str()},
      {Vertex, "#version 400\nsubroutine float u;\nvoid main() {}\n", U2.c_str()},
      {Vertex, "#version 430\nsubroutine float u = 1.0;\nvoid main() {}\n", U2.c_str()},
      {Vertex, "#version 400\n" + Type + "subroutine T u;\nvoid main() {}\n", U3.c_str()},
      {Vertex, "#version 430\n" + Type + "subroutine(T) float u;\nvoid main() {}\n", U3.c_str()},
      // With their storage.
      {TessControl, "#version 400\n" + Vertices + "patch out float p;\nvoid main() {}\n", nullptr},
      {TessEvaluation, "#version 400\n" + Triangles + "patch in float p;\nvoid main() {}\n",
       nullptr},
      {TessControl, "#version 320 es\n" + Vertices + "patch out highp float p;\nvoid main() {}\n",
       nullptr},
      {TessControl, "#version 400\n" + Vertices + "out B { patch vec4 x; } b[];\nvoid main() {}\n",
       nullptr},
      {Vertex, "#version 400\n" + Type + "subroutine uniform T u;\n" + Uses, nullptr},
      {Vertex, "#version 430\n" + Type + "subroutine uniform T u;\n" + Uses, nullptr},
  });
}

// GLSL 4.00-4.30 sections 4.3.4 and 4.3.6: patch qualifies the outputs of
// a tessellation control shader and the inputs of a tessellation
// evaluation shader only; section 6.1.2: subroutine combines with uniform
// only. A refused storage qualifier is reported once, and the declaration
// goes on without storage rather than failing again for its lack.
TEST_F(SingleShaderRulesTest, RefusedPatchAndSubroutineStorageIsReportedOnce) {
  const char *const Patch = "ERROR: 0:3: invalid use of qualifier-patch\n";
  const std::string Vertices = "#version 400\nlayout(vertices = 3) out;\n";
  const std::string Triangles = "#version 400\nlayout(triangles) in;\n";
  const std::string Main = "void main() {}\n";
  check({
      {TessControl, Vertices + "patch in float x;\n" + Main, Patch},
      {TessEvaluation, Triangles + "patch out float x;\n" + Main, Patch},
      {TessControl, Vertices + "patch uniform float x;\n" + Main, Patch},
      {TessEvaluation, Triangles + "patch const float x = 1.0;\n" + Main, Patch},
      {TessControl, "#version 430\nlayout(vertices = 3) out;\npatch buffer float x;\n" + Main,
       Patch},
      // Before any order is allowed, patch opens the storage qualifier.
      {TessControl, Vertices + "patch highp out float x;\n" + Main,
       "ERROR: 0:3: 'out' : storage qualifier is in wrong place\n"},
      {Vertex, "#version 400\nsubroutine in vec4 a;\n" + Main,
       "ERROR: 0:2: 'in' : the given storage qualifiers are not compatible\n"},
      {Vertex, "#version 430\nsubroutine out vec4 a;\nvoid main() { a = vec4(1.0); }\n",
       "ERROR: 0:2: 'out' : the given storage qualifiers are not compatible\n"},
      {Vertex,
       "#version 430\nsubroutine vec4 T();\nsubroutine buffer vec4 a;\n"
       "void main() { gl_Position = a; }\n",
       "ERROR: 0:3: 'buffer' : the given storage qualifiers are not compatible\n"},
  });
}

// GLSL 4.00-4.30 section 4.1.8: structure members take precision
// qualifiers only, so neither patch nor subroutine. Section 4.3.7 (4.3.9
// from 4.30): a block member is an input, output or uniform variable of
// the block's own storage, which a subroutine is not.
TEST_F(SingleShaderRulesTest, MembersTakeNoPatchOrSubroutine) {
  const char *const Member = "ERROR: 0:3: struct member is not allowed to have type qualifier\n";
  const char *const BlockMember =
      "ERROR: 0:3: unmatched storage qualifier in member declaration of interface block\n";
  const std::string Type = "#version 400\nsubroutine vec4 T();\n";
  const std::string Main = "void main() {}\n";
  check({
      {TessControl,
       "#version 400\nlayout(vertices = 3) out;\nstruct S { patch float x; };\n" + Main, Member},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nstruct S { float y; patch float x; };\n" + Main,
       Member},
      {Vertex, Type + "struct S { subroutine T u; };\n" + Main, Member},
      {Vertex, Type + "struct S { subroutine(T) vec4 u; };\n" + Main, Member},
      {Vertex, Type + "uniform B { subroutine T u; };\n" + Main, BlockMember},
      {Vertex, Type + "uniform B { vec4 v; subroutine T u; } b;\n" + Main, BlockMember},
      // Precision is a structure member's own qualifier.
      {TessControl,
       "#version 400\nlayout(vertices = 3) out;\nstruct S { highp float x; };\n" + Main, ""},
  });
}

// GLSL 1.10-4.30 section 4.3.3 (GLSL ES 1.00, 3.00 and 3.10 the same): a
// constant expression is a literal, a const variable with a constant
// initialiser, a built-in constant, or an operator, constructor or some
// built-in calls on constant expressions. A plain variable is none,
// whatever value it holds. From GLSL 4.20 (section 4.3.3), never in GLSL ES,
// a local const may take a non-constant initialiser, and is then no
// constant expression either.
TEST_F(SingleShaderRulesTest, PlainVariablesAreNoConstantExpressions) {
  const struct {
    const char *Head;
    bool Switch;       // GLSL 1.30 and ES 3.00 bring switch
    bool RuntimeConst; // a local const may take a value known when it runs
  } Versions[] = {
      {"#version 110\n", false, false},
      {"#version 120\n", false, false},
      {"#version 330\n", true, false},
      {"#version 420\n", true, true},
      {"#version 430\n", true, true},
      {"#version 100\nprecision mediump float;\n", false, false},
      {"#version 300 es\nprecision mediump float;\n", true, false},
      {Es310, true, false},
  };
  const char *Size = "'g' : array size must be a positive integer\n";
  const char *Initialiser = "'assign' : cannot initialize constant with non-const 'int'\n";
  const char *Case = "'case label' : Only constant integer expressions may be used\n";
  const struct {
    const char *Body;
    bool NeedsSwitch;
    const char *Error;             // null: accepted
    const char *RuntimeConstError; // where RuntimeConst
  } Forms[] = {
      {"int f = 3; int g[f == 3 ? 1 : 2];", false, Size, Size},
      {"int f = 3; int g[(f > 0) ? 1 : 2];", false, Size, Size},
      {"bool b = true; int g[b ? 1 : 2];", false, Size, Size},
      {"int f = 3; const int c = f + 1;", false, Initialiser, nullptr},
      {"int f = 3; const int c = f; int g[c];", false, Initialiser, Size},
      {"int f = 3; switch (1) { case (f == 3 ? 1 : 2): break; }", true, Case, Case},
      // An index that is no constant expression is not held to the size.
      {"int f = 3; float a[2]; a[0] = 1.0; a[1] = a[f + 0];", false, nullptr, nullptr},
      // The same forms over constants.
      {"const int k = 3; int g[k == 3 ? 1 : 2];", false, nullptr, nullptr},
      {"const int k = 3; const int c = k + 1; int g[c];", false, nullptr, nullptr},
      {"const int k = 3; switch (1) { case (k == 3 ? 1 : 2): break; }", true, nullptr, nullptr},
  };
  for (const auto &V : Versions)
    for (const auto &F : Forms) {
      if (F.NeedsSwitch && !V.Switch)
        continue;
      std::string Head = V.Head;
      int Line = 1 + int(std::count(Head.begin(), Head.end(), '\n'));
      const char *Message = V.RuntimeConst ? F.RuntimeConstError : F.Error;
      std::string Error = Message ? "ERROR: 0:" + std::to_string(Line) + ": " + Message : "";
      expectVerdicts({{Fragment, Head + "void main() { " + F.Body + " }\n",
                       Message ? Error.c_str() : nullptr}});
    }
  // A const given a uniform's value labels no case, and an implicitly
  // sized array indexed by a variable's value must be sized first.
  const std::string Uniform = "uniform int u;\nvoid main() { const int c = u; switch (u) { "
                              "case c: break; } }\n";
  const std::string Unsized = "void main() { int f = 3; float a[]; a[f + 0] = 1.0; }\n";
  const char *Redeclare =
      "ERROR: 0:2: '[' : array must be redeclared with a size before being indexed with a "
      "variable\n";
  expectVerdicts({
      {Fragment, "#version 420\n" + Uniform,
       "ERROR: 0:3: 'case label' : Only constant integer "
       "expressions may be used\n"},
      {Fragment, "#version 430\n" + Uniform,
       "ERROR: 0:3: 'case label' : Only constant integer "
       "expressions may be used\n"},
      {Fragment, "#version 120\n" + Unsized, Redeclare},
      {Fragment, "#version 330\n" + Unsized, Redeclare},
      {Fragment, "#version 430\n" + Unsized, Redeclare},
  });
}

// GLSL 4.30 section 5.9 (GLSL 1.20 and ES 3.00 alike): of "?:", "the
// second and third expressions can be any type, as long as their types
// match"; section 4.1.9 makes an array's size part of its type, and section
// 4.1.10 converts no array or structure.
TEST_F(SingleShaderRulesTest, SelectionOperandsOfOneArrayOrStructureType) {
  auto Shader = [](const char *Head, const char *Declarations, const char *Value) {
    return std::string(Head) + "uniform bool b;\nout vec4 c;\nvoid main() {\n  " + Declarations +
           "\n  c = vec4(" + Value + ");\n}\n";
  };
  auto Mismatch = [](int Line, const char *Left, const char *Right) {
    return "ERROR: 0:" + std::to_string(Line) +
           ": ':' : Wrong operand types. No operation ':' exists that takes a left-hand operand "
           "of type '" +
           Left + "' and a right operand of type '" + Right +
           "' (or there is no acceptable conversion)\n";
  };
  const char *V430 = "#version 430\n";
  const char *Es300 = "#version 300 es\nprecision mediump float;\n";
  const char *Structs = "struct A { float f; };\nstruct B { vec4 v; int i; };\n";
  const std::string V430Structs = std::string(V430) + Structs;
  const std::string Arrays = Mismatch(6, "arrays of float", "arrays of float");
  const std::string EsArrays = Mismatch(7, "arrays of float", "arrays of float");
  const std::string V120Arrays = Mismatch(5, "arrays of float", "arrays of float");
  const std::string Nested = Mismatch(6, "arrays of arrays of float", "arrays of arrays of float");
  const std::string Records = Mismatch(8, "struct", "struct");
  const std::string ArrayAndScalar = Mismatch(6, "arrays of float", "float");
  expectVerdicts({
      {Fragment, Shader(V430, "float x[2]; float y[3];", "(b ? x : y)[1]"), Arrays.c_str()},
      {Fragment, Shader(Es300, "float x[2]; float y[3];", "(b ? x : y)[1]"), EsArrays.c_str()},
      {Fragment,
       "#version 120\nuniform bool b;\nvoid main() {\n  float x[2]; float y[3];\n"
       "  gl_FragColor = vec4((b ? x : y)[1]);\n}\n",
       V120Arrays.c_str()},
      {Fragment, Shader(V430, "float x[2][2]; float y[2][3];", "(b ? x : y)[1][1]"),
       Nested.c_str()},
      {Fragment, Shader(V430, "float x[2]; float y = 1.0;", "(b ? x : y)[1]"),
       ArrayAndScalar.c_str()},
      {Fragment, Shader(V430Structs.c_str(), "A x; B y;", "(b ? x : y).f"), Records.c_str()},
      // One type on both sides, arrays and structures among them.
      {Fragment, Shader(V430, "float x[2]; float y[2]; x[0] = 1.0; y = x;", "(b ? x : y)[1]"),
       nullptr},
      {Fragment, Shader(Es300, "float x[2]; float y[2]; x[0] = 1.0; y = x;", "(b ? x : y)[1]"),
       nullptr},
      {Fragment, Shader(V430Structs.c_str(), "A x = A(1.0); A y = A(2.0);", "(b ? x : y).f"),
       nullptr},
  });
}

// GLSL 4.30 section 7.1 (GLSL ES 3.10 alike) declares gl_NumWorkGroups,
// gl_WorkGroupID, gl_LocalInvocationID, gl_GlobalInvocationID and
// gl_LocalInvocationIndex as compute shader inputs ("in"): none of them is
// written, by an assignment, an increment or an out argument.
TEST_F(SingleShaderRulesTest, ComputeInputsAreReadOnly) {
  auto Shader = [](const char *Head, const char *Body) {
    return std::string(Head) +
           "layout(local_size_x = 1) in;\nvoid f(out uvec3 v) { v = uvec3(1u); }\n"
           "void main() { " +
           Body + " }\n";
  };
  const char *V430 = "#version 430\n", *Es310 = "#version 310 es\n";
  const std::string Assign = "ERROR: 0:4: 'assign' : l-value required\n";
  const std::string Increment = "ERROR: 0:4: '++' : l-value required\n";
  const std::string OutArgument =
      "ERROR: 0:4: 'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.\n";
  expectVerdicts({
      {Compute, Shader(V430, "gl_GlobalInvocationID = uvec3(0u);"), Assign.c_str()},
      {Compute, Shader(V430, "gl_WorkGroupID.x = 1u;"), Assign.c_str()},
      {Compute, Shader(V430, "gl_LocalInvocationIndex++;"), Increment.c_str()},
      {Compute, Shader(V430, "f(gl_LocalInvocationID);"), OutArgument.c_str()},
      {Compute, Shader(Es310, "gl_LocalInvocationID = uvec3(0u);"), Assign.c_str()},
      {Compute, Shader(Es310, "gl_WorkGroupID++;"), Increment.c_str()},
      {Compute, Shader(Es310, "f(gl_GlobalInvocationID);"), OutArgument.c_str()},
      // Read, copied and passed by value they are plain values.
      {Compute,
       Shader(V430, "uvec3 v = gl_GlobalInvocationID + gl_WorkGroupID; f(v); "
                    "v += gl_LocalInvocationID * gl_LocalInvocationIndex;"),
       nullptr},
  });
}

// GLSL ES 1.00 section 7.4: gl_MaxDrawBuffers is 1 without
// GL_EXT_draw_buffers (only gl_FragData[0] is written then), the driver's
// value with it; GLSL ES 3.00 has the driver's value at once.
TEST_F(SingleShaderRulesTest, Es100DrawBuffersWithoutTheExtension) {
  auto Log = [this](const std::string &Source, uint32_t Kind) {
    std::string Text = compileOnlyLog(Data, {Source}, Kind, 0, 1);
    return Text.substr(0, Text.find('\n') + 1);
  };
  const std::string Es100 = "#version 100\nprecision mediump float;\n";
  const std::string Extension = "#version 100\n#extension GL_EXT_draw_buffers : require\n"
                                "precision mediump float;\n";
  const std::string Last = "void main() { gl_FragData[gl_MaxDrawBuffers - 1] = vec4(1.0); }\n";
  const std::string Size = "float s[gl_MaxDrawBuffers == 1 ? 1 : -1];\n";
  const std::string Sized8 = "float s[gl_MaxDrawBuffers == 8 ? 1 : -1];\n";
  EXPECT_EQ(Log(Es100 + Last, Fragment), "");
  EXPECT_EQ(Log(Es100 + Size + "void main() { gl_FragData[0] = vec4(s[0]); }\n", Fragment), "");
  EXPECT_EQ(Log(Es100 + "void main() { gl_FragData[1] = vec4(1.0); }\n", Fragment),
            "ERROR: 0:3: Active array size for gl_FragData is 2, greater than number of draw "
            "buffers supported: 1\n");
  EXPECT_EQ(Log(Es100 + Size + "void main() { gl_Position = vec4(s[0]); }\n", Vertex), "");
  EXPECT_EQ(Log(Extension + Last, Fragment), "");
  EXPECT_EQ(Log(Extension + Sized8 + "void main() { gl_FragData[7] = vec4(s[0]); }\n", Fragment),
            "");
  EXPECT_EQ(Log("#version 300 es\nprecision mediump float;\n" + Sized8 +
                    "out vec4 c;\nvoid main() { c = vec4(s[0]); }\n",
                Fragment),
            "");
}

} // namespace
} // namespace pxc
