// Splitting aggregates, packing vector accesses into words and expanding
// bitcasts must not change what a function computes: each fixture runs on
// the host before and after vector-pack-unpack over a table of inputs and
// must give the same result and leave every byte of memory the same. The
// conversions and the pack and unpack operations run as the host
// semantics define them.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Every fixture: void @name(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x).
const char *const PackFixtures = R"(
target triple = "zyt64"
%pair = type { i32, float }

define void @uchar4_converted(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %p = bitcast i8 addrspace(1)* %buf to <4 x i8> addrspace(1)*
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4
  %f = call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %f, <4 x float> addrspace(1)* %o, align 16
  ret void
}

define void @mixed_and_raw(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %p = bitcast i8 addrspace(1)* %buf to <8 x i8> addrspace(1)*
  %q = getelementptr <8 x i8>, <8 x i8> addrspace(1)* %p, i32 1
  %b = bitcast <8 x i8> addrspace(1)* %q to <4 x i8> addrspace(1)*
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %b, align 4
  %f = call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  %g = call <4 x float> @_Z14convert_float4Dv4_c(<4 x i8> %v)
  %s = fadd <4 x float> %f, %g
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %s, <4 x float> addrspace(1)* %o, align 16
  %d = add <4 x i8> %v, %v
  %c = bitcast i8 addrspace(1)* %buf to <4 x i8> addrspace(1)*
  store <4 x i8> %d, <4 x i8> addrspace(1)* %c, align 4
  ret void
}

define void @threes(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %p = bitcast i8 addrspace(1)* %buf to <3 x i8> addrspace(1)*
  %v = load <3 x i8>, <3 x i8> addrspace(1)* %p, align 4
  %f = call <3 x float> @_Z14convert_float3Dv3_c(<3 x i8> %v)
  %o = bitcast float addrspace(1)* %out to <3 x float> addrspace(1)*
  store <3 x float> %f, <3 x float> addrspace(1)* %o, align 16
  %w = add <3 x i8> %v, <i8 1, i8 2, i8 3>
  %q = getelementptr i8, i8 addrspace(1)* %buf, i32 8
  %qc = bitcast i8 addrspace(1)* %q to <3 x i8> addrspace(1)*
  store <3 x i8> %w, <3 x i8> addrspace(1)* %qc, align 4
  %r = getelementptr i8, i8 addrspace(1)* %buf, i32 16
  %rs = bitcast i8 addrspace(1)* %r to <3 x i16> addrspace(1)*
  %s = load <3 x i16>, <3 x i16> addrspace(1)* %rs, align 8
  %t = mul <3 x i16> %s, <i16 3, i16 5, i16 7>
  store <3 x i16> %t, <3 x i16> addrspace(1)* %rs, align 8
  ret void
}

define void @converted_stores(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  %f = load <4 x float>, <4 x float> addrspace(1)* %o, align 16
  %c1 = call <4 x i8> @_Z22convert_uchar4_sat_rteDv4_f(<4 x float> %f)
  %p1 = bitcast i8 addrspace(1)* %buf to <4 x i8> addrspace(1)*
  store <4 x i8> %c1, <4 x i8> addrspace(1)* %p1, align 4
  %c2 = call <4 x i8> @_Z21convert_char4_sat_rteDv4_f(<4 x float> %f)
  %q2 = getelementptr i8, i8 addrspace(1)* %buf, i32 4
  %p2 = bitcast i8 addrspace(1)* %q2 to <4 x i8> addrspace(1)*
  store <4 x i8> %c2, <4 x i8> addrspace(1)* %p2, align 4
  %c3 = call <4 x i16> @_Z23convert_ushort4_sat_rteDv4_f(<4 x float> %f)
  %q3 = getelementptr i8, i8 addrspace(1)* %buf, i32 8
  %p3 = bitcast i8 addrspace(1)* %q3 to <4 x i16> addrspace(1)*
  %c3w = bitcast <4 x i16> %c3 to <2 x i32>
  %c3b = bitcast <2 x i32> %c3w to <4 x i16>
  store <4 x i16> %c3b, <4 x i16> addrspace(1)* %p3, align 8
  %c4 = call <8 x i16> @_Z22convert_short8_sat_rteDv8_f(<8 x float> zeroinitializer)
  %q4 = getelementptr i8, i8 addrspace(1)* %buf, i32 16
  %p4 = bitcast i8 addrspace(1)* %q4 to <8 x i16> addrspace(1)*
  store <8 x i16> %c4, <8 x i16> addrspace(1)* %p4, align 16
  ret void
}

