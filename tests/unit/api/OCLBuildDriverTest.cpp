/*
 * Runs the OpenCL compile, build and link entry points in-process and checks the status, log, kind
 * tag, option words and bitcode they leave in a program record. Each test owns its records through
 * Program, whose destructor releases them, and points an OCLBuildRequest at one with request().
 * Link tests first fill input records, with compileInto() for real compiles or setText() for
 * hand-written IR, and then pass them to link(). Statuses recur across the tests: 0 for success, 3
 * for source that does not compile, 6 for bad options and 7 for an input module that cannot be
 * used.
 */
#include "ocl_compiler.h"

#include "UncountedAllocations.h"

#include "api/ocl/OCLBuildDriver.h"
#include "api/ocl/OCLOptions.h"
#include "api/ocl/OCLProgramRelease.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const Kernel = "kernel void k(global int *p) { p[get_global_id(0)] = 1; }\n";

// A caller's program record, released like the runtime does.
struct Program {
  ComputeProgram Record = {};
  // Whatever the record points to when the test ends goes to the release function, so a test that
  // plants memory of another kind must take it out first.
  ~Program() { pxc::ocl::releaseOpenCLProgram(Record); }
  std::string log() const { return Record.log ? Record.log : ""; }
  // The tag is four characters with no terminator to rely on, hence the explicit length.
  std::string tag() const { return std::string(Record.kindTag, 4); }
  // Returns null when the bitcode does not parse, so callers assert on the result before using it.
  // The module lives in Context, which must be declared before it and so destroyed after it.
  std::unique_ptr<llvm::Module> module(llvm::LLVMContext &Context) const {
    // The last argument, false, tells LLVM not to expect a zero byte after the buffer; the record
    // only promises bitcodeSize bytes.
    auto Buffer = llvm::MemoryBuffer::getMemBuffer(
        llvm::StringRef(reinterpret_cast<const char *>(Record.bitcode), Record.bitcodeSize), "",
        false);
    auto M = llvm::parseBitcodeFile(Buffer->getMemBufferRef(), Context);
    if (!M) {
      // An llvm::Error must be consumed before it is destroyed, or LLVM builds with its checks on
      // abort the process.
      llvm::consumeError(M.takeError());
      return nullptr;
    }
    return std::move(*M);
  }
};

// The request only borrows P and both strings, so they must outlive the call. A null Source gives
// size 0; callers with binary input or a record list then set both source fields themselves, since
// strlen would stop at the first zero byte.
OCLBuildRequest request(Program &P, const char *Source, const char *Options) {
  OCLBuildRequest R = {};
  R.source = Source;
  R.sourceSize = Source ? uint32_t(std::strlen(Source)) : 0;
  R.options = Options;
  R.program = &P.Record;
  return R;
}

TEST(OCLBuildDriver, Entries) {
  // -create-library decides the tag ahead of the entry point: both entries give BLIB with it,
  // while without it compile gives BOBJ and build gives BEXE.
  const struct {
    int (*Entry)(OCLBuildRequest *);
    const char *Options;
    int Status;
    const char *Tag;
  } Rows[] = {
      {OCLCompileProgram, "", 0, "BOBJ"},
      {OCLCompileProgram, "-create-library", 0, "BLIB"},
      {OCLBuildProgram, "-create-library", 0, "BLIB"},
      {OCLBuildProgram, "", 0, "BEXE"},
  };
  for (const auto &R : Rows) {
    Program P;
    OCLBuildRequest Req = request(P, Kernel, R.Options);
    EXPECT_EQ(R.Entry(&Req), R.Status) << R.Options;
    EXPECT_EQ(P.tag(), R.Tag);
    // A clean success leaves the log pointer null, not an empty string; log() hides that
    // difference, so the pointer itself is tested.
    EXPECT_EQ(P.Record.log == nullptr, R.Status == 0) << P.log();
    EXPECT_EQ(P.Record.openclVersion, 120u);
    llvm::LLVMContext Context;
    auto M = P.module(Context);
    ASSERT_TRUE(M);
    // verifyModule returns true when the module is broken.
    EXPECT_FALSE(llvm::verifyModule(*M));
    EXPECT_EQ(M->getTargetTriple(), "zyt64");
    // clang's own version node stays as it is.
    const llvm::NamedMDNode *Version = M->getNamedMetadata("opencl.ocl.version");
    ASSERT_TRUE(Version);
    EXPECT_EQ(Version->getNumOperands(), 1u);
    // The node appears only when the source turns contraction off, which WarningsAndContraction
    // checks from the other side.
    EXPECT_FALSE(M->getNamedMetadata("vem.disablefpcontract"));
  }
}

