// A fold of a target intrinsic must give what the instruction gives at run
// time: each folded constant is compared with the same intrinsic run on the
// host (the harness's meaning of it) on a non-constant operand.
#include "passes/feature/TargetIntrinsicFolds.h"

#include "passes/feature/IntrinsicCallFolds.h"

#include "JitHarness.h"
#include "MpfrReference.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Each function passes its own parameter to one intrinsic, so the operand is unknown when the
// module is compiled and the call cannot be folded there. The names are the intrinsic's name, an
// underscore and the type, which the tests put together themselves. There are no half versions.
const char *const RunModule = R"(
target triple = "zyt64"
declare i8 @llvm.zyt.ctlzs.i8(i8)
declare i16 @llvm.zyt.ctlzs.i16(i16)
declare i32 @llvm.zyt.ctlzs.i32(i32)
declare i8 @llvm.zyt.flsb.i8(i8)
declare i16 @llvm.zyt.flsb.i16(i16)
declare i32 @llvm.zyt.flsb.i32(i32)
declare i8 @llvm.zyt.ftb.i8(i8)
declare i16 @llvm.zyt.ftb.i16(i16)
declare i32 @llvm.zyt.ftb.i32(i32)
declare float @llvm.zyt.rsqrt.f32(float)
declare float @llvm.zyt.atan.f32(float)
declare double @llvm.zyt.atan.f64(double)
declare double @llvm.zyt.rsqrt.f64(double)
define i8 @ctlzs_i8(i8 %x) {
  %r = call i8 @llvm.zyt.ctlzs.i8(i8 %x)
  ret i8 %r
}
define i16 @ctlzs_i16(i16 %x) {
  %r = call i16 @llvm.zyt.ctlzs.i16(i16 %x)
  ret i16 %r
}
define i32 @ctlzs_i32(i32 %x) {
  %r = call i32 @llvm.zyt.ctlzs.i32(i32 %x)
  ret i32 %r
}
define i8 @flsb_i8(i8 %x) {
  %r = call i8 @llvm.zyt.flsb.i8(i8 %x)
  ret i8 %r
}
define i16 @flsb_i16(i16 %x) {
  %r = call i16 @llvm.zyt.flsb.i16(i16 %x)
  ret i16 %r
}
define i32 @flsb_i32(i32 %x) {
  %r = call i32 @llvm.zyt.flsb.i32(i32 %x)
  ret i32 %r
}
define i8 @ftb_i8(i8 %x) {
  %r = call i8 @llvm.zyt.ftb.i8(i8 %x)
  ret i8 %r
}
define i16 @ftb_i16(i16 %x) {
  %r = call i16 @llvm.zyt.ftb.i16(i16 %x)
  ret i16 %r
}
define i32 @ftb_i32(i32 %x) {
  %r = call i32 @llvm.zyt.ftb.i32(i32 %x)
  ret i32 %r
}
define float @rsqrt_f32(float %x) {
  %r = call float @llvm.zyt.rsqrt.f32(float %x)
  ret float %r
}
define double @rsqrt_f64(double %x) {
  %r = call double @llvm.zyt.rsqrt.f64(double %x)
  ret double %r
}
define float @atan_f32(float %x) {
  %r = call float @llvm.zyt.atan.f32(float %x)
  ret float %r
}
define double @atan_f64(double %x) {
  %r = call double @llvm.zyt.atan.f64(double %x)
  ret double %r
}
)";

// Run is compiled once for the suite and is public because the free function runInteger reads it.
class TargetIntrinsicFolds : public ::testing::Test {
public:
  static void SetUpTestSuite() { Run.compileText(RunModule); }
  static void TearDownTestSuite() { Run.reset(); }
  // The intrinsics on non-constant operands, run through their host meaning.
  static jit::SuiteModule Run;

protected:
  // A new context for each test; the types and constants being folded belong to it and must not be
  // mixed with those of another context.
  LLVMContext Ctx;
};
jit::SuiteModule TargetIntrinsicFolds::Run;

// The folded value of ID on the Bits-wide integer V, as unsigned bits.
uint64_t foldInteger(LLVMContext &Ctx, ZYTIntrinsic ID, unsigned Bits, uint64_t V) {
  Type *T = IntegerType::get(Ctx, Bits);
  // V must already be masked to Bits, as it is passed as an unsigned value of that width.
  Constant *R = foldTargetIntrinsic(ID, T, ConstantInt::get(T, V));
  auto *C = dyn_cast_or_null<ConstantInt>(R);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. The fallback of 64 one bits cannot equal a zero-extended result of 8, 16 or 32
  // bits, so the caller's comparison fails as well.
  EXPECT_TRUE(C);
  return C ? C->getZExtValue() : ~uint64_t(0);
}

