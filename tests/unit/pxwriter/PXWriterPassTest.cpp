//===- PXWriterPassTest.cpp - The writer pass and its record hand-out -----===//
//
// Records handed out per kernel, enqueued kernels first and each kernel
// once; resource grouping by decoration; the inputs that fail the compile
// and what the program keeps then; an exhausted heap at every allocation
// of a run. Every record passes the listing's structural check.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXWriterPass.h"

#include "WriterPassRun.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/IR/GlobalVariable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace llvm;
using namespace pxc;

namespace {

// Kernels zeta and alpha; the enqueued kernels worker and alpha (an entry
// point too); one used program-scope global.
const char KernelModule[] = R"(
@counter = addrspace(1) global i32 7
define spir_kernel void @zeta(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* @counter
  store i32 %v, i32 addrspace(1)* %p
  ret void
}
define spir_kernel void @alpha() {
  ret void
}
define void @_Z6workerPU3AS4v(i8 addrspace(4)* %context) {
  ret void
}
!opencl.enqueued_kernels = !{!1, !2}
!1 = !{void (i8 addrspace(4)*)* @_Z6workerPU3AS4v}
!2 = !{void ()* @alpha}
)";

std::vector<uint32_t> opcodes(const PolyvexInst *I) {
  std::vector<uint32_t> Result;
  for (; I; I = I->next)
    Result.push_back(I->opcode);
  return Result;
}

class WriterPass : public ::testing::Test {
protected:
  void TearDown() override { failRecordAllocationAfter(0); }
};

TEST_F(WriterPass, EnqueuedKernelsFirstEachKernelOnce) {
  test::WriterPassRun Run(std::string(KernelModule) + test::OpenCLFacts);
  ASSERT_TRUE(Run.M);
  std::string Before = test::printModule(*Run.M);
  PreservedAnalyses PA = Run.run();
  EXPECT_TRUE(PA.areAllPreserved());
  EXPECT_EQ(test::printModule(*Run.M), Before);
  EXPECT_EQ(Run.firstError(), "");

  // Three kernels in the combined list: three records, all handed out.
  ASSERT_NE(Run.Program.kernels, nullptr);
  EXPECT_EQ(Run.Program.kernelCapacity, 3u);
  EXPECT_EQ(Run.Program.kernelCount, 3u);
  // Each record holds its kernel's program: the opening, what placing the
  // used global writes, the block and what it does.
  struct Row {
    const char *Name, *LinkName;
    std::vector<uint32_t> Opcodes;
  } Rows[] = {{"worker", "_Z6workerPU3AS4v", {145, 155, 140}},
              {"alpha", "alpha", {145, 155, 140}},
              {"zeta", "zeta", {145, 1, 155, 217, 218, 140}}};
  for (unsigned I = 0; I < 3; ++I) {
    const ComputeKernel &K = Run.Program.kernels[I];
    EXPECT_STREQ(K.name, Rows[I].Name);
    EXPECT_STREQ(K.linkName, Rows[I].LinkName);
    EXPECT_EQ(opcodes(K.insts), Rows[I].Opcodes);
    // The OpenCL meaning of the shared bytes is left alone.
    EXPECT_STREQ(K.vecTypeHint, "");
  }
  EXPECT_EQ(Run.Program.globalCount, 1u);
  EXPECT_EQ(Run.Program.globalDataSize, 4u);
}

