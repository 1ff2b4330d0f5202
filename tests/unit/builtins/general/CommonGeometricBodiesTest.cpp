// The common and geometric bodies, run on the host against MPFR, and the
// shapes of IR that their callers and the writer rely on.
#include "JitHarness.h"
#include "LoweringFixture.h"
#include "MpfrReference.h"

#include "ZYTHostSemantics.h"

#include "llvm/IR/IntrinsicInst.h"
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

using F2 = std::array<float, 2>;
using F4 = std::array<float, 4>;
using D2 = std::array<double, 2>;
using D4 = std::array<double, 4>;

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Treats two NaNs as equal and tells -0.0 from 0.0, which == alone does the other way round on
// both counts. Float arguments widen to double exactly, so the comparison loses nothing.
bool sameFloat(double A, double B) {
  return (std::isnan(A) && std::isnan(B)) || (A == B && std::signbit(A) == std::signbit(B));
}

// |V| exactly, rounded once to F.
double mpLength(std::initializer_list<double> V, FloatFormat F) {
  // Squares are summed and the root taken as MPFR numbers, so a component such as 1e300, whose
  // square leaves double's range, still gets a usable reference. The double returned already holds
  // a value of format F.
  MpReal S(0.0);
  for (double X : V)
    S += MpReal(X) * MpReal(X);
  MpReal R;
  mpfr_sqrt(R.get(), S.get(), MPFR_RNDN);
  return R.round(F);
}

// One module that calls all the listed built-ins is parsed and compiled once for the suite. The
// tests share it through the statics and only call into it, so they do not depend on each other's
// order.
struct CommonBodiesFixture : testing::Test {
  // The module's types live in this context, so it has to outlive M.
  static inline LLVMContext Ctx;
  static inline std::unique_ptr<Module> M;
  static inline std::unique_ptr<JitModule> J;
  // Tests pick their function by position here, as in N[13] for length of float2. A new row
  // therefore goes at the end; one put in the middle would shift the later indices and call
  // functions with the wrong signature.
  static inline const std::vector<Callee> Callees = {
      {mangled("max", "ff"), "float", {"float", "float"}},
      {mangled("min", "ff"), "float", {"float", "float"}},
      {mangled("max", "jj"), "i32", {"i32", "i32"}},
      {mangled("max", "ii"), "i32", {"i32", "i32"}},
      {mangled("clamp", "Dv4_iS_S_"), "<4 x i32>", {"<4 x i32>", "<4 x i32>", "<4 x i32>"}},
      {mangled("sign", "f"), "float", {"float"}},
      {mangled("step", "ff"), "float", {"float", "float"}},
      {mangled("smoothstep", "fff"), "float", {"float", "float", "float"}},
      {mangled("smoothstep", "DhDhDh"), "half", {"half", "half", "half"}},
      {mangled("mix", "fff"), "float", {"float", "float", "float"}},
      {mangled("mix", "Dv2_dS_d"), "<2 x double>", {"<2 x double>", "<2 x double>", "double"}},
      {mangled("radians", "f"), "float", {"float"}},
      {mangled("degrees", "d"), "double", {"double"}},
      {mangled("length", "Dv2_f"), "float", {"<2 x float>"}},
      {mangled("length", "Dv4_f"), "float", {"<4 x float>"}},
      {mangled("length", "Dv2_d"), "double", {"<2 x double>"}},
      {mangled("length", "Dv4_d"), "double", {"<4 x double>"}},
      {mangled("distance", "Dv2_fS_"), "float", {"<2 x float>", "<2 x float>"}},
      {mangled("normalize", "Dv2_f"), "<2 x float>", {"<2 x float>"}},
      {mangled("normalize", "Dv4_d"), "<4 x double>", {"<4 x double>"}},
      {mangled("normalize", "f"), "float", {"float"}},
      {mangled("dot", "Dv4_fS_"), "float", {"<4 x float>", "<4 x float>"}},
      {mangled("cross", "Dv3_fS_"), "<3 x float>", {"<3 x float>", "<3 x float>"}},
      {mangled("vec_step", "Dv3_f"), "i32", {"<3 x float>"}},
      {mangled("vec_step", "f"), "i32", {"float"}},
      {mangled("length", "f"), "float", {"float"}},
      {mangled("length", "Dv2_Dh"), "half", {"<2 x half>"}},
      {mangled("normalize", "Dv2_Dh"), "<2 x half>", {"<2 x half>"}},
  };
  // If parsing fails, J stays null and SetUp reports it for the tests, instead of a null module
  // being dereferenced here.
  static void SetUpTestSuite() {
    M = parseModule(Ctx, moduleCallingAll(OpenCLModuleHead, Callees));
    if (M)
      J = std::make_unique<JitModule>(*M);
  }
  // Released in the reverse order of construction: J was built from *M.
  static void TearDownTestSuite() {
    J.reset();
    M.reset();
  }
  // A fatal failure here keeps the test body from running, so the bodies may use J without
  // checking it.
  void SetUp() override { ASSERT_TRUE(J && J->ok()); }
};

