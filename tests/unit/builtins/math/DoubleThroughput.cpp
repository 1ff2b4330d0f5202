// Not a test: scripts/bench-math.sh runs it. Per emulated double operation,
// a loop of the operation, rewritten by the double-precision emulation and
// JIT-compiled for the host, runs over 2^16 inputs, and so does the host's
// own double instruction over the same inputs; prints ns per operation for
// both and their ratio.
#include "BestTime.h"
#include "JitHarness.h"
#include "builtins/general/LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

using namespace pxc;
using namespace pxc::jit;

namespace {

// One operation: IR computing %r (stored as its 64-bit image in %bits)
// from the doubles %x, %y, %z, and the host's form on the same values.
struct Row {
  // Label printed in the first column of the result table.
  const char *Name;
  // Pasted into the loop body, where %xi, the bits of %x as an i64, is also available. It must
  // define %bits as an i64 and must not reuse a name the loop defines, since each name can be
  // defined only once in a function.
  const char *IR;
  // Returns the same 64-bit image that the IR leaves in %bits, because the two are compared bit
  // for bit. Narrow results are zero-extended on both sides: an fptosi result of -1 is
  // 0x00000000FFFFFFFF, hence the cast through uint32_t.
  std::function<uint64_t(double, double, double)> Host;
};

// Comparing images instead of doubles tells 0.0 from -0.0 and lets two NaNs with the same bits
// count as equal.
uint64_t image(double D) {
  uint64_t B;
  std::memcpy(&B, &D, 8);
  return B;
}

// Wraps the row's IR in a counted loop that loads one element from each input array and stores
// %bits to the output. The count is tested at the head, so a count of zero or less stores nothing.
// The text after R.IR begins with a newline, so a row's IR needs none at its end.
std::string loopFunction(const std::string &Name, const Row &R) {
  return "define void @" + Name +
         "(double* %xs, double* %ys, double* %zs, i64* %out, i32 %n) {\n"
         "entry:\n  br label %head\n"
         "head:\n  %i = phi i32 [ 0, %entry ], [ %next, %body ]\n"
         "  %more = icmp slt i32 %i, %n\n  br i1 %more, label %body, label %done\n"
         "body:\n  %px = getelementptr double, double* %xs, i32 %i\n"
         "  %x = load double, double* %px\n"
         "  %py = getelementptr double, double* %ys, i32 %i\n  %y = load double, double* %py\n"
         "  %pz = getelementptr double, double* %zs, i32 %i\n  %z = load double, double* %pz\n"
         "  %xi = bitcast double %x to i64\n" +
         R.IR +
         "\n  %po = getelementptr i64, i64* %out, i32 %i\n"
         "  store i64 %bits, i64* %po\n  %next = add i32 %i, 1\n  br label %head\n"
         "done:\n  ret void\n}\n";
}

} // namespace