TEST_F(WriterPass, GraphicsModulesGetRecordsButNoProgramData) {
  struct Module {
    const char *IR;
    std::vector<uint32_t> Opcodes;
  };
  const Module Modules[] = {
      {"@g = addrspace(1) global i32 1\n"
       "define void @glsl_main() {\n  store i32 2, i32 addrspace(1)* @g\n  ret void\n}\n"
       "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n",
       {145, 155, 218, 140}},
      {"define void @main() {\n  ret void\n}\n"
       "!SPV.API.talq = !{}\n!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @main, !1}\n"
       "!1 = !{!\"ExeModel\", !\"GLCompute\"}\n",
       {145, 155, 140}},
  };
  for (const auto &[IR, Opcodes] : Modules) {
    SCOPED_TRACE(IR);
    test::WriterPassRun Run(IR, "zyt64", "VK");
    ASSERT_TRUE(Run.M);
    Run.run();
    EXPECT_EQ(Run.firstError(), "");
    ASSERT_EQ(Run.Program.kernelCount, 1u);
    EXPECT_EQ(opcodes(Run.Program.kernels[0].insts), Opcodes);
    EXPECT_EQ(Run.Program.kernels[0].entryReturnIndex, Opcodes.size());
    EXPECT_EQ(Run.Program.globalCount, 0u);
    EXPECT_EQ(Run.Program.globalData, nullptr);
  }
}

// Without kernels the program is left exactly as it was.
TEST_F(WriterPass, NoKernelsLeaveTheProgramAlone) {
  test::WriterPassRun Run(
      "@g = addrspace(1) global i32 1\n"
      "define void @f() {\n  store i32 0, i32 addrspace(1)* @g\n  ret void\n}\n" +
      std::string(test::OpenCLFacts));
  ASSERT_TRUE(Run.M);
  Run.Program.openclVersion = 200;
  ComputeProgram Before = Run.Program;
  Run.run();
  EXPECT_EQ(Run.firstError(), "");
  EXPECT_EQ(std::memcmp(&Before, &Run.Program, sizeof(ComputeProgram)), 0);
}

