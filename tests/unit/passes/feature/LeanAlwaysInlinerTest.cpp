// The lean always-inliner against LLVM's AlwaysInlinerPass: the same module
// and the same report on modules that exercise what LLVM's pass reads its
// analyses for (noalias parameters, profile counts), comdats, callees it
// cannot inline and callees that stay alive.
#include "passes/feature/LeanAlwaysInlinerPass.h"

#include "Support/Passes.h"

#include "llvm/Transforms/IPO/AlwaysInliner.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// A module as IR text, with the name that the failure trace prints for it.
struct Case {
  const char *Name;
  const char *IR;
};

// Both tests use this table. CasesShowWhatTheyCover picks entries by index and searches for names
// and constants from their text, so a new case belongs at the end, and an edit to an existing one
// may need its expectations changed too.
const Case Cases[] = {
    {"stack slots, internal and external callees", R"(
target triple = "zyt64"
define internal i32 @slot(i32 %x) alwaysinline {
  %p = alloca i32
  store i32 %x, i32* %p
  %v = load i32, i32* %p
  ret i32 %v
}
define i32 @kept(i32 %x) alwaysinline {
  %y = add i32 %x, 1
  ret i32 %y
}
define internal i32 @outer(i32 %x) alwaysinline {
  %a = call i32 @slot(i32 %x)
  %b = call i32 @kept(i32 %a)
  ret i32 %b
}
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %x) {
  %a = call i32 @outer(i32 %x)
  %b = call i32 @slot(i32 %a)
  store i32 %b, i32 addrspace(1)* %out
  ret void
}
)"},
    {"alwaysinline on the call only, noinline elsewhere", R"(
target triple = "zyt64"
define internal i32 @plain(i32 %x) {
  %y = mul i32 %x, 3
  ret i32 %y
}
define internal i32 @never(i32 %x) noinline {
  %y = mul i32 %x, 5
  ret i32 %y
}
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %x) {
  %a = call i32 @plain(i32 %x) #0
  %b = call i32 @plain(i32 %a)
  %c = call i32 @never(i32 %b)
  store i32 %c, i32 addrspace(1)* %out
  ret void
}
attributes #0 = { alwaysinline }
)"},
    {"noalias parameters get scopes", R"(
target triple = "zyt64"
define internal void @copy(float addrspace(1)* noalias %dst, float addrspace(1)* noalias %src,
                           float addrspace(1)* %other) alwaysinline {
  %v = load float, float addrspace(1)* %src
  store float %v, float addrspace(1)* %dst
  %w = load float, float addrspace(1)* %other
  store float %w, float addrspace(1)* %src
  call void @opaque(float addrspace(1)* %dst)
  ret void
}
declare void @opaque(float addrspace(1)*) argmemonly nounwind
define spir_kernel void @k(float addrspace(1)* %a, float addrspace(1)* %b) {
  call void @copy(float addrspace(1)* %a, float addrspace(1)* %b, float addrspace(1)* %a)
  call void @copy(float addrspace(1)* %b, float addrspace(1)* %a, float addrspace(1)* %b)
  ret void
}
)"},
    {"profile counts scale by frequencies", R"(
target triple = "zyt64"
define internal i32 @unprofiled(i32 %x) alwaysinline {
  %y = add i32 %x, 7
  ret i32 %y
}
define i32 @hot(i32 %x) alwaysinline !prof !0 {
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %pos, label %neg, !prof !1
pos:
  %p = call i32 @leaf(i32 %x), !prof !18
  ret i32 %p
neg:
  ret i32 0
}
declare i32 @leaf(i32)
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %x) !prof !2 {
  %u = call i32 @unprofiled(i32 %x)
  %c = icmp eq i32 %u, 3
  br i1 %c, label %then, label %done, !prof !3
then:
  %h = call i32 @hot(i32 %u)
  store i32 %h, i32 addrspace(1)* %out
  br label %done
done:
  ret void
}
!0 = !{!"function_entry_count", i64 400}
!1 = !{!"branch_weights", i32 90, i32 10}
!2 = !{!"function_entry_count", i64 1000}
!3 = !{!"branch_weights", i32 30, i32 70}
!llvm.module.flags = !{!4}
!4 = !{i32 1, !"ProfileSummary", !5}
!5 = !{!6, !7, !8, !9, !10, !11, !12, !13}
!6 = !{!"ProfileFormat", !"InstrProf"}
!7 = !{!"TotalCount", i64 10000}
!8 = !{!"MaxCount", i64 1000}
!9 = !{!"MaxInternalCount", i64 1000}
!10 = !{!"MaxFunctionCount", i64 1000}
!11 = !{!"NumCounts", i64 4}
!12 = !{!"NumFunctions", i64 2}
!13 = !{!"DetailedSummary", !14}
!14 = !{!15, !16, !17}
!15 = !{i32 10000, i64 1000, i32 1}
!16 = !{i32 990000, i64 100, i32 2}
!17 = !{i32 999999, i64 10, i32 4}
!18 = !{!"branch_weights", i32 360}
)"},
    {"comdat callees", R"(
target triple = "zyt64"
$shared = comdat any
$held = comdat any
@table = linkonce_odr global i32 5, comdat($held)
define linkonce_odr i32 @held(i32 %x) alwaysinline comdat {
  %y = shl i32 %x, 1
  ret i32 %y
}
define linkonce_odr i32 @shared(i32 %x) alwaysinline comdat {
  %y = shl i32 %x, 2
  ret i32 %y
}
define linkonce_odr i32 @alone(i32 %x) alwaysinline {
  %y = shl i32 %x, 3
  ret i32 %y
}
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %x) {
  %a = call i32 @shared(i32 %x)
  %b = call i32 @alone(i32 %a)
  %c = call i32 @held(i32 %b)
  store i32 %c, i32 addrspace(1)* %out
  ret void
}
)"},
    {"recursive callee stays, nothing else to do", R"(
target triple = "zyt64"
define internal i32 @fact(i32 %n) alwaysinline {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %one, label %more
one:
  ret i32 1
more:
  %m = sub i32 %n, 1
  %r = call i32 @fact(i32 %m)
  %p = mul i32 %n, %r
  ret i32 %p
}
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %x) {
  %f = call i32 @fact(i32 %x)
  store i32 %f, i32 addrspace(1)* %out
  ret void
}
)"},
};

