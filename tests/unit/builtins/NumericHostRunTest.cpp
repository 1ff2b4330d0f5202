// The toolkit's numeric operations run on the host: bit-exact ones against
// worked values, rounded ones against MPFR. All bodies live in one module,
// compiled once for the suite.
#include "JitHarness.h"
#include "MpfrReference.h"
#include "ToolkitFixture.h"

#include "builtins/core/BuiltinsWriterPass.h"
#include "target/Analysis/APIKind.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace pxc::test::numeric_host_tests {

// `__extension__` keeps a pedantic build from warning about the non-standard 128-bit type, which
// the tests use to receive i128 results.
__extension__ typedef unsigned __int128 U128;

// Each name here is filled in by a Fx->run call in SetUpTestSuite and looked up again by
// Jit->call, so the three spellings must agree. The digit ending a class_ name is the fast-math
// word its body is generated under; the number ending a wexp_ name is the exponent field it
// writes.
const char *const Declarations = R"(
declare i8 @clz32(i32)
declare i8 @clz64(i64)
declare void @addhilo(float, float, float, float, float*, float*)
declare float @poly(float)
declare float @dop(float, float, float, float)
declare float @det2([2 x <2 x float>])
declare float @det3([3 x <3 x float>])
declare float @det4([4 x <4 x float>])
declare i32 @class_f0(float)
declare i32 @class_f2(float)
declare i32 @class_f4(float)
declare i32 @class_f6(float)
declare i32 @class_d0(double)
declare i32 @class_d2(double)
declare i32 @class_d4(double)
declare i32 @class_d6(double)
declare i32 @class_h0(half)
declare i32 @class_h2(half)
declare i32 @class_h4(half)
declare i32 @class_h6(half)
declare i32 @wexp_f128(float)
declare i32 @wexp_f0(float)
declare i16 @wexp_h16(half)
declare i16 @wexp_h0(half)
declare float @promote(half)
declare <2 x float> @promote2(<2 x half>)
declare i32 @div_signed(i32, i32)
declare i32 @div_unsigned(i32, i32)
declare i32 @atomic_add(i32*, i32)
declare i32 @atomic_umax(i32 addrspace(1)*, i32)
declare i128 @mask128(i32)
declare i128 @pack4x32(<4 x i32>)
declare i128 @pack8x32(<8 x i32>)
declare i128 @pack2x64(<2 x i64>)
declare i128 @pack16x8(<16 x i8>)
)";

// Packs the class tests of x: isNan, isInf, isFinite, isZeroExponent in
// bits 0-3, exponentBits from bit 8.
void classBody(BuiltinGenerator &G) {
  // One i32 carries five answers, so a single call per value checks them together. For 1.0f only
  // the finite bit is set and the exponent field is 127, giving 4 | 127 << 8 = 0x7F04.
  auto &B = G.builder();
  BuiltinValue X = G.args()[0];
  auto Bit = [&](Value *V, unsigned Shift) {
    // The tests and the exponent field can differ in width between formats, so each is brought to
    // i32 before the shift. A double's 11 exponent bits still fit, ending at bit 18.
    return B.CreateShl(B.CreateZExtOrTrunc(V, B.getInt32Ty()), Shift);
  };
  Value *R = Bit(G.isNan(X).getValue(), 0);
  R = B.CreateOr(R, Bit(G.isInf(X).getValue(), 1));
  R = B.CreateOr(R, Bit(G.isFinite(X).getValue(), 2));
  R = B.CreateOr(R, Bit(G.isZeroExponent(X).getValue(), 3));
  R = B.CreateOr(R, Bit(G.exponentBits(X).getValue(), 8));
  G.ret(BuiltinValue(&G, false, R));
}

// The determinant is taken from a variable, so the argument is copied into one first. Its type
// comes from the argument, which lets one body serve det2, det3 and det4.
void determinantBody(BuiltinGenerator &G) {
  BuiltinVariable M(G, "m", G.args()[0].getType(), true);
  M = G.args()[0];
  G.ret(G.determinant(M));
}

