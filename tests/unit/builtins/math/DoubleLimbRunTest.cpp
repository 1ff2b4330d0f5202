// The 128-bit limb arithmetic of the emulated fused multiply-add, run on the
// host against unsigned __int128: the limb step, the sticky right shift and
// the left shift, each at the edges of its ranges, with the outputs in
// separate variables and in the very variables that held the input.
#include "JitHarness.h"
#include "builtins/ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace pxc::test::double_limb_tests {

// Generates five small functions around the generator's limb helpers, compiles them once for the
// whole suite, and calls them by name with 128-bit values split into two 64-bit halves. A shift
// result comes back through two pointers and is joined again, then compared as hex text with a
// fixed row or with the host's own 128-bit shift. The compiled module is shared static state, so
// suite setup has to succeed before a test body may call into it.
__extension__ typedef unsigned __int128 U128;

const char *const Declarations = R"(
declare i64 @muladd(i32, i32, i64)
declare void @shr(i64, i64, i32, i64*, i64*)
declare void @shr_inplace(i64, i64, i32, i64*, i64*)
declare void @shl(i64, i64, i32, i64*, i64*)
declare void @shl_inplace(i64, i64, i32, i64*, i64*)
)";

enum class Shift { Right, Left };

// Shifts (arg0, arg1) by arg2 and stores the halves through arg3 and arg4.
auto shiftBody(Shift S, bool InPlace) {
  // S and InPlace are captured by value because the callback runs after shiftBody has returned.
  return [S, InPlace](BuiltinGenerator &G) {
    Type *I64 = G.builder().getInt64Ty();
    BuiltinVariable High(G, "high", I64, false), Low(G, "low", I64, false);
    BuiltinVariable OutHigh(G, "outHigh", I64, false), OutLow(G, "outLow", I64, false);
    High = G.args()[0];
    Low = G.args()[1];
    // In the in-place form H and L name the input variables themselves, so the helper stores its
    // result over the variables its operands were read from.
    BuiltinVariable &H = InPlace ? High : OutHigh;
    BuiltinVariable &L = InPlace ? Low : OutLow;
    if (S == Shift::Right)
      G.shiftRight128Sticky(High.read(), Low.read(), G.args()[2], H, L);
    else
      G.shiftLeft128(High.read(), Low.read(), G.args()[2], H, L);
    G.store(G.args()[3], H.read());
    G.store(G.args()[4], L.read());
    G.retVoid();
  };
}

class DoubleLimbRun : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Fx = new ToolkitFixture(Declarations);
    Fx->run("muladd",
            [](BuiltinGenerator &G) { G.ret(G.mulAdd64(G.args()[0], G.args()[1], G.args()[2])); });
    Fx->run("shr", shiftBody(Shift::Right, false));
    Fx->run("shr_inplace", shiftBody(Shift::Right, true));
    Fx->run("shl", shiftBody(Shift::Left, false));
    Fx->run("shl_inplace", shiftBody(Shift::Left, true));
    JitOptions Options;
    Options.runBuiltinsWriter = false;
    Jit = new JitModule(*Fx->M, std::move(Options));
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: Jit was built from the module that Fx holds.
    delete Jit;
    delete Fx;
  }
  // A fatal failure here makes gtest skip the test body, so no test calls through a null or failed
  // Jit.
  void SetUp() override { ASSERT_TRUE(Jit && Jit->ok()); }

  static U128 shift(const char *Fn, U128 X, int32_t N) {
    uint64_t High = 0, Low = 0;
    uint64_t *HighP = &High, *LowP = &Low;
    Jit->call<void>(Fn, uint64_t(X >> 64), uint64_t(X), N, HighP, LowP);
    return (U128(High) << 64) | Low;
  }
  // Bits shifted out are not dropped but folded into bit 0: 0x28 >> 4 is 2 with a remainder of 8,
  // so the result is 2 | 1 = 3.
  static U128 expectedRight(U128 X, int N) {
    if (N == 0)
      return X;
    // A C++ shift by the full width or more is undefined, so these amounts are settled before the
    // shifts below. Every bit is lost, which leaves 1 for a nonzero X and 0 for zero.
    if (N >= 128)
      return X != 0;
    U128 Lost = X & ((U128(1) << N) - 1);
    return (X >> N) | (Lost != 0);
  }
  // The same width limit applies here, but a left shift keeps no trace of lost bits, so the result
  // is plain 0.
  static U128 expectedLeft(U128 X, int N) { return N >= 128 ? 0 : X << N; }

  static ToolkitFixture *Fx;
  static JitModule *Jit;
};
// Static pointers start out null, which the check in SetUp relies on if suite setup stops early.
ToolkitFixture *DoubleLimbRun::Fx;
JitModule *DoubleLimbRun::Jit;

