#include "ocl_compiler.h"

#include "api/ocl/OCLKernelFinalisation.h"
#include "api/ocl/OCLProgramRelease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pxc::ocl;

// A program built from OpenCL C, released with everything in it.
struct BuiltProgram {
  ComputeProgram Record = {};
  // Starts at -1, so a build that returned 0 can be told from one that never stored a result.
  int Status = -1;
  BuiltProgram(const char *Source, const char *Options = "", uint32_t DeviceFlags = 0x80,
               uint32_t MemoryTransfer = 0) {
    OCLBuildRequest R = {};
    R.source = Source;
    R.sourceSize = uint32_t(std::strlen(Source));
    R.options = Options;
    R.deviceFlags = DeviceFlags;
    R.memoryTransferFlags = MemoryTransfer;
    R.program = &Record;
    Status = OCLBuildProgram(&R);
  }
  // The release runs even when an ASSERT leaves a test early, and it frees the records that
  // references such as Record.kernels[0] point into.
  ~BuiltProgram() { releaseOpenCLProgram(Record); }
  // The log pointer may be null, and building a std::string from null is undefined, so null
  // becomes an empty string.
  std::string log() const { return Record.log ? Record.log : ""; }
  // Copies the kernel's input map out of its untyped bindings pointer. The two binding counts
  // describe one contiguous array, so their sum is its length. A kernel without bindings gives an
  // empty vector.
  std::vector<OCLInputMapEntry> map(uint32_t K) const {
    const ComputeKernel &Kernel = Record.kernels[K];
    const auto *M = static_cast<const OCLInputMapEntry *>(Kernel.bindings);
    std::vector<OCLInputMapEntry> Entries;
    for (uint32_t I = 0; M && I != Kernel.bindingCountA + Kernel.bindingCountB; ++I)
      Entries.push_back(M[I]);
    return Entries;
  }
};

const char *const ScaleKernel = R"(
kernel void scale(global int *data, int factor, int2 offset, int i) {
  data[i] = data[i] * factor + offset.y;
}
)";

