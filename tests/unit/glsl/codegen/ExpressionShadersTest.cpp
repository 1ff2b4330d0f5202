// Shaders of every stage that use each operator, constructor and call form
// of the expression core (and no built-in function) go through the whole
// road: no internal error, a module that verifies at every point.
#include "GLSLRoadFixture.h"

#include "glsl/frontend/builtins/BuiltInDeclarations.h"

namespace pxc {
namespace {

// The common part: user functions with every parameter form, operators on
// every base type, constructors, comparisons, selections.
const char *const Common = R"(
struct P { float a; vec3 b; int c; };
float g = 2.0;
int counter = 0;
void scale(inout vec3 v, float s) { v *= s; counter++; }
void split(vec4 v, out vec2 lo, out vec2 hi) { lo = v.xy; hi = v.zw; }
float total(float a[16]) { float t = 0.0; for (int i = 0; i < 16; ++i) t += a[i]; return t; }
float firstOf(float a[4]) { return a[0] + g; }
float weigh(P p, inout P q) { q.a += p.a; return p.b.x + float(p.c); }
int mix3(int a, int b, uint c) {
  int r = a * b + a / (b | 1) - a % (b | 1);
  r += int(c >> 2u) ^ (a << 1) & ~b;
  r -= -a;
  return r;
}
vec4 expressions(vec4 x, int k, bool flag) {
  P p = P(x.x, x.yzw, k);
  P q = p;
  q.b.y += 1.0;
  bool same = p == q;
  bool differ = p != q || x != vec4(x.x);
  float arr[16];
  for (int i = 0; i < 16; ++i) arr[i] = float(i) * x.y;
  float small[4] = float[4](x.x, x.y, x.z, x.w);
  vec3 v = vec3(x.xy, 1.0);
  scale(v, g);
  vec2 lo, hi;
  split(x, lo, hi);
  mat2 m = mat2(lo, hi);
  mat3 up = mat3(m);
  mat2 down = mat2(up);
  mat3x2 wide = mat3x2(1.0);
  vec4 fromWide = vec4(wide);
  ivec3 iv = ivec3(v);
  uvec2 uv = uvec2(iv.xy) + uvec2(3u);
  bvec2 bv = bvec2(x.xy);
  float f = float(mix3(k, iv.x, uv.y)) + float(flag) + float(same) + float(differ);
  f += total(arr) + firstOf(small) + float(bv.x) + float(counter) + weigh(p, q);
  f += down[1][0] + up[k & 1][2] + small[k & 3];
  float z = flag ? f : -f;
  int j = k++ + k;
  z += float(j) + float(k > 3 && f >= 0.0) + float(uv.x < uv.y);
  return vec4(z, fromWide.y, lo.x, hi.y) * (x / vec4(2.0)) - vec4(v, 0.0);
}
)";

struct StageSource {
  uint32_t stage;
  const char *name;
  const char *head;
  const char *main;
};

const StageSource Stages[] = {
    {0, "vertex", "#version 430\nin vec4 position;\nuniform int k;\nuniform bool flag;\n",
     "void main() { gl_Position = expressions(position, k, flag); }\n"},
    {1, "fragment",
     "#version 430\nin vec4 colour;\nflat in int k;\nuniform bool flag;\n"
     "layout(location = 0) out vec4 result;\n",
     "void main() { result = expressions(colour, k, flag); }\n"},
    {2, "compute",
     "#version 430\nlayout(local_size_x = 8) in;\nuniform vec4 x;\nuniform int k;\n"
     "uniform bool flag;\nshared vec4 result[8];\n",
     "void main() { result[k & 7] = expressions(x, k, flag); }\n"},
};

class ExpressionShaders : public GLSLRoadFixture {};

TEST_F(ExpressionShaders, EveryStageTranslatesAndVerifies) {
  for (const StageSource &S : Stages) {
    SCOPED_TRACE(S.name);
    RoadOutcome Out = compile(std::string(S.head) + Common + S.main, S.stage);
    EXPECT_EQ(Out.Errors, 0u) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    EXPECT_TRUE(Out.Ok);
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(Out.Text.size(), 4u);
  }
}

// Matrix products, layout-converting comparisons and vector conditions
// call functions whose bodies the built-in lowering has yet to supply:
// translation succeeds and verifies; they stay declared.
TEST_F(ExpressionShaders, MatrixOperationsStayCalls) {
  RoadOutcome Out = compile("#version 430\nuniform mat3 m;\nuniform vec3 v;\n"
                            "out vec3 o;\nvoid main() { o = m * v + (m * m)[0]; }\n",
                            0);
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  ASSERT_TRUE(Out.Text.count(GLSLObservePoint::AfterTranslation));
  const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
  EXPECT_NE(Text.find("declare <3 x float> @_Z4fmul4m3x3Dv3_f(%m3x3, <3 x float>)"),
            std::string::npos);
  EXPECT_NE(Text.find("declare %m3x3 @_Z4fmul4m3x34m3x3(%m3x3, %m3x3)"), std::string::npos);
  EXPECT_TRUE(std::find(Out.BrokenAt.begin(), Out.BrokenAt.end(),
                        GLSLObservePoint::AfterTranslation) == Out.BrokenAt.end());
}

// == and != between one struct type in two layouts (a std140 block member
// and a local) call "compare" and "compareneq" mangled over both IR types;
// the module verifies after translation.
// The named comparisons are written for matrices only: a struct in two
// layouts is brought into the left operand's layout and compared member by
// member, and the compile goes through.
TEST_F(ExpressionShaders, ComparisonAcrossLayoutsConvertsFirst) {
  RoadOutcome Out = compile(R"(#version 310 es
precision highp float;
struct S { float a; vec2 b; };
layout(std140) uniform U { S s; } u;
uniform float k;
layout(location = 0) out vec4 o;
void main() {
  S t = S(k, vec2(2.0));
  o = vec4(float(u.s == t), float(u.s != t), 0.0, 1.0);
}
)",
                            1, true);
  ASSERT_TRUE(Out.Text.count(GLSLObservePoint::AfterTranslation)) << Out.Log;
  EXPECT_TRUE(Out.Ok) << Out.Log;
  const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
  EXPECT_EQ(Text.find("compare"), std::string::npos) << Text;
  // The local's members go into the std140 form, padding left undefined.
  EXPECT_NE(Text.find("insertvalue <{ float, %pd, <2 x float> }> undef"), std::string::npos)
      << Text;
  EXPECT_NE(Text.find("fcmp arcp oeq float"), std::string::npos) << Text;
  EXPECT_NE(Text.find("fcmp arcp une float"), std::string::npos) << Text;
  EXPECT_TRUE(std::find(Out.BrokenAt.begin(), Out.BrokenAt.end(),
                        GLSLObservePoint::AfterTranslation) == Out.BrokenAt.end());
}

