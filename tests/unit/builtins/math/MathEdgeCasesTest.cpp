// The edge lists of the exact math bodies, run on the host: rounding and
// fraction, exponent and mantissa, neighbours and magnitudes, remainders,
// and the GLSL bit and quantisation bodies.
#include "MathCallees.h"

#include <climits>
#include <cmath>
#include <limits>

using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using FF = FloatFormat;
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const char *formatName(FF F) { return irTypeOf(F); }

// Same value, same sign of zero, or both NaN.
bool same(double A, double B) {
  // The == operator takes 0.0 and -0.0 as equal and a NaN as unequal to itself, so the sign bit
  // and the NaN pair are checked separately. A NaN's sign and payload are ignored.
  return (std::isnan(A) && std::isnan(B)) || (A == B && std::signbit(A) == std::signbit(B));
}

// The module is built once for the suite and shared by its tests through the static Run. The
// helpers turn doubles into bit patterns of the tested format, call the compiled function, and
// turn the result back.
class MathEdgeCases : public testing::Test {
protected:
  static void SetUpTestSuite() { Run.compile(allMathCallees()); }
  static void TearDownTestSuite() { Run.reset(); }
  // A failed parse or JIT build leaves nothing to call, and Run.jit() would dereference a null
  // pointer. The assertion stops each test before its body runs.
  void SetUp() override { ASSERT_TRUE(Run.ok()); }

  // Calls a function whose arguments and result all have format F, with one 'T' in the name codes
  // per argument. Args must hold one or two values: an empty list would read past Bits, and a
  // third value would be named but not passed.
  static double call(const std::string &Fn, FF F, std::initializer_list<double> Args) {
    const std::string Name = mathName(Fn, F, std::string(Args.size(), 'T'));
    std::vector<uint64_t> Bits;
    for (double A : Args)
      Bits.push_back(bitsOf(A, F));
    // An initializer_list cannot be built from a vector at run time, so each arity is spelled out.
    uint64_t R = Bits.size() == 1 ? Run.call(Name, F, {Bits[0]}, MathRun::sizeOf(F))
                                  : Run.call(Name, F, {Bits[0], Bits[1]}, MathRun::sizeOf(F));
    return valueOf(R, F);
  }
  // Fn(X, &Out) with a pointer to a value of Pointee's format (or an int).
  static double callStoring(const std::string &Fn, FF F, const std::string &Codes,
                            std::initializer_list<double> Args, uint64_t &Out) {
    std::vector<uint64_t> Bits;
    for (double A : Args)
      Bits.push_back(bitsOf(A, F));
    // The callee writes only as many bytes as its pointee has, two for a half and four for a float
    // or an int. Clearing all eight first leaves no stale upper bytes for the caller to decode.
    Out = 0;
    const std::string Name = mathName(Fn, F, Codes);
    uint64_t R = Bits.size() == 1
                     ? Run.callWithPointer(Name, F, {Bits[0]}, &Out, MathRun::sizeOf(F))
                     : Run.callWithPointer(Name, F, {Bits[0], Bits[1]}, &Out, MathRun::sizeOf(F));
    return valueOf(R, F);
  }

  // Static because the suite-level set-up and the static helpers use it without a test object.
  static inline MathRun Run;
};

// One call and its expected value. Args holds one or two values, as runRows and call accept no
// other count.
struct Row {
  const char *Fn;
  FF F;
  std::vector<double> Args;
  double Expected;
};

// The call helper is a protected member of the fixture, which a free function cannot name. Test
// bodies derive from the fixture, so they can pass it in as a pointer.
void runRows(const std::vector<Row> &Rows,
             double (*Call)(const std::string &, FF, std::initializer_list<double>)) {
  for (const Row &R : Rows) {
    double Got =
        R.Args.size() == 1 ? Call(R.Fn, R.F, {R.Args[0]}) : Call(R.Fn, R.F, {R.Args[0], R.Args[1]});
    // EXPECT rather than ASSERT, so one bad row does not hide the ones after it. The message
    // prints the arguments as written in the table, before they are rounded to the format.
    EXPECT_TRUE(same(Got, R.Expected))
        << R.Fn << "(" << formatName(R.F) << ") of " << R.Args[0]
        << (R.Args.size() > 1 ? ", " + std::to_string(R.Args[1]) : std::string()) << " gave " << Got
        << ", not " << R.Expected;
  }
}