TEST(OCLKernelFinalisation, TemporaryRegisterBudget) {
  // W picks a ceiling and T is the requested count, where 0 means no request. A request can lower
  // the budget but not raise it: for W = 256 the ceiling is 254, so T = 300 gives 254 and T = 60
  // gives 60. W = 0 has the ceiling 128, and past 6144 the budget drops to 0.
  const struct {
    uint64_t W;
    uint32_t T, Budget;
  } Rows[] = {
      {0, 0, 128},   {0, 200, 128},  {0, 100, 100}, {0, 255, 128}, {256, 0, 254}, {256, 300, 254},
      {256, 60, 60}, {1024, 0, 128}, {6144, 0, 20}, {6145, 0, 0},  {100, 0, 254}, {3000, 0, 42},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(temporaryRegisterBudget(R.W, R.T), R.Budget) << R.W << " " << R.T;
}

TEST(OCLKernelFinalisation, MemoryTransferRecord) {
  // Each row pairs a flag word with the whole record expected from it. In the last row, 0x61 is
  // 0x1 plus 0x60: the low bit sets the first field as in the first row, and the two higher bits
  // arrive as the 3 in the third field.
  const struct {
    uint32_t Flags;
    PolyvexMemoryTransfer Expected;
  } Rows[] = {
      {0x1, {1, 0, 0, 1, 1, 1, 0}},  {0x2, {0, 1, 0, 1, 1, 1, 0}},  {0x8, {0, 0, 0, 1, 0, 0, 0}},
      {0x14, {0, 0, 0, 0, 1, 1, 0}}, {0x61, {1, 0, 3, 1, 1, 1, 0}},
  };
  for (const auto &R : Rows) {
    PolyvexMemoryTransfer T = memoryTransferFor(R.Flags);
    EXPECT_EQ(std::memcmp(&T, &R.Expected, sizeof(T)), 0) << R.Flags;
  }
}

// The input map names the arguments the kernel reads, word by word, and the
// stand-in's compile leaves nothing behind after the release.
TEST(OCLKernelFinalisation, InputMapOfArguments) {
  // The count is shared by the whole process, so the test compares against a baseline instead of
  // assuming zero.
  unsigned LiveBefore = KLDStandInLiveHwPrograms();
  {
    BuiltProgram P(ScaleKernel, "", 0x80, 0x1);
    ASSERT_EQ(P.Status, 0) << P.log();
    ASSERT_EQ(P.Record.kernelCount, 1u);
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0);
    const ComputeKernel &K = P.Record.kernels[0];
    ASSERT_TRUE(K.hwProgram.code);
    ASSERT_TRUE(K.compileLog);
    // One flag per 32-bit word of each of the four arguments, sized from the argument records the
    // build made.
    std::vector<bool> WordSeen[4];
    for (uint32_t A = 0; A != 4; ++A)
      WordSeen[A].resize(K.args[A].componentCount);
    for (const OCLInputMapEntry &E : P.map(0)) {
      // Kind 1 entries carry an argument number in index and a word within it in subIndex; other
      // kinds use these fields differently and would mark wrong words.
      if (E.kind != 1)
        continue;
      // Both bounds are asserted before the write, because a bad entry would otherwise index
      // outside WordSeen.
      ASSERT_LT(E.index, 4u);
      ASSERT_LT(E.subIndex, WordSeen[E.index].size());
      WordSeen[E.index][E.subIndex] = true;
    }
    // The pointer's words and the factor; of the vector only y is read.
    EXPECT_TRUE(WordSeen[0][0]);
    EXPECT_TRUE(WordSeen[1][0]);
    EXPECT_EQ(K.args[2].componentCount, 2u);
    // The kernel reads offset.y, which is word 1 of the two-word vector.
    EXPECT_TRUE(WordSeen[2][1]);
    EXPECT_TRUE(WordSeen[3][0]);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore + 1);

    PolyvexOpenCLCompileRequest Request;
    ASSERT_EQ(KLDStandInLastCompileRequest(&Request), 0);
    EXPECT_EQ(Request.form, KLD_COMPILE_FORM_OPENCL);
    EXPECT_EQ(Request.eight, 8u);
    EXPECT_EQ(Request.optimisationMask, ~uint64_t(0));
    EXPECT_EQ(Request.flags1 & 0x20000000u, 0x20000000u);
    // With 0x20000000 and the large-work-group bit 0x10000 masked out, the remaining flags have to
    // be the program's option word unchanged.
    EXPECT_EQ(Request.flags1 & ~0x20010000u, P.Record.optionWordA);
    PolyvexMemoryTransfer T;
    ASSERT_EQ(KLDStandInLastMemoryTransfer(&T), 0);
    // The program was built with transfer flags 0x1, so this is the first row of the
    // MemoryTransferRecord table, now seen through a real compile.
    PolyvexMemoryTransfer Expected = {1, 0, 0, 1, 1, 1, 0};
    EXPECT_EQ(std::memcmp(&T, &Expected, sizeof(T)), 0);

    // Finalising again replaces what the first finalisation made.
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0);
    // Still one above the baseline: had the second call kept the first hardware program, the count
    // would be two above.
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore + 1);
  }
  EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore);
}

