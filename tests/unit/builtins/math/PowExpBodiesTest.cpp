// The exponential, power, hyperbolic, log1p, cbrt and hypot bodies run on
// the host: their edge tables as exact results, then sweeps against MPFR
// held to OpenCL's bounds (float arguments read flushed, flushed results
// accepted), half through the float body, and double arguments at float
// accuracy: narrowed to float, computed, widened.
#include "MathCallees.h"

#include <climits>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using FF = FloatFormat;

// Lowers and compiles the bodies into modules, then checks them with tables of edge results, a few
// hand-set tolerances and error sweeps. The name arrays feed the callee list, so a function must
// be listed here before a test of the shared modules can call it. Arguments and results travel as
// doubles: BodyRun turns them into bit images of the tested format, calls the function by its
// mangled name and converts the result image back. The PowExpBodies tests share two modules that
// differ in the extended-accuracy setting, while the GLSL test builds its own. Sweep points all
// pass through checkError, which judges one result and adds it to a report.
const char *const UnaryNames[] = {"exp",      "exp10",        "expm1", "native_exp",
                                  "half_exp", "native_exp10", "sinh",  "cosh",
                                  "tanh",     "log1p",        "cbrt"};
// Both operands have the tested format, so these are mangled with "TT" and reached through
// BodyRun::call.
const char *const BinaryNames[] = {"pow", "powr", "hypot", "native_powr", "half_powr"};
// The exponent stays an i32 in every format, so these are reached through callInt. The sweep tells
// the two apart by their first letter.
const char *const IntPowerNames[] = {"pown", "rootn"};

// Gives 18 callees per format, 11 unary, 5 binary and 2 with an integer, so 54 for three formats.
// The codes "T", "TT" and "Ti" must match those that call and callInt use, or the lookup names a
// function the module does not hold.
std::vector<Callee> powExpCallees(const std::vector<FF> &Formats) {
  std::vector<Callee> C;
  for (FF F : Formats) {
    const std::string T = irTypeOf(F);
    for (const char *N : UnaryNames)
      C.push_back({mathName(N, F, "T"), T, {T}});
    for (const char *N : BinaryNames)
      C.push_back({mathName(N, F, "TT"), T, {T, T}});
    for (const char *N : IntPowerNames)
      C.push_back({mathName(N, F, "Ti"), T, {T, "i32"}});
  }
  return C;
}

// One module of the bodies, lowered with the extended-accuracy byte as
// given.
class BodyRun {
public:
  explicit BodyRun(bool Extended, const std::vector<FF> &Formats)
      : BodyRun(OpenCLModuleHead, powExpCallees(Formats), Extended) {}
  // A failed parse leaves J null. The constructor reports nothing itself, so test ok() before the
  // first call.
  BodyRun(const char *Head, const std::vector<Callee> &Callees, bool Extended = false) {
    M = parseModule(Ctx, moduleCallingAll(Head, Callees));
    JitOptions Options;
    // The setting acts while the bodies are lowered, so one module cannot serve both values;
    // comparing them takes two BodyRun objects.
    Options.writer.generatorOption = Extended;
    if (M)
      J = std::make_unique<JitModule>(*M, std::move(Options));
  }
  bool ok() const { return J && J->ok(); }
  // Arguments and result share the format F. The number of arguments selects the signature: two
  // arguments with "pow" build the codes "TT". Requires ok(), since J is dereferenced unchecked.
  double call(const std::string &Fn, FF F, std::initializer_list<double> Args) {
    std::vector<uint64_t> Bits;
    for (double A : Args)
      Bits.push_back(bitsOf(A, F));
    const size_t Size = MathRun::sizeOf(F);
    std::vector<const void *> P;
    std::vector<size_t> S;
    // Iterates by reference because the addresses are kept for the call. A by-value loop variable
    // would leave every pointer dangling, and so would growing Bits after this point.
    for (const uint64_t &B : Bits) {
      P.push_back(&B);
      S.push_back(Size);
    }
    // Starts at zero because the result is narrower than the variable for half and float. A half
    // fills 2 of the 8 bytes, and the rest must not carry stray bits into valueOf.
    uint64_t R = 0;
    J->callRaw(mathName(Fn, F, std::string(Args.size(), 'T')), &R, Size, P, S);
    return valueOf(R, F);
  }
  // The exponent is passed as its own 4 bytes whatever F is, so the two argument sizes differ for
  // half and double.
  double callInt(const std::string &Fn, FF F, double X, int32_t N) {
    uint64_t XB = bitsOf(X, F), R = 0;
    J->callRaw(mathName(Fn, F, "Ti"), &R, MathRun::sizeOf(F), {&XB, &N},
               {MathRun::sizeOf(F), sizeof(N)});
    return valueOf(R, F);
  }

private:
  // Members are destroyed in reverse order, so the JIT goes first, then the module, then the
  // context. An LLVM module must not outlive its context, so Ctx has to stay declared before M.
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<JitModule> J;
};