TEST_F(MathEdgeCases, RoundingToIntegers) {
  std::vector<Row> Rows;
  for (FF F : {FF::Half, FF::Float, FF::Double}) {
    // The halfway cases tell the functions apart: round goes away from zero (2.5 to 3), while rint
    // goes to the even neighbour (2.5 to 2, but 3.5 to 4). A negative input that rounds to zero
    // keeps its sign, as in round(-0.3) and ceil(-0.5).
    const std::vector<Row> Each = {
        {"trunc", F, {-2.5}, -2.0}, {"trunc", F, {2.5}, 2.0},   {"trunc", F, {-0.0}, -0.0},
        {"trunc", F, {NaN}, NaN},   {"trunc", F, {Inf}, Inf},   {"trunc", F, {-Inf}, -Inf},
        {"round", F, {2.5}, 3.0},   {"round", F, {-2.5}, -3.0}, {"round", F, {-0.3}, -0.0},
        {"round", F, {0.5}, 1.0},   {"round", F, {-Inf}, -Inf}, {"rint", F, {2.5}, 2.0},
        {"rint", F, {3.5}, 4.0},    {"rint", F, {-2.5}, -2.0},  {"floor", F, {-0.5}, -1.0},
        {"ceil", F, {-0.5}, -0.0},
    };
    Rows.insert(Rows.end(), Each.begin(), Each.end());
  }
  // This is 0.5 - 2^-25, the largest float below one half. A body that added 0.5 and truncated
  // would fail here, because the sum 1 - 2^-25 is a tie that rounds up to 1.0. The next row is the
  // same case for double.
  Rows.push_back({"round", FF::Float, {0.4999999701976776}, 0.0});
  Rows.push_back({"round", FF::Double, {0.49999999999999994}, 0.0});
  runRows(Rows, call);
}

TEST_F(MathEdgeCases, ModfAndFract) {
  struct StoreRow {
    const char *Fn;
    FF F;
    double X, Result, Stored;
  };
  // 1 - 2^-24, the largest float below 1.
  const double Below1F = 0.999999940395355224609375;
  std::vector<StoreRow> Rows;
  for (FF F : {FF::Half, FF::Float, FF::Double}) {
    // modf truncates and fract floors, so a negative X tells them apart: fract(-0.25) stores -1
    // and returns -0.25 + 1 = 0.75. An infinity is stored whole and leaves a zero of its own sign,
    // where subtracting it from itself would give NaN.
    const std::vector<StoreRow> Each = {
        {"modf", F, -3.0, -0.0, -3.0},   {"modf", F, Inf, 0.0, Inf},
        {"modf", F, -Inf, -0.0, -Inf},   {"modf", F, 2.75, 0.75, 2.0},
        {"fract", F, -0.25, 0.75, -1.0}, {"fract", F, 0.25, 0.25, 0.0},
        {"fract", F, -Inf, -0.0, -Inf},  {"fract", F, NaN, NaN, NaN},
    };
    Rows.insert(Rows.end(), Each.begin(), Each.end());
  }
  // The exact fraction 1 - 1e-30 would round to 1.0, outside fract's range below 1, so the result
  // is clamped.
  Rows.push_back({"fract", FF::Float, -1e-30, Below1F, -1.0});
  // The clamp is the single-precision bound at double width too.
  Rows.push_back({"fract", FF::Double, -1e-300, Below1F, -1.0});
  // A float subnormal is a zero of its sign.
  Rows.push_back({"fract", FF::Float, -1e-40, -0.0, -0.0});
  for (const StoreRow &R : Rows) {
    uint64_t Out;
    // The codes stand for a value and a pointer to a value of the same format, so the stored part
    // is decoded with R.F as well. callStoring clears Out before the call.
    double Got = callStoring(R.Fn, R.F, "TPT", {R.X}, Out);
    double Stored = valueOf(Out, R.F);
    EXPECT_TRUE(same(Got, R.Result) && same(Stored, R.Stored))
        << R.Fn << "(" << formatName(R.F) << ") of " << R.X << " gave " << Got << " storing "
        << Stored;
  }
}