// Calls the compiled function with the signed type T and widens the result through the unsigned
// type of the same size. An int8_t of -1 becomes 0xFF and matches the zero-extended fold; widened
// directly, it would become 64 one bits.
template <typename T> uint64_t runInteger(const char *Name, T V) {
  using U = std::make_unsigned_t<T>;
  return U(TargetIntrinsicFolds::Run.jit().call<T>(Name, V));
}

TEST_F(TargetIntrinsicFolds, IntegerFoldsAgreeWithTheRunTime) {
  ASSERT_TRUE(Run.ok());
  struct Row {
    ZYTIntrinsic ID;
    const char *Prefix;
  };
  const Row Rows[] = {
      {ZYTIntrinsic::ctlzs, "ctlzs"}, {ZYTIntrinsic::flsb, "flsb"}, {ZYTIntrinsic::ftb, "ftb"}};
  // Values are cut to each width, so one input tests different things: 0x7FFF is 0xFF, or -1, as
  // an i8 but the largest i16, and 0x10000 is 0 in both narrow widths but a single high bit in
  // i32.
  const int64_t Inputs[] = {0,    1,   -1,   2,      8,      3,         -8,        0x40,
                            0x55, 127, -128, 0x7FFF, 0x4000, INT32_MAX, INT32_MIN, 0x10000};
  for (const Row &R : Rows)
    for (int64_t V : Inputs) {
      std::string Base = R.Prefix;
      // For V = -8 the mask gives 0xF8, the same bits that int8_t(V) hands to the run time. The
      // temporary string lives to the end of the whole expression, so its c_str stays valid during
      // the call.
      EXPECT_EQ(foldInteger(Ctx, R.ID, 8, uint64_t(V) & 0xFF),
                runInteger<int8_t>((Base + "_i8").c_str(), int8_t(V)))
          << Base << "_i8(" << V << ")";
      EXPECT_EQ(foldInteger(Ctx, R.ID, 16, uint64_t(V) & 0xFFFF),
                runInteger<int16_t>((Base + "_i16").c_str(), int16_t(V)))
          << Base << "_i16(" << V << ")";
      EXPECT_EQ(foldInteger(Ctx, R.ID, 32, uint64_t(V) & 0xFFFFFFFF),
                runInteger<int32_t>((Base + "_i32").c_str(), int32_t(V)))
          << Base << "_i32(" << V << ")";
    }
}

// Fixed expected values, so a mistake shared by the fold and the host's version would still show
// here.
TEST_F(TargetIntrinsicFolds, ZeroAndAllOnes) {
  // ctlzs: 1 has 31 leading zeros; 0 and -1 leave nothing and give -1.
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::ctlzs, 32, 1), 31u);
  // -1 is written as 0xFFFFFFFF because foldInteger returns the bits zero-extended.
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::ctlzs, 32, 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::ctlzs, 32, 0), 0xFFFFFFFFu);
  // flsb(0) is the width; ftb(0) all ones.
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::flsb, 8, 0), 8u);
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::flsb, 16, 0), 16u);
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::flsb, 32, 0), 32u);
  // 8 has bit 3 as its only set bit, so searching from the low end and from the high end both give
  // 3.
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::flsb, 32, 8), 3u);
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::ftb, 32, 8), 3u);
  EXPECT_EQ(foldInteger(Ctx, ZYTIntrinsic::ftb, 32, 0), 0xFFFFFFFFu);
}

