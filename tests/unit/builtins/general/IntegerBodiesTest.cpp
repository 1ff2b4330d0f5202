// The integer and packed dot-product bodies, run on the host: every operand
// pair of the 8-bit types, an edge-value grid for the wider ones, checked
// against C++ in wider arithmetic; vectors through the per-element form.
#include "RunFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <limits>
#include <type_traits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using I128 = __int128;

// Signedness lives only in Code, because IR integers carry no sign: int8_t and uint8_t both map to
// i8 but mangle as c and h. The primary template has no definition, so using a type without a row
// here fails to compile.
template <typename T> struct IntInfo;
template <> struct IntInfo<int8_t> { static constexpr const char *Code = "c", *IR = "i8"; };
template <> struct IntInfo<uint8_t> { static constexpr const char *Code = "h", *IR = "i8"; };
template <> struct IntInfo<int16_t> { static constexpr const char *Code = "s", *IR = "i16"; };
template <> struct IntInfo<uint16_t> { static constexpr const char *Code = "t", *IR = "i16"; };
template <> struct IntInfo<int32_t> { static constexpr const char *Code = "i", *IR = "i32"; };
template <> struct IntInfo<uint32_t> { static constexpr const char *Code = "j", *IR = "i32"; };
template <> struct IntInfo<int64_t> { static constexpr const char *Code = "l", *IR = "i64"; };
template <> struct IntInfo<uint64_t> { static constexpr const char *Code = "m", *IR = "i64"; };

// The size of this list sets the cost of the typed test, which loops over its square: 256 values
// give 65536 pairs for an 8-bit type, 14 values give 196 for a wider one.
template <typename T> std::vector<T> operandsOf() {
  std::vector<T> V;
  if constexpr (sizeof(T) == 1) {
    // The counter is an int so that it can step past the largest T and end the loop; a counter of
    // type T would wrap round instead.
    for (int I = std::numeric_limits<T>::min(); I <= std::numeric_limits<T>::max(); ++I)
      V.push_back(T(I));
  } else {
    using L = std::numeric_limits<T>;
    // The casts keep the low bits, so one list serves every wider width. For unsigned types some
    // entries coincide, such as T(-1) with the maximum and T(0) with the minimum, which only
    // repeats work.
    for (T X : {T(0), T(1), T(2), T(3), T(L::max() / 2), T(L::max() / 2 + 1), T(L::max() - 1),
                L::max(), L::min(), T(L::min() + 1), T(-1), T(-2), T(0x5a5a5a5a5a5a5a5aull),
                T(0x0123456789abcdefull)})
      V.push_back(X);
  }
  return V;
}

template <typename T> constexpr unsigned width() { return sizeof(T) * 8; }

// V must be the exact result, computed in 128 bits before any narrowing. For int8_t, 127 + 1
// arrives as 128 and becomes 127, while -128 - 1 arrives as -129 and becomes -128.
template <typename T> T clampTo(I128 V) {
  using L = std::numeric_limits<T>;
  return V > I128(L::max()) ? L::max() : V < I128(L::min()) ? L::min() : T(V);
}

template <typename T> T rotl(T X, T Y) {
  using U = std::make_unsigned_t<T>;
  // Going through the unsigned type turns a negative count into its value modulo the width: for
  // int8_t, -1 is 255, and 255 % 8 rotates by 7.
  unsigned N = unsigned(U(Y) % width<T>());
  // A zero count returns early because the right shift would otherwise be by the full width, which
  // is undefined for 32 and 64 bits. The outer casts drop bits pushed above T: 0x81 rotated by 1
  // gives 0x02 | 0x01 = 0x03.
  return N ? T(U(U(X) << N) | U(U(X) >> (width<T>() - N))) : X;
}

// Gives the upper half of the double-width product: for int8_t, 100 * 100 is 0x2710, so the result
// is 0x27 = 39. The 64-bit branches differ by sign because the upper half does: -1 * 1 has upper
// half -1, but 2^64 - 1 times 1 has 0. The mad_hi reference builds on this too.
template <typename T> T mulHi(T X, T Y) {
  if constexpr (sizeof(T) < 8)
    return T((int64_t(X) * int64_t(Y)) >> width<T>());
  else if constexpr (std::is_signed_v<T>)
    return T((I128(X) * I128(Y)) >> 64);
  else
    return T(((unsigned __int128)X * Y) >> 64);
}

