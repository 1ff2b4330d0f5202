//===- NeighbourBuiltins.cpp - nextafter, fdim, minmag, maxmag and nan ----===//

#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Writes the bodies that pick or step to a value by comparing operands or editing their bit
// patterns. Special cases come first as guarded early returns, so the code after them can assume
// they are gone. minmag and maxmag share one body steered by a flag, while nan needs no branch and
// works on whole vectors.
class NextafterBuiltin : public MathBody {
public:
  explicit NextafterBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "src"), Y = argument(1, "direction");
    beginIf(isNan(X) || isNan(Y));
    ret(quietNaN(X.getType()));
    endIf();
    BuiltinValue XI = X.asInt(false), YI = Y.asInt(false);
    beginIf(XI == YI);
    ret(X);
    endIf();
    BuiltinValue TowardY = YI & getSignMask(Y.getType()).castTo(YI.getType(), false);
    if (isDouble(X)) {
      // The smallest subnormal with y's sign.
      beginIf(X == BuiltinOperand::fromDouble(0.0));
      ret((TowardY | BuiltinOperand::fromUInt64(1)).asFloat());
      endIf();
    } else {
      // Subnormals count as zero: the step leads to the smallest normal
      // number with y's sign (2^-126, or 2^-14 for half).
      const uint32_t SmallestNormal = isHalf(X) ? 0x0400u : 0x00800000u;
      beginIf(exponentBits(X) == 0u);
      ret((TowardY | BuiltinOperand(SmallestNormal)).asFloat());
      endIf();
    }
    BuiltinBool Down = X > Y;
    // In sign-magnitude form, adding 1 to the image moves away from zero: 1.0f is 0x3f800000, so
    // More is 0x3f800001 and Less 0x3f7fffff. For a negative X the directions swap, which is why
    // the two selects below mirror each other. Stepping up from the largest finite float,
    // 0x7f7fffff, gives 0x7f800000, infinity.
    BuiltinValue Less = (XI - 1u).asFloat(), More = (XI + 1u).asFloat();
    beginIf(X > BuiltinOperand::fromDouble(0.0));
    ret(select(Down, Less, More));
    beginElse();
    ret(select(Down, More, Less));
    endIf();
    // Both arms have returned, but the block after endIf still needs a terminator.
    builder().CreateUnreachable();
  }
};

class FdimBuiltin : public MathBody {
public:
  explicit FdimBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "src1"), Y = argument(1, "src2");
    beginIf(isNan(X) || isNan(Y));
    ret(quietNaN(X.getType()));
    endIf();
    BuiltinValue D = X - Y;
    // fdim(5, 3) gives 2; fdim(3, 5) has D = -2 and gives 0.
    ret(select(D > BuiltinOperand::fromDouble(0.0), D, BuiltinOperand::fromDouble(0.0)));
  }
};

// minmag and maxmag: a NaN argument loses against any number (it stands in
// as +infinity for minmag, as 0 for maxmag).
class MagnitudeBuiltin : public MathBody {
public:
  MagnitudeBuiltin(const BuiltinContext &C, bool Max) : MathBody(C, "ff"), Max(Max) {}
  void generate() override {
    BuiltinValue X = argument(0, "src1"), Y = argument(1, "src2");
    BuiltinBool XNaN = isNan(X), YNaN = isNan(Y);
    beginIf(XNaN && YNaN);
    ret(quietNaN(X.getType()));
    endIf();
    const BuiltinOperand Stand =
        Max ? BuiltinOperand::fromDouble(0.0) : BuiltinOperand::fromUInt64(0x7FF0000000000000ull);
    BuiltinValue XS = select(XNaN, Stand, X), YS = select(YNaN, Stand, Y);
    BuiltinValue AX = callIntrinsic(Intrinsic::fabs, {XS});
    BuiltinValue AY = callIntrinsic(Intrinsic::fabs, {YS});
    beginIf(AX == AY);
    ret(Max ? max(XS, YS) : min(XS, YS));
    endIf();
    // Selects from XS and YS, not from the magnitudes, so the winner keeps its sign: maxmag(-3, 2)
    // is -3.
    ret(select(Max ? AX > AY : AX < AY, XS, YS));
  }

private:
  bool Max;
};

struct MinmagBuiltin : MagnitudeBuiltin {
  explicit MinmagBuiltin(const BuiltinContext &C) : MagnitudeBuiltin(C, false) {}
};
struct MaxmagBuiltin : MagnitudeBuiltin {
  explicit MaxmagBuiltin(const BuiltinContext &C) : MagnitudeBuiltin(C, true) {}
};

// A quiet NaN carrying the code in its fraction, vectors included.
class NanBuiltin : public MathBody {
public:
  explicit NanBuiltin(const BuiltinContext &C) : MathBody(C, "i") {}
  bool accepts() override {
    // The element widths must agree because the code is ORed bit for bit into the result's integer
    // image.
    Type *R = function().getReturnType();
    return MathBody::accepts() && R->isFPOrFPVectorTy() &&
           R->getScalarSizeInBits() == argType(0)->getScalarSizeInBits() &&
           R->isVectorTy() == argType(0)->isVectorTy();
  }
  void generate() override {
    BuiltinValue Code = argument(0, "nancode");
    BuiltinValue Q = quietNaN(function().getReturnType()).asInt(false);
    // OR can only set bits, so the exponent and the quiet bit survive whatever the code holds: for
    // float, code 5 gives 0x7fc00005.
    ret((Q | Code.castTo(Q.getType(), Code.isSigned())).asFloat());
  }
};

} // namespace

// Scalarised because beginIf branches on a single condition, which a vector comparison does not
// give; nan below has no branch and passes false.
void writeCL_nextafter(const BuiltinContext &C) { runMathBody<NextafterBuiltin>(C, true); }
void writeCL_fdim(const BuiltinContext &C) { runMathBody<FdimBuiltin>(C, true); }
void writeCL_minmag(const BuiltinContext &C) { runMathBody<MinmagBuiltin>(C, true); }
void writeCL_maxmag(const BuiltinContext &C) { runMathBody<MaxmagBuiltin>(C, true); }
void writeCL_nan(const BuiltinContext &C) { runMathBody<NanBuiltin>(C, false); }

} // namespace pxc
