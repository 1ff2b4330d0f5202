// Built-in calls whose arguments must be constant or that may stand only
// in some places, and the aggregates the comparison and assignment
// operators refuse.
#include "SourceCompile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pxc {
namespace {

class CallAndOperandVerdictsTest : public SourceCompileTest {};

std::string notConstant(int Line, const char *Function, const char *Role) {
  return "ERROR: 0:" + std::to_string(Line) + ": '" + Function + "' : the " + Role +
         " argument must be a constant expression\n";
}

// GLSL 1.30 section 8.7: "The offset value must be a constant expression";
// GLSL 4.00 section 8.7 asks the same of textureGather's comp and of the
// offsets of textureGatherOffsets, while the single offset of
// textureGatherOffset may vary from 4.00 (see the next table).
TEST_F(CallAndOperandVerdictsTest, TexelOffsetsAndGatherComponentsAreConstant) {
  auto Shader = [](const char *Version, const char *Body) {
    return std::string(Version) +
           "uniform sampler2D s;\nuniform sampler2DShadow z;\nuniform ivec2 o;\n"
           "uniform int k;\nuniform int l;\nout vec4 c;\nvoid main() { c = vec4(" +
           Body + "); }\n";
  };
  const char *V130 = "#version 130\n", *V400 = "#version 400\n";
  const char *Es = "#version 310 es\nprecision mediump float;\n";
  check({
      {Fragment, Shader(V130, "textureOffset(s, vec2(0.5), o)"),
       notConstant(8, "textureOffset", "offset")},
      {Fragment, Shader(V130, "textureOffset(s, vec2(0.5), o, 1.0)"),
       notConstant(8, "textureOffset", "offset")},
      {Fragment, Shader(V130, "texelFetchOffset(s, ivec2(1), l, o)"),
       notConstant(8, "texelFetchOffset", "offset")},
      {Fragment, Shader(V130, "textureLodOffset(s, vec2(0.5), 0.0, o)"),
       notConstant(8, "textureLodOffset", "offset")},
      {Fragment, Shader(V130, "textureGradOffset(s, vec2(0.5), vec2(0.0), vec2(0.0), o)"),
       notConstant(8, "textureGradOffset", "offset")},
      {Fragment, Shader(V130, "textureProjOffset(z, vec4(0.5), o)"),
       notConstant(8, "textureProjOffset", "offset")},
      {Fragment, Shader(V400, "textureGather(s, vec2(0.5), k)"),
       notConstant(8, "textureGather", "component")},
      {Fragment, Shader(V400, "textureGatherOffset(s, vec2(0.5), ivec2(1), k)"),
       notConstant(8, "textureGatherOffset", "component")},
      {Fragment, Shader(V400, "textureGatherOffsets(s, vec2(0.5), ivec2[4](o, o, o, o))"),
       notConstant(8, "textureGatherOffsets", "offsets")},
      {Fragment,
       std::string(Es) + "uniform mediump sampler2D s;\nuniform ivec2 o;\nout vec4 c;\n"
                         "void main() { c = textureOffset(s, vec2(0.5), o); }\n",
       notConstant(6, "textureOffset", "offset")},
      // Constants, parameters other than the offset, the shadow reference
      // and textureGatherOffset's offset may vary.
      {Fragment, Shader(V130, "textureOffset(s, vec2(0.5), ivec2(-1, 2), float(k))"), ""},
      {Fragment, Shader(V130, "texelFetchOffset(s, o, l, ivec2(1))"), ""},
      {Fragment, Shader(V400, "textureGather(s, vec2(0.5), 3) + textureGather(z, vec2(0.5), 0.5)"),
       ""},
      {Fragment, Shader(V400, "textureGatherOffset(s, vec2(0.5), o)"), ""},
      {Fragment,
       Shader(V400, "textureGatherOffsets(s, vec2(0.5), ivec2[4](ivec2(0), ivec2(1), "
                    "ivec2(2), ivec2(3)), 1)"),
       ""},
      {Fragment,
       "#version 400\nuniform sampler2D s;\nconst ivec2 O = ivec2(1, 0);\nout vec4 c;\n"
       "void main() { c = textureOffset(s, vec2(0.5), O); }\n",
       ""},
  });
}

// GLSL 4.30 section 4.3.3 (from 4.20; ES 3.00 and later the same): "the
// sequence operator ( , ) and the assignment operators ( =, +=, ...) are
// not included in the operators that can create a constant expression".
// An argument in parentheses holding a sequence is none, whatever its last
// element is; before, the sequence stands for its last element.
TEST_F(CallAndOperandVerdictsTest, SequencesAreNoConstantArguments) {
  const struct {
    const char *Head;
    bool Refused;
  } Versions[] = {
      {"#version 400\n", false},
      {"#version 410\n", false},
      {"#version 420\n", true},
      {"#version 430\n", true},
      {"#version 310 es\nprecision mediump float;\nprecision mediump sampler2D;\n", true},
      {"#version 320 es\nprecision mediump float;\nprecision mediump sampler2D;\n", true},
  };
  const struct {
    const char *Call;
    const char *Function;
    const char *Role;
  } Forms[] = {
      {"textureOffset(s, vec2(0.5), (1, ivec2(0)))", "textureOffset", "offset"},
      {"textureOffset(s, vec2(0.5), ((1, ivec2(0))))", "textureOffset", "offset"},
      {"texelFetchOffset(s, ivec2(1), 0, (0, ivec2(1)))", "texelFetchOffset", "offset"},
      {"textureGather(s, vec2(0.5), (0, 1))", "textureGather", "component"},
  };
  for (const auto &V : Versions)
    for (const auto &F : Forms) {
      std::string Head = V.Head;
      int Line = 3 + int(std::count(Head.begin(), Head.end(), '\n'));
      check({{Fragment,
              Head + "uniform sampler2D s;\nout vec4 c;\nvoid main() { c = " + F.Call + "; }\n",
              V.Refused ? notConstant(Line, F.Function, F.Role) : ""}});
    }
}

// GLSL 4.00 section 8.9.3 (ES 3.10 section 8.9.4): comp "must be a
// constant integral expression with a value of 0, 1, 2, or 3".
TEST_F(CallAndOperandVerdictsTest, GatherComponentsAreZeroToThree) {
  auto Shader = [](const char *Head, const char *Body) {
    return std::string(Head) + "uniform mediump sampler2D s;\nconst int k = 5;\nout vec4 c;\n" +
           "void main() {\n  c = " + Body + ";\n}\n";
  };
  auto OutOfRange = [](int Line, const char *Function) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Function +
           "' : the component argument must be 0, 1, 2, or 3\n";
  };
  const char *V400 = "#version 400\n", *V430 = "#version 430\n";
  const char *Es = "#version 310 es\nprecision mediump float;\n";
  check({
      {Fragment, Shader(V400, "textureGather(s, vec2(0.5), 4)"), OutOfRange(6, "textureGather")},
      {Fragment, Shader(V430, "textureGather(s, vec2(0.5), -1)"), OutOfRange(6, "textureGather")},
      {Fragment, Shader(V400, "textureGather(s, vec2(0.5), k)"), OutOfRange(6, "textureGather")},
      {Fragment, Shader(V400, "textureGatherOffset(s, vec2(0.5), ivec2(1), 4)"),
       OutOfRange(6, "textureGatherOffset")},
      {Fragment,
       Shader(V400, "textureGatherOffsets(s, vec2(0.5), ivec2[4](ivec2(0), ivec2(1), "
                    "ivec2(2), ivec2(3)), k - 1)"),
       OutOfRange(6, "textureGatherOffsets")},
      {Fragment, Shader(Es, "textureGather(s, vec2(0.5), k)"), OutOfRange(7, "textureGather")},
      {Fragment, Shader(Es, "textureGatherOffset(s, vec2(0.5), ivec2(1), -1)"),
       OutOfRange(7, "textureGatherOffset")},
      {Fragment,
       Shader(V400, "textureGather(s, vec2(0.5), 0) + textureGather(s, vec2(0.5), k - 2)"), ""},
      {Fragment, Shader(Es, "textureGatherOffset(s, vec2(0.5), ivec2(1), 3)"), ""},
  });
}

