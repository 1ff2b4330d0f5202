// The atomic library calls after AtomicFuncSupportPass, run once on the
// host against the C11 meaning of each call: the value returned, the
// memory after it, and the expected value written back only on failure.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <cstring>

using namespace llvm;
using namespace pxc::jit;

namespace {

// Each library call sits behind a wrapper with a plain name that the tests can call. The mangled
// names matter: "PU3AS4" is a pointer to address space 4, and the last letters give the operand
// type, "i" for int and "j" for unsigned. IR's i32 has no sign, so that letter alone separates the
// signed fetch_min from the unsigned one. Wrappers of calls that return i1 widen it to i32, so the
// host reads a plain 0 or 1.
const char *const AtomicsModule = R"(
target triple = "zyt64"
%ip = type i32 addrspace(4)*
%fp = type float addrspace(4)*

declare void @_Z11atomic_initPU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z11atomic_loadPU3AS4VU7_Atomici(%ip)
declare void @_Z12atomic_storePU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z15atomic_exchangePU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z16atomic_fetch_addPU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z16atomic_fetch_subPU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z16atomic_fetch_minPU3AS4VU7_Atomicii(%ip, i32)
declare i32 @_Z16atomic_fetch_minPU3AS4VU7_Atomicjj(%ip, i32)
declare i32 @_Z16atomic_fetch_maxPU3AS4VU7_Atomicjj(%ip, i32)
declare i32 @_Z16atomic_fetch_xorPU3AS4VU7_Atomicii(%ip, i32)
declare zeroext i1 @_Z24atomic_flag_test_and_setPU3AS4VU7_Atomici(%ip)
declare void @_Z17atomic_flag_clearPU3AS4VU7_Atomici(%ip)
declare zeroext i1 @_Z30atomic_compare_exchange_strongPU3AS4VU7_AtomiciPU3AS4ii(%ip, %ip, i32)
declare zeroext i1 @_Z28atomic_compare_exchange_weakPU3AS4VU7_AtomiciPU3AS4ii(%ip, %ip, i32)
declare zeroext i1 @_Z30atomic_compare_exchange_strongPU3AS4VU7_AtomicfPU3AS4ff(%fp, %fp, float)

define void @init(%ip %p, i32 %v) {
  call void @_Z11atomic_initPU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret void
}
define i32 @load(%ip %p) {
  %r = call i32 @_Z11atomic_loadPU3AS4VU7_Atomici(%ip %p)
  ret i32 %r
}
define void @store(%ip %p, i32 %v) {
  call void @_Z12atomic_storePU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret void
}
define i32 @exchange(%ip %p, i32 %v) {
  %r = call i32 @_Z15atomic_exchangePU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_add(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_addPU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_sub(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_subPU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_min(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_minPU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_umin(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_minPU3AS4VU7_Atomicjj(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_umax(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_maxPU3AS4VU7_Atomicjj(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @fetch_xor(%ip %p, i32 %v) {
  %r = call i32 @_Z16atomic_fetch_xorPU3AS4VU7_Atomicii(%ip %p, i32 %v)
  ret i32 %r
}
define i32 @test_and_set(%ip %p) {
  %b = call zeroext i1 @_Z24atomic_flag_test_and_setPU3AS4VU7_Atomici(%ip %p)
  %r = zext i1 %b to i32
  ret i32 %r
}
define void @clear(%ip %p) {
  call void @_Z17atomic_flag_clearPU3AS4VU7_Atomici(%ip %p)
  ret void
}
define i32 @exchange_strong(%ip %p, %ip %e, i32 %d) {
  %b = call zeroext i1 @_Z30atomic_compare_exchange_strongPU3AS4VU7_AtomiciPU3AS4ii(%ip %p, %ip %e, i32 %d)
  %r = zext i1 %b to i32
  ret i32 %r
}
define i32 @exchange_weak(%ip %p, %ip %e, i32 %d) {
  %b = call zeroext i1 @_Z28atomic_compare_exchange_weakPU3AS4VU7_AtomiciPU3AS4ii(%ip %p, %ip %e, i32 %d)
  %r = zext i1 %b to i32
  ret i32 %r
}
define i32 @exchange_float(%fp %p, %fp %e, float %d) {
  %b = call zeroext i1 @_Z30atomic_compare_exchange_strongPU3AS4VU7_AtomicfPU3AS4ff(%fp %p, %fp %e, float %d)
  %r = zext i1 %b to i32
  ret i32 %r
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Compiles the module once and shares it among the tests of the suite. Sharing is harmless to
// their results because the module has no globals: the atomic objects are host variables that each
// test owns and passes by address. A test asserts S.ok() before its first call, since a failed
// compilation leaves nothing to run.
class AtomicHostRun : public testing::Test {
protected:
  static void SetUpTestSuite() {
    JitOptions Options;
    Options.runBuiltinsWriter = false;
    Options.pipeline = "atomic-func-support";
    S.compileText(AtomicsModule, Options);
  }
  static void TearDownTestSuite() { S.reset(); }
  static SuiteModule S;
  // Hands a host variable to the compiled code as a 64-bit address. The variable must outlive the
  // call, and since the code writes through the address, tests read the variable again afterwards.
  template <typename T> static uint64_t at(T &V) { return reinterpret_cast<uint64_t>(&V); }
};
SuiteModule AtomicHostRun::S;

// One call with its operand and the memory expected after it. The return value needs no field,
// because every operation here returns the value from before the change.
struct ReadModifyWriteRow {
  const char *fn;
  int32_t before, operand;
  int32_t after; // the old value comes back
};

// With 5 in memory, fetch_sub of 9 returns 5 and leaves -4. Operand -1 shows the signedness:
// fetch_min stores it as the smaller value, while fetch_umin sees 4294967295 and keeps 5. For
// fetch_xor, 6 ^ 3 is 110 ^ 011 in binary, which is 101, or 5.
TEST_F(AtomicHostRun, ReadModifyWrites) {
  ASSERT_TRUE(S.ok());
  const ReadModifyWriteRow Rows[] = {
      {"exchange", 5, 9, 9},     {"fetch_add", 5, 9, 14},  {"fetch_sub", 5, 9, -4},
      {"fetch_min", 5, -1, -1},  {"fetch_umin", 5, -1, 5}, // -1 is the largest unsigned value
      {"fetch_umax", 5, -1, -1}, {"fetch_xor", 6, 3, 5},
  };
  for (const ReadModifyWriteRow &Row : Rows) {
    SCOPED_TRACE(Row.fn);
    int32_t Object = Row.before;
    EXPECT_EQ(S.jit().call<int32_t>(Row.fn, at(Object), Row.operand), Row.before);
    EXPECT_EQ(Object, Row.after);
  }
}

TEST_F(AtomicHostRun, InitLoadStoreAndFlags) {
  ASSERT_TRUE(S.ok());
  int32_t Object = 0;
  S.jit().call<void>("init", at(Object), int32_t(12));
  EXPECT_EQ(Object, 12);
  EXPECT_EQ(S.jit().call<int32_t>("load", at(Object)), 12);
  S.jit().call<void>("store", at(Object), int32_t(-3));
  EXPECT_EQ(Object, -3);

  // test_and_set returns the state it found: 0 on the clear flag, which becomes 1, then 1 on the
  // flag already set.
  int32_t Flag = 0;
  EXPECT_EQ(S.jit().call<int32_t>("test_and_set", at(Flag)), 0);
  EXPECT_EQ(Flag, 1);
  EXPECT_EQ(S.jit().call<int32_t>("test_and_set", at(Flag)), 1);
  S.jit().call<void>("clear", at(Flag));
  EXPECT_EQ(Flag, 0);
}

TEST_F(AtomicHostRun, CompareExchangeWritesExpectedOnlyOnFailure) {
  ASSERT_TRUE(S.ok());
  for (const char *Fn : {"exchange_strong", "exchange_weak"}) {
    SCOPED_TRACE(Fn);
    // The values differ, so the first exchange must fail: it returns 0, leaves 4 in Object and
    // copies that 4 into Expected. The retries below depend on this, as they compare with the
    // updated Expected.
    int32_t Object = 4, Expected = 7;
    EXPECT_EQ(S.jit().call<int32_t>(Fn, at(Object), at(Expected), int32_t(9)), 0);
    EXPECT_EQ(Object, 4);
    EXPECT_EQ(Expected, 4);
    // A weak exchange may fail with equal values; then nothing changes.
    int32_t Succeeded = 0;
    // The limit of eight tries keeps the test finite. Expected stays 4 on either outcome: success
    // does not write it, and a spurious failure writes back the 4 still in Object. The loop must
    // stop at the first success, because Object is then 9 and another try would fail and overwrite
    // Expected.
    for (int Try = 0; Try < 8 && !Succeeded; ++Try) {
      Succeeded = S.jit().call<int32_t>(Fn, at(Object), at(Expected), int32_t(9));
      EXPECT_EQ(Expected, 4);
    }
    EXPECT_EQ(Succeeded, 1);
    EXPECT_EQ(Object, 9);
  }
  float FObject = 1.5f, FExpected = 1.5f;
  EXPECT_EQ(S.jit().call<int32_t>("exchange_float", at(FObject), at(FExpected), 2.25f), 1);
  EXPECT_EQ(FObject, 2.25f);
  EXPECT_EQ(FExpected, 1.5f);
  // FExpected still holds 1.5 after the success above, while the object is now 2.25. This exchange
  // therefore fails, does not store 3.0 and brings FExpected up to 2.25. The constants are exact
  // in binary, so comparing the floats for equality is sound.
  EXPECT_EQ(S.jit().call<int32_t>("exchange_float", at(FObject), at(FExpected), 3.0f), 0);
  EXPECT_EQ(FObject, 2.25f);
  EXPECT_EQ(FExpected, 2.25f);
}

} // namespace