// The request's budget and large-work-group flag follow the kernel's
// required work-group size.
TEST(OCLKernelFinalisation, WorkGroupRule) {
  // The product of the three sizes decides. 16 * 16 * 1 = 256 allows 254 registers and counts as
  // large, while 8 * 8 * 1 = 64 does not count as large and leaves the requested 60 in force.
  // Without the attribute the budget is 128, which also caps the request for 200.
  const struct {
    const char *Attribute;
    const char *Options;
    uint32_t Budget;
    bool LargeGroup;
  } Rows[] = {
      {"", "", 128, false},
      {"", "-num-temp-regs 200", 128, false},
      {"__attribute__((reqd_work_group_size(16, 16, 1)))", "", 254, true},
      {"__attribute__((reqd_work_group_size(128, 1, 1)))", "", 254, true},
      {"__attribute__((reqd_work_group_size(8, 8, 1)))", "-num-temp-regs 60", 60, false},
      {"__attribute__((reqd_work_group_size(1024, 1, 1)))", "", 128, true},
  };
  for (const auto &R : Rows) {
    std::string Source =
        std::string(R.Attribute) + " kernel void k(global int *p, int i) { p[i] = i; }";
    BuiltProgram P(Source.c_str(), R.Options);
    ASSERT_EQ(P.Status, 0) << P.log();
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0) << R.Attribute;
    PolyvexOpenCLCompileRequest Request;
    ASSERT_EQ(KLDStandInLastCompileRequest(&Request), 0);
    EXPECT_EQ(Request.tempRegisters, R.Budget) << R.Attribute << " " << R.Options;
    EXPECT_EQ((Request.flags1 & 0x10000u) != 0, R.LargeGroup) << R.Attribute;
    // These programs are built with transfer flags 0, and then the request carries no transfer
    // record at all.
    EXPECT_EQ(Request.memoryTransfer, nullptr);
  }
}

// Every kind of input the stand-in lists reaches the map, and every entry
// names something that exists.
TEST(OCLKernelFinalisation, InputMapKinds) {
  const char *Source = R"(
kernel void stage(global int *out, local int *tmp, int i) {
  int priv[8];
  for (int j = 0; j < 8; ++j) priv[j] = out[j] * i;
  tmp[i] = priv[out[9] & 7];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[i] = tmp[(i + 1) & 7];
}
kernel void atom(global int *c, local int *l) { atomic_add(c, 1); l[0] = 1; }
kernel void img(read_only image2d_t im, sampler_t s, global float4 *o) {
  o[0] = read_imagef(im, s, (int2)(0, 0));
}
)";
  const struct {
    const char *Kernel;
    // Entries that must appear in the map, in any order; the map may hold more. In the row for
    // stage, {9, 32, 0, 1} holds the size of priv, 8 ints of 4 bytes, where kind 1 has an argument
    // number.
    std::vector<std::vector<uint32_t>> Entries; // {kind, index, sub-index, flag}
    bool AllFound;
  } Rows[] = {
      // Local memory, the private array's 32 bytes, the barrier counter.
      {"stage",
       {{1, 0, 0, 0},
        {1, 0, 1, 0},
        {1, 1, 0, 0},
        {1, 2, 0, 0},
        {7, 0, 0, 1},
        {9, 32, 0, 1},
        {10, 25, 0, 0}},
       true},
      {"atom", {{1, 0, 0, 0}, {1, 0, 1, 0}, {7, 0, 0, 1}, {8, 0, 0, 0}}, true},
      // The image through kind 3; the sampler through its own argument,
      // whose descriptor names the sampler register the code reads.
      {"img", {{3, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}, {1, 2, 1, 0}}, true},
  };
  BuiltProgram P(Source);
  ASSERT_EQ(P.Status, 0) << P.log();
  for (const auto &R : Rows) {
    uint32_t K = 0;
    // Finds the kernel by name, so the table does not depend on the order of kernels in the
    // record. Reaching kernelCount means the name is absent, and the assertion below stops before
    // that index is used.
    while (K != P.Record.kernelCount && std::strcmp(P.Record.kernels[K].name, R.Kernel) != 0)
      ++K;
    ASSERT_NE(K, P.Record.kernelCount) << R.Kernel;
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, K), 0) << R.Kernel;
    std::vector<std::vector<uint32_t>> Map;
    for (const OCLInputMapEntry &E : P.map(K)) {
      // An index of all ones marks an entry whose target was not found.
      if (R.AllFound) {
        EXPECT_NE(E.index, 0xFFFFFFFFu) << R.Kernel << " kind " << E.kind;
      }
      Map.push_back({E.kind, E.index, E.subIndex, E.flag});
    }
    for (const auto &Entry : R.Entries)
      EXPECT_NE(std::find(Map.begin(), Map.end(), Entry), Map.end())
          << R.Kernel << ": {" << Entry[0] << ", " << Entry[1] << ", " << Entry[2] << ", "
          << Entry[3] << "}";
  }
}