TEST(OCLBuildDriver, FailuresKeepTheRecord) {
  // The two SPIR-V rows reach different checks because of their source lengths. Kernel is 58
  // bytes, not a multiple of 4, so its size is refused, and the unknown -foo goes unreported. The
  // kernel storing 22 is 44 bytes, 11 whole words, so it gets as far as the magic number. In the
  // last row, column 39 is where q stands.
  const struct {
    const char *Source;
    const char *Options;
    uint8_t Flags0;
    int Status;
    const char *Log;
  } Rows[] = {
      {Kernel, "-cl-std=CL1.3 -x c", 0, 6,
       "Invalid argument for -cl-std: 'CL1.3'.\nInvalid argument for -x: 'c'.\n"},
      {Kernel, "-x spir -foo", 0, 6, "Unhandled command line options:  -foo "},
      // OpenCL C text is neither SPIR nor SPIR-V.
      {Kernel, "-x spir", 0, 7, "expected top-level entity"},
      {Kernel, "-x spirv -foo", 0, 7,
       "Invalid SPIR-V module: its size is not a whole number of words."},
      {"kernel void k(global int *p) { p[0] = 22; }\n", "", OCL_FLAGS0_SPIRV, 7,
       "Invalid SPIR-V module: wrong magic number."},
      {Kernel, "-D N 4", 0, 6, "error: unsupported option '4'\n"},
      {"kernel void k(global int *p) { p[0] = q; }", "", 0, 3,
       "BuildGroup_0:1:39: error: use of undeclared identifier 'q'\n"},
  };
  for (const auto &R : Rows) {
    Program P;
    // Recognisable old contents: a failed compile must leave the pointer, size, tag and option
    // word exactly as they were and replace only the log.
    static uint8_t Old[] = {1, 2, 3};
    P.Record.bitcode = Old;
    P.Record.bitcodeSize = 3;
    std::memcpy(P.Record.kindTag, "BOBJ", 4);
    P.Record.optionWordA = 0x5;
    OCLBuildRequest Req = request(P, R.Source, R.Options);
    Req.flags0 = R.Flags0;
    EXPECT_EQ(OCLCompileProgram(&Req), R.Status) << R.Options;
    EXPECT_EQ(P.log(), R.Log) << R.Options;
    EXPECT_EQ(P.Record.bitcode, Old);
    EXPECT_EQ(P.Record.bitcodeSize, 3u);
    EXPECT_EQ(P.tag(), "BOBJ");
    EXPECT_EQ(P.Record.optionWordA, 0x5u);
    // Old is a static array, so it must be detached before ~Program hands the record to the
    // release function.
    P.Record.bitcode = nullptr;
  }
}

TEST(OCLBuildDriver, WarningsAndContraction) {
  Program P;
  OCLBuildRequest Req = request(P,
                                "kernel void k(global float *f) {\n#pragma OPENCL FP_CONTRACT OFF\n"
                                "  int unused; f[0] = f[1] * f[2] + f[3]; }\n",
                                "-Wall -cl-std=CL2.0");
  EXPECT_EQ(OCLCompileProgram(&Req), 0);
  // A successful compile still stores its warnings, so a log alone does not mean failure.
  EXPECT_EQ(P.log(), "BuildGroup_0:3:7: warning: unused variable 'unused'\n");
  EXPECT_EQ(P.Record.openclVersion, 200u);
  EXPECT_TRUE(P.Record.optionWordB & 0x40u);
  llvm::LLVMContext Context;
  auto M = P.module(Context);
  ASSERT_TRUE(M);
  EXPECT_TRUE(M->getNamedMetadata("vem.disablefpcontract"));
}

