// Which stage inputs and outputs a shader compiled alone may declare: block
// members judged as the same members outside a block, the types of
// fragment outputs, opaque locals, and the built-ins and layouts each
// version has.
#include "SourceCompile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pxc {
namespace {

class InterfaceVerdictsTest : public SourceCompileTest {};

const char *const NotFlat = "ERROR: 0:2: integer varyings must have flat interpolation qualifier\n";
const char *const StructNotFlat =
    "ERROR: 0:3: varyings declared as struct which contains integer type members must have "
    "flat interpolation qualifier\n";

std::string varyingRefused(int Line, const char *Storage, const std::string &Tail) {
  return "ERROR: 0:" + std::to_string(Line) + ": '" + Storage +
         "' : not allowed varying type, may only be floating-point scalars, floating-point "
         "vectors, matrices, signed or unsigned integers or integer vectors" +
         Tail + "\n";
}

std::string boolRefused(int Line, const char *Tail) {
  return varyingRefused(Line, "fragment in/varying", Tail);
}

// What the refusal lists at 4.00 to 4.30, with doubles and structures.
const char *const Tail400 =
    " double scalars, double vectors, double matrices or arrays or structures of any these";

// GLSL 4.30 section 4.3.4: fragment inputs of integer types "must be
// qualified with the interpolation qualifier flat"; section 4.3.9 declares
// block members as the same variables outside a block, so a block with an
// instance name is judged as one without. Bool inputs are no input type.
TEST_F(InterfaceVerdictsTest, FragmentInputBlockMembersAreJudgedAsLooseInputs) {
  const std::string Main = "out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const char *Doubles = " double scalars, double vectors, double matrices";
  check({
      {Fragment, "#version 430\nin B { int i; } b;\n" + Main, NotFlat},
      {Fragment, "#version 430\nin B { int i; };\n" + Main, NotFlat},
      {Fragment, "#version 150\nin B { vec2 f; uvec2 u; } b[2];\n" + Main, NotFlat},
      {Fragment, "#version 320 es\nprecision mediump float;\nin B { int i; } b;\n" + Main,
       "ERROR: 0:3: integer varyings must have flat interpolation qualifier\n"},
      {Fragment, "#version 430\nstruct S { int i; };\nin B { S s; } b;\n" + Main, StructNotFlat},
      {Fragment, "#version 430\nin B { bool x; } b;\n" + Main,
       boolRefused(2,
                   std::string(Doubles).append(" or arrays or structures of any these").c_str())},
      {Fragment, "#version 330\nin B { bool x; } b;\n" + Main,
       boolRefused(2, " or arrays or structures of any these")},
      {Fragment, "#version 330\nin B { bool x; };\n" + Main,
       boolRefused(2, " or arrays or structures of any these")},
      // Flat members, and blocks of other stages, stay valid.
      {Fragment, "#version 430\nin B { flat int i; flat uvec2 u; vec4 f; } b;\n" + Main, ""},
      {Fragment, "#version 430\nstruct S { int i; };\nin B { flat S s; } b;\n" + Main, ""},
      {Vertex, "#version 430\nout B { int i; } b;\nvoid main() { b.i = 1; }\n", ""},
      {Geometry,
       "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "in B { int i; } b[];\nout C { int j; } c;\nvoid main() { c.j = b[0].i; EmitVertex(); }\n",
       ""},
  });
}

// GLSL 4.30 sections 4.3.4 and 4.3.6: inputs and outputs are numeric types
// "or arrays or structures of any these", so none is or holds a bool, at
// any depth, in every stage (GLSL ES 3.00 section 4.3.4 alike); section
// 4.3.9 judges block members as the same variables outside a block. The
// refused declaration stands: its uses report nothing more.
TEST_F(InterfaceVerdictsTest, InputsAndOutputsHoldNoBool) {
  const std::string V430 = "#version 430\n";
  const std::string Geometry430 =
      V430 + "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  const char *Out = "out vec4 c;\n";
  check({
      {Vertex,
       V430 + "struct S { vec4 v; bool b; };\nout S s;\n"
              "void main() { s.v = vec4(1.0); s.b = true; }\n",
       varyingRefused(3, "vertex out/varying", Tail400)},
      {Vertex, V430 + "struct S { vec4 v; bool b[3]; };\nout S s;\nvoid main() {}\n",
       varyingRefused(3, "vertex out/varying", Tail400)},
      {Fragment,
       V430 + "struct T { bvec2 b; };\nstruct S { vec4 v; T t[2]; };\nin S s[2];\n" + Out +
           "void main() { c = s[0].v; if (s[1].t[0].b.x) c = vec4(0.0); }\n",
       boolRefused(4, Tail400)},
      {Fragment,
       "#version 300 es\nprecision mediump float;\nstruct S { bool b; vec4 v; };\nin S s;\n" +
           std::string(Out) + "void main() { c = s.v; }\n",
       boolRefused(4, " or arrays or structures of any these")},
      {Vertex, V430 + "out B { bool x; vec4 v; } b;\nvoid main() { b.v = vec4(b.x); }\n",
       varyingRefused(2, "vertex out/varying", Tail400)},
      {Geometry,
       Geometry430 + "struct S { vec4 v; bool b; };\nin S s[];\n"
                     "void main() { gl_Position = s[0].v; EmitVertex(); }\n",
       varyingRefused(5, "geometry in", Tail400)},
      {Geometry, Geometry430 + "in bool b[];\nvoid main() { EmitVertex(); }\n",
       varyingRefused(4, "geometry in", Tail400)},
      {TessControl,
       V430 + "layout(vertices = 1) out;\nout bool x[];\n"
              "void main() { x[gl_InvocationID] = true; }\n",
       varyingRefused(3, "tess ctrl out", Tail400)},
      {TessControl,
       V430 + "layout(vertices = 1) out;\nstruct S { vec4 v; bool b; };\npatch out S p;\n"
              "void main() { p.v = vec4(1.0); }\n",
       varyingRefused(4, "tess const data", Tail400)},
      {TessEvaluation,
       V430 + "layout(triangles) in;\nstruct S { float f; bvec3 b; };\nin S s[];\n"
              "void main() { gl_Position = vec4(s[0].f); }\n",
       varyingRefused(4, "tess eval in", Tail400)},
      // Bools stay valid in uniforms and locals, and numeric structures
      // between stages.
      {Vertex,
       V430 + "struct S { vec4 v; bool b; };\nuniform S u;\nstruct N { vec4 v; int i; };\n"
              "out N n;\nvoid main() { S l = u; n.v = l.b ? u.v : vec4(0.0); n.i = 1; }\n",
       ""},
  });
}

// GLSL 1.30 and 3.30 section 4.3.6: "Matrices and structures cannot be
// output" from a fragment shader (4.30 lists a matrix among the types a
// fragment output may not be); GLSL ES 3.00 section 4.3.6 alike.
TEST_F(InterfaceVerdictsTest, FragmentOutputsAreNoMatrices) {
  const char *Refused = "ERROR: 0:2: 'fragment out' : may only be a float, floating-point vector, "
                        "signed or unsigned integer or integer vector, or arrays of any these\n";
  check({
      {Fragment, "#version 130\nout mat2 m;\nvoid main() {}\n", Refused},
      {Fragment, "#version 330\nout mat3x2 m;\nvoid main() {}\n", Refused},
      {Fragment, "#version 430\nout mat2 m[2];\nvoid main() {}\n", Refused},
      {Fragment, "#version 300 es\nout highp mat2 m;\nvoid main() {}\n", Refused},
      {Fragment, "#version 330\nout vec4 a[2];\nvoid main() { a[0] = vec4(0.0); }\n", ""},
      {Fragment, "#version 300 es\nout highp ivec4 i;\nvoid main() { i = ivec4(0); }\n", ""},
  });
}

// GLSL 4.20 section 4.1.7: opaque types, atomic counters among them, are
// declared only as uniforms or function parameters.
TEST_F(InterfaceVerdictsTest, AtomicCountersAreUniformsOrParameters) {
  const char *Local =
      "ERROR: 0:3: 'atomic_uint' : atomic counters must be uniform or a function parameter\n";
  const std::string Counter = "layout(binding = 0) uniform atomic_uint c;\n";
  check({
      {Fragment, "#version 420\n" + Counter + "void main() { atomic_uint a; }\n", Local},
      {Compute,
       std::string(Es310) + "layout(local_size_x = 1) in;\n" +
           "void main() { highp atomic_uint a; }\n",
       "ERROR: 0:4: 'atomic_uint' : atomic counters must be uniform or a function parameter\n"},
      {Fragment, "#version 420\n" + Counter + "atomic_uint g;\nvoid main() {}\n", Local},
      {Fragment,
       "#version 420\n" + Counter +
           "uint f(atomic_uint p) { return atomicCounter(p); }\nvoid main() { f(c); }\n",
       ""},
  });
}

// The origin and pixel-centre layouts of gl_FragCoord arrive with GLSL
// 1.50 section 4.3.8.1 (or GL_ARB_fragment_coord_conventions); 1.40 has
// layout qualifiers for uniform blocks only.
TEST_F(InterfaceVerdictsTest, FragCoordLayoutsArriveIn150) {
  const char *Refused =
      "ERROR: 0:2: 'gl_FragCoord' : redeclared with layout qualifier requires version 150\n";
  const char *Main = "void main() {}\n";
  check({
      {Fragment,
       std::string("#version 140\nlayout(origin_upper_left) in vec4 gl_FragCoord;\n") + Main,
       Refused},
      {Fragment,
       std::string("#version 140\nlayout(pixel_center_integer) in vec4 gl_FragCoord;\n") + Main,
       Refused},
      {Fragment, std::string("#version 140\nin vec4 gl_FragCoord;\n") + Main, ""},
      {Fragment,
       std::string("#version 150\nlayout(origin_upper_left) in vec4 gl_FragCoord;\n") + Main, ""},
      {Fragment,
       std::string("#version 140\n#extension GL_ARB_fragment_coord_conventions : require\n"
                   "layout(origin_upper_left) in vec4 gl_FragCoord;\n") +
           Main,
       ""},
  });
}

// A fragment output's index names one of the two sources of dual-source
// blending: 0 or 1.
TEST_F(InterfaceVerdictsTest, OutputIndexIsZeroOrOne) {
  const char *Refused = "ERROR: 0:2: 'index' : value must be 0 or 1\n";
  check({
      {Fragment, "#version 330\nlayout(location = 0, index = 2) out vec4 c;\nvoid main() {}\n",
       Refused},
      {Fragment, "#version 430\nlayout(location = 0, index = 7) out vec4 c;\nvoid main() {}\n",
       Refused},
      {Fragment, "#version 330\nlayout(location = 0, index = 1) out vec4 c;\nvoid main() {}\n", ""},
      {Fragment, "#version 330\nlayout(location = 0, index = 0) out vec4 c;\nvoid main() {}\n", ""},
  });
}

// GLSL 4.30 section 7.1 gives the fragment stage gl_Layer and
// gl_ViewportIndex; before it they are geometry outputs only.
TEST_F(InterfaceVerdictsTest, LayerAndViewportIndexAreFragmentInputsFrom430) {
  auto Reads = [](const char *Version, const char *Name) {
    return std::string(Version) + "out vec4 c;\nvoid main() { c = vec4(" + Name + "); }\n";
  };
  auto Undeclared = [](const char *Name) {
    return "ERROR: 0:3: '" + std::string(Name) + "' : undeclared identifier\n";
  };
  check({
      {Fragment, Reads("#version 150\n", "gl_Layer"), Undeclared("gl_Layer")},
      {Fragment, Reads("#version 400\n", "gl_Layer"), Undeclared("gl_Layer")},
      {Fragment, Reads("#version 420\n", "gl_Layer"), Undeclared("gl_Layer")},
      {Fragment, Reads("#version 420\n", "gl_ViewportIndex"), Undeclared("gl_ViewportIndex")},
      {Fragment, Reads("#version 430\n", "gl_Layer"), ""},
      {Fragment, Reads("#version 430\n", "gl_ViewportIndex"), ""},
      {Fragment, Reads("#version 320 es\nprecision mediump float;\n", "gl_Layer"), ""},
      {Geometry,
       "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Layer = 1; EmitVertex(); }\n",
       ""},
  });
}

// GLSL 1.50 section 7.1.1 lists gl_ClipVertex among the compatibility
// profile's geometry outputs as well as the vertex shader's; the core
// profile has none, nor has GLSL ES.
TEST_F(InterfaceVerdictsTest, ClipVertexIsACompatibilityGeometryOutput) {
  auto Writes = [](const char *Version) {
    return std::string(Version) +
           "layout(points) in;\nlayout(points, max_vertices = 1) out;\nuniform vec4 v;\n"
           "void main() { gl_ClipVertex = v; gl_Position = v; EmitVertex(); }\n";
  };
  auto FirstError = [this](const std::string &Source) {
    std::string Log = compile(Source, Geometry);
    size_t At = Log.find("ERROR");
    return At == std::string::npos ? std::string() : Log.substr(At, Log.find('\n', At) + 1 - At);
  };
  auto Undeclared = [](int Line) {
    return "ERROR: 0:" + std::to_string(Line) + ": 'gl_ClipVertex' : undeclared identifier\n";
  };
  EXPECT_EQ(FirstError(Writes("#version 150 compatibility\n")), "");
  EXPECT_EQ(FirstError(Writes("#version 400 compatibility\n")), "");
  EXPECT_EQ(FirstError(Writes("#version 150\n")), Undeclared(5));
  EXPECT_EQ(FirstError(Writes("#version 430 core\n")), Undeclared(5));
  EXPECT_EQ(FirstError(Writes("#version 320 es\nprecision mediump float;\n")), Undeclared(6));
}

// GLSL 1.50 section 4.1.9: an array indexed with a non-constant
// expression must have its size declared before such a use; section
// 4.3.8.1 sizes an unsized geometry input array by the input layout. A
// shader without one that never needs the size stays valid (the layout
// may come from another shader of the program).
TEST_F(InterfaceVerdictsTest, GeometryInputsWithoutLayoutNeedASizeForSomeUses) {
  const std::string Out = "layout(points, max_vertices = 1) out;\nuniform int i;\n";
  auto Main = [](const char *Body) {
    return std::string("void main() { gl_Position = ") + Body + "; EmitVertex(); }\n";
  };
  const char *Indexed = "ERROR: 0:5: geometry input array must be sized by an input layout "
                        "before it is indexed with a variable\n";
  const char *Length = "ERROR: 0:5: geometry input array must be sized by an input layout "
                       "before it is asked its length\n";
  check({
      {Geometry, "#version 150\n" + Out + "in vec4 v[];\n" + Main("v[i]"), Indexed},
      {Geometry, "#version 150\n" + Out + "in vec4 v[];\n" + Main("vec4(v.length())"), Length},
      {Geometry, "#version 430\n" + Out + "in vec4 v[];\n" + Main("v[i + 1]"), Indexed},
      // Valid: a constant index, an explicit size, or an input layout first.
      {Geometry, "#version 150\n" + Out + "in vec4 v[];\n" + Main("v[1]"), ""},
      {Geometry, "#version 150\n" + Out + "in vec4 v[3];\n" + Main("v[i] * float(v.length())"), ""},
      {Geometry,
       "#version 150\nlayout(lines) in;\n" + Out + "in vec4 v[];\n" +
           Main("v[i] * float(v.length())"),
       ""},
  });
}

// GLSL 4.40 sections 4.4.1 and 4.4.2 (and GL_ARB_enhanced_layouts) let a
// variable at a component share a location with an array or matrix. Where
// a stage after this one may read the array alone, the compiler refuses
// the pair by name, as it refuses other layouts it does not lay out, at
// the later of the two declarations (as the location overlaps are).
TEST_F(InterfaceVerdictsTest, ArraysBesideComponentsAreRefusedAtTheLaterDeclaration) {
  const std::string Enhanced = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  const char *Main = "void main() { gl_Position = vec4(0.0); }\n";
  auto Unsupported = [](int Line) {
    return "ERROR: 0:" + std::to_string(Line) +
           ": 'component' : layout qualifier is not supported by this compiler\n";
  };
  check({
      {Vertex,
       Enhanced +
           "layout(location = 1) out float x[2];\n"
           "layout(location = 2, component = 1) out float z;\n" +
           Main,
       Unsupported(4)},
      {Vertex,
       Enhanced +
           "layout(location = 1, component = 2) out vec2 z;\n"
           "layout(location = 1) out float x[2];\n" +
           Main,
       Unsupported(4)},
      // Declarations after the two, elsewhere, take nothing of the report.
      {Vertex,
       Enhanced +
           "layout(location = 2) out mat2 m;\n"
           "layout(location = 3, component = 2) out float s;\n"
           "layout(location = 5) out vec4 u;\n" +
           Main,
       Unsupported(4)},
      {Vertex,
       Enhanced +
           "layout(location = 0) out vec2 v[2];\n"
           "layout(location = 0, component = 2) out vec2 w;\n"
           "layout(location = 2, component = 3) out float s;\n"
           "layout(location = 2) out mat2 m;\n" +
           Main,
       Unsupported(4) + Unsupported(6)},
      {TessEvaluation,
       Enhanced +
           "layout(triangles) in;\nlayout(location = 0) out float x[2];\n"
           "layout(location = 1, component = 1) out float z;\n" +
           Main,
       Unsupported(5)},
      // An array at component 0, and a fragment input read location by
      // location, stay valid.
      {Vertex,
       Enhanced +
           "layout(location = 1, component = 0) out float x[2];\n"
           "layout(location = 2, component = 1) out float z;\n" +
           Main,
       ""},
      {Fragment,
       Enhanced + "layout(location = 1) in float x[2];\n"
                  "layout(location = 2, component = 1) in float z;\nvoid main() {}\n",
       ""},
  });
}

// GLSL 4.10 section 7.1: gl_out is redeclared "as an array", and section
// 4.3.6 sizes a tessellation control output array by the vertices layout:
// a size that is not the layout's count is an error, whichever of the two
// declarations comes first (GLSL ES 3.20 alike).
TEST_F(InterfaceVerdictsTest, RedeclaredGlOutTakesTheVerticesCount) {
  const char *Block = "out gl_PerVertex { vec4 gl_Position; } gl_out";
  const char *Main = "void main() { gl_out[gl_InvocationID].gl_Position = vec4(0.0); }\n";
  auto Shader = [&](const char *Head, const char *Size, bool LayoutFirst) {
    std::string Layout = "layout(vertices = 3) out;\n";
    std::string Redeclared = std::string(Block) + Size + ";\n";
    return std::string(Head) + (LayoutFirst ? Layout + Redeclared : Redeclared + Layout) + Main;
  };
  const char *V410 = "#version 410\n", *V430 = "#version 430\n";
  const char *Es = "#version 320 es\nprecision mediump float;\n";
  const std::string Mismatch3 =
      "ERROR: 0:3: 'gl_out' : tessellation control output array size does not match layout\n";
  const std::string Mismatch4 =
      "ERROR: 0:4: 'gl_out' : tessellation control output array size does not match layout\n";
  check({
      {TessControl, Shader(V410, "[3]", true), ""},
      {TessControl, Shader(V410, "[3]", false), ""},
      {TessControl, Shader(V430, "[1 + 2]", true), ""},
      {TessControl, Shader(Es, "[3]", false), ""},
      {TessControl, Shader(V430, "[]", false), ""},
      {TessControl, Shader(V410, "[4]", true), Mismatch3},
      {TessControl, Shader(V430, "[2]", false), Mismatch3},
      {TessControl, Shader(Es, "[4]", true), Mismatch4},
      // Section 4.3.6: no output array of the stage exceeds
      // gl_MaxPatchVertices, the layout seen or not.
      {TessControl, std::string(V410) + Block + "[4000];\n" + Main,
       "ERROR: 0:2: 'gl_out' : tessellation control output array size exceed "
       "MAX_PATCH_VERTICES(32)\n"},
      {TessControl, std::string(V410) + Block + "[33];\n" + Main,
       "ERROR: 0:2: 'gl_out' : tessellation control output array size exceed "
       "MAX_PATCH_VERTICES(32)\n"},
      {TessControl, std::string(V410) + Block + "[32];\n" + Main, ""},
      // The instance must still be gl_out, an array of one dimension.
      {TessControl, Shader(V410, "", true),
       "ERROR: 0:3: redeclare out gl_PerVertex in tessellation control shader must have "
       "instance name gl_out[].\n"},
  });
}

// GLSL 4.00 section 4.3.8.2 (GLSL ES 3.20 the same): the vertices layout
// sizes the tessellation control output arrays, and "it is a compile-time
// or link-time error if ... the sizes are inconsistent": an array declared
// with another size before the layout is refused at the layout, as one
// declared after it is at its declaration; equal sizes pass either way.
TEST_F(InterfaceVerdictsTest, TessellationControlOutputArraysTakeTheVerticesCount) {
  const struct {
    const char *Head;
    const char *Precision;
  } Versions[] = {
      {"#version 400\n", ""},
      {"#version 410\n", ""},
      {"#version 430\n", ""},
      {"#version 320 es\n", "highp "},
  };
  auto Mismatch = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name +
           "' : tessellation control output array size does not match layout\n";
  };
  const std::string Layout = "layout(vertices = 4) out;\n";
  for (const auto &V : Versions) {
    const std::string Vec4 = std::string("out ") + V.Precision + "vec4 ";
    auto Shader = [&](const std::string &Declarations) {
      return V.Head + Declarations + "void main() {}\n";
    };
    check({
        {TessControl, Shader(Vec4 + "c[3];\n" + Layout), Mismatch(3, "c")},
        {TessControl, Shader(Vec4 + "c[4], d[5];\n" + Vec4 + "e[];\n" + Layout), Mismatch(4, "d")},
        {TessControl, Shader("out B { " + std::string(V.Precision) + "vec4 x; } b[2];\n" + Layout),
         Mismatch(3, "b")},
        {TessControl, Shader(Layout + Vec4 + "c[3];\n"), Mismatch(3, "c")},
        {TessControl, Shader(Vec4 + "c[4];\n" + Vec4 + "e[];\n" + Layout), ""},
        {TessControl, Shader(Layout + Vec4 + "c[4];\n" + Layout), ""},
    });
  }
}