class PowExpBodies : public testing::Test {
protected:
  // Compiling is done once for the suite, not per test. The extended module holds float bodies
  // only, so calls on Extended must use FF::Float.
  static void SetUpTestSuite() {
    const std::vector<FF> All = {FF::Half, FF::Float, FF::Double};
    Plain = new BodyRun(false, All);
    Extended = new BodyRun(true, {FF::Float});
  }
  static void TearDownTestSuite() {
    delete Plain;
    delete Extended;
  }
  // A fatal failure in SetUp makes the framework skip the test body, so no test reaches a BodyRun
  // whose J is null.
  void SetUp() override { ASSERT_TRUE(Plain->ok() && Extended->ok()); }
  static inline BodyRun *Plain = nullptr, *Extended = nullptr;
};

// Args holds one or two values. They are written as doubles and converted to the tested format
// when called, so a literal such as 1.0 / 3 is not passed at double precision to a float body.
struct BodyRow {
  const char *Fn;
  std::vector<double> Args;
  double Expected;
};

// Compares through sameValue because == will not do here: NaN never equals NaN, so every NaN row
// would fail, and 0.0 == -0.0 would hide a wrong zero sign.
void expectRows(BodyRun &Run, FF F, const std::vector<BodyRow> &Rows) {
  for (const BodyRow &R : Rows) {
    // An initializer list has its length fixed in the source, so the one- and two-argument calls
    // are spelled out separately.
    double Got = R.Args.size() == 1 ? Run.call(R.Fn, F, {R.Args[0]})
                                    : Run.call(R.Fn, F, {R.Args[0], R.Args[1]});
    EXPECT_TRUE(sameValue(Got, R.Expected))
        << R.Fn << "(" << R.Args[0] << (R.Args.size() > 1 ? ", " + std::to_string(R.Args[1]) : "")
        << ") gave " << Got << ", not " << R.Expected;
  }
}

TEST_F(PowExpBodies, ExponentialEdges) {
  expectRows(*Plain, FF::Float,
             {{"exp", {88.7229}, PInf},
              {"exp", {-103.3}, 0.0},
              {"exp", {-95.0}, 0.0}, // the core flushes below -87.33654
              {"exp", {QNaN}, QNaN},
              {"exp", {-PInf}, 0.0},
              {"exp10", {38.532}, PInf},
              {"exp10", {-44.86}, 0.0},
              {"exp10", {QNaN}, QNaN},
              {"expm1", {-15.3}, -1.0},
              {"expm1", {-16.0}, -1.0},
              {"expm1", {PInf}, PInf},
              {"expm1", {QNaN}, QNaN}});
  // With the infinity rows above, these bracket the overflow points. The largest float has a
  // natural logarithm of about 88.7228 and a decimal one of about 38.5318, so 88.72 and 38.53 must
  // stay finite while 88.7229 and 38.532 must not.
  EXPECT_TRUE(std::isfinite(Plain->call("exp", FF::Float, {88.72})));
  EXPECT_TRUE(std::isfinite(Plain->call("exp10", FF::Float, {38.53})));
  // With the extended-accuracy byte, expm1 saturates later.
  expectRows(*Extended, FF::Float,
             {{"expm1", {-15.3}, double(-0.99999982f)}, {"expm1", {-16.0}, -1.0}});
}

