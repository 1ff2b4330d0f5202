//===- PownBuiltins.cpp - pown and native_powr ----------------------------===//
//
// pown raises x to an integer power by repeated squaring: the running
// square is a hi/lo pair, and the product and the square each stand scaled
// by a power of two counted apart, so no intermediate value overflows or
// underflows. native_powr is 2^(y * log2 x) after a short table of special
// cases, shorter still when neither NaN nor infinities can occur.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/HiLoArithmetic.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t NegativeZero = 0x80000000u;
constexpr uint32_t ExponentMask = 0x7f800000u;
constexpr int32_t ScaleBound = 512;
constexpr uint32_t ProductFieldBound = 0x17d; // H * U overflows above it

// Square-and-multiply over the bits of |n|. Small n and special values of x return first. The loop
// then keeps |x|^|n| = (H * 2^HLExp) * (U * 2^UVExp)^Index, up to rounding, and the tail does the
// last multiply, takes the reciprocal for negative n and puts exponent and sign back.
class PownBuiltin : public AccurateMathBody {
public:
  explicit PownBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "fi") {}
  void generate() override {
    BuiltinValue X = argument(0, "x"), N = argument(1, "y");
    N = BuiltinValue(this, true, N.getValue());
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}, {N}));
    Type *Float = X.getType(), *Int32 = builder().getInt32Ty();
    BuiltinValue Inf = BuiltinOperand(FloatInfinity).toValueLike(X);
    BuiltinValue Zero = BuiltinOperand(0u).toValueLike(X);
    // Returned before any test of x, so n == 0 gives 1 even when x is NaN or infinite.
    for (int32_t Small : {0, 1, 2}) {
      beginIf(N == BuiltinOperand::fromInt(Small));
      ret(Small == 0   ? BuiltinOperand(FloatOne)
          : Small == 1 ? BuiltinOperand(X)
                       : BuiltinOperand(X * X));
      endIf();
    }
    beginIf(N == BuiltinOperand::fromInt(-1));
    ret(recip(X));
    endIf();

    // Negating INT_MIN yields INT_MIN again, which would skip the loop, so it is clamped to 2^31 -
    // 1. The result does not change: even for |x| = 1 - 2^-24 the power is about e^128, already
    // out of float range.
    BuiltinVariable Index(*this, "index", Int32, true);
    Index = select(N == 0x80000000u, BuiltinOperand::fromInt(0x7fffffff),
                   select(N < 0u, N.negate(), N));
    // Taken from N and not from Index: INT_MIN is even, but its clamped Index is odd.
    BuiltinBool Odd = (N & 1u) != 0u;
    beginIf(isInf(X));
    beginIf(X > 0u);
    ret(select(N > 0u, X, Zero));
    endIf();
    beginIf(N > 0u);
    ret(select(Odd, X, X.negate()));
    endIf();
    // Reached only by x = -inf with n < 0, since n == 0 has returned: -0 for odd n, +0 for even n.
    ret(select(Odd, BuiltinOperand(NegativeZero).toValueLike(X), Zero));
    endIf();
    beginIf(isNan(X));
    ret(FloatNaN);
    endIf();
    beginIf(X == 0u);
    beginIf(N < 0u);
    ret(select(Odd, recip(X), Inf));
    endIf();
    ret(select(Odd, callIntrinsic(Intrinsic::copysign, {Zero, X}), Zero));
    endIf();

    BuiltinVariable Sign(*this, "sign", Float, true);
    Sign = select(X < 0u && Odd, BuiltinOperand(FloatMinusOne).toValueLike(X), FloatOne);
    BuiltinValue AX = abs(X);
    BuiltinVariable H(*this, "H", Float, true), L(*this, "L", Float, true);
    BuiltinVariable HLExp(*this, "HL_exp", Int32, true);
    BuiltinVariable U(*this, "U", Float, true), V(*this, "V", Float, true);
    BuiltinVariable UVExp(*this, "UV_exp", Int32, true);
    H = FloatOne;
    L = 0u;
    HLExp = BuiltinOperand::fromInt(0);
    U = AX;
    V = 0u;
    UVExp = BuiltinOperand::fromInt(0);
    // Stops at 1, so the factor of the top bit is multiplied in after the loop. For n = 5, Index 5
    // makes H = x and U = x^2, Index 2 makes U = x^4, and Index 1 leaves H * U = x^5.
    beginWhile([&] { return Index.read() >= BuiltinOperand::fromInt(2); }, "While");
    beginIf((Index.read() & 1u) != 0u);
    rescaleHiLo(*this, H, L, HLExp);
    rescaleHiLo(*this, U, V, UVExp);
    H *= U;
    HLExp += UVExp;
    endIf();
    rescaleHiLo(*this, U, V, UVExp);
    mulHiLo(U, V, U, V, U, V);
    // (m * 2^e)^2 is m^2 * 2^(2e), so squaring the pair doubles its count.
    UVExp = UVExp.read() * BuiltinOperand::fromInt(2);
    BuiltinValue T = HLExp.read() + UVExp;
    // UVExp doubles each round, so leaving here also keeps it from overflowing Int32 when |n| is
    // large.
    beginIf(T >= BuiltinOperand::fromInt(ScaleBound) || T <= BuiltinOperand::fromInt(-ScaleBound));
    H = select(T > 0u, Inf, Zero);
    L = 0u;
    breakLoop();
    endIf();
    Index = Index.read() >> 1u;
    endLoop();

    // A sum of 382 means a product of at least 2^128. C then picks zero or infinity from the sign
    // of n and the side of 1 on which |x| lies: x = 2 with n = -2000 gives zero.
    beginIf(exponentBits(H) + exponentBits(U) > ProductFieldBound);
    BuiltinBool C = (N < 0u && AX > FloatOne) || (N > 0u && AX < FloatOne);
    BuiltinValue R = select(C, Zero, Inf);
    ret(select(Odd, R * Sign, R));
    endIf();
    rescaleHiLo(*this, H, L, HLExp);
    H *= U;
    HLExp += UVExp;
    BuiltinVariable Dest(*this, "dest", Float, true);
    Dest = H.read();
    // The reciprocal of m * 2^e is 1/m * 2^-e, so value and count must flip together, before E is
    // formed from both.
    beginIf(N < 0u);
    Dest = recip(Dest);
    HLExp = HLExp.read().negate();
    endIf();
    // E is the biased exponent of the result less one, so E >= 0 means a normal number. With field
    // 127 in Dest, HLExp = -126 gives 0 and is kept; -127 gives -1 and returns zero.
    BuiltinValue E = (HLExp.read() - BuiltinOperand::fromInt(1)) +
                     BuiltinValue(this, true, exponentBits(Dest).getValue());
    BuiltinVariable Exp2E(*this, "exp2E", Float, true);
    Exp2E = scaleExponentField(*this, Dest, HLExp);
    BuiltinValue Scaled = select(isNan(Exp2E), Sign.read() * Inf, Sign.read() * Exp2E);
    ret(select(E >= BuiltinOperand::fromInt(0), Scaled, Zero));
  }
};