TEST(OCLBuildDriver, Reinterpretations) {
  // Through the called-name pre-pass (1.1) and the precompiled header (1.2,
  // 2.0) alike; OCLFrontEnd.ReinterpretationsOnEveryPath covers the text.
  const char *const Source =
      "kernel void k(global int4 *o, global float4 *f, global uint *u, global char16 *c,\n"
      "              global ushort2 *s, global long *l) {\n"
      "  o[0] = as_int4(f[0]);\n"
      "  u[0] = as_uint(f[1].x);\n"
      "  c[0] = as_char16(f[2]);\n"
      "  s[0] = as_ushort2(as_float(u[1]));\n"
      "  l[0] = as_long(as_int2(f[3].xy));\n"
      "  o[1] = as_int4(as_uchar16(as_ulong2(as_short8(o[2]))));\n"
      "  f[4] = as_float4(as_half8(o[3]));\n"
      "}\n";
  for (const char *Options : {"-cl-std=CL1.1", "-cl-std=CL1.2", "-cl-std=CL2.0"}) {
    Program P;
    OCLBuildRequest Req = request(P, Source, Options);
    EXPECT_EQ(OCLCompileProgram(&Req), 0) << Options;
    EXPECT_EQ(P.log(), "") << Options;
  }
  // Three-element vectors get their own round because OpenCL gives them the size and alignment of
  // four elements.
  for (const char *Options : {"-cl-std=CL1.1", "-cl-std=CL1.2", "-cl-std=CL2.0"}) {
    Program P;
    OCLBuildRequest Req = request(
        P, "kernel void k(global int3 *o, global float3 *f) { o[0] = as_int3(f[0]); }", Options);
    EXPECT_EQ(OCLCompileProgram(&Req), 0) << Options;
    EXPECT_EQ(P.log(), "") << Options;
  }
  // The sizes must match, as clang has it.
  Program P;
  // float8 is 32 bytes and int4 is 16, so this is an ordinary source error with status 3.
  OCLBuildRequest Req =
      request(P, "kernel void k(global int4 *o, global float8 *f) { o[0] = as_int4(f[0]); }", "");
  EXPECT_EQ(OCLCompileProgram(&Req), 3);
  EXPECT_NE(P.log().find("error: invalid reinterpretation: sizes of 'int4' (vector of 4 'int' "
                         "values) and '__global float8' (vector of 8 'float' values) must match"),
            std::string::npos)
      << P.log();
}

TEST(OCLBuildDriver, VectorComparisonIsQuiet) {
  for (const char *Options :
       {"", "-cl-std=CL1.1", "-cl-std=CL2.0", "-Wall -Werror", "-Weverything -cl-std=CL3.0"}) {
    Program P;
    OCLBuildRequest Req =
        request(P, "kernel void k(global int *o, global float4 *f) { o[0] = any(f[0] > 1.0f); }\n",
                Options);
    EXPECT_EQ(OCLCompileProgram(&Req), 0) << Options;
    // Status 0 would not be enough here, since a warning alone does not fail a compile; the log
    // must be empty too. The -Werror row would turn a warning into a failure as well.
    EXPECT_EQ(P.log(), "") << Options;
  }
}