define void @aggregates_and_bitcasts(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %pp = bitcast i8 addrspace(1)* %buf to %pair addrspace(1)*
  %pv = insertvalue %pair { i32 0, float 2.5 }, i32 %x, 0
  store %pair %pv, %pair addrspace(1)* %pp, align 4
  %a = getelementptr i8, i8 addrspace(1)* %buf, i32 8
  %ap = bitcast i8 addrspace(1)* %a to [4 x i8] addrspace(1)*
  %av = load [4 x i8], [4 x i8] addrspace(1)* %ap, align 4
  %e2 = extractvalue [4 x i8] %av, 2
  %av2 = insertvalue [4 x i8] %av, i8 %e2, 0
  %b = getelementptr i8, i8 addrspace(1)* %buf, i32 12
  %bp = bitcast i8 addrspace(1)* %b to [4 x i8] addrspace(1)*
  store [4 x i8] %av2, [4 x i8] addrspace(1)* %bp, align 4
  %w = bitcast i32 %x to <4 x i8>
  %w2 = add <4 x i8> %w, <i8 1, i8 1, i8 1, i8 1>
  %h = bitcast <4 x i8> %w2 to <2 x half>
  %hw = bitcast <2 x half> %h to i32
  %s = bitcast <2 x i32> <i32 7, i32 9> to <4 x i16>
  %sx = insertelement <4 x i16> %s, i16 5, i32 3
  %sw = bitcast <4 x i16> %sx to <2 x i32>
  %s0 = extractelement <2 x i32> %sw, i32 1
  %sum = add i32 %hw, %s0
  %c = getelementptr i8, i8 addrspace(1)* %buf, i32 16
  %cp = bitcast i8 addrspace(1)* %c to i32 addrspace(1)*
  store i32 %sum, i32 addrspace(1)* %cp, align 4
  %d = getelementptr i8, i8 addrspace(1)* %buf, i32 32
  %dp = bitcast i8 addrspace(1)* %d to <2 x double> addrspace(1)*
  %dv = load <2 x double>, <2 x double> addrspace(1)* %dp, align 16
  %dd = fadd <2 x double> %dv, %dv
  store <2 x double> %dd, <2 x double> addrspace(1)* %dp, align 16
  %l = getelementptr i8, i8 addrspace(1)* %buf, i32 64
  %lp = bitcast i8 addrspace(1)* %l to <4 x i64> addrspace(1)*
  %lv = load <4 x i64>, <4 x i64> addrspace(1)* %lp, align 32
  %ll = add <4 x i64> %lv, <i64 1, i64 2, i64 3, i64 4>
  store <4 x i64> %ll, <4 x i64> addrspace(1)* %lp, align 32
  %hp = bitcast i8 addrspace(1)* %buf to <8 x half> addrspace(1)*
  %hv = load <8 x half>, <8 x half> addrspace(1)* %hp, align 16
  %hs = fadd <8 x half> %hv, %hv
  %ho = getelementptr i8, i8 addrspace(1)* %buf, i32 96
  %hop = bitcast i8 addrspace(1)* %ho to <8 x half> addrspace(1)*
  store <8 x half> %hs, <8 x half> addrspace(1)* %hop, align 16
  ret void
}