// Float results go through sameFloat because NaN operands and the sign of zero are the interesting
// cases; integer results are compared directly.
TEST_F(CommonBodiesFixture, MinMaxClampSignStep) {
  const auto &N = Callees;
  struct Row {
    const char *What;
    std::string Fn;
    float X, Y, Want;
  };
  // A NaN operand of max or min gives the other operand, whichever side it is on. For step, X is
  // the edge and Y the value: the NaN rows expect 1, as when 0 is returned only if Y < X holds, a
  // comparison that is false for a NaN.
  const Row Rows[] = {
      {"max with a NaN", N[0].Name, NaN, 2.0f, 2.0f},
      {"max, NaN second", N[0].Name, -3.0f, NaN, -3.0f},
      {"min with a NaN", N[1].Name, NaN, 2.0f, 2.0f},
      {"min", N[1].Name, -0.5f, 4.0f, -0.5f},
      {"step at the edge", N[6].Name, 1.0f, 1.0f, 1.0f},
      {"step below the edge", N[6].Name, 1.0f, 0.5f, 0.0f},
      {"step of a NaN", N[6].Name, 1.0f, NaN, 1.0f},
      {"step with a NaN edge", N[6].Name, NaN, 0.0f, 1.0f},
  };
  for (const Row &R : Rows)
    EXPECT_TRUE(sameFloat(J->call<float>(R.Fn, R.X, R.Y), R.Want)) << R.What;
  // The same kind of bits under two signednesses: as unsigned, 0xffffffff is the largest value and
  // wins over 1, while in the next line it is -1 and loses. Both overloads take i32 in the IR, so
  // only the mangled codes tell them apart.
  EXPECT_EQ(J->call<uint32_t>(N[2].Name, 0xffffffffu, 1u), 0xffffffffu);
  EXPECT_EQ(J->call<int32_t>(N[3].Name, -1, 1), 1);
  using I4 = std::array<int32_t, 4>;
  // Each lane is clamped by itself to 0..10: -5 rises to 0, 100 falls to 10, and 0 and 7 stay.
  EXPECT_EQ(J->call<I4>(N[4].Name, I4{-5, 0, 7, 100}, I4{0, 0, 0, 0}, I4{10, 10, 10, 10}),
            (I4{0, 0, 7, 10}));
  // Zero keeps its sign and a NaN gives 0. 1e-40 is subnormal as a float but still counts as
  // positive, so flushing it to zero would fail this row.
  const std::pair<float, float> Signs[] = {{-0.0f, -0.0f}, {0.0f, 0.0f},   {NaN, 0.0f},
                                           {-3.5f, -1.0f}, {1e-40f, 1.0f}, {-Inf, -1.0f}};
  for (auto [X, Want] : Signs)
    EXPECT_TRUE(sameFloat(J->call<float>(N[5].Name, X), Want)) << "sign " << X;
}