TEST_F(MathEdgeCases, FrexpIlogbLogb) {
  struct FrexpRow {
    FF F;
    double X, Mantissa;
    int32_t Exponent;
  };
  // The two ends of the double subnormal range. Their leading bits sit at different places, so a
  // body must find the exponent from the mantissa and not from the exponent field alone.
  const double SmallestD = std::ldexp(1.0, -1074), LargestSubD = std::ldexp(1.0, -1022) - SmallestD;
  // The mantissa lies in [0.5, 1), so 8 is 0.5 * 2^4 and 2^-1074 is 0.5 * 2^-1073. Zeros and
  // infinities come back unchanged with exponent 0. The float 1e-40 is subnormal and reads as
  // zero, while double subnormals are split exactly.
  const std::vector<FrexpRow> Rows = {
      {FF::Float, 0.75, 0.75, 0},
      {FF::Double, 8.0, 0.5, 4},
      {FF::Float, -0.0, -0.0, 0},
      {FF::Float, Inf, Inf, 0},
      {FF::Double, SmallestD, 0.5, -1073},
      {FF::Double, LargestSubD, 1.0 - std::ldexp(1.0, -52), -1022},
      {FF::Float, 1e-40, 0.0, 0},
      {FF::Half, 8.0, 0.5, 4},
      {FF::Half, -0.375, -0.75, -1},
  };
  for (const FrexpRow &R : Rows) {
    uint64_t Out;
    double Got = callStoring("frexp", R.F, "TPi", {R.X}, Out);
    // The pointee is a 32-bit int, so the low half of Out is reinterpreted as signed to recover
    // negative exponents.
    EXPECT_TRUE(same(Got, R.Mantissa) && int32_t(Out) == R.Exponent)
        << "frexp(" << formatName(R.F) << ") of " << R.X << " gave " << Got << ", " << int32_t(Out);
  }
  struct IntRow {
    FF F;
    double X;
    int32_t Expected;
  };
  // The exponent here belongs to a mantissa in [1, 2), one less than frexp's: 0.1 is 1.6 * 2^-4,
  // giving -4. Zero gives INT_MIN, and both infinity and NaN give INT_MAX. A float subnormal
  // counts as zero, a double one does not.
  const std::vector<IntRow> Ilogb = {
      {FF::Double, 1.0, 0},           {FF::Float, 0.1, -4},
      {FF::Double, 1e300, 996},       {FF::Half, 0.5, -1},
      {FF::Float, 0.0, INT_MIN},      {FF::Float, 1e-40, INT_MIN},
      {FF::Float, Inf, INT_MAX},      {FF::Double, NaN, INT_MAX},
      {FF::Double, SmallestD, -1074}, {FF::Double, LargestSubD, -1023},
  };
  for (const IntRow &R : Ilogb) {
    uint64_t X = bitsOf(R.X, R.F);
    // The result is a four-byte int whatever the argument's format, so the call helper, which
    // would decode it as a value of that format, does not fit.
    int32_t Got = int32_t(Run.call(mathName("ilogb", R.F, "T"), R.F, {X}, 4));
    EXPECT_EQ(Got, R.Expected) << "ilogb(" << formatName(R.F) << ") of " << R.X;
  }
  // logb returns the same exponent as a floating value, but with its own special cases: either
  // zero gives -infinity, either infinity gives +infinity, and NaN stays NaN.
  runRows({{"logb", FF::Float, {8.0}, 3.0},
           {"logb", FF::Float, {-0.0}, -Inf},
           {"logb", FF::Double, {-Inf}, Inf},
           {"logb", FF::Double, {std::ldexp(1.0, -1000)}, -1000.0},
           {"logb", FF::Double, {SmallestD}, -1074.0},
           {"logb", FF::Half, {NaN}, NaN}},
          call);
}