// GLSL 4.30 section 5.8 (1.10 and ES 1.00-3.20 the same): "Other binary or
// unary expressions, non-dereferenced arrays, function names, swizzles with
// repeated fields, and constants cannot be l-values"; a comma expression,
// which yields its last operand, is one of them.
TEST_F(CallAndOperandVerdictsTest, CommaExpressionsAreNoLValues) {
  const struct {
    const char *Head;
    const char *Output;
  } Versions[] = {
      {"#version 110\n", "gl_FragColor"},
      {"#version 330\nout vec4 c;\n", "c"},
      {"#version 300 es\nprecision mediump float;\nout vec4 c;\n", "c"},
  };
  const struct {
    const char *Statement;
    const char *Error; // null: accepted
  } Forms[] = {
      {"(b, a) = 1.0;", "'assign' : l-value required\n"},
      {"(b, a)++;", "'++' : l-value required\n"},
      {"--(b, a);", "'--' : l-value required\n"},
      {"(b, a) += 1.0;", "'assign' : l-value required\n"},
      {"((b, a)) *= 2.0;", "'assign' : l-value required\n"},
      {"(v, w).x = 1.0;", "'assign' : l-value required\n"},
      {"f((b, a));",
       "'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.\n"},
      {"g((b, a));",
       "'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.\n"},
      // Parentheses around one operand keep it an l-value; the value of a
      // comma expression may still be read.
      {"(a) = 1.0; ((a)) += 1.0; (a)++; f((a)); g(a); a = (b, a);", nullptr},
  };
  for (const auto &V : Versions)
    for (const auto &F : Forms) {
      std::string Head = std::string(V.Head) +
                         "void f(out float x) { x = 1.0; }\n"
                         "void g(inout float x) { x += 1.0; }\n"
                         "void main() {\nfloat a = 0.0, b = 0.0; vec2 v, w;\n";
      int Line = 1 + int(std::count(Head.begin(), Head.end(), '\n'));
      std::string Expected =
          F.Error ? "ERROR: 0:" + std::to_string(Line) + ": " + F.Error : std::string();
      check({{Fragment, Head + F.Statement + "\n" + V.Output + " = vec4(a, b, v + w);\n}\n",
              Expected}});
    }
}

