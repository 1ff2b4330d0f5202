// Loads and unloads the compiler library the way a driver does, in a program
// that uses LLVM itself. The library registers targets and analyses with the
// LLVM it shares with the host, and LLVM cannot take targets out again: the
// library must stay mapped after dlclose, so that the host can still walk
// LLVM's registries, and a second load must find everything in place.
#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Pass.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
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

// Builds a two-kernel program through the library's exported entry.
void compileThrough(void *Handle) {
  auto *Build = reinterpret_cast<int (*)(OCLBuildRequest *)>(dlsym(Handle, "OCLBuildProgram"));
  ASSERT_NE(Build, nullptr);
  const char *Source = "kernel void add(global int *p, int v) { p[0] += v; }\n"
                       "kernel void set(global int *p) { p[0] = 1; }\n";
  ComputeProgram Program = {};
  OCLBuildRequest R = {};
  R.source = Source;
  R.sourceSize = uint32_t(std::strlen(Source));
  R.program = &Program;
  EXPECT_EQ(Build(&R), 0) << (Program.log ? Program.log : "");
  EXPECT_EQ(Program.kernelCount, 2u);
  pxc::ocl::releaseOpenCLProgram(Program);
}

// Walks LLVM's whole target list, as a host that looks a target up does,
// reading every entry; ours must be among them and readable.
void expectTargetsListed() {
  unsigned Ours = 0;
  for (const llvm::Target &T : llvm::TargetRegistry::targets()) {
    const std::string Name = T.getName();
    const std::string Description = T.getShortDescription();
    EXPECT_FALSE(Name.empty());
    if (Name == "zyt" || Name == "zyt64") {
      ++Ours;
      EXPECT_EQ(Description, Name);
      EXPECT_EQ(std::string(T.getBackendName()).substr(0, 8), "PXWriter");
    }
  }
  EXPECT_EQ(Ours, 2u);
  std::string Error;
  EXPECT_EQ(llvm::TargetRegistry::lookupTarget("no-such-arch-unknown-unknown", Error), nullptr);
}

TEST(StartupUnload, CompileUnloadListTargetsReloadCompile) {
  ASSERT_FALSE(isLoaded());

  void *Handle = open();
  ASSERT_NE(Handle, nullptr) << dlerror();
  expectRegistered();
  runRegisteredAnalyses();
  compileThrough(Handle);
  ASSERT_EQ(dlclose(Handle), 0) << dlerror();

  // Still mapped: the registries may point into the library.
  EXPECT_TRUE(isLoaded());
  expectTargetsListed();
  expectRegistered();

  Handle = open();
  ASSERT_NE(Handle, nullptr) << dlerror();
  expectRegistered();
  runRegisteredAnalyses();
  compileThrough(Handle);
  expectTargetsListed();
  ASSERT_EQ(dlclose(Handle), 0) << dlerror();
}

} // namespace