// GLSL 1.30 section 4.3.7, and the compatibility profile from 1.50 on:
// gl_Color and gl_SecondaryColor (and the vertex shader's four colour
// outputs) may be redeclared with an interpolation qualifier, which is
// flat, smooth or noperspective; centroid and sample are storage (from
// 4.00 auxiliary storage) qualifiers, which the redeclaration does not
// offer. The core profile has no colours to redeclare.
TEST_F(InterfaceVerdictsTest, CompatibilityColoursTakeAnInterpolation) {
  const char *const Compatibility =
      "WARNING: 0:1: Enabling compatibility-profile for tess testing\n";
  const struct {
    const char *Head;
    const char *Log;
  } Versions[] = {
      {"#version 130\n", ""},
      {"#version 150 compatibility\n", Compatibility},
      {"#version 330 compatibility\n", Compatibility},
      {"#version 400 compatibility\n", Compatibility},
      {"#version 430 compatibility\n", Compatibility},
  };
  for (const auto &V : Versions)
    for (const char *Interpolation : {"flat", "smooth", "noperspective"})
      check({{Fragment,
              std::string(V.Head) + Interpolation + " in vec4 gl_Color;\n" + Interpolation +
                  " in vec4 gl_SecondaryColor;\n"
                  "void main() { gl_FragColor = gl_Color + gl_SecondaryColor; }\n",
              V.Log}});
  auto Invalid = [](const char *Name) {
    return std::string("ERROR: 0:2: '") + Name + "' : redeclared with invalid qualifier\n";
  };
  const std::string Colour = Invalid("gl_Color"), Secondary = Invalid("gl_SecondaryColor");
  const std::string Out = "out vec4 o;\nvoid main() { o = gl_Color + gl_SecondaryColor; }\n";
  check({
      {Fragment, "#version 130\ncentroid in vec4 gl_Color;\nvoid main() {}\n", Colour},
      {Fragment, "#version 150 compatibility\ncentroid in vec4 gl_SecondaryColor;\n" + Out,
       Compatibility + Secondary},
      {Fragment, "#version 400 compatibility\nsample in vec4 gl_Color;\n" + Out,
       Compatibility + Colour},
      {Fragment, "#version 420 compatibility\ncentroid in vec4 gl_SecondaryColor;\n" + Out,
       Compatibility + Secondary},
      {Fragment, "#version 430 compatibility\nflat sample in vec4 gl_Color;\n" + Out,
       Compatibility + Colour},
      {Vertex,
       "#version 130\ncentroid out vec4 gl_FrontColor;\nvoid main() { gl_Position = vec4(0.0); }\n",
       Invalid("gl_FrontColor")},
      {Vertex,
       "#version 400 compatibility\nsample out vec4 gl_BackSecondaryColor;\n"
       "void main() { gl_Position = vec4(0.0); }\n",
       Compatibility + Invalid("gl_BackSecondaryColor")},
      {Fragment, "#version 150\nflat in vec4 gl_Color;\nout vec4 c;\nvoid main() {}\n",
       "ERROR: 0:2: 'gl_' : reserved built-in name\n"},
      {Fragment, "#version 430 core\nflat in vec4 gl_Color;\nout vec4 c;\nvoid main() {}\n",
       "ERROR: 0:2: 'gl_' : reserved built-in name\n"},
  });
}