// f(x, n) = x * 2 + n, written for scalars; the float4 form is scalarised.
class ScaleAddGenerator : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  // The constant is the bit pattern of 2.0f. The integer n has to become a float before the
  // addition.
  void generate() override {
    BuiltinValue N = arg(1, "n");
    ret(arg(0, "x") * 0x40000000u + N.convertTo(builder().getFloatTy(), true));
  }
};
// Handler entered in the table of the last test; it builds the body for whichever built-in the
// context describes.
void defineScaleAdd(const BuiltinContext &C) {
  ScaleAddGenerator G(C);
  G.emit();
  G.finish();
}

// The module is built once and shared by the tests of this suite. They only call into it and keep
// their data in locals, so their order does not matter.
class NumericHostRun : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // Bodies are added to the fixture's module one by one, and the module is handed to the JIT
    // only after the last of them.
    Fx = new ToolkitFixture(Declarations);
    Fx->run("clz32", [](BuiltinGenerator &G) { G.ret(G.countLeadingZeros32(G.args()[0])); });
    Fx->run("clz64", [](BuiltinGenerator &G) { G.ret(G.countLeadingZeros64(G.args()[0])); });
    // Arguments 0 to 3 are the two high/low pairs, in the order high, low, high, low. The sum is
    // built in two variables and written through the pointers in arguments 4 and 5.
    Fx->run("addhilo", [](BuiltinGenerator &G) {
      Type *F = G.builder().getFloatTy();
      BuiltinVariable Hi(G, "hi", F, true), Lo(G, "lo", F, true);
      G.addHiLo(Hi, Lo, G.args()[0], G.args()[1], G.args()[2], G.args()[3]);
      G.store(G.args()[4], Hi.read());
      G.store(G.args()[5], Lo.read());
      G.retVoid();
    });
    // Coefficients run from the highest power down: 0x3F800000 is 1.0f, so this is (x * 1 + 0.5) *
    // x + 1/6. At x = 1 the steps give 1.5 and then about 1.6667.
    Fx->run("poly", [](BuiltinGenerator &G) {
      G.ret(
          G.evalPolynomial(G.args()[0], 0x3F800000u,
                           {BuiltinOperand::fromDouble(0.5), BuiltinOperand::fromDouble(1.0 / 6)}));
    });
    Fx->run("dop", [](BuiltinGenerator &G) {
      G.ret(G.diffOfProducts(G.args()[0], G.args()[1], G.args()[2], G.args()[3]));
    });
    for (const char *Name : {"det2", "det3", "det4"})
      Fx->run(Name, determinantBody);
    // Twelve functions from one body: three formats under four fast-math words. In the word, 2
    // stands for no NaNs and 4 for no infinities, as the expected values in the class test spell
    // out.
    for (uint32_t Word : {0u, 2u, 4u, 6u})
      for (char Format : {'f', 'd', 'h'})
        Fx->run(std::string("class_") + Format + std::to_string(Word), classBody, false, Word);
    // The inner lambda is used after WithExponent has returned, so it must capture E by value.
    auto WithExponent = [](unsigned E) {
      return [E](BuiltinGenerator &G) { G.ret(G.withExponentBits(G.args()[0], E)); };
    };
    Fx->run("wexp_f128", WithExponent(128));
    Fx->run("wexp_f0", WithExponent(0));
    Fx->run("wexp_h16", WithExponent(16));
    Fx->run("wexp_h0", WithExponent(0));
    Fx->run("promote", [](BuiltinGenerator &G) { G.ret(G.promoteHalf(G.args()[0])); });
    Fx->run("promote2", [](BuiltinGenerator &G) { G.ret(G.promoteHalf(G.args()[0])); });
    Fx->run("div_signed",
            [](BuiltinGenerator &G) { G.ret(G.divideAsFloat(G.args()[0], G.args()[1])); });
    // An LLVM i32 carries no sign, so the arguments are wrapped again with the signed flag off.
    // Otherwise 3000000000 would be divided as a negative number.
    Fx->run("div_unsigned", [](BuiltinGenerator &G) {
      BuiltinValue A(&G, false, G.args()[0].getValue()), B(&G, false, G.args()[1].getValue());
      G.ret(G.divideAsFloat(A, B));
    });
    Fx->run("atomic_add",
            [](BuiltinGenerator &G) { G.ret(G.atomicAdd(G.args()[0], G.args()[1])); });
    Fx->run("atomic_umax", [](BuiltinGenerator &G) {
      G.ret(G.atomicRMW(AtomicRMWInst::UMax, G.args()[0], G.args()[1]));
    });
    Fx->run("mask128", [](BuiltinGenerator &G) {
      G.ret(BuiltinValue(&G, false,
                         BuiltinGenerator::lowBitsMask128(G.builder(), G.args()[0].getValue())));
    });
    for (const char *Name : {"pack4x32", "pack8x32", "pack2x64", "pack16x8"})
      Fx->run(Name, [](BuiltinGenerator &G) {
        G.ret(BuiltinValue(
            &G, false,
            BuiltinGenerator::packElementsToInt128(G.builder(), G.args()[0].getValue())));
      });
    JitOptions Options;
    // The bodies have already been generated above, so the writer pass is not needed here.
    Options.runBuiltinsWriter = false;
    Jit = new JitModule(*Fx->M, std::move(Options));
  }
  static void TearDownTestSuite() {
    // The JIT was built from the fixture's module, so it goes first.
    delete Jit;
    delete Fx;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a null or
  // failed Jit.
  void SetUp() override { ASSERT_TRUE(Jit && Jit->ok()); }

  static ToolkitFixture *Fx;
  static JitModule *Jit;
};
ToolkitFixture *NumericHostRun::Fx;
JitModule *NumericHostRun::Jit;

