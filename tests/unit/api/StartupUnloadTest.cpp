// Loads and unloads the compiler library the way a driver does, in a program
// that uses LLVM itself: what the library registers with LLVM at load must be
// gone after dlclose, and a second load must register it again.
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const struct {
  const char *Argument;
  const char *Description;
} Registrations[] = {
    {"APIInfo", "API Info Pass"},
    {"CallGraphInfoWrapper", "Wrapper pass for Call Graph Info"},
};

const llvm::PassInfo *find(const char *Argument) {
  // As a StringRef: a plain char pointer would pick the lookup by ID.
  return llvm::PassRegistry::getPassRegistry()->getPassInfo(llvm::StringRef(Argument));
}

void *open() { return dlopen(PXWRITER_MIVO_PATH, RTLD_NOW | RTLD_LOCAL); }

bool isLoaded() {
  void *Handle = dlopen(PXWRITER_MIVO_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (!Handle)
    return false;
  dlclose(Handle);
  return true;
}

void expectRegistered() {
  for (const auto &R : Registrations) {
    const llvm::PassInfo *Info = find(R.Argument);
    ASSERT_NE(Info, nullptr) << R.Argument;
    EXPECT_EQ(Info->getPassName(), R.Description);
    EXPECT_TRUE(Info->isAnalysis()) << R.Argument;
    EXPECT_FALSE(Info->isCFGOnlyPass()) << R.Argument;
    EXPECT_FALSE(Info->isAnalysisGroup()) << R.Argument;
  }
}

void expectUnregistered() {
  for (const auto &R : Registrations)
    EXPECT_EQ(find(R.Argument), nullptr) << R.Argument;
}

// Creates both analyses through the registry, so from the library's code,
// and runs them on an empty OpenCL module.
void runRegisteredAnalyses() {
  llvm::LLVMContext Context;
  llvm::Module M("m", Context);
  M.getOrInsertNamedMetadata("opencl.ocl.version");
  llvm::legacy::PassManager PM;
  for (const auto &R : Registrations) {
    const llvm::PassInfo *Info = find(R.Argument);
    ASSERT_NE(Info, nullptr) << R.Argument;
    llvm::Pass *P = Info->createPass();
    ASSERT_NE(P, nullptr) << R.Argument;
    PM.add(P);
  }
  EXPECT_FALSE(PM.run(M));
}

TEST(StartupUnload, RegistrationsFollowTheLibrary) {
  ASSERT_FALSE(isLoaded());
  expectUnregistered();

  for (int Round = 0; Round != 2; ++Round) {
    SCOPED_TRACE("load " + std::to_string(Round + 1));
    void *Handle = open();
    ASSERT_NE(Handle, nullptr) << dlerror();
    expectRegistered();
    runRegisteredAnalyses();

    ASSERT_EQ(dlclose(Handle), 0) << dlerror();
    // Unless the library really went away this test proves nothing.
    ASSERT_FALSE(isLoaded());
    expectUnregistered();
  }
}

} // namespace
