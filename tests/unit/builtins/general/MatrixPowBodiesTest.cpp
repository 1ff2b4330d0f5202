// The matrix bodies, run by their handlers on functions of a test module,
// and the power core's exponent step, run by a test generator; both then on
// the host.
#include "JitHarness.h"
#include "LoweringFixture.h"
#include "builtins/ToolkitFixture.h"

#include "builtins/general/GeneralBuiltins.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cmath>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

// The functions start as declarations for the handlers to fill in. Each matrix is a struct around
// an array of columns; %mw2 and %mw2b have the same layout under distinct type names, and
// %mw2std140 adds two padding words after each two-float column.
const char *const MatrixModule = R"(
target triple = "zyt64"
%m2x3 = type { [2 x <3 x float>] }
%m3 = type { [3 x <3 x float>] }
%m3x4 = type { [3 x <4 x float>] }
%mw2 = type { [2 x { <2 x float> }] }
%mw2b = type { [2 x { <2 x float> }] }
%pd = type <{ i32 }>
%mw2std140 = type { [2 x { <2 x float>, %pd, %pd }] }
declare %m2x3 @add(%m2x3, %m2x3)
declare %m3 @sub_scalar(%m3, float)
declare i1 @equal(%m3, %m3)
declare i1 @differ(%m3, %m3)
declare %m3x4 @widen(%m3*)
declare %mw2b @same(%mw2*)
declare %mw2b @from_value(%mw2std140)
)";

using Col3 = std::array<float, 4>; // a vec3 column is stored as four floats

// Each test gets a fresh module whose declarations are given bodies by calling the handlers
// directly, and which is then compiled for the host. Tests call the functions by the names
// declared in MatrixModule.
struct MatrixBodies : testing::Test {
  // Members are destroyed in reverse order, so the context must stay declared before the module
  // that lives in it.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<JitModule> J;
  void SetUp() override {
    M = parseModule(Ctx, MatrixModule);
    ASSERT_TRUE(M);
    // The handler is chosen by this table, not by the function's name, so every declaration called
    // from a test needs a row. One relayout handler serves both pointer and by-value sources.
    const std::pair<const char *, BuiltinHandlerFn> Bodies[] = {
        {"add", writeGL_fadd},
        {"sub_scalar", writeGL_fsub},
        {"equal", writeGL_compare},
        {"differ", writeGL_compareneq},
        {"widen", writeGL_layoutStd430},
        {"same", writeGL_layoutStd430},
        {"from_value", writeGL_layoutStd430}};
    for (auto [Name, Handler] : Bodies) {
      BuiltinContext C{*M->getFunction(Name), nullptr, 0, 0, 0, 0, 1};
      Handler(C);
      // A handler that leaves no body is caught here by name; a fatal failure in SetUp also keeps
      // the test body from running.
      ASSERT_FALSE(M->getFunction(Name)->isDeclaration()) << Name;
      EXPECT_TRUE(M->getFunction(Name)->hasFnAttribute(Attribute::AlwaysInline));
    }
    JitOptions Options;
    // The loop above has already written the bodies, so the harness must not run the writer pass
    // itself.
    Options.runBuiltinsWriter = false;
    J = std::make_unique<JitModule>(*M, Options);
    ASSERT_TRUE(J->ok());
  }
};

TEST_F(MatrixBodies, AddAndSubtract) {
  using M23 = std::array<Col3, 2>;
  const M23 A{Col3{1, 2, 3, 0}, Col3{4, 5, 6, 0}}, B{Col3{10, 20, 30, 0}, Col3{40, 50, 60, 0}};
  M23 Sum = J->call<M23>("add", A, B);
  // Only three rows are compared, because the fourth float of a column is padding. Exact equality
  // works since the values are small integers.
  for (int C = 0; C < 2; ++C)
    for (int R = 0; R < 3; ++R)
      EXPECT_EQ(Sum[C][R], A[C][R] + B[C][R]) << C << ", " << R;
  using M33 = std::array<Col3, 3>;
  const M33 X{Col3{1, 2, 3, 0}, Col3{4, 5, 6, 0}, Col3{7, 8, 9, 0}};
  M33 D = J->call<M33>("sub_scalar", X, 0.5f);
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 3; ++R)
      EXPECT_EQ(D[C][R], X[C][R] - 0.5f) << C << ", " << R;
}

