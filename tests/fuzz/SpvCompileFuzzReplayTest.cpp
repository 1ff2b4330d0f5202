//===- SpvCompileFuzzReplayTest.cpp - The whole Vulkan compile's fuzz inputs ===//
//
// Replays the whole compile's fuzz target over its seeds (the sweep's
// modules: glslang's modules of the reader tests and the held-out shaders)
// and over the findings the fuzzer saved in tests/fuzz/spirv-compile; each
// is compiled or refused with a message, without a sanitizer report.
//
//===----------------------------------------------------------------------===//
#include "SpvCompileFuzzTarget.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> filesIn(const char *Directory, llvm::StringRef Suffix) {
  std::vector<std::string> Paths;
  std::error_code EC;
  for (llvm::sys::fs::directory_iterator It(Directory, EC), End; It != End && !EC; It.increment(EC))
    if (llvm::StringRef(It->path()).endswith(Suffix))
      Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

std::vector<uint8_t> readBytes(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

TEST(SpvCompileFuzzReplay, SeedsAndFindingsAreHandled) {
  std::vector<std::string> Inputs;
  for (const char *Directory : {SPV_COMPILE_READER_SEED_DIR, SPV_COMPILE_HELD_OUT_SEED_DIR}) {
    std::vector<std::string> Seeds = filesIn(Directory, ".spv");
    Inputs.insert(Inputs.end(), Seeds.begin(), Seeds.end());
  }
  ASSERT_GT(Inputs.size(), 20u);
  std::vector<std::string> Findings = filesIn(SPV_COMPILE_FINDINGS_DIR, ".bin");
  Inputs.insert(Inputs.end(), Findings.begin(), Findings.end());
  unsigned Compiled = 0;
  for (const std::string &Input : Inputs) {
    SCOPED_TRACE(Input);
    std::vector<uint8_t> Bytes = readBytes(Input);
    bool Program = false;
    EXPECT_EQ(pxc::spvcompilefuzz::compileOneInput(Bytes.data(), Bytes.size(), &Program), "");
    Compiled += Program;
  }
  // Most seeds compile, so that the fuzzer starts from whole programs.
  EXPECT_GT(Compiled, Inputs.size() / 2);
}

} // namespace
