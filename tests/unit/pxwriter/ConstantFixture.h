// Constants written as "type value", parsed as global initializers.
#pragma once

#include "target/ZYTDataLayouts.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Verifier.h"

#include <memory>
#include <string>
#include <vector>

namespace pxc::test {

// Parses a constant's text into a module of its own within the shared context and hands back the
// initializer. The module stays in Modules, whose last entry callers use for type sizes.
struct ConstantFixture : IRFixture {
  explicit ConstantFixture(llvm::StringRef Layout = DataLayout64) : IRFixture("", Layout) {}

  llvm::Constant *constant(const std::string &Text) {
    // Text is pasted whole, so it may carry further lines, such as a second global that it refers
    // to.
    std::string IR = "@k = global " + Text + "\n";
    Modules.push_back(parseIR(Ctx, IR, M->getDataLayoutStr()));
    if (!Modules.back())
      return nullptr;
    EXPECT_FALSE(llvm::verifyModule(*Modules.back(), &llvm::errs())) << Text;
    return Modules.back()->getNamedGlobal("k")->getInitializer();
  }

  std::vector<std::unique_ptr<llvm::Module>> Modules;
};

} // namespace pxc::test