// GLSL 4.00 sections 4.3.4 and 4.3.6 (GLSL ES 3.20 alike): patch qualifies
// only the evaluation stage's inputs and the control stage's outputs;
// section 4.3.9 gives block members the qualifiers of the same variables
// outside a block, consistent with the block's storage, and uniform and
// buffer variables take no auxiliary storage qualifier.
TEST_F(InterfaceVerdictsTest, PatchBlockMembersFollowTheBlocksStorage) {
  const std::string Control = "#version 400\nlayout(vertices = 4) out;\n";
  const std::string Control430 = "#version 430\nlayout(vertices = 4) out;\n";
  const std::string ControlEs = "#version 320 es\nprecision mediump float;\n"
                                "layout(vertices = 4) out;\n";
  const std::string Evaluation = "#version 400\nlayout(triangles) in;\n";
  const std::string Level = "void main() { gl_TessLevelOuter[0] = 1.0; }\n";
  const char *Misused = "ERROR: 0:3: invalid use of qualifier-patch\n";
  const char *NotVarying = "ERROR: 0:3: non varyings cannot have varying modifier qualifiers\n";
  check({
      {TessControl, Control + "out B { patch vec4 p; vec4 q; } b[];\n" + Level, ""},
      {TessControl, Control + "patch out B { patch vec4 p; } b;\n" + Level, ""},
      {TessControl, ControlEs + "out B { patch vec4 p; } b[];\n" + Level, ""},
      {TessEvaluation,
       Evaluation + "patch in B { patch vec4 p; } b;\nvoid main() { gl_Position = b.p; }\n", ""},
      {TessEvaluation,
       Evaluation + "in B { patch vec4 p; vec4 q; } b[];\n"
                    "void main() { gl_Position = b[0].q; }\n",
       ""},
      {TessControl, Control + "in B { patch vec4 p; } b[];\n" + Level, Misused},
      {TessControl, Control430 + "uniform U { patch vec4 p; };\n" + Level, NotVarying},
      {TessControl, Control430 + "buffer S { patch vec4 s; };\n" + Level, NotVarying},
      {TessEvaluation,
       Evaluation + "out B { patch vec4 p; } b;\nvoid main() { b.p = vec4(1.0); }\n", Misused},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nuniform U { patch vec4 p; };\n"
       "void main() { gl_Position = p; }\n",
       NotVarying},
      {TessControl, ControlEs + "uniform U { patch vec4 p; } u;\n" + Level,
       "ERROR: 0:4: non varyings cannot have varying modifier qualifiers\n"},
  });
}