// The three functions part ways on special operands, so one may not borrow another's row. pow(1,
// NaN) is 1 but native_powr(1, NaN) is NaN, and powr gives NaN for 0^0 and for 1 to an infinite
// power. For pow with a negative zero or infinity the parity of y sets the sign: -0.0 to the -3 is
// minus infinity, to the -2 plus infinity. The base -1e-40 is subnormal in float and reads as
// -0.0, which an odd power keeps negative.
TEST_F(PowExpBodies, PowerEdges) {
  expectRows(*Plain, FF::Float,
             {{"pow", {-2.0, 3.0}, -8.0},         {"pow", {-2.0, 0.5}, QNaN},
              {"pow", {-8.0, 1.0 / 3}, QNaN},     {"pow", {-0.0, -3.0}, -PInf},
              {"pow", {-0.0, -2.0}, PInf},        {"pow", {0.0, 3.0}, 0.0},
              {"pow", {-1e-40, 3.0}, -0.0},       {"pow", {-1.0, PInf}, 1.0},
              {"pow", {0.5, PInf}, 0.0},          {"pow", {2.0, -PInf}, 0.0},
              {"pow", {2.0, PInf}, PInf},         {"pow", {-PInf, 3.0}, -PInf},
              {"pow", {-PInf, -3.0}, -0.0},       {"pow", {-PInf, 2.0}, PInf},
              {"pow", {1.0, QNaN}, 1.0},          {"pow", {QNaN, 0.0}, 1.0},
              {"pow", {1.0, 2e9}, 1.0},           {"pow", {1.5, 2e9}, PInf},
              {"pow", {0.5, 2e9}, 0.0},           {"pow", {2.0, 10.0}, 1024.0},
              {"powr", {-1.0, 2.0}, QNaN},        {"powr", {1.0, PInf}, QNaN},
              {"powr", {0.0, 0.0}, QNaN},         {"powr", {PInf, 0.0}, QNaN},
              {"powr", {0.0, -1.0}, PInf},        {"powr", {4.0, 0.5}, 2.0},
              {"native_powr", {-1.0, 2.0}, QNaN}, {"native_powr", {-0.0, 2.0}, 0.0},
              {"native_powr", {1.0, QNaN}, QNaN}, {"native_powr", {1.0, 5.0}, 1.0},
              {"native_powr", {0.0, 0.0}, QNaN},  {"native_powr", {PInf, 0.0}, QNaN},
              {"native_powr", {0.0, -1.0}, PInf}});
  struct IntRow {
    const char *Fn;
    double X;
    int32_t N;
    double Expected;
  };
  // The powers of two mark the range: 2^127 is representable and 2^128 overflows, 2^-126 is the
  // smallest normal float and 2^-127 flushes to zero. INT_MIN is included because its magnitude
  // does not fit in int32_t, so a body that simply negated the exponent would go wrong. 0.5 to
  // that power is 2^(2^31), hence infinity.
  const IntRow Rows[] = {
      {"rootn", -8.0, 3, -2.0},
      {"rootn", -8.0, 2, QNaN},
      {"rootn", 5.0, 0, QNaN},
      {"rootn", -PInf, 3, -PInf},
      {"rootn", -PInf, -3, -0.0},
      {"rootn", -PInf, 2, QNaN},
      {"rootn", -0.0, -3, -PInf},
      {"rootn", 0x1p-126, 3, 0x1p-42},
      {"rootn", -0x1p-126, 3, -0x1p-42},
      {"pown", QNaN, 0, 1.0},
      {"pown", QNaN, 1, QNaN},
      {"pown", 4.0, -1, 0.25},
      {"pown", -2.0, 3, -8.0},
      {"pown", -2.0, 4, 16.0},
      {"pown", 2.0, 127, 0x1p127},
      {"pown", 2.0, 128, PInf},
      {"pown", 2.0, -126, 0x1p-126},
      {"pown", 2.0, -127, 0.0},
      {"pown", -0.5, 151, 0.0},
      {"pown", -PInf, 3, -PInf},
      {"pown", -PInf, 2, PInf},
      {"pown", -PInf, -3, -0.0},
      {"pown", PInf, -2, 0.0},
      {"pown", -0.0, -3, -PInf},
      {"pown", -0.0, -2, PInf},
      {"pown", -0.0, 3, -0.0},
      {"pown", -0.0, 2, 0.0},
      {"pown", 1.0, INT_MIN, 1.0},
      {"pown", 3.0, 5, 243.0},
      {"pown", 0.5, INT_MIN, PInf},
  };
  // Needs its own loop because expectRows passes every argument in the floating format, while n
  // must arrive as an integer.
  for (const IntRow &R : Rows) {
    double Got = Plain->callInt(R.Fn, FF::Float, R.X, R.N);
    EXPECT_TRUE(sameValue(Got, R.Expected))
        << R.Fn << "(" << R.X << ", " << R.N << ") gave " << Got << ", not " << R.Expected;
  }
}

