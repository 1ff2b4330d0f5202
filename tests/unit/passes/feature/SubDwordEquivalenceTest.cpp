// Narrow resource data read back through packed words must read the same
// values: each fixture runs on the host before and after sub-dword-pack
// over a table of indices.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Every fixture: i64 @name(i64 %i), %i in 0..3.
const char *const SubDwordFixtures = R"(
target triple = "zyt64"
%small = type { i8, i16 }
%mixed = type { i8, i16, half, i32 }

@shorts = addrspace(12) global [5 x i16] [i16 1, i16 -2, i16 300, i16 -32768, i16 7]
@bytes = addrspace(14) global [8 x i8] c"\01\FF\80\7F\10\20\30\40"
@small = addrspace(13) global [4 x %small] [%small { i8 5, i16 7 }, %small { i8 -1, i16 -1 }, %small { i8 9, i16 1000 }, %small { i8 0, i16 2 }]
@mixed = addrspace(13) global %mixed { i8 3, i16 -5, half 0xH3C00, i32 123456 }

define i64 @shorts_at(i64 %i) {
  %p = getelementptr [5 x i16], [5 x i16] addrspace(12)* @shorts, i64 0, i64 %i
  %a = load i16, i16 addrspace(12)* %p
  %q = getelementptr i16, i16 addrspace(12)* %p, i64 1
  %b = load i16, i16 addrspace(12)* %q
  %x = sext i16 %a to i64
  %y = sext i16 %b to i64
  %s = mul i64 %y, 65536
  %r = add i64 %x, %s
  ret i64 %r
}

define i64 @bytes_at(i64 %i) {
  %j = trunc i64 %i to i32
  %k = mul i32 %j, 2
  %p = getelementptr [8 x i8], [8 x i8] addrspace(14)* @bytes, i32 0, i32 %k
  %a = load i8, i8 addrspace(14)* %p
  %q = getelementptr [8 x i8], [8 x i8] addrspace(14)* @bytes, i32 0, i32 7
  %b = load i8, i8 addrspace(14)* %q
  %x = zext i8 %a to i64
  %y = sext i8 %b to i64
  %r = mul i64 %x, %y
  ret i64 %r
}

define i64 @structs_at(i64 %i) {
  %p = getelementptr [4 x %small], [4 x %small] addrspace(13)* @small, i64 0, i64 %i
  %v = load %small, %small addrspace(13)* %p
  %a = extractvalue %small %v, 0
  %b = extractvalue %small %v, 1
  %m = getelementptr %mixed, %mixed addrspace(13)* @mixed, i64 0, i32 1
  %c = load i16, i16 addrspace(13)* %m
  %h = getelementptr %mixed, %mixed addrspace(13)* @mixed, i64 0, i32 2
  %d = load half, half addrspace(13)* %h
  %w = getelementptr %mixed, %mixed addrspace(13)* @mixed, i64 0, i32 3
  %e = load i32, i32 addrspace(13)* %w
  %x = sext i8 %a to i64
  %y = sext i16 %b to i64
  %z = sext i16 %c to i64
  %df = fptosi half %d to i64
  %ee = sext i32 %e to i64
  %s1 = mul i64 %x, 1000
  %s2 = add i64 %s1, %y
  %s3 = mul i64 %s2, 100
  %s4 = add i64 %s3, %z
  %s5 = add i64 %s4, %df
  %s6 = add i64 %s5, %ee
  ret i64 %s6
}

!SPV.API.talq = !{}
)";

// Holds the two compiled forms of the fixtures, shared by the tests of the suite. They are static
// because compiling happens once per suite, while gtest makes a new fixture object for each test.
class SubDwordEquivalence : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // Packed is copied from Plain after the common options are set, so the pipeline is the only
    // difference between the two modules. An option set on Plain after the copy would reach only
    // one side and spoil the comparison.
    jit::JitOptions Plain;
    Plain.runBuiltinsWriter = false;
    Plain.features = "VK";
    jit::JitOptions Packed = Plain;
    Packed.pipeline = "sub-dword-pack";
    Before.compileText(SubDwordFixtures, Plain);
    After.compileText(SubDwordFixtures, Packed);
  }
  static void TearDownTestSuite() {
    // Releases the modules when the suite ends instead of leaving them to static destruction.
    Before.reset();
    After.reset();
  }
  static jit::SuiteModule Before;
  static jit::SuiteModule After;
};

jit::SuiteModule SubDwordEquivalence::Before;
jit::SuiteModule SubDwordEquivalence::After;

TEST_F(SubDwordEquivalence, SameValuesThroughWords) {
  // A module that failed to compile has no code to call, so both are checked before any function
  // runs.
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // Indices stop at 3 because shorts_at also reads element i + 1, which is then 4, the last of
  // five, and bytes_at reads byte 2i, at most 6. As i and i + 1 differ in parity, each shorts_at
  // call reads both halves of a word. For i = 0, structs_at gives (5 * 1000 + 7) * 100 - 5 + 1 +
  // 123456 = 624152, so a wrong field shows in the result.
  for (const char *Fn : {"shorts_at", "bytes_at", "structs_at"})
    for (int64_t I = 0; I < 4; ++I)
      EXPECT_EQ(After.jit().call<int64_t>(Fn, I), Before.jit().call<int64_t>(Fn, I))
          << Fn << " i = " << I;
  // Equal values alone would also come from a pass that changed nothing, so the text is checked
  // too. Five i16 take 10 bytes, which round up to three i32 words, and no i16 pointer into that
  // address space may be left.
  const std::string &Text = After.jit().preparedText();
  EXPECT_EQ(Text.find("i16 addrspace(12)*"), std::string::npos) << Text;
  EXPECT_NE(Text.find("@shorts = addrspace(12) global [3 x i32]"), std::string::npos) << Text;
}

} // namespace