// GLSL 4.30 section 5.8 (1.10 and ES 1.00-3.20 the same): "Other binary or
// unary expressions ... cannot be l-values"; nor is a member, component or
// element of one, as of a comma expression, a buffer block's member too.
TEST_F(CallAndOperandVerdictsTest, PartsOfCommaExpressionsAreNoLValues) {
  const char *Heads[] = {"#version 110\n", "#version 430\nbuffer B { float m; } blk;\n",
                         "#version 310 es\nprecision mediump float;\n"
                         "buffer B { float m; } blk;\n"};
  const struct {
    const char *Statement;
    const char *Error; // null: accepted
    bool BufferBlock;  // needs the buffer block of the later versions
  } Forms[] = {
      {"(b, s).f = 2.0;", "'assign' : l-value required\n", false},
      {"((b, s)).f += 2.0;", "'assign' : l-value required\n", false},
      {"(b, s).f++;", "'++' : l-value required\n", false},
      {"f((b, s).f);",
       "'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.\n", false},
      {"(b, sa)[0].f = 1.0;", "'assign' : l-value required\n", false},
      {"(b, fa)[1] = 1.0;", "'assign' : l-value required\n", false},
      {"(b, s).v.y = 1.0;", "'assign' : l-value required\n", false},
      {"(b, blk).m = 1.0;", "'assign' : l-value required\n", true},
      // The parts of a parenthesised variable stay l-values, and a comma
      // expression's parts may be read.
      {"(s).f = 2.0; (sa)[0].f++; f((s).v.x); b = (b, s).f + (b, fa)[0];", nullptr, false},
      {"(blk).m = 1.0; b = (b, blk).m;", nullptr, true},
  };
  for (const char *Head : Heads)
    for (const auto &F : Forms) {
      if (F.BufferBlock && !std::strcmp(Head, Heads[0]))
        continue;
      std::string Text = std::string(Head) +
                         "struct S { float f; vec2 v; };\n"
                         "void f(out float x) { x = 1.0; }\n"
                         "void main() {\nfloat b = 0.0; S s; S sa[2]; float fa[2];\n";
      int Line = 1 + int(std::count(Text.begin(), Text.end(), '\n'));
      std::string Expected =
          F.Error ? "ERROR: 0:" + std::to_string(Line) + ": " + F.Error : std::string();
      check({{Fragment, Text + F.Statement + "\n}\n", Expected}});
    }
}

// GLSL 1.30-4.30 section 4.3.3 (ES 3.00, 3.10 the same): a plain variable
// is no constant expression, whatever value it was given, nor is an
// expression over one; over const variables it is. The index of an array
// of samplers must be one before GLSL 4.00 (section 4.1.7), in ES 3.x.
TEST_F(CallAndOperandVerdictsTest, ValuesOfPlainVariablesAreNoConstantArguments) {
  auto Offset = [](const char *Head, const char *Qualifier) {
    return std::string(Head) + "uniform sampler2D s;\nout vec4 c;\nvoid main() { " + Qualifier +
           "ivec2 p = ivec2(1); c = textureOffset(s, vec2(0.5), p + ivec2(0)); }\n";
  };
  auto Index = [](const char *Head, const char *Qualifier) {
    return std::string(Head) + "uniform sampler2D s[2];\nout vec4 c;\nvoid main() { " + Qualifier +
           "int i = 1; c = texture(s[i + 0], vec2(0.5)); }\n";
  };
  const char *V130 = "#version 130\n", *V330 = "#version 330\n", *V430 = "#version 430\n";
  const char *Es300 = "#version 300 es\nprecision mediump float;\n"
                      "precision mediump sampler2D;\n";
  const std::string Es310Samplers = std::string(Es310) + "precision mediump sampler2D;\n";
  const std::string Samplers =
      "'[i]' : arrays of samplers may only be indexed by a constant integer expression\n";
  check({
      {Fragment, Offset(V130, ""), notConstant(4, "textureOffset", "offset")},
      {Fragment, Offset(V430, ""), notConstant(4, "textureOffset", "offset")},
      {Fragment, Offset(Es310Samplers.c_str(), ""), notConstant(6, "textureOffset", "offset")},
      {Fragment, Offset(V130, "const "), ""},
      {Fragment, Offset(Es310Samplers.c_str(), "const "), ""},
      {Fragment, Index(V330, ""), "ERROR: 0:4: " + Samplers},
      {Fragment, Index(Es300, ""), "ERROR: 0:6: " + Samplers},
      {Fragment, Index(V330, "const "), ""},
      {Fragment, Index(Es300, "const "), ""},
      {Fragment, Index(V430, ""), ""},
  });
}