// Builds one module with a loop per row, compiles it, fills the inputs, then times and compares
// row by row. The exit code is 1 only if parsing or compiling fails; mismatches are printed but do
// not change it.
int main() {
  // A row's index gives its loop its name, loop0 for the first, so a row can be added or moved
  // without other changes.
  const Row Rows[] = {
      {"add", "  %r = fadd double %x, %y\n  %bits = bitcast double %r to i64",
       [](double X, double Y, double) { return image(X + Y); }},
      {"mul", "  %r = fmul double %x, %y\n  %bits = bitcast double %r to i64",
       [](double X, double Y, double) { return image(X * Y); }},
      {"fma",
       "  %r = call double @llvm.fma.f64(double %x, double %y, double %z)\n"
       "  %bits = bitcast double %r to i64",
       [](double X, double Y, double Z) { return image(std::fma(X, Y, Z)); }},
      {"div", "  %r = fdiv double %x, %y\n  %bits = bitcast double %r to i64",
       [](double X, double Y, double) { return image(X / Y); }},
      {"sqrt",
       "  %a = call double @llvm.fabs.f64(double %x)\n"
       "  %r = call double @llvm.sqrt.f64(double %a)\n  %bits = bitcast double %r to i64",
       [](double X, double, double) { return image(std::sqrt(std::fabs(X))); }},
      {"fcmp olt", "  %r = fcmp olt double %x, %y\n  %bits = zext i1 %r to i64",
       [](double X, double Y, double) { return uint64_t(X < Y); }},
      {"fcmp oeq", "  %r = fcmp oeq double %x, %y\n  %bits = zext i1 %r to i64",
       [](double X, double Y, double) { return uint64_t(X == Y); }},
      {"sitofp i32",
       "  %t = trunc i64 %xi to i32\n  %r = sitofp i32 %t to double\n"
       "  %bits = bitcast double %r to i64",
       [](double X, double, double) { return image(double(int32_t(image(X)))); }},
      {"fptosi i32", "  %r = fptosi double %x to i32\n  %bits = zext i32 %r to i64",
       [](double X, double, double) { return uint64_t(uint32_t(int32_t(X))); }},
      {"fptrunc",
       "  %r = fptrunc double %x to float\n  %f = bitcast float %r to i32\n"
       "  %bits = zext i32 %f to i64",
       [](double X, double, double) {
         // The float's 32 bits are widened with zeros, as the zext in the IR does.
         float F = float(X);
         uint32_t B;
         std::memcpy(&B, &F, 4);
         return uint64_t(B);
       }},
      {"fpext",
       "  %t = trunc i64 %xi to i32\n  %f = bitcast i32 %t to float\n"
       "  %r = fpext float %f to double\n  %bits = bitcast double %r to i64",
       [](double X, double, double) {
         // Takes the low 32 bits of the double's image as a float, matching the trunc of %xi, so
         // both sides widen the same bit pattern.
         uint32_t B = uint32_t(image(X));
         float F;
         std::memcpy(&F, &B, 4);
         return image(double(F));
       }},
  };
  std::string IR = test::OpenCLModuleHead;
  for (size_t K = 0; K < std::size(Rows); ++K)
    IR += loopFunction("loop" + std::to_string(K), Rows[K]);
  // Declarations may follow their uses in textual IR, so the intrinsics can come after the loops
  // that call them.
  IR += "declare double @llvm.fma.f64(double, double, double)\n"
        "declare double @llvm.fabs.f64(double)\ndeclare double @llvm.sqrt.f64(double)\n";
  // Declared before the module because an LLVM context must outlive the modules created in it.
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M = parseModule(Ctx, IR);
  if (!M)
    return 1;
  JitOptions Options;
  Options.runBuiltinsWriter = false;
  Options.pipeline = "double-support";
  JitModule J(*M, std::move(Options));
  if (!J.ok())
    return 1;

  // Finite values of nearby exponents, as arithmetic meets them; fptosi
  // inputs in the 32-bit range.
  constexpr unsigned N = 1u << 16;
  std::vector<double> Xs(N), Ys(N), Zs(N);
  // The fixed seed gives the same inputs on each run of a given build, so timings and mismatch
  // counts can be compared between runs.
  std::mt19937_64 Gen(1);
  std::uniform_real_distribution<double> Mantissa(-2.0, 2.0);
  // The upper bound keeps fptosi in range: a mantissa in [-2, 2) times 2^30 lies in [-2^31, 2^31).
  // With 31 allowed, some values would not fit in an int32_t, and the conversion would be
  // undefined on the host and poison in the IR.
  std::uniform_int_distribution<int> Exponent(-30, 30);
  for (unsigned I = 0; I < N; ++I) {
    Xs[I] = std::ldexp(Mantissa(Gen), Exponent(Gen));
    Ys[I] = std::ldexp(Mantissa(Gen), Exponent(Gen));
    Zs[I] = std::ldexp(Mantissa(Gen), Exponent(Gen));
  }
  // Each side has its own output array, so both sets of results are still there to compare once
  // the timing is done.
  std::vector<uint64_t> Out(N), HostOut(N);
  std::printf("emulated double operations over %u inputs; JIT code for a fixed CPU model "
              "without FMA\n",
              N);
  std::printf("%-12s %12s %12s %8s %10s\n", "operation", "emulated ns", "host ns", "ratio",
              "mismatches");
  for (size_t K = 0; K < std::size(Rows); ++K) {
    const Row &R = Rows[K];
    // Must be spelled as it was when the loops were generated, since the function is looked up by
    // this name.
    const std::string Loop = "loop" + std::to_string(K);
    double *XP = Xs.data(), *YP = Ys.data(), *ZP = Zs.data();
    uint64_t *OP = Out.data();
    int32_t Count = int32_t(N);
    double Emulated = bestNsPerCall(N, [&] { J.call<void>(Loop, XP, YP, ZP, OP, Count); });
    // Each element goes through R.Host, so the host figure includes that call. The results are
    // read again below, which keeps the compiler from dropping the loop.
    double Host = bestNsPerCall(N, [&] {
      for (unsigned I = 0; I < N; ++I)
        HostOut[I] = R.Host(Xs[I], Ys[I], Zs[I]);
    });
    // Counted outside the timed calls, so the comparison adds nothing to either figure.
    unsigned Mismatches = 0;
    for (unsigned I = 0; I < N; ++I)
      Mismatches += Out[I] != HostOut[I];
    // The ratio is emulated over host time: 12 ns against 3 ns prints 4.00.
    std::printf("%-12s %12.2f %12.2f %8.2f %10u\n", R.Name, Emulated, Host, Emulated / Host,
                Mismatches);
  }
  return 0;
}
