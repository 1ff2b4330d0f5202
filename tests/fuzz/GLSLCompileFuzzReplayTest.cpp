//===- GLSLCompileFuzzReplayTest.cpp - Replay the GLSL driver fuzzer ------===//
//
// Runs the GLSL compile fuzz target over seed shaders and deterministic
// mutations of them, so that every build exercises it without libFuzzer.
//
//===----------------------------------------------------------------------===//
#include "GLSLCompileFuzzTarget.h"
#include "TextMutation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace pxc::glslfuzz;
using pxc::fuzzreplay::mutateText;

namespace {

// Flag byte (stage, ES, compile only, warnings) and the units.
const std::vector<std::string> &replaySeeds() {
  // Each flag byte is built with an explicit length because it may be zero, and a plain C string
  // would end there. compileOneInput takes the stage from the low three bits modulo 6, the
  // language profile from bit 3, compile-only from bit 4 and the parse flags from bit 5. So 0x12
  // is stage 2 with compile-only, 0x0a is stage 2 with the profile set, and 0x21 is stage 1 with
  // parse flags 2. A zero byte later in a seed starts a new unit; it must stay a separate
  // one-character string, or the text after it is lost.
  static const std::vector<std::string> Seeds = {
      std::string("\x00", 1) + "#version 330\nuniform mat4 m;\nin vec4 p;\n"
                               "void main() { gl_Position = m * p; }\n",
      std::string("\x01", 1) + "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                               "void main() { for (int i = 0; i < 4; ++i) { c += vec4(i); } }\n",
      std::string("\x12", 1) + "#version 430\nlayout(local_size_x = 8) in;\n"
                               "void main() { uint x = gl_LocalInvocationID.x; }\n",
      std::string("\x21", 1) + "void f();\nvoid main() { float a; a = a + 1.0; f(); }\n",
      std::string("\x00", 1) + "#version 150\nvoid main() { }" + std::string("\0", 1) +
          "float g(float x) { return x * 2.0; }\n",
      std::string("\x05", 1) + "#version 400\nlayout(triangles) in;\nout vec3 n;\n"
                               "void main() { switch (1) { case 1: break; default: ; } }\n",
      std::string("\x03", 1) + "#version 150\n#extension GL_ARB_gpu_shader5 : enable\n"
                               "void main() { if (true) ; else { discard; } }\n",
      std::string("\x01", 1) + "void main() { int a[3] = int[3](1, 2, 3); a[0] = a[1] ? 1 : 2; }\n",
      // Qualifier and declaration sequences.
      std::string("\x01", 1) + "#version 420\nlayout(location = 0) layout(index = 1) out vec4 c;\n"
                               "const in highp flat centroid float q;\nprecise invariant out "
                               "vec4 o;\nlayout(std140, binding = 2) uniform;\nuniform "
                               "float u[2][3], w[], x = 1.0;\nvoid main() { }\n",
      std::string("\x04", 1) + "#version 400\npatch out vec4 p;\nin vec4 v[];\nout vec4 o[];\n"
                               "layout(vertices = 3) out;\nvoid f(in float a, out float b[2], "
                               "void);\nvoid main() { }\n",
      std::string("\x09", 1) + "#version 310 es\nprecision mediump float;\nflat in ivec2 a;\n"
                               "layout(LOCATION = -1) out vec4 c;\nfloat g[2][3];\n"
                               "invariant gl_FragCoord;\nvoid main() { }\n",
      std::string("\x00", 1) + "#version 330\n#extension GL_EXT_separate_shader_objects : "
                               "enable\nout vec4 gl_Position;\nout float gl_ClipDistance[4];\n"
                               "attribute vec4 a__b;\nvoid main() { }\n",
      // Structs, blocks and layouts; the buffer block is shared by both units.
      std::string("\x01", 1) +
          "#version 430\nstruct L { vec3 c; float k[2]; };\nstruct S { L l[2]; int n; };\n"
          "layout(std140, binding = 1) uniform U { layout(row_major) mat4 m; S s; } u[2];\n"
          "layout(std430) buffer B { vec4 count; vec4 v[]; };\nout vec4 o;\n"
          "void main() { S x = S(L[2](L(vec3(1.0), float[2](0.0, 1.0)), u[0].s.l[1]), 3);\n"
          "  o = vec4(x.l[0].c, v[0].x); }\n" +
          std::string("\0", 1) +
          "#version 430\nlayout(std430) buffer B { vec4 count; vec4 v[]; };\n",
      std::string("\x03", 1) +
          "#version 400\nlayout(triangles, invocations = 2) in;\n"
          "layout(triangle_strip, max_vertices = 3) out;\n"
          "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
          "out gl_PerVertex { vec4 gl_Position; };\n"
          "in V { vec4 c; } v[];\nlayout(stream = 0) out vec4 c;\n"
          "void main() { gl_Position = gl_in[0].gl_Position; c = v[0].c; EmitVertex(); }\n",
      std::string("\x04", 1) + "#version 400\nlayout(vertices = 4) out;\n"
                               "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n"
                               "patch out P { vec4 w; } p;\nout Q { vec4 q; } q[];\n"
                               "void main() { gl_out[gl_InvocationID].gl_Position = p.w; }\n",
      std::string("\x09", 1) +
          "#version 310 es\n#extension GL_EXT_shader_pixel_local_storage : require\n"
          "precision mediump float;\n"
          "__pixel_localEXT D { layout(rgba8) highp vec4 c; layout(r32f) highp float d; } pls;\n"
          "layout(early_fragment_tests) in;\nvoid main() { pls.c = vec4(pls.d); }\n",
      std::string("\x0a", 1) +
          "#version 310 es\nlayout(local_size_x = 8, local_size_y = 8) in;\n"
          "layout(std430, binding = 0) coherent buffer D { readonly uint n; uint v[]; } d;\n"
          "layout(binding = 0, offset = 4) uniform atomic_uint c;\n"
          "layout(rgba8, binding = 1) uniform readonly highp image2D img;\nshared uint s[64];\n"
          "void main() { s[0] = d.n; d.v[0] = atomicCounterIncrement(c); }\n",
      std::string("\x08", 1) +
          "#version 320 es\nlayout(location = 2) out Block { vec4 a; vec2 b[2]; flat int i; } "
          "block;\nstruct M { mediump vec4 a; highp vec4 b; };\nout M m;\n"
          "void main() { block.a = vec4(0.0); m.a = block.a; gl_Position = m.b; }\n",
      // Expressions: every operator family, swizzles, indexing, conversions,
      // conditionals, sequences, built-in calls and operands in error.
      std::string("\x01", 1) +
          "#version 430\nuniform mat3x2 m; uniform sampler2D s[2]; uniform int k;\n"
          "layout(std430) buffer B { readonly float r; writeonly float w; uint u[]; };\n"
          "out vec4 o;\nvoid main() {\n  ivec3 a = ivec3(1, 2, 3) * 2 + (ivec3(k) << 1) % 3;\n"
          "  vec3 v = a * 0.5; vec2 q = m * v; float f = 1.0; f.x = q.y;\n"
          "  uint x = u[k] ^ ~u[1] | (u[2] & 7u) >> 1u; x *= 2u; x %= 5u;\n"
          "  bool c = !(f < 2.0) ^^ (v.zyx == v.xxx) && k != 0 || bool(k);\n"
          "  f += c ? float(k) : (f, q.x); w = r + texture(s[0], q).x + length(v) +\n"
          "       float(u.length()) + float(v.length()) - -f + +f;\n"
          "  v.xy = (undeclared + 1.0, !undeclared2 ? v.zz : v.xy);\n"
          "  o = vec4(v, f)[k] * vec4(q.xyxy.wzyx) / vec4(mat2(q, q)[1].xyxy);\n}\n",
  };
  // The list is built on the first call and kept until the program ends, so references to its
  // strings stay valid between calls. Position matters as well as content: Mutations picks seeds
  // by index, so inserting or reordering one changes the inputs that test produces.
  return Seeds;
}

// True means that the last compile of the input succeeded. False covers a rejected shader, an
// empty input and a failed allocation alike. A compile that fails without logging an error does
// not return at all, because compileRequest traps and ends the test process.
bool run(const std::string &Input) {
  // The size goes along with the pointer because zero bytes are part of the input, both as a flag
  // byte and between units.
  return compileOneInput(reinterpret_cast<const uint8_t *>(Input.data()), Input.size());
}

// The seeds are checked only through the trap, the two shaders after them through the return
// value. Their flag byte 0x10 selects stage 0 with compile-only set.
TEST(GLSLCompileFuzzReplay, SeedsCompile) {
  // The result is dropped because a seed may rightly be rejected: the last one, for example, uses
  // undeclared names.
  for (const std::string &Seed : replaySeeds())
    run(Seed); // traps on a failure the log does not explain
  // A plain shader of every stage goes through; deep nesting is refused.
  EXPECT_TRUE(run(std::string("\x10", 1) + "void main() { }\n"));
  // The 20000 parentheses are left open, so the parser meets them all without a closing one. To
  // get false here, the compile has to come back with an error in its log; running out of stack or
  // failing silently would end the process instead.
  EXPECT_FALSE(run(std::string("\x10", 1) + "void main() { float a = " + std::string(20000, '(') +
                   "1.0; }\n"));
}

// Nothing is expected of the single results, since a mutated shader may be accepted or rejected.
// The test passes when all 1500 inputs return without a trap or a crash.
TEST(GLSLCompileFuzzReplay, Mutations) {
  // The fixed seed gives the engine the same number sequence on every run, so a failing input
  // comes up again at the same I. Changing the seed or the number of draws changes the inputs.
  std::mt19937 Random(21);
  for (int I = 0; I < 1500; ++I) {
    // The 19 seeds take turns: I = 19 is back at the first, and the last round, I = 1499, uses
    // index 17. The first 18 seeds are therefore mutated 79 times and the last one 78 times.
    const std::string &Seed = replaySeeds()[I % replaySeeds().size()];
    run(mutateText(Seed, replaySeeds(), Random));
  }
}

} // namespace