TEST_F(NumericHostRun, LeadingZerosForEveryBitPosition) {
  // Zero has no leading one to find and yields -1, not the width 32 or 64. The result is read as
  // int8_t so that the i8 keeps its sign.
  EXPECT_EQ(Jit->call<int8_t>("clz32", uint32_t(0)), -1);
  EXPECT_EQ(Jit->call<int8_t>("clz64", uint64_t(0)), -1);
  for (unsigned Bit = 0; Bit < 32; ++Bit) {
    EXPECT_EQ(Jit->call<int8_t>("clz32", uint32_t(1) << Bit), 31 - int(Bit)) << Bit;
    // Lower bits do not matter.
    EXPECT_EQ(Jit->call<int8_t>("clz32", (uint32_t(1) << Bit) | 1), 31 - int(Bit)) << Bit;
  }
  for (unsigned Bit = 0; Bit < 64; ++Bit) {
    EXPECT_EQ(Jit->call<int8_t>("clz64", uint64_t(1) << Bit), 63 - int(Bit)) << Bit;
    EXPECT_EQ(Jit->call<int8_t>("clz64", (uint64_t(1) << Bit) | 1), 63 - int(Bit)) << Bit;
  }
}

TEST_F(NumericHostRun, DoubleFloatAdditionAgainstMpfr) {
  // Each row is a high part and its low part, then the same for the second number.
  const float Rows[][4] = {
      {1.0f, 1e-8f, 1e-3f, 1e-11f},
      {3.0f, -1e-8f, -3.0f, 5e-9f}, // the high parts cancel
      {1e10f, 100.0f, -7.5f, 1e-7f},
      {-2.5e-3f, 1e-11f, 6e4f, -1e-4f},
  };
  for (const auto &R : Rows) {
    float Hi = 0, Lo = 0;
    float *HiP = &Hi, *LoP = &Lo;
    Jit->call<void>("addhilo", R[0], R[1], R[2], R[3], HiP, LoP);
    MpReal Exact = MpReal(R[0]) + MpReal(R[1]) + MpReal(R[2]) + MpReal(R[3]);
    MpReal Error = MpReal(Hi) + MpReal(Lo) - Exact;
    // The bound scales with the inputs, not with the result. In the cancelling row the sum is only
    // about -5e-9, while the scale is 6 and the allowed error about 3.4e-13.
    double Scale = std::fabs(R[0]) + std::fabs(R[2]);
    // A double-float sum: about twice float's precision, hi normalised.
    EXPECT_LE(std::fabs(Error.round(FloatFormat::Double)), Scale * std::ldexp(1.0, -44))
        << R[0] << " " << R[2];
    // Normalised means that adding Lo to Hi and rounding to float gives Hi back, so Lo holds only
    // what Hi could not.
    EXPECT_EQ(double(Hi), (MpReal(Hi) + MpReal(Lo)).round(FloatFormat::Float))
        << R[0] << " " << R[2];
  }
}