template <typename T> T madSat(T X, T Y, T Z) {
  // Here the exact product plus Z fits a signed 128-bit value; even the square of the int64_t
  // minimum is only 2^126. Products of two uint64_t can pass 2^127, so that type takes the
  // unsigned path below.
  if constexpr (std::is_signed_v<T> || sizeof(T) < 8)
    return clampTo<T>(I128(X) * I128(Y) + I128(Z));
  unsigned __int128 P = (unsigned __int128)X * Y;
  unsigned __int128 S = P + Z;
  // Both upper halves matter. With P = 2^64 - 1 and Z = 1 the product alone still fits, but the
  // sum has a bit above 64 and must saturate.
  return (P >> 64) || (S >> 64) || S < P ? std::numeric_limits<T>::max() : T(S);
}

// Zero has no set bit to stop the scan, so it yields the full width, which is the value the clz
// body is held to. For int8_t, 1 gives 7.
template <typename T> unsigned countLeading(T X) {
  using U = std::make_unsigned_t<T>;
  unsigned N = 0;
  // B is signed so that it can reach -1 and end the loop when X is zero.
  for (int B = width<T>() - 1; B >= 0 && !((U(X) >> B) & 1); --B)
    ++N;
  return N;
}
// Scans upward from bit 0, so 8 gives 3, and zero again yields the full width.
template <typename T> unsigned countTrailing(T X) {
  using U = std::make_unsigned_t<T>;
  unsigned N = 0;
  for (unsigned B = 0; B < width<T>() && !((U(X) >> B) & 1); ++B)
    ++N;
  return N;
}

struct BinaryOp {
  const char *Name;
  std::function<I128(I128, I128)> Ref;
  // The result is T's unsigned type (abs_diff).
  bool UnsignedResult = false;
};

template <typename T> class IntegerBodies : public testing::Test {};
using IntegerTypes =
    testing::Types<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t>;
TYPED_TEST_SUITE(IntegerBodies, IntegerTypes);