TEST_F(CommonBodiesFixture, SmoothstepMixAngles) {
  const auto &N = Callees;
  // The position between the edges is clamped to 0..1 before the curve is applied: 0.5 lies at
  // (0.5 - 1) / 2 = -0.25, taken as 0, and 3.5 in the next line at 1.25, taken as 1.
  EXPECT_EQ(J->call<float>(N[7].Name, 1.0f, 3.0f, 0.5f), 0.0f);
  EXPECT_EQ(J->call<float>(N[7].Name, 1.0f, 3.0f, 3.5f), 1.0f);
  // Halfway, t = (2 - 1) / (3 - 1) = 0.5, and t * t * (3 - 2 * t) = 0.25 * 2 = 0.5, exact in
  // float.
  EXPECT_EQ(J->call<float>(N[7].Name, 1.0f, 3.0f, 2.0f), 0.5f);
  // Half operands: computed in float, returned as half (0.5 is 0x3800).
  const uint16_t HalfOne = 0x3c00, HalfThree = 0x4200, HalfTwo = 0x4000;
  EXPECT_EQ(J->call<uint16_t>(N[8].Name, HalfOne, HalfThree, HalfTwo), 0x3800);
  // 2 + (6 - 2) * 0.25 = 3, with no rounding, so equality is fair.
  EXPECT_EQ(J->call<float>(N[9].Name, 2.0f, 6.0f, 0.25f), 3.0f);
  // The scalar weight applies to both lanes: 0 + 10 * 0.5 = 5 and -1 + 2 * 0.5 = 0.
  EXPECT_EQ(J->call<D2>(N[10].Name, D2{0.0, -1.0}, D2{10.0, 1.0}, 0.5), (D2{5.0, 0.0}));
  // The expected value is rounded in float just as the body's product should be; a product formed
  // in double and rounded afterwards could differ in the last bit.
  EXPECT_EQ(J->call<float>(N[11].Name, 180.0f), float(180.0f * 0.017453292519943295f));
  EXPECT_EQ(J->call<double>(N[12].Name, M_PI), 180.0);
}

// Finite inputs are held to a few ulps of the MPFR length. Infinities, a NaN and sums that come
// out exact are compared directly.
TEST_F(CommonBodiesFixture, LengthAgainstMpfr) {
  const auto &N = Callees;
  struct Row {
    const char *What;
    F2 V;
  };
  // The rows sit where a plain sum of squares goes wrong in float: 1e30 squared is 1e60, far over
  // the maximum near 3.4e38, and 3e-20 squared is 9e-40, already subnormal. 9.2233715e18 is the
  // largest float below 2^63. For two components of 3.4e38 the true length, about 4.8e38, is
  // itself past the largest float.
  const Row Rows[] = {
      {"scaling path", {1e30f, 1e30f}},
      {"largest finite", {3.4e38f, 3.4e38f}},
      {"at the scaling edge", {9.2233715e18f, 1.0f}},
      {"ordinary", {3.0f, 4.0f}},
      {"unequal", {1.0f, 1e-4f}},
      {"tiny", {1e-30f, 1e-30f}},
      {"below the small edge", {3e-20f, 4e-20f}},
      {"subnormal", {1e-45f, 0.0f}},
      {"zero", {0.0f, 0.0f}},
      {"negative zero", {-0.0f, 0.0f}},
  };
  for (const Row &R : Rows) {
    // The reference starts from the stored floats, widened exactly, not from the decimal literals,
    // so the rounding of the literals is not charged to the body.
    const double Ref = mpLength({R.V[0], R.V[1]}, FloatFormat::Float);
    const float Got = J->call<float>(N[13].Name, R.V);
    EXPECT_LE(ulpDistance(Got, Ref, FloatFormat::Float), 2u)
        << R.What << ": " << Got << " vs " << Ref;
  }
  // An infinite component makes the length +Inf whatever its sign, while a NaN beside a finite
  // component makes it NaN.
  EXPECT_EQ(J->call<float>(N[13].Name, F2{Inf, 1.0f}), Inf);
  EXPECT_EQ(J->call<float>(N[13].Name, F2{-Inf, 2.0f}), Inf);
  EXPECT_TRUE(std::isnan(J->call<float>(N[13].Name, F2{NaN, 1.0f})));
  // 1 + 4 + 4 + 16 = 25, so the root is exactly 5.
  EXPECT_EQ(J->call<float>(N[14].Name, F4{1.0f, 2.0f, 2.0f, 4.0f}), 5.0f);
  // The length of a scalar is its absolute value.
  EXPECT_EQ(J->call<float>(N[25].Name, -2.5f), 2.5f);

  // Double vectors are measured in double: no overflow at float's range, no
  // float rounding.
  const D2 DoubleRows[] = {
      {1e300, 1e300}, {3e-200, 4e-200}, {1.0, 1e-8}, {1e-320, 0.0}, {0.1, 0.2}};
  // 1e300 squared overflows even double and 3e-200 squared underflows to zero, so the double body
  // needs scaling of its own; 1e-320 is a subnormal double.
  for (const D2 &V : DoubleRows) {
    const double Ref = mpLength({V[0], V[1]}, FloatFormat::Double);
    const double Got = J->call<double>(N[15].Name, V);
    EXPECT_LE(ulpDistance(Got, Ref, FloatFormat::Double), 2u)
        << V[0] << ", " << V[1] << ": " << Got;
  }
  // All four components are subnormal doubles and their squares vanish, yet the length, about
  // 5e-310, can still be represented.
  const D4 V4{1e-310, 2e-310, 2e-310, 4e-310};
  EXPECT_LE(ulpDistance(J->call<double>(N[16].Name, V4),
                        mpLength({V4[0], V4[1], V4[2], V4[3]}, FloatFormat::Double),
                        FloatFormat::Double),
            2u);
  EXPECT_EQ(J->call<double>(N[15].Name, D2{0.0, 0.0}), 0.0);

  // Half vectors, measured in float: 65504 squared is far beyond half.
  using H2 = std::array<uint16_t, 2>;
  const H2 HalfRows[] = {{0x7bff, 0x7bff}, {0x4200, 0x4400}, {0x0001, 0x0000}, {0x3c00, 0x1400}};
  // Halves go in and come out as 16-bit patterns and are converted to double, which holds them
  // exactly, for the reference and the distance. The bound is 1 ulp here, against 2 for float and
  // double.
  for (const H2 &V : HalfRows) {
    const double X = zythost::halfToDouble(zythost::Half{V[0]});
    const double Y = zythost::halfToDouble(zythost::Half{V[1]});
    const double Ref = mpLength({X, Y}, FloatFormat::Half);
    const double Got = zythost::halfToDouble(zythost::Half{J->call<uint16_t>(N[26].Name, V)});
    EXPECT_LE(ulpDistance(Got, Ref, FloatFormat::Half), 1u) << X << ", " << Y << ": " << Got;
  }
}