TEST_F(TargetIntrinsicFolds, WideIntegersAndVectors) {
  Type *I128 = IntegerType::get(Ctx, 128);
  // Bit 100 lies above the low 64 bits, so a fold that went through a uint64_t would lose it and
  // see zero.
  Constant *Big = ConstantInt::get(I128, APInt::getOneBitSet(128, 100));
  auto *Top = cast<ConstantInt>(foldTargetIntrinsic(ZYTIntrinsic::ftb, I128, Big));
  // Comparing two APInts needs equal widths, so the result must itself be an i128 and not a
  // narrower index type.
  EXPECT_EQ(Top->getValue(), APInt(128, 100));
  auto *Low = cast<ConstantInt>(foldTargetIntrinsic(ZYTIntrinsic::flsb, I128, Big));
  EXPECT_EQ(Low->getValue(), APInt(128, 100));
  auto *Zero =
      cast<ConstantInt>(foldTargetIntrinsic(ZYTIntrinsic::ftb, I128, ConstantInt::get(I128, 0)));
  // The "nothing found" value must fill all 128 bits, not just the low 32 or 64.
  EXPECT_TRUE(Zero->getValue().isAllOnes());

  // Element by element.
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *V2 = FixedVectorType::get(I32, 2);
  // One ordinary lane and one zero lane: 8 folds to 3 and 0 to -1, each independent of the other.
  Constant *Lanes = ConstantVector::get({ConstantInt::get(I32, 8), ConstantInt::get(I32, 0)});
  Constant *R = foldTargetIntrinsic(ZYTIntrinsic::ftb, V2, Lanes);
  ASSERT_TRUE(R);
  // The suffix in 0u matters: a plain 0 could also be a null Constant pointer and would make the
  // overloaded call ambiguous.
  EXPECT_EQ(cast<ConstantInt>(R->getAggregateElement(0u))->getZExtValue(), 3u);
  EXPECT_TRUE(cast<ConstantInt>(R->getAggregateElement(1u))->isMinusOne());
  // Not one of the four, or a lane that is no constant integer: no fold.
  EXPECT_FALSE(foldTargetIntrinsic(ZYTIntrinsic::umin, I32, ConstantInt::get(I32, 1)));
  Constant *WithUndef = ConstantVector::get({ConstantInt::get(I32, 8), UndefValue::get(I32)});
  // A single undef lane stops the fold of the whole vector, although the lane holding 8 could be
  // folded alone.
  EXPECT_FALSE(foldTargetIntrinsic(ZYTIntrinsic::ftb, V2, WithUndef));
}

// Folds rsqrt of X to a constant and reads it back as a float. When nothing folds, the failure is
// recorded here and 0.0f is returned so that the test can go on.
float foldFloat(LLVMContext &Ctx, float X) {
  Type *F = Type::getFloatTy(Ctx);
  auto *C = dyn_cast_or_null<ConstantFP>(
      foldTargetIntrinsic(ZYTIntrinsic::rsqrt, F, ConstantFP::get(F, X)));
  EXPECT_TRUE(C);
  return C ? C->getValueAPF().convertToFloat() : 0.0f;
}

// The raw bits of X. Comparing bits tells 0.0f from -0.0f, which == treats as equal; memcpy reads
// them without breaking the aliasing rules.
uint32_t bitsOf(float X) {
  uint32_t B;
  std::memcpy(&B, &X, 4);
  return B;
}

TEST_F(TargetIntrinsicFolds, ReciprocalSquareRootIsIEEE) {
  ASSERT_TRUE(Run.ok());
  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(foldFloat(Ctx, 4.0f), 0.5f);
  EXPECT_TRUE(std::isnan(foldFloat(Ctx, -4.0f)));
  EXPECT_EQ(foldFloat(Ctx, 0.0f), Inf);
  // The sign of a zero operand carries over to the infinity.
  EXPECT_EQ(foldFloat(Ctx, -0.0f), -Inf);
  EXPECT_EQ(bitsOf(foldFloat(Ctx, Inf)), bitsOf(0.0f));
  EXPECT_TRUE(std::isnan(foldFloat(Ctx, NaN)));
  // 1e-40f is subnormal in single precision. Its reciprocal root is about 1e20, whereas flushing
  // the operand to zero would give infinity.
  const float Inputs[] = {4.0f, -4.0f, 0.0f, -0.0f, Inf, -Inf, NaN, 2.0f, 3.0f, 1e-40f, 1e30f};
  for (float X : Inputs) {
    float Folded = foldFloat(Ctx, X), Ran = Run.jit().call<float>("rsqrt_f32", X);
    // NaNs are matched only as NaNs, since their payload and sign may differ between the fold and
    // the host.
    if (std::isnan(Ran))
      EXPECT_TRUE(std::isnan(Folded)) << X;
    else
      EXPECT_EQ(bitsOf(Folded), bitsOf(Ran)) << X;
  }
}

