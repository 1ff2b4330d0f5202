//===- HwBinaryTest.cpp - The back end's program as bytes -----------------===//
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A program as the back end's compile leaves it: code, and a description
// with a resource and a list in each section. The lists live in Storage.
struct MadeProgram {
  PolyvexHwProgram Program = {};
  PolyvexHwResource Resource = {64, 1, {}};
  PolyvexInputDescriptor Descriptors[2] = {{2, 18, 0, 0, 0, 0}, {3, 0, 1, 1, 0, 0}};
  MadeProgram() {
    EXPECT_EQ(KLDStandInMakeHwProgram(&Program), 0);
    auto *D = static_cast<PolyvexHwDescription *>(Program.description);
    D->form = KLD_COMPILE_FORM_OPENCL;
    D->codeSize = 12;
    D->instCount = 1;
    D->resourceCount = 1;
    D->resources = &Resource;
    D->sections[0].slotCount = 1;
    D->sections[0].lists[KLD_LIST_LITERAL] = {1, 0, &Descriptors[0]};
    D->sections[1].slotCount = 1;
    D->sections[1].lists[KLD_LIST_SPECIAL] = {1, 0, &Descriptors[1]};
    memcpy(Program.code, "twelve bytes", 12);
  }
  ~MadeProgram() {
    // The lists are ours, not the description block's.
    auto *D = static_cast<PolyvexHwDescription *>(Program.description);
    *D = {};
    KLDCleanupPolyvexHw(nullptr, &Program);
  }
};

std::vector<uint8_t> bytesOf(const PolyvexHwProgram *Program) {
  std::vector<uint8_t> Bytes(KLDPolyvexWriteHWBinary(Program, nullptr));
  EXPECT_EQ(KLDPolyvexWriteHWBinary(Program, Bytes.data()), Bytes.size());
  return Bytes;
}

// Words as the block holds them, big-endian.
void appendWord(std::vector<uint8_t> &Bytes, uint32_t Word) {
  for (int Shift = 24; Shift >= 0; Shift -= 8)
    Bytes.push_back(uint8_t(Word >> Shift));
}

void patchWord(std::vector<uint8_t> &Bytes, size_t At, uint32_t Word) {
  for (int I = 0; I < 4; ++I)
    Bytes[At + I] = uint8_t(Word >> (24 - 8 * I));
}

// Body (a block without its checksum) framed as the writer frames it: its
// length and the checksum patched in, so the reader parses what it holds.
std::vector<uint8_t> sealed(std::vector<uint8_t> Body) {
  patchWord(Body, 4, uint32_t(Body.size()) + 4);
  uint32_t Hash = 2166136261u; // FNV-1a
  for (uint8_t Byte : Body)
    Hash = (Hash ^ Byte) * 16777619u;
  appendWord(Body, Hash);
  return Body;
}

TEST(HwBinaryTest, ProgramComesBackWithCodeAndDescription) {
  std::vector<uint8_t> Bytes;
  {
    MadeProgram Made;
    Bytes = bytesOf(&Made.Program);
  }
  PolyvexHwProgram Read = {};
  ASSERT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), uint32_t(Bytes.size()) + 8, &Read),
            Bytes.size());
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 1u);
  ASSERT_NE(Read.code, nullptr);
  EXPECT_EQ(memcmp(Read.code, "twelve bytes", 12), 0);
  const auto *D = static_cast<const PolyvexHwDescription *>(Read.description);
  EXPECT_EQ(D->codeSize, 12u);
  EXPECT_EQ(D->form, KLD_COMPILE_FORM_OPENCL);
  ASSERT_EQ(D->resourceCount, 1u);
  EXPECT_EQ(D->resources[0].size, 64u);
  ASSERT_EQ(D->sections[1].lists[KLD_LIST_SPECIAL].count, 1u);
  EXPECT_EQ(D->sections[1].lists[KLD_LIST_SPECIAL].entries[0].flagWord, 1u);
  EXPECT_EQ(D->sections[0].lists[KLD_LIST_LITERAL].entries[0].value, 18u);
  // Written again, the rebuilt program gives the same bytes.
  EXPECT_EQ(bytesOf(&Read), Bytes);
  KLDCleanupPolyvexHw(nullptr, &Read);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
}

// A GLSL program's constant bank comes back with it; each flipped byte of
// the longer block is still refused, and a block that claims constant
// words without code is refused.
TEST(HwBinaryTest, ConstantWordsComeBackWithTheProgram) {
  std::vector<uint8_t> Bytes, Plain;
  uint32_t Mask[1] = {0x0Bu};
  uint32_t Words[4] = {0x3f800000u, 7, 0, 0xdeadbeefu};
  {
    MadeProgram Made;
    Plain = bytesOf(&Made.Program);
    auto *D = static_cast<PolyvexHwDescription *>(Made.Program.description);
    D->constantWordCount = 4;
    D->constantMask = Mask;
    D->constantWords = Words;
    Bytes = bytesOf(&Made.Program);
  }
  EXPECT_EQ(Bytes.size(), Plain.size() + 6 * 4) << "count, one mask word and four words";
  PolyvexHwProgram Read = {};
  ASSERT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), uint32_t(Bytes.size()), &Read),
            Bytes.size());
  const auto *D = static_cast<const PolyvexHwDescription *>(Read.description);
  ASSERT_EQ(D->constantWordCount, 4u);
  EXPECT_EQ(D->constantMask[0], 0x0Bu);
  EXPECT_EQ(std::vector<uint32_t>(D->constantWords, D->constantWords + 4),
            std::vector<uint32_t>(Words, Words + 4));
  EXPECT_EQ(D->sections[0].lists[KLD_LIST_LITERAL].entries[0].value, 18u);
  EXPECT_EQ(bytesOf(&Read), Bytes);
  KLDCleanupPolyvexHw(nullptr, &Read);

  for (size_t I = 0; I < Bytes.size(); ++I) {
    std::vector<uint8_t> Copy = Bytes;
    Copy[I] ^= 0x40;
    EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Copy.data(), uint32_t(Copy.size()), &Read),
              KLD_HW_BINARY_REJECTED)
        << I;
  }
  std::vector<uint8_t> Empty = bytesOf(nullptr);
  Empty.resize(Empty.size() - 4);
  Empty[11] = 2; // the constants flag alone
  Empty = sealed(Empty);
  EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Empty.data(), uint32_t(Empty.size()), &Read),
            KLD_HW_BINARY_REJECTED);
  EXPECT_EQ(Read.code, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
}