// GLSL 1.50 (compatibility profile) section 7.1: the geometry stage
// declares the vertex stage's colour, texture coordinate and fog outputs
// as its own outputs and as members of gl_in's gl_PerVertex, and so do
// 4.00 and later; the core profile has none of them.
TEST_F(InterfaceVerdictsTest, CompatibilityGeometryShadersHandOnColours) {
  const std::string Head = " compatibility\nlayout(triangles) in;\n"
                           "layout(points, max_vertices = 1) out;\n";
  const std::string Body =
      "void main() { gl_FrontColor = gl_in[0].gl_FrontColor; gl_BackColor = "
      "gl_in[1].gl_BackColor;\n"
      "gl_FrontSecondaryColor = gl_in[2].gl_FrontSecondaryColor + gl_in[0].gl_ClipVertex;\n"
      "gl_BackSecondaryColor = gl_in[0].gl_BackSecondaryColor;\n"
      "gl_TexCoord[3] = gl_in[1].gl_TexCoord[7]; gl_FogFragCoord = gl_in[2].gl_FogFragCoord;\n"
      "EmitVertex(); }\n";
  const char *Compatibility = "WARNING: 0:1: Enabling compatibility-profile for tess testing\n";
  Data.builtInLimits[94] = 3; // the geometry input vertex count: gl_in[3]
  check({
      {Geometry, "#version 150" + Head + Body, Compatibility},
      {Geometry, "#version 400" + Head + Body, Compatibility},
      {Geometry, "#version 430" + Head + Body, Compatibility},
      {Geometry,
       "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_FrontColor = vec4(1.0); EmitVertex(); }\n",
       "ERROR: 0:4: 'gl_FrontColor' : undeclared identifier\n"},
      {Geometry,
       "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Position = gl_in[0].gl_TexCoord[0]; EmitVertex(); }\n",
       "ERROR: 0:4: 'gl_TexCoord' : no such field in structure\n"},
  });
}

