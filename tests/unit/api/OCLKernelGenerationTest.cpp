#include "KernelLaunch.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLBuildLog.h"
#include "api/ocl/OCLKernelGeneration.h"
#include "api/ocl/OCLOptions.h"
#include "api/ocl/OCLProgramRelease.h"
#include "polyvex_listing/PolyvexListing.h"
#include "testing/kld_standin_eval.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pxc::ocl;

// Runs one build entry point and owns the resulting record until the end of the scope. The entry
// is a parameter because one test needs the bitcode from OCLCompileProgram, while others need the
// kernels from OCLBuildProgram.
struct Built {
  ComputeProgram Record = {};
  int Status = -1;
  Built(int (*Entry)(OCLBuildRequest *), const char *Source, const char *Options = "",
        uint8_t Flags1 = 0) {
    OCLBuildRequest R = {};
    R.source = Source;
    R.sourceSize = uint32_t(std::strlen(Source));
    R.options = Options;
    R.flags1 = Flags1;
    R.deviceFlags = 0x80;
    R.program = &Record;
    Status = Entry(&R);
  }
  ~Built() { releaseOpenCLProgram(Record); }
  std::string log() const { return Record.log ? Record.log : ""; }
};

TEST(OCLKernelGeneration, Thresholds) {
  // The partial threshold is the smaller of the full one and 350: 200 gives 200, while 1000 gives
  // 350. A value of 0 acts like no option and yields the default 850.
  const struct {
    const char *Options;
    uint32_t Unroll, Partial;
  } Rows[] = {
      {"", 850, 350},
      {"-unroll-threshold 0", 850, 350},
      {"-unroll-threshold 200", 200, 200},
      {"-unroll-threshold 1000", 1000, 350},
  };
  for (const auto &R : Rows) {
    OCLBuildRequest Request = {};
    Request.options = R.Options;
    OCLOptions Options;
    Options.parse(Request);
    ASSERT_FALSE(Options.Error) << R.Options << ": " << Options.Messages;
    pxc::ZYTCompileOptions C = openCLCompileOptions(Request, Options);
    EXPECT_EQ(C.unrollThreshold, R.Unroll) << R.Options;
    EXPECT_EQ(C.partialUnrollThreshold, R.Partial) << R.Options;
    EXPECT_EQ(C.inlineThreshold, 45u);
    EXPECT_TRUE(C.sizeAwareCosts);
  }
}

TEST(OCLKernelGeneration, RequestBitsInTheCompileOptions) {
  const struct {
    uint8_t Flags0, Flags1, Flags2;
    // A pointer to member lets one loop check a different boolean field for each row.
    bool pxc::ZYTCompileOptions::*Field;
  } Rows[] = {
      {0, 0x01, 0, &pxc::ZYTCompileOptions::coefficientOptimisation},
      {0x80, 0, 0, &pxc::ZYTCompileOptions::localMemoryTailFlag},
      {0x10, 0, 0, &pxc::ZYTCompileOptions::kernelSetupFlag},
      {0x08, 0, 0, &pxc::ZYTCompileOptions::coefficientUpdate},
      {0, 0x20, 0, &pxc::ZYTCompileOptions::pointers32},
      {0, 0, 0x02, &pxc::ZYTCompileOptions::emulateDoublePrecision},
  };
  for (const auto &R : Rows) {
    OCLBuildRequest Request = {};
    OCLOptions Options;
    Options.parse(Request);
    // The field has to be false for a blank request first; otherwise the check after setting the
    // bit would prove nothing. Options is parsed once from that blank request, so the request bits
    // alone cause the change.
    EXPECT_FALSE(openCLCompileOptions(Request, Options).*R.Field);
    Request.flags0 = R.Flags0;
    Request.flags1 = R.Flags1;
    Request.flags2 = R.Flags2;
    EXPECT_TRUE(openCLCompileOptions(Request, Options).*R.Field);
  }
}

// A 32-bit device gets the zyt machine and its data layout.
TEST(OCLKernelGeneration, ThirtyTwoBitDevice) {
  Built Object(OCLCompileProgram, "kernel void k(global int *p, int i) { p[i] = i; }");
  ASSERT_EQ(Object.Status, 0) << Object.log();
  // Declared before the module so that it is destroyed after it; an LLVM module must not outlive
  // its context.
  llvm::LLVMContext Context;
  auto M = llvm::parseBitcodeFile(
      llvm::MemoryBufferRef(llvm::StringRef(reinterpret_cast<const char *>(Object.Record.bitcode),
                                            Object.Record.bitcodeSize),
                            "object"),
      Context);
  // This check has to come before M is dereferenced, because an llvm::Expected holds either the
  // module or an error.
  ASSERT_TRUE(bool(M));
  // A second record, separate from the one Object owns, receives the generated kernels. It has no
  // wrapper, so the test releases it by hand at the end.
  ComputeProgram Program = {};
  OCLBuildRequest Request = {};
  Request.flags1 = OCL_FLAGS1_32BIT_DEVICE;
  Request.program = &Program;
  OCLOptions Options;
  Options.parse(Request);
  std::string Log;
  EXPECT_TRUE(generateKernels(**M, Request, Options, false, nullptr, Log)) << Log;
  EXPECT_EQ((*M)->getTargetTriple(), "zyt");
  // Pointers in address space 1, the global one, take 4 bytes here. Both this and the triple are
  // read from the module itself, which generateKernels changes in place.
  EXPECT_EQ((*M)->getDataLayout().getPointerSize(1), 4u);
  EXPECT_EQ(Program.kernelCount, 1u);
  releaseOpenCLProgram(Program);
}

