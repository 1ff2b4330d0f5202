// User functions of a translated shader run on the host: their results
// must be the values GLSL gives (and that the conversion and constructor
// rules of the code generator fix: booleans made from numbers are -1,
// medium-precision integers are narrowed to 16 bits). The module is taken
// right after translation, before any pass inlines the functions.
#include "GLSLRoadFixture.h"
#include "JitHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace llvm;

namespace pxc {
namespace {

const char *const Functions = R"(#version 310 es
precision highp float;
precision highp int;
layout(local_size_x = 1) in;
struct S { float a; vec2 b; };
int addMul(int a, int b) { return a * b + a - b; }
int divide(int a, int b) { return a / b; }
mediump int divideMedium(mediump int a, mediump int b) { return a / b; }
int shiftRight(int a, int b) { return a >> b; }
uint shiftRightUnsigned(uint a, uint b) { return a >> b; }
int remainder(int a, int b) { return a % b; }
int bits(int a, int b) { return (a & b) | (a ^ b) << 2; }
float arith(float a, float b) { return a * b - a / b + a; }
int negate(int a) { return -a; }
int below(float a, float b) { return int(a < b); }
int belowUnsigned(uint a, uint b) { return int(a < b); }
bool boolOf(float f) { return bool(f); }
float floatOf(bool b) { return float(b); }
int intOfBool(bool b) { return int(b); }
int intOf(float f) { return int(f); }
mediump int intOfMedium(mediump float f) { mediump int i = int(f); return i; }
mediump uint uintOfMedium(mediump int i) { mediump uint u = uint(i); return u; }
int postfix(int i) { int k = i; int j = k++ + k; return j * 10 + k; }
int decrement(int i) { int k = i; --k; k--; return k; }
int pick(int i) { int a[4] = int[4](10, 20, 30, 40); return a[i]; }
int grid(int i, int j) { int a[2][3]; a[0][0] = 0; a[0][1] = 1; a[0][2] = 2; a[1][0] = 3; a[1][1] = 4; a[1][2] = 5; return a[i][j]; }
void twiceOut(int a, out int r) { r = 2 * a; }
int outParam(int x) { int r; twiceOut(x, r); return r; }
void bump(inout int c) { c += 5; }
int inoutParam(int x) { int c = x; bump(c); return c; }
vec4 splice(vec2 a, float b) { return vec4(a, b, 4.0); }
vec4 fromMatrix(mat3x2 m) { return vec4(m); }
vec4 identityColumn(mat2 m) { mat3 u = mat3(m); return vec4(u[2], u[0][0]); }
vec4 cut(mat3 m) { mat2 d = mat2(m); return vec4(d[0], d[1]); }
float diagonal(float f) { mat2 d = mat2(f); return d[1][1] + d[0][1]; }
int structEqual(float a, float b) { S s = S(a, vec2(1.0, 2.0)); S t = S(b, vec2(1.0, 2.0)); return int(s == t) + 2 * int(s != t); }
int vectorEqual(vec3 a, vec3 b) { return int(a == b) + 2 * int(a != b); }
ivec2 truncate(vec2 v) { return ivec2(v); }
uvec2 unsignedOfBools(bvec2 b) { return uvec2(b); }
uvec2 unsignedOfMatrix(mat2 m) { return uvec2(m); }
mediump uint uintOfMatrixMedium(mediump mat2 m) { mediump uint u = uint(m); return u; }
float takeStruct(S s) { return s.a + 10.0 * s.b.y; }
float structArgument(float a) { S s = S(a, vec2(1.0, 2.0)); return takeStruct(s); }
float structConstant() { const S k = S(1.5, vec2(2.0, 3.0)); return takeStruct(k); }
shared float sink;
void main() {
  sink = float(addMul(1, 2) + divide(1, 2) + divideMedium(1, 2) + shiftRight(1, 2) +
               int(shiftRightUnsigned(1u, 2u)) + remainder(1, 2) + bits(1, 2) + negate(1)) +
         arith(1.0, 2.0) + float(below(1.0, 2.0) + belowUnsigned(1u, 2u)) +
         float(boolOf(1.0)) + floatOf(true) + float(intOfBool(true) + intOf(1.0) +
         intOfMedium(1.0) + int(uintOfMedium(1)) + postfix(1) + decrement(1) + pick(1) +
         grid(1, 1) + outParam(1) + inoutParam(1)) + splice(vec2(1.0), 1.0).x +
         fromMatrix(mat3x2(1.0)).x + identityColumn(mat2(1.0)).x + cut(mat3(1.0)).x +
         diagonal(1.0) + float(structEqual(1.0, 1.0) + vectorEqual(vec3(1.0), vec3(2.0)) +
         truncate(vec2(1.0)).x + int(unsignedOfBools(bvec2(true)).x) +
         int(unsignedOfMatrix(mat2(1.0)).x + uintOfMatrixMedium(mat2(1.0)))) +
         structArgument(1.0) + structConstant();
}
)";

struct Vec4 {
  float v[4];
};
struct IVec2 {
  int32_t v[2];
};
// A vec3 argument: the host stores <3 x float> in 16 bytes.
struct Vec3Arg {
  float v[4];
};
// Matrices as the host lays out { [C x { <R x float> }] }.
struct Mat3x2 {
  float v[6];
};
struct Mat2 {
  float v[4];
};
// mat3: three { <3 x float>, pad } columns of 32 bytes.
struct Mat3 {
  float v[24];
};

class ExpressionExecution : public GLSLRoadFixture {
protected:
  // The translated module's functions, callable on the host.
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    RoadOutcome Out = compile(Functions, 2, true);
    ASSERT_EQ(Out.Errors, 0u) << Out.Log;
    ASSERT_EQ(Out.InternalErrors, 0u);
    ASSERT_TRUE(Out.BrokenAt.empty());
    const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
    SMDiagnostic Diagnostic;
    M = parseAssemblyString(Text, Diagnostic, Ctx);
    ASSERT_TRUE(M) << Diagnostic.getMessage().str();
    // main only keeps the functions alive; the stage's globals it writes
    // have no host storage.
    if (Function *Main = M->getFunction("glsl_main"))
      Main->eraseFromParent();
    for (GlobalVariable &G : make_early_inc_range(M->globals()))
      if (G.use_empty())
        G.eraseFromParent();
    for (Function &F : *M)
      if (!F.isDeclaration())
        F.setLinkage(GlobalValue::ExternalLinkage);
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    J = std::make_unique<jit::JitModule>(*M, Options);
    ASSERT_TRUE(J->ok());
  }
  void TearDown() override {
    J.reset();
    M.reset();
    GLSLRoadFixture::TearDown();
  }
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;
};