TEST(OCLBuildDriver, RecordProgramOptions) {
  // A and B are the expected optionWordA and optionWordB. Comparing rows shows single effects:
  // device flag 0x02 clears bit 0 of A (0x40200109 becomes 0x40200108). Both rows with
  // optimisation disabled, by option or by flag, have 0x4000 set and 0x100 clear in A, and
  // 0x01001000 set in B.
  const struct {
    const char *Options;
    uint8_t Flags0, Flags1;
    uint32_t DeviceFlags;
    bool MadDisabled;
    uint32_t A, B;
    uint8_t Bits;
  } Rows[] = {
      {"", 0, 0, 0, false, 0x40200109, 0x90, 0},
      {"", 0, 0, 0x02, false, 0x40200108, 0x90, 0},
      {"", 0, 0, 0x80, true, 0x40200108, 0xD0, 0},
      {"-cl-opt-disable -cl-fast-relaxed-math", 0, 0, 0x82, false, 0x00204008, 0x01001010, 1},
      {"", OCL_FLAGS0_DEBUG | OCL_FLAGS0_OPTION_A_BIT5 | OCL_FLAGS0_PROGRAM_BIT2,
       OCL_FLAGS1_OPTION_B_BIT11, 0x82, false, 0x40200138, 0x890, 6},
      {"", OCL_FLAGS0_DEBUG_ALT, OCL_FLAGS1_OPTION_A_BIT4 | OCL_FLAGS1_OPT_DISABLED, 0x82, false,
       0x40204018, 0x01001090, 3},
  };
  for (const auto &R : Rows) {
    ComputeProgram Record = {};
    Record.optionWordA = 0x2; // bits already set stay
    OCLBuildRequest Req = {};
    Req.options = R.Options;
    Req.flags0 = R.Flags0;
    Req.flags1 = R.Flags1;
    Req.deviceFlags = R.DeviceFlags;
    Req.defaultTempRegisters = 12;
    pxc::ocl::OCLOptions Options;
    Options.parse(Req);
    pxc::ocl::recordProgramOptions(Record, Req, Options, R.MadDisabled);
    // No expected A contains 0x2, so that bit can only come from the value stored before the call;
    // assigning the word instead of or-ing into it would fail every row.
    EXPECT_EQ(Record.optionWordA, R.A | 0x2) << R.Options;
    EXPECT_EQ(Record.optionWordB, R.B) << R.Options;
    EXPECT_EQ(Record.programBits, R.Bits) << R.Options;
    EXPECT_EQ(Record.deviceFlags, R.DeviceFlags);
    EXPECT_EQ(Record.tempRegisters, 12u);
  }
}

// Compiles Source into a fresh record for linking.
void compileInto(Program &P, const char *Source, bool Is32Bit = false) {
  OCLBuildRequest Req = request(P, Source, "");
  Req.flags1 = Is32Bit ? OCL_FLAGS1_32BIT_DEVICE : 0;
  // A fatal assertion only leaves this helper, not the calling test, which carries on with
  // whatever the record holds.
  ASSERT_EQ(OCLCompileProgram(&Req), 0) << P.log();
}

// The bitcode field may also hold textual IR, which the link reads too. The buffer comes from
// malloc because the record is released later, and the old pointer is overwritten without being
// freed, so P must be fresh.
void setText(Program &P, const std::string &IR) {
  P.Record.bitcode = static_cast<uint8_t *>(std::malloc(IR.size()));
  std::memcpy(P.Record.bitcode, IR.data(), IR.size());
  P.Record.bitcodeSize = uint32_t(IR.size());
}

// For a link, source is an array of record pointers and sourceSize is their count, not a size in
// bytes. Records only has to live until OCLLinkProgram returns. The default option asks for a
// library, which keeps the tests clear of the executable step.
int link(Program &Out, std::vector<Program *> Inputs, const char *Options = "-create-library") {
  std::vector<const ComputeProgram *> Records;
  for (Program *P : Inputs)
    Records.push_back(&P->Record);
  OCLBuildRequest Req = request(Out, nullptr, Options);
  Req.source = Records.data();
  Req.sourceSize = uint32_t(Records.size());
  return OCLLinkProgram(&Req);
}