// Prints both halves at full width, so equal values give equal text and a failure shows all 32
// digits. These and the terminator take 33 of the 40 bytes.
std::string hex(U128 X) {
  char Buf[40];
  snprintf(Buf, sizeof Buf, "%016llx%016llx", (unsigned long long)(X >> 64), (unsigned long long)X);
  return Buf;
}

TEST_F(DoubleLimbRun, LimbStepDoesNotOverflowAtTheTop) {
  // The largest product is 0xFFFFFFFE00000001; adding 0xFFFFFFFF gives 0xFFFFFFFF00000000, which
  // still fits in 64 bits.
  EXPECT_EQ(Jit->call<uint64_t>("muladd", 0xFFFFFFFFu, 0xFFFFFFFFu, uint64_t(0xFFFFFFFF)),
            0xFFFFFFFF00000000ull);
  EXPECT_EQ(Jit->call<uint64_t>("muladd", 3u, 5u, uint64_t(7)), 22u);
}

TEST_F(DoubleLimbRun, RightShiftKeepsTheStickyBit) {
  const U128 Top = U128(1) << 127;
  const struct {
    U128 X;
    int N;
    U128 Expected;
  } Rows[] = {
      {Top + 1, 1, (U128(1) << 126) + 1},
      {Top + 1, 127, 1},
      {Top + 1, 128, 1},
      {Top + 1, 200, 1},
      {U128(1) << 100, 100, 1},
      {U128(1) << 100, 101, 1},
      {0x10, 64, 1},
      {U128(1) << 64, 64, 1},
      {0, 77, 0},
      {Top | 0xABCDEF, 0, Top | 0xABCDEF},
  };
  for (const char *Fn : {"shr", "shr_inplace"})
    for (const auto &R : Rows)
      EXPECT_EQ(hex(shift(Fn, R.X, R.N)), hex(R.Expected))
          << Fn << " " << hex(R.X) << " >> " << R.N;
}

// The amounts sit on and beside the multiples of 32, where bits start to cross into another limb,
// and run past 128, where only the sticky bit is left.
TEST_F(DoubleLimbRun, RightShiftAtEveryAmountAgainstInt128) {
  const U128 Patterns[] = {(U128(0x8000000000000001ull) << 64) | 0x0000000100000001ull,
                           (U128(0x0123456789ABCDEFull) << 64) | 0xFEDCBA9876543210ull,
                           U128(1) << 100, U128(0xFFFFFFFFull), ~U128(0)};
  for (const char *Fn : {"shr", "shr_inplace"})
    for (U128 X : Patterns)
      for (int N : {0, 1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 100, 101, 126, 127, 128, 129, 200})
        EXPECT_EQ(hex(shift(Fn, X, N)), hex(expectedRight(X, N)))
            << Fn << " " << hex(X) << " >> " << N;
}

TEST_F(DoubleLimbRun, LeftShiftLosesTheTopBits) {
  for (const char *Fn : {"shl", "shl_inplace"}) {
    // A single bit is moved through all 128 positions, so a bit that is misplaced or dropped at a
    // limb edge shows up at its exact amount.
    for (int N = 0; N < 128; ++N)
      EXPECT_EQ(hex(shift(Fn, 1, N)), hex(U128(1) << N)) << Fn << " 1 << " << N;
    for (int N : {128, 129, 300})
      EXPECT_EQ(hex(shift(Fn, 1, N)), hex(0)) << Fn << " 1 << " << N;
    // Bit 127 falls off the top and bit 64 moves to 65, so only 2^65 may remain.
    const U128 X = (U128(1) << 127) + (U128(1) << 64);
    EXPECT_EQ(hex(shift(Fn, X, 1)), hex(U128(1) << 65)) << Fn;
    const U128 Mixed = (U128(0x0123456789ABCDEFull) << 64) | 0xFEDCBA9876543210ull;
    for (int N : {0, 5, 31, 32, 40, 63, 64, 70, 95, 96, 100, 127})
      EXPECT_EQ(hex(shift(Fn, Mixed, N)), hex(expectedLeft(Mixed, N))) << Fn << " << " << N;
  }
}

} // namespace pxc::test::double_limb_tests