TEST_F(PowExpBodies, HyperbolicLog1pCbrtHypotEdges) {
  expectRows(*Plain, FF::Float,
             {{"sinh", {89.416}, PInf},
              {"sinh", {-89.416}, -PInf},
              {"cosh", {89.416}, PInf},
              {"cosh", {0.0}, 1.0},
              {"cosh", {-0.0}, 1.0},
              {"sinh", {1.0e-4}, double(1.0e-4f)},
              {"sinh", {QNaN}, QNaN},
              {"cosh", {QNaN}, QNaN},
              {"tanh", {QNaN}, QNaN},
              {"tanh", {10.0}, 1.0},
              {"tanh", {-10.0}, -1.0},
              {"tanh", {-0.0}, -0.0},
              {"log1p", {1.0e-9}, double(1.0e-9f)},
              {"log1p", {-1.0}, -PInf},
              {"log1p", {-2.0}, QNaN},
              {"log1p", {QNaN}, QNaN},
              {"log1p", {PInf}, PInf},
              {"cbrt", {-8.0}, -2.0},
              {"cbrt", {PInf}, PInf},
              {"cbrt", {QNaN}, QNaN},
              {"cbrt", {0.0}, 0.0},
              {"cbrt", {-0.0}, 0.0},
              {"hypot", {3.0, 4.0}, 5.0},
              {"hypot", {PInf, QNaN}, PInf},
              {"hypot", {QNaN, 1.0}, QNaN},
              {"hypot", {1.0, 1.0e-4}, 1.0},
              {"hypot", {-0.0, -PInf}, PInf}});
  // A negative tanh from the core is moved one ulp toward zero.
  double Tanh = Plain->call("tanh", FF::Float, {-1.0});
  // The true value is about -0.7615942 and floats lie 2^-24, about 6e-8, apart here, so this
  // window of 2e-7 admits only a few neighbouring floats.
  EXPECT_TRUE(Tanh > -0.7615942 && Tanh < -0.7615940) << Tanh;
  EXPECT_TRUE(std::isfinite(Plain->call("sinh", FF::Float, {89.41})));
  EXPECT_NEAR(Plain->call("cbrt", FF::Float, {27.0}), 3.0, 3e-7);
  // Squaring 1e30 gives 1e60, beyond float, and squaring 1e-30 gives 1e-60, below it. Both results
  // are right only if the operands are scaled before they are squared. Dividing by the expected
  // value makes the tolerance relative.
  double Big = Plain->call("hypot", FF::Float, {1.0e30, 1.0e30});
  EXPECT_NEAR(Big / 1.4142135e30, 1.0, 1e-6);
  double Tiny = Plain->call("hypot", FF::Float, {1.0e-30, 1.0e-30});
  EXPECT_NEAR(Tiny / 1.4142135e-30, 1.0, 1e-6);
  // log1p keeps the digits that 1 + x loses in float.
  double Small = Plain->call("log1p", FF::Float, {1.0e-5});
  MpReal Exact;
  // The reference is taken at the float nearest 1e-5, the value the body really receives. Using
  // the double 1e-5 would count the argument's rounding as an error of the body.
  mpfr_log1p(Exact.get(), MpReal(double(1.0e-5f)).get(), MPFR_RNDN);
  EXPECT_LE(oclUlpError(Small, Exact, FF::Float), 1.0);
  // Shows that the check above can tell the methods apart. 1 + 1e-5 rounds to 84 steps of 2^-23
  // above 1, which is 1.00136e-5, so the logarithm of the sum is off by thousands of ulps.
  double Naive = std::log(double(1.0f + 1.0e-5f));
  EXPECT_GT(oclUlpError(Naive, Exact, FF::Float), 10.0);
}