TEST_F(NumericHostRun, FusedFormsAgainstMpfr) {
  // Each fma step rounds once.
  float C2 = float(1.0 / 6);
  for (float X : {0.0f, 1.0f, -0.75f, 3.1f, 1e-3f, -123.456f}) {
    // Rounding Acc to float between the two steps mirrors the two fmas; a single rounding at the
    // end could differ in the last bit. The last coefficient is 1/6 already rounded to float.
    MpReal Acc = MpReal(X) * MpReal(1.0) + MpReal(0.5);
    Acc = MpReal(Acc.round(FloatFormat::Float));
    Acc = MpReal(X) * Acc + MpReal(C2);
    EXPECT_EQ(double(Jit->call<float>("poly", X)), Acc.round(FloatFormat::Float)) << X;
  }
  // a·d rounded once, b·c fused.
  const float Dop[][4] = {
      {1, 2, 3, 4}, {1.1f, 2.3f, 0.7f, 1.9f}, {1e10f, 1e10f, 1e10f, 1e10f}, {3, 1e-9f, 7, 1e-3f}};
  for (const auto &R : Dop) {
    // The row of four 1e10f values shows the order of rounding. The product 1e20 does not fit a
    // float exactly, so a·d is rounded while b·c stays exact, and the result is that rounding
    // error instead of zero.
    MpReal Ad(MpReal(MpReal(R[0]) * MpReal(R[3])).round(FloatFormat::Float));
    double Want = (Ad - MpReal(R[1]) * MpReal(R[2])).round(FloatFormat::Float);
    EXPECT_EQ(double(Jit->call<float>("dop", R[0], R[1], R[2], R[3])), Want) << R[0] << " " << R[1];
  }
  // Fixes which arguments pair up: 1 * 4 - 2 * 3 = -2.
  EXPECT_EQ(Jit->call<float>("dop", 1.0f, 2.0f, 3.0f, 4.0f), -2.0f);
}

// Matrices column by column, each column padded to the vector's size.
template <unsigned N> using Matrix = std::array<float, N *(N == 3 ? 4 : N)>;
// A three-element column takes four floats, so the stride is 4 for N = 3: column 1, row 2 is
// element 6. Indexing with a stride of 3 would read the padding.
template <unsigned N> float &at(Matrix<N> &M, unsigned Col, unsigned Row) {
  return M[Col * (N == 3 ? 4 : N) + Row];
}

template <unsigned N> MpReal exactDeterminant(Matrix<N> &M) {
  if constexpr (N == 2) {
    return MpReal(at<2>(M, 0, 0)) * MpReal(at<2>(M, 1, 1)) -
           MpReal(at<2>(M, 1, 0)) * MpReal(at<2>(M, 0, 1));
  } else {
    // Leibniz over the permutations: exact at MpReal's precision.
    unsigned P[N];
    // The permutation must start in ascending order: std::next_permutation then visits each
    // ordering once and returns false when it wraps round.
    for (unsigned I = 0; I < N; ++I)
      P[I] = I;
    MpReal Sum;
    do {
      int Inversions = 0;
      for (unsigned I = 0; I < N; ++I)
        for (unsigned J = I + 1; J < N; ++J)
          Inversions += P[I] > P[J];
      // The parity of the inversions gives the sign. For N = 3 the order 1, 0, 2 has one
      // inversion, so its term is subtracted.
      MpReal Term(Inversions % 2 ? -1.0 : 1.0);
      for (unsigned C = 0; C < N; ++C)
        Term *= MpReal(at<N>(M, C, P[C]));
      Sum += Term;
    } while (std::next_permutation(P, P + N));
    return Sum;
  }
}

