// A generator whose body is a test's lambda, and a fixture that runs it on
// a function of a small module and checks the module afterwards.
#pragma once

#include "Support/IR.h"
#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Verifier.h"

#include <functional>

namespace pxc::test {

class LambdaGenerator : public BuiltinGenerator {
public:
  LambdaGenerator(const BuiltinContext &C, std::function<void(BuiltinGenerator &)> Body,
                  llvm::CallInst *InlineAt = nullptr)
      : BuiltinGenerator(C, InlineAt), Body(std::move(Body)) {}
  void generate() override { Body(*this); }

private:
  std::function<void(BuiltinGenerator &)> Body;
};

struct ToolkitFixture : IRFixture {
  explicit ToolkitFixture(llvm::StringRef IR) : IRFixture(IR) {}

  BuiltinContext context(llvm::StringRef FnName, uint32_t FastMath = 0, uint8_t Relaxed = 0) {
    return BuiltinContext{*fn(FnName), nullptr, FastMath, Relaxed, 0, 0, 0};
  }

  // Runs Body as the body of FnName (through emit when Emit is set), then
  // finish; the module must verify.
  void run(llvm::StringRef FnName, std::function<void(BuiltinGenerator &)> Body, bool Emit = false,
           uint32_t FastMath = 0) {
    BuiltinContext C = context(FnName, FastMath);
    {
      LambdaGenerator G(C, std::move(Body));
      if (Emit)
        G.emit();
      else
        G.generate();
      G.finish();
    }
    verify();
  }

  void verify() {
    std::string Msg;
    llvm::raw_string_ostream OS(Msg);
    EXPECT_FALSE(llvm::verifyModule(*M, &OS)) << OS.str() << printModule(*M);
  }

  std::string text(llvm::StringRef FnName) {
    std::string S;
    llvm::raw_string_ostream OS(S);
    fn(FnName)->print(OS);
    return OS.str();
  }
};

} // namespace pxc::test
