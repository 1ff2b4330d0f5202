// Burst merging must not change what a function computes: each fixture runs
// on the host before and after mem-opt over a table of inputs, with the two
// buffers apart and as one, and must give the same result and leave every
// byte of memory the same.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Every fixture: i32 @name(i32 addrspace(1)* %p, i32 addrspace(1)* %q,
// i32 addrspace(3)* %l, i32 %x).
const char *const BurstFixtures = R"(
target triple = "zyt64"

define i32 @words_0_to_3(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  %v0 = load i32, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %f1 = bitcast i32 addrspace(1)* %q1 to float addrspace(1)*
  %v1 = load float, float addrspace(1)* %f1, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  %v2 = load i32, i32 addrspace(1)* %q2, align 4
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  %v3 = load i32, i32 addrspace(1)* %q3, align 4
  %i1 = fptosi float %v1 to i32
  %s1 = add i32 %v0, %i1
  %s2 = mul i32 %s1, %v2
  %s3 = xor i32 %s2, %v3
  ret i32 %s3
}

define i32 @holes(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  %a = load i32, i32 addrspace(1)* %p, align 4
  %p2 = getelementptr i32, i32 addrspace(1)* %p, i32 2
  %b = load i32, i32 addrspace(1)* %p2, align 4
  %p11 = getelementptr i32, i32 addrspace(1)* %p, i32 11
  %c = load i32, i32 addrspace(1)* %p11, align 4
  %s = sub i32 %a, %b
  %t = mul i32 %s, %c
  ret i32 %t
}