// Constant sections whose checksum holds, so only the section's own checks
// can refuse them: the plain program's block with the constants flag and
// the section's words after its description.
TEST(HwBinaryTest, ConstantSectionsThatDoNotAddUpAreRefused) {
  std::vector<uint8_t> Plain;
  {
    MadeProgram Made;
    Plain = bytesOf(&Made.Program);
  }
  Plain.resize(Plain.size() - 4);
  Plain[11] = 3; // code and constants
  auto withSection = [&](const std::vector<uint32_t> &Section) {
    std::vector<uint8_t> Body = Plain;
    for (uint32_t Word : Section)
      appendWord(Body, Word);
    return sealed(Body);
  };
  // Count words numbered from 1, behind the given mask words.
  auto numbered = [](std::vector<uint32_t> Section, uint32_t Count) {
    for (uint32_t W = 1; W <= Count; ++W)
      Section.push_back(W);
    return Section;
  };
  PolyvexHwProgram Read = {};
  // Hand-made sections as the writer writes them are read.
  for (const std::vector<uint32_t> &Section :
       {numbered({4, 0x0B}, 4), numbered({36, 0xFFFFFFFFu, 0x0F}, 36)}) {
    std::vector<uint8_t> Good = withSection(Section);
    ASSERT_EQ(KLDPolyvexReadHWBinary(nullptr, Good.data(), uint32_t(Good.size()), &Read),
              Good.size());
    const auto *D = static_cast<const PolyvexHwDescription *>(Read.description);
    ASSERT_EQ(D->constantWordCount, Section[0]);
    EXPECT_EQ(D->constantWords[Section[0] - 1], Section[0]);
    KLDCleanupPolyvexHw(nullptr, &Read);
  }

  const struct {
    const char *Name;
    std::vector<uint32_t> Section; // count, mask words, words
  } Rows[] = {
      {"a count of 0 with the flag set", {0}},
      {"more words counted than are left", {8, 0xFF, 1, 2, 3, 4}},
      {"fewer words counted than are stored", numbered({4, 0x0F}, 8)},
      {"a count near 2^32, more words than any block holds", {0xFFFFFFFCu, 0x0F, 1, 2, 3, 4}},
      {"a count not a multiple of 4", numbered({6, 0x3F}, 6)},
      {"a mask bit beyond the count", {4, 0x1F, 1, 2, 3, 4}},
      {"a mask bit beyond the count in the last mask word", numbered({36, 0xFFFFFFFFu, 0x1F}, 36)},
  };
  for (const auto &R : Rows) {
    std::vector<uint8_t> Bytes = withSection(R.Section);
    EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), uint32_t(Bytes.size()), &Read),
              KLD_HW_BINARY_REJECTED)
        << R.Name;
    if (Read.code) // taken: free it, so that the rows after stand alone
      KLDCleanupPolyvexHw(nullptr, &Read);
    Read = {};
  }
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
}

TEST(HwBinaryTest, AProgramWithoutCodeIsAnEmptyFrame) {
  std::vector<uint8_t> Bytes = bytesOf(nullptr);
  EXPECT_EQ(Bytes.size(), 16u);
  PolyvexHwProgram Read = {};
  EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), 16, &Read), 16u);
  EXPECT_EQ(Read.code, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
}

TEST(HwBinaryTest, DamagedBlocksAreRefusedBeforeAnythingIsBuilt) {
  std::vector<uint8_t> Bytes;
  {
    MadeProgram Made;
    Bytes = bytesOf(&Made.Program);
  }
  PolyvexHwProgram Read = {};
  // Too few bytes available, and each single flipped byte.
  EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), uint32_t(Bytes.size()) - 1, &Read),
            KLD_HW_BINARY_REJECTED);
  EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Bytes.data(), 15, &Read), KLD_HW_BINARY_REJECTED);
  for (size_t I = 0; I < Bytes.size(); ++I) {
    std::vector<uint8_t> Copy = Bytes;
    Copy[I] ^= 0x40;
    EXPECT_EQ(KLDPolyvexReadHWBinary(nullptr, Copy.data(), uint32_t(Copy.size()), &Read),
              KLD_HW_BINARY_REJECTED)
        << I;
  }
  EXPECT_EQ(Read.code, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
}

} // namespace
