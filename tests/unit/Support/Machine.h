// A zyt target machine for the tests.
#pragma once

#include "target/ZYTTargetMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pxc::test {

// A machine for the triple and feature string, or null after failing the
// test.
inline std::unique_ptr<ZYTTargetMachine> makeMachine(llvm::StringRef Triple = "zyt64",
                                                     llvm::StringRef Features = "CL",
                                                     const llvm::TargetOptions &Options = {}) {
  registerZYTTargets();
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM =
      createZYTTargetMachineFor(Triple, Features, Options, Error);
  EXPECT_TRUE(TM) << Error;
  return TM;
}

} // namespace pxc::test