// GLSL 4.30 section 4.3.3 (ES 3.10 the same): a constant expression may
// be "a valid use of the length() method on an explicitly sized object,
// whether or not the object itself is constant"; the object's side effects,
// which still run, do not make it less constant. A runtime-sized member's
// length is none, however its block is reached.
TEST_F(CallAndOperandVerdictsTest, LengthOfASizedObjectWithSideEffectsIsConstant) {
  auto Shader = [](const char *Body) {
    return std::string("#version 430\nuniform int n;\nfloat a[3][2];\n"
                       "layout(std430, binding = 0) buffer B { float data[]; } b[2];\n"
                       "float[4] f() { return float[4](1.0, 2.0, 3.0, 4.0); }\nout vec4 c;\n"
                       "void main() {\n  int i = n;\n") +
           Body + "\n}\n";
  };
  check({
      {Fragment, Shader("const int k = a[i++].length(); c = vec4(k);"), ""},
      {Fragment, Shader("float s[f().length()]; c = vec4(s[3]);"), ""},
      {Fragment, Shader("float s[a[i++].length() + f().length()]; c = vec4(s[5]);"), ""},
      {Fragment, Shader("switch (i) { case a[i++].length(): c = vec4(1.0); break; }"), ""},
      {Fragment, Shader("float s[b[i++].data.length()];"),
       "ERROR: 0:9: 's' : array size must be a positive integer\n"},
  });
}

// GLSL 4.00 section 8.7 (8.9.4, Texture Gather Functions, from 4.30), and
// GL_ARB_gpu_shader5 before it: textureGatherOffset's offset may be a
// variable; GL_ARB_texture_gather, and GLSL ES 3.10 section 8.9.3, ask for
// a constant expression. GLSL ES 3.20 and GL_EXT_gpu_shader5 /
// GL_OES_gpu_shader5 let it vary.
TEST_F(CallAndOperandVerdictsTest, GatherOffsetVariesFrom400OrWithGpuShader5) {
  auto Shader = [](const std::string &Head, const char *Body) {
    return Head +
           "uniform sampler2D s;\nuniform sampler2DShadow z;\nuniform ivec2 o;\n"
           "out vec4 c;\nvoid main() { c = " +
           Body + "; }\n";
  };
  const std::string Gather = "#extension GL_ARB_texture_gather : require\n";
  const std::string V130 = "#version 130\n" + Gather, V330 = "#version 330\n" + Gather;
  const std::string Gpu5 = "#version 150\n#extension GL_ARB_gpu_shader5 : require\n";
  const std::string Es = "#version 310 es\nprecision mediump float;\nprecision mediump "
                         "sampler2D;\nprecision mediump sampler2DShadow;\n";
  const std::string EsExt = "#version 310 es\n#extension GL_EXT_gpu_shader5 : require\n"
                            "precision mediump float;\nprecision mediump sampler2D;\n"
                            "precision mediump sampler2DShadow;\n";
  const std::string EsOes = "#version 310 es\n#extension GL_OES_gpu_shader5 : require\n"
                            "precision mediump float;\nprecision mediump sampler2D;\n"
                            "precision mediump sampler2DShadow;\n";
  const std::string Es320 = "#version 320 es\nprecision mediump float;\nprecision mediump "
                            "sampler2D;\nprecision mediump sampler2DShadow;\n";
  const char *Varying = "textureGatherOffset(s, vec2(0.5), o)";
  const char *Shadow = "textureGatherOffset(z, vec2(0.5), 0.5, o)";
  check({
      {Fragment, Shader(V130, Varying), notConstant(7, "textureGatherOffset", "offset")},
      {Fragment, Shader(V330, Varying), notConstant(7, "textureGatherOffset", "offset")},
      {Fragment, Shader(Es, Varying), notConstant(9, "textureGatherOffset", "offset")},
      {Fragment, Shader(Es, Shadow), notConstant(9, "textureGatherOffset", "offset")},
      // Constant offsets, and variable ones where the language lets them.
      {Fragment, Shader(V330, "textureGatherOffset(s, vec2(0.5), ivec2(1, -1))"), ""},
      {Fragment, Shader(Es, "textureGatherOffset(z, vec2(0.5), 0.5, ivec2(2))"), ""},
      {Fragment, Shader(Gpu5, Varying), ""},
      {Fragment, Shader(Gpu5, Shadow), ""},
      {Fragment, Shader("#version 400\n", Shadow), ""},
      {Fragment, Shader(EsExt, Varying), ""},
      {Fragment, Shader(EsOes, Shadow), ""},
      {Fragment, Shader(Es320, Varying), ""},
  });
}