// GLSL ES declares gl_VertexID highp: without a driver int word it
// divides in 32 bits; a lowp or mediump word the driver gives stands, and
// makes the division 16-bit.
TEST_F(ExpressionShaders, IntBuiltInsDivideAtTheDriversIntWord) {
  SetDriverDefaultPrecisions(Data);
  const char *const Source = "#version 300 es\nflat out highp int n;\n"
                             "void main() { n = gl_VertexID / 7; gl_Position = vec4(0.0); }\n";
  const struct {
    uint32_t word;
    const char *division;
  } Rows[] = {{0, "sdiv i32"}, {1, "sdiv i16"}, {2, "sdiv i16"}, {3, "sdiv i32"}};
  for (const auto &R : Rows) {
    SCOPED_TRACE("int word " + std::to_string(R.word));
    // A context keeps its built-in table between compiles: the words are
    // the driver's for the context's life, so each row declares anew.
    DestroyBuiltInSymbolTable(&Data);
    Data.builtInPrecisions[BIPW_Int] = R.word;
    RoadOutcome Out = compile(Source, 0, true);
    ASSERT_TRUE(Out.Text.count(GLSLObservePoint::AfterTranslation)) << Out.Log;
    EXPECT_TRUE(Out.Ok) << Out.Log;
    const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
    EXPECT_NE(Text.find(std::string(R.division) + " %"), std::string::npos) << Text;
  }
}

} // namespace
} // namespace pxc
