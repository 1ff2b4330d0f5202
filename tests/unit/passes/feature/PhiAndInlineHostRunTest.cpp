// Phi and select rewrites and constant-driven inlining must keep results:
// each function runs on the host before and after the pass over a table of
// inputs that takes every path.
#include "passes/feature/InlineAnalysisPass.h"
#include "passes/feature/OptimisePhisPass.h"

#include "JitHarness.h"
#include "Support/Passes.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <functional>

using namespace llvm;
using namespace pxc;

namespace {

// Each function takes two i32 and returns one, as compareRuns calls them. Where an undef enters a
// phi, a later select discards it, so the result stays defined: in nested_casts it arrives only
// when a and b are both at most 0, and then the select yields 0. In min_max the factors 3, 5, 7
// and 11 weight the partial results, so that exchanging a minimum and a maximum shows up in the
// sum.
const char *const PhiModule = R"(
target triple = "zyt64"
define i32 @diamond(i32 %a, i32 %b) {
entry:
  %c = icmp slt i32 %a, %b
  br i1 %c, label %then, label %else
then:
  %z1 = zext i16 7 to i32
  %x1 = add i32 %a, %z1
  br label %join
else:
  br label %join
join:
  %p = phi i32 [ %x1, %then ], [ undef, %else ]
  %q = phi i32 [ %a, %then ], [ %a, %else ]
  %r = add i32 %p, %q
  %s = select i1 %c, i32 %r, i32 %b
  ret i32 %s
}
define i32 @division_on_one_arm(i32 %a, i32 %b) {
entry:
  %nz = icmp ne i32 %b, 0
  br i1 %nz, label %div, label %join
div:
  %q = sdiv i32 %a, %b
  br label %join
join:
  %p = phi i32 [ %q, %div ], [ undef, %entry ]
  %r = select i1 %nz, i32 %p, i32 -1
  ret i32 %r
}
define i32 @nested_casts(i32 %a, i32 %b) {
entry:
  %t = trunc i32 %a to i16
  %c = icmp sgt i32 %a, 0
  %d = icmp sgt i32 %b, 0
  br i1 %c, label %x, label %y
x:
  %e1 = sext i16 %t to i32
  br label %mid
y:
  br i1 %d, label %y1, label %mid
y1:
  %e2 = sext i16 %t to i32
  br label %mid
mid:
  %m = phi i32 [ %e1, %x ], [ undef, %y ], [ %e2, %y1 ]
  br label %join
join:
  %n = phi i32 [ %m, %mid ]
  ; The path that brought undef reads 0 instead.
  %defined = or i1 %c, %d
  %r = select i1 %defined, i32 %n, i32 0
  ret i32 %r
}
define i32 @insertions(i32 %a, i32 %b) {
entry:
  %v = insertelement <4 x i32> zeroinitializer, i32 %b, i32 0
  %c = icmp ugt i32 %a, 5
  %ia = insertelement <4 x i32> %v, i32 %a, i32 2
  br i1 %c, label %join, label %else
else:
  %ib = insertelement <4 x i32> %v, i32 %b, i32 2
  br label %join
join:
  %p = phi <4 x i32> [ %ia, %entry ], [ %ib, %else ]
  %l0 = extractelement <4 x i32> %p, i32 0
  %l2 = extractelement <4 x i32> %p, i32 2
  %r = mul i32 %l2, 3
  %s = add i32 %r, %l0
  ret i32 %s
}
define i32 @min_max(i32 %a, i32 %b) {
  %gt = icmp sgt i32 %a, %b
  %smin = select i1 %gt, i32 %b, i32 %a
  %ult = icmp ult i32 %a, %b
  %umax = select i1 %ult, i32 %b, i32 %a
  %ugt = icmp ugt i32 %a, %b
  %umin = select i1 %ugt, i32 %b, i32 %a
  %slt = icmp slt i32 %a, %b
  %smax = select i1 %slt, i32 %b, i32 %a
  %ge = icmp sge i32 %a, %b
  %keep = select i1 %ge, i32 %b, i32 %a
  %r1 = mul i32 %smin, 3
  %r2 = add i32 %r1, %umax
  %r3 = mul i32 %r2, 5
  %r4 = add i32 %r3, %umin
  %r5 = mul i32 %r4, 7
  %r6 = add i32 %r5, %smax
  %r7 = mul i32 %r6, 11
  %r8 = add i32 %r7, %keep
  ret i32 %r8
}
)";

