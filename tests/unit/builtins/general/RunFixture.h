// Built-ins lowered through the program's registry and compiled for the
// host by the JIT harness.
#pragma once

#include "JitHarness.h"
#include "LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

namespace pxc::test {

// A module whose kernels call Callees, prepared and compiled.
struct BuiltinRun {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<jit::JitModule> J;

  explicit BuiltinRun(const std::vector<Callee> &Callees, const char *Head = OpenCLModuleHead,
                      jit::JitOptions Options = {}) {
    M = jit::parseModule(Ctx, moduleCallingAll(Head, Callees));
    if (M)
      J = std::make_unique<jit::JitModule>(*M, std::move(Options));
  }
  bool ok() const { return J && J->ok(); }
};

} // namespace pxc::test