class NativePowrBuiltin : public AccurateMathBody {
public:
  explicit NativePowrBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, ""), Y = argument(1, "");
    if (!isFloat(X))
      return ret(callFloatBody("native_powr", {{"srcXFloat", X}, {"srcYFloat", Y}}));
    BuiltinValue Inf = BuiltinOperand(FloatInfinity).toValueLike(X);
    BuiltinValue Zero = BuiltinOperand(0u).toValueLike(X);
    BuiltinValue NaNValue = BuiltinOperand(FloatNaN).toValueLike(X);
    // -0.0 passes to the zero cases.
    beginIf(signBitOf(X) != 0u && X != 0u);
    ret(FloatNaN);
    endIf();
    beginIf(X == FloatOne);
    ret(select(isFinite(Y), FloatOne, NaNValue));
    endIf();
    BuiltinValue AX = abs(X);
    auto Field = [](const BuiltinValue &V) { return V.asInt(false) & ExponentMask; };
    if (!finiteOnly()) {
      // 0 exactly when the exponent field is 0 or 255.
      BuiltinValue EX = ((AX.asInt(false) >> 23u) + 1u) & 0xfeu;
      // The mask drops the sign bit as well as bit 0: y = -2 gives (0x180 + 1) & 0xfe = 0x80,
      // while field 255 carries to 256 and gives 0.
      BuiltinValue EY = ((Y.asInt(false) >> 23u) + 1u) & 0xfeu;
      beginIf(EX == 0u || EY == 0u);
      beginIf(isNan(Y) || isNan(X));
      ret(FloatNaN);
      endIf();
      // A subnormal y counts as zero. NaN has returned, so EX == 0 means that x is zero, subnormal
      // or infinite, and its zeroth power is NaN.
      beginIf(exponentBits(Y) == 0u);
      ret(select(EX == 0u, NaNValue, FloatOne));
      endIf();
      beginIf(!isFinite(Y));
      BuiltinBool C1 = AX > FloatOne && Y == BuiltinOperand(0xff800000u).toValueLike(Y);
      BuiltinBool C2 = AX < FloatOne && Y == Inf;
      // C1 and C2 exclude each other, so the xor acts as an or. 2^-inf and 0.5^+inf give zero, the
      // opposite pairs infinity; x == 1 has returned above.
      beginIf(C1 ^ C2);
      ret(0u);
      endIf();
      ret(FloatInfinity);
      endIf();
      beginIf(Field(X) == 0u);
      ret(select(Y < 0u, Inf, Zero));
      endIf();
      beginIf(!isFinite(AX));
      ret(select(Y > 0u, AX, Zero));
      endIf();
      endIf();
    } else {
      beginIf(Field(Y) == 0u);
      ret(select(Field(AX) == 0u, NaNValue, FloatOne));
      endIf();
      beginIf(Field(AX) == 0u);
      ret(select(Y < 0u, Inf, Zero));
      endIf();
    }
    // Each x with a zero exponent field has returned by now, so log2 is not asked for the
    // logarithm of zero.
    BuiltinValue Log = callBuiltin("log2", {AX}, AX.getType());
    ret(callBuiltin("exp2", {Log * Y}, AX.getType()));
  }
};

} // namespace

void writeCL_pown(const BuiltinContext &C) { runMathBody<PownBuiltin>(C, true); }
void writeCL_native_powr(const BuiltinContext &C) { runMathBody<NativePowrBuiltin>(C, true); }

} // namespace pxc