// GLSL 4.00 section 8.12: the stream of EmitStreamVertex and
// EndStreamPrimitive is a constant integral expression, one of the
// gl_MaxVertexStreams streams.
TEST_F(CallAndOperandVerdictsTest, VertexStreamsAreConstantAndInRange) {
  auto Shader = [](const char *Body) {
    return std::string("#version 400\nlayout(points) in;\n"
                       "layout(points, max_vertices = 2) out;\nuniform int u;\nvoid main() { ") +
           Body + " }\n";
  };
  const char *Range = "' : stream must be non-negative and less than gl_MaxVertexStreams (4)\n";
  check({
      {Geometry, Shader("EmitStreamVertex(u);"), notConstant(5, "EmitStreamVertex", "stream")},
      {Geometry, Shader("EndStreamPrimitive(u + 1);"),
       notConstant(5, "EndStreamPrimitive", "stream")},
      {Geometry, Shader("EmitStreamVertex(4);"),
       "ERROR: 0:5: 'EmitStreamVertex" + std::string(Range)},
      {Geometry, Shader("EndStreamPrimitive(-1);"),
       "ERROR: 0:5: 'EndStreamPrimitive" + std::string(Range)},
      {Geometry, Shader("EmitStreamVertex(0); EndStreamPrimitive(3);"), ""},
      {Geometry, Shader("const int S = 2; EmitStreamVertex(S + 1);"), ""},
  });
}

// GLSL 4.00 section 8.13: "The barrier() function may only be called
// inside the main entry point of the tessellation control shader".
TEST_F(CallAndOperandVerdictsTest, TessellationBarrierOnlyInMain) {
  const char *Head = "#version 400\nlayout(vertices = 3) out;\n";
  check({
      {TessControl, std::string(Head) + "void f() { barrier(); }\nvoid main() { f(); }\n",
       "ERROR: 0:3: '' : barrier must only be called in main\n"},
      {TessControl, std::string(Head) + "void main() { barrier(); }\n", ""},
      // The compute stage's barrier keeps its own rules.
      {Compute,
       "#version 430\nlayout(local_size_x = 1) in;\nvoid f() { barrier(); }\n"
       "void main() { f(); }\n",
       ""},
  });
}

// GLSL 4.30 section 8.16 (ES 3.10 section 8.15): memoryBarrierShared and
// groupMemoryBarrier are "only available in compute shaders"; the other
// memory barriers are in every stage.
TEST_F(CallAndOperandVerdictsTest, SharedMemoryBarriersOnlyInComputeShaders) {
  auto Undeclared = [](int Line, const char *Function) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Function +
           "' : undeclared identifier\nERROR: 0:" + std::to_string(Line) +
           ": invalid function call\n";
  };
  const std::string Es = "#version 310 es\nprecision mediump float;\n";
  const std::string LocalSize = "layout(local_size_x = 1) in;\n";
  check({
      {Vertex, "#version 430\nvoid main() { memoryBarrierShared(); }\n",
       Undeclared(2, "memoryBarrierShared")},
      {Vertex, "#version 430\nvoid main() { groupMemoryBarrier(); }\n",
       Undeclared(2, "groupMemoryBarrier")},
      {Geometry,
       "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { groupMemoryBarrier(); }\n",
       Undeclared(4, "groupMemoryBarrier")},
      {Fragment, Es + "void main() { memoryBarrierShared(); }\n",
       Undeclared(3, "memoryBarrierShared")},
      {Fragment, Es + "void main() { groupMemoryBarrier(); }\n",
       Undeclared(3, "groupMemoryBarrier")},
      {Vertex,
       "#version 430\nvoid main() { memoryBarrier(); memoryBarrierBuffer(); "
       "memoryBarrierImage(); memoryBarrierAtomicCounter(); }\n",
       ""},
      {Fragment, Es + "void main() { memoryBarrierBuffer(); memoryBarrierImage(); }\n", ""},
      {Compute,
       "#version 430\n" + LocalSize +
           "void main() { memoryBarrierShared(); "
           "groupMemoryBarrier(); }\n",
       ""},
      {Compute, Es + LocalSize + "void main() { memoryBarrierShared(); groupMemoryBarrier(); }\n",
       ""},
      {Compute,
       "#version 420\n#extension GL_ARB_compute_shader : enable\n" + LocalSize +
           "void main() { memoryBarrierShared(); groupMemoryBarrier(); }\n",
       ""},
  });
}