TEST_F(MathEdgeCases, Ldexp) {
  struct LdexpRow {
    FF F;
    double X;
    int32_t N;
    double Expected;
  };
  const double SmallestD = std::ldexp(1.0, -1074);
  // Doubles span 2097 binary steps from 2^-1074 to 2^1023, so n = 2200 overflows even from the
  // smallest one. INT_MAX and INT_MIN check that exponent arithmetic does not wrap. Results in the
  // subnormal range must be rounded once, to even: 2^-1075 is half a last place and becomes 0.
  const std::vector<LdexpRow> Rows = {
      {FF::Float, 1.0, 200, Inf},
      {FF::Float, -1.0, 200, -Inf},
      {FF::Float, -1.0, -200, -0.0},
      {FF::Float, 3.0, 1000000, Inf},
      {FF::Float, 1e-40, 100, 0.0},
      {FF::Float, 1.5, -3, 0.1875},
      {FF::Half, 1.5, 3, 12.0},
      {FF::Double, 1.0, -1074, SmallestD},
      {FF::Double, 1.0, -1075, 0.0},
      {FF::Double, 1.5, -1023, std::ldexp(0.75, -1022)},
      {FF::Double, 1.0, 1024, Inf},
      {FF::Double, -0.0, 5, -0.0},
      {FF::Double, 3 * SmallestD, 52, std::ldexp(1.5, -1021)},
      {FF::Double, 1.0, INT_MAX, Inf},
      {FF::Double, 1.0, INT_MIN, 0.0},
      {FF::Double, -SmallestD, INT_MIN, -0.0},
      {FF::Double, SmallestD, 2200, Inf},
      {FF::Double, 3.0, -1074, 3 * SmallestD},
      {FF::Double, 3.0, -1075, 2 * SmallestD}, // 1.5 last places: to even
      {FF::Double, Inf, -5, Inf},
  };
  for (const LdexpRow &R : Rows) {
    // Going through uint32_t keeps a negative n from spreading its sign into the upper half; only
    // the low four bytes are passed.
    uint64_t X = bitsOf(R.X, R.F), N = uint32_t(R.N);
    const std::string Name = mathName("ldexp", R.F, "Ti");
    // The arguments differ in size, which Run.call cannot express, so the raw call gets a pointer
    // and a size for each. X and N must outlive the call.
    std::vector<const void *> Pointers = {&X, &N};
    std::vector<size_t> Sizes = {MathRun::sizeOf(R.F), 4};
    uint64_t Got = 0;
    Run.jit().callRaw(Name, &Got, MathRun::sizeOf(R.F), Pointers, Sizes);
    EXPECT_TRUE(same(valueOf(Got, R.F), R.Expected))
        << "ldexp(" << formatName(R.F) << ") of " << R.X << ", " << R.N << " gave "
        << valueOf(Got, R.F);
  }
}