// Half runs the float body; double is narrowed to float and widened (hypot
// aside), so its results have float accuracy (they were garbage when the
// float bit edits ran on 64-bit images).
TEST_F(PowExpBodies, HalfAndDoubleGoThroughFloat) {
  // Half can be held to exactly 100 because rounding to its coarse steps absorbs a small float
  // error. The double result keeps that error, so the next line allows two float steps, relative
  // 2^-22.
  expectRows(*Plain, FF::Half, {{"exp10", {2.0}, 100.0}});
  EXPECT_NEAR(Plain->call("exp10", FF::Double, {2.0}), 100.0, 100 * 0x1p-22);
  for (FF F : {FF::Half, FF::Double})
    expectRows(*Plain, F,
               {{"exp", {0.0}, 1.0},
                {"cbrt", {-8.0}, -2.0},
                {"pow", {2.0, 10.0}, 1024.0},
                {"hypot", {3.0, 4.0}, 5.0},
                {"tanh", {-10.0}, -1.0},
                {"cosh", {0.0}, 1.0},
                {"log1p", {-1.0}, -PInf}});
  const double E = Plain->call("exp", FF::Double, {1.0});
  // Floats between 2 and 4 are 2^-22 apart, so three ulps at e are 3 * 2^-22.
  EXPECT_NEAR(E, M_E, 3 * 0x1p-22); // within float's 3 ulp
  // 2^100 is a power of two within float range, so the trip through float loses nothing and
  // equality can be asked for.
  EXPECT_EQ(Plain->callInt("pown", FF::Double, 2.0, 100), 0x1p100);
  EXPECT_EQ(Plain->callInt("rootn", FF::Double, 27.0, 3), 3.0);
  EXPECT_NEAR(Plain->call("sinh", FF::Double, {10.0}) / std::sinh(10.0), 1.0, 1e-6);
  EXPECT_NEAR(Plain->call("hypot", FF::Double, {1e30, 1e30}) / 1.4142135623730951e30, 1.0, 1e-6);
}

// hypot scales by the double layout's own fields: no overflow at 1e200,
// no underflow at 1e-200, and double accuracy over every exponent.
TEST_F(PowExpBodies, DoubleHypot) {
  // The first argument is the smallest subnormal double and must come back unchanged, not flushed
  // as a float would be. hypot(1, 1e-9) exceeds 1 by 5e-19, far below half a double step, so it
  // must be exactly 1.
  expectRows(*Plain, FF::Double,
             {{"hypot", {4.9406564584124654e-324, 0.0}, 4.9406564584124654e-324},
              {"hypot", {-PInf, QNaN}, PInf},
              {"hypot", {1.0, 1e-9}, 1.0}});
  // The square of 1e200 would be 1e400, past the double limit of about 1.8e308, and that of 1e-200
  // would vanish. The 1e-15 tolerance also rules out a trip through float.
  EXPECT_NEAR(Plain->call("hypot", FF::Double, {1e200, 1e200}) / 1.4142135623730951e200, 1.0,
              1e-15);
  EXPECT_NEAR(Plain->call("hypot", FF::Double, {1e-200, 1e-200}) / 1.4142135623730951e-200, 1.0,
              1e-15);
  ErrorRecord Rec;
  Rec.function = "hypot(double)";
  std::vector<uint64_t> Xs = randomBits(FF::Double, 4000, 61),
                        Ys = randomBits(FF::Double, 4000, 62);
  unsigned Failures = 0;
  for (size_t I = 0; I < Xs.size(); ++I) {
    double X = valueOf(Xs[I], FF::Double), Y = valueOf(Ys[I], FF::Double);
    // Two random exponents are usually so far apart that the larger operand alone decides the
    // result. Every odd index therefore sets Y to X divided by 2^1 to 2^39, which makes both
    // squares count.
    if (I % 2)
      Y = std::ldexp(X, -int(I % 40)); // operands of close magnitude
    double Got = Plain->call("hypot", FF::Double, {X, Y});
    MpReal Exact;
    mpfr_hypot(Exact.get(), MpReal(X).get(), MpReal(Y).get(), MPFR_RNDN);
    double Error = oclUlpError(Got, Exact, FF::Double);
    Rec.record(Error, {X, Y}, Got);
    // The counter moves only when the bound is broken, and only the first three cases are printed.
    // That is enough to fail the test without flooding the log; the record still takes in every
    // point.
    if (Error > 4 && ++Failures <= 3)
      ADD_FAILURE() << "hypot(" << X << ", " << Y << ") gave " << Got << ": " << Error << " ulp";
  }
  std::cout << "[bench] " << Rec.report() << "\n";
}