TEST_F(NumericHostRun, DeterminantsAgainstMpfr) {
  // Stored by columns, so the determinant is 1.5 * 4 - 0.3 * -2.25, about 6.675. The expected
  // value rounds as dop does: first product rounded, second fused.
  Matrix<2> M2 = {1.5f, -2.25f, 0.3f, 4.0f};
  EXPECT_EQ(double(Jit->call<float>("det2", M2)),
            (MpReal(MpReal(1.5f * 4.0f).round(FloatFormat::Float)) - MpReal(0.3f) * MpReal(-2.25f))
                .round(FloatFormat::Float));

  // Integer matrices are exact; the others well conditioned, close.
  Matrix<3> Int3{};
  // The inner lists are columns. The determinant is 2 * (-12 - 10) + 1 * (-4 - 0) = -48, and the
  // small integers on the way fit a float without rounding.
  const float I3[3][3] = {{2, -1, 0}, {1, 3, 2}, {0, 5, -4}};
  Matrix<3> Frac3{};
  const float F3[3][3] = {{1.1f, 0.2f, -0.3f}, {0.25f, 2.7f, 0.4f}, {-0.6f, 0.15f, 3.3f}};
  for (unsigned C = 0; C < 3; ++C)
    for (unsigned R = 0; R < 3; ++R) {
      at<3>(Int3, C, R) = I3[C][R];
      at<3>(Frac3, C, R) = F3[C][R];
    }
  EXPECT_EQ(double(Jit->call<float>("det3", Int3)),
            exactDeterminant<3>(Int3).round(FloatFormat::Double));
  // The fractional matrix rounds at several steps, so the result is compared by distance in float
  // ulps. The 4x4 case has more steps and gets a wider limit.
  double D3 = Jit->call<float>("det3", Frac3);
  EXPECT_LE(
      ulpDistance(D3, exactDeterminant<3>(Frac3).round(FloatFormat::Float), FloatFormat::Float), 4u)
      << D3;

  Matrix<4> Int4{}, Frac4{};
  for (unsigned C = 0; C < 4; ++C)
    for (unsigned R = 0; R < 4; ++R) {
      // Off the diagonal the values are integers from -2 to 2, for example 3 % 5 - 2 = 1 at column
      // 1, row 0; the diagonal is 2, 3, 4, 5.
      at<4>(Int4, C, R) = C == R ? 2.0f + C : float(int(C * 3 + R) % 5 - 2);
      // The diagonal is at least 3.5 and the other entries lie within about 0.3 of zero, so the
      // diagonal dominates and little is lost to cancellation.
      at<4>(Frac4, C, R) = C == R ? 3.5f + 0.25f * C : 0.1f * float(int(C + 2 * R) % 7) - 0.3f;
    }
  EXPECT_EQ(double(Jit->call<float>("det4", Int4)),
            exactDeterminant<4>(Int4).round(FloatFormat::Double));
  double D4 = Jit->call<float>("det4", Frac4);
  EXPECT_LE(
      ulpDistance(D4, exactDeterminant<4>(Frac4).round(FloatFormat::Float), FloatFormat::Float), 8u)
      << D4;
}

// A value of each class in the three formats, by bits.
struct FormatCase {
  char format;
  // The shift is also the mantissa's width. The mask applies after the shift and cuts off the
  // sign: 0xFF800000 >> 23 is 0x1FF, and with 0xFF it becomes 0xFF.
  unsigned exponentShift, exponentMask;
  uint64_t mantissaMask;
  std::vector<uint64_t> values;
};

TEST_F(NumericHostRun, ClassTestsUnderEveryFastMathWord) {
  const FormatCase Formats[] = {
      {'f',
       23,
       0xFF,
       0x7FFFFF,
       {0x00000000, 0x80000000, 0x00000001, 0x00800000, 0x3F800000, 0x7F7FFFFF, 0x7F800000,
        0xFF800000, 0x7FC00000, 0x7F800001, 0xFFC00000}},
      {'d',
       52,
       0x7FF,
       0xFFFFFFFFFFFFF,
       {0, 0x8000000000000000, 1, 0x0010000000000000, 0x3FF0000000000000, 0x7FEFFFFFFFFFFFFF,
        0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0x7FF0000000000001}},
      {'h',
       10,
       0x1F,
       0x3FF,
       {0x0000, 0x8000, 0x0001, 0x0400, 0x3C00, 0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0x7C01}},
  };
  for (const FormatCase &F : Formats)
    for (uint32_t Word : {0u, 2u, 4u, 6u}) {
      std::string Name = std::string("class_") + F.format + std::to_string(Word);
      for (uint64_t Bits : F.values) {
        unsigned Exponent = unsigned(Bits >> F.exponentShift) & F.exponentMask;
        // An exponent field of all ones means infinity when the mantissa is zero and NaN
        // otherwise.
        bool Special = Exponent == F.exponentMask;
        bool Nan = Special && (Bits & F.mantissaMask) != 0, Inf = Special && !Nan;
        // Under no-NaNs (no-infinities) a NaN (an infinity) is no valid input.
        if ((Nan && (Word & 2)) || (Inf && (Word & 4)))
          continue;
        // A test whose class the word rules out is expected to answer 0. Float infinity under word
        // 0 or 2 gives 2 | 255 << 8 = 0xFF02. Zero and subnormals give 4 | 8 = 0x0C, since only
        // their exponent field is looked at.
        uint32_t Want = (Word & 2 ? 0 : Nan) | (Word & 4 ? 0 : Inf) << 1 |
                        ((Word & 6) == 6 || !Special) << 2 | (Exponent == 0) << 3 | Exponent << 8;
        // The C++ argument type must match the width of the IR parameter; a half travels as its 16
        // raw bits.
        uint32_t Got = F.format == 'f'   ? Jit->call<uint32_t>(Name, uint32_t(Bits))
                       : F.format == 'd' ? Jit->call<uint32_t>(Name, Bits)
                                         : Jit->call<uint32_t>(Name, uint16_t(Bits));
        EXPECT_EQ(Got, Want) << Name << " of 0x" << std::hex << Bits;
      }
    }
}

