// The address-space, offset, merging and promotion passes must not change
// what a module computes: each fixture runs on the host before and after
// its pass over a table of inputs, and the results and every word of the
// objects must agree. Address spaces are plain host memory there; the
// offset calls are served as accesses at global + byte offset.
#include "../../Support/Passes.h"

#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Functions take (i32 %a, i32 %b) and return an i64; @dump reads word %a of
// the fixture's objects.
const char *const GenericHelpers = R"(
target triple = "zyt64"
@gbuf = addrspace(1) global [8 x i32] [i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8]
@lbuf = addrspace(3) global [8 x i32] [i32 10, i32 20, i32 30, i32 40, i32 50, i32 60, i32 70, i32 80]

define internal i32 @read(i32 addrspace(4)* %p, i32 %k, i32 addrspace(4)* %unused) {
  %i = and i32 %k, 7
  %q = getelementptr i32, i32 addrspace(4)* %p, i32 %i
  %v = load i32, i32 addrspace(4)* %q
  ret i32 %v
}

define internal void @write(i32 addrspace(4)* %p, i32 %k, i32 %v) {
  %i = and i32 %k, 7
  %q = getelementptr i32, i32 addrspace(4)* %p, i32 %i
  store i32 %v, i32 addrspace(4)* %q
  ret void
}

define internal i32 @outer(i32 addrspace(4)* %p, i32 %k) {
  %q = getelementptr i32, i32 addrspace(4)* %p, i32 1
  %v = call i32 @read(i32 addrspace(4)* %q, i32 %k, i32 addrspace(4)* %p)
  ret i32 %v
}

define i64 @two_spaces(i32 %a, i32 %b) {
  %g = addrspacecast [8 x i32] addrspace(1)* @gbuf to i32 addrspace(4)*
  %l = addrspacecast [8 x i32] addrspace(3)* @lbuf to i32 addrspace(4)*
  call void @write(i32 addrspace(4)* %l, i32 %a, i32 %b)
  call void @write(i32 addrspace(4)* %g, i32 %b, i32 %a)
  %x = call i32 @read(i32 addrspace(4)* %g, i32 %a, i32 addrspace(4)* %g)
  %y = call i32 @read(i32 addrspace(4)* %l, i32 %b, i32 addrspace(4)* %g)
  %z = call i32 @outer(i32 addrspace(4)* %l, i32 %a)
  %gnull = icmp eq i32 addrspace(4)* %g, null
  %n = zext i1 %gnull to i32
  %s1 = add i32 %x, %y
  %s2 = add i32 %s1, %z
  %s3 = add i32 %s2, %n
  %r = zext i32 %s3 to i64
  ret i64 %r
}