define i32 @twenty(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  %xm = and i32 %x, 15
  %base = getelementptr i32, i32 addrspace(1)* %p, i32 %xm
  %lbase = getelementptr i32, i32 addrspace(3)* %l, i32 %xm
  br label %body
body:
  %g0 = getelementptr i32, i32 addrspace(1)* %base, i32 0
  %g1 = getelementptr i32, i32 addrspace(1)* %base, i32 1
  %g2 = getelementptr i32, i32 addrspace(1)* %base, i32 2
  %g3 = getelementptr i32, i32 addrspace(1)* %base, i32 3
  %g4 = getelementptr i32, i32 addrspace(1)* %base, i32 4
  %g5 = getelementptr i32, i32 addrspace(1)* %base, i32 5
  %g6 = getelementptr i32, i32 addrspace(1)* %base, i32 6
  %g7 = getelementptr i32, i32 addrspace(1)* %base, i32 7
  %g8 = getelementptr i32, i32 addrspace(1)* %base, i32 8
  %g9 = getelementptr i32, i32 addrspace(1)* %base, i32 9
  %g10 = getelementptr i32, i32 addrspace(1)* %base, i32 10
  %g11 = getelementptr i32, i32 addrspace(1)* %base, i32 11
  %g12 = getelementptr i32, i32 addrspace(1)* %base, i32 12
  %g13 = getelementptr i32, i32 addrspace(1)* %base, i32 13
  %g14 = getelementptr i32, i32 addrspace(1)* %base, i32 14
  %g15 = getelementptr i32, i32 addrspace(1)* %base, i32 15
  %g16 = getelementptr i32, i32 addrspace(1)* %base, i32 16
  %g17 = getelementptr i32, i32 addrspace(1)* %base, i32 17
  %g18 = getelementptr i32, i32 addrspace(1)* %base, i32 18
  %g19 = getelementptr i32, i32 addrspace(1)* %base, i32 19
  %v0 = load i32, i32 addrspace(1)* %g0, align 4
  %v1 = load i32, i32 addrspace(1)* %g1, align 4
  %v2 = load i32, i32 addrspace(1)* %g2, align 4
  %v3 = load i32, i32 addrspace(1)* %g3, align 4
  %v4 = load i32, i32 addrspace(1)* %g4, align 4
  %v5 = load i32, i32 addrspace(1)* %g5, align 4
  %v6 = load i32, i32 addrspace(1)* %g6, align 4
  %v7 = load i32, i32 addrspace(1)* %g7, align 4
  %v8 = load i32, i32 addrspace(1)* %g8, align 4
  %v9 = load i32, i32 addrspace(1)* %g9, align 4
  %v10 = load i32, i32 addrspace(1)* %g10, align 4
  %v11 = load i32, i32 addrspace(1)* %g11, align 4
  %v12 = load i32, i32 addrspace(1)* %g12, align 4
  %v13 = load i32, i32 addrspace(1)* %g13, align 4
  %v14 = load i32, i32 addrspace(1)* %g14, align 4
  %v15 = load i32, i32 addrspace(1)* %g15, align 4
  %v16 = load i32, i32 addrspace(1)* %g16, align 4
  %v17 = load i32, i32 addrspace(1)* %g17, align 4
  %v18 = load i32, i32 addrspace(1)* %g18, align 4
  %v19 = load i32, i32 addrspace(1)* %g19, align 4
  %l0 = getelementptr i32, i32 addrspace(3)* %lbase, i32 0
  %l1 = getelementptr i32, i32 addrspace(3)* %lbase, i32 1
  %l2 = getelementptr i32, i32 addrspace(3)* %lbase, i32 2
  %l3 = getelementptr i32, i32 addrspace(3)* %lbase, i32 3
  %l4 = getelementptr i32, i32 addrspace(3)* %lbase, i32 4
  %l5 = getelementptr i32, i32 addrspace(3)* %lbase, i32 5
  %w0 = load i32, i32 addrspace(3)* %l0, align 4
  %w1 = load i32, i32 addrspace(3)* %l1, align 4
  %w2 = load i32, i32 addrspace(3)* %l2, align 4
  %w3 = load i32, i32 addrspace(3)* %l3, align 4
  %w4 = load i32, i32 addrspace(3)* %l4, align 4
  %w5 = load i32, i32 addrspace(3)* %l5, align 4
  %a1 = add i32 %v0, %v1
  %a2 = mul i32 %a1, %v2
  %a3 = add i32 %a2, %v3
  %a4 = mul i32 %a3, %v4
  %a5 = add i32 %a4, %v5
  %a6 = mul i32 %a5, %v6
  %a7 = add i32 %a6, %v7
  %a8 = mul i32 %a7, %v8
  %a9 = add i32 %a8, %v9
  %a10 = mul i32 %a9, %v10
  %a11 = add i32 %a10, %v11
  %a12 = mul i32 %a11, %v12
  %a13 = add i32 %a12, %v13
  %a14 = mul i32 %a13, %v14
  %a15 = add i32 %a14, %v15
  %a16 = mul i32 %a15, %v16
  %a17 = add i32 %a16, %v17
  %a18 = mul i32 %a17, %v18
  %a19 = add i32 %a18, %v19
  %b1 = xor i32 %a19, %w0
  %b2 = mul i32 %b1, %w1
  %b3 = xor i32 %b2, %w2
  %b4 = mul i32 %b3, %w3
  %b5 = xor i32 %b4, %w4
  %b6 = mul i32 %b5, %w5
  ret i32 %b6
}

define i32 @repeated(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  %a = load i32, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %b = load i32, i32 addrspace(1)* %p1, align 4
  %f = bitcast i32 addrspace(1)* %p to float addrspace(1)*
  %c = load float, float addrspace(1)* %f, align 4
  %unused = load i32, i32 addrspace(1)* %p1, align 4
  %d = load i32, i32 addrspace(1)* %p, align 4
  %ci = bitcast float %c to i32
  %s1 = add i32 %a, %b
  %s2 = mul i32 %s1, %ci
  %s3 = sub i32 %s2, %d
  ret i32 %s3
}

define i32 @stores(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  store i32 %x, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %xf = sitofp i32 %x to float
  %f1 = bitcast i32 addrspace(1)* %p1 to float addrspace(1)*
  store float %xf, float addrspace(1)* %f1, align 4
  %p2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  %y = mul i32 %x, 3
  store i32 %y, i32 addrspace(1)* %p2, align 4
  store i32 %y, i32 addrspace(1)* %p, align 4
  %p4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  store i32 7, i32 addrspace(1)* %p4, align 4
  ret i32 0
}