TYPED_TEST(IntegerBodies, ScalarsAgainstWiderArithmetic) {
  using T = TypeParam;
  using U = std::make_unsigned_t<T>;
  const std::string C = IntInfo<T>::Code, IR = IntInfo<T>::IR;
  // Basic type codes are simply repeated per parameter in the mangled name; only compound types
  // such as vectors use the S_ back-reference seen in the vector test.
  const std::string CC = C + C, CCC = C + C + C;
  // All callees of one type go into a single module, so it is built once and then called for every
  // operand. A built-in used in the loops below must be listed here with the same identifier and
  // arity.
  std::vector<Callee> Callees = {
      {mangled("abs", C), IR, {IR}},
      {mangled("clz", C), IR, {IR}},
      {mangled("ctz", C), IR, {IR}},
      {mangled("popcount", C), IR, {IR}},
      {mangled("abs_diff", CC), IR, {IR, IR}},
      {mangled("add_sat", CC), IR, {IR, IR}},
      {mangled("sub_sat", CC), IR, {IR, IR}},
      {mangled("hadd", CC), IR, {IR, IR}},
      {mangled("rhadd", CC), IR, {IR, IR}},
      {mangled("rotate", CC), IR, {IR, IR}},
      {mangled("mul_hi", CC), IR, {IR, IR}},
      {mangled("mul24", CC), IR, {IR, IR}},
      {mangled("mad_hi", CCC), IR, {IR, IR, IR}},
      {mangled("mad_sat", CCC), IR, {IR, IR, IR}},
      {mangled("mad24", CCC), IR, {IR, IR, IR}},
  };
  BuiltinRun Run(Callees, OpenCLModuleHead);
  // J is dereferenced right after this, so the test has to stop here if the run could not be set
  // up.
  ASSERT_TRUE(Run.ok());
  JitModule &J = *Run.J;
  auto Fn = [&](const char *Id, unsigned Arity) {
    return mangled(Id, Arity == 1 ? C : Arity == 2 ? CC : CCC);
  };
  const std::vector<T> Ops = operandsOf<T>();
  unsigned Failures = 0;
  // Only the first nine mismatches are printed, since a broken body could otherwise report tens of
  // thousands, but every one is counted. Operands print as int64_t because 8-bit types would
  // stream as characters; a uint64_t above the int64_t maximum therefore shows as negative.
  auto Check = [&](bool Ok, const char *What, T X, T Y) {
    if (!Ok && ++Failures < 10)
      ADD_FAILURE() << What << "(" << int64_t(X) << ", " << int64_t(Y) << ")";
  };
  for (T X : Ops) {
    // The negation is done in U because the minimum has no positive counterpart in T: for int8_t,
    // -128 becomes 128, and the result is compared as unsigned for the same reason.
    const U AbsRef = X < 0 ? U(U(0) - U(X)) : U(X);
    Check(U(J.call<T>(Fn("abs", 1), X)) == AbsRef, "abs", X, 0);
    Check(U(J.call<T>(Fn("clz", 1), X)) == countLeading(X), "clz", X, 0);
    Check(U(J.call<T>(Fn("ctz", 1), X)) == countTrailing(X), "ctz", X, 0);
    // The inner cast to U zero-extends. Widening int8_t -1 directly to uint64_t would count 64
    // ones instead of 8.
    Check(U(J.call<T>(Fn("popcount", 1), X)) == U(__builtin_popcountll(uint64_t(U(X)))), "popcount",
          X, 0);
    for (T Y : Ops) {
      // Sum and Diff are exact even for 64-bit operands, so the references below narrow or clamp
      // only at the end.
      const I128 Sum = I128(X) + I128(Y), Diff = I128(X) - I128(Y);
      // The distance may not fit a signed T: for int8_t, 127 and -128 are 255 apart, hence the
      // comparison in U.
      Check(U(J.call<T>(Fn("abs_diff", 2), X, Y)) == U(Diff < 0 ? -Diff : Diff), "abs_diff", X, Y);
      Check(J.call<T>(Fn("add_sat", 2), X, Y) == clampTo<T>(Sum), "add_sat", X, Y);
      Check(J.call<T>(Fn("sub_sat", 2), X, Y) == clampTo<T>(Diff), "sub_sat", X, Y);
      // Halved sums round toward minus infinity (rhadd: of sum + 1).
      Check(J.call<T>(Fn("hadd", 2), X, Y) == T(Sum >> 1), "hadd", X, Y);
      // For -3 and 0 the sum is -3: hadd expects -2 and rhadd expects -1.
      Check(J.call<T>(Fn("rhadd", 2), X, Y) == T((Sum + 1) >> 1), "rhadd", X, Y);
      Check(J.call<T>(Fn("rotate", 2), X, Y) == rotl(X, Y), "rotate", X, Y);
      Check(J.call<T>(Fn("mul_hi", 2), X, Y) == mulHi(X, Y), "mul_hi", X, Y);
      // The expected value is the low part of the full product, also for operands that do not fit
      // in 24 bits.
      Check(J.call<T>(Fn("mul24", 2), X, Y) == T(U(X) * U(Y)), "mul24", X, Y);
      // Three-operand checks on 8-bit types keep only the 37 multiples of 7 for X, which gives 37
      // * 256 * 5 = 47360 triples rather than 327680.
      if (sizeof(T) > 1 || (X % 7 == 0)) {
        for (T Z :
             {T(0), T(1), T(-1), std::numeric_limits<T>::max(), std::numeric_limits<T>::min()}) {
          Check(J.call<T>(Fn("mad_sat", 3), X, Y, Z) == madSat(X, Y, Z), "mad_sat", X, Y);
          // The addition wraps instead of saturating: for int8_t, 100 * 100 has upper half 39, and
          // adding 127 gives 166, read back as -90.
          Check(J.call<T>(Fn("mad_hi", 3), X, Y, Z) == T(U(mulHi(X, Y)) + U(Z)), "mad_hi", X, Y);
          Check(J.call<T>(Fn("mad24", 3), X, Y, Z) == T(U(X) * U(Y) + U(Z)), "mad24", X, Y);
        }
      }
    }
  }
  // Mismatches beyond the ninth were counted without a message, so this reports the true total.
  EXPECT_EQ(Failures, 0u);
}

