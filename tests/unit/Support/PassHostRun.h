// A module run on the host as it is, or after a textual pass list: the
// before-and-after runs of the passes' equivalence tests.
#pragma once

#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <memory>
#include <string>

namespace pxc::test {

struct PassHostRun {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<jit::JitModule> J;

  PassHostRun(const std::string &Text, const char *Passes, const char *Features = "CL") {
    M = jit::parseModule(Ctx, Text);
    if (!M)
      return;
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    Options.pipeline = Passes;
    Options.features = Features;
    J = std::make_unique<jit::JitModule>(*M, Options);
  }
  bool ok() const { return J && J->ok(); }
};

} // namespace pxc::test
