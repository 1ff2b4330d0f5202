// Built-in calls over constant arguments: the single-precision choices,
// rounding of halves, packing, and the integer paths that must stay
// defined for any argument (checked under the sanitizers).
#include "glsl/frontend/sema/BuiltInFolding.h"

#include "glsl/frontend/sema/YuvCoefficients.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace pxc {
namespace {

// Copies the bits through memcpy, which is defined where a pointer cast is not. Comparing words
// instead of floats tells -0.0 from 0.0 and lets a NaN equal itself.
uint32_t bw(float F) {
  uint32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}
float bf(uint32_t W) {
  float F;
  std::memcpy(&F, &W, 4);
  return F;
}

// One constant argument as the folder reads it: a type code and raw 32-bit words. A vector takes
// one word per component, a matrix its columns one after another, and a double two words with the
// low half first.
struct Arg {
  uint32_t Type;
  std::vector<uint32_t> Words;
};
// The type code is GTS_Float plus the length less one, so fl({1, 2, 3}) is GTS_Float + 2. This
// relies on the scalar and its vectors having consecutive codes, and on lists of one to four
// values.
Arg fl(std::initializer_list<float> V) {
  Arg A{GTS_Float + uint32_t(V.size()) - 1, {}};
  for (float F : V)
    A.Words.push_back(bw(F));
  return A;
}
Arg in(std::initializer_list<int32_t> V) {
  Arg A{GTS_Int + uint32_t(V.size()) - 1, {}};
  for (int32_t I : V)
    A.Words.push_back(uint32_t(I));
  return A;
}
Arg un(std::initializer_list<uint32_t> V) { return {GTS_Uint + uint32_t(V.size()) - 1, V}; }

// Folds one call and returns the result words, checking the status on the way. Args is held by
// value, so the word pointers in Views stay valid for the whole call.
std::vector<uint32_t> evaluate(bifn::Function Number, std::vector<Arg> Args, uint32_t Result,
                               BuiltInFold Expected = BuiltInFold::Folded) {
  std::vector<BuiltInArgument> Views;
  // The loop variable must be a reference: a copy would die at the end of each step and leave its
  // pointer in Views dangling.
  for (const Arg &A : Args)
    Views.push_back({A.Type, A.Words.data()});
  // The filler makes a component that was never written show up as a mismatch. There is one word
  // per component, and a double needs two, so the PackDouble2x32 check below brings its own
  // buffer.
  std::vector<uint32_t> Out(TypeInfo(Result).components, 0xdeadbeefu);
  // EXPECT, because ASSERT cannot be used in a function that returns a value. After a wrong status
  // the caller still compares whatever is in Out.
  EXPECT_EQ(EvaluateBuiltIn(Number, Views.data(), uint32_t(Views.size()), Result, Out.data()),
            Expected)
      << Number;
  return Out;
}

TEST(BuiltInFoldingTest, FloatFunctions) {
  // radians uses the single-precision constant, not pi / 180.
  EXPECT_EQ(evaluate(bifn::Radians, {fl({180.0f})}, GTS_Float)[0], bw(180.0f * 0.017453292f));
  EXPECT_EQ(evaluate(bifn::Degrees, {fl({1.0f})}, GTS_Float)[0], bw(57.295776f));
  // Adding 0.5 to 0.49999997f in single precision gives 1.0, so rounding by floor(x + 0.5) would
  // fail the first row. The rows of 3e10 and 1e20 do not fit a 32-bit integer and fail if the
  // value passes through one. Fract takes the floor: -1.25 - (-2) = 0.75.
  struct Case {
    bifn::Function Number;
    float X;
    float Expected;
  } Cases[] = {
      // round: halves away from zero, and 0.49999997 is no half.
      {bifn::Round, 0.49999997f, 0.0f},
      {bifn::Round, 2.5f, 3.0f},
      {bifn::Round, -2.5f, -3.0f},
      {bifn::RoundEven, 2.5f, 2.0f},
      {bifn::RoundEven, 3.5f, 4.0f},
      {bifn::RoundEven, -2.5f, -2.0f},
      {bifn::RoundEven, 2.4f, 2.0f},
      {bifn::Trunc, -1.9f, -1.0f},
      // Magnitudes beyond 2^31 stay themselves.
      {bifn::Trunc, 3e10f, 3e10f},
      {bifn::Round, -3e10f, -3e10f},
      {bifn::RoundEven, 1e20f, 1e20f},
      {bifn::Fract, -1.25f, 0.75f},
      {bifn::Sign, -3.0f, -1.0f},
      {bifn::Sign, 0.0f, 0.0f},
      {bifn::Sqrt, 4.0f, 2.0f},
      {bifn::InverseSqrt, 4.0f, 0.5f},
      {bifn::Exp2, 3.0f, 8.0f},
      {bifn::Log2, 8.0f, 3.0f},
  };
  // Compared as floats, so a -0.0 result would pass where 0.0 is expected. A NaN row would fail
  // against itself, which is why NaN is tested apart from the table.
  for (const Case &C : Cases)
    EXPECT_EQ(bf(evaluate(C.Number, {fl({C.X})}, GTS_Float)[0]), C.Expected)
        << C.Number << " " << C.X;
  EXPECT_TRUE(std::isnan(bf(evaluate(bifn::Trunc, {fl({NAN})}, GTS_Float)[0])));
  // NaN is neither above nor below zero, and the expected sign is +0.0 to the bit.
  EXPECT_EQ(evaluate(bifn::Sign, {fl({NAN})}, GTS_Float)[0], bw(0.0f));
  // Scalar arguments broadcast over the vector ones.
  EXPECT_EQ(evaluate(bifn::Clamp, {fl({-1.0f, 0.5f, 2.0f}), fl({0.0f}), fl({1.0f})}, GTS_Float + 2),
            (std::vector<uint32_t>{bw(0.0f), bw(0.5f), bw(1.0f)}));
  // The scalar edge 0.5 serves both components: 0.2 lies below it and gives 0, 0.7 does not and
  // gives 1.
  EXPECT_EQ(evaluate(bifn::Step, {fl({0.5f}), fl({0.2f, 0.7f})}, GTS_Float + 1),
            (std::vector<uint32_t>{bw(0.0f), bw(1.0f)}));
  // 1 * 4 + 2 * 5 + 3 * 6 = 32, exact in single precision.
  EXPECT_EQ(evaluate(bifn::Dot, {fl({1, 2, 3}), fl({4, 5, 6})}, GTS_Float)[0], bw(32.0f));
  EXPECT_EQ(evaluate(bifn::Length, {fl({3, 4})}, GTS_Float)[0], bw(5.0f));
  EXPECT_EQ(evaluate(bifn::Cross, {fl({1, 0, 0}), fl({0, 1, 0})}, GTS_Float + 2),
            (std::vector<uint32_t>{bw(0.0f), bw(0.0f), bw(1.0f)}));
  // Needs a signed comparison: read as unsigned, -3 is 0xfffffffd and would win over 0.
  EXPECT_EQ(evaluate(bifn::Max, {in({-3, 5}), in({0})}, GTS_Int + 1),
            (std::vector<uint32_t>{0, 5}));
  // The reverse case: read as signed, 0xffffffff is -1 and would be the smaller one.
  EXPECT_EQ(evaluate(bifn::Min, {un({0xffffffffu}), un({1})}, GTS_Uint)[0], 1u);
  // The positive value does not fit an int32_t and negating it there is undefined, so the expected
  // result is the wrapped one, the argument itself.
  EXPECT_EQ(evaluate(bifn::Abs, {in({INT32_MIN})}, GTS_Int)[0], uint32_t(INT32_MIN));
}

TEST(BuiltInFoldingTest, PackingAndHalves) {
  // The first component goes to the low half. -1.0 becomes -32767, or 0x8001, and the uint16_t
  // cast keeps its sign bits out of the high half.
  EXPECT_EQ(evaluate(bifn::PackSnorm2x16, {fl({-1.0f, 1.0f})}, GTS_Uint)[0],
            (uint32_t(uint16_t(-32767)) | (32767u << 16)));
  EXPECT_EQ(evaluate(bifn::PackUnorm2x16, {fl({0.0f, 2.0f})}, GTS_Uint)[0], 0xffff0000u);
  // From the low byte up: 1.0 gives 0xff, 0.0 gives 0, 0.5 * 255 = 127.5 rounds up to 0x80, and
  // -1.0 is clamped to 0.
  EXPECT_EQ(evaluate(bifn::PackUnorm4x8, {fl({1.0f, 0.0f, 0.5f, -1.0f})}, GTS_Uint)[0],
            0x008000ffu);
  // NaN packs as 0, and 0.5 * 32767 = 16383.5 rounds up to 16384 in the high half.
  EXPECT_EQ(evaluate(bifn::PackSnorm2x16, {fl({NAN, 0.5f})}, GTS_Uint)[0], 16384u << 16);
  // The low half 0x8001 is -32767 and gives exactly -1. The high half 0x8000 is -32768, whose
  // quotient lies just below -1 and has to be clamped.
  std::vector<uint32_t> Unpacked =
      evaluate(bifn::UnpackSnorm2x16, {un({0x80008001u})}, GTS_Float + 1);
  EXPECT_EQ(bf(Unpacked[0]), -1.0f);
  EXPECT_EQ(bf(Unpacked[1]), -1.0f);
  // Limits of the half format: 65504 is the largest finite value, 6.1035156e-05 (2^-14) the
  // smallest normal and 5.9604645e-08 (2^-24) the smallest subnormal. 1e6 overflows to infinity
  // and 1e-10 underflows to zero.
  struct Case {
    float Value;
    uint32_t Half;
  } Halves[] = {
      {0.0f, 0},          {-0.0f, 0x8000},    {1.0f, 0x3c00},           {-2.0f, 0xc000},
      {65504.0f, 0x7bff}, {1e6f, 0x7c00},     {6.1035156e-05f, 0x0400}, {5.9604645e-08f, 0x0001},
      {1e-10f, 0},        {INFINITY, 0x7c00},
  };
  for (const Case &C : Halves) {
    // The second component is 0.0 and packs to a zero high half, so the whole word equals the
    // expected half.
    EXPECT_EQ(evaluate(bifn::PackHalf2x16, {fl({C.Value, 0.0f})}, GTS_Uint)[0], C.Half) << C.Value;
    // Values a half holds come back unchanged.
    if (C.Value != 1e6f && C.Value != 1e-10f) {
      // A comparison of bits, so -0.0 has to keep its sign. The two values skipped come back as
      // infinity and zero.
      EXPECT_EQ(evaluate(bifn::UnpackHalf2x16, {un({C.Half})}, GTS_Float + 1)[0], bw(C.Value))
          << C.Value;
    }
  }
}

TEST(BuiltInFoldingTest, ColourSpaceConversions) {
  // Full-range white is Y = 1 with neutral chroma, and back.
  Arg White = fl({1.0f, 1.0f, 1.0f});
  std::vector<uint32_t> Yuv =
      evaluate(bifn::RgbToYuv, {White, {GTS_YuvCscStandard, {1}}}, GTS_Float + 2);
  EXPECT_NEAR(bf(Yuv[0]), 1.0f, 1e-6f);
  EXPECT_NEAR(bf(Yuv[1]), 512.0f / 1023.0f, 1e-6f);
  EXPECT_NEAR(bf(Yuv[2]), 512.0f / 1023.0f, 1e-6f);
  Arg Back = {GTS_Float + 2, Yuv};
  // The wider tolerance covers the rounding of both conversions, since Yuv is fed back as
  // computed.
  for (uint32_t Word : evaluate(bifn::YuvToRgb, {Back, {GTS_YuvCscStandard, {1}}}, GTS_Float + 2))
    EXPECT_NEAR(bf(Word), 1.0f, 1e-5f);
  // Narrow-range black: luma 64/1023.
  std::vector<uint32_t> Black =
      evaluate(bifn::RgbToYuv, {fl({0.0f, 0.0f, 0.0f}), {GTS_YuvCscStandard, {2}}}, GTS_Float + 2);
  // With a black input the matrix products vanish and only the offset is left, so the value can be
  // compared exactly.
  EXPECT_EQ(bf(Black[0]), 0.0625610948f);
  // An unknown standard leaves zero.
  EXPECT_EQ(evaluate(bifn::YuvToRgb, {White, {GTS_YuvCscStandard, {5}}}, GTS_Float + 2),
            (std::vector<uint32_t>{0, 0, 0}));
  YuvCoefficients C;
  // 0.0f also equals -0.0f, so the sign is checked separately on C, which the call has filled.
  // These table codes are not the standard words used above: word 2 gives a luma offset of
  // 64/1023, code 8 a zero one.
  EXPECT_EQ(GetYuvToRgbCoefficients(&C, 8)->offset[0], 0.0f);
  EXPECT_TRUE(std::signbit(C.offset[0]));
  EXPECT_EQ(GetYuvToRgbCoefficients(&C, 3)->column2[0], 1.79801381f);
}

// Each YUV-to-RGB table undoes its RGB-to-YUV table (codes 1 and 7, 2 and
// 8, 3 and 9): the composed matrix is the identity and the composed offset
// zero, which catches a mistyped coefficient anywhere in the tables.
TEST(BuiltInFoldingTest, YuvTablesInvertEachOther) {
  for (uint32_t Code = 1; Code <= 3; ++Code) {
    YuvCoefficients ToRgb, ToYuv;
    GetYuvToRgbCoefficients(&ToRgb, Code);
    GetYuvToRgbCoefficients(&ToYuv, Code + 6);
    // Treats the three columns and the offset as one matrix of 3 rows and 4 columns, in double so
    // that the sums add no single-precision rounding of their own.
    auto At = [](const YuvCoefficients &C, int Row, int Column) {
      const float *Columns[] = {C.column0, C.column1, C.column2, C.offset};
      return double(Columns[Column][Row]);
    };
    for (int Row = 0; Row < 3; ++Row) {
      for (int Column = 0; Column < 4; ++Column) {
        // ToRgb * (ToYuv * v + o2) + o1 has the offset ToRgb * o2 + o1, so only the last column
        // starts from ToRgb's own offset.
        double Sum = Column == 3 ? At(ToRgb, Row, 3) : 0.0;
        for (int K = 0; K < 3; ++K)
          Sum += At(ToRgb, Row, K) * At(ToYuv, K, Column);
        EXPECT_NEAR(Sum, Column == Row ? 1.0 : 0.0, 2e-6) << Code << " " << Row << " " << Column;
      }
    }
  }
  // Codes without a table give the first.
  YuvCoefficients First, Other;
  GetYuvToRgbCoefficients(&First, 1);
  // memcmp compares bits, so the sign of a zero coefficient counts as well.
  for (uint32_t Code : {0u, 4u, 6u, 10u, 0xffffffffu})
    EXPECT_EQ(std::memcmp(GetYuvToRgbCoefficients(&Other, Code), &First, sizeof(First)), 0) << Code;
}

// sRGB encoding and decoding: the linear piece below each threshold, the
// power piece above, the fourth component copied; decoding undoes encoding.
TEST(BuiltInFoldingTest, GammaCurves) {
  std::vector<uint32_t> Encoded =
      evaluate(bifn::GammaComp, {fl({0.002f, 0.5f, 1.0f, 0.3f})}, GTS_Float + 3);
  EXPECT_EQ(bf(Encoded[0]), 0.002f * 12.92f);
  // The expected value repeats the steps in their precision: 1 / 2.4 rounded to float, the power
  // in double, then rounded to float and put through one fma. Another order could differ in the
  // last bit.
  EXPECT_EQ(bf(Encoded[1]), std::fma(1.055f, float(std::pow(0.5, double(1.0f / 2.4f))), -0.055f));
  EXPECT_NEAR(bf(Encoded[2]), 1.0f, 1e-6f);
  EXPECT_EQ(bf(Encoded[3]), 0.3f);
  std::vector<uint32_t> Decoded =
      evaluate(bifn::GammaExp, {fl({0.04f, 0.5f, 1.0f, 0.7f})}, GTS_Float + 3);
  EXPECT_EQ(bf(Decoded[0]), 0.04f / 12.92f);
  // Here the base is computed in single precision while the exponent 2.4 is a double, unlike the
  // rounded 1 / 2.4 of the encoding.
  EXPECT_EQ(bf(Decoded[1]), float(std::pow(double((0.5f + 0.055f) / 1.055f), 2.4)));
  EXPECT_NEAR(bf(Decoded[2]), 1.0f, 1e-6f);
  EXPECT_EQ(bf(Decoded[3]), 0.7f);
  // The values lie on both sides of the encoding threshold near 0.0031308. The tolerance has an
  // absolute part for inputs near zero and a relative one for the rest.
  for (float X : {0.0f, 0.001f, 0.0031308f, 0.0032f, 0.04045f, 0.2f, 0.73f, 1.0f}) {
    float There = bf(evaluate(bifn::GammaComp, {fl({X, 0.0f, 0.0f, 0.0f})}, GTS_Float + 3)[0]);
    float Back = bf(evaluate(bifn::GammaExp, {fl({There, 0.0f, 0.0f, 0.0f})}, GTS_Float + 3)[0]);
    EXPECT_NEAR(Back, X, 2e-6f + X * 1e-5f) << X;
  }
}

// The remaining rows of the table: tests of floats, derivatives of
// constants, bit copies and the 8-bit and double packings.
TEST(BuiltInFoldingTest, ClassesCopiesAndPackings) {
  // Bool results are words of 0 or 1, and a NaN counts whatever its sign bit.
  EXPECT_EQ(evaluate(bifn::IsNan, {fl({NAN, 1.0f, INFINITY, -NAN})}, GTS_Bool + 3),
            (std::vector<uint32_t>{1, 0, 0, 1}));
  EXPECT_EQ(evaluate(bifn::IsInf, {fl({NAN, -INFINITY, INFINITY, 3e38f})}, GTS_Bool + 3),
            (std::vector<uint32_t>{0, 1, 1, 0}));
  for (bifn::Function Derivative : {bifn::DFdx, bifn::DFdy, bifn::Fwidth})
    EXPECT_EQ(evaluate(Derivative, {fl({2.5f, -1.0f})}, GTS_Float + 1),
              (std::vector<uint32_t>{0, 0}))
        << Derivative;
  EXPECT_EQ(evaluate(bifn::FloatBitsToInt, {fl({-2.0f})}, GTS_Int)[0], bw(-2.0f));
  EXPECT_EQ(evaluate(bifn::FloatBitsToUint, {fl({-0.0f, 1.0f})}, GTS_Uint + 1),
            (std::vector<uint32_t>{0x80000000u, 0x3f800000u}));
  EXPECT_EQ(evaluate(bifn::IntBitsToFloat, {in({0x40490fdb})}, GTS_Float)[0], 0x40490fdbu);
  // A NaN with a payload: the word must be copied as it stands, so the check compares words and
  // not floats.
  EXPECT_EQ(evaluate(bifn::UintBitsToFloat, {un({0x7fc00001u})}, GTS_Float)[0], 0x7fc00001u);
  // The first word is the double's low half.
  const uint32_t Halves[2] = {0x11223344u, 0x3ff00000u};
  BuiltInArgument Pair = {GTS_Uint + 1, Halves};
  uint32_t Double[2] = {};
  ASSERT_EQ(EvaluateBuiltIn(bifn::PackDouble2x32, &Pair, 1, GTS_Double, Double),
            BuiltInFold::Folded);
  EXPECT_EQ(Double[0], Halves[0]);
  EXPECT_EQ(Double[1], Halves[1]);
  Arg One = {GTS_Double, {0u, 0x3ff00000u}};
  EXPECT_EQ(evaluate(bifn::UnpackDouble2x32, {One}, GTS_Uint + 1),
            (std::vector<uint32_t>{0u, 0x3ff00000u}));
  // 127, -127 (0x81), 63.5 rounded to 64 (0x40), and -2.0 clamped to -1.0, which is 0x81 again,
  // from the low byte up.
  EXPECT_EQ(evaluate(bifn::PackSnorm4x8, {fl({1.0f, -1.0f, 0.5f, -2.0f})}, GTS_Uint)[0],
            0x8140817fu);
  EXPECT_EQ(evaluate(bifn::PackUnorm4x8, {fl({0.5f, 2.0f, -1.0f, 1.0f / 255.0f})}, GTS_Uint)[0],
            0x0100ff80u);
  std::vector<uint32_t> Snorm = evaluate(bifn::UnpackSnorm4x8, {un({0x8081007fu})}, GTS_Float + 3);
  EXPECT_EQ(bf(Snorm[0]), 1.0f);
  EXPECT_EQ(bf(Snorm[1]), 0.0f);
  EXPECT_EQ(bf(Snorm[2]), -1.0f);
  EXPECT_EQ(bf(Snorm[3]), -1.0f); // -128 / 127 clamps to -1
  // The bytes are unsigned here: 0x80 is 128, not -128.
  std::vector<uint32_t> Unorm = evaluate(bifn::UnpackUnorm4x8, {un({0xff00807fu})}, GTS_Float + 3);
  EXPECT_EQ(bf(Unorm[0]), 127.0f / 255.0f);
  EXPECT_EQ(bf(Unorm[1]), 128.0f / 255.0f);
  EXPECT_EQ(bf(Unorm[2]), 0.0f);
  EXPECT_EQ(bf(Unorm[3]), 1.0f);
  std::vector<uint32_t> Unorm16 =
      evaluate(bifn::UnpackUnorm2x16, {un({0xffff8000u})}, GTS_Float + 1);
  EXPECT_EQ(bf(Unorm16[0]), 32768.0f / 65535.0f);
  EXPECT_EQ(bf(Unorm16[1]), 1.0f);
}

TEST(BuiltInFoldingTest, GeometryAndMatrices) {
  // Comparing as floats lets a -0.0 pass for 0.0, which the zero entries of an inverse may turn
  // out to be.
  auto Floats = [](std::vector<uint32_t> W) {
    std::vector<float> F;
    for (uint32_t X : W)
      F.push_back(bf(X));
    return F;
  };
  // Type codes with the column count first: Mat2x3 has two columns of three rows. Matrix words run
  // column by column.
  const uint32_t Mat2 = 31, Mat3 = 35, Mat4 = 39, Mat2x3 = 32, Mat3x2 = 34;
  // I - 2 * dot(N, I) * N with dot = -1 gives (1, -1) + (0, 2).
  EXPECT_EQ(Floats(evaluate(bifn::Reflect, {fl({1, -1}), fl({0, 1})}, GTS_Float + 1)),
            (std::vector<float>{1, 1}));
  // Beyond the critical angle refract gives a zero vector.
  EXPECT_EQ(
      Floats(evaluate(bifn::Refract, {fl({1, -0.1f}), fl({0, 1}), fl({1.5f})}, GTS_Float + 1)),
      (std::vector<float>{0, 0}));
  // Here 1 - eta * eta * (1 - dot * dot) is 1 and the ray goes straight through. In the case above
  // it is 1 - 2.25 * 0.99, which is negative.
  EXPECT_EQ(Floats(evaluate(bifn::Refract, {fl({0, -1}), fl({0, 1}), fl({0.5f})}, GTS_Float + 1)),
            (std::vector<float>{0, -1}));
  // dot(Nref, I) is -1, below zero, so N comes back unflipped.
  EXPECT_EQ(
      Floats(evaluate(bifn::FaceForward, {fl({1, 2}), fl({0, -1}), fl({0, 1})}, GTS_Float + 1)),
      (std::vector<float>{1, 2}));
  Arg M2 = {Mat2, {bw(1), bw(2), bw(3), bw(4)}};
  EXPECT_EQ(Floats(evaluate(bifn::Determinant, {M2}, GTS_Float)), (std::vector<float>{-2}));
  // The determinant is 1 * 4 - 3 * 2 = -2, and the adjugate (4, -2, -3, 1) divided by it gives
  // these words.
  EXPECT_EQ(Floats(evaluate(bifn::Inverse, {M2}, Mat2)), (std::vector<float>{-2, 1, 1.5f, -0.5f}));
  EXPECT_EQ(Floats(evaluate(bifn::Transpose, {{Mat2x3, {bw(1), bw(2), bw(3), bw(4), bw(5), bw(6)}}},
                            Mat3x2)),
            (std::vector<float>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(Floats(evaluate(bifn::OuterProduct, {fl({1, 2, 3}), fl({4, 5})}, Mat2x3)),
            (std::vector<float>{4, 8, 12, 5, 10, 15}));
  // Component by component; the algebraic product would be 7, 10, 15, 22.
  EXPECT_EQ(Floats(evaluate(bifn::MatrixCompMult, {M2, M2}, Mat2)),
            (std::vector<float>{1, 4, 9, 16}));
  // Powers of two, whose reciprocals are exact and can be compared with ==.
  Arg M3 = {Mat3, {bw(2), 0, 0, 0, bw(4), 0, 0, 0, bw(8)}};
  EXPECT_EQ(Floats(evaluate(bifn::Inverse, {M3}, Mat3)),
            (std::vector<float>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}));
  // A translation by 5 along x undoes by -5.
  Arg M4 = {Mat4, {bw(1), 0, 0, 0, 0, bw(1), 0, 0, 0, 0, bw(1), 0, bw(5), 0, 0, bw(1)}};
  EXPECT_EQ(Floats(evaluate(bifn::Inverse, {M4}, Mat4)),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1}));
}