TEST_F(MathEdgeCases, NeighboursAndMagnitudes) {
  // 1 + 2^-23 and 1 - 2^-24. The spacing halves below a power of two, so the two steps from 1
  // differ in size.
  const double Float1Up = 1.0000001192092896, Float1Down = 0.99999994039535522;
  const double MinNormalF = std::ldexp(1.0, -126);
  // Float and half steps skip the subnormals: from a zero they land on the smallest normal number
  // with y's sign, even from 0.0 towards -0.0. Doubles step to 2^-1074. minmag and maxmag compare
  // magnitudes and prefer a number to a NaN; for -2 and 2, of equal magnitude, minmag gives the
  // smaller value, -2.
  runRows({{"nextafter", FF::Float, {1.0, 2.0}, Float1Up},
           {"nextafter", FF::Float, {1.0, 0.0}, Float1Down},
           {"nextafter", FF::Float, {-1.0, -2.0}, -Float1Up},
           {"nextafter", FF::Float, {-1.0, 0.0}, -Float1Down},
           {"nextafter", FF::Float, {0.0, 1.0}, MinNormalF},
           {"nextafter", FF::Float, {0.0, -1.0}, -MinNormalF},
           {"nextafter", FF::Float, {1e-40, 1.0}, MinNormalF},
           {"nextafter", FF::Float, {0.0, -0.0}, -MinNormalF},
           {"nextafter", FF::Float, {3.0, 3.0}, 3.0},
           {"nextafter", FF::Float, {NaN, 1.0}, NaN},
           {"nextafter", FF::Float, {1.0, NaN}, NaN},
           {"nextafter", FF::Float, {3.4028234663852886e38, Inf}, Inf},
           {"nextafter", FF::Double, {0.0, 1.0}, std::ldexp(1.0, -1074)},
           {"nextafter", FF::Double, {0.0, -1.0}, -std::ldexp(1.0, -1074)},
           // A zero half steps to the smallest normal half, with y's sign.
           {"nextafter", FF::Half, {0.0, 1.0}, std::ldexp(1.0, -14)},
           {"nextafter", FF::Half, {-0.0, -1.0}, -std::ldexp(1.0, -14)},
           {"nextafter", FF::Half, {1.0, 2.0}, 1.0009765625},
           {"fdim", FF::Float, {3.0, 1.0}, 2.0},
           {"fdim", FF::Float, {1.0, 3.0}, 0.0},
           {"fdim", FF::Double, {NaN, 1.0}, NaN},
           {"fdim", FF::Half, {Inf, Inf}, 0.0},
           {"minmag", FF::Float, {-3.0, 2.0}, 2.0},
           {"minmag", FF::Float, {-2.0, 2.0}, -2.0},
           {"minmag", FF::Double, {NaN, 5.0}, 5.0},
           {"minmag", FF::Half, {NaN, NaN}, NaN},
           {"maxmag", FF::Float, {-3.0, 2.0}, -3.0},
           {"maxmag", FF::Double, {NaN, -0.5}, -0.5},
           {"maxmag", FF::Half, {NaN, NaN}, NaN}},
          call);
  struct NanRow {
    FF F;
    uint64_t Code, Bits;
  };
  // The code lands in the low mantissa bits of a quiet NaN: 5 gives 0x7FC00005 for float.
  for (const NanRow &R :
       {NanRow{FF::Float, 0, 0x7FC00000}, NanRow{FF::Float, 5, 0x7FC00005},
        NanRow{FF::Double, 7, 0x7FF8000000000007ull}, NanRow{FF::Half, 3, 0x7E03}}) {
    // nan takes an unsigned integer as wide as its result, so the format picks the mangled letter:
    // ushort, uint or ulong. That is also why one size serves for both argument and result.
    const char *Code = R.F == FF::Half ? "t" : R.F == FF::Float ? "j" : "m";
    std::vector<const void *> Pointers = {&R.Code};
    std::vector<size_t> Sizes = {MathRun::sizeOf(R.F)};
    uint64_t Got = 0;
    Run.jit().callRaw(mangled("nan", Code), &Got, MathRun::sizeOf(R.F), Pointers, Sizes);
    // Compared as bits, since same() accepts any two NaNs and would miss a wrong payload.
    EXPECT_EQ(Got, R.Bits) << formatName(R.F) << " nan of " << R.Code;
  }
}

TEST_F(MathEdgeCases, Remainders) {
  const double MaxF = 3.4028234663852886e38;
  std::vector<Row> Rows;
  for (FF F : {FF::Half, FF::Float, FF::Double}) {
    // fmod truncates the quotient and its result takes X's sign. remainder rounds the quotient to
    // nearest, ties to even: 5/2 = 2.5 goes to 2 and leaves 1, while 7/2 = 3.5 goes to 4 and
    // leaves -1. A zero result also keeps X's sign.
    const std::vector<Row> Each = {
        {"fmod", F, {5.5, 2.0}, 1.5},        {"fmod", F, {-5.5, 2.0}, -1.5},
        {"fmod", F, {6.0, 3.0}, 0.0},        {"fmod", F, {-6.0, 3.0}, -0.0},
        {"fmod", F, {1.0, 3.0}, 1.0},        {"fmod", F, {1.0, 0.0}, NaN},
        {"fmod", F, {Inf, 2.0}, NaN},        {"fmod", F, {3.0, Inf}, 3.0},
        {"fmod", F, {3.0, NaN}, NaN},        {"frem", F, {-5.5, 2.0}, -1.5},
        {"remainder", F, {5.0, 2.0}, 1.0},   {"remainder", F, {7.0, 2.0}, -1.0},
        {"remainder", F, {-5.0, 2.0}, -1.0}, {"remainder", F, {3.0, 3.0}, 0.0},
        {"remainder", F, {-3.0, 3.0}, -0.0}, {"remainder", F, {1.0, 0.0}, NaN},
        {"remainder", F, {Inf, 1.0}, NaN},
    };
    Rows.insert(Rows.end(), Each.begin(), Each.end());
  }
  // Large quotients and tiny divisors, checked against the host library. These remainders are
  // exact, so no tolerance is needed. Where an input is not a float, the reference rounds it
  // first, as the body sees the rounded value. 2e-38 is just above the smallest normal float,
  // about 1.18e-38, and divides normally; 1e-38 is below it.
  const std::vector<Row> Wide = {
      {"fmod", FF::Float, {MaxF, 1.5}, std::fmod(MaxF, 1.5)},
      {"fmod", FF::Float, {1.0, 1e-40}, NaN},
      // The exact result 2^-148 is subnormal: the signed zero.
      {"fmod",
       FF::Float,
       {std::ldexp(1.0, -125) + std::ldexp(1.0, -148), std::ldexp(1.0, -125)},
       0.0},
      {"fmod", FF::Double, {1e300, 3.0}, std::fmod(1e300, 3.0)},
      {"fmod", FF::Double, {1.0, std::ldexp(3.0, -1074)}, std::fmod(1.0, std::ldexp(3.0, -1074))},
      {"fmod",
       FF::Double,
       {std::ldexp(7.0, -1074), std::ldexp(2.0, -1074)},
       std::ldexp(1.0, -1074)},
      {"remainder", FF::Float, {1e30, 3.0}, std::remainder(float(1e30), 3.0)},
      {"remainder", FF::Float, {1.0, 2e-38}, std::remainder(1.0, double(float(2e-38)))},
      // A subnormal divisor counts as zero.
      {"remainder", FF::Float, {1.0, 1e-38}, NaN},
      {"remainder", FF::Double, {1e300, 7.0}, std::remainder(1e300, 7.0)},
      {"remainder",
       FF::Double,
       {1.0, std::ldexp(5.0, -1074)},
       std::remainder(1.0, std::ldexp(5.0, -1074))},
  };
  Rows.insert(Rows.end(), Wide.begin(), Wide.end());
  runRows(Rows, call);
}

