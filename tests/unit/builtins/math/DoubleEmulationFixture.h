// A module of small functions, each doing one double operation, rewritten
// by the double-precision emulation alone (no built-in writer) and run on
// the host next to the host's own IEEE arithmetic. Values travel as bit
// patterns, so NaN payloads and signed zeros survive.
#pragma once

#include "JitHarness.h"
#include "builtins/general/LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pxc::test {

// The functions every double run module defines, by name after the prefix
// "emu_" (which DoubleRun adds when it calls them):
//   add sub mul div rem neg fma fmuladd (double arithmetic),
//   fabs ceil floor trunc roundeven round sqrt recip rsqrt frac (unary),
//   copysign maxnum minnum (binary), lrp(x, y, a), dot3(<3 x double> x2),
//   cmp0 ... cmp15 (fcmp by LLVM predicate number, i1 result),
//   to_float to_half from_float from_half, from_i8 from_i16 from_i32
//   from_i64 from_u16 from_u32 from_u64, to_i16 to_i32 to_i64 to_u16
//   to_u32 to_u64, add2 and lt2 (on <2 x double>), fabs2 (llvm.fabs.v2f64),
//   from_float2 to_float2 from_i32_2 to_i32_2 (conversions of two lanes),
//   recipf (the float llvm.zyt.recip the seeds come from).
std::string doubleOperationsModule();

// The double operations left in M after the emulation: instructions on
// doubles that are not moves, and calls of declared double intrinsics.
std::vector<std::string> doubleLeftovers(llvm::Module &M);

class DoubleRun {
public:
  // Compiles the module of doubleOperationsModule(); Options is completed
  // with the pass list.
  void compile(jit::JitOptions Options = {});
  bool ok() const { return J && J->ok(); }
  llvm::Module &module() { return *M; }
  jit::JitModule &jit() { return *J; }

  uint64_t call1(const char *Fn, uint64_t A) { return callBits(Fn, {A}, {8}, 8); }
  uint64_t call2(const char *Fn, uint64_t A, uint64_t B) { return callBits(Fn, {A, B}, {8, 8}, 8); }
  uint64_t call3(const char *Fn, uint64_t A, uint64_t B, uint64_t C) {
    return callBits(Fn, {A, B, C}, {8, 8, 8}, 8);
  }
  // Arguments of the given byte sizes, a result of ResultSize bytes.
  uint64_t callBits(const char *Fn, std::vector<uint64_t> Args, std::vector<size_t> Sizes,
                    size_t ResultSize);

private:
  std::unique_ptr<llvm::LLVMContext> Ctx = std::make_unique<llvm::LLVMContext>();
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<jit::JitModule> J;
};

inline uint64_t bitsOf(double D) {
  uint64_t B;
  std::memcpy(&B, &D, 8);
  return B;
}
inline double fromBits(uint64_t B) {
  double D;
  std::memcpy(&D, &B, 8);
  return D;
}
inline bool isNaNBits(uint64_t B) { return (B & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }

// Distance in units in the last place between two finite doubles (the
// zeros of both signs are one point); huge for a NaN against a number.
uint64_t ulpDistance(uint64_t A, uint64_t B);

// Hard cases: zeros, subnormals (smallest, largest), the smallest normal,
// the largest finite, infinities, NaNs with payloads and signs, ties,
// integers around 2^52, values near 1.
std::vector<uint64_t> hardDoubles();
// Count random images: every sign, exponent and fraction (Spread 0), or
// exponents within Spread of 1023 (values that meet in sums and products).
std::vector<uint64_t> randomDoubles(unsigned Count, uint64_t Seed, unsigned Spread = 0);

} // namespace pxc::test