// upsample and the per-element (vector) form of the scalarising bodies.
TEST(IntegerBodies, UpsampleAndVectors) {
  // The calls below pick entries by index, so a new callee belongs at the end. S_ in a mangled
  // name refers back to the vector type already spelled out.
  const std::vector<Callee> Callees = {
      {mangled("upsample", "ch"), "i16", {"i8", "i8"}},
      {mangled("upsample", "jj"), "i64", {"i32", "i32"}},
      {mangled("add_sat", "Dv4_cS_"), "<4 x i8>", {"<4 x i8>", "<4 x i8>"}},
      {mangled("clz", "Dv8_t"), "<8 x i16>", {"<8 x i16>"}},
      {mangled("hadd", "Dv2_jS_"), "<2 x i32>", {"<2 x i32>", "<2 x i32>"}},
      {mangled("sub_sat", "Dv3_sS_"), "<3 x i16>", {"<3 x i16>", "<3 x i16>"}},
      {mangled("mad_sat", "Dv16_cS_S_"), "<16 x i8>", {"<16 x i8>", "<16 x i8>", "<16 x i8>"}},
  };
  BuiltinRun Run(Callees, OpenCLModuleHead);
  ASSERT_TRUE(Run.ok());
  JitModule &J = *Run.J;
  // The low part is zero-extended, the high part keeps its sign.
  EXPECT_EQ(J.call<int16_t>(Callees[0].Name, int8_t(-2), uint8_t(0xff)), int16_t(-257));
  // The low operand has its top bit set, so sign-extending it would overwrite the high half with
  // ones.
  EXPECT_EQ(J.call<uint64_t>(Callees[1].Name, 0xdeadbeefu, 0x80000001u), 0xdeadbeef80000001ull);
  using C4 = std::array<int8_t, 4>;
  // The first two lanes clamp at either end; the last, -1 - 127, reaches -128 exactly without
  // clamping.
  EXPECT_EQ(J.call<C4>(Callees[2].Name, C4{127, -128, 5, -1}, C4{1, -1, -10, -127}),
            (C4{127, -128, -5, -128}));
  using S8 = std::array<uint16_t, 8>;
  // Counts are per 16-bit lane: zero gives 16, and 0x100 gives 7.
  EXPECT_EQ(J.call<S8>(Callees[3].Name, S8{0, 1, 2, 0x8000, 0xffff, 0x100, 3, 0x7fff}),
            (S8{16, 15, 14, 0, 0, 7, 14, 1}));
  using U2 = std::array<uint32_t, 2>;
  // The first lane needs the carry out of 32 bits: the sum is 2^33 - 2 and its half is 0xffffffff.
  // The second rounds 7.5 down to 7.
  EXPECT_EQ(J.call<U2>(Callees[4].Name, U2{0xffffffffu, 7}, U2{0xffffffffu, 8}),
            (U2{0xffffffffu, 7}));
  // A three-element vector travels as four.
  using S4 = std::array<int16_t, 4>;
  S4 Three = J.call<S4>(Callees[5].Name, S4{-32768, 32767, 10, 0}, S4{1, -1, 20, 0});
  // Only the three real lanes are compared; the fourth is padding whose value the test leaves
  // open.
  EXPECT_EQ((std::array<int16_t, 3>{Three[0], Three[1], Three[2]}),
            (std::array<int16_t, 3>{-32768, 32767, -10}));
  using C16 = std::array<int8_t, 16>;
  C16 X{}, Y{}, Z{}, Want{};
  // X rises from -128 to 127 while Y falls through zero, so the products are all negative. Only
  // lanes 7 and 8 stay in range, at -88 and -30; the others clamp to -128, which exposes a clamp
  // applied to the wrong lanes.
  for (int I = 0; I < 16; ++I) {
    X[I] = int8_t(I * 17 - 128);
    Y[I] = int8_t(100 - I * 13);
    Z[I] = int8_t(I * 9 - 70);
    Want[I] = clampTo<int8_t>(I128(X[I]) * Y[I] + Z[I]);
  }
  EXPECT_EQ(J.call<C16>(Callees[6].Name, X, Y, Z), Want);
}

TEST(IntegerBodies, SubtractWithBorrow) {
  const std::vector<Callee> Callees = {
      {mangled("usubBorrow", "jjPj"), "i32", {"i32", "i32", "i32*"}}};
  BuiltinRun Run(Callees, GLSLModuleHead);
  ASSERT_TRUE(Run.ok());
  JitModule &J = *Run.J;
  struct Row {
    uint32_t X, Y, Diff, Borrow;
  };
  // The rows cover no borrow, borrow, equal operands, which must not borrow, and the extreme 0 -
  // 0xffffffff, which wraps to 1 with a borrow.
  for (const Row &R :
       {Row{5, 3, 2, 0}, Row{3, 5, 0xfffffffeu, 1}, Row{7, 7, 0, 0}, Row{0, 0xffffffffu, 1, 1}}) {
    // 99 is no valid borrow, so a body that never writes through the pointer fails the check.
    uint32_t Borrow = 99;
    uint32_t *P = &Borrow;
    EXPECT_EQ(J.call<uint32_t>(Callees[0].Name, R.X, R.Y, P), R.Diff) << R.X << " - " << R.Y;
    EXPECT_EQ(Borrow, R.Borrow) << R.X << " - " << R.Y;
  }
}