define i32 @stores_around_reads(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  store i32 %x, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %x, i32 addrspace(1)* %p1, align 4
  %g = addrspacecast i32 addrspace(1)* %p1 to i32 addrspace(4)*
  %r = load i32, i32 addrspace(4)* %g, align 4
  %p2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  store i32 %r, i32 addrspace(1)* %p2, align 4
  %o = atomicrmw add i32 addrspace(1)* %p2, i32 5 monotonic
  %p3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  store i32 %o, i32 addrspace(1)* %p3, align 4
  fence acq_rel
  %p4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  store i32 %x, i32 addrspace(1)* %p4, align 4
  call void @_Z12write_imagefi(i32 %x)
  %p5 = getelementptr i32, i32 addrspace(1)* %p, i64 5
  store i32 %x, i32 addrspace(1)* %p5, align 4
  ret i32 %r
}

define i32 @two_buffers(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  store i32 %x, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %q, i64 1
  %y = add i32 %x, 100
  store i32 %y, i32 addrspace(1)* %q1, align 4
  %p1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %x, i32 addrspace(1)* %p1, align 4
  %q0 = getelementptr i32, i32 addrspace(1)* %q, i64 0
  store i32 %y, i32 addrspace(1)* %q0, align 4
  ret i32 0
}

define i32 @indices(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 addrspace(3)* %l, i32 %x) {
  %i = and i32 %x, 7
  %s = lshr i32 %x, 3
  %j = and i32 %s, 7
  %pi = getelementptr i32, i32 addrspace(1)* %p, i32 %i
  store i32 1, i32 addrspace(1)* %pi, align 4
  %pj = getelementptr i32, i32 addrspace(1)* %p, i32 %j
  store i32 2, i32 addrspace(1)* %pj, align 4
  %i1 = add i32 %i, 1
  %pi1 = getelementptr i32, i32 addrspace(1)* %p, i32 %i1
  store i32 3, i32 addrspace(1)* %pi1, align 4
  ret i32 0
}

declare void @_Z12write_imagefi(i32)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Must cover the farthest word a fixture can reach, as the IR does no bounds checks. @twenty
// starts at x & 15 and reads 20 words, so it can get to word 15 + 19 = 34; %q may start at word 24
// and is used one word past that.
constexpr unsigned BufferWords = 48;
// @twenty is the one fixture that reads %l. It starts at x & 15 and takes six words, so word 20 is
// the highest it can touch.
constexpr unsigned LocalWords = 32;

// Equality covers the whole of both arrays, so a merged store that spills into a neighbouring word
// shows up even if no fixture reads that word back.
struct BurstMemory {
  std::array<int32_t, BufferWords> global{};
  std::array<int32_t, LocalWords> local{};
  bool operator==(const BurstMemory &O) const { return global == O.global && local == O.local; }
};

// Gives equal contents for equal seeds, so each build can start from its own copy of one image.
// The global words are a wrapping unsigned product xored with the seed: with seed 0, word 0 is
// 0x9e3779b1. Words 1 and 2 are then replaced by fixed values. @words_0_to_3 converts word 1 with
// fptosi, which gives poison when the value does not fit an i32, so an arbitrary bit pattern there
// could make the builds differ with no error in the merge.
BurstMemory burstInputs(int32_t Seed) {
  BurstMemory M;
  for (unsigned I = 0; I < BufferWords; ++I)
    M.global[I] = static_cast<int32_t>((I + 1) * 2654435761u) ^ Seed;
  // A few words read as floats hold small whole numbers.
  M.global[1] = 0x40400000; // 3.0f
  M.global[2] = 0x41200000; // 10.0f
  for (unsigned I = 0; I < LocalWords; ++I)
    M.local[I] = static_cast<int32_t>(I * 40503u) + Seed;
  return M;
}

// Compiles the fixture text twice and shares both builds among the tests. A failed compile is not
// checked during set-up, so each test has to assert ok() on the builds it uses before it calls
// into them.
class MemOptEquivalence : public testing::Test {
protected:
  static void SetUpTestSuite() {
    jit::JitOptions Plain;
    Plain.runBuiltinsWriter = false;
    // @stores_around_reads calls this function and the IR only declares it, so the JIT needs
    // something to bind the call to.
    Plain.stub("_Z12write_imagefi");
    // Copied once the writer flag and the stub are set, so the pipeline is the one option in which
    // the builds differ. An option added to Plain after this line would reach only the unmerged
    // build.
    jit::JitOptions Merged = Plain;
    Merged.pipeline = "mem-opt";
    Before.compileText(BurstFixtures, Plain);
    After.compileText(BurstFixtures, Merged);
  }
  static void TearDownTestSuite() {
    Before.reset();
    After.reset();
  }