TEST(OCLBuildDriver, Link) {
  Program A, B, A32;
  compileInto(A, "int helper(int x) { return x + 1; }\n");
  compileInto(B, "int helper(int x);\nkernel void k(global int *p) { p[0] = helper(2); }\n");
  compileInto(A32, "int helper(int x) { return x + 1; }\n", true);
  // A is an input to several links below, so this copy is used to show that linking leaves its
  // inputs unchanged.
  const std::vector<uint8_t> Before(A.Record.bitcode, A.Record.bitcode + A.Record.bitcodeSize);

  {
    Program Out;
    // An empty list gives 3, unlike the 7 for inputs that are present but cannot be used.
    EXPECT_EQ(link(Out, {}), 3);
    EXPECT_EQ(Out.log(), "No input programs to link.");
    EXPECT_EQ(Out.Record.bitcode, nullptr);
  }
  {
    // A record that was never compiled has nothing to read.
    Program Out, Empty;
    EXPECT_EQ(link(Out, {&A, &Empty}), 7);
    EXPECT_EQ(Out.log(), "An input program holds no compiled module.");
    EXPECT_EQ(Out.Record.kernelCount, 0u);
  }
  {
    Program Out;
    EXPECT_EQ(link(Out, {&A, &B}), 0) << Out.log();
    EXPECT_EQ(Out.tag(), "BLIB");
    llvm::LLVMContext Context;
    auto M = Out.module(Context);
    ASSERT_TRUE(M);
    // B only declares helper, so a body for it in the result proves that the definition came over
    // from A.
    EXPECT_TRUE(M->getFunction("k") && !M->getFunction("helper")->isDeclaration());
    EXPECT_EQ(std::vector<uint8_t>(A.Record.bitcode, A.Record.bitcode + A.Record.bitcodeSize),
              Before);
  }
  {
    Program Out;
    // Without -create-library the link goes on to an executable and counts kernels; helper is a
    // plain function, so the count is 1.
    EXPECT_EQ(link(Out, {&A, &B}, ""), 0) << Out.log();
    EXPECT_EQ(Out.tag(), "BEXE");
    EXPECT_EQ(Out.Record.kernelCount, 1u);
  }
  {
    Program Out;
    // A32 differs from A only in the 32-bit device flag, and that mismatch is reported ahead of
    // the helper both of them define.
    EXPECT_EQ(link(Out, {&A, &A32}), 7);
    EXPECT_EQ(Out.log(), "Input programs target different architectures.");
  }
  {
    // Twice has the same source and target as A, so the second definition of helper is the only
    // thing left to refuse.
    Program Out, Twice;
    compileInto(Twice, "int helper(int x) { return x + 1; }\n");
    EXPECT_EQ(link(Out, {&A, &Twice}), 7);
    EXPECT_NE(Out.log().find("symbol multiply defined"), std::string::npos) << Out.log();
  }
}