TEST_F(CommonBodiesFixture, DistanceNormalizeDotCross) {
  const auto &N = Callees;
  // The difference is (3, 4), whose length is exactly 5.
  EXPECT_EQ(J->call<float>(N[17].Name, F2{4.0f, 6.0f}, F2{1.0f, 2.0f}), 5.0f);
  // A zero vector comes back as it is; so does a tiny one's direction.
  EXPECT_EQ(J->call<F2>(N[18].Name, F2{0.0f, 0.0f}), (F2{0.0f, 0.0f}));
  // The length is 5, so the results are 3/5 and -4/5 with the sign kept. Neither fraction is exact
  // in binary, hence a tolerance.
  F2 U = J->call<F2>(N[18].Name, F2{3.0f, -4.0f});
  EXPECT_LE(ulpDistance(U[0], 0.6f, FloatFormat::Float), 2u) << U[0];
  EXPECT_LE(ulpDistance(U[1], -0.8f, FloatFormat::Float), 2u) << U[1];
  using H2 = std::array<uint16_t, 2>;
  const H2 Unit = J->call<H2>(N[27].Name, H2{0x4200, 0x4400});
  // 0.6 is first rounded to half, so that the distance is counted between two values of that
  // format.
  EXPECT_LE(ulpDistance(zythost::halfToDouble(zythost::Half{Unit[0]}),
                        roundTo(0.6, FloatFormat::Half), FloatFormat::Half),
            2u);
  EXPECT_LE(ulpDistance(zythost::halfToDouble(zythost::Half{Unit[1]}),
                        roundTo(0.8, FloatFormat::Half), FloatFormat::Half),
            2u);
  // These are compared as bit patterns, so the negative zero has to keep its sign; the float2
  // comparison above would take -0.0 and 0.0 as equal.
  EXPECT_EQ(J->call<H2>(N[27].Name, H2{0, 0x8000}), (H2{0, 0x8000}));
  // 1e200 squared overflows double. With an infinite length the quotient would be 0, so a result
  // of exactly 1 shows that the vector was scaled first.
  D4 DU = J->call<D4>(N[19].Name, D4{0.0, 1e200, 0.0, 0.0});
  EXPECT_EQ(DU[1], 1.0);
  // Unlike sign, the scalar normalize turns -0.0 into +0.0; sameFloat is what makes that
  // difference visible.
  const std::pair<float, float> Scalars[] = {
      {-0.0f, 0.0f}, {-2.0f, -1.0f}, {5.0f, 1.0f}, {0.0f, 0.0f}};
  for (auto [X, Want] : Scalars)
    EXPECT_TRUE(sameFloat(J->call<float>(N[20].Name, X), Want)) << "normalize " << X;
  // 5 + 12 + 21 + 32 = 70.
  EXPECT_EQ(J->call<float>(N[21].Name, F4{1, 2, 3, 4}, F4{5, 6, 7, 8}), 70.0f);
  // float3 travels as four floats.
  EXPECT_EQ(J->call<F4>(N[22].Name, F4{1, 0, 0, 0}, F4{0, 1, 0, 0})[2], 1.0f);
  // 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. The fourth lane is padding, so it is not
  // compared.
  F4 C = J->call<F4>(N[22].Name, F4{1, 2, 3, 0}, F4{4, 5, 6, 0});
  EXPECT_EQ(C[0], -3.0f);
  EXPECT_EQ(C[1], 6.0f);
  EXPECT_EQ(C[2], -3.0f);
  EXPECT_EQ(J->call<uint32_t>(N[23].Name, F4{}), 3u);
  EXPECT_EQ(J->call<uint32_t>(N[24].Name, 1.0f), 1u);
}