// The folded call of llvm.zyt.<Name> on the constant X of type T, as a
// double (NaN when nothing folded, which the comparisons then report).
double foldCallOn(LLVMContext &Ctx, const char *Name, Type *T, double X) {
  // A throwaway module for each call. Only a plain double leaves the function, so nothing returned
  // depends on the module still existing.
  Module M("folds", Ctx);
  // The overloaded intrinsic carries its type in its name, so the suffix must match T: atan on a
  // half becomes llvm.zyt.atan.f16.
  std::string Suffix = T->isHalfTy() ? "f16" : T->isFloatTy() ? "f32" : "f64";
  FunctionCallee Callee =
      M.getOrInsertFunction(std::string("llvm.zyt.") + Name + "." + Suffix, T, T);
  Function *F = Function::Create(FunctionType::get(T, false), Function::ExternalLinkage, "f", M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
  CallInst *Call = B.CreateCall(Callee, {ConstantFP::get(T, X)});
  B.CreateRet(Call);
  auto *C = dyn_cast_or_null<ConstantFP>(foldIntrinsicCall(*Call));
  EXPECT_TRUE(C) << Name << " of " << X << " did not fold";
  if (!C)
    return std::numeric_limits<double>::quiet_NaN();
  bool LosesInfo = false;
  APFloat V = C->getValueAPF();
  // Every half and float is exactly representable as a double, so this widening does not round and
  // LosesInfo needs no check. It lets the callers compare the three formats through one type.
  V.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
  return V.convertToDouble();
}

// Positive finite operands of every binade of the format, a few per binade,
// and their negations.
std::vector<double> operandsOf(jit::FloatFormat F) {
  // The exponents run from the smallest subnormal to the largest finite binade: 2^-24 to 2^15 for
  // half, 2^-149 to 2^127 for float and 2^-1074 to 2^1023 for double.
  const int Low = F == jit::FloatFormat::Half ? -24 : F == jit::FloatFormat::Float ? -149 : -1074;
  const int High = F == jit::FloatFormat::Half ? 15 : F == jit::FloatFormat::Float ? 127 : 1023;
  const double Mantissas[] = {1.0, 1.1, 1.3333333333333333, 1.5, 1.7182818284590452, 1.99};
  std::vector<double> Values;
  // Double steps by seven exponents, which leaves 300 of them instead of 2098 and keeps the MPFR
  // comparison affordable.
  for (int E = Low; E <= High; E += (F == jit::FloatFormat::Double ? 7 : 1))
    for (double M : Mantissas) {
      double V = jit::roundTo(std::ldexp(M, E), F);
      // Drops whatever rounding turned into zero or infinity, as those are tested separately. Near
      // the bottom of a format different mantissas can round to the same value, so an operand may
      // occur twice.
      if (V != 0 && std::isfinite(V)) {
        Values.push_back(V);
        Values.push_back(-V);
      }
    }
  return Values;
}

// atan and rsqrt fold to what MPFR gives rounded once to the format (atan
// of a double may be one unit off: the run time evaluates it in the host's
// long double), and to what the run time gives on the same operand.
TEST_F(TargetIntrinsicFolds, ArcTangentAndReciprocalRootAgainstMPFR) {
  ASSERT_TRUE(Run.ok());
  struct Format {
    jit::FloatFormat F;
    Type *T;
  };
  const Format Formats[] = {{jit::FloatFormat::Half, Type::getHalfTy(Ctx)},
                            {jit::FloatFormat::Float, Type::getFloatTy(Ctx)},
                            {jit::FloatFormat::Double, Type::getDoubleTy(Ctx)}};
  for (const Format &Fm : Formats) {
    const bool IsDouble = Fm.F == jit::FloatFormat::Double;
    const bool IsFloat = Fm.F == jit::FloatFormat::Float;
    for (double X : operandsOf(Fm.F)) {
      // X is held in MPFR and the result is computed there first; round then brings it to the
      // format in one step, which avoids an extra rounding through double.
      jit::MpReal A = jit::MpReal::reference(X), Atan = jit::MpReal::reference();
      mpfr_atan(Atan.get(), A.get(), MPFR_RNDN);
      const double FoldedAtan = foldCallOn(Ctx, "atan", Fm.T, X);
      EXPECT_LE(jit::ulpDistance(FoldedAtan, Atan.round(Fm.F), Fm.F), IsDouble ? 1u : 0u)
          << "atan of " << X;
      // Half is compared with MPFR only, because RunModule has functions for float and double
      // alone.
      if (IsFloat) {
        EXPECT_EQ(FoldedAtan, double(Run.jit().call<float>("atan_f32", float(X)))) << X;
      }
      if (IsDouble) {
        EXPECT_EQ(FoldedAtan, Run.jit().call<double>("atan_f64", X)) << X;
      }

      const double FoldedRoot = foldCallOn(Ctx, "rsqrt", Fm.T, X);
      // The operands include no zero, so this picks out exactly the negated ones. Their root must
      // be NaN, and the MPFR comparison below is skipped; atan has already been checked for them.
      if (X < 0) {
        EXPECT_TRUE(std::isnan(FoldedRoot)) << "rsqrt of " << X;
        continue;
      }
      jit::MpReal Root = jit::MpReal::reference();
      mpfr_rec_sqrt(Root.get(), A.get(), MPFR_RNDN);
      // No tolerance here, for double either: the folded root must be the correctly rounded value.
      EXPECT_EQ(jit::ulpDistance(FoldedRoot, Root.round(Fm.F), Fm.F), 0u) << "rsqrt of " << X;
      if (IsFloat) {
        EXPECT_EQ(FoldedRoot, double(Run.jit().call<float>("rsqrt_f32", float(X)))) << X;
      }
      if (IsDouble) {
        EXPECT_EQ(FoldedRoot, Run.jit().call<double>("rsqrt_f64", X)) << X;
      }
    }
    // IEEE special values.
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // Pi/2 is taken from MPFR as the arc tangent of infinity and rounded to the format, so no
    // literal is needed for each precision.
    jit::MpReal AtInf = jit::MpReal::reference(), InfOperand = jit::MpReal::reference(Inf);
    mpfr_atan(AtInf.get(), InfOperand.get(), MPFR_RNDN);
    const double PiHalf = AtInf.round(Fm.F);
    EXPECT_EQ(foldCallOn(Ctx, "rsqrt", Fm.T, 0.0), Inf);
    EXPECT_EQ(foldCallOn(Ctx, "rsqrt", Fm.T, -0.0), -Inf);
    EXPECT_EQ(foldCallOn(Ctx, "rsqrt", Fm.T, Inf), 0.0);
    // 0.0 and -0.0 compare equal, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(foldCallOn(Ctx, "rsqrt", Fm.T, Inf)));
    EXPECT_TRUE(std::isnan(foldCallOn(Ctx, "rsqrt", Fm.T, -Inf)));
    EXPECT_TRUE(std::isnan(foldCallOn(Ctx, "rsqrt", Fm.T, NaN)));
    EXPECT_TRUE(std::isnan(foldCallOn(Ctx, "atan", Fm.T, NaN)));
    EXPECT_TRUE(std::signbit(foldCallOn(Ctx, "atan", Fm.T, -0.0)));
    EXPECT_LE(jit::ulpDistance(foldCallOn(Ctx, "atan", Fm.T, Inf), PiHalf, Fm.F), 1u);
    EXPECT_LE(jit::ulpDistance(foldCallOn(Ctx, "atan", Fm.T, -Inf), -PiHalf, Fm.F), 1u);
  }
}

TEST_F(TargetIntrinsicFolds, OffsetAddress) {
  std::unique_ptr<Module> M = jit::parseModule(Ctx, R"(
target triple = "zyt64"
define void @f(float addrspace(3)* %p) {
  store float 1.0, float addrspace(3)* %p, !tag !0
  ret void
}
!0 = !{!"copy"}
)");
  ASSERT_TRUE(M);
  // The store is the first instruction of the block; its operand 0 is the stored value and operand
  // 1 the address to be offset.
  Instruction *Store = &M->getFunction("f")->getEntryBlock().front();
  GetElementPtrInst *GEP = createOffsetGep(Store->getOperand(1), 3, Store);
  EXPECT_EQ(GEP->getName(), "Offset");
  EXPECT_EQ(GEP->getNextNode(), Store);
  // A single index steps over whole elements, so 3 means three floats, or 12 bytes, past %p.
  ASSERT_EQ(GEP->getNumIndices(), 1u);
  // Operand 0 of a GEP is the base pointer, so the first index is operand 1.
  auto *Index = cast<ConstantInt>(GEP->getOperand(1));
  EXPECT_TRUE(Index->getType()->isIntegerTy(32));
  EXPECT_EQ(Index->getZExtValue(), 3u);
  // The store's own !tag must turn up on the new address computation.
  EXPECT_TRUE(GEP->getMetadata("tag"));
}

} // namespace