// Inputs that fail the compile with a message; what the program held before
// is still there, and nothing is written past an array.
TEST_F(WriterPass, BadInputFailsTheCompileAndKeepsTheProgram) {
  ComputeKernel Existing[2] = {};
  ProgramGlobal ExistingGlobal = {};
  struct Row {
    const char *What;
    const char *IR;
    void (*Prepare)(test::WriterPassRun &, ComputeKernel *, ProgramGlobal *);
    const char *Message;
  } Rows[] = {
      {"a module of no client API", "define spir_kernel void @k() {\n  ret void\n}\n",
       [](test::WriterPassRun &, ComputeKernel *, ProgramGlobal *) {},
       "a module of no client API (kind 0)"},
      {"no output program", KernelModule,
       [](test::WriterPassRun &R, ComputeKernel *, ProgramGlobal *) {
         R.TM->outputProgram = nullptr;
       },
       "has no output program"},
      {"records already there", KernelModule,
       [](test::WriterPassRun &R, ComputeKernel *K, ProgramGlobal *) {
         R.Program.kernels = K;
         R.Program.kernelCapacity = 2;
         R.Program.kernelCount = 2;
       },
       "already holds kernel records"},
      {"a record count past the array", KernelModule,
       [](test::WriterPassRun &R, ComputeKernel *, ProgramGlobal *) { R.Program.kernelCount = 5; },
       "already holds a kernel count"},
      {"program-scope globals already there", KernelModule,
       [](test::WriterPassRun &R, ComputeKernel *, ProgramGlobal *G) {
         R.Program.globals = G;
         R.Program.globalCount = 1;
       },
       "already holds program-scope globals"},
      {"an exhausted heap", KernelModule,
       [](test::WriterPassRun &, ComputeKernel *, ProgramGlobal *) {
         failRecordAllocationAfter(1);
       },
       "Out of memory!"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    std::string IR = R.IR;
    if (IR.find("spir_kernel void @k()") == std::string::npos)
      IR += test::OpenCLFacts;
    test::WriterPassRun Run(IR);
    ASSERT_TRUE(Run.M);
    R.Prepare(Run, Existing, &ExistingGlobal);
    ComputeProgram Before = Run.Program;
    Run.run(/*CheckRecords=*/Before.kernelCount == 0);
    failRecordAllocationAfter(0);
    EXPECT_NE(Run.Errors.text().find(R.Message), std::string::npos) << Run.Errors.text();
    EXPECT_EQ(std::memcmp(&Before, &Run.Program, sizeof(ComputeProgram)), 0);
    // The caller's blocks are the caller's.
    if (Run.Program.kernels == Existing || Run.Program.globals == &ExistingGlobal)
      Run.Program = ComputeProgram();
  }
  for (const ComputeKernel &K : Existing)
    EXPECT_EQ(K.name, nullptr);
}

// Every allocation of a run may find the heap exhausted: the compile fails
// with "Out of memory!", the program stays consistent (its counts within its
// arrays, every record sound) and whatever was allocated is the program's
// (the fixture frees it; leak checkers see nothing left over).
TEST_F(WriterPass, ExhaustedHeapAtEveryAllocation) {
  const std::string IR = std::string(KernelModule) +
                         "@p = addrspace(1) global i32 addrspace(1)* @counter\n"
                         "@q = addrspace(1) global [300 x i32] zeroinitializer\n"
                         "define void @use() {\n"
                         "  %a = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(1)* @p\n"
                         "  %b = getelementptr [300 x i32], [300 x i32] addrspace(1)* @q, i32 0, "
                         "i32 1\n"
                         "  ret void\n}\n" +
                         test::OpenCLFacts;
  std::string Complete;
  {
    test::WriterPassRun Run(IR);
    ASSERT_TRUE(Run.M);
    Run.run();
    ASSERT_EQ(Run.firstError(), "");
    Complete = Run.listing();
  }
  bool SawSuccess = false;
  for (unsigned N = 1; N < 64 && !SawSuccess; ++N) {
    SCOPED_TRACE(N);
    test::WriterPassRun Run(IR);
    ASSERT_TRUE(Run.M);
    failRecordAllocationAfter(N);
    Run.run();
    failRecordAllocationAfter(0);
    if (!Run.Errors.hasErrors()) {
      SawSuccess = true;
      EXPECT_EQ(Run.listing(), Complete);
      continue;
    }
    EXPECT_EQ(Run.Errors.errors(), std::vector<std::string>{"Out of memory!"});
    EXPECT_LE(Run.Program.kernelCount, Run.Program.kernelCapacity);
    EXPECT_EQ(Run.Program.globals != nullptr, Run.Program.globalCount != 0);
  }
  EXPECT_TRUE(SawSuccess) << "no run got through";
}

// Resident memory of the process, in bytes.
uint64_t residentBytes() {
  std::ifstream Statm("/proc/self/statm");
  uint64_t Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return Resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// A 64 MiB constant whose first two floats are not zero, as clang gives
// `constant float c[1 << 24] = {1.0f, 2.0f};`, read in place (its words
// become constant registers) or with its address taken (its bytes become a
// large constant). Either record holds every word or byte, but the zero
// tail is never written: it takes no memory.
TEST_F(WriterPass, LargeConstantsKeepZeroTailsUnwritten) {
  const std::string Global =
      "@c = internal addrspace(2) constant <{ float, float, [16777214 x float] }> "
      "<{ float 1.0, float 2.0, [16777214 x float] zeroinitializer }>, align 4\n"
      "define spir_kernel void @k(float addrspace(1)* %p, i64 addrspace(1)* %q, i64 %i) {\n"
      "  %a = getelementptr inbounds <{ float, float, [16777214 x float] }>, "
      "<{ float, float, [16777214 x float] }> addrspace(2)* @c, i64 0, i32 2, i64 %i\n"
      "  %v = load float, float addrspace(2)* %a, align 4\n"
      "  store float %v, float addrspace(1)* %p, align 4\n";
  const struct {
    const char *What;
    const char *Body;
    bool Registers;
  } Rows[] = {
      {"read in place", "  ret void\n}\n", true},
      {"address taken",
       "  %n = ptrtoint float addrspace(2)* %a to i64\n"
       "  store i64 %n, i64 addrspace(1)* %q, align 8\n  ret void\n}\n",
       false},
  };
  constexpr uint64_t Size = uint64_t(64) << 20;
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.What);
    test::WriterPassRun Run(Global + R.Body + test::OpenCLFacts);
    ASSERT_TRUE(Run.M);
    const uint64_t Before = residentBytes();
    Run.run();
    const uint64_t After = residentBytes();
    EXPECT_EQ(Run.firstError(), "");
    ASSERT_EQ(Run.Program.kernelCount, 1u);
    const ComputeKernel &K = Run.Program.kernels[0];
    float First[2];
    if (R.Registers) {
      ASSERT_GE(uint64_t(K.constDwordCount) * 4, Size);
      std::memcpy(First, K.constData, sizeof(First));
      EXPECT_EQ(K.constData[Size / 4 - 1], 0u);
    } else {
      ASSERT_EQ(K.largeConstantCount, 1u);
      const LargeConstant &L = K.largeConstants[0];
      ASSERT_EQ(L.size, Size);
      ASSERT_TRUE(L.data);
      std::memcpy(First, L.data, sizeof(First));
      EXPECT_EQ(L.data[Size - 1], 0);
    }
    EXPECT_EQ(First[0], 1.0f);
    EXPECT_EQ(First[1], 2.0f);
    // A written tail would take 64 MiB more.
    EXPECT_LT(After, Before + Size / 4) << (After - Before) / 1024 << " KiB more";
  }
}