TEST_F(MathEdgeCases, RemquoQuotients) {
  struct QuoRow {
    double X, Y, Result;
    int32_t Quotient;
  };
  // The quotient is rounded to nearest even and stored as its low seven bits with its sign: 401/2
  // = 200.5 goes to 200, and 200 - 128 = 72, leaving remainder 1. 0.75/2 rounds to 0, so X comes
  // back unchanged. Invalid arguments give NaN and a quotient of 0.
  const std::vector<QuoRow> Rows = {
      {7.0, 2.0, -1.0, 4},      {5.0, 2.0, 1.0, 2},  {-7.0, 2.0, 1.0, -4}, {2.0, 2.0, 0.0, 1},
      {1.0, 0.0, NaN, 0},       {Inf, 2.0, NaN, 0},  {3.0, 2.0, -1.0, 2},  {401.0, 2.0, 1.0, 72},
      {-401.0, -2.0, -1.0, 72}, {1.5, 2.0, -0.5, 1}, {0.75, 2.0, 0.75, 0}, {7.0, -2.0, -1.0, -4},
  };
  for (FF F : {FF::Half, FF::Float, FF::Double})
    for (const QuoRow &R : Rows) {
      uint64_t Out;
      double Got = callStoring("remquo", F, "TTPi", {R.X, R.Y}, Out);
      EXPECT_TRUE(same(Got, R.Result) && int32_t(Out) == R.Quotient)
          << "remquo(" << formatName(F) << ") of " << R.X << ", " << R.Y << " gave " << Got
          << " and " << int32_t(Out);
    }
}

// The GLSL bodies: bit searches, quantisation to half, roundEven and mod.
class GraphicsMathEdgeCases : public testing::Test {
protected:
  // These names are full manglings, so signedness shows only there: i and j both become i32.
  // _Z3modff is the three-letter name mod with two float arguments, not modf.
  static void SetUpTestSuite() {
    Run.compile({{"_Z7findLSBi", "i32", {"i32"}},
                 {"_Z7findLSBDv2_j", "<2 x i32>", {"<2 x i32>"}},
                 {"_Z7findMSBi", "i32", {"i32"}},
                 {"_Z7findMSBDv3_i", "<3 x i32>", {"<3 x i32>"}},
                 {"_Z7findMSBj", "i32", {"i32"}},
                 {"_Z13quantizeToF16f", "float", {"float"}},
                 {"_Z9roundEvenf", "float", {"float"}},
                 {"_Z3modff", "float", {"float", "float"}}},
                GLSLModuleHead);
  }
  static void TearDownTestSuite() { Run.reset(); }
  void SetUp() override { ASSERT_TRUE(Run.ok()); }
  static inline MathRun Run;
};