// GLSL 3.30 section 4.1.7: "Except for array indexing, structure field
// selection, and parentheses, samplers are not allowed to be operands in
// expressions", a structure holding one included. GLSL ES 1.00 sections
// 5.8 and 5.9: structures holding arrays are neither assigned nor
// compared, as arrays are not.
TEST_F(CallAndOperandVerdictsTest, StructuresHoldingOpaquesOrEs100ArraysAreNoOperands) {
  auto Wrong = [](const char *Op, const char *Type) {
    return std::string("ERROR: 0:4: '") + Op + "' : Wrong operand types. No operation '" + Op +
           "' exists that takes a left-hand operand of type '" + Type +
           "' and a right operand of type '" + Type + "' (and there is no acceptable conversion)\n";
  };
  const char *Es100 = "#version 100\nprecision mediump float;\n";
  check({
      {Fragment,
       "#version 330\nstruct S { sampler2D t; float f; };\nuniform S a, b;\n"
       "void main() { bool e = a == b; }\n",
       Wrong("==", "uniform struct")},
      {Fragment,
       "#version 430\nstruct T { sampler2D t; };\nstruct S { T n; };\nuniform S a, b;\n"
       "void main() { bool e = a != b; }\n",
       "ERROR: 0:5: '!=' : Wrong operand types. No operation '!=' exists that takes a left-hand "
       "operand of type 'uniform struct' and a right operand of type 'uniform struct' (and there "
       "is no acceptable conversion)\n"},
      // Structures of numbers compare everywhere; ES 3.00 compares arrays.
      {Fragment,
       "#version 330\nstruct S { vec2 v; float a[2]; };\nuniform S a, b;\n"
       "out vec4 c;\nvoid main() { c = vec4(a == b); }\n",
       ""},
      {Fragment,
       "#version 300 es\nprecision mediump float;\nstruct S { float a[2]; };\n"
       "void main() { S x, y; x = y; bool e = x == y; }\n",
       ""},
  });
  // A GLSL ES 1.00 shader comes from an ES context.
  const struct {
    const char *Body;
    std::string Messages;
  } Es100Rows[] = {
      {"struct S { float a[2]; };\nvoid main() { S x, y; bool e = x == y; }\n",
       Wrong("==", "struct")},
      {"struct T { float a[2]; };\nstruct S { T t; };\nvoid main() { S x, y; x = y; }\n",
       "ERROR: 0:5: '=' : Wrong operand types. No operation '=' exists that takes a left-hand "
       "operand of type 'struct' and a right operand of type 'struct' (and there is no "
       "acceptable conversion)\n"},
      {"struct S { float a; vec2 v; };\nvoid main() { S x, y; x = y; bool e = x == y; }\n", ""},
      {"struct S { float a[2]; };\nvoid main() { S x; S y = x; }\n", ""},
  };
  for (const auto &R : Es100Rows)
    EXPECT_EQ(compileOnlyLog(Data, {std::string(Es100) + R.Body}, Fragment, 0, 1), R.Messages)
        << R.Body;
}