TEST_F(MatrixBodies, CompareWithANaNElement) {
  using M33 = std::array<Col3, 3>;
  const M33 X{Col3{1, 2, 3, 0}, Col3{4, 5, 6, 0}, Col3{7, 8, 9, 0}};
  M33 Y = X;
  EXPECT_EQ(J->call<uint8_t>("equal", X, Y), 1);
  EXPECT_EQ(J->call<uint8_t>("differ", X, Y), 0);
  // One NaN in the last column is enough to decide the whole result. Z is a copy of Y, so a
  // bytewise comparison would call them equal, while an element-wise float comparison must not.
  Y[2][1] = std::numeric_limits<float>::quiet_NaN();
  M33 Z = Y;
  EXPECT_EQ(J->call<uint8_t>("equal", Y, Z), 0);
  EXPECT_EQ(J->call<uint8_t>("differ", Y, Z), 1);
}

TEST_F(MatrixBodies, RelayoutToWiderAndEqualColumns) {
  using M33 = std::array<Col3, 3>;
  const M33 X{Col3{1, 2, 3, 0}, Col3{4, 5, 6, 0}, Col3{7, 8, 9, 0}};
  const M33 *P = &X;
  using M34 = std::array<std::array<float, 4>, 3>;
  M34 W = J->call<M34>("widen", P);
  // The fourth component of each widened column has no source element, so it is not checked.
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 3; ++R)
      EXPECT_EQ(W[C][R], X[C][R]) << C << ", " << R;
  using M22 = std::array<std::array<float, 2>, 2>;
  const M22 S{std::array<float, 2>{1, 2}, std::array<float, 2>{3, 4}};
  const M22 *SP = &S;
  EXPECT_EQ(J->call<M22>("same", SP), S);
  // A std140 mat2 passed by value: each column padded to four words.
  using M22Std140 = std::array<std::array<float, 4>, 2>;
  // The -1 padding makes a wrong stride visible: reading the columns back to back would give -1,
  // -1 as the second column instead of 3, 4.
  const M22Std140 Padded{std::array<float, 4>{1, 2, -1, -1}, std::array<float, 4>{3, 4, -1, -1}};
  EXPECT_EQ(J->call<M22>("from_value", Padded), S);
}

const char *const PowModule = R"(
target triple = "zyt64"
declare float @step(float, float)
define void @k(float %a, float %b) {
  %r = call float @step(float %a, float %b)
  ret void
}
)";

// Defines @step(a, b) as the exponent step on two variables.
void defineStep(Module &M, uint32_t FastMath) {
  // The step takes its first operand in A and leaves the result there, so A is what the function
  // returns. FastMath reaches the generator through this context.
  BuiltinContext C{*M.getFunction("step"), nullptr, FastMath, 0, 0, 0, 0};
  LambdaGenerator G(C, [](BuiltinGenerator &Gen) {
    Type *F = Gen.builder().getFloatTy();
    BuiltinVariable A(Gen, "a", F, true), B(Gen, "b", F, true);
    A = Gen.args()[0];
    B = Gen.args()[1];
    powExp2Step{A, Gen, B}.run();
    Gen.ret(A);
  });
  G.generate();
  G.finish();
}

TEST(PowExp2Step, Rows) {
  LLVMContext Ctx;
  auto M = parseModule(Ctx, PowModule);
  ASSERT_TRUE(M);
  defineStep(*M, 0);
  JitOptions Options;
  Options.runBuiltinsWriter = false;
  JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  // 2^3 * 2^0.5 is irrational, so this row allows rounding error; the other rows are exact powers
  // of two.
  EXPECT_FLOAT_EQ(J.call<float>("step", 3.0f, 0.5f), 8.0f * std::sqrt(2.0f));
  // 2^b overflowing, underflowing or NaN leaves 2^a.
  EXPECT_EQ(J.call<float>("step", 3.0f, 200.0f), 8.0f);
  // 2^-200 lies below the smallest float, 2^-149, and 2^200 above lies beyond the largest, so the
  // factor would be zero or infinity and is dropped.
  EXPECT_EQ(J.call<float>("step", 3.0f, -200.0f), 8.0f);
  EXPECT_EQ(J.call<float>("step", 3.0f, std::numeric_limits<float>::quiet_NaN()), 8.0f);
  EXPECT_EQ(J.call<float>("step", -1.0f, 2.0f), 2.0f);
}

TEST(PowExp2Step, NoNaNsNoInfinitiesTestOnlyForZero) {
  // Each round parses its own module, because defineStep fills in a declaration that must still be
  // empty.
  for (auto [FastMath, Compares] : {std::pair<uint32_t, unsigned>{0, 2}, {6, 1}}) {
    LLVMContext Ctx;
    auto M = parseModule(Ctx, PowModule);
    ASSERT_TRUE(M);
    defineStep(*M, FastMath);
    unsigned N = 0;
    // Integer and float comparisons both count, over the whole function, so any comparison added
    // to the step changes the expected numbers.
    for (Instruction &I : instructions(*M->getFunction("step")))
      N += isa<CmpInst>(&I);
    EXPECT_EQ(N, Compares) << "fast-math " << FastMath;
  }
}

} // namespace
