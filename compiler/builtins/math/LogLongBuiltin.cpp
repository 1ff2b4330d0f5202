//===- LogLongBuiltin.cpp - The extended-precision logarithm cores --------===//
//
// "::VEM::LogLong_e", "_2" and "_10"(src, src_lo) give log_b(src + src_lo)
// as a {hi, lo} float pair. With src = 2^E * m, m in [sqrt(1/2), sqrt(2)],
// m is multiplied by a table constant c close to 1/m, and
//   log_b(src) = E * log_b(2) - log_b(c) + log_b(1 + (m * c - 1)),
// each term a hi/lo pair, the last from a polynomial finished in pairs.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/HiLoArithmetic.h"
#include "builtins/math/LogLongTables.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {
namespace {

struct LogLongBase {
  const char *Suffix;
  const uint32_t *HiOut, *LoOut, *Poly;
  uint8_t PolyCount;
  uint32_t Log2Hi, Log2Lo;
};
const LogLongBase LogBaseE = {"e", loglong::HiOutE, loglong::LoOutE, loglong::PolyE,
                              9,   0x3f317218u,     0xb102e308u};
const LogLongBase LogBase2 = {"2", loglong::HiOut2, loglong::LoOut2, loglong::Poly2, 8, 0x3f800000u,
                              0u};
const LogLongBase LogBase10 = {"10", loglong::HiOut10, loglong::LoOut10, loglong::Poly10,
                               6,    0x3e9a209bu,      0xb2760860u};

GlobalVariable *logTable(Module &M, const std::string &Name, const uint32_t *Bits, unsigned Count) {
  std::vector<BuiltinOperand> Values(Bits, Bits + Count);
  return BuiltinGenerator::getOrCreateConstantTable(M, Name, Values);
}

class LogLongBuiltin : public AccurateMathBody {
public:
  explicit LogLongBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "ff") {}
  bool accepts() override {
    auto *Ret = dyn_cast<FixedVectorType>(function().getReturnType());
    return MathBody::accepts() && isFloat(args()[0]) && Ret && Ret->getNumElements() == 2 &&
           Ret->getElementType()->isFloatTy();
  }

  // The tables in the order Lo_in, Hi_in, Lo_out, Hi_out, Poly; the input
  // ones are shared by the three bases.
  void configure(const LogLongBase &Base) {
    Module &M = module();
    const std::string Out = std::string("_") + Base.Suffix;
    LoIn = logTable(M, "::VEM::LogConstants_Lo_in", loglong::LoIn, loglong::Rows);
    HiIn = logTable(M, "::VEM::LogConstants_Hi_in", loglong::HiIn, loglong::Rows);
    LoOut = logTable(M, "::VEM::LogConstants_Lo_out" + Out, Base.LoOut, loglong::Rows);
    HiOut = logTable(M, "::VEM::LogConstants_Hi_out" + Out, Base.HiOut, loglong::Rows);
    Poly = logTable(M, "::VEM::LogConstants_Poly" + Out, Base.Poly, Base.PolyCount);
    PolyCount = Base.PolyCount;
    Log2Hi = Base.Log2Hi;
    Log2Lo = Base.Log2Lo;
  }