// The three calls pass a constant first argument, no constant, and two constants. The last has a
// fixed result: -27 / 2 truncates to -13, and adding -9 gives -22. The sdiv has no guard, so
// callers must keep y away from 0.
const char *const InlineModule = R"(
target triple = "zyt64"
define internal i32 @scale(i32 %a, i32 %b) {
  %m = mul i32 %a, 3
  %d = sdiv i32 %m, %b
  %r = add i32 %d, %a
  ret i32 %r
}
define i32 @calls(i32 %x, i32 %y) {
  %one = call i32 @scale(i32 4, i32 %y)
  %two = call i32 @scale(i32 %x, i32 %y)
  %three = call i32 @scale(i32 -9, i32 2)
  %s = add i32 %one, %two
  %t = mul i32 %s, %three
  ret i32 %t
}
)";

// Values are paired with each other as both arguments. 5 and 6 lie on either side of the unsigned
// comparison in insertions. -32769 has the low half 0x7FFF, so cutting it to 16 bits and
// sign-extending gives 32767, a change of sign that nested_casts can expose.
const int32_t Inputs[] = {0, 1, -1, 5, 6, 100, -100, INT32_MIN, INT32_MAX, 0x7FFF, -32769};

// Set NonZeroSecond for functions that divide by their second argument without a guard. INT32_MIN
// with -1 is always skipped; in scale, INT32_MIN * 3 wraps back to INT32_MIN, so that pair
// overflows there too.
void compareRuns(const char *IR, std::function<void(test::PassFixture &)> Transform,
                 std::initializer_list<const char *> Functions, bool NonZeroSecond = false) {
  // The untouched module is parsed separately from the one in the fixture, so Transform cannot
  // alter the reference.
  LLVMContext Ctx;
  std::unique_ptr<Module> Before = jit::parseModule(Ctx, IR);
  test::PassFixture After(IR);
  ASSERT_TRUE(Before && After.M);
  // Transform must finish, and its result must verify, before the host code for After is built
  // from the module.
  Transform(After);
  ASSERT_TRUE(After.verifies());
  jit::JitModule B(*Before), A(*After.M);
  ASSERT_TRUE(B.ok() && A.ok());
  for (const char *Name : Functions)
    for (int32_t X : Inputs)
      for (int32_t Y : Inputs) {
        // The host traps where the division overflows; divisions by zero
        // are skipped where the program itself would make them.
        if ((Y == -1 && X == INT32_MIN) || (NonZeroSecond && Y == 0))
          continue;
        EXPECT_EQ(A.call<int32_t>(Name, X, Y), B.call<int32_t>(Name, X, Y))
            << Name << "(" << X << ", " << Y << ")";
      }
}

TEST(PhiRewritesHostRun, KeepResults) {
  compareRuns(PhiModule,
              [](test::PassFixture &T) {
                // This also rewrites division_on_one_arm, which is not run here; the next test
                // runs it.
                for (Function &F : *T.M)
                  if (!F.isDeclaration())
                    OptimisePhisPass().run(F, T.FAM);
              },
              {"diamond", "nested_casts", "insertions", "min_max"});
}

TEST(PhiRewritesHostRun, DivisionStaysBehindItsGuard) {
  // A division hoisted above its guard would divide by zero (and trap).
  compareRuns(PhiModule,
              [](test::PassFixture &T) {
                // NonZeroSecond stays false so that b = 0 is really run: the guarded function must
                // then return -1 without reaching the sdiv.
                OptimisePhisPass().run(*T.M->getFunction("division_on_one_arm"), T.FAM);
              },
              {"division_on_one_arm"});
}

// Besides equal results, the test demands that analyseInlining returns true. The final argument
// leaves out y = 0, because scale would divide by it.
TEST(InlineAnalysisHostRun, InlinedAndCalledGiveTheSame) {
  compareRuns(
      InlineModule, [](test::PassFixture &T) { EXPECT_TRUE(analyseInlining(*T.M)); }, {"calls"},
      true);
}

} // namespace