TEST(BuiltInFoldingTest, BitOperationsStayDefined) {
  // A signed extract extends the top bit of the field: 0xf in four bits gives -1. A count of 32
  // takes the whole word, where a plain shift by 32 would be undefined. Signed findMSB looks for
  // the highest bit that differs from the sign, so -1 has none and -2 gives bit 0.
  struct Case {
    bifn::Function Number;
    std::vector<Arg> Args;
    uint32_t Result, Expected;
  } Cases[] = {
      {bifn::BitfieldExtract, {un({0xabcd1234u}), in({8}), in({8})}, GTS_Uint, 0x12u},
      {bifn::BitfieldExtract, {in({0x0000f000}), in({12}), in({4})}, GTS_Int, 0xffffffffu},
      {bifn::BitfieldExtract, {in({0x1234}), in({0}), in({0})}, GTS_Int, 0},
      {bifn::BitfieldExtract, {un({0x1234u}), in({0}), in({32})}, GTS_Uint, 0x1234u},
      {bifn::BitfieldInsert, {un({0xffffffffu}), un({0}), in({4}), in({8})}, GTS_Uint, 0xfffff00fu},
      {bifn::BitfieldInsert, {un({1u}), un({7u}), in({0}), in({32})}, GTS_Uint, 7u},
      {bifn::BitfieldReverse, {un({1u})}, GTS_Uint, 0x80000000u},
      {bifn::BitCount, {in({-1})}, GTS_Int, 32},
      {bifn::FindLSB, {un({0})}, GTS_Int, 0xffffffffu},
      {bifn::FindLSB, {un({8})}, GTS_Int, 3},
      {bifn::FindMSBSigned, {in({-1})}, GTS_Int, 0xffffffffu},
      {bifn::FindMSBSigned, {in({-2})}, GTS_Int, 0},
      {bifn::FindMSBUnsigned, {un({0x80000000u})}, GTS_Int, 31},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(evaluate(C.Number, C.Args, C.Result)[0], C.Expected) << C.Number;
  // Negative or too large offsets and counts: any value, no undefined shift.
  const int32_t Odd[][2] = {{-1, 4}, {4, -1}, {30, 8}, {33, 0}, {0, 33}, {INT32_MIN, INT32_MIN}};
  // The results are dropped; evaluate still checks that the call is folded, and a sanitizer build
  // reports an undefined shift or an overflowing sum such as INT32_MIN + INT32_MIN.
  for (const auto &P : Odd) {
    evaluate(bifn::BitfieldExtract, {in({0x1234}), in({P[0]}), in({P[1]})}, GTS_Int);
    evaluate(bifn::BitfieldInsert, {in({0x1234}), in({1}), in({P[0]}), in({P[1]})}, GTS_Int);
  }
  // Unknown numbers are refused; double-based calls without a double
  // rule stay run-time code.
  evaluate(static_cast<bifn::Function>(500), {fl({1.0f})}, GTS_Float, BuiltInFold::Unknown);
  evaluate(bifn::Sin, {{GTS_Double, {0, 0}}}, GTS_Double, BuiltInFold::NotFolded);
}

} // namespace
} // namespace pxc
