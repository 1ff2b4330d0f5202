// Not a test: scripts/bench-math.sh runs it. Per math function, the
// generated float body, JIT-compiled for the host, runs in a loop over 2^20
// inputs, and so does the host libm's function, called from C++ over the
// same inputs; prints ns per call for both and their ratio. libm has no
// sinpi, cospi, tanpi or the pi-scaled inverses: they are timed against the
// plain function with the scaling done in C++ (sin(pi x), asin(x) / pi...).
#include "BestTime.h"
#include "JitHarness.h"
#include "MathBench.h"
#include "builtins/general/LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace pxc;
using namespace pxc::jit;

namespace {

// Generates one IR loop per table row, compiles all of them as a single module, then times each
// against a C++ loop that calls the row's host lambda. The row index ties the two sides together:
// it forms the name "loop0", "loop1" and so on when the text is built and again when the compiled
// loop is called. The input arrays are filled once and serve every row. Both loops write the same
// output array, the compiled one first, so the host's results are what remains after a row. A
// failed parse or compile ends the program with status 1 before anything is timed.
struct Row {
  const char *Identifier;
  // 1: f(x); 2: f(x, y); 3: f(x, n), n the low five bits of y's image;
  // 4: f(x, p), p pointing at the output slot (sincos's cosine).
  unsigned Arity;
  // One signature for every arity lets a single timing loop drive all rows. Unary rows ignore the
  // second argument, and the integer rows derive n from it themselves. The libm figure includes
  // the call through std::function.
  std::function<float(float, float)> Host;
};

// Reads the bit image rather than converting the value, so NaN, infinities and huge floats all
// give a defined n from 0 to 31. For example 1.0f has the image 0x3f800000 and gives 0. The IR
// loop computes the same n with its bitcast and "and 31", so change both together or the two sides
// time different work.
int32_t lowBits(float Y) {
  uint32_t U;
  std::memcpy(&U, &Y, 4);
  return int32_t(U & 31);
}

// These codes go into the mangled callee name and must describe the same parameters as the declare
// line that loopFunction writes for the same arity.
const char *codesOf(const Row &R) {
  return R.Arity == 1 ? "f" : R.Arity == 2 ? "ff" : R.Arity == 3 ? "fi" : "fPf";
}

// void @loop(float* x, float* y, float* out, i32 n): out[i] = f(x[i] (, y[i])).
std::string loopFunction(const std::string &Name, const Row &R, const std::string &Callee) {
  // Each choice names a value that the loop body below defines for every arity, so only the call
  // and the declaration vary. With arity 4 the callee writes through %po first, and the loop's own
  // store of %r then overwrites that slot.
  const std::string Second = R.Arity == 2   ? ", float %y"
                             : R.Arity == 3 ? ", i32 %yi"
                             : R.Arity == 4 ? ", float* %po"
                                            : "";
  std::string Call = "call float @" + Callee + "(float %x" + Second + ")";
  // The bound is tested at the head, so n = 0 stores nothing. The text ends with the callee's own
  // declaration, and a module accepts a function's declaration only once, so a function may appear
  // in only one row.
  return "define void @" + Name +
         "(float* %xs, float* %ys, float* %out, i32 %n) {\n"
         "entry:\n  br label %head\n"
         "head:\n  %i = phi i32 [ 0, %entry ], [ %next, %body ]\n"
         "  %more = icmp slt i32 %i, %n\n  br i1 %more, label %body, label %done\n"
         "body:\n  %px = getelementptr float, float* %xs, i32 %i\n  %x = load float, float* %px\n"
         "  %py = getelementptr float, float* %ys, i32 %i\n  %y = load float, float* %py\n"
         "  %yb = bitcast float %y to i32\n  %yi = and i32 %yb, 31\n"
         "  %po = getelementptr float, float* %out, i32 %i\n"
         "  %r = " +
         Call +
         "\n  store float %r, float* %po\n  %next = add i32 %i, 1\n  br label %head\n"
         "done:\n  ret void\n}\n"
         "declare float @" +
         Callee + "(float" +
         (R.Arity == 2   ? ", float"
          : R.Arity == 3 ? ", i32"
          : R.Arity == 4 ? ", float*"
                         : "") +
         ")\n";
}

} // namespace