// GLSL 4.00 to 4.30 section 8.13 (and GL_ARB_gpu_shader5): "interpolant
// must be an input variable or an element of an input variable declared
// as an array. Component selection operators (e.g., .xy) may not be used
// when specifying interpolant." Block members, elements and parentheses
// name inputs still; a vector's component or a matrix's column taken by
// an index is neither an input nor an element of an array. The fragment
// position and the point coordinate are worked out by the stage here, not
// interpolated: they are not input varyings, and refused. The colours are
// read from the front and back colour inputs, and interpolated so.
TEST_F(CallAndOperandVerdictsTest, InterpolantsAreWholeInterpolatedInputs) {
  // GLSL ES 3.20 section 4.3.4 refuses input arrays of structures: there t
  // is one structure.
  auto Shader = [](const char *Version, const char *Call) {
    const bool Es = std::strstr(Version, " es") != nullptr;
    return std::string(Version) +
           "in vec4 v;\nin vec4 w[2];\nin B { vec4 m; } b;\nin mat2 n;\n"
           "in B2 { vec4 m; } blk[2];\nstruct S { vec4 a; };\nin S s;\n" +
           (Es ? "in S t;\n" : "in S t[2];\n") + "uniform int i;\nout vec4 o;\n" +
           "void main() { o = vec4(" + Call + "); }\n";
  };
  const char *V400 = "#version 400\n", *V430 = "#version 430\n";
  const char *Compatibility = "#version 430 compatibility\n";
  const char *Es320 = "#version 320 es\nprecision highp float;\n";
  const std::string Warning = "WARNING: 0:1: Enabling compatibility-profile for tess testing\n";
  const std::string Swizzled =
      "ERROR: 0:12: 'Error' : Component selection operators may not be used when specifying "
      "<interpolant>.\n";
  const std::string NotVarying =
      "ERROR: 0:12: 'Error' : Interpolation functions can only be used with input varying "
      "variables.\n";
  check({
      {Fragment, Shader(V400, "interpolateAtCentroid(v.x)"), Swizzled},
      {Fragment, Shader(V430, "interpolateAtSample(v.yzw, 1), 1.0"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtOffset(w[1].y, vec2(0.25))"), Swizzled},
      {Fragment, Shader(V430, "interpolateAtCentroid(b.m.x)"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtCentroid(gl_PointCoord.x)"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtSample(gl_PointCoord, 2), 0.0, 1.0"), NotVarying},
      {Fragment, Shader(V430, "interpolateAtOffset(gl_FragCoord, vec2(0.5))"), NotVarying},
      {Fragment, Shader(Compatibility, "interpolateAtCentroid(gl_TexCoord[1].x)"),
       Warning + Swizzled},
      {Fragment, Shader(V400, "interpolateAtCentroid(v[1])"), Swizzled},
      {Fragment, Shader(V430, "interpolateAtSample(n[1], 0), 0.0, 1.0"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtOffset(w[1][2], vec2(0.25))"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtCentroid(blk[1].m[0])"), Swizzled},
      {Fragment, Shader(V400, "interpolateAtCentroid(v)"), ""},
      {Fragment, Shader(V400, "interpolateAtCentroid(blk[1].m)"), ""},
      {Fragment, Shader(V400, "interpolateAtSample(blk[i].m, 1)"), ""},
      {Fragment, Shader(V430, "interpolateAtCentroid(s.a)"), ""},
      {Fragment, Shader(V430, "interpolateAtOffset(t[1].a, vec2(0.25))"), ""},
      {Fragment, Shader(V400, "interpolateAtCentroid((blk[1]).m)"), ""},
      {Fragment, Shader(V400, "interpolateAtSample((w[1]), 3)"), ""},
      {Fragment, Shader(V430, "interpolateAtOffset(b.m, vec2(0.25))"), ""},
      {Fragment, Shader(Compatibility, "interpolateAtCentroid(gl_TexCoord[1])"), Warning},
      {Fragment, Shader(Compatibility, "interpolateAtCentroid(gl_Color)"), Warning},
      {Fragment, Shader(Compatibility, "interpolateAtSample(gl_SecondaryColor, 0)"), Warning},
      // GLSL ES 3.20 section 8.13: "This can include a variable, a block or
      // structure member, an array element, or some combination of these."
      {Fragment, Shader(Es320, "interpolateAtCentroid(b.m)"), ""},
      {Fragment, Shader(Es320, "interpolateAtOffset(w[0].xy, vec2(0.25)), 0.0, 1.0"),
       "ERROR: 0:13: 'Error' : Component selection operators may not be used when specifying "
       "<interpolant>.\n"},
      {Fragment,
       "#version 150\n#extension GL_ARB_gpu_shader5 : require\nin vec4 v;\nout vec4 o;\n"
       "void main() { o = vec4(interpolateAtCentroid(v.x)); }\n",
       "ERROR: 0:5: 'Error' : Component selection operators may not be used when specifying "
       "<interpolant>.\n"},
  });
}

// GLSL 4.30 section 4.10 (GLSL ES 3.10 alike): "variables qualified with
// writeonly can only be written to and variables qualified with readonly
// can only be read from", and a block's memory qualifiers apply to all its
// members: to a structure member's own members too. A constructor reads
// its arguments, and so does return; length() reads no element.
TEST_F(CallAndOperandVerdictsTest, BufferMemoryQualifiersReachEveryUse) {
  auto Buffer = [](const std::string &Head, const char *Memory, const char *Members,
                   const char *Body) {
    return Head + "struct S { float a[2]; uint u; };\nlayout(std430, binding = 0) " + Memory +
           " buffer B { " + Members + " };\nout vec4 c;\n" + Body;
  };
  const std::string V430 = "#version 430\n";
  const std::string Es = "#version 310 es\nprecision mediump float;\n";
  auto At = [](int Line, const char *Message) {
    return "ERROR: 0:" + std::to_string(Line) + ": " + Message + "\n";
  };
  const char *ReadWriteonly = "cannot read from a writeonly variable";
  const char *PassWriteonly = "'Error' : writeonly value cannot be passed for 'in' or 'inout' "
                              "parameters.";
  const char *PassReadonly = "'Error' : readonly value cannot be passed for 'out' or 'inout' "
                             "parameters.";
  const char *Members = "float x[2]; vec4 y; S s[2];";
  const char *Helpers = "void set(out float f) { f = 1.0; }\n";
  check({
      // Constructors of every kind read their arguments.
      {Fragment, Buffer(V430, "writeonly", Members, "void main() { c = vec4(x[1]); }\n"),
       At(5, PassWriteonly)},
      {Fragment,
       Buffer(V430, "writeonly", Members, "void main() { mat2 m = mat2(y); c = m[0].xyxy; }\n"),
       At(5, PassWriteonly)},
      {Fragment,
       Buffer(V430, "writeonly", Members, "void main() { float a[1] = float[1](x[0]); }\n"),
       At(5, PassWriteonly)},
      {Fragment, Buffer(Es, "writeonly", Members, "void main() { c = vec4(s[0].a[1]); }\n"),
       At(6, PassWriteonly)},
      {Fragment,
       Buffer(Es, "writeonly", Members, "void main() { float a[2] = float[](x[0], 1.0); }\n"),
       At(6, PassWriteonly)},
      // return reads its value.
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "float f() { return x[0]; }\nvoid main() { c = vec4(f()); }\n"),
       At(5, ReadWriteonly)},
      {Fragment,
       Buffer(Es, "writeonly", Members,
              "float f() { return s[1].a[0]; }\nvoid main() { c = vec4(f()); }\n"),
       At(6, ReadWriteonly)},
      // What ?: and , yield is their operand itself, read by the
      // constructor or the return (section 4.10 again; 5.9: the value of
      // a sequence is its last operand's).
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "uniform bool u;\nvoid main() { c = vec4(u ? y : c); }\n"),
       At(6, PassWriteonly)},
      {Fragment, Buffer(V430, "writeonly", Members, "void main() { c = vec4((0, y)); }\n"),
       At(5, PassWriteonly)},
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "uniform bool u;\nvec4 g() { return u ? vec4(0) : y; }\nvoid main() { c = g(); }\n"),
       At(6, ReadWriteonly)},
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "vec4 g() { return (0, (y)); }\nvoid main() { c = g(); }\n"),
       At(5, ReadWriteonly)},
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "uniform bool u;\nvoid main() { c = vec4(u ? x.length() : s.length()); }\n"),
       ""},
      // A condition reads what it tests: ?:, if, for and while.
      {Fragment,
       Buffer(V430, "writeonly", "bool f; vec4 v;", "void main() { c = f ? vec4(1) : vec4(0); }\n"),
       At(5, ReadWriteonly)},
      {Fragment, Buffer(V430, "writeonly", "bool f;", "void main() { if (f) c = vec4(1); }\n"),
       At(5, ReadWriteonly)},
      {Fragment, Buffer(V430, "writeonly", "bool f;", "void main() { for (; f;) {} }\n"),
       At(5, ReadWriteonly)},
      {Fragment, Buffer(Es, "writeonly", "bool f;", "void main() { while ((f)) {} }\n"),
       At(6, ReadWriteonly)},
      {Fragment,
       Buffer(V430, "readonly", "bool f;", "void main() { if (f) c = vec4(f ? 1 : 0); }\n"), ""},
      // A structure member keeps the block's qualifier.
      {Fragment, Buffer(V430, "writeonly", Members, "void main() { c.x = s[0].a[1]; }\n"),
       At(5, ReadWriteonly)},
      {Fragment, Buffer(V430, "readonly", Members, "void main() { s[1].a[0] = 1.0; }\n"),
       At(5, "cannot write to readonly variable")},
      {Fragment, Buffer(Es, "readonly", Members, "void main() { s[0].u++; }\n"),
       At(6, "cannot write to a readonly variable")},
      {Fragment, Buffer(Es, "readonly", Members, "void main() { atomicAdd(s[0].u, 1u); }\n"),
       At(6, PassReadonly)},
      {Fragment,
       Buffer(V430, "readonly", Members,
              (std::string(Helpers) + "void main() { set(s[1].a[1]); }\n").c_str()),
       At(6, PassReadonly)},
      // What each qualifier allows.
      {Fragment,
       Buffer(V430, "writeonly", Members,
              "void main() { x[0] = 1.0; s[1].a[0] = 2.0; s[0].u = uint(x.length()); }\n"),
       ""},
      {Fragment,
       Buffer(Es, "readonly", Members,
              "float f() { return s[1].a[0]; }\n"
              "void main() { c = vec4(x[1], s[0].a[1], f(), float(s[1].u)) + y; }\n"),
       ""},
      {Fragment,
       Buffer(V430, "", Members,
              (std::string(Helpers) + "void main() { set(s[1].a[1]); c = vec4(s[0].a[0]); }\n")
                  .c_str()),
       ""},
  });
}

} // namespace
} // namespace pxc