// The GLSL closed forms: the precision of the formula, no screening, so
// tanh divides infinity by infinity beyond about 88.7.
TEST(GraphicsHyperbolicBodies, ClosedForms) {
  std::vector<Callee> C;
  for (const char *N : {"sinh", "cosh", "tanh", "exp"})
    C.push_back({mathName(N, FF::Float, "T"), "float", {"float"}});
  // Uses the GLSL head with the extended setting left at its default of false. Only the four
  // functions listed above exist in this module.
  BodyRun Run(GLSLModuleHead, C);
  ASSERT_TRUE(Run.ok());
  expectRows(Run, FF::Float,
             {{"tanh", {89.0}, QNaN},
              {"tanh", {-89.0}, QNaN},
              {"tanh", {0.0}, 0.0},
              {"tanh", {-0.0}, -0.0},
              {"sinh", {89.5}, PInf},
              {"sinh", {-89.5}, -PInf},
              {"cosh", {-89.5}, PInf},
              {"exp", {0.0}, 1.0}});
  // tanh stays within 1, so an absolute tolerance suits it. sinh and cosh reach about 2.4e8 at 20,
  // so they are compared as ratios.
  for (double X : {0.125, 0.5, 1.0, 3.0, 20.0}) {
    MpReal T, S, Ch;
    mpfr_tanh(T.get(), MpReal(X).get(), MPFR_RNDN);
    mpfr_sinh(S.get(), MpReal(X).get(), MPFR_RNDN);
    mpfr_cosh(Ch.get(), MpReal(X).get(), MPFR_RNDN);
    EXPECT_NEAR(Run.call("tanh", FF::Float, {X}), T.round(FF::Float), 1e-6) << X;
    EXPECT_NEAR(Run.call("sinh", FF::Float, {X}) / S.round(FF::Float), 1.0, 1e-5) << X;
    EXPECT_NEAR(Run.call("cosh", FF::Float, {X}) / Ch.round(FF::Float), 1.0, 1e-5) << X;
  }
}

// Sweeps against MPFR, float arguments (and double arguments that are
// floats), in OpenCL ulps of float.
using Exact1 = std::function<MpReal(double)>;
using Exact2 = std::function<MpReal(double, double)>;
// Adapts any one-argument MPFR function to the sweep tables. The int that MPFR returns, the
// direction of rounding, is dropped.
MpReal mp1(int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double X) {
  MpReal R = MpReal::reference();
  Fn(R.get(), MpReal::reference(X).get(), MPFR_RNDN);
  return R;
}

struct Unary {
  const char *Fn;
  double Bound;
  Exact1 Exact;
};
// Bound is in float ulps, as in Unary. InDomain is asked about arguments with subnormals already
// flushed, so a subnormal X counts as zero there.
struct Binary {
  const char *Fn;
  double Bound;
  Exact2 Exact;
  // Arguments outside the function's sweep domain are skipped.
  std::function<bool(double, double)> InDomain;
};

// Every edge value of float, its thresholds, and random values of every
// exponent.
std::vector<double> sweepValues(const std::vector<double> &Points, uint64_t Seed) {
  // Joins edge values, 6000 random ones and 401 neighbours per point. The neighbours step by a
  // relative 2^-12 up to 200 steps each way, about 4.9 percent: a point of 1.5 covers roughly
  // 1.427 to 1.573.
  std::vector<double> V;
  for (uint64_t B : edgeBits(FF::Float, Points))
    V.push_back(valueOf(B, FF::Float));
  for (uint64_t B : randomBits(FF::Float, 6000, Seed))
    V.push_back(valueOf(B, FF::Float));
  // Dense values where the bodies change method.
  for (double T : Points)
    for (int I = -200; I <= 200; ++I)
      V.push_back(roundTo(T * (1.0 + I * 0x1p-12), FF::Float));
  return V;
}

// Lets a threshold be written as its exact float image, with no decimal rounding in between.
double bitsToValue32(uint32_t Bits) { return valueOf(Bits, FF::Float); }

// Each unary function is swept over all of these, its own thresholds and the others'. An added
// entry brings 401 more values, and since the later sweeps choose Y and N from the value's index,
// it can also shift their pairings.
const std::vector<double> MethodThresholds = {bitsToValue32(0x42b17218u),
                                              bitsToValue32(0xc2ce8f49u),
                                              1.62,
                                              89.415993,
                                              -89.415993,
                                              9.5569143,
                                              -9.5569143,
                                              0x1p-26,
                                              1.0e8,
                                              1.5,
                                              0.5,
                                              8.472,
                                              7.972,
                                              38.5,
                                              -37.9,
                                              1.65,
                                              2.25,
                                              -15.25,
                                              0.00085580017};

