//===- SpvReaderFuzzReplayTest.cpp - The SPIR-V reader fuzz inputs --------===//
//
// Replays the reader's fuzz target over its seeds (glslang's modules of the
// reader tests, which must read) and over the findings the fuzzer saved in
// tests/fuzz/spirv-reader (which must be handled: read or refused with an
// error, without a sanitizer report); then the compile entry points over
// both.
//
//===----------------------------------------------------------------------===//
#include "SpvReaderFuzzTarget.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using pxc::spvreadfuzz::extractOneInput;
using pxc::spvreadfuzz::parseOneInput;
using pxc::spvreadfuzz::readOneInput;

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

TEST(SpvReaderFuzzReplay, SeedsRead) {
  std::vector<std::string> Seeds = filesIn(SPV_READER_SEED_DIR, ".spv");
  ASSERT_FALSE(Seeds.empty());
  for (const std::string &Seed : Seeds) {
    SCOPED_TRACE(Seed);
    std::vector<uint8_t> Bytes = readBytes(Seed);
    bool Read = false;
    EXPECT_EQ(readOneInput(Bytes.data(), Bytes.size(), &Read), "");
    EXPECT_TRUE(Read);
  }
}

TEST(SpvReaderFuzzReplay, SavedFindingsAreHandled) {
  for (const std::string &Finding : filesIn(SPV_READER_FINDINGS_DIR, ".bin")) {
    SCOPED_TRACE(Finding);
    std::vector<uint8_t> Bytes = readBytes(Finding);
    EXPECT_EQ(readOneInput(Bytes.data(), Bytes.size()), "");
  }
}

} // namespace

namespace {

// The compile entry points over the same inputs.
TEST(SpvParseStreamsFuzzReplay, SeedsAndFindingsAreHandled) {
  std::vector<std::string> Inputs = filesIn(SPV_READER_SEED_DIR, ".spv");
  std::vector<std::string> Findings = filesIn(SPV_READER_FINDINGS_DIR, ".bin");
  Inputs.insert(Inputs.end(), Findings.begin(), Findings.end());
  ASSERT_FALSE(Inputs.empty());
  for (const std::string &Input : Inputs) {
    SCOPED_TRACE(Input);
    std::vector<uint8_t> Bytes = readBytes(Input);
    EXPECT_EQ(parseOneInput(Bytes.data(), Bytes.size()), "");
  }
}

// The extraction export over the same inputs.
TEST(SpvExtractEntryPointFuzzReplay, SeedsAndFindingsAreHandled) {
  std::vector<std::string> Inputs = filesIn(SPV_READER_SEED_DIR, ".spv");
  std::vector<std::string> Findings = filesIn(SPV_READER_FINDINGS_DIR, ".bin");
  Inputs.insert(Inputs.end(), Findings.begin(), Findings.end());
  ASSERT_FALSE(Inputs.empty());
  for (const std::string &Input : Inputs) {
    SCOPED_TRACE(Input);
    std::vector<uint8_t> Bytes = readBytes(Input);
    EXPECT_EQ(extractOneInput(Bytes.data(), Bytes.size()), "");
  }
}

} // namespace