define i64 @dump(i32 %a, i32 %b) {
  %i = and i32 %a, 7
  %pg = getelementptr [8 x i32], [8 x i32] addrspace(1)* @gbuf, i32 0, i32 %i
  %g = load i32, i32 addrspace(1)* %pg
  %pl = getelementptr [8 x i32], [8 x i32] addrspace(3)* @lbuf, i32 0, i32 %i
  %l = load i32, i32 addrspace(3)* %pl
  %wg = zext i32 %g to i64
  %wl = zext i32 %l to i64
  %hi = shl i64 %wl, 32
  %r = or i64 %hi, %wg
  ret i64 %r
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// In phi_load both addresses are computed before the branch, so they are available in either
// predecessor as well as at the join. In tree_access the pointer comes from g0 for a below 3, g1
// for 3 to 5 and g2 from 6 up. Its store goes to g2 or g0, never to the object just loaded from,
// so a misplaced store shows only in later calls or in dump. In static_offsets a non-negative b
// gives t[2] + g2[3] = 300 + 12 = 312, and a negative one takes g0[1] instead. The multiplications
// by 31 in dump weight the sum of g0 and g1, then g2, then t differently.
const char *const MergedPointers = R"(
target triple = "zyt64"
@g0 = addrspace(13) global [4 x i32] [i32 1, i32 2, i32 3, i32 4]
@g1 = addrspace(13) global [4 x i32] [i32 5, i32 6, i32 7, i32 8]
@g2 = addrspace(13) global [4 x i32] [i32 9, i32 10, i32 11, i32 12]
@t = addrspace(2) global [4 x i32] [i32 100, i32 200, i32 300, i32 400]

define i64 @phi_load(i32 %a, i32 %b) {
entry:
  %i = and i32 %b, 3
  %c = icmp slt i32 %a, 4
  %p0 = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g0, i32 0, i32 %i
  %p1 = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g1, i32 0, i32 %i
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %p = phi i32 addrspace(13)* [ %p0, %left ], [ %p1, %right ]
  %other = phi i32 [ 1, %left ], [ 2, %right ]
  %v = load i32, i32 addrspace(13)* %p
  %s = add i32 %v, %other
  %r = zext i32 %s to i64
  ret i64 %r
}

define i64 @tree_access(i32 %a, i32 %b) {
entry:
  %c = icmp slt i32 %a, 3
  %d = icmp slt i32 %a, 6
  br i1 %c, label %join, label %mid
mid:
  %inner = select i1 %d, [4 x i32] addrspace(13)* @g1, [4 x i32] addrspace(13)* @g2
  br label %join
join:
  %p = phi [4 x i32] addrspace(13)* [ @g0, %entry ], [ %inner, %mid ]
  %i = and i32 %b, 3
  %e = getelementptr [4 x i32], [4 x i32] addrspace(13)* %p, i32 0, i32 %i
  %v = load i32, i32 addrspace(13)* %e
  %q = select i1 %c, [4 x i32] addrspace(13)* @g2, [4 x i32] addrspace(13)* @g0
  %f = getelementptr [4 x i32], [4 x i32] addrspace(13)* %q, i32 0, i32 1
  store i32 %b, i32 addrspace(13)* %f
  %r = zext i32 %v to i64
  ret i64 %r
}

define i64 @static_offsets(i32 %a, i32 %b) {
entry:
  %pt = getelementptr [4 x i32], [4 x i32] addrspace(2)* @t, i32 0, i32 2
  %x = load i32, i32 addrspace(2)* %pt
  %pt1 = getelementptr [4 x i32], [4 x i32] addrspace(2)* @t, i32 0, i32 1
  store i32 %a, i32 addrspace(2)* %pt1
  %pg = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g2, i32 0, i32 3
  %y = load i32, i32 addrspace(13)* %pg
  %c = icmp slt i32 %b, 0
  br i1 %c, label %neg, label %join
neg:
  %pz = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g0, i32 0, i32 1
  %z = load i32, i32 addrspace(13)* %pz
  br label %join
join:
  %m = phi i32 [ %x, %entry ], [ %z, %neg ]
  %s = add i32 %m, %y
  %r = zext i32 %s to i64
  ret i64 %r
}

define i64 @dump(i32 %a, i32 %b) {
  %i = and i32 %a, 3
  %p0 = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g0, i32 0, i32 %i
  %v0 = load i32, i32 addrspace(13)* %p0
  %p1 = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g1, i32 0, i32 %i
  %v1 = load i32, i32 addrspace(13)* %p1
  %p2 = getelementptr [4 x i32], [4 x i32] addrspace(13)* @g2, i32 0, i32 %i
  %v2 = load i32, i32 addrspace(13)* %p2
  %pt = getelementptr [4 x i32], [4 x i32] addrspace(2)* @t, i32 0, i32 %i
  %vt = load i32, i32 addrspace(2)* %pt
  %s1 = add i32 %v0, %v1
  %s2 = mul i32 %s1, 31
  %s3 = add i32 %s2, %v2
  %s4 = mul i32 %s3, 31
  %s5 = add i32 %s4, %vt
  %r = zext i32 %s5 to i64
  ret i64 %r
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// The constants read by tables hold the distinct values 1 to 9, so a single load from a wrong
// offset changes the sum. For a = 0 and b = 1 it is 1 + 4 + 5 + 7 + 9 + 12 = 38. Nothing stores to
// ro, while rw and padded are both written, so only ro may be turned into a constant. The store to
// rw does not feed the result and is visible through dump alone. Each call of padding adds a + b
// to the last field of padded, so an error in one call carries into later ones.
const char *const ConstantData = R"(
target triple = "zyt64"
%Padded = type { float, [4 x i8], float }

@fa = addrspace(2) constant [3 x float] [float 1.0, float 2.0, float 3.0], align 4
@fs = addrspace(2) constant float 4.0, align 4
@fb = addrspace(2) constant [2 x float] [float 5.0, float 6.0], align 4
@ia = addrspace(2) constant [2 x i32] [i32 7, i32 8], align 4
@ib = addrspace(2) constant i32 9, align 4
@ro = addrspace(1) global [4 x i32] [i32 11, i32 12, i32 13, i32 14], align 4
@rw = addrspace(1) global [4 x i32] [i32 21, i32 22, i32 23, i32 24], align 4
@padded = addrspace(1) global %Padded { float 1.5, [4 x i8] undef, float 2.5 }, align 4

define i64 @tables(i32 %a, i32 %b) {
  %i = and i32 %a, 1
  %pa = getelementptr [3 x float], [3 x float] addrspace(2)* @fa, i32 0, i32 %i
  %x = load float, float addrspace(2)* %pa
  %y = load float, float addrspace(2)* @fs
  %pb = getelementptr [2 x float], [2 x float] addrspace(2)* @fb, i32 0, i32 %i
  %z = load float, float addrspace(2)* %pb
  %pi = getelementptr [2 x i32], [2 x i32] addrspace(2)* @ia, i32 0, i32 %i
  %u = load i32, i32 addrspace(2)* %pi
  %v = load i32, i32 addrspace(2)* @ib
  %j = and i32 %b, 3
  %pro = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ro, i32 0, i32 %j
  %w = load i32, i32 addrspace(1)* %pro
  %prw = getelementptr [4 x i32], [4 x i32] addrspace(1)* @rw, i32 0, i32 %j
  store i32 %a, i32 addrspace(1)* %prw
  %f1 = fadd float %x, %y
  %f2 = fadd float %f1, %z
  %fi = fptosi float %f2 to i32
  %s1 = add i32 %fi, %u
  %s2 = add i32 %s1, %v
  %s3 = add i32 %s2, %w
  %r = zext i32 %s3 to i64
  ret i64 %r
}

define i64 @padding(i32 %a, i32 %b) {
  %local = alloca %Padded, align 4
  %l0 = getelementptr %Padded, %Padded* %local, i32 0, i32 0
  %l2 = getelementptr %Padded, %Padded* %local, i32 0, i32 2
  %fa = sitofp i32 %a to float
  %fb = sitofp i32 %b to float
  store float %fa, float* %l0
  store float %fb, float* %l2
  %g2 = getelementptr %Padded, %Padded addrspace(1)* @padded, i32 0, i32 2
  %old = load float, float addrspace(1)* %g2
  %x = load float, float* %l0
  %y = load float, float* %l2
  %s = fadd float %x, %y
  %t = fadd float %s, %old
  store float %t, float addrspace(1)* %g2
  %r = fptosi float %t to i64
  ret i64 %r
}

define i64 @dump(i32 %a, i32 %b) {
  %i = and i32 %a, 3
  %prw = getelementptr [4 x i32], [4 x i32] addrspace(1)* @rw, i32 0, i32 %i
  %v = load i32, i32 addrspace(1)* %prw
  %pp = getelementptr %Padded, %Padded addrspace(1)* @padded, i32 0, i32 2
  %f = load float, float addrspace(1)* %pp
  %fi = fptosi float %f to i32
  %s = add i32 %v, %fi
  %r = zext i32 %s to i64
  ret i64 %r
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Two of the tables have equal contents and the third differs. Each entry is below 10, so the
// three loads land in separate decimal digits: a = 0 and b = 1 give 3 * 100 + 1 * 10 + 5 = 315,
// and a load from the wrong table or slot can be traced to its digit. There are no globals to
// inspect, but dump must still exist because the test calls it for each fixture.
const char *const StackTables = R"(
target triple = "zyt64"

define i64 @tables(i32 %a, i32 %b) {
  %t1 = alloca [4 x i32], align 4
  %t2 = alloca [4 x i32], align 4
  %t3 = alloca [4 x i32], align 4
  store [4 x i32] [i32 3, i32 1, i32 4, i32 1], [4 x i32]* %t1
  store [4 x i32] [i32 3, i32 1, i32 4, i32 1], [4 x i32]* %t2
  store [4 x i32] [i32 5, i32 9, i32 2, i32 6], [4 x i32]* %t3
  %i = and i32 %a, 3
  %j = and i32 %b, 3
  %p1 = getelementptr [4 x i32], [4 x i32]* %t1, i32 0, i32 %i
  %x = load i32, i32* %p1
  %p2 = getelementptr [4 x i32], [4 x i32]* %t2, i32 0, i32 %j
  %y = load i32, i32* %p2
  %p3 = getelementptr [4 x i32], [4 x i32]* %t3, i32 0, i32 %i
  %z = load i32, i32* %p3
  %s1 = mul i32 %x, 100
  %s2 = mul i32 %y, 10
  %s3 = add i32 %s1, %s2
  %s4 = add i32 %s3, %z
  %r = zext i32 %s4 to i64
  ret i64 %r
}

define i64 @dump(i32 %a, i32 %b) {
  ret i64 0
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// Holds one module from text to runnable code. The order of the fields matters: they are destroyed
// in reverse, so the JIT module goes first, then the IR, and last the context that the IR needs to
// be alive. A run has its own context and its own objects, so two runs of the same text do not
// share memory.
struct PassRun {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;

  // A null Pipeline leaves the module as parsed, which gives the reference run. If parsing fails,
  // J stays null and ok() reports it.
  PassRun(const char *Text, const char *Pipeline) {
    M = jit::parseModule(Ctx, Text);
    if (!M)
      return;
    if (Pipeline) {
      // The target machine is needed only while the pipeline runs, so it may go out of scope
      // before the module is compiled.
      auto TM = test::makeMachine();
      test::runPassPipeline(*M, Pipeline, *TM);
    }
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    // Built only after the pipeline has finished, so that the code being run comes from the
    // rewritten module.
    J = std::make_unique<jit::JitModule>(*M, Options);
  }
  // Has to be checked before call(), which dereferences J without a test of its own.
  bool ok() const { return J && J->ok(); }
  // Fn must name a function that takes two i32 values and returns an i64, since the signature is
  // fixed here and does not come from the IR. Stores made by a call remain in the objects for the
  // next one.
  uint64_t call(const std::string &Fn, int32_t A, int32_t B) { return J->call<uint64_t>(Fn, A, B); }
};

// One row of the table: a fixture, the pass pipeline to run on it and what to compare afterwards.
struct EquivalenceCase {
  const char *fixture;
  const char *pipeline;
  // Called in this order at every step, on the same objects. The order can change the values:
  // tree_access stores to g0[1] when a is at least 3, and static_offsets reads that word when b is
  // negative. Leave dump out, as the test calls it by itself.
  std::vector<const char *> functions;
  // Text the rewritten module must hold, so that the case tests the pass.
  const char *expected;
};

class AddressResolutionEquivalence : public testing::TestWithParam<EquivalenceCase> {};

// Runs the untouched and the rewritten module side by side through the same calls. Objects are not
// reset between steps, so a wrong store can surface in a later result as well as in the dump that
// follows it.
TEST_P(AddressResolutionEquivalence, ComputesTheSame) {
  const EquivalenceCase &Case = GetParam();
  PassRun Before(Case.fixture, nullptr), After(Case.fixture, Case.pipeline);
  // These stop the test, unlike the comparisons below, because a call on a run that is not ok
  // would dereference a null pointer.
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  EXPECT_NE(After.J->preparedText().find(Case.expected), std::string::npos)
      << After.J->preparedText();
  // A runs from 0 to 11, which crosses the limits the fixtures branch on: 3 and 6 in tree_access,
  // 4 in phi_load.
  for (int32_t Step = 0; Step != 12; ++Step) {
    // The product is taken in unsigned arithmetic, where wrapping is defined; a signed one would
    // overflow. B also changes sign between steps: step 0 gives -1640531527 and step 1 gives
    // 1013904242, so static_offsets takes both of its paths. Its low bits vary too, and the
    // fixtures mask them into an index.
    int32_t A = Step, B = static_cast<int32_t>(0x9e3779b9u * static_cast<uint32_t>(Step + 1));
    for (const char *Fn : Case.functions)
      EXPECT_EQ(After.call(Fn, A, B), Before.call(Fn, A, B)) << Fn << "(" << A << ", " << B << ")";
    // Eight words cover the largest objects, gbuf and lbuf; fixtures with four-element arrays mask
    // the index, so words 4 to 7 repeat 0 to 3. Dumping after each step ties a difference to the
    // step that caused it. After step 0 of two_spaces, for example, word 0 packs lbuf[0], now B,
    // into the high half and gbuf[0], still 1, into the low half, while word 1 holds 20 and the 0
    // stored through the global pointer.
    for (int32_t Word = 0; Word != 8; ++Word)
      EXPECT_EQ(After.call("dump", Word, 0), Before.call("dump", Word, 0))
          << "word " << Word << " after step " << Step;
  }
}

// Pipelines use LLVM's textual syntax: passes are separated by commas, and function(...) wraps a
// function pass so that it can run on a module. Rows are numbered from 0 in the test names, so
// inserting one in the middle renumbers those after it. A row lists only functions its fixture
// defines. The padding row expects the [4 x i8] field to become an i32, which has the same size
// and so keeps the last float at byte 8.
INSTANTIATE_TEST_SUITE_P(
    MemoryPasses, AddressResolutionEquivalence,
    testing::Values(
        EquivalenceCase{
            GenericHelpers, "generic-address-space-support", {"two_spaces"}, "read_variant"},
        EquivalenceCase{GenericHelpers,
                        "generic-address-space-support,function(optimise-generic-pointer-casts)",
                        {"two_spaces"},
                        "write_variant"},
        EquivalenceCase{MergedPointers,
                        "function(replace-loads)",
                        {"phi_load", "tree_access"},
                        "load i32, i32 addrspace(13)* %p0"},
        EquivalenceCase{
            MergedPointers, "disambiguate-ptr-base", {"phi_load", "tree_access"}, "deref_join"},
        EquivalenceCase{MergedPointers,
                        "fold-static-offsets",
                        {"static_offsets", "tree_access"},
                        "VEM::StoreWithOffset"},
        EquivalenceCase{MergedPointers,
                        "fold-load-uniform-static-offsets-in-phi",
                        {"static_offsets"},
                        "VEM::LoadWithOffset"},
        EquivalenceCase{ConstantData, "kld-global-merge", {"tables"}, "MergedGlobal"},
        EquivalenceCase{ConstantData,
                        "global-promote-read-only",
                        {"tables", "padding"},
                        "@ro = private addrspace(2) constant"},
        EquivalenceCase{ConstantData,
                        "rewrite-unpleasant-struct-padding",
                        {"padding"},
                        "{ float, i32, float }"},
        EquivalenceCase{StackTables, "alloca-promote-read-only", {"tables"}, "constTable.1"}));

} // namespace