TEST(OCLKernelFinalisation, Failures) {
  BuiltProgram P(ScaleKernel);
  ASSERT_EQ(P.Status, 0) << P.log();
  unsigned Contexts = KLDStandInLiveContexts();
  // The program has one kernel, so index 1 is the first one out of range.
  EXPECT_EQ(OCLFinaliseKernel(&P.Record, 1), 2);
  EXPECT_EQ(OCLFinaliseKernel(nullptr, 0), 2);

  // The checks between setting and clearing a switch are EXPECTs, which let the test go on. An
  // ASSERT failing there would return with the switch still on and upset later tests.
  KLDStandInSetCreateContextFails(1);
  EXPECT_EQ(OCLFinaliseKernel(&P.Record, 0), 2);
  KLDStandInSetCreateContextFails(0);
  EXPECT_FALSE(P.Record.kernels[0].hwProgram.code);

  KLDStandInSetCompileFails(1);
  EXPECT_EQ(OCLFinaliseKernel(&P.Record, 0), 2);
  KLDStandInSetCompileFails(0);
  // A failed compile still leaves its log on the kernel, but no input map.
  ASSERT_TRUE(P.Record.kernels[0].compileLog);
  EXPECT_NE(std::string(P.Record.kernels[0].compileLog).find("test switch"), std::string::npos);
  EXPECT_FALSE(P.Record.kernels[0].bindings);
  // The failed compile must have given back the context it created.
  EXPECT_EQ(KLDStandInLiveContexts(), Contexts);
}

// Malformed instruction lists fail in the back end with a message.
TEST(OCLKernelFinalisation, MalformedRecords) {
  const struct {
    const char *What;
    // Damages the kernel's instruction list in place, between the build and the finalisation. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    void (*Break)(PolyvexInst *Insts);
    const char *Message;
  } Rows[] = {
      {"unknown opcode", [](PolyvexInst *I) { I[0].opcode = 0xFFFFF; }, "Unknown opcode"},
      {"cycle", [](PolyvexInst *I) { I[0].next = &I[0]; }, "does not end"},
      {"register out of range",
       [](PolyvexInst *I) {
         // Skips to the first instruction that has a source operand, since src[0] means nothing on
         // the others. The loop has no end check and relies on ScaleKernel containing such an
         // instruction.
         while (KLDPolyvexGetInputInstDesc(I->opcode, 0)->sources == 0)
           I = I->next;
         I->src[0].regKind = 99;
       },
       "out of range"},
      {"register number never filled in",
       [](PolyvexInst *I) {
         while (KLDPolyvexGetInputInstDesc(I->opcode, 0)->sources == 0)
           I = I->next;
         I->src[0].regKind = 0;
         I->src[0].regNumber = 0xCDCDCDCD;
       },
       "out of range"},
  };
  for (const auto &R : Rows) {
    // A fresh program for each row, because the damage stays in the records.
    BuiltProgram P(ScaleKernel);
    ASSERT_EQ(P.Status, 0) << P.log();
    ComputeKernel &K = P.Record.kernels[0];
    R.Break(K.insts);
    EXPECT_EQ(OCLFinaliseKernel(&P.Record, 0), 2) << R.What;
    ASSERT_TRUE(K.compileLog) << R.What;
    EXPECT_NE(std::string(K.compileLog).find(R.Message), std::string::npos) << K.compileLog;
    EXPECT_FALSE(K.hwProgram.code);
  }
}