define void @unpacked_words(i8 addrspace(1)* %buf, float addrspace(1)* %out, i32 %x) {
  %p = bitcast i8 addrspace(1)* %buf to i32 addrspace(1)*
  %w = load i32, i32 addrspace(1)* %p, align 4
  %b = bitcast i32 %w to <4 x i8>
  %f = call <4 x float> @_Z14convert_float4Dv4_c(<4 x i8> %b)
  %q = getelementptr i32, i32 addrspace(1)* %p, i32 1
  %qv = bitcast i32 addrspace(1)* %q to <2 x i32> addrspace(1)*
  %ws = load <2 x i32>, <2 x i32> addrspace(1)* %qv, align 4
  %s = bitcast <2 x i32> %ws to <4 x i16>
  %g = call <4 x float> @_Z14convert_float4Dv4_t(<4 x i16> %s)
  %sum = fadd <4 x float> %f, %g
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %sum, <4 x float> addrspace(1)* %o, align 16
  ret void
}

declare <4 x float> @_Z14convert_float4Dv4_h(<4 x i8>)
declare <4 x float> @_Z14convert_float4Dv4_c(<4 x i8>)
declare <4 x float> @_Z14convert_float4Dv4_t(<4 x i16>)
declare <3 x float> @_Z14convert_float3Dv3_c(<3 x i8>)
declare <4 x i8> @_Z22convert_uchar4_sat_rteDv4_f(<4 x float>)
declare <4 x i8> @_Z21convert_char4_sat_rteDv4_f(<4 x float>)
declare <4 x i16> @_Z23convert_ushort4_sat_rteDv4_f(<4 x float>)
declare <8 x i16> @_Z22convert_short8_sat_rteDv8_f(<8 x float>)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// The size and alignment follow the fixtures. The <4 x i64> access at byte 64 is declared align
// 32, so buf needs 32, and the furthest access, <8 x half> at byte 96, ends at byte 112 of 128.
// The <4 x float> accesses to out are declared align 16. A fixture that reaches further or claims
// a stricter alignment needs these raised with it.
struct PackMemory {
  alignas(32) std::array<uint8_t, 128> buf{};
  alignas(16) std::array<float, 8> out{};
  bool operator==(const PackMemory &O) const {
    // The floats are compared as bytes, not with ==, so a NaN matches the same NaN and 0.0 differs
    // from -0.0. Both arrays are compared whole, so a write outside the bytes a fixture should
    // touch also shows up as a difference.
    return buf == O.buf && std::memcmp(out.data(), O.out.data(), sizeof(out)) == 0;
  }
};

// The result depends only on Seed, so two calls with one seed give the two runs identical starting
// memory. The writes overlap and their order matters: the byte pattern fills buf, then the halves
// replace bytes 0 to 15 and the doubles bytes 32 to 47.
PackMemory packInputs(int32_t Seed) {
  PackMemory M;
  // Multiplying by the odd 37 gives each of the 128 positions a different byte, so a swapped or
  // shifted lane changes the result. With seed 0 the bytes start 11, 48, 85. Only the low byte of
  // the seed has an effect here: -1 inverts each byte, and 0x12345678 flips the bits of 0x78.
  for (unsigned I = 0; I < M.buf.size(); ++I)
    M.buf[I] = static_cast<uint8_t>((I * 37u + 11u) ^ static_cast<uint32_t>(Seed));
  // Halves and doubles that are plain numbers.
  for (unsigned I = 0; I < 8; ++I) {
    // 0x3C00 is 1.0 as a half. The largest value made here is 0x3C00 + 0x700 + 0xFF = 0x43FF, just
    // under 4.0, so the exponent never reaches the one for infinity and NaN. The aggregate fixture
    // overwrites bytes 0 to 7 and 12 to 15 before it loads the halves, so there only elements 4
    // and 5 still come from this loop.
    uint16_t H = static_cast<uint16_t>(0x3C00 + I * 0x100 + (Seed & 0xFF));
    std::memcpy(&M.buf[2 * I], &H, 2);
  }
  // These sit at byte 32, where the aggregate fixture loads a <2 x double> and adds it to itself.
  // Seed -200 gives -300.0 and -0.25, which become -600.0 and -0.5.
  double D[2] = {1.5 * Seed, -0.25};
  std::memcpy(&M.buf[32], D, sizeof D);
  // Conversion inputs: in range, ties, past both ends of a byte.
  const float F[8] = {1.5f, 2.5f, -3.5f, 300.7f, -200.25f, 127.5f, float(Seed), 65536.0f};
  // converted_stores loads the first four floats. Rounding ties to even and saturating, they
  // become 2, 2, 0, 255 as uchar, 2, 2, -4, 127 as char and 2, 2, 0, 301 as ushort. The last four
  // are not loaded by a fixture, but they must come through unchanged.
  std::memcpy(M.out.data(), F, sizeof F);
  return M;
}

