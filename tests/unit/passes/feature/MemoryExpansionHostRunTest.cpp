// Memory intrinsics expanded into loads, stores and loops must fill, copy
// and move the same bytes as the intrinsics did: constant and run-time
// lengths, every alignment, and moves between overlapping ranges in both
// directions.
#include "Support/PassHostRun.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using namespace llvm;
using namespace pxc;
using pxc::test::PassHostRun;

// Named: the unity build joins this file with other host-run tests.
namespace memory_expansion_run {

// The memcpy fixtures keep source and destination apart, as memcpy requires: copy_const reads
// bytes 0 to 199 and writes 256 to 455. The memmove fixtures may overlap; move_short shifts 40
// bytes up by 4, so 36 bytes belong to both ranges.
const char *const MemoryModule = R"(
target triple = "zyt64"
declare void @llvm.memset.p0i8.i64(i8*, i8, i64, i1)
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
declare void @llvm.memmove.p0i8.p0i8.i64(i8*, i8*, i64, i1)
define void @set_const(i8* %p, i8 %v) {
  %q = getelementptr i8, i8* %p, i64 16
  call void @llvm.memset.p0i8.i64(i8* align 16 %q, i8 %v, i64 200, i1 false)
  ret void
}
define void @set_odd(i8* %p, i8 %v) {
  %q = getelementptr i8, i8* %p, i64 3
  call void @llvm.memset.p0i8.i64(i8* %q, i8 %v, i64 37, i1 false)
  ret void
}
define void @set_run(i8* %p, i8 %v, i64 %n) {
  %q = getelementptr i8, i8* %p, i64 8
  %len = shl i64 %n, 3
  call void @llvm.memset.p0i8.i64(i8* align 8 %q, i8 %v, i64 %len, i1 false)
  ret void
}
define void @copy_const(i8* %p) {
  %d = getelementptr i8, i8* %p, i64 256
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* align 4 %d, i8* align 4 %p, i64 200, i1 false)
  ret void
}
define void @copy_large(i8* %p) {
  %d = getelementptr i8, i8* %p, i64 5008
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* align 16 %d, i8* align 16 %p, i64 4160, i1 false)
  ret void
}
define void @copy_run(i8* %p, i64 %n) {
  %d = getelementptr i8, i8* %p, i64 301
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %d, i8* %p, i64 %n, i1 false)
  ret void
}
define void @move(i8* %p, i64 %from, i64 %to, i64 %n) {
  %s = getelementptr i8, i8* %p, i64 %from
  %d = getelementptr i8, i8* %p, i64 %to
  call void @llvm.memmove.p0i8.p0i8.i64(i8* %d, i8* %s, i64 %n, i1 false)
  ret void
}
define void @move_short(i8* %p) {
  %d = getelementptr i8, i8* %p, i64 4
  call void @llvm.memmove.p0i8.p0i8.i64(i8* align 4 %d, i8* align 4 %p, i64 40, i1 false)
  ret void
}
)";

// The furthest write is in copy_large, which ends at 5008 + 4160 = 9168. A fixture with a larger
// offset or length must still fit in this size.
constexpr size_t BufferBytes = 10240;

// The align 16 and align 8 promises in the module hold only if the base address is aligned too;
// 5008 is 16 * 313, so base plus 5008 keeps the promise.
struct alignas(64) Buffer {
  std::array<uint8_t, BufferBytes> Bytes;
  Buffer() {
    // Because 37 is odd, the pattern repeats only after 256 bytes, so a copy that is off by a few
    // bytes gives different contents. It starts 11, 48, 85.
    for (size_t I = 0; I < Bytes.size(); ++I)
      Bytes[I] = uint8_t(I * 37 + 11);
  }
};

TEST(MemoryIntrinsicExpansion, TouchesTheSameBytesAsTheIntrinsics) {
  PassHostRun Before(MemoryModule, "");
  PassHostRun After(MemoryModule, "zyt-llvm-intrinsic-lower");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // Both runs start from freshly filled, equal buffers. Comparing the whole buffer also catches a
  // write before or after the intended range.
  auto Compare = [&](const char *What, auto Run) {
    Buffer Expected, Actual;
    Run(*Before.J, Expected.Bytes.data());
    Run(*After.J, Actual.Bytes.data());
    EXPECT_EQ(Actual.Bytes, Expected.Bytes) << What;
  };
  for (uint8_t V : {uint8_t(0), uint8_t(0xA5)}) {
    Compare("set_const", [&](jit::JitModule &J, uint8_t *P) { J.call<void>("set_const", P, V); });
    Compare("set_odd", [&](jit::JitModule &J, uint8_t *P) { J.call<void>("set_odd", P, V); });
    // N counts groups of 8 bytes, since set_run shifts it left by 3: the lengths are 0, 8, 56 and
    // 800 bytes.
    for (uint64_t N : {0, 1, 7, 100})
      Compare("set_run", [&](jit::JitModule &J, uint8_t *P) { J.call<void>("set_run", P, V, N); });
  }
  Compare("copy_const", [](jit::JitModule &J, uint8_t *P) { J.call<void>("copy_const", P); });
  Compare("copy_large", [](jit::JitModule &J, uint8_t *P) { J.call<void>("copy_large", P); });
  Compare("move_short", [](jit::JitModule &J, uint8_t *P) { J.call<void>("move_short", P); });
  // 300 is the longest run here that matters for overlap: the destination starts at 301, so a
  // length above 301 would break memcpy's rule.
  for (uint64_t N : {0, 1, 63, 300})
    Compare("copy_run", [&](jit::JitModule &J, uint8_t *P) { J.call<void>("copy_run", P, N); });
  struct Move {
    uint64_t From, To, N;
  };
  // Moving 5 to 6 must copy from the top down, or byte 5 would be smeared over the range; moving 6
  // to 5 needs the opposite order. The last two moves cover disjoint ranges and a move onto
  // itself.
  for (Move M : {Move{0, 10, 100}, Move{10, 0, 100}, Move{5, 6, 1000}, Move{6, 5, 1000},
                 Move{0, 2000, 300}, Move{7, 7, 50}})
    Compare("move",
            [&](jit::JitModule &J, uint8_t *P) { J.call<void>("move", P, M.From, M.To, M.N); });
}

} // namespace memory_expansion_run
