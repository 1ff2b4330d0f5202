// One module calling the math built-ins of a list, lowered through the
// program's registry and compiled once per test binary; calls by format,
// with values as bit patterns (MathBench.h).
#pragma once

#include "JitHarness.h"
#include "MathBench.h"
#include "builtins/general/LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstring>

namespace pxc::test {

inline const char *irTypeOf(jit::FloatFormat F) {
  return F == jit::FloatFormat::Half ? "half" : F == jit::FloatFormat::Float ? "float" : "double";
}
inline const char *manglingOf(jit::FloatFormat F) {
  return F == jit::FloatFormat::Half ? "Dh" : F == jit::FloatFormat::Float ? "f" : "d";
}

// A value of format F through memory: its bits in a buffer of its size.
struct FormatValue {
  uint64_t Bits = 0;
  jit::FloatFormat F;
};

class MathRun {
public:
  void compile(const std::vector<Callee> &Callees, const char *Head = OpenCLModuleHead) {
    M = jit::parseModule(Ctx, moduleCallingAll(Head, Callees));
    if (M)
      J = std::make_unique<jit::JitModule>(*M);
  }
  bool ok() const { return J && J->ok(); }
  jit::JitModule &jit() { return *J; }
  void reset() {
    J.reset();
    M.reset();
  }

  // Fn(X, Y...) of format F (each argument a bit pattern of F), the result
  // of format R (bits).
  uint64_t call(const std::string &Fn, jit::FloatFormat F, std::initializer_list<uint64_t> Args,
                size_t ResultSize) {
    std::vector<const void *> Pointers;
    std::vector<size_t> Sizes;
    const size_t Size = sizeOf(F);
    for (const uint64_t &A : Args) {
      Pointers.push_back(&A);
      Sizes.push_back(Size);
    }
    uint64_t Result = 0;
    J->callRaw(Fn, &Result, ResultSize, Pointers, Sizes);
    return Result;
  }
  // The same with a trailing pointer argument.
  uint64_t callWithPointer(const std::string &Fn, jit::FloatFormat F,
                           std::initializer_list<uint64_t> Args, void *Out, size_t ResultSize) {
    std::vector<const void *> Pointers;
    std::vector<size_t> Sizes;
    for (const uint64_t &A : Args) {
      Pointers.push_back(&A);
      Sizes.push_back(sizeOf(F));
    }
    Pointers.push_back(&Out);
    Sizes.push_back(sizeof(void *));
    uint64_t Result = 0;
    J->callRaw(Fn, &Result, ResultSize, Pointers, Sizes);
    return Result;
  }
  static size_t sizeOf(jit::FloatFormat F) {
    return F == jit::FloatFormat::Half ? 2 : F == jit::FloatFormat::Float ? 4 : 8;
  }

private:
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<jit::JitModule> J;
};

} // namespace pxc::test