TEST_F(NumericHostRun, FieldsPromotionDivisionAndAtomics) {
  // 1.5f is 0x3FC00000. Its mantissa 0x400000 is kept and 128 << 23 = 0x40000000 put above it,
  // which makes 3.0f. With a field of 0 the mantissa alone is left.
  EXPECT_EQ(Jit->call<uint32_t>("wexp_f128", 1.5f), 0x40400000u);
  EXPECT_EQ(Jit->call<uint32_t>("wexp_f128", -1.5f), 0x40400000u); // the sign is dropped
  EXPECT_EQ(Jit->call<uint32_t>("wexp_f0", 1.5f), 0x00400000u);
  EXPECT_EQ(Jit->call<uint16_t>("wexp_h16", uint16_t(0x3E00)), 0x4200); // half 1.5 → 3.0
  EXPECT_EQ(Jit->call<uint16_t>("wexp_h0", uint16_t(0xBE00)), 0x0200);

  // The smallest subnormal half is a normal number as a float, so it must be renormalised, not
  // just have its fields widened.
  EXPECT_EQ(Jit->call<float>("promote", uint16_t(0x0001)), std::ldexp(1.0f, -24));
  EXPECT_EQ(Jit->call<float>("promote", uint16_t(0x7BFF)), 65504.0f);
  EXPECT_EQ(Jit->call<float>("promote", uint16_t(0xFC00)), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(Jit->call<float>("promote", uint16_t(0x7E00))));
  // The extra parentheses keep the commas in the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((Jit->call<std::array<float, 2>>("promote2", std::array<uint16_t, 2>{0x3C00, 0xC000})),
            (std::array<float, 2>{1.0f, -2.0f}));

  struct Div {
    int32_t a, b, quotient;
  };
  // The quotient is truncated towards zero, so -7 / 2 is -3. 16777217 is 2^24 + 1, which a float
  // cannot hold; it rounds to 16777216 before the division, and that loss is the expected result.
  for (Div D : {Div{7, 2, 3}, Div{-7, 2, -3}, Div{1, 3, 0}, Div{16777217, 1, 16777216}})
    EXPECT_EQ(Jit->call<int32_t>("div_signed", D.a, D.b), D.quotient) << D.a << "/" << D.b;
  EXPECT_EQ(Jit->call<uint32_t>("div_unsigned", 3000000000u, 2u), 1500000000u);

  int32_t Counter = 40;
  int32_t *CounterP = &Counter;
  // The atomics return the value from before the update, so the result and the memory are checked
  // separately.
  EXPECT_EQ(Jit->call<int32_t>("atomic_add", CounterP, 2), 40);
  EXPECT_EQ(Counter, 42);
  uint32_t Top = 5;
  uint32_t *TopP = &Top;
  // As a signed number 0xFFFFFFF0 is -16 and would lose to 5, so this tells an unsigned maximum
  // from a signed one. The later call with 7 must leave memory alone.
  EXPECT_EQ(Jit->call<uint32_t>("atomic_umax", TopP, 0xFFFFFFF0u), 5u);
  EXPECT_EQ(Top, 0xFFFFFFF0u);
  EXPECT_EQ(Jit->call<uint32_t>("atomic_umax", TopP, 7u), 0xFFFFFFF0u);
  EXPECT_EQ(Top, 0xFFFFFFF0u);
}