// Packed and vector dot products, plain and saturating.
TEST(DotProductBodies, PackedAndVectorForms) {
  const std::vector<Callee> Callees = {
      {mangled("VEM::SDot", "ii"), "i32", {"i32", "i32"}},
      {mangled("VEM::SUDot", "ij"), "i32", {"i32", "i32"}},
      {mangled("VEM::USDot", "ji"), "i32", {"i32", "i32"}},
      {mangled("VEM::UDot", "Dv4_hS_"), "i32", {"<4 x i8>", "<4 x i8>"}},
      {mangled("VEM::SDot", "Dv3_cS_"), "i32", {"<3 x i8>", "<3 x i8>"}},
      {mangled("VEM::SDotAccSat", "iii"), "i32", {"i32", "i32", "i32"}},
      {mangled("VEM::UDotAccSat", "jjj"), "i32", {"i32", "i32", "i32"}},
      {mangled("dot_acc_sat", "Dv4_hDv4_ci"), "i32", {"<4 x i8>", "<4 x i8>", "i32"}},
  };
  // The packed unsigned product is the core's own instruction.
  JitOptions Options;
  // The stub returns 12 whatever its operands are, so the saturating results below depend on 12
  // and not on the real byte products.
  Options.stub("VEM::DotU8", uint32_t(12));
  BuiltinRun Run(Callees, OpenCLModuleHead, Options);
  ASSERT_TRUE(Run.ok());
  JitModule &J = *Run.J;
  // Each byte is -128 when signed and 128 when unsigned. Four products of 16384 give 65536 if both
  // sides are read alike, and -65536 if only one side is signed.
  const int32_t All80 = int32_t(0x80808080u);
  EXPECT_EQ(J.call<int32_t>(Callees[0].Name, All80, All80), 65536);
  EXPECT_EQ(J.call<int32_t>(Callees[1].Name, All80, All80), -65536);
  // The bytes of y from the lowest up are 2, 127, -1 and 1, and each is multiplied by 128.
  EXPECT_EQ(J.call<int32_t>(Callees[2].Name, All80, int32_t(0x01ff7f02)), 128 * (2 + 127 - 1 + 1));
  using U4 = std::array<uint8_t, 4>;
  EXPECT_EQ(J.call<int32_t>(Callees[3].Name, U4{128, 128, 128, 128}, U4{128, 128, 128, 128}),
            65536);
  // Three lanes, the fourth (padding) byte not counted.
  using C4 = std::array<int8_t, 4>;
  EXPECT_EQ(J.call<int32_t>(Callees[4].Name, C4{-1, 2, -3, 100}, C4{4, -5, 6, 100}), -4 - 10 - 18);
  EXPECT_EQ(J.call<int32_t>(Callees[5].Name, 0x01010101, 0x01010101, 0x7fffffff), 0x7fffffff);
  // The product sum is 4 * -128 = -512, which takes the accumulator below the minimum, so it
  // clamps.
  EXPECT_EQ(J.call<int32_t>(Callees[5].Name, All80, 0x01010101, INT32_MIN + 10), INT32_MIN);
  EXPECT_EQ(J.call<uint32_t>(Callees[6].Name, 0x00000001u, 0x00000001u, 0xffffffffu), 0xffffffffu);
  // 22 is the stubbed 12 plus the accumulator 10; the real product sum would be 24.
  EXPECT_EQ(J.call<uint32_t>(Callees[6].Name, 0x02020202u, 0x03030303u, 10u), 22u);
  std::vector<RecordedCall> Packed = J.stubCalls("VEM::DotU8");
  // Exactly the two packed UDotAccSat calls reached the stub, so the vector UDot call above did
  // not use it. The zero third operand checked below shows that the accumulator is added
  // afterwards, where the sum can saturate.
  ASSERT_EQ(Packed.size(), 2u);
  EXPECT_EQ(Packed[1].operand<uint32_t>(0), 0x02020202u);
  EXPECT_EQ(Packed[1].operand<uint32_t>(1), 0x03030303u);
  EXPECT_EQ(Packed[1].operand<uint32_t>(2), 0u);
  // Unsigned x, signed y: the unsigned-signed saturating form.
  EXPECT_EQ(J.call<int32_t>(Callees[7].Name, U4{255, 1, 0, 0}, C4{-1, 5, 0, 0}, 0), -250);
}

} // namespace
