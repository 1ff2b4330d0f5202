//===- ExpCommonBuiltin.cpp - The shared exponential cores ----------------===//
//
// "::VEM::Exp_common_e"(x, y) and "::VEM::Exp_common_10"(x, y) give
// b^x * 2^-y (b = e or 10), 0.0 below the lower limit. x is reduced by a
// multiple k of log_b(2)/64; b^r of the remainder comes from a cubic,
// 2^((k mod 64)/64) from two lookups in a 16-entry table (2^(j/8), then
// 2^(j/64)), and 2^(k div 64 - y) is added to the result's exponent field.
// The callers screen NaN and the overflow range.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"

using namespace llvm;

namespace pxc {
namespace {

// 2^(j/8), then 2^(j/64), j = 0..7, rounded to float. Entry 8 is 1.0, which
// the reduction relies on.
const uint32_t ExpRangeTable[16] = {0x3f800000u, 0x3f8b95c2u, 0x3f9837f0u, 0x3fa5fed7u,
                                    0x3fb504f3u, 0x3fc5672au, 0x3fd744fdu, 0x3feac0c7u,
                                    0x3f800000u, 0x3f8164d2u, 0x3f82cd87u, 0x3f843a29u,
                                    0x3f85aac3u, 0x3f871f62u, 0x3f88980fu, 0x3f8a14d5u};

struct ExpCommonConstants {
  uint8_t Base;
  uint32_t C3, C2, C1, C0, ReduceHi, ReduceLo, LowerLimit, Scale;
};
const ExpCommonConstants ExpBaseE = {'e',         0x3e29f17fu, 0x3effffa0u,
                                     0x3f800000u, 0x3f800000u, 0xbc317218u,
                                     0x2e02e308u, 0xc2aeac4fu, 0x42b8aa3bu};
const ExpCommonConstants ExpBase10 = {10,          0x4001d7edu, 0x4029a938u,
                                      0x40135d8eu, 0x3f800000u, 0xbb9a209bu,
                                      0x2f760860u, 0xc217b818u, 0x43549a78u};

class ExpCommonBuiltin : public AccurateMathBody {
public:
  explicit ExpCommonBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "fi") {}
  bool accepts() override { return MathBody::accepts() && isFloat(args()[0]); }

  void configure(const ExpCommonConstants &K) {
    Consts = K;
    std::vector<BuiltinOperand> Values(std::begin(ExpRangeTable), std::end(ExpRangeTable));
    RangeTable = getOrCreateConstantTable(module(), "VEM::ExpCommon::ConstRange", Values);
  }

  void generate() override {
    if (!RangeTable)
      return reportInternalError("the exponential core has no range table");
    // The reduction must keep its rounding steps: no reassociation and no
    // contraction in the base-e core.
    const bool BaseIsE = Consts.Base == 'e';
    if (BaseIsE) {
      pushFastMath();
      setFastMathWord(fastMathWord() & ~0x21u);
      setRelaxedPrecision(relaxedPrecision());
    }
    BuiltinValue X = argument(0, "x"), Y = argument(1, "y");
    beginIf(X < Consts.LowerLimit);
    ret(0u);
    endIf();
    BuiltinValue T = fma(X, Consts.Scale, select(X < 0u, 0u, getFloat(1.0f)));
    Type *Int32 = builder().getInt32Ty();
    BuiltinValue K = T.convertTo(Int32, true);
    BuiltinValue KF = K.convertTo(T.getType(), true);
    BuiltinValue R = fma(KF, Consts.ReduceHi, X);
    R = fma(KF, Consts.ReduceLo, R);
    BuiltinValue MF = fma(KF, 0x3c800000u, select(KF < 0u, getFloat(-1.0f), 0u));
    BuiltinVariable M(*this, "M", Y.getType(), true);
    M = MF.convertTo(Int32, true);
    BuiltinValue I = M.read() * BuiltinOperand::fromInt(-64) + K;
    // Only a negative multiple of 64 gets here; both lookups are then 1.0.
    beginIf(I >= BuiltinOperand::fromInt(64));
    M += BuiltinOperand::fromInt(1);
    endIf();
    BuiltinValue IHi = I >> 3u;
    BuiltinValue ILo = I - IHi * 8u;
    BuiltinVariable ExpZ(*this, "expZ", X.getType(), true);
    ExpZ = fma(R, Consts.C3, Consts.C2);
    ExpZ = fma(R, ExpZ, Consts.C1);
    ExpZ = fma(R, ExpZ, Consts.C0);
    BuiltinVariable Lookup(*this, "i2i1Result", X.getType(), true);
    Lookup = tableEntry(RangeTable, IHi);
    Lookup *= tableEntry(RangeTable, ILo + 8u);
    BuiltinVariable Result(*this, "result", X.getType(), true);
    Result = Lookup.read() * ExpZ;
    BuiltinValue Bits = Result.read().asInt(false);
    M -= Y;
    Result = (Bits + (M.read().asInt(false) << 23u)).asFloat();
    ret(Result);
    if (BaseIsE)
      popFastMath();
  }

private:
  ExpCommonConstants Consts = ExpBaseE;
  GlobalVariable *RangeTable = nullptr;
};

} // namespace

void writeCL_VEM_Exp_common_e(const BuiltinContext &C) {
  runMathCore<ExpCommonBuiltin>(C, [](ExpCommonBuiltin &G) { G.configure(ExpBaseE); });
}
void writeCL_VEM_Exp_common_10(const BuiltinContext &C) {
  runMathCore<ExpCommonBuiltin>(C, [](ExpCommonBuiltin &G) { G.configure(ExpBase10); });
}

} // namespace pxc