// GLSL 4.00 (compatibility profile) sections 7.1 and 7.5: both
// tessellation stages read the colour, texture coordinate and fog
// varyings through gl_in, and the evaluation stage writes them as its
// outputs; the core profile has none of them.
TEST_F(InterfaceVerdictsTest, CompatibilityTessellationShadersReadColours) {
  const char *Compatibility = "WARNING: 0:1: Enabling compatibility-profile for tess testing\n";
  const std::string Evaluation =
      " compatibility\nlayout(triangles) in;\n"
      "void main() { gl_FrontColor = gl_in[0].gl_FrontColor; gl_BackColor = "
      "gl_in[1].gl_BackColor;\n"
      "gl_FrontSecondaryColor = gl_in[2].gl_FrontSecondaryColor + gl_in[0].gl_ClipVertex;\n"
      "gl_BackSecondaryColor = gl_in[0].gl_BackSecondaryColor;\n"
      "gl_TexCoord[3] = gl_in[1].gl_TexCoord[7]; gl_FogFragCoord = gl_in[2].gl_FogFragCoord; }\n";
  const std::string Control =
      " compatibility\nlayout(vertices = 3) out;\nout vec4 c[];\n"
      "void main() { c[gl_InvocationID] = gl_in[0].gl_FrontColor + gl_in[1].gl_TexCoord[2] +\n"
      "gl_in[2].gl_BackSecondaryColor + vec4(gl_in[0].gl_FogFragCoord); }\n";
  check({
      {TessEvaluation, "#version 400" + Evaluation, Compatibility},
      {TessEvaluation, "#version 430" + Evaluation, Compatibility},
      {TessControl, "#version 400" + Control, Compatibility},
      {TessControl, "#version 410" + Control, Compatibility},
      {TessEvaluation,
       "#version 400\nlayout(triangles) in;\nvoid main() { gl_FrontColor = vec4(1.0); }\n",
       "ERROR: 0:3: 'gl_FrontColor' : undeclared identifier\n"},
      {TessControl,
       "#version 400\nlayout(vertices = 3) out;\nout vec4 c[];\n"
       "void main() { c[gl_InvocationID] = gl_in[0].gl_FrontColor; }\n",
       "ERROR: 0:4: 'gl_FrontColor' : no such field in structure\n"},
  });
}

