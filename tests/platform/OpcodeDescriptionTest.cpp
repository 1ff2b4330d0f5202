//===- OpcodeDescriptionTest.cpp - What the back end knows of opcodes ----===//
//
// The stand-in back end's answers to KLDPolyvexGetInputInstDesc.
//
//===----------------------------------------------------------------------===//
#include "kld_polyvex.h"
#include "kld_standin_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

namespace {

// Each call is one query to the back end, which matters where queries are counted. A null answer
// is recorded as a failure and replaced by a zeroed description, so the loops can go on to the
// next opcode.
const PolyvexInstDesc &describe(uint32_t Opcode) {
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(Opcode, 0);
  EXPECT_NE(Desc, nullptr);
  // Static, because the function returns a reference that has to outlive the call.
  static const PolyvexInstDesc None{0, 0};
  return Desc ? *Desc : None;
}

TEST(OpcodeDescriptions, OpcodesWrittenWithASecondDestinationHaveTwo) {
  // Address sums, generic pointers, 64-bit pairs, carries, split results.
  for (uint32_t Opcode :
       {1u,   6u,   221u, 222u, 223u, 2u,   291u, 292u, 293u, 294u, 295u, 296u, 297u, 298u, 300u,
        301u, 306u, 206u, 224u, 225u, 207u, 31u,  172u, 185u, 307u, 331u, 209u, 286u, 347u}) {
    SCOPED_TRACE(Opcode);
    EXPECT_EQ(describe(Opcode).destinations, 2u);
  }
}

TEST(OpcodeDescriptions, StoresAndControlMarkersHaveNoDestination) {
  for (uint32_t Opcode :
       {218u, 220u, 132u, 308u, 329u, 349u, 153u, 154u, 155u, 139u, 140u, 145u, 136u, 137u,
        138u, 141u, 160u, 161u, 162u, 163u, 164u, 142u, 189u, 230u, 231u, 232u, 261u}) {
    SCOPED_TRACE(Opcode);
    EXPECT_EQ(describe(Opcode).destinations, 0u);
  }
}

TEST(OpcodeDescriptions, OneInstructionIntrinsicsTakeTheirArguments) {
  struct Row {
    const char *Intrinsic;
    // The two opcodes differ for cos (37 and 33), sin (36 and 32) and log2 (279 and 14). In the
    // other rows they are equal and the same opcode is checked twice.
    uint32_t OpenCLOpcode, GraphicsOpcode, Arguments;
  };
  const Row Rows[] = {
      {"llvm.zyt.atan", 280, 280, 1}, {"llvm.zyt.lrp", 23, 23, 3}, {"llvm.fabs", 29, 29, 1},
      {"llvm.ceil", 22, 22, 1},       {"llvm.cos", 37, 33, 1},     {"llvm.exp2", 13, 13, 1},
      {"llvm.floor", 18, 18, 1},      {"llvm.fma", 5, 5, 3},       {"llvm.fmuladd", 5, 5, 3},
      {"llvm.zyt.frac", 17, 17, 1},   {"llvm.log2", 279, 14, 1},   {"llvm.maxnum", 26, 26, 2},
      {"llvm.minnum", 25, 25, 2},     {"llvm.pow", 24, 24, 2},     {"llvm.zyt.recip", 11, 11, 1},
      {"llvm.zyt.rsqrt", 12, 12, 1},  {"llvm.trunc", 19, 19, 1},   {"llvm.sin", 36, 32, 1},
      {"llvm.sqrt", 68, 68, 1},       {"llvm.round", 20, 20, 1},   {"llvm.zyt.dFdx", 47, 47, 1},
      {"llvm.zyt.dFdy", 48, 48, 1},
  };
  for (const Row &R : Rows) {
    for (uint32_t Opcode : {R.OpenCLOpcode, R.GraphicsOpcode}) {
      SCOPED_TRACE(std::string(R.Intrinsic) + " opcode " + std::to_string(Opcode));
      EXPECT_EQ(describe(Opcode).destinations, 1u);
      EXPECT_EQ(describe(Opcode).sources, R.Arguments);
    }
  }
}

TEST(OpcodeDescriptions, UnknownOpcodesGetADefaultAndAreCounted) {
  // Other tests may have raised this counter already, so only the difference from here on is
  // checked.
  unsigned Before = KLDStandInUnknownOpcodeQueries();
  describe(190);
  describe(140);
  EXPECT_EQ(KLDStandInUnknownOpcodeQueries(), Before) << "known opcodes are not counted";
  EXPECT_EQ(KLDStandInKnowsOpcode(190), 1);
  for (uint32_t Opcode : {101u, 511u, 512u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(Opcode);
    EXPECT_EQ(KLDStandInKnowsOpcode(Opcode), 0);
    EXPECT_EQ(describe(Opcode).destinations, 1u);
    EXPECT_EQ(describe(Opcode).sources, 0u);
  }
  // Four opcodes, each described twice in the loop, make 8. Asking KLDStandInKnowsOpcode adds
  // nothing to the count.
  EXPECT_EQ(KLDStandInUnknownOpcodeQueries(), Before + 8);
}

TEST(OpcodeDescriptions, NoOpcodeTakesMoreSourcesThanARecordHolds) {
  for (uint32_t Opcode = 0; Opcode < 512; ++Opcode) {
    // Unknown opcodes are passed over: their default of 0 sources would meet the bound without
    // proving anything.
    if (KLDStandInKnowsOpcode(Opcode)) {
      EXPECT_LE(describe(Opcode).sources, uint32_t(POLYVEX_MAX_SOURCES)) << Opcode;
    }
  }
}

// The geometry hand-off treats 212, 213, 215 and 216 alike (each ends a
// primitive); only the two the writer emits are in the table.
TEST(OpcodeDescriptions, PassThroughAndPrimitiveOpcodes) {
  struct Row {
    // The destination count comes before the source count: {143, 0, 3} is an opcode with no
    // destination and three sources.
    uint32_t Opcode, Destinations, Sources;
  };
  const Row Rows[] = {{143, 0, 3}, {148, 0, 0}, {150, 0, 0}, {152, 0, 0}, {283, 1, 2},
                      {285, 1, 2}, {211, 0, 0}, {212, 0, 0}, {214, 0, 1}, {215, 0, 1}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Opcode);
    // Asserted first, because an unknown opcode would answer with the default of one destination
    // and no source, and the two checks below would then compare the row with that.
    ASSERT_TRUE(KLDStandInKnowsOpcode(R.Opcode));
    EXPECT_EQ(describe(R.Opcode).destinations, R.Destinations);
    EXPECT_EQ(describe(R.Opcode).sources, R.Sources);
  }
  EXPECT_FALSE(KLDStandInKnowsOpcode(213));
  EXPECT_FALSE(KLDStandInKnowsOpcode(216));
}

// Listings name opcodes by these mnemonics: every opcode the back end
// knows has one, no two share one, and an unknown opcode has none.
TEST(OpcodeDescriptions, EveryKnownOpcodeHasItsOwnMnemonic) {
  // Keyed by std::string, so mnemonics are compared by their text and not by their address.
  std::map<std::string, uint32_t> Seen;
  // Runs past 511 so that the two functions are also held to agree on numbers such as 512, which
  // the back end does not know.
  for (uint32_t Opcode = 0; Opcode < 1024; ++Opcode) {
    SCOPED_TRACE(Opcode);
    const char *Mnemonic = KLDStandInOpcodeMnemonic(Opcode);
    // Fails both for a known opcode without a mnemonic and for an unknown one that has one.
    EXPECT_EQ(Mnemonic != nullptr, KLDStandInKnowsOpcode(Opcode) != 0);
    if (!Mnemonic)
      continue;
    EXPECT_STRNE(Mnemonic, "");
    // emplace leaves an existing entry as it is, so on a clash At still holds the opcode that took
    // the mnemonic first.
    auto [At, New] = Seen.emplace(Mnemonic, Opcode);
    EXPECT_TRUE(New) << Mnemonic << " names " << At->second << " too";
  }
  EXPECT_STREQ(KLDStandInOpcodeMnemonic(0), "add");
  EXPECT_STREQ(KLDStandInOpcodeMnemonic(217), "ld.g");
  EXPECT_EQ(KLDStandInOpcodeMnemonic(UINT32_MAX), nullptr);
}

} // namespace