// Both modules are compiled once and shared by the tests of the suite, which is why they are
// static. The tests keep no state in them: each run brings its own PackMemory.
class VectorPackEquivalence : public testing::Test {
protected:
  static void SetUpTestSuite() {
    jit::JitOptions Plain;
    // This has to be set before Packed is copied from Plain. The two option sets then differ in
    // the pipeline alone, and a difference in memory can only come from that pass.
    Plain.runBuiltinsWriter = false;
    jit::JitOptions Packed = Plain;
    Packed.pipeline = "vector-pack-unpack";
    // Nothing is checked here; each test asserts ok() on the modules it uses before it calls
    // jit().
    Before.compileText(PackFixtures, Plain);
    After.compileText(PackFixtures, Packed);
  }
  static void TearDownTestSuite() {
    Before.reset();
    After.reset();
  }
  static jit::SuiteModule Before;
  static jit::SuiteModule After;
};

jit::SuiteModule VectorPackEquivalence::Before;
jit::SuiteModule VectorPackEquivalence::After;

// Six fixtures times six inputs give 36 pairs of runs. The unchanged module serves as the
// reference, so no expected values are written down.
TEST_F(VectorPackEquivalence, SameMemory) {
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // Functions are looked up by name in the compiled module. A new fixture has to be added to this
  // list as well, or it is compiled but never run.
  const char *const Functions[] = {"uchar4_converted", "mixed_and_raw",  "threes",
                                   "converted_stores", "unpacked_words", "aggregates_and_bitcasts"};
  for (const char *Fn : Functions)
    for (int32_t X : {0, 1, 0x7F, -1, 0x12345678, -200}) {
      // The fixtures write in place, so each run needs its own copy. X is the seed and also the %x
      // argument; only aggregates_and_bitcasts reads %x, and the others feel X through the memory
      // contents alone.
      PackMemory MemBefore = packInputs(X), MemAfter = packInputs(X);
      Before.jit().call<void>(Fn, MemBefore.buf.data(), MemBefore.out.data(), X);
      After.jit().call<void>(Fn, MemAfter.buf.data(), MemAfter.out.data(), X);
      // A mismatch does not stop the loop, so one run of the test lists each fixture and input
      // that differs.
      EXPECT_TRUE(MemAfter == MemBefore) << Fn << " x = " << X;
    }
}

// The fixtures take the paths they are written for.
TEST_F(VectorPackEquivalence, FixturesAreRewritten) {
  // SameMemory would also pass if the pass changed nothing, so this test checks that the rewrites
  // took place.
  ASSERT_TRUE(After.ok());
  // The search covers the text of the whole module, so a match shows that a shape is present but
  // not which fixture made it. The last two shapes, the loads of <2 x double> and <4 x i64>,
  // already stand in the fixtures and must still be there after the pass.
  const std::string &Text = After.jit().preparedText();
  for (const char *Shape :
       {"@llvm.zyt.unpacku.v4f32.i32", "@llvm.zyt.unpack.v4f32.i32", "@llvm.zyt.unpacku.v2f32.i32",
        "@llvm.zyt.packu.i32.v4f32", "@llvm.zyt.pack.v4i32.v8f32", "%RawUnpack",
        "%VecUnpackI16ToHalf", "%ExpandStPtr", "%ExplodeArrayLdPtr", "%ExpandArrayStPtr",
        "store i8", "store i16", "load <2 x double>", "load <4 x i64>"})
    EXPECT_NE(Text.find(Shape), std::string::npos) << Shape << "\n" << Text;
}

} // namespace
