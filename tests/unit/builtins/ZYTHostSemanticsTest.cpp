// The host meaning of the target intrinsics and pseudo-calls, against
// values worked out by hand (and, for the rounded float operations, MPFR).
#include "ZYTHostSemantics.h"

#include "MpfrReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pxc::zythost;
using pxc::jit::FloatFormat;
using pxc::jit::MpReal;

namespace {

// Gives the bit pattern of V in the low bytes of a 64-bit word, on a little-endian host, with
// zeros above, so a float can be compared with a 32-bit literal. T may be at most eight bytes
// wide.
template <typename T> uint64_t bits(T V) {
  uint64_t B = 0;
  std::memcpy(&B, &V, sizeof V);
  return B;
}

TEST(ZYTHostSemantics, IntegerRows) {
  constexpr int32_t IMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t LMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t LMax = std::numeric_limits<int64_t>::max();
  struct Row {
    const char *what;
    // Results of all widths are widened to 64 bits. Signed ones are first cast to the unsigned
    // type of their own width, because an int32_t of -1 would otherwise sign-extend to 64 ones and
    // not equal 0xFFFFFFFF.
    uint64_t got, expected;
  };
  // Some rows worked through: min + min for i32 is -2^32, whose high word is -1. The all-ones u32
  // multiply-add is (2^32 - 1)^2 + (2^32 - 1) = (2^32 - 1) * 2^32, so the high word is all ones
  // and the low word 0. For i8, -100 * 2 = -200 stops at -128, which is 0x80. A rotation by -1
  // counts as 31 modulo 32.
  const Row Rows[] = {
      // Top bit index; 0 gives all ones, so width - 1 - ftb is the width.
      {"ftb u32 0", ftb<uint32_t>(0), 0xFFFFFFFF},
      {"ftb u32 1", ftb<uint32_t>(1), 0},
      {"ftb u32 top", ftb<uint32_t>(0x80000000), 31},
      {"ftb i16 -1", uint16_t(ftb<int16_t>(-1)), 15},
      {"ftb u8 0", ftb<uint8_t>(0), 0xFF},
      {"ftb u64 bit 40", ftb<uint64_t>(uint64_t(1) << 40), 40},
      {"clz u32 0", uint32_t(31 - ftb<uint32_t>(0)), 32},
      // High and low words of the exact double-width sum.
      {"addh i32 -1 + 0", uint32_t(addh<int32_t>(-1, 0)), 0xFFFFFFFF},
      {"addh i32 max + 1", uint32_t(addh<int32_t>(0x7FFFFFFF, 1)), 0},
      {"addh i32 min + min", uint32_t(addh<int32_t>(IMin, IMin)), 0xFFFFFFFF},
      {"addh u32 carry", addh<uint32_t>(0xFFFFFFFF, 1), 1},
      {"addh u8 carry", addh<uint8_t>(0xFF, 0xFF), 1},
      {"addl i32 max + 1", uint32_t(addl<int32_t>(0x7FFFFFFF, 1)), 0x80000000},
      {"usubl u32 1 - 2", usubl<uint32_t>(1, 2), 0xFFFFFFFF},
      // High word of the product, sign-extended for the signed forms.
      {"mulh i32 -2 * 3", uint32_t(mulh<int32_t>(-2, 3)), 0xFFFFFFFF},
      {"mulh u32 max * max", mulh<uint32_t>(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFE},
      {"mulh i64 min * min", uint64_t(mulh<int64_t>(LMin, LMin)), uint64_t(1) << 62},
      {"mulh u64 max * 2", mulh<uint64_t>(~uint64_t(0), 2), 1},
      {"mulh u16", mulh<uint16_t>(0xFFFF, 0xFFFF), 0xFFFE},
      {"mull u32 max * max", mull<uint32_t>(0xFFFFFFFF, 0xFFFFFFFF), 1},
      // x * y + z at double width.
      {"madh u32 all ones", madh<uint32_t>(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFF},
      {"madl u32 all ones", madl<uint32_t>(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0},
      {"madh i32 -1 * 1 + 0", uint32_t(madh<int32_t>(-1, 1, 0)), 0xFFFFFFFF},
      {"madh i64 max", uint64_t(madh<int64_t>(LMax, LMax, LMax)), 0x3FFFFFFFFFFFFFFF},
      // Saturation to the type's range.
      {"madsat i8 high", uint8_t(madsat<int8_t>(100, 2, 0)), 0x7F},
      {"madsat i8 low", uint8_t(madsat<int8_t>(-100, 2, 0)), 0x80},
      {"madsat i8 inside", uint8_t(madsat<int8_t>(-10, 3, 5)), uint8_t(-25)},
      {"madsat u8 high", madsat<uint8_t>(16, 16, 0), 0xFF},
      {"madsat u8 exact top", madsat<uint8_t>(15, 17, 0), 0xFF},
      {"madsat u8 addend", madsat<uint8_t>(0, 0, 7), 7},
      {"madsat i16 low", uint16_t(madsat<int16_t>(-1, 1, -32768)), 0x8000},
      {"madsat i64 high", uint64_t(madsat<int64_t>(LMax, 2, 0)), uint64_t(LMax)},
      {"madsat u64 high", madsat<uint64_t>(~uint64_t(0), 1, 1), ~uint64_t(0)},
      // Rotation left modulo the width.
      {"rotate u32 by 1", rotate<uint32_t>(0x80000001, 1), 3},
      {"rotate u32 by 33", rotate<uint32_t>(1, 33), 2},
      {"rotate i32 by -1", uint32_t(rotate<int32_t>(1, -1)), 0x80000000},
      {"rotate u8 by 4", rotate<uint8_t>(0x81, 4), 0x18},
      {"rotate u16 by 16", rotate<uint16_t>(1, 16), 1},
      {"rotate u64 by 0", rotate<uint64_t>(5, 64), 5},
      // Unsigned bounds whatever the type says.
      {"umax i32", uint32_t(umax<int32_t>(-1, 1)), 0xFFFFFFFF},
      {"umin i32", uint32_t(umin<int32_t>(-1, 1)), 1},
      {"abs min", uint32_t(vemAbs<int32_t>(IMin)), 0x80000000},
      {"abs -5", uint32_t(vemAbs<int32_t>(-5)), 5},
      // Packed unsigned bytes: 128·128 in every lane, plus the accumulator.
      {"dotU8 0x80 lanes", dotU8(0x80808080, 0x80808080, 0), 65536},
      {"dotU8 lanes apart", dotU8(0x04030201, 0x01010101, 10), 20},
      {"dotU8 wraps", dotU8(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 4u * 255 * 255 - 1},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(R.got, R.expected) << R.what;
}

TEST(ZYTHostSemantics, HalfConversions) {
  struct Row {
    double value;
    HalfRounding mode;
    uint16_t expected;
  };
  const double Inf = std::numeric_limits<double>::infinity();
  // Near the top of the range half values lie 32 apart, so 65520 is midway between 65504 and
  // 65536: 65519 goes down, 65520 overflows. In units of 2^-24, 1e-6 is about 16.8, giving 17
  // (0x11) to nearest and 16 (0x10) toward zero. 2047 * 2^-25 is 1023.5 such units, a tie that
  // goes to the even 1024, the smallest normal. 1 + 3 * 2^-11 is one and a half steps above 1, so
  // it ties to 0x3C02.
  const Row Rows[] = {
      {1.0, HalfRounding::NearestEven, 0x3C00},
      {-1.5, HalfRounding::TowardZero, 0xBE00},
      {65504.0, HalfRounding::NearestEven, 0x7BFF},
      {65519.0, HalfRounding::NearestEven, 0x7BFF},
      {65520.0, HalfRounding::NearestEven, 0x7C00}, // the tie rounds to even: infinity
      {70000.0, HalfRounding::NearestEven, 0x7C00},
      {70000.0, HalfRounding::TowardZero, 0x7BFF},
      {-Inf, HalfRounding::TowardZero, 0xFC00},
      {-0.0, HalfRounding::NearestEven, 0x8000},
      // Subnormals: 2^-24 is the smallest; half of it ties to zero.
      {std::ldexp(1.0, -24), HalfRounding::NearestEven, 0x0001},
      {std::ldexp(1.0, -25), HalfRounding::NearestEven, 0x0000},
      {std::ldexp(3.0, -26), HalfRounding::NearestEven, 0x0001},
      {1e-6, HalfRounding::NearestEven, 0x0011},
      {1e-6, HalfRounding::TowardZero, 0x0010},
      {6.102e-05, HalfRounding::NearestEven, 0x0400},
      {std::ldexp(1023.0, -24), HalfRounding::NearestEven, 0x03FF},
      {std::ldexp(2047.0, -25), HalfRounding::NearestEven, 0x0400}, // rounds up into the normals
      {1.0 + std::ldexp(1.0, -11), HalfRounding::NearestEven, 0x3C00},
      {1.0 + std::ldexp(3.0, -11), HalfRounding::NearestEven, 0x3C02},
      {1.0 + std::ldexp(3.0, -11), HalfRounding::TowardZero, 0x3C01},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(doubleToHalf(R.value, R.mode).Bits, R.expected) << R.value;
  // A tie is decided by the remainder below it.
  EXPECT_EQ(doubleToHalf(1.0 + std::ldexp(1.0, -11), HalfRounding::NearestEven, 1e-30).Bits,
            0x3C01);
  // The mask keeps the exponent bits and the top fraction bit, so a quiet NaN of either sign and
  // with other payload bits passes.
  EXPECT_EQ(doubleToHalf(std::nan("")).Bits & 0x7E00, 0x7E00);

  // A double holds every half value exactly, so widening involves no rounding and exact equality
  // is the right check.
  EXPECT_EQ(halfToDouble(Half{0x0001}), std::ldexp(1.0, -24));
  EXPECT_EQ(halfToDouble(Half{0x7BFF}), 65504.0);
  EXPECT_EQ(halfToDouble(Half{0xFC00}), -Inf);
  EXPECT_TRUE(std::isnan(halfToDouble(Half{0x7E00})));
  // packToHalf: flag 0 to nearest even, anything else toward zero.
  EXPECT_EQ(packToHalf(70000.0f, 0).Bits, 0x7C00);
  EXPECT_EQ(packToHalf(70000.0f, 1).Bits, 0x7BFF);
  EXPECT_EQ(packToHalf(1e-6f, 0).Bits, 0x0011);
  EXPECT_EQ(packToHalf(1e-6f, 1).Bits, 0x0010);
}

TEST(ZYTHostSemantics, RoundedFloatRows) {
  // The exact 1/3 lies between two neighbours in each format: the float result is the upper one,
  // ending in B, and the half result below is the lower one, 0x3555.
  EXPECT_EQ(bits(recip(3.0f)), 0x3EAAAAABu);
  EXPECT_EQ(recip(Half{0x4200}).Bits, 0x3555); // 1/3
  EXPECT_EQ(rsqrt(4.0f), 0.5f);
  EXPECT_EQ(bits(rsqrt(2.0)), 0x3FE6A09E667F3BCDu);
  EXPECT_EQ(rsqrt(0.0), std::numeric_limits<double>::infinity());
  // A NaN compares unequal even to itself, so it needs isnan rather than EXPECT_EQ.
  EXPECT_TRUE(std::isnan(rsqrt(-1.0f)));
  // The third operand weighs the first one: 2 * 0.25 + 4 * 0.75 = 3.5. With the weights swapped
  // the answer would be 2.5.
  EXPECT_EQ(lrp(2.0f, 4.0f, 0.25f), 3.5f);
  EXPECT_EQ(lrp(Half{0x4000}, Half{0x4400}, Half{0x3800}).Bits, 0x4200); // 2·½ + 4·½ = 3

  // Cancellation a float sum would lose: 1e16 + 1 - 1e16.
  const float A[] = {1e8f, 1.0f, -1e8f}, B[] = {1e8f, 1.0f, 1e8f};
  // Adding left to right in double would fail too: 1e16 + 1 rounds back to 1e16 and the sum ends
  // at 0. The double case below has products of 1e40, where keeping the 1 takes about 133
  // significant bits.
  EXPECT_EQ(dot(A, B, 3), 1.0f);
  const double C[] = {1e20, 1.0, -1e20};
  const double D[] = {1e20, 1.0, 1e20};
  EXPECT_EQ(dot(C, D, 3), 1.0);
  const Half H[] = {Half{0x3C00}, Half{0x4000}}; // 1, 2
  EXPECT_EQ(dot(H, H, 2).Bits, 0x4500);          // 5

  // The x axis crossed with the y axis gives the z axis. Out starts at 9 so that an unwritten lane
  // would show, and the 7s in the fourth lane of the inputs must not reach the result, which has
  // to be 0 there.
  float X[4] = {1, 0, 0, 7}, Y[4] = {0, 1, 0, 7}, Out[4] = {9, 9, 9, 9};
  cross(X, Y, Out, 4);
  EXPECT_EQ(Out[0], 0.0f);
  EXPECT_EQ(Out[1], 0.0f);
  EXPECT_EQ(Out[2], 1.0f);
  EXPECT_EQ(Out[3], 0.0f);
}

// The rounded operations equal MPFR's once-rounded answers.
TEST(ZYTHostSemantics, RoundedOnceAgainstMpfr) {
  // The second row's dot product is dominated by 3.4e38 * -3.4e38, far outside float's range, so
  // overflow is compared as well. The third row mixes terms of very different size.
  const float Rows[][3] = {
      {1.0f, 1.0000001f, 0.1f}, {3.4e38f, -3.4e38f, 0.3f}, {1e-30f, 7e-31f, 0.999f},
      {0.1f, 0.2f, 0.7f},       {-5.5f, 1e7f, 1e-7f},      {1.17549435e-38f, 2.0f, 0.5f},
  };
  for (const auto &R : Rows) {
    MpReal a(R[0]), b(R[1]), t(R[2]);
    // The reference is computed in MpReal and brought to float by a single round() at the end.
    // Widening the float result to double is exact, so the two can be compared for equality.
    double Want = (a * t + b * (MpReal(1.0) - t)).round(FloatFormat::Float);
    EXPECT_EQ(double(lrp(R[0], R[1], R[2])), Want) << R[0] << " " << R[1] << " " << R[2];
    // W is V rotated by one place, so the products are a*t, b*a and t*b, and the reference sum
    // must use the same pairs. The double loop further down rotates the other way, giving a*b, b*t
    // and t*a.
    const float V[] = {R[0], R[1], R[2]}, W[] = {R[2], R[0], R[1]};
    double Dot = (a * t + b * a + t * b).round(FloatFormat::Float);
    EXPECT_EQ(double(dot(V, W, 3)), Dot) << R[0] << " " << R[1] << " " << R[2];
  }
  const double DRows[][3] = {{1.0, 1.0 + 1e-15, 0.1}, {1e300, -1e300, 0.3}, {0.1, 0.2, 0.3}};
  for (const auto &R : DRows) {
    MpReal a(R[0]), b(R[1]), t(R[2]);
    EXPECT_EQ(lrp(R[0], R[1], R[2]), (a * t + b * (MpReal(1.0) - t)).round(FloatFormat::Double));
    const double V[] = {R[0], R[1], R[2]}, W[] = {R[1], R[2], R[0]};
    EXPECT_EQ(dot(V, W, 3), (a * b + b * t + t * a).round(FloatFormat::Double));
  }
  for (double X : {2.0, 3.0, 0.1, 1e-310, 7.7e300}) {
    MpReal R;
    mpfr_rec_sqrt(R.get(), MpReal(X).get(), MPFR_RNDN);
    EXPECT_EQ(rsqrt(X), R.round(FloatFormat::Double)) << X;
    // The float call sees X after narrowing. For 1e-310 that is zero, whose result is infinity;
    // the reference, about 1e155, is beyond float's range and rounds to infinity as well.
    EXPECT_EQ(double(rsqrt(float(X))), R.round(FloatFormat::Float)) << X;
  }
}

// Many operands from a fixed sequence: every answer is MPFR's, rounded once.
TEST(ZYTHostSemantics, CorrectRoundingOverManyOperands) {
  // The start value is fixed and unsigned arithmetic wraps modulo 2^64, so each run draws the same
  // operands and a failure can be repeated. Adding, removing or reordering a draw changes all the
  // operands after it.
  uint64_t State = 0x9E3779B97F4A7C15u;
  auto Next = [&] {
    State = State * 6364136223846793005u + 1442695040888963407u;
    return State;
  };
  auto Real = [&](int Spread) {
    // The top 53 bits divided by 2^53 lie in [0, 1), so M lies in [-1, 1). The next draw scales it
    // by a power of two from -Spread to Spread; a Spread of 3 takes the draw modulo 7 and
    // subtracts 3.
    double M = double(Next() >> 11) / double(uint64_t(1) << 53) * 2 - 1;
    return std::ldexp(M, int(Next() % (2 * Spread + 1)) - Spread);
  };
  for (int I = 0; I < 2000; ++I) {
    // The shift leaves 31 bits, so the sign is clear, and the mask clears the lowest exponent bit.
    // The exponent can then never be all ones, which rules out infinities and NaNs but still lets
    // subnormals and zero through. The double below is made the same way.
    uint32_t FloatBits = uint32_t(Next() >> 33) & 0x7F7FFFFF;
    float F;
    std::memcpy(&F, &FloatBits, sizeof F);
    uint64_t DoubleBits = (Next() >> 1) & 0x7FEFFFFFFFFFFFFF;
    double D;
    std::memcpy(&D, &DoubleBits, sizeof D);
    for (double X : {double(F), D}) {
      // Zero has no finite reciprocal root; RoundedFloatRows covers it.
      if (X == 0.0)
        continue;
      MpReal R;
      mpfr_rec_sqrt(R.get(), MpReal(X).get(), MPFR_RNDN);
      // Finds out which of the two operands X is, since the loop has widened both to double, and
      // so which overload and rounding to check.
      if (X == double(F))
        ASSERT_EQ(double(rsqrt(F)), R.round(FloatFormat::Float)) << F;
      else
        ASSERT_EQ(rsqrt(D), R.round(FloatFormat::Double)) << D;
    }

    double A = Real(20), B = Real(3), T = Real(2);
    MpReal a(A), b(B), t(T);
    ASSERT_EQ(lrp(A, B, T), (a * t + b * (MpReal(1.0) - t)).round(FloatFormat::Double))
        << A << " " << B << " " << T;
    // The sum is A*B + B*T - T*A - A*B. X[3] holds A*B already rounded to double, so the first and
    // last terms cancel down to that rounding error, which an inexact accumulation could lose.
    const double X[4] = {A, B, T, A * B}, Y[4] = {B, T, -A, -1.0};
    MpReal Dot;
    for (unsigned K = 0; K < 4; ++K)
      Dot += MpReal(X[K]) * MpReal(Y[K]);
    ASSERT_EQ(dot(X, Y, 4), Dot.round(FloatFormat::Double)) << A << " " << B << " " << T;
    const float Xf[3] = {float(A), float(B), float(T)}, Yf[3] = {float(T), float(-A), float(B)};
    MpReal DotF;
    for (unsigned K = 0; K < 3; ++K)
      DotF += MpReal(Xf[K]) * MpReal(Yf[K]);
    ASSERT_EQ(double(dot(Xf, Yf, 3)), DotF.round(FloatFormat::Float));
    float C[3];
    cross(Xf, Yf, C, 3);
    // Checks the z component, x0*y1 - x1*y0, a difference of two products that must also be
    // rounded once. C has three elements, so the count passed to cross must not exceed 3.
    ASSERT_EQ(
        double(C[2]),
        (MpReal(Xf[0]) * MpReal(Yf[1]) - MpReal(Xf[1]) * MpReal(Yf[0])).round(FloatFormat::Float));
  }
}

TEST(ZYTHostSemantics, WorkItemGeometry) {
  WorkItemContext C;
  C.WorkDim = 2;
  C.GlobalSize[0] = 10;
  C.EnqueuedLocalSize[0] = 4;
  C.GlobalSize[1] = 3;
  C.EnqueuedLocalSize[1] = 3;
  C.GroupId[0] = 2;
  C.LocalId[0] = 1;
  C.LocalId[1] = 2;
  // Ten items in groups of four make three groups, rounding up. Group 2 starts at item 8, so two
  // items are left for it.
  EXPECT_EQ(C.numGroups(0), 3u);
  EXPECT_EQ(C.actualLocalSize(0), 2u); // the last group holds what is left
  EXPECT_EQ(C.enqueuedLocalSize(0), 4u);
  // Rows are laid out by the group's own size of 2, giving 2 * 2 + 1 = 5; the enqueued size of 4
  // would give 9.
  EXPECT_EQ(C.localLinearId(), 2u * 2 + 1);
  // Dimensions past the work dimension.
  EXPECT_EQ(C.globalSize(2), 1u);
  // Past the work dimension sizes and counts read as 1 and ids as 0. The next check asks for
  // dimension 5, so the index has to be tested before it is used.
  EXPECT_EQ(C.localId(2), 0u);
  EXPECT_EQ(C.numGroups(5), 1u);

  WorkItemContext Big;
  // With 200 items and a largest sub-group of 128, item 130 is lane 130 - 128 = 2 of sub-group 1,
  // which holds the remaining 72. Item 5, set further down, falls in the full first sub-group.
  Big.GlobalSize[0] = Big.EnqueuedLocalSize[0] = 200;
  Big.LocalId[0] = 130;
  EXPECT_EQ(Big.maxSubgroupSize(), 128u);
  EXPECT_EQ(Big.subgroupId(), 1u);
  EXPECT_EQ(Big.subgroupLocalId(), 2u);
  EXPECT_EQ(Big.subgroupSize(), 72u);
  Big.LocalId[0] = 5;
  EXPECT_EQ(Big.subgroupSize(), 128u);
}

TEST(ZYTHostSemantics, SubgroupRows) {
  const int32_t V[] = {1, 2, 3, 4};
  EXPECT_EQ(subgroupReduce(SubgroupOp::Add, V, 4), 10);
  EXPECT_EQ(subgroupReduce(SubgroupOp::Xor, V, 4), 4);
  // The scans take the lane last: inclusive at lane 2 multiplies 1 * 2 * 3 = 6, while exclusive at
  // lane 2 adds only 1 + 2 = 3.
  EXPECT_EQ(subgroupInclusiveScan(SubgroupOp::Mul, V, 2), 6);
  EXPECT_EQ(subgroupExclusiveScan(SubgroupOp::Add, V, 2), 3);
  // Lane 0 has nothing before it, so an exclusive scan must return the operation's identity: the
  // largest int for Min, all ones for And, and minus infinity for a float Max.
  EXPECT_EQ(subgroupExclusiveScan(SubgroupOp::Min, V, 0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(subgroupExclusiveScan(SubgroupOp::And, V, 0), -1);
  // Lane 3 of four, in clusters of two, reduces lanes 2 and 3: 3 + 4 = 7.
  EXPECT_EQ(subgroupClusteredReduce(SubgroupOp::Add, V, 4, 3, 2), 7);
  const uint32_t U[] = {1, 0xFFFFFFFF};
  // The element type decides the order: 0xFFFFFFFF is the largest value as uint32_t, while the
  // same bits as int32_t are -1 and win the Min below.
  EXPECT_EQ(subgroupReduce(SubgroupOp::Min, U, 2), 1u);
  const int32_t S[] = {1, -1};
  EXPECT_EQ(subgroupReduce(SubgroupOp::Min, S, 2), -1);
  const float F[] = {1.0f, 2.0f};
  EXPECT_EQ(subgroupExclusiveScan(SubgroupOp::Max, F, 0), -std::numeric_limits<float>::infinity());
  const Half H[] = {Half{0x3C00}, Half{0x3C00}};
  EXPECT_EQ(subgroupReduce(SubgroupOp::Add, H, 2).Bits, 0x4000);

  struct Source {
    const char *what;
    unsigned got, expected;
  };
  // A result equal to the sub-group size, 4 here, means that no lane is the source. Up takes from
  // the lane minus the distance (2 - 1 = 1) and down from the lane plus it (1 + 2 = 3). In the
  // quad row lane 6 belongs to lanes 4 to 7, whose member 1 is lane 5.
  const Source Sources[] = {
      {"shuffle", shuffleSource(0, 3, 4), 3},
      {"shuffle outside", shuffleSource(0, 9, 4), 4},
      {"xor", shuffleXorSource(1, 3, 4), 2},
      {"up", shuffleUpSource(2, 1, 4), 1},
      {"up below lane 0", shuffleUpSource(0, 1, 4), 4},
      {"down", shuffleDownSource(1, 2, 4), 3},
      {"down past the end", shuffleDownSource(3, 1, 4), 4},
      {"quad broadcast", clusteredBroadcastSource(6, 1, 4, 8), 5},
  };
  for (const Source &R : Sources)
    EXPECT_EQ(R.got, R.expected) << R.what;

  const int32_t P[] = {1, 0, 5};
  // Lanes 0 and 2 are non-zero, which sets bits 0 and 2: 1 + 4 = 5. The value 5 in lane 2 counts
  // as just one set bit.
  EXPECT_TRUE(subgroupBallot(P, 3) == UInt128(5));
  EXPECT_TRUE(subgroupAny(P, 3));
  EXPECT_FALSE(subgroupAll(P, 3));
  EXPECT_FALSE(subgroupEqual(P, 3));
  EXPECT_TRUE(subgroupEqual(P, 1));

  char Dst[8] = {};
  const char Src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The counts 3 and 2 multiply to six bytes. Byte 6 of Dst must keep its zero, which shows that
  // the copy stops there.
  EXPECT_EQ(asyncCopy(Dst, Src, 3, 2), 0u);
  EXPECT_EQ(std::memcmp(Dst, Src, 6), 0);
  EXPECT_EQ(Dst[6], 0);
}

// Conversions to half agree with MPFR across the whole range, subnormals,
// ties and overflow included, in both rounding modes.
TEST(ZYTHostSemantics, HalfConversionAgreesWithMpfr) {
  // The exponents run from below 2^-25, where values round to zero, up to 2^16, where to nearest
  // gives infinity and toward zero stops at 65504.
  for (int E = -27; E <= 16; ++E)
    for (int Step = 0; Step < 512; ++Step) {
      // Steps of 2^-9 hit every tie of the 11-bit significand and between.
      double X = std::ldexp(1.0 + Step / 512.0, E);
      for (double V : {X, -X}) {
        Half Near = doubleToHalf(V, HalfRounding::NearestEven);
        Half Zero = doubleToHalf(V, HalfRounding::TowardZero);
        // Values are compared as numbers, so zeros of either sign are equal here; the -0.0 row of
        // HalfConversions checks the sign bit.
        EXPECT_EQ(halfToDouble(Near), pxc::jit::roundTo(V, FloatFormat::Half, MPFR_RNDN)) << V;
        EXPECT_EQ(halfToDouble(Zero), pxc::jit::roundTo(V, FloatFormat::Half, MPFR_RNDZ)) << V;
        // Stops at the first bad value, since one mistake could otherwise report thousands of
        // lines.
        if (::testing::Test::HasFailure())
          return;
      }
    }
}

// The references themselves: half with its exponent range and subnormals,
// each rounding mode, and distances counted in values of the format.
TEST(MpfrReference, RoundingAndUlpDistance) {
  using pxc::jit::roundTo;
  using pxc::jit::ulpDistance;
  const double Inf = std::numeric_limits<double>::infinity();
  struct Row {
    double value;
    FloatFormat format;
    mpfr_rnd_t mode;
    double expected;
  };
  // MPFR_RNDU goes toward plus infinity, not away from zero: 2^-26 rises to the smallest
  // subnormal, while -70000 stops at -65504 instead of overflowing. 0.1f lies slightly above 0.1,
  // so rounding down must give the float just below it.
  const Row Rows[] = {
      {1e-6, FloatFormat::Half, MPFR_RNDN, std::ldexp(17.0, -24)},
      {1e-6, FloatFormat::Half, MPFR_RNDZ, std::ldexp(16.0, -24)},
      {std::ldexp(1.0, -26), FloatFormat::Half, MPFR_RNDN, 0.0},
      {std::ldexp(1.0, -26), FloatFormat::Half, MPFR_RNDU, std::ldexp(1.0, -24)},
      {70000.0, FloatFormat::Half, MPFR_RNDN, Inf},
      {70000.0, FloatFormat::Half, MPFR_RNDZ, 65504.0},
      {-70000.0, FloatFormat::Half, MPFR_RNDU, -65504.0},
      {1.0 + std::ldexp(1.0, -11), FloatFormat::Half, MPFR_RNDN, 1.0},
      {1.0 + std::ldexp(1.0, -11), FloatFormat::Half, MPFR_RNDU, 1.0 + std::ldexp(1.0, -10)},
      {1e-45, FloatFormat::Float, MPFR_RNDN, std::ldexp(1.0, -149)},
      {0.1, FloatFormat::Float, MPFR_RNDN, double(0.1f)},
      {0.1, FloatFormat::Float, MPFR_RNDD, double(std::nextafter(0.1f, 0.0f))},
      {0.1, FloatFormat::Double, MPFR_RNDN, 0.1},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(roundTo(R.value, R.format, R.mode), R.expected) << R.value << " mode " << int(R.mode);

  EXPECT_EQ(ulpDistance(1.0, 1.0 + std::ldexp(1.0, -10), FloatFormat::Half), 1u);
  EXPECT_EQ(ulpDistance(1.0, 1.0 + std::ldexp(1.0, -23), FloatFormat::Float), 1u);
  EXPECT_EQ(ulpDistance(-0.0, 0.0, FloatFormat::Double), 0u);
  // Counted through zero: one step from 2^-24 to 0 and one more to -2^-24. The two zeros count as
  // one value, as the line above requires.
  EXPECT_EQ(ulpDistance(std::ldexp(1.0, -24), -std::ldexp(1.0, -24), FloatFormat::Half), 2u);
  // Infinity counts as the value after the largest finite one. Two NaNs are at distance 0, and a
  // NaN and a number at the largest uint64_t, so that pair exceeds any smaller tolerance.
  EXPECT_EQ(ulpDistance(65504.0, Inf, FloatFormat::Half), 1u);
  EXPECT_EQ(ulpDistance(std::nan(""), std::nan(""), FloatFormat::Float), 0u);
  EXPECT_EQ(ulpDistance(std::nan(""), 1.0, FloatFormat::Float),
            std::numeric_limits<uint64_t>::max());
}

} // namespace