  // Runs Fn on both builds with %q at word QOffset of the same buffer as %p
  // (0: one buffer) and compares.
  void expectSame(const char *Fn, int32_t X, unsigned QOffset) {
    // X is both the seed and the %x argument. Two images are needed because a run stores into its
    // own, and the second run must not start from what the first left behind.
    BurstMemory MemBefore = burstInputs(X), MemAfter = burstInputs(X);
    // Host pointers stand where the IR has pointers into address spaces 1 and 3. The argument
    // order and types are written by hand and must follow the signature the fixtures share.
    auto Run = [&](jit::SuiteModule &S, BurstMemory &Mem) {
      int32_t *P = Mem.global.data();
      // With offset 1, q[0] is p[1] and q[1] is p[2]. @two_buffers then writes x to p[0], x + 100
      // to p[2], x to p[1] and x + 100 to p[1], so p[1] must end as x + 100. Joining the stores to
      // %p below the last store to %q would leave x there.
      int32_t *Q = P + QOffset;
      int32_t *L = Mem.local.data();
      return S.jit().call<int32_t>(Fn, P, Q, L, X);
    };
    int32_t Expected = Run(Before, MemBefore);
    EXPECT_EQ(Run(After, MemAfter), Expected) << Fn << " x = " << X << " q at " << QOffset;
    // Needed besides the result because @stores, @two_buffers and @indices return 0 whatever they
    // write.
    EXPECT_TRUE(MemAfter == MemBefore) << Fn << " x = " << X << " q at " << QOffset;
  }

  static jit::SuiteModule Before;
  static jit::SuiteModule After;
};

// Static members that are not inline need a definition outside the class. They hold no code until
// SetUpTestSuite() has run.
jit::SuiteModule MemOptEquivalence::Before;
jit::SuiteModule MemOptEquivalence::After;

TEST_F(MemOptEquivalence, SameResultsAndMemory) {
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // These are looked up by name at run time, so an entry must match a function in BurstFixtures
  // exactly, and a new fixture is compared only once it is listed here.
  const char *const Functions[] = {"words_0_to_3", "holes",  "twenty",
                                   "repeated",     "stores", "stores_around_reads",
                                   "two_buffers",  "indices"};
  // @indices stores 1 at i = x & 7, 2 at j = bits 3 to 5 of x, and 3 at i + 1. For 9, i and j are
  // both 1, so word 1 must end as 2; moving the first store below the second would leave 1. For
  // 17, i is 1 and j is 2, so word 2 must end as 3, which fails if the last store moves above the
  // second. For -3, i is 5 and j is 7, and nothing overlaps.
  const int32_t Inputs[] = {0, 1, 5, -3, 9, 12, 17, 20};
  // Only @two_buffers uses %q: 0 makes it equal to %p, 1 makes the stores overlap and 24 keeps
  // them apart. The other fixtures repeat the same run for each offset.
  const unsigned QOffsets[] = {0, 1, 24};
  for (const char *Fn : Functions)
    for (int32_t X : Inputs)
      for (unsigned QOffset : QOffsets)
        expectSame(Fn, X, QOffset);
}

// The fixtures do merge: the test above compares something.
TEST_F(MemOptEquivalence, FixturesAreMerged) {
  ASSERT_TRUE(After.ok());
  const std::string &Text = After.jit().preparedText();
  // A plain substring search over the whole listing, so a hit does not say which function it came
  // from. The array load from addrspace(3) can only belong to @twenty, as no other fixture reads
  // %l.
  for (const char *Shape :
       {"load [4 x i32]", "load [3 x i32]", "load [16 x i32]",
        "load [4 x i32], [4 x i32] addrspace(3)*", "store [3 x i32]", "MemOptPassCast"})
    EXPECT_NE(Text.find(Shape), std::string::npos) << Shape << "\n" << Text;
}

} // namespace