// Stored bitcode comes back from applications: every single-byte change of
// a program's bitcode is either read or refused with status 7 and a log
// line, through the link and through -x spir, and the process goes on.
TEST(OCLBuildDriver, DamagedBitcode) {
  Program Good;
  compileInto(Good, "int helper(int x) { return x + 1; }\n"
                    "kernel void k(global int *p) { p[0] = helper(p[1]); }\n");
  const std::vector<uint8_t> Bytes(Good.Record.bitcode,
                                   Good.Record.bitcode + Good.Record.bitcodeSize);
  unsigned Refused = 0;
  // Offsets 0, 3, 6 and so on are tried with three masks each, and every combination costs one
  // link and one compile.
  for (size_t At = 0; At < Bytes.size(); At += 3) {
    // Reads that recovery ends abandon what they had read.
    UncountedAllocations Abandoned;
    // The masks flip the lowest bit, the highest bit and the whole byte. None of them is zero, so
    // the byte really changes each time.
    for (uint8_t Flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      std::vector<uint8_t> Damaged = Bytes;
      Damaged[At] ^= Flip;
      Program Input, Linked, Spir;
      // Input gets its own malloc copy because ~Program releases it; the compile further down can
      // read the vector directly, as a request does not own its source.
      Input.Record.bitcode = static_cast<uint8_t *>(std::malloc(Damaged.size()));
      std::memcpy(Input.Record.bitcode, Damaged.data(), Damaged.size());
      Input.Record.bitcodeSize = uint32_t(Damaged.size());
      const int LinkStatus = link(Linked, {&Input});
      // Some changes still leave a readable module, so 0 is accepted; what may not happen is
      // another status, or a refusal without a log.
      EXPECT_TRUE(LinkStatus == 0 || (LinkStatus == 7 && !Linked.log().empty()))
          << "byte " << At << " ^ " << int(Flip) << ": " << LinkStatus << " " << Linked.log();

      OCLBuildRequest R = request(Spir, nullptr, "-x spir -create-library");
      R.source = Damaged.data();
      R.sourceSize = uint32_t(Damaged.size());
      const int SpirStatus = OCLCompileProgram(&R);
      EXPECT_TRUE(SpirStatus == 0 || (SpirStatus == 7 && !Spir.log().empty()))
          << "byte " << At << " ^ " << int(Flip) << ": " << SpirStatus << " " << Spir.log();
      Refused += LinkStatus != 0;
    }
  }
  // Guards against an empty pass: if no damaged input were refused, the loop would have shown
  // nothing about refusals.
  EXPECT_GT(Refused, 0u);
  // A known break of the stream's framing: a module block of one word whose
  // first record names abbreviation 4, which the block does not have (LLVM's
  // reader ends the process on it).
  std::vector<uint8_t> BadAbbrev = {'B',  'C', 0xC0, 0xDE, 0x21, 0x0C, 0, 0, 1, 0, 0, 0,
                                    0x04, 0,   0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
  Program Spir;
  OCLBuildRequest R = request(Spir, nullptr, "-x spir");
  R.source = BadAbbrev.data();
  R.sourceSize = uint32_t(BadAbbrev.size());
  EXPECT_EQ(OCLCompileProgram(&R), 7);
  // The message is compared whole, where the loop above accepts any log that is not empty.
  EXPECT_EQ(Spir.log(), "Invalid bitcode: a record names an abbreviation that is not defined.");
  Program After;
  // An ordinary compile after all the refusals shows that the process can still do normal work.
  compileInto(After, Kernel);
}

// A program-scope constant beyond the device's constant memory is refused
// at once (not laid out byte by byte first); sizes past 4 GiB are not cut
// to 32 bits on the way.
TEST(OCLBuildDriver, LargeProgramConstants) {
  // The limit is 67108864 bytes. 1 << 26 floats of 4 bytes make 268435456. (1L << 29) + 2 longs of
  // 8 bytes make 4294967312, which is 2^32 + 16; cut to 32 bits it would be 16 and pass as small.
  // The last array takes 4096 bytes and builds.
  const struct {
    const char *Source;
    int Status;
    const char *Log;
  } Rows[] = {
      {"constant float c[1 << 26] = {1.0f};\n"
       "kernel void k(global float *p, int i) { p[0] = c[i]; }\n",
       3,
       "Program-scope constant 'c' takes 268435456 bytes, more than the 67108864 of the device's "
       "constant memory."},
      {"constant long c[(1L << 29) + 2] = {1};\n"
       "kernel void k(global long *p, long i) { p[0] = c[i]; }\n",
       3,
       "Program-scope constant 'c' takes 4294967312 bytes, more than the 67108864 of the "
       "device's constant memory."},
      {"constant int c[1024] = {1, 2};\n"
       "kernel void k(global int *p, int i) { p[0] = c[i]; }\n",
       0, ""},
  };
  for (const auto &R : Rows) {
    Program P;
    OCLBuildRequest Req = request(P, R.Source, "");
    EXPECT_EQ(OCLBuildProgram(&Req), R.Status) << R.Source << P.log();
    if (*R.Log) {
      EXPECT_EQ(P.log(), R.Log);
    }
    // The record starts empty, so a refused build must leave the bitcode pointer null.
    EXPECT_EQ(P.Record.bitcode == nullptr, R.Status != 0);
  }
}

TEST(OCLBuildDriver, LinkOuterModules) {
  // Every body gets this header, with the same triple that compiled modules carry, so a row fails
  // because of its body alone.
  const char *Layout = "target datalayout = \"e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-"
                       "i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64\"\n"
                       "target triple = \"zyt64\"\n";
  // A module without a version node is given one with minor 20, while one that brings its own 2.0
  // keeps minor 0. The bad bodies fail at different stages: the wrong return type and the plain
  // text do not parse, whereas the block where %x and %y use each other parses and is stopped by
  // the verifier.
  const struct {
    const char *Body;
    int Status;
    const char *Log;
    unsigned VersionMinor; // of the version node the result carries
  } Rows[] = {
      {"define void @f() {\n  ret void\n}\n", 0, "", 20},
      {"define void @f() {\n  ret void\n}\n!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n", 0,
       "", 0},
      {"define i32 @f() {\n  ret void\n}\n", 7, "value doesn't match function result type 'i32'",
       0},
      {"define void @f() {\nentry:\n  br label %next\nnext:\n  %x = add i32 %y, 1\n"
       "  %y = add i32 %x, 1\n  ret void\n}\n",
       7, "Instruction does not dominate all uses!", 0},
      {"not IR at all", 7, "expected top-level entity", 0},
  };
  for (const auto &R : Rows) {
    Program In, Out;
    setText(In, std::string(Layout) + R.Body);
    EXPECT_EQ(link(Out, {&In}), R.Status) << R.Body << Out.log();
    if (R.Status != 0) {
      EXPECT_NE(Out.log().find(R.Log), std::string::npos) << Out.log();
      continue;
    }
    llvm::LLVMContext Context;
    auto M = Out.module(Context);
    ASSERT_TRUE(M);
    const llvm::NamedMDNode *Version = M->getNamedMetadata("opencl.ocl.version");
    // Exactly one operand: the result must not carry a second version beside the module's own.
    ASSERT_TRUE(Version && Version->getNumOperands() == 1);
    auto *Minor = llvm::mdconst::extract<llvm::ConstantInt>(Version->getOperand(0)->getOperand(1));
    EXPECT_EQ(Minor->getZExtValue(), R.VersionMinor);
  }
}

// Compiles share no state: the same program built on several threads at
// once gives the same bitcode, byte for byte, as a lone compile.
TEST(OCLBuildDriver, ConcurrentAndDeterministic) {
  const char *Options[] = {"-cl-std=CL1.1", "-cl-std=CL1.2", "-cl-std=CL2.0", "-cl-std=CL3.0"};
  // Reference bitcode, one entry for each option string, made before any thread starts.
  std::vector<std::vector<uint8_t>> Alone;
  for (const char *O : Options) {
    Program P;
    OCLBuildRequest Req = request(P, Kernel, O);
    ASSERT_EQ(OCLCompileProgram(&Req), 0);
    Alone.emplace_back(P.Record.bitcode, P.Record.bitcode + P.Record.bitcodeSize);
  }
  std::vector<std::vector<uint8_t>> Together(8);
  std::vector<std::thread> Threads;
  for (size_t I = 0; I != Together.size(); ++I)
    Threads.emplace_back([&, I] {
      Program P;
      OCLBuildRequest Req = request(P, Kernel, Options[I % 4]);
      // A failed compile leaves the element empty, and the comparison after the join reports it,
      // since the reference came from a successful compile.
      if (OCLCompileProgram(&Req) == 0)
        Together[I].assign(P.Record.bitcode, P.Record.bitcode + P.Record.bitcodeSize);
    });
  // All threads must have finished before Together is read.
  for (std::thread &T : Threads)
    T.join();
  for (size_t I = 0; I != Together.size(); ++I)
    EXPECT_EQ(Together[I], Alone[I % 4]) << Options[I % 4];
}

// A log this call stored is freed when the call replaces it; the caller's
// earlier string is not (LeakSanitizer and ASan see either mistake).
TEST(OCLBuildDriver, LogOwnership) {
  Program P;
  // Eight bytes hold the seven letters and the terminator.
  char *CallerLog = static_cast<char *>(std::malloc(8));
  std::strcpy(CallerLog, "earlier");
  P.Record.log = CallerLog;
  // The unused variable under -Wall makes a successful build store a log, which forces the
  // caller's pointer to be replaced.
  OCLBuildRequest Req = request(P, "kernel void k(global int *p) { int u; p[0] = 1; }", "-Wall");
  EXPECT_EQ(OCLBuildProgram(&Req), 0);
  EXPECT_NE(P.log().find("unused variable"), std::string::npos) << P.log();
  EXPECT_STREQ(CallerLog, "earlier");
  // The record now points to the log the build stored, which ~Program releases, so freeing the
  // caller's string here does not free anything twice.
  std::free(CallerLog);
}

} // namespace