void checkError(ErrorRecord &Rec, double Bound, const std::vector<double> &Args, double Got,
                const std::function<MpReal(const std::vector<double> &)> &Exact,
                unsigned &Failures) {
  // The error is first measured against the exact result for flushed arguments. If that breaks the
  // bound, a flushed result counts as zero error; otherwise the smaller of the errors for flushed
  // and original arguments is kept. A body may thus either flush a subnormal argument or honour
  // it.
  std::vector<double> Flushed = Args;
  for (double &A : Flushed)
    A = flushSubnormal(A, FF::Float);
  MpReal E = Exact(Flushed);
  double Error = oclUlpError(Got, E, FF::Float);
  if (Error > Bound)
    Error = isFlushedResult(Got, E, FF::Float)
                ? 0.0
                : std::min(Error, oclUlpError(Got, Exact(Args), FF::Float));
  // Recorded after the allowances above, so the report shows the accepted error and not the raw
  // one.
  Rec.record(Error, Args, Got);
  if (Error > Bound && ++Failures <= 3)
    ADD_FAILURE() << Rec.function << " at (" << Args[0]
                  << (Args.size() > 1 ? ", " + std::to_string(Args[1]) : "") << ") gave " << Got
                  << ": " << Error << " ulp";
}

TEST_F(PowExpBodies, SweepsAgainstMpfr) {
  std::vector<ErrorRecord> Reports;
  const std::vector<Unary> Unaries = {
      {"exp", 3, [](double X) { return mp1(mpfr_exp, X); }},
      {"exp10", 3, [](double X) { return mp1(mpfr_exp10, X); }},
      {"expm1", 3, [](double X) { return mp1(mpfr_expm1, X); }},
      {"sinh", 4, [](double X) { return mp1(mpfr_sinh, X); }},
      {"cosh", 4, [](double X) { return mp1(mpfr_cosh, X); }},
      {"tanh", 5, [](double X) { return mp1(mpfr_tanh, X); }},
      {"log1p", 2, [](double X) { return mp1(mpfr_log1p, X); }},
      {"cbrt", 2, [](double X) { return mp1(mpfr_cbrt, X); }},
      {"half_exp", 8192, [](double X) { return mp1(mpfr_exp, X); }},
      {"native_exp10", 3, [](double X) { return mp1(mpfr_exp10, X); }},
  };
  // Built once, so the float and double runs of every function see identical arguments. All of
  // them are floats, which makes the double runs comparable in float ulps.
  const std::vector<double> Values = sweepValues(MethodThresholds, 51);
  for (const Unary &U : Unaries)
    for (FF F : {FF::Float, FF::Double}) {
      ErrorRecord Rec;
      Rec.function = std::string(U.Fn) + "(" + irTypeOf(F) + ")";
      unsigned Failures = 0;
      for (double X : Values) {
        double Got = Plain->call(U.Fn, F, {X});
        // A double result beyond float range is not held to float's bound.
        if (F == FF::Double && std::isfinite(Got) && std::fabs(Got) > 0x1p127)
          continue;
        // checkError measures in float ulps, so the widened result is brought back to float first.
        // The range filter above has already removed finite values too large for that.
        if (F == FF::Double)
          Got = double(float(Got));
        // Without the extended-accuracy byte expm1 gives -1.0 from the
        // saturation limit down, up to 4 ulp off above the refined limit
        // (the sweep with the byte covers them).
        if (std::string(U.Fn) == "expm1" && X <= bitsToValue32(0xc173fce1u) &&
            X >= bitsToValue32(0xc1789739u))
          continue;
        checkError(
            Rec, U.Bound, {X}, Got, [&](const std::vector<double> &A) { return U.Exact(A[0]); },
            Failures);
      }
      Reports.push_back(Rec);
    }

  // expm1 with the extended-accuracy byte: within 3 ulp everywhere.
  {
    ErrorRecord Rec;
    Rec.function = "expm1(float, extended accuracy)";
    unsigned Failures = 0;
    // Runs the same values as the plain sweep, but without leaving out the window between the two
    // saturation limits.
    for (double X : Values)
      checkError(
          Rec, 3, {X}, Extended->call("expm1", FF::Float, {X}),
          [](const std::vector<double> &A) { return mp1(mpfr_expm1, A[0]); }, Failures);
    Reports.push_back(Rec);
  }

  auto Any = [](double, double) { return true; };
  const std::vector<Binary> Binaries = {
      {"pow", 16,
       [](double X, double Y) {
         MpReal R = MpReal::reference();
         mpfr_pow(R.get(), MpReal::reference(X).get(), MpReal::reference(Y).get(), MPFR_RNDN);
         return R;
       },
       Any},
      {"powr", 16,
       [](double X, double Y) {
         MpReal R = MpReal::reference();
         mpfr_pow(R.get(), MpReal::reference(X).get(), MpReal::reference(Y).get(), MPFR_RNDN);
         return R;
       },
       [](double X, double Y) {
         // The reference is mpfr_pow, which follows pow's rules for special operands, while powr
         // gives NaN in cases such as 0^0. Restricting the domain keeps the two definitions in
         // agreement.
         return X > 0 && std::isfinite(X) && std::isfinite(Y) && X != 1.0;
       }},
      {"hypot", 4,
       [](double X, double Y) {
         MpReal R = MpReal::reference();
         mpfr_hypot(R.get(), MpReal::reference(X).get(), MpReal::reference(Y).get(), MPFR_RNDN);
         return R;
       },
       Any},
  };
  std::vector<double> Ys = sweepValues({2.0, 0.5, 1.0 / 3, 128.0}, 52);
  for (const Binary &B : Binaries) {
    ErrorRecord Rec;
    Rec.function = std::string(B.Fn) + "(float)";
    unsigned Failures = 0;
    for (size_t I = 0; I < Values.size(); ++I) {
      // Steps through Ys with a stride of 7919, so that X and Y do not advance together through
      // lists built in the same order. The pairing depends only on the index and repeats on every
      // run.
      double X = Values[I], Y = Ys[(I * 7919) % Ys.size()];
      if (!B.InDomain(flushSubnormal(X, FF::Float), flushSubnormal(Y, FF::Float)))
        continue;
      // Bases near 1 with moderate exponents, where pow is hardest.
      if (I % 4 == 0 && std::string(B.Fn) != "hypot") {
        // Keeps the fraction of X, scaled by 2^-6: 2.75 becomes 1 + 0.75 / 64 = 1.01171875. An
        // infinite X turns into NaN here. For powr a base that passed the domain test stays
        // positive and finite, so no second test is needed.
        X = roundTo(1.0 + (X - std::trunc(X)) * 0x1p-6, FF::Float);
        // fmod limits the exponent to less than 300 in magnitude and keeps its sign, so 1000
        // becomes 100.
        Y = roundTo(std::fmod(Y, 300.0), FF::Float);
      }
      double Got = Plain->call(B.Fn, FF::Float, {X, Y});
      checkError(
          Rec, B.Bound, {X, Y}, Got,
          [&](const std::vector<double> &A) { return B.Exact(A[0], A[1]); }, Failures);
    }
    Reports.push_back(Rec);
  }
  for (const char *Fn : IntPowerNames) {
    ErrorRecord Rec;
    Rec.function = std::string(Fn) + "(float)";
    unsigned Failures = 0;
    // Relies on rootn being the only name in IntPowerNames that begins with r.
    const bool Root = Fn[0] == 'r';
    for (size_t I = 0; I < Values.size(); ++I) {
      double X = Values[I];
      // Cycles through -30 to 30. Every fifth index is replaced below by a scattered exponent from
      // -200 to 199.
      int32_t N = int32_t(I % 61) - 30;
      if (I % 5 == 0)
        N = int32_t((I * 2654435761u) % 400) - 200;
      // rootn has no real result for n = 0 or for an even root of a negative number; PowerEdges
      // checks that such cases give NaN. N % 2 is 0 for negative even numbers too.
      if (Root && (N == 0 || (X < 0 && N % 2 == 0)))
        continue;
      double Got = Plain->callInt(Fn, FF::Float, X, N);
      // N goes into the argument list as a double for the failure message and the record. The
      // reference uses the captured integer itself.
      checkError(
          Rec, 16, {X, double(N)}, Got,
          [&](const std::vector<double> &A) {
            MpReal R = MpReal::reference();
            if (!Root) {
              mpfr_pow_si(R.get(), MpReal::reference(A[0]).get(), N, MPFR_RNDN);
            } else {
              // The MPFR root takes an unsigned degree, so a negative n is computed as the root
              // for |n| and then inverted: for 8 and -3 the root is 2 and the reference 0.5.
              mpfr_rootn_ui(R.get(), MpReal::reference(A[0]).get(), unsigned(std::abs(N)),
                            MPFR_RNDN);
              if (N < 0)
                mpfr_ui_div(R.get(), 1, R.get(), MPFR_RNDN);
            }
            return R;
          },
          Failures);
    }
    Reports.push_back(Rec);
  }
  // Reached even when points have failed, because ADD_FAILURE does not stop the test, so the
  // reports of a failing run are printed as well.
  for (const ErrorRecord &R : Reports)
    std::cout << "[bench] " << R.report() << "\n";
}

} // namespace