TEST(OCLKernelGeneration, ProgramWithoutKernels) {
  Built P(OCLBuildProgram, "int helper(int x) { return x + 1; }");
  EXPECT_EQ(P.Status, 0) << P.log();
  // Having no kernels is a valid result, not a build failure.
  EXPECT_EQ(P.Record.kernelCount, 0u);
}

// A kernel the writer cannot write fails the build, naming kernel and
// callee.
TEST(OCLKernelGeneration, UnwrittenKernelsSayWhy) {
  const struct {
    const char *Source, *Callee;
  } Rows[] = {
      {"float helper(float);\n"
       "kernel void trig(global float *p) { p[0] = helper(p[1]); }",
       "helper"},
  };
  for (const auto &R : Rows) {
    Built P(OCLBuildProgram, R.Source);
    EXPECT_EQ(P.Status, 2) << R.Source;
    // The tag is compared as exactly four bytes, without relying on a terminator, and is expected
    // even though the build failed.
    EXPECT_EQ(std::string(P.Record.kindTag, 4), "BEXE");
    EXPECT_NE(P.log().find(R.Callee), std::string::npos) << P.log();
    EXPECT_NE(P.log().find("trig"), std::string::npos) << P.log();
  }
}

// Struct copies reach the writer as loads and stores, not as llvm.memcpy.
TEST(OCLKernelGeneration, StructCopiesAreWritten) {
  // The struct is nine ints, 36 bytes, and is copied whole by a single assignment.
  Built P(OCLBuildProgram, "typedef struct { int a[9]; } S;\n"
                           "kernel void copy(global S *p) { p[0] = p[1]; }");
  EXPECT_EQ(P.Status, 0) << P.log();
  EXPECT_EQ(P.Record.kernelCount, 1u);
}

// Splits a 64-bit address into the two words of a pointer argument, low word first: 0x10000
// becomes {0x10000, 0}.
std::vector<uint32_t> pointerWords(uint64_t Address) {
  return {uint32_t(Address), uint32_t(Address >> 32)};
}

TEST(OCLKernelGeneration, FinalisedKernelRuns) {
  const char *Source = R"(
kernel void weigh(global int *out, global const int *in, int n, int i) {
  int sum = 0;
  for (int j = 0; j < n; ++j)
    sum += in[j] * (j + 3);
  out[i] = sum;
}
)";
  // The same source is built and run twice, and the two listings must match, so output that varies
  // between builds shows up as a difference.
  std::string Listings[2];
  for (std::string &Listing : Listings) {
    Built P(OCLBuildProgram, Source);
    ASSERT_EQ(P.Status, 0) << P.log();
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0);
    const ComputeKernel &K = P.Record.kernels[0];
    Listing = pxc::listing::listKernel(K, pxc::listing::RecordFlavour::OpenCL);
    std::vector<int32_t> In = {5, -2, 7, 1};
    std::vector<int32_t> Out(4, 0);
    // The work item runs the kernel's own instruction list, so the program P has to stay alive
    // until the work item is destroyed.
    KLDStandInWorkItem *W = KLDStandInCreateWorkItem(K.insts);
    // The evaluator reads and writes these vectors directly, so they must not be resized while
    // mapped. The addresses are the ones passed as pointer arguments below.
    ASSERT_EQ(KLDStandInMapGlobal(W, 0x10000, Out.data(), Out.size() * 4), 0);
    ASSERT_EQ(KLDStandInMapGlobal(W, 0x20000, In.data(), In.size() * 4), 0);
    // The arguments placed through the input map, as for one work-item.
    EXPECT_TRUE(pxc::test::placeArguments(
        K, W, 0, 1, {pointerWords(0x10000), pointerWords(0x20000), {4}, {2}}));
    EXPECT_EQ(KLDStandInRun(W, 100000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(W);
    KLDStandInDestroyWorkItem(W);
    // The sum is 15 - 8 + 35 + 6 = 48 and belongs in element 2. The zeros around it show that no
    // other element was written.
    EXPECT_EQ(Out, (std::vector<int32_t>{0, 0, 5 * 3 - 2 * 4 + 7 * 5 + 1 * 6, 0}));
  }
  EXPECT_EQ(Listings[0], Listings[1]);
}

} // namespace