TEST(LeanAlwaysInliner, SameModuleAndReportAsLLVMs) {
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both passes change their module in place, so the same text is parsed twice, once for each
    // pass.
    test::PassFixture Theirs(C.IR);
    test::PassFixture Ours(C.IR);
    ASSERT_TRUE(Theirs.M && Ours.M);
    // The argument true asks for lifetime markers around inlined stack slots. Both passes must get
    // the same value, or the printed modules would differ in the first case.
    PreservedAnalyses TheirReport = Theirs.runOnModule(AlwaysInlinerPass(true));
    PreservedAnalyses OurReport = Ours.runOnModule(LeanAlwaysInlinerPass(true));
    EXPECT_TRUE(Ours.verifies());
    // The printed text covers value names, metadata, attributes and comdats as well as
    // instructions, so a difference in any of them fails the case.
    EXPECT_EQ(test::printModule(*Ours.M), test::printModule(*Theirs.M));
    // Only the question of whether everything was preserved is compared, not which single analyses
    // each report keeps.
    EXPECT_EQ(OurReport.areAllPreserved(), TheirReport.areAllPreserved());
  }
}

// The cases above must show what they stand for, or the comparison proves
// little: scopes from the noalias parameters, counts scaled on the inlined
// blocks, a comdat callee erased with its comdat and one kept with it, the
// recursive one kept.
TEST(LeanAlwaysInliner, CasesShowWhatTheyCover) {
  // Every call parses the case afresh and runs only the lean pass, so the checks below do not
  // affect each other. What they find also holds for LLVM's pass as long as the comparison test
  // succeeds.
  auto After = [](const Case &C) {
    test::PassFixture F(C.IR);
    F.runOnModule(LeanAlwaysInlinerPass(true));
    return test::printModule(*F.M);
  };
  // The input has no lifetime markers, so one in the output can only come from inlining the alloca
  // of @slot.
  EXPECT_NE(After(Cases[0]).find("llvm.lifetime.start"), std::string::npos);
  // The opening bracket makes the search match definitions and calls alike. @slot is internal, so
  // once its calls are inlined the whole function can go.
  EXPECT_EQ(After(Cases[0]).find("@slot("), std::string::npos);
  // @kept has external linkage and may be called from another module, so its definition stays even
  // after its call here is inlined.
  EXPECT_NE(After(Cases[0]).find("define i32 @kept("), std::string::npos);
  // The marked call is inlined into @k, the unmarked one stays.
  const std::string CallOnly = After(Cases[1]);
  // The inliner adds ".i" to the names of values it copies, so %y.i is the multiplication of
  // @plain now sitting in @k.
  EXPECT_NE(CallOnly.find("%y.i = mul i32 %x, 3"), std::string::npos);
  const size_t Call = CallOnly.find("call i32 @plain");
  ASSERT_NE(Call, std::string::npos);
  // Searching again from one character further on shows that exactly one call is left.
  EXPECT_EQ(CallOnly.find("call i32 @plain", Call + 1), std::string::npos);
  // Inlining removes the parameters and their noalias with them, so the inliner records that
  // knowledge as scope metadata on the copied accesses.
  EXPECT_NE(After(Cases[2]).find("!alias.scope"), std::string::npos);
  // The inlined call takes its share of the count of 400 on @hot with it. @k is entered 1000 times
  // and reaches the call with weight 30 of 100, nominally 300; rounding in the integer block
  // frequencies makes it 308, and 400 - 308 leaves 92. @hot is external, so it remains in the
  // module to carry the new count.
  EXPECT_NE(After(Cases[3]).find("function_entry_count\", i64 92"), std::string::npos);
  // @shared is the sole member of its comdat and linkonce_odr, so it may be dropped once nothing
  // calls it.
  EXPECT_EQ(After(Cases[4]).find("@shared("), std::string::npos);
  // A comdat is kept or dropped as a whole. @table is also in $held, so @held must stay although
  // its only call was inlined.
  EXPECT_NE(After(Cases[4]).find("@held("), std::string::npos);
  // LLVM does not inline a function that calls itself, even when it is marked alwaysinline.
  EXPECT_NE(After(Cases[5]).find("call i32 @fact"), std::string::npos);
}

} // namespace