TEST_F(NumericHostRun, Wide128BitHelpers) {
  const U128 All = ~U128(0);
  EXPECT_TRUE(Jit->call<U128>("mask128", 1) == 1);
  EXPECT_TRUE(Jit->call<U128>("mask128", 64) == (U128(1) << 64) - 1);
  EXPECT_TRUE(Jit->call<U128>("mask128", 127) == All >> 1);
  // The full width is the edge case: shifting a 128-bit one left by 128 is not defined, so (1 <<
  // n) - 1 alone cannot produce this mask.
  EXPECT_TRUE(Jit->call<U128>("mask128", 128) == All);

  U128 Want4 = (U128(4) << 96) | (U128(3) << 64) | (U128(2) << 32) | 1;
  EXPECT_TRUE(Jit->call<U128>("pack4x32", std::array<uint32_t, 4>{1, 2, 3, 4}) == Want4);
  // Elements past 128 bits are left out.
  EXPECT_TRUE(Jit->call<U128>("pack8x32", std::array<uint32_t, 8>{1, 2, 3, 4, 9, 9, 9, 9}) ==
              Want4);
  EXPECT_TRUE(Jit->call<U128>("pack2x64", std::array<uint64_t, 2>{~uint64_t(0), 5}) ==
              ((U128(5) << 64) | ~uint64_t(0)));
  std::array<uint8_t, 16> Bytes;
  // The bytes 0xF0 to 0xFF have their top bit set, so a lane widened with its sign would spill
  // ones over the lanes above it. The memcmp relies on a little-endian host.
  for (unsigned I = 0; I < 16; ++I)
    Bytes[I] = uint8_t(0xF0 + I);
  U128 Packed = Jit->call<U128>("pack16x8", Bytes);
  EXPECT_EQ(std::memcmp(&Packed, Bytes.data(), 16), 0); // lane 0 in the lowest bits
}

// A float4 built-in with a scalar int, scalarised by the writer into four
// calls of its scalar form, which the next round defines.
TEST(NumericHostRunScalarised, Float4WithIntEndToEnd) {
  // The row ties the plain name, without mangling, to its handler. Rows, Group and Tables are
  // linked by pointer and declared before the JIT that uses them.
  const BuiltinHandlerRow Rows[] = {{"scaleadd", defineScaleAdd}};
  BuiltinHandlerGroup Group{"ScaleAdd", Rows};
  BuiltinHandlerTables Tables;
  Tables.setList(API_OpenCL, {&Group});
  LLVMContext Ctx;
  // In the mangled name Dv4_f is the float4 and i the int. The scalar form has f in its place,
  // which gives the _Z8scaleaddfi checked below.
  auto M = parseModule(Ctx, R"(
target triple = "zyt64"
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
define spir_func <4 x float> @use(<4 x float> %v, i32 %n) {
  %r = call spir_func <4 x float> @_Z8scaleaddDv4_fi(<4 x float> %v, i32 %n)
  ret <4 x float> %r
}
declare spir_func <4 x float> @_Z8scaleaddDv4_fi(<4 x float>, i32)
)");
  ASSERT_TRUE(M);
  JitOptions Options;
  Options.tables = &Tables;
  // runBuiltinsWriter keeps its default here, unlike in the suite above, so building the JIT also
  // expands the built-in.
  JitModule J(*M, std::move(Options));
  ASSERT_TRUE(J.ok());
  // Looked up in M itself, which the writer has changed in place. The assertion comes first
  // because the next line dereferences the result.
  ASSERT_TRUE(M->getFunction("_Z8scaleaddfi"));
  EXPECT_FALSE(M->getFunction("_Z8scaleaddfi")->isDeclaration());
  using F4 = std::array<float, 4>;
  // Each lane is x * 2 + 3, with the same n for the four scalar calls: 1 gives 5, -2 gives -1, 0.5
  // gives 4 and 100 gives 203.
  EXPECT_EQ(J.call<F4>("use", F4{1, -2, 0.5f, 100}, 3), (F4{5, -1, 4, 203}));
}

} // namespace pxc::test::numeric_host_tests
