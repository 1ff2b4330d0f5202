/*
 * Checks the fast-math bits and the medium-precision mark that getPrecisionInfo reports for a
 * value. One parsed function supplies named instructions, a table pairs them with expected
 * results, and the last checks cover values that are not instructions.
 */
#include "target/Transforms/PrecisionInfo.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using pxc::getPrecisionInfo;
using pxc::test::IRFixture;

namespace {

TEST(PrecisionInfo, FlagsAndMark) {
  IRFixture T(R"(
declare float @sinf(float)
declare i32 @count(i32)
define void @f(float %x, i32 %i, i1 %c) {
  %fadd = fadd nnan float %x, %x, !mediumPrecision !0
  %add = add i32 %i, %i, !mediumPrecision !0
  %fast = fmul fast float %x, %x
  %cmp = fcmp ninf nsz olt float %x, %x
  %neg = fneg arcp float %x
  %sel = select reassoc i1 %c, float %x, float %x
  %call = call afn contract float @sinf(float %x)
  %icall = call i32 @count(i32 %i), !mediumPrecision !0
  %other = fadd float %x, %x, !other !0
  ret void
}
!0 = !{}
)");
  // The flags follow LLVM's fast-math bit order: reassoc 1, nnan 2, ninf 4, nsz 8, arcp 16,
  // contract 32, afn 64, so `fast` is their sum, 127. Integer results carry none, yet can still be
  // marked medium.
  struct Case {
    const char *name;
    uint32_t flags;
    bool medium;
  } Cases[] = {
      {"fadd", 2, true},        {"add", 0, true},   {"fast", 127, false},
      {"cmp", 4 | 8, false},    {"neg", 16, false}, {"sel", 1, false},
      {"call", 64 | 32, false}, {"icall", 0, true}, {"other", 0, false},
  };
  for (const Case &C : Cases) {
    pxc::PrecisionInfo P = getPrecisionInfo(T.value("f", C.name));
    EXPECT_EQ(P.fastMathFlags, C.flags) << C.name;
    EXPECT_EQ(P.mediumPrecision, C.medium) << C.name;
  }
  pxc::PrecisionInfo Constant = getPrecisionInfo(ConstantFP::get(Type::getFloatTy(T.Ctx), 1.0));
  EXPECT_EQ(Constant.fastMathFlags, 0u);
  EXPECT_FALSE(Constant.mediumPrecision);
  EXPECT_FALSE(getPrecisionInfo(T.value("f", "x")).mediumPrecision);
  EXPECT_EQ(getPrecisionInfo(nullptr).fastMathFlags, 0u);
}

} // namespace