int main() {
  // Table order is print order. The lambdas pass float arguments so that the float overloads of
  // the std functions are chosen. The casts of M_PI and M_1_PI to float matter for the same
  // reason: a double factor would promote the product and time double arithmetic instead.
  const Row Rows[] = {
      {"trunc", 1, [](float X, float) { return std::trunc(X); }},
      {"round", 1, [](float X, float) { return std::round(X); }},
      {"rint", 1, [](float X, float) { return std::rint(X); }},
      {"floor", 1, [](float X, float) { return std::floor(X); }},
      {"fabs", 1, [](float X, float) { return std::fabs(X); }},
      {"sqrt", 1, [](float X, float) { return std::sqrt(X); }},
      {"log", 1, [](float X, float) { return std::log(X); }},
      {"log10", 1, [](float X, float) { return std::log10(X); }},
      {"log2", 1, [](float X, float) { return std::log2(X); }},
      {"exp2", 1, [](float X, float) { return std::exp2(X); }},
      {"sin", 1, [](float X, float) { return std::sin(X); }},
      {"atan", 1, [](float X, float) { return std::atan(X); }},
      {"logb", 1, [](float X, float) { return std::logb(X); }},
      {"fmin", 2, [](float X, float Y) { return std::fmin(X, Y); }},
      {"fdim", 2, [](float X, float Y) { return std::fdim(X, Y); }},
      {"copysign", 2, [](float X, float Y) { return std::copysign(X, Y); }},
      {"nextafter", 2, [](float X, float Y) { return std::nextafter(X, Y); }},
      {"fmod", 2, [](float X, float Y) { return std::fmod(X, Y); }},
      {"remainder", 2, [](float X, float Y) { return std::remainder(X, Y); }},
      {"exp", 1, [](float X, float) { return std::exp(X); }},
      {"exp10", 1, [](float X, float) { return ::exp10f(X); }},
      {"expm1", 1, [](float X, float) { return std::expm1(X); }},
      {"pow", 2, [](float X, float Y) { return std::pow(X, Y); }},
      {"powr", 2, [](float X, float Y) { return std::pow(X, Y); }},
      {"pown", 3, [](float X, float Y) { return std::pow(X, float(lowBits(Y))); }},
      {"rootn", 3, [](float X, float Y) { return std::pow(X, 1.0f / float(lowBits(Y))); }},
      {"sinh", 1, [](float X, float) { return std::sinh(X); }},
      {"cosh", 1, [](float X, float) { return std::cosh(X); }},
      {"tanh", 1, [](float X, float) { return std::tanh(X); }},
      {"log1p", 1, [](float X, float) { return std::log1p(X); }},
      {"cbrt", 1, [](float X, float) { return std::cbrt(X); }},
      {"hypot", 2, [](float X, float Y) { return std::hypot(X, Y); }},
      {"tan", 1, [](float X, float) { return std::tan(X); }},
      {"sinpi", 1, [](float X, float) { return std::sin(float(M_PI) * X); }},
      {"cospi", 1, [](float X, float) { return std::cos(float(M_PI) * X); }},
      {"tanpi", 1, [](float X, float) { return std::tan(float(M_PI) * X); }},
      {"sincos", 4,
       [](float X, float) {
         // Both outputs feed the returned sum, so neither the sine nor the cosine can be discarded
         // as unused.
         float S, C;
         ::sincosf(X, &S, &C);
         return S + C;
       }},
      {"asin", 1, [](float X, float) { return std::asin(X); }},
      {"acos", 1, [](float X, float) { return std::acos(X); }},
      {"asinpi", 1, [](float X, float) { return std::asin(X) * float(M_1_PI); }},
      {"acospi", 1, [](float X, float) { return std::acos(X) * float(M_1_PI); }},
      {"atanpi", 1, [](float X, float) { return std::atan(X) * float(M_1_PI); }},
      {"atan2", 2, [](float X, float Y) { return std::atan2(X, Y); }},
      {"atan2pi", 2, [](float X, float Y) { return std::atan2(X, Y) * float(M_1_PI); }},
      {"asinh", 1, [](float X, float) { return std::asinh(X); }},
      {"acosh", 1, [](float X, float) { return std::acosh(X); }},
      {"atanh", 1, [](float X, float) { return std::atanh(X); }},
      {"erf", 1, [](float X, float) { return std::erf(X); }},
      {"erfc", 1, [](float X, float) { return std::erfc(X); }},
      {"tgamma", 1, [](float X, float) { return std::tgamma(X); }},
      {"lgamma", 1, [](float X, float) { return std::lgamma(X); }},
  };
  std::string IR = test::OpenCLModuleHead;
  for (size_t K = 0; K < std::size(Rows); ++K)
    IR += loopFunction("loop" + std::to_string(K), Rows[K],
                       test::mangled(Rows[K].Identifier, codesOf(Rows[K])));
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M = parseModule(Ctx, IR);
  if (!M)
    return 1;
  JitModule J(*M);
  if (!J.ok())
    return 1;

  constexpr unsigned N = 1u << 20;
  std::vector<float> Xs(N), Ys(N), Out(N);
  // Separate seeds keep y from being a copy of x, which would make the two-argument rows run on
  // equal operands only.
  std::vector<uint64_t> XB = randomBits(FloatFormat::Float, N, 1),
                        YB = randomBits(FloatFormat::Float, N, 2);
  for (unsigned I = 0; I < N; ++I) {
    Xs[I] = float(valueOf(XB[I], FloatFormat::Float));
    Ys[I] = float(valueOf(YB[I], FloatFormat::Float));
  }
  std::printf("float bodies over %u inputs of every exponent; JIT code for a fixed CPU model "
              "without FMA\n",
              N);
  std::printf("%-10s %12s %12s %8s\n", "function", "body ns", "libm ns", "ratio");
  // Reading one result per row into a value that decides the exit status gives the stored outputs
  // an observable use.
  float Sink = 0;
  for (size_t K = 0; K < std::size(Rows); ++K) {
    const Row &R = Rows[K];
    const std::string Loop = "loop" + std::to_string(K);
    // The argument types must match the loop's IR signature, three float pointers and an i32,
    // hence the signed Count. 2^20 fits it easily.
    float *XP = Xs.data(), *YP = Ys.data(), *OP = Out.data();
    int32_t Count = int32_t(N);
    // One run of the lambda covers the whole array, so N is handed over as the number of calls
    // that the time is divided by.
    double Body = bestNsPerCall(N, [&] { J.call<void>(Loop, XP, YP, OP, Count); });
    double Host = bestNsPerCall(N, [&] {
      for (unsigned I = 0; I < N; ++I)
        Out[I] = R.Host(Xs[I], Ys[I]);
    });
    Sink += Out[N / 2];
    // The ratio is body over host, so 6 ns against 4 ns prints 1.50 and a value below 1 means the
    // generated body is faster.
    std::printf("%-10s %12.2f %12.2f %8.2f\n", R.Identifier, Body, Host, Body / Host);
  }
  return Sink == 12345.0f ? 2 : 0;
}