TEST_F(GraphicsMathEdgeCases, BitSearches) {
  struct BitRow {
    const char *Fn;
    int32_t X, Expected;
  };
  // Zero has no bit to find and gives -1. For signed input findMSB seeks the highest bit that
  // differs from the sign, so -1 gives -1, -2 gives 0 and INT_MIN gives 30. The unsigned overload
  // sees -1 as all ones and gives 31.
  for (const BitRow &R :
       {BitRow{"_Z7findLSBi", 0, -1}, BitRow{"_Z7findLSBi", 8, 3},
        BitRow{"_Z7findLSBi", INT_MIN, 31}, BitRow{"_Z7findMSBi", 0, -1},
        BitRow{"_Z7findMSBi", -1, -1}, BitRow{"_Z7findMSBi", 1, 0}, BitRow{"_Z7findMSBi", -2, 0},
        BitRow{"_Z7findMSBi", INT_MAX, 30}, BitRow{"_Z7findMSBi", INT_MIN, 30},
        BitRow{"_Z7findMSBj", 0, -1}, BitRow{"_Z7findMSBj", -1, 31}})
    EXPECT_EQ(Run.jit().call<int32_t>(R.Fn, R.X), R.Expected) << R.Fn << " of " << R.X;
  using I2 = std::array<int32_t, 2>;
  using I3 = std::array<int32_t, 3>;
  // Vectors are searched lane by lane: 12 is binary 1100, so its lowest set bit is 2. The
  // parentheses around the expected value keep the macro from splitting at the comma in its
  // braces.
  EXPECT_EQ((Run.jit().call<I2>("_Z7findLSBDv2_j", I2{0, 12})), (I2{-1, 2}));
  // -8 is the complement of 7, whose highest bit is 2.
  EXPECT_EQ((Run.jit().call<I3>("_Z7findMSBDv3_i", I3{0, -8, 256})), (I3{-1, 2, 8}));
}

TEST_F(GraphicsMathEdgeCases, QuantizeRoundEvenAndMod) {
  struct FloatRow {
    const char *Fn;
    float X, Y, Expected;
  };
  const float FInf = std::numeric_limits<float>::infinity();
  const float FNaN = std::numeric_limits<float>::quiet_NaN();
  // 65504 is the largest finite half and 65520 lies midway to the next step, 65536: anything below
  // the midpoint rounds back, and the midpoint itself goes to infinity. 6.0e-5 is just under
  // 2^-14, the smallest normal half, and becomes zero; negative inputs keep their sign.
  for (const FloatRow &R : {
           FloatRow{"_Z13quantizeToF16f", 65519.0f, 0, 65504.0f},
           FloatRow{"_Z13quantizeToF16f", 65505.0f, 0, 65504.0f},
           FloatRow{"_Z13quantizeToF16f", 65520.0f, 0, FInf},
           FloatRow{"_Z13quantizeToF16f", 65504.0f, 0, 65504.0f},
           FloatRow{"_Z13quantizeToF16f", -70000.0f, 0, -FInf},
           FloatRow{"_Z13quantizeToF16f", 6.0e-5f, 0, 0.0f},
           FloatRow{"_Z13quantizeToF16f", -1.0e-30f, 0, -0.0f},
           FloatRow{"_Z13quantizeToF16f", 0x1p-14f, 0, 0x1p-14f},
           FloatRow{"_Z13quantizeToF16f", 1.0001f, 0, 1.0f},
           FloatRow{"_Z13quantizeToF16f", FNaN, 0, FNaN},
           FloatRow{"_Z9roundEvenf", 2.5f, 0, 2.0f},
           FloatRow{"_Z9roundEvenf", -3.5f, 0, -4.0f},
       }) {
    float Got = Run.jit().call<float>(R.Fn, R.X);
    // Widening the floats to double keeps value, zero sign and NaN, so same() serves here too.
    EXPECT_TRUE(same(Got, R.Expected)) << R.Fn << " of " << R.X << " gave " << Got;
  }
  EXPECT_EQ(Run.jit().call<float>("_Z3modff", 5.5f, 2.0f), 1.5f);
  // mod floors the quotient: -5.5/2 = -2.75 goes to -3, and -5.5 + 6 = 0.5. A truncating fmod
  // would give -1.5.
  EXPECT_EQ(Run.jit().call<float>("_Z3modff", -5.5f, 2.0f), 0.5f);
}

} // namespace