// Kernels alpha, beta and gamma, in that order: alpha has a helper of its
// own and calls gamma, which is written last; beta and gamma share a
// helper; the enqueued kernel worker goes first and uses the program-scope
// global.
const char SharedHelperModule[] = R"(
@counter = addrspace(1) global i32 7
define i32 @own(i32 %x) {
  %y = mul i32 %x, 3
  ret i32 %y
}
define i32 @shared(i32 %x) {
  %y = add i32 %x, 5
  ret i32 %y
}
define spir_kernel void @alpha(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  %w = call i32 @own(i32 %v)
  store i32 %w, i32 addrspace(1)* %p
  call spir_kernel void @gamma(i32 addrspace(1)* %p)
  ret void
}
define spir_kernel void @beta(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  %w = call i32 @shared(i32 %v)
  store i32 %w, i32 addrspace(1)* %p
  ret void
}
define spir_kernel void @gamma(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  %w = call i32 @shared(i32 %v)
  store i32 %w, i32 addrspace(1)* %p
  ret void
}
define void @_Z6workerPU3AS4v(i8 addrspace(4)* %context) {
  %v = load i32, i32 addrspace(1)* @counter
  store i32 %v, i32 addrspace(1)* @counter
  ret void
}
!opencl.enqueued_kernels = !{!1}
!1 = !{void (i8 addrspace(4)*)* @_Z6workerPU3AS4v}
)";

// Bodies released as the kernels are written: every record is what the
// writer writes with the module kept whole (no body goes while a kernel
// still to write reaches it), and at the end no body is left.
TEST_F(WriterPass, BodiesReleasedAsWrittenLeaveTheRecordsAlone) {
  const std::string IR = std::string(SharedHelperModule) + test::OpenCLFacts;
  test::WriterPassRun Kept(IR);
  ASSERT_TRUE(Kept.M);
  Kept.run();
  ASSERT_EQ(Kept.firstError(), "");
  ASSERT_EQ(Kept.Program.kernelCount, 4u);

  test::WriterPassRun Released(IR);
  ASSERT_TRUE(Released.M);
  {
    PipelineSetup Setup(*Released.TM);
    PXWriterPass Pass(*Released.TM);
    Pass.releaseBodiesAsWritten();
    Pass.run(*Released.M, Setup.moduleAnalyses());
  }
  EXPECT_EQ(Released.firstError(), "");
  for (const std::string &Problem : listing::checkProgram(Released.Program))
    ADD_FAILURE() << Problem;
  EXPECT_EQ(Released.listing(), Kept.listing());
  for (const Function &F : *Released.M)
    EXPECT_TRUE(F.empty()) << F.getName().str() << " keeps its body";
  // Without the request the module stays whole.
  for (const char *Name : {"alpha", "own", "shared"})
    EXPECT_FALSE(Kept.M->getFunction(Name)->empty()) << Name;
}