// The hardware code depends on the records only.
TEST(OCLKernelFinalisation, DeterministicCode) {
  std::vector<std::vector<uint8_t>> Codes;
  for (int Run = 0; Run != 2; ++Run) {
    BuiltProgram P(ScaleKernel);
    ASSERT_EQ(P.Status, 0) << P.log();
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0);
    const PolyvexHwProgram &H = P.Record.kernels[0].hwProgram;
    const auto *D = static_cast<const PolyvexHwDescription *>(H.description);
    const auto *Bytes = static_cast<const uint8_t *>(H.code);
    // The bytes are copied because the program and its code are released at the end of each round.
    Codes.emplace_back(Bytes, Bytes + D->codeSize);
  }
  EXPECT_EQ(Codes[0], Codes[1]);
  // Two empty results would also compare equal, so the size is checked too.
  EXPECT_GT(Codes[0].size(), 8u);
}

TEST(OCLKernelFinalisation, InitInst) {
  PolyvexInst Record;
  // The non-zero fill exposes any byte that the call leaves untouched.
  std::memset(&Record, 0xAB, sizeof(Record));
  KLDPolyvexInitInst(nullptr, &Record);
  PolyvexInst Empty;
  std::memset(&Empty, 0, sizeof(Empty));
  EXPECT_EQ(std::memcmp(&Record, &Empty, sizeof(Record)), 0);
}

// A recompile keeps the named kernel as the only one, specialised.
TEST(OCLKernelRecompile, KeepsOneKernel) {
  const char *Source = R"(
kernel void first(global int *p) { p[0] = 1; }
kernel void second(global int *p, int v) { p[1] = v; }
)";
  BuiltProgram P(Source);
  ASSERT_EQ(P.Status, 0) << P.log();
  ASSERT_EQ(P.Record.kernelCount, 2u);
  int Value = 7;
  // Args[0] stays zeroed, so the pointer is not specialised; only v is given a known value, the 4
  // bytes of Value.
  OCLRecompileArg Args[2] = {};
  Args[1].data = &Value;
  Args[1].size = 4;
  Args[1].known = Args[1].specialise = 1;
  Args[1].kind = 1;
  OCLRecompileInfo Info = {};
  Info.args = Args;
  Info.workDim = 1;
  Info.workGroupSize[0] = 32;
  Info.workGroupSize[1] = Info.workGroupSize[2] = 1;
  Info.kernelName = "second";
  OCLBuildRequest R = {};
  // The recompile is expected to succeed despite this unknown option. The request also has no
  // source, so the work starts from what the program record already holds.
  R.options = "-not-an-option";
  R.deviceFlags = 0x80;
  R.program = &P.Record;
  ASSERT_EQ(OCLRecompileKernel(&R, &Info), 0) << P.log();
  ASSERT_EQ(P.Record.kernelCount, 1u);
  EXPECT_STREQ(P.Record.kernels[0].name, "second");
  EXPECT_EQ(P.Record.kernels[0].reqdWorkGroupSize[0], 32u);
  // The recompile finalises the kernel as well; no separate OCLFinaliseKernel call is made here.
  EXPECT_TRUE(P.Record.kernels[0].hwProgram.code);

  // A global the program lacks fails the recompile and keeps the records.
  ProgramGlobal Missing = {};
  char Name[] = "nowhere";
  Missing.name = Name;
  Info.globalCount = 1;
  Info.globals = &Missing;
  ComputeKernel *Before = P.Record.kernels;
  EXPECT_EQ(OCLRecompileKernel(&R, &Info), 2);
  // Comparing the array's address shows that the failed recompile did not swap in new records.
  EXPECT_EQ(P.Record.kernels, Before);
  EXPECT_NE(P.log().find("nowhere"), std::string::npos) << P.log();
}

} // namespace