TEST_F(ExpressionExecution, IntegerOperators) {
  struct Row {
    const char *function;
    int32_t a, b;
    int32_t expected;
  } Rows[] = {
      {"addMul", 7, -3, 7 * -3 + 7 + 3},
      {"divide", 70000, 7, 10000},
      {"divide", -7, 2, -3},
      // 70000 and 7 are 4464 and 7 on 16 bits.
      {"divideMedium", 70000, 7, 4464 / 7},
      {"divideMedium", -9, 2, -4},
      {"shiftRight", -16, 2, -4},
      {"remainder", 17, 5, 2},
      {"remainder", -17, 5, -2},
      {"bits", 12, 10, (12 & 10) | ((12 ^ 10) << 2)},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(J->call<int32_t>(R.function, R.a, R.b), R.expected)
        << R.function << "(" << R.a << ", " << R.b << ")";
  EXPECT_EQ(J->call<uint32_t>("shiftRightUnsigned", 0x80000000u, 4u), 0x08000000u);
  EXPECT_EQ(J->call<int32_t>("negate", 5), -5);
  EXPECT_EQ(J->call<int32_t>("negate", std::numeric_limits<int32_t>::min()),
            std::numeric_limits<int32_t>::min());
}

TEST_F(ExpressionExecution, FloatOperatorsAndComparisons) {
  for (float A : {1.5f, -3.0f, 8.0f})
    for (float B : {2.0f, 0.5f}) {
      EXPECT_FLOAT_EQ(J->call<float>("arith", A, B), A * B - A / B + A);
      EXPECT_EQ(J->call<int32_t>("below", A, B), A < B ? 1 : 0);
    }
  float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(J->call<int32_t>("below", NaN, 1.0f), 0);
  EXPECT_EQ(J->call<int32_t>("below", 1.0f, NaN), 0);
  // uint comparisons are unsigned.
  EXPECT_EQ(J->call<int32_t>("belowUnsigned", 1u, 0x80000000u), 1);
  EXPECT_EQ(J->call<int32_t>("belowUnsigned", 0x80000000u, 1u), 0);
  // == and != on vectors and structs: 1 for ==, 2 for !=.
  EXPECT_EQ(J->call<int32_t>("vectorEqual", Vec3Arg{{1, 2, 3, 0}}, Vec3Arg{{1, 2, 3, 9}}), 1);
  EXPECT_EQ(J->call<int32_t>("vectorEqual", Vec3Arg{{1, 2, 3, 0}}, Vec3Arg{{1, 5, 3, 0}}), 2);
  EXPECT_EQ(J->call<int32_t>("structEqual", 1.0f, 1.0f), 1);
  EXPECT_EQ(J->call<int32_t>("structEqual", 1.5f, 1.0f), 2);
  EXPECT_EQ(J->call<int32_t>("structEqual", NaN, NaN), 2);
}

TEST_F(ExpressionExecution, BaseTypeConversions) {
  float NaN = std::numeric_limits<float>::quiet_NaN();
  // Booleans made from numbers are all ones; only 0.0 is false.
  EXPECT_EQ(J->call<int32_t>("boolOf", 2.5f), -1);
  EXPECT_EQ(J->call<int32_t>("boolOf", NaN), -1);
  EXPECT_EQ(J->call<int32_t>("boolOf", 0.0f), 0);
  EXPECT_EQ(J->call<int32_t>("boolOf", -0.0f), 0);
  EXPECT_EQ(J->call<float>("floatOf", int32_t(1)), 1.0f);
  EXPECT_EQ(J->call<float>("floatOf", int32_t(0)), 0.0f);
  EXPECT_EQ(J->call<int32_t>("intOfBool", int32_t(1)), 1);
  EXPECT_EQ(J->call<int32_t>("intOf", 70000.0f), 70000);
  EXPECT_EQ(J->call<int32_t>("intOf", -2.75f), -2);
  EXPECT_EQ(J->call<int32_t>("intOfMedium", 70000.0f), 4464);
  EXPECT_EQ(J->call<uint32_t>("uintOfMedium", int32_t(-1)), 65535u);
  IVec2 T = J->call<IVec2>("truncate", std::array<float, 2>{2.9f, -2.9f});
  EXPECT_EQ(T.v[0], 2);
  EXPECT_EQ(T.v[1], -2);
  IVec2 U = J->call<IVec2>("unsignedOfBools", std::array<int32_t, 2>{-1, 0});
  EXPECT_EQ(U.v[0], 1);
  EXPECT_EQ(U.v[1], 0);
  // Matrix components convert like scalars: unsigned beyond the int
  // range, narrowed without sign in medium precision.
  auto FromMatrix = J->call<std::array<uint32_t, 2>>("unsignedOfMatrix", Mat2{{3e9f, 7.9f, 1, 2}});
  EXPECT_EQ(FromMatrix[0], 3000000000u);
  EXPECT_EQ(FromMatrix[1], 7u);
  EXPECT_EQ(J->call<uint32_t>("uintOfMatrixMedium", Mat2{{70000.0f, 0, 0, 0}}), 4464u);
}

TEST_F(ExpressionExecution, Constructors) {
  Vec4 S = J->call<Vec4>("splice", std::array<float, 2>{1.0f, 2.0f}, 3.0f);
  EXPECT_EQ(std::vector<float>(S.v, S.v + 4), (std::vector<float>{1, 2, 3, 4}));
  // vec4(mat3x2): m[0][0], m[0][1], m[1][0], m[1][1].
  Vec4 F = J->call<Vec4>("fromMatrix", Mat3x2{{1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(std::vector<float>(F.v, F.v + 4), (std::vector<float>{1, 2, 3, 4}));
  // mat3(mat2): the third column is (0, 0, 1).
  Vec4 I = J->call<Vec4>("identityColumn", Mat2{{7, 8, 9, 10}});
  EXPECT_EQ(std::vector<float>(I.v, I.v + 4), (std::vector<float>{0, 0, 1, 7}));
  // mat2(mat3): the upper-left corner.
  Mat3 M3 = {};
  for (int Column = 0; Column < 3; ++Column)
    for (int Row = 0; Row < 3; ++Row)
      M3.v[8 * Column + Row] = float(3 * Column + Row + 1);
  Vec4 C = J->call<Vec4>("cut", M3);
  EXPECT_EQ(std::vector<float>(C.v, C.v + 4), (std::vector<float>{1, 2, 4, 5}));
  EXPECT_EQ(J->call<float>("diagonal", 2.5f), 2.5f);
  // A struct passed to a struct parameter, and a struct constant whose
  // members the layout reorders.
  EXPECT_EQ(J->call<float>("structArgument", 0.5f), 20.5f);
  EXPECT_EQ(J->call<float>("structConstant"), 31.5f);
}

TEST_F(ExpressionExecution, IncrementsIndicesAndParameters) {
  // int j = k++ + k reads the old k twice; k is updated at the end of the
  // statement.
  EXPECT_EQ(J->call<int32_t>("postfix", 3), 3 * 2 * 10 + 4);
  EXPECT_EQ(J->call<int32_t>("decrement", 3), 1);
  for (int32_t I = 0; I < 4; ++I)
    EXPECT_EQ(J->call<int32_t>("pick", I), 10 * (I + 1));
  for (int32_t I = 0; I < 2; ++I)
    for (int32_t K = 0; K < 3; ++K)
      EXPECT_EQ(J->call<int32_t>("grid", I, K), I * 3 + K);
  EXPECT_EQ(J->call<int32_t>("outParam", 21), 42);
  EXPECT_EQ(J->call<int32_t>("inoutParam", 2), 7);
}

} // namespace
} // namespace pxc