  void generate() override { emitLogLongCommon(); }

private:
  void emitLogLongCommon() {
    if (!LoIn || !HiIn || !LoOut || !HiOut || !Poly)
      return reportInternalError("the logarithm core has no tables");
    Type *Float = builder().getFloatTy();
    BuiltinValue Src = argument(0, "src");
    beginIf(Src > getMaxValue(Float, true));
    ret(0x7f800000u);
    endIf();
    beginIf(BuiltinBool(isZeroExponent(Src)));
    ret(0xff800000u);
    endIf();
    beginIf(Src < 0u || isNan(Src));
    ret(0x7fc00000u);
    endIf();

    BuiltinVariable E(*this, "E", builder().getInt32Ty(), true);
    E = BuiltinValue(this, true, exponentBits(Src).getValue()) - BuiltinOperand::fromInt(127);
    BuiltinVariable MHi(*this, "sfM_hi", Float, true);
    MHi = (withExponentBits(Src, 0) | 0x3f800000u).asFloat();
    beginIf(MHi.read() > 0x3fb504f3u);
    E += BuiltinOperand::fromInt(1);
    MHi *= 0x3f000000u;
    endIf();
    BuiltinValue SrcLo = argument(1, "src_lo");
    BuiltinVariable MLo(*this, "sfM_lo", Float, true);
    beginIf(SrcLo != 0u);
    MLo = scaleExponentField(*this, SrcLo, E.read().negate());
    beginElse();
    MLo = 0u;
    endIf();
    // The lowest exponent bit and the top three significand bits: 0..4
    // below 1 (from 0.75 in steps of 1/16), 5..8 from 1 (steps of 1/8).
    BuiltinValue Idx = BuiltinValue(
        this, true,
        (((MHi.read().asInt(false) & 0xf00000u) >> 20u) - BuiltinOperand::fromInt(3)).getValue());

    BuiltinVariable MRHi(*this, "MR_hi", Float, true), MRLo(*this, "MR_lo", Float, true);
    mulHiLo(MRHi, MRLo, MHi, MLo, tableEntry(HiIn, Idx), tableEntry(LoIn, Idx));
    BuiltinVariable ZHi(*this, "Z_hi", Float, true), ZLo(*this, "Z_lo", Float, true);
    addHiLoFast(ZHi, ZLo, MRHi, MRLo, getFloat(-1.0f), getFloat(0.0f));

    // log_b(1 + Z): Horner on Z_hi, the last steps in pairs.
    const unsigned N = PolyCount;
    BuiltinVariable DestHi(*this, "Dest_hi", Float, true), DestLo(*this, "Dest_lo", Float, true);
    DestHi = ZHi.read() * tableEntry(Poly, 0u) + tableEntry(Poly, 1u);
    DestLo = 0u;
    for (unsigned J = 2; J + 2 < N; ++J)
      DestHi = ZHi.read() * DestHi + tableEntry(Poly, J);
    DestHi = DestHi.read() * ZHi;
    addHiLo(DestHi, DestLo, DestHi, DestLo, tableEntry(Poly, N - 2), tableEntry(Poly, N - 1));
    mulHiLo(DestHi, DestLo, DestHi, DestLo, ZHi, ZLo);

    // E * log_b(2) as a pair, in the Z variables.
    BuiltinValue EF = E.read().convertTo(Float, true);
    BuiltinVariable ABHi(*this, "ab_hi", Float, true), ABLo(*this, "ab_lo", Float, true);
    twoProduct(ABHi, ABLo, EF, getFloatBits(Log2Hi));
    fastTwoSum(ZHi, ZLo, ABHi, ABLo.read() + EF * Log2Lo);
    addHiLoFast(DestHi, DestLo, ZHi, ZLo, DestHi, DestLo);
    addHiLo(DestHi, DestLo, tableEntry(HiOut, Idx), tableEntry(LoOut, Idx), DestHi, DestLo);

    BuiltinVariable Return(*this, "return", function().getReturnType(), true);
    Return[BuiltinOperand(0u)] = DestHi.read();
    Return[BuiltinOperand(1u)] = DestLo.read();
    ret(Return);
  }

  BuiltinValue getFloatBits(uint32_t Bits) {
    return BuiltinValue(this, true, BuiltinOperand(Bits).get(builder().getFloatTy(), true));
  }

  GlobalVariable *LoIn = nullptr, *HiIn = nullptr, *LoOut = nullptr, *HiOut = nullptr,
                 *Poly = nullptr;
  uint8_t PolyCount = 0;
  uint32_t Log2Hi = 0, Log2Lo = 0;
};

void runLogLong(const BuiltinContext &C, const LogLongBase &Base) {
  runMathCore<LogLongBuiltin>(C, [&](LogLongBuiltin &G) { G.configure(Base); });
}

} // namespace

void writeCL_VEM_LogLong_e(const BuiltinContext &C) { runLogLong(C, LogBaseE); }
void writeCL_VEM_LogLong_2(const BuiltinContext &C) { runLogLong(C, LogBase2); }
void writeCL_VEM_LogLong_10(const BuiltinContext &C) { runLogLong(C, LogBase10); }

} // namespace pxc
