//===- SPIRVMutationReplayTest.cpp - Mutated SPIR-V that once ended us ----===//
//
// Mutations of valid modules (made by clang-14 and llvm-spirv-14) that made
// the SPIR-V reader end the process before the input check refused them:
// those of the first 120 seeds of each module, and the later ones that
// passed the first versions of the check.
// Each runs in a child process, so that a return of the fault fails one
// case instead of ending the test run.
//
//===----------------------------------------------------------------------===//
#include "SPIRVMutations.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace pxc::spvfuzz;

namespace {

std::vector<uint32_t> seedModule(const std::string &Name) {
  return readSPIRVFile(std::string(SPIRV_MUTATION_DIR) + "/" + Name);
}

// The seeds (mutateSPIRV) whose modules once ended the process.
const struct {
  const char *Module;
  std::vector<uint32_t> Seeds;
} OnceFatal[] = {
    {"atomics.spv",
     {0,  1,   8,   11,  14,  20,  22,  26,  28,  30,  31,  32,  33,    34,    35,   36,
      38, 41,  47,  49,  51,  52,  54,  56,  57,  58,  60,  65,  66,    67,    68,   69,
      70, 72,  73,  76,  80,  81,  84,  85,  89,  90,  92,  93,  94,    95,    96,   97,
      98, 104, 105, 106, 110, 111, 112, 113, 114, 116, 119, 197, 51085, 51855, 52661}},
    {"enqueue_blocks.spv",
     {2,     4,     7,     9,     10,    12,    14,    16,    19,    20,     21,     22,
      23,    24,    25,    27,    32,    34,    37,    38,    39,    41,     44,     46,
      47,    48,    50,    54,    57,    58,    62,    63,    65,    67,     74,     80,
      86,    95,    97,    99,    100,   102,   103,   105,   106,   110,    112,    114,
      115,   118,   155,   214,   889,   1102,  1124,  10014, 10297, 10359,  10606,  10755,
      11131, 11429, 12879, 51357, 52090, 52171, 52533, 90190, 92074, 132200, 132237, 132442}},
    {"generic_ptr.spv",
     {0,     2,     5,     6,     8,     13,    15,    16,   17,   20,    22,    24,    26,
      28,    29,    30,    32,    34,    39,    41,    42,   43,   44,    45,    47,    48,
      53,    55,    56,    57,    58,    60,    61,    65,   67,   68,    69,    70,    72,
      73,    74,    75,    77,    78,    84,    85,    86,   88,   94,    96,    102,   103,
      104,   108,   109,   113,   115,   319,   1084,  1098, 1199, 10161, 10380, 10781, 10998,
      11700, 11862, 12091, 12204, 12970, 50595, 91586, 91936}},
    {"local_reduce.spv",
     {1,   4,   8,   11,  14,  15,  16,  17,  18,  19,   20,   24,   25,   27,   30,
      31,  32,  33,  34,  35,  36,  38,  40,  42,  45,   46,   47,   49,   51,   56,
      58,  59,  60,  63,  66,  70,  71,  77,  78,  80,   84,   88,   93,   97,   99,
      104, 105, 112, 113, 118, 119, 478, 908, 982, 1013, 1031, 1072, 1107, 1129, 11396}},
    {"pipes.spv",
     {6,     12,    13,    16,    19,    20,    21,    22,    27,    30,    33,     34,    41,  43,
      44,    47,    48,    50,    55,    57,    59,    62,    63,    64,    65,     66,    69,  71,
      76,    80,    82,    84,    85,    86,    87,    91,    94,    101,   103,    104,   105, 108,
      110,   111,   112,   114,   115,   116,   117,   118,   119,   160,   374,    462,   706, 973,
      10467, 10732, 11165, 11681, 11796, 12203, 12204, 12681, 12787, 50387, 130209, 132926}},
};

// The unmutated modules compile: the check refuses none of them.
TEST(SPIRVMutationReplay, SeedModulesCompile) {
  for (const char *Name :
       {"atomics.spv", "enqueue_blocks.spv", "generic_ptr.spv", "local_reduce.spv", "pipes.spv"}) {
    SCOPED_TRACE(Name);
    const std::vector<uint32_t> Words = seedModule(Name);
    ASSERT_FALSE(Words.empty());
    ComputeProgram Program = {};
    EXPECT_EQ(compileSPIRV(Words, Program), OCL_STATUS_SUCCESS) << (Program.log ? Program.log : "");
    EXPECT_TRUE(Program.bitcode);
    std::free(Program.bitcode);
    std::free(Program.log);
  }
}

// The atomics of atomics.spv with one constant changed: scopes and memory
// semantics must be values the reader maps (one memory order at most).
TEST(SPIRVMutationReplay, ScopesAndSemantics) {
  const std::vector<uint32_t> Atomics = seedModule("atomics.spv");
  ASSERT_FALSE(Atomics.empty());
  const struct {
    uint32_t Id, Value;
    const char *Log; // empty when the module compiles
  } Rows[] = {
      {30, 5, "takes 5 for a scope."},                    // CrossDevice becomes no scope
      {31, 0x18, "takes 24 for a memory semantics."},     // two orders
      {46, 0x1110, "takes 4368 for a memory semantics."}, // an unmapped bit
      {45, 0xa10, ""},                                    // image memory too
      {30, 4, ""},                                        // Invocation
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Id);
    std::vector<uint32_t> Words = Atomics;
    bool Found = false;
    for (size_t At = 5; At < Words.size(); At += Words[At] >> 16)
      if ((Words[At] & 0xFFFF) == 43 && Words[At + 2] == R.Id) { // OpConstant
        Words[At + 3] = R.Value;
        Found = true;
      }
    ASSERT_TRUE(Found);
    ComputeProgram Program = {};
    const int Status = compileSPIRV(Words, Program);
    const std::string Log = Program.log ? Program.log : "";
    if (*R.Log) {
      EXPECT_EQ(Status, OCL_STATUS_INVALID_INPUT);
      EXPECT_NE(Log.find(R.Log), std::string::npos) << Log;
    } else {
      EXPECT_EQ(Status, OCL_STATUS_SUCCESS) << Log;
    }
    std::free(Program.bitcode);
    std::free(Program.log);
  }
}

TEST(SPIRVMutationReplay, OnceFatalMutationsReturn) {
  for (const auto &Row : OnceFatal) {
    const std::vector<uint32_t> Words = seedModule(Row.Module);
    ASSERT_FALSE(Words.empty()) << Row.Module;
    for (uint32_t Seed : Row.Seeds) {
      int Signal = 0;
      const ChildEnd End = runInChild(mutateSPIRV(Words, Seed), Signal);
      EXPECT_EQ(End, ChildEnd::Returned)
          << Row.Module << " seed " << Seed << (Signal ? " signal " : "")
          << (Signal ? std::to_string(Signal) : "");
    }
  }
}

} // namespace