// GLSL 1.50 section 4.3.8.1 (ES 3.20 section 4.4.1.2 alike): a geometry
// input array may be sized, and only a size other than the input
// primitive's vertex count is an error, whichever comes first; section
// 7.1 redeclares gl_in as the array it is built in, so the same holds for
// it. Tessellation inputs are sized gl_MaxPatchVertices, by the constant
// or by its value.
TEST_F(InterfaceVerdictsTest, RedeclaredGlInTakesTheSizeOfPlainInputs) {
  // As the driver declares gl_in before a primitive is known.
  Data.builtInLimits[GLSL_LIMIT_GEOMETRY_INPUT_VERTICES] = 3;
  const char *Block = "in gl_PerVertex { vec4 gl_Position; } gl_in";
  const char *Sso = "#extension GL_ARB_separate_shader_objects : enable\n";
  const std::string V150 = std::string("#version 150\n") + Sso;
  const std::string V330 = std::string("#version 330\n") + Sso;
  const std::string V430 = "#version 430\n";
  const std::string Es320 = "#version 320 es\n";
  const std::string Es310Geometry =
      "#version 310 es\n#extension GL_EXT_geometry_shader : require\n";
  const std::string Es310Tessellation =
      "#version 310 es\n#extension GL_EXT_tessellation_shader : require\n";
  const char *GeometryMain = "layout(points, max_vertices = 1) out;\n"
                             "void main() { gl_Position = gl_in[1].gl_Position; EmitVertex(); }\n";
  // The redeclaration with the size, before or after the primitive.
  auto Geometry = [&](const std::string &Head, const char *Size, bool PrimitiveFirst) {
    std::string Primitive = "layout(triangles) in;\n";
    std::string Redeclared = std::string(Block) + Size + ";\n";
    return Head + (PrimitiveFirst ? Primitive + Redeclared : Redeclared + Primitive) + GeometryMain;
  };
  auto Refused = [](const std::string &Head, int Offset, const char *Name, const char *Why) {
    int Line = int(std::count(Head.begin(), Head.end(), '\n')) + Offset;
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name + "' : geometry input array " + Why +
           "\n";
  };
  const char *Mismatch = "size does not match the input primitive";
  const char *Evaluation = "layout(triangles) in;\n";
  const char *EvaluationMain = "void main() { gl_Position = gl_in[0].gl_Position; }\n";
  const char *ControlMain =
      "layout(vertices = 3) out;\n"
      "void main() { gl_out[gl_InvocationID].gl_Position = gl_in[0].gl_Position; }\n";
  std::vector<Row> Rows;
  for (const std::string &Head : {V150, V330, V430, Es320, Es310Geometry}) {
    Rows.push_back({Stage::Geometry, Geometry(Head, "[3]", true), ""});
    Rows.push_back({Stage::Geometry, Geometry(Head, "[3]", false), ""});
    Rows.push_back(
        {Stage::Geometry, Geometry(Head, "[4]", true), Refused(Head, 2, "gl_in", Mismatch)});
    Rows.push_back(
        {Stage::Geometry, Geometry(Head, "[2]", false), Refused(Head, 2, "triangles", Mismatch)});
  }
  for (const std::string &Head : {V430, Es320}) {
    Rows.push_back({Stage::Geometry, Geometry(Head, "[1 + 2]", false), ""});
    // Against an input array sized before the primitive.
    Rows.push_back({Stage::Geometry,
                    Head + "in vec4 v[2];\n" + Block + "[3];\nlayout(lines) in;\n" + GeometryMain,
                    Refused(Head, 2, "gl_in", "sizes differ")});
  }
  for (const std::string &Head : {V430, Es320, Es310Tessellation}) {
    Rows.push_back({TessControl, Head + Block + "[32];\n" + ControlMain, ""});
    Rows.push_back({TessControl, Head + Block + "[16 * 2];\n" + ControlMain, ""});
    Rows.push_back({TessEvaluation, Head + Evaluation + Block + "[32];\n" + EvaluationMain, ""});
  }
  for (const std::string &Head : {V150, V330}) {
    std::string Tessellation = Head + "#extension GL_ARB_tessellation_shader : enable\n";
    Rows.push_back({TessControl, Tessellation + Block + "[32];\n" + ControlMain, ""});
    Rows.push_back(
        {TessEvaluation, Tessellation + Evaluation + Block + "[32];\n" + EvaluationMain, ""});
  }
  check(Rows);
}