TEST(KernelRecordHandout, BoundedByTheArray) {
  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  ComputeKernel Records[2] = {};
  struct Row {
    APIKind Kind;
    uint32_t Count, Capacity;
    bool HasArray;
    int Expected; // index handed out, -1 for none
    bool Fails;
  } Rows[] = {
      {API_OpenCL, 0, 2, true, 0, false},  {API_GLSL, 1, 2, true, 1, false},
      {API_Vulkan, 0, 1, true, 0, false},  {API_OpenCL, 2, 2, true, -1, true},
      {API_OpenCL, 7, 2, true, -1, true},  {API_OpenCL, 0, 0, false, -1, true},
      {API_OpenCL, 0, 2, false, -1, true}, {API_None, 0, 2, true, -1, false},
      {APIKind(4), 0, 2, true, -1, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << R.Kind << " count " << R.Count << " of " << R.Capacity);
    CompileErrorChannel RowErrors(Ctx);
    ComputeProgram P = ComputeProgram();
    P.kernels = R.HasArray ? Records : nullptr;
    P.kernelCount = R.Count;
    P.kernelCapacity = R.Capacity;
    ComputeKernel *K = PXFunctionWriter::nextKernelRecord(P, R.Kind, Ctx);
    EXPECT_EQ(K, R.Expected < 0 ? nullptr : &Records[R.Expected]);
    EXPECT_EQ(P.kernelCount, R.Count + (R.Expected < 0 ? 0 : 1));
    EXPECT_EQ(RowErrors.hasErrors(), R.Fails);
  }
}

// Resource globals grouped by their first decoration value.
TEST(GroupGlobalsByDecoration, GroupsSortsAndSkips) {
  // The decoration tuple: number, grouping value, pairs.
  const char IR[] = R"(
@plain = addrspace(10) global i32 0
@_I1b = addrspace(10) global i32 0
@_I1a = addrspace(10) global i32 0
@_I1z = addrspace(10) global i32 0
@_I1c = addrspace(10) global i32 0
@_I1n = addrspace(10) global i32 0
@_I1o = addrspace(11) global i32 0
@_I1q = addrspace(1) global i32 0
@_I1x = addrspace(10) global i32 0
define void @main() {
  store i32 1, i32 addrspace(10)* @_I1b
  store i32 1, i32 addrspace(10)* @_I1c
  store i32 1, i32 addrspace(11)* @_I1o
  ret void
}
!b = !{!0}
!a = !{!0}
!z = !{!1}
!c = !{!2}
!n = !{!3}
!o = !{!2}
!q = !{!2}
!0 = !{!"0", !"3", !{}}
!1 = !{!"0", !"0", !{}}
!2 = !{!"0", !"1", !{}}
!3 = !{!"0", !"5", !{}}
)";
  test::IRFixture F(IR);
  ASSERT_TRUE(F.M);
  auto Names = [](const std::vector<const GlobalVariable *> &List) {
    std::string Text;
    for (const GlobalVariable *G : List)
      Text += (Text.empty() ? "" : ",") + G->getName().str();
    return Text;
  };
  // Space 10: "plain" (no decoration node, before the others) and "x" (no
  // metadata of its name) are left out without stopping the grouping; "z"
  // has the value 0; group 5 ("n") has no used global and is emptied.
  ResourceBindingTable::Map Space10;
  PXWriterPass::groupGlobalsByDecoration(*F.M, 10, 10, Space10);
  ASSERT_EQ(Space10.size(), 3u);
  EXPECT_EQ(Names(Space10[1]), "_I1c");
  EXPECT_EQ(Names(Space10[3]), "_I1a,_I1b");
  EXPECT_EQ(Names(Space10[5]), "");
  ResourceBindingTable::Map Buffers;
  PXWriterPass::groupGlobalsByDecoration(*F.M, 1, 11, Buffers);
  ASSERT_EQ(Buffers.size(), 1u);
  EXPECT_EQ(Names(Buffers[1]), "_I1o,_I1q");
}

} // namespace