// The instructions of F, by opcode and callee, for comparing bodies.
std::vector<std::string> shapeOf(Function &F) {
  // Operands, types and flags are left out, so equal shapes mean the same sequence of opcodes and
  // callees, no more. An indirect call adds just its opcode.
  std::vector<std::string> Shape;
  for (Instruction &I : instructions(F)) {
    std::string S = I.getOpcodeName();
    if (auto *CI = dyn_cast<CallInst>(&I))
      if (Function *Callee = CI->getCalledFunction())
        S += " " + getBuiltinIdentifier(Callee->getName()).str();
    Shape.push_back(S);
  }
  return Shape;
}

// Each spelling is lowered in a module of its own and reduced to its shape; the unprefixed one, at
// index 0, is the standard for the other two.
TEST(GeometricBodiesIR, FastAndNativeNamesRunThePlainBodies) {
  for (const char *Base : {"length", "distance", "normalize"}) {
    const bool Two = std::string(Base) == "distance";
    const std::string Codes = Two ? "Dv4_fS_" : "Dv4_f";
    const std::string Ret = std::string(Base) == "normalize" ? "<4 x float>" : "float";
    std::vector<std::string> Params(Two ? 2 : 1, "<4 x float>");
    std::vector<std::vector<std::string>> Shapes;
    for (const std::string Prefix : {"", "fast_", "native_"}) {
      const std::string Name = mangled(Prefix + Base, Codes);
      Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, Ret, Params));
      L.lower();
      // Without this stop a function left as a declaration would give an empty shape, and three
      // empty shapes would compare equal.
      ASSERT_TRUE(L.defined(Name)) << Name;
      Shapes.push_back(shapeOf(*L.fn(Name)));
    }
    EXPECT_EQ(Shapes[0], Shapes[1]) << Base;
    EXPECT_EQ(Shapes[0], Shapes[2]) << Base;
  }
}