// The size of a redeclared gl_in or gl_out is judged as that of any
// array: one that is no positive constant integer gets the plain array's
// message, and a wrong instance name keeps the redeclaration's own.
TEST_F(InterfaceVerdictsTest, RedeclaredInstanceSizesAreJudgedAsArraySizes) {
  Data.builtInLimits[GLSL_LIMIT_GEOMETRY_INPUT_VERTICES] = 3;
  const std::string Head = "#version 430\nuniform int n;\nlayout(triangles) in;\n";
  const char *GeometryMain = "layout(points, max_vertices = 1) out;\n"
                             "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n";
  auto Geometry = [&](const char *Instance) {
    return Head + "in gl_PerVertex { vec4 gl_Position; } " + Instance + ";\n" + GeometryMain;
  };
  auto NotPositive = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name +
           "' : array size must be a positive integer\n";
  };
  const std::string WrongName =
      "ERROR: 0:4: redeclare in gl_PerVertex in geometry shader must have instance name gl_in[].\n";
  std::vector<Row> Rows;
  for (const char *Instance : {"gl_in[3.5]", "gl_in[true]", "gl_in[n]", "gl_in[0]", "gl_in[-3]"})
    Rows.push_back({Stage::Geometry, Geometry(Instance), NotPositive(4, "gl_in")});
  Rows.push_back({Stage::Geometry, Geometry("gl_in[3]"), ""});
  Rows.push_back({Stage::Geometry, Geometry("gl_vertices[3.5]"), WrongName});
  Rows.push_back({Stage::Geometry, Geometry("gl_vertices[3]"), WrongName});
  // Tessellation control outputs and inputs.
  const std::string Control = "#version 430\nlayout(vertices = 3) out;\n";
  const char *ControlMain =
      "void main() { gl_out[gl_InvocationID].gl_Position = gl_in[0].gl_Position; }\n";
  Rows.push_back({TessControl,
                  Control + "out gl_PerVertex { vec4 gl_Position; } gl_out[0];\n" + ControlMain,
                  NotPositive(3, "gl_out")});
  Rows.push_back({TessControl,
                  Control + "in gl_PerVertex { vec4 gl_Position; } gl_in[2.5];\n" + ControlMain,
                  NotPositive(3, "gl_in")});
  check(Rows);
}

} // namespace
} // namespace pxc