TEST(GeometricBodiesIR, GraphicsForms) {
  // A relaxed distance measures with the relaxed length.
  {
    const std::string Name = mangled("l:distance", "Dv3_fS_");
    Lowering L(moduleCallingBuiltin(GLSLModuleHead, Name, "float", {"<3 x float>", "<3 x float>"}));
    L.lower();
    EXPECT_FALSE(L.callsTo("l:length_native").empty()) << L.text();
  }
  // A half vector is measured in float.
  {
    const std::string Name = mangled("length", "Dv3_Dh");
    Lowering L(moduleCallingBuiltin(GLSLModuleHead, Name, "half", {"<3 x half>"}));
    L.lower();
    // The slot is found by its name in the body, so renaming it there breaks this test. Its type
    // shows that the half components are widened before they are measured.
    Value *V = L.value(Name, "floatXSrc");
    ASSERT_TRUE(V) << L.text();
    EXPECT_EQ(cast<AllocaInst>(V)->getAllocatedType(), L.type("<3 x float>"));
    EXPECT_TRUE(L.defined(mangled("length_native", "Dv3_f"))) << L.text();
  }
  // Graphics mix of floats: one lrp(Y, X, A) without reassociation or
  // contraction.
  {
    const std::string Name = mangled("mix", "fff");
    Lowering L(moduleCallingBuiltin(GLSLModuleHead, Name, "float", {"float", "float", "float"}));
    L.lower();
    std::vector<CallInst *> Lrp = L.callsTo("llvm.zyt.lrp");
    ASSERT_EQ(Lrp.size(), 1u) << L.text();
    Function *F = L.fn(Name);
    // The intrinsic takes the end value first, then the start, then the weight, so the arguments
    // of mix arrive as 1, 0, 2.
    EXPECT_EQ(Lrp[0]->getArgOperand(0), F->getArg(1));
    EXPECT_EQ(Lrp[0]->getArgOperand(1), F->getArg(0));
    EXPECT_EQ(Lrp[0]->getArgOperand(2), F->getArg(2));
    EXPECT_EQ(F->getArg(0)->getName(), "X");
    // Either flag would let the optimiser regroup or fuse the interpolation and so change its
    // rounding.
    EXPECT_FALSE(Lrp[0]->getFastMathFlags().allowReassoc());
    EXPECT_FALSE(Lrp[0]->getFastMathFlags().allowContract());
  }
}

TEST(CommonBodiesIR, NoNaNsLeavesOutTheZeroTestButNotInNaNAwareForms) {
  BuiltinsWriterOptions NoNaNs;
  NoNaNs.fastMathFlags = 2;
  {
    const std::string Name = mangled("sign", "f");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "float", {"float"}), NoNaNs);
    L.lower();
    // Counts ordered-equal comparisons alone, the form that a test against zero takes; the body
    // may still compare with other predicates.
    unsigned Equalities = 0;
    for (Instruction &I : instructions(*L.fn(Name)))
      if (auto *C = dyn_cast<FCmpInst>(&I))
        Equalities += C->getPredicate() == FCmpInst::FCMP_OEQ;
    EXPECT_EQ(Equalities, 0u) << L.text();
  }
  {
    const std::string Name = mangled("nmax", "ff");
    Lowering L(moduleCallingBuiltin(GLSLModuleHead, Name, "float", {"float", "float"}), NoNaNs);
    L.lower();
    std::vector<CallInst *> Max = L.callsTo("llvm.maxnum");
    ASSERT_EQ(Max.size(), 1u) << L.text();
    // Under the no-NaNs flag LLVM may treat a NaN operand as poison, which would undo the promise
    // to return the other operand. The flag must stay off here even though the options ask for it.
    EXPECT_FALSE(Max[0]->getFastMathFlags().noNaNs());
  }
}

// The integer clamp of a vector calls the per-element max and min, which the
// next round defines.
TEST(CommonBodiesIR, IntegerClampCallsMaxAndMin) {
  const std::string Name = mangled("clamp", "Dv2_iS_S_");
  Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "<2 x i32>",
                                  {"<2 x i32>", "<2 x i32>", "<2 x i32>"}));
  L.lower();
  // Checks for definitions, not just declarations: stopping after the round that writes clamp
  // would leave its scalar helpers without bodies.
  EXPECT_TRUE(L.defined(mangled("max", "ii"))) << L.text();
  EXPECT_TRUE(L.defined(mangled("min", "ii"))) << L.text();
}

} // namespace
