//===- KernelRecordWriterTest.cpp - What a kernel's record holds ----------===//
//
// The record tables the kernel writer fills: argument descriptors, hints,
// work-item slots, local blocks, constants, and the kernels it leaves
// without a record.

#include "WriterFixture.h"
#include "WriterPassRun.h"

#include "compute_program.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Pipeline/PipelineSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Runs the writer pass over IR and keeps the pass for its unwritten list.
struct KernelRun : test::WriterPassRun {
  PXWriterPass Pass;
  explicit KernelRun(StringRef IR) : WriterPassRun(IR), Pass(*TM) {}
  void write() {
    PipelineSetup Setup(*TM);
    Pass.run(*M, Setup.moduleAnalyses());
  }
  ZYTCompileOptions &options() { return TM->getCompileOptions(); }
  const ComputeKernel &record(unsigned I = 0) const { return Program.kernels[I]; }
};

std::string withFacts(const std::string &Body) {
  return "target triple = \"zyt64\"\n" + Body + test::OpenCLFacts;
}

// One argument of each kind a kernel takes.
const char *const ArgumentKernel = R"(
%struct.S = type { i32, float, i64 }
%opencl.clk_event_t = type opaque
%opencl.queue_t = type opaque
define spir_kernel void @args(i32 addrspace(1)* %g, float addrspace(2)* %c, i32 addrspace(3)* %l,
                              %struct.S* byval(%struct.S) %s, <3 x float> %v3, <2 x i64> %v64,
                              i32 %unused, %opencl.clk_event_t* %e, %opencl.queue_t* %q)
    !kernel_arg_addr_space !1 !kernel_arg_access_qual !2 !kernel_arg_type !3
    !kernel_arg_type_qual !4 !kernel_arg_name !5 {
  %x = load float, float addrspace(2)* %c
  %i = fptosi float %x to i32
  store i32 %i, i32 addrspace(3)* %l
  %y = load i32, i32 addrspace(3)* %l
  store i32 %y, i32 addrspace(1)* %g
  %w = extractelement <3 x float> %v3, i32 1
  %z = extractelement <2 x i64> %v64, i32 0
  ret void
}
!1 = !{i32 1, i32 2, i32 3, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0}
!2 = !{!"none", !"none", !"none", !"none", !"none", !"none", !"read_only", !"none", !"none"}
!3 = !{!"int*", !"float*", !"int*", !"S", !"float3", !"long2", !"int", !"clk_event_t", !"queue_t"}
!4 = !{!"volatile restrict", !"const", !"", !"const", !"", !"", !"", !"", !""}
!5 = !{!"g", !"c", !"l", !"s", !"v3", !"v64", !"unused", !"e", !"q"}
)";

TEST(KernelRecordWriter, ArgumentDescriptorsFollowTypesAndMetadata) {
  KernelRun R(withFacts(ArgumentKernel));
  ASSERT_TRUE(R.M);
  R.write();
  ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  const ComputeKernel &K = R.record();
  ASSERT_EQ(K.argCount, 9u);
  ASSERT_NE(K.args, nullptr);
  struct Row {
    const char *Name;
    int32_t Kind;
    uint32_t Size, Count;
    uint8_t Pointer, ByVal, Used;
    int32_t Address;
    uint32_t Access;
    uint64_t Qualifiers;
    const char *Type;
  };
  const Row Rows[] = {
      {"g", 9, 4, 1, 1, 0, 1, 1, 4515, 6, "int*"},
      {"c", 9, 4, 1, 1, 0, 1, 2, 4515, 1, "float*"},
      {"l", 9, 4, 1, 1, 0, 1, 3, 4515, 0, "int*"},
      // byval: a pointer, but its qualifiers are not counted.
      {"s", 9, 16, 1, 1, 1, 0, 0, 4515, 0, "S"},
      {"v3", 9, 4, 4, 0, 0, 1, 0, 4515, 0, "float3"},
      // 64-bit elements: the dword count halved.
      {"v64", 9, 8, 2, 0, 0, 1, 0, 4515, 0, "long2"},
      {"unused", 9, 4, 1, 0, 0, 0, 0, 4512, 0, "int"},
      {"e", 7, 8, 1, 0, 0, 0, 0, 4515, 0, "clk_event_t"},
      {"q", 8, 8, 1, 0, 0, 0, 0, 4515, 0, "queue_t"},
  };
  for (unsigned I = 0; I < 9; ++I) {
    const KernelArgInfo &A = K.args[I];
    const Row &E = Rows[I];
    SCOPED_TRACE(E.Name);
    EXPECT_EQ(A.kind, E.Kind);
    EXPECT_EQ(A.size, E.Size);
    EXPECT_EQ(A.count, E.Count);
    EXPECT_EQ(A.isPointer, E.Pointer);
    EXPECT_EQ(A.isByVal, E.ByVal);
    EXPECT_EQ(A.isUsed, E.Used);
    EXPECT_EQ(A.addressQualifier, E.Address);
    EXPECT_EQ(A.accessQualifier, E.Access);
    EXPECT_EQ(A.typeQualifiers, E.Qualifiers);
    EXPECT_STREQ(A.typeName, E.Type);
    EXPECT_STREQ(A.argName, E.Name);
  }
  // Used arguments hold their registers in argument order.
  EXPECT_EQ(K.args[0].regNumber, 0u);
  EXPECT_EQ(K.args[0].componentCount, 2u);
  EXPECT_LT(K.args[1].regNumber, K.args[2].regNumber);
  // The used __local argument makes the static size dynamic.
  ASSERT_NE(K.localBlocks, nullptr);
  EXPECT_EQ(K.localBlocks[0].dwords, 0xFFFFFFFFu);
}

// Imported modules are outside input: lists too short or of the wrong kind
// count as no metadata; the descriptors keep what the types say.
TEST(KernelRecordWriter, MalformedArgumentMetadataCountsAsAbsent) {
  const char *Cases[] = {
      // One entry short.
      "!1 = !{i32 1}\n!2 = !{!\"none\", !\"none\"}\n!3 = !{!\"int*\", !\"int\"}\n"
      "!4 = !{!\"\", !\"\"}\n!5 = !{!\"p\", !\"n\"}\n",
      // A name that is no string.
      "!1 = !{i32 1, i32 0}\n!2 = !{!\"none\", !\"none\"}\n!3 = !{!\"int*\", !\"int\"}\n"
      "!4 = !{!\"\", !\"\"}\n!5 = !{!\"p\", i32 7}\n",
      // An address space that is a string.
      "!1 = !{!\"one\", i32 0}\n!2 = !{!\"none\", !\"none\"}\n!3 = !{!\"int*\", !\"int\"}\n"
      "!4 = !{!\"\", !\"\"}\n!5 = !{!\"p\", !\"n\"}\n",
  };
  for (const char *Metadata : Cases) {
    SCOPED_TRACE(Metadata);
    KernelRun R(withFacts(std::string(R"(
define spir_kernel void @k(i32 addrspace(1)* %p, i32 %n)
    !kernel_arg_addr_space !1 !kernel_arg_access_qual !2 !kernel_arg_type !3
    !kernel_arg_type_qual !4 !kernel_arg_name !5 {
  store i32 %n, i32 addrspace(1)* %p
  ret void
}
)") + Metadata));
    ASSERT_TRUE(R.M);
    R.write();
    ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    const ComputeKernel &K = R.record();
    ASSERT_EQ(K.argCount, 2u);
    EXPECT_EQ(K.args[0].addressQualifier, 1);
    EXPECT_EQ(K.args[0].accessQualifier, 0u);
    EXPECT_EQ(K.args[0].typeName, nullptr);
    EXPECT_EQ(K.args[1].argName, nullptr);
  }
}

TEST(KernelRecordWriter, HintsAndUsedIds) {
  struct Case {
    const char *Metadata;
    const char *VecTypeHint;
    uint32_t SizeHint[3];
    uint8_t UsedIds;
  };
  const Case Cases[] = {
      {"!vec_type_hint !{<3 x i32> undef, i32 1}", "int3", {0, 0, 0}, 0},
      {"!vec_type_hint !{i32 undef, i32 0}", "uint", {0, 0, 0}, 0},
      {"!vec_type_hint !{<4 x i32> undef, i32 0}", "uint4", {0, 0, 0}, 0},
      {"!vec_type_hint !{double undef, i32 1}", "double", {0, 0, 0}, 0},
      {"!vec_type_hint !{<2 x i8> undef, i32 1}", "char2", {0, 0, 0}, 0},
      // No OpenCL type of that width.
      {"!vec_type_hint !{i12 undef, i32 1}", "", {0, 0, 0}, 0},
      // Malformed hints count as absent.
      {"!vec_type_hint !{i32 undef}", "", {0, 0, 0}, 0},
      {"!work_group_size_hint !{i32 4, i32 2, i32 1}", "", {4, 2, 1}, 0},
      {"!work_group_size_hint !{i32 4, !\"two\", i32 1}", "", {0, 0, 0}, 0},
      {"!work_group_size_hint !{i32 4}", "", {0, 0, 0}, 0},
      {"!uses_local_id !{} !uses_global_size !{} !uses_linear_id !{}", "", {0, 0, 0}, 0x91},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Metadata);
    KernelRun R(withFacts(std::string("define spir_kernel void @k() ") + C.Metadata +
                          " {\n  ret void\n}\n"));
    ASSERT_TRUE(R.M);
    R.write();
    ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    const ComputeKernel &K = R.record();
    EXPECT_STREQ(K.vecTypeHint, C.VecTypeHint);
    EXPECT_EQ(K.workGroupSizeHint[0], C.SizeHint[0]);
    EXPECT_EQ(K.workGroupSizeHint[1], C.SizeHint[1]);
    EXPECT_EQ(K.workGroupSizeHint[2], C.SizeHint[2]);
    EXPECT_EQ(K.usedIds, C.UsedIds);
    EXPECT_EQ(K.entries, nullptr);
    EXPECT_EQ(K.entryCount, 0u);
  }
}

// The work-item slots: local ids x and y in the local-id registers (y and z
// share one), work-group ids in the writer's id buffer.
TEST(KernelRecordWriter, WorkItemSlotsByOptionsAndRequiredSize) {
  struct Case {
    const char *What;
    bool AllValues, HwGroupIds;
    const char *Size; // "reqd_work_group_size" or empty
    int16_t Slots[6];
    int32_t IdBuffer;
    uint32_t GroupIdSlots[3];
    // The instructions after the opening that take local id z.
    std::vector<uint32_t> Unpacking;
  };
  const Case Cases[] = {
      {"no ids",
       false,
       false,
       "",
       {-1, -1, -1, -1, -1, -1},
       -1,
       {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
       {}},
      {"hardware group ids", false, true, "", {-1, -1, -1, 0, 1, 2}, 1, {0, 1, 2}, {}},
      {"all values", true, false, "", {0, 1, 1, 0, 1, 2}, 1, {0, 1, 2}, {76, 71}},
      {"all values, z of 1",
       true,
       false,
       "!reqd_work_group_size !{i32 8, i32 8, i32 1}",
       {0, 1, 1, 0, 1, 2},
       1,
       {0, 1, 2},
       {190}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    KernelRun R(
        withFacts(std::string("define spir_kernel void @k() ") + C.Size + " {\n  ret void\n}\n"));
    ASSERT_TRUE(R.M);
    R.options().kernelSetupFlag = C.AllValues;
    R.options().coefficientUpdate = C.HwGroupIds;
    R.write();
    ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    const ComputeKernel &K = R.record();
    for (unsigned I = 0; I < 6; ++I)
      EXPECT_EQ(K.workItemSlots[I], C.Slots[I]) << "slot " << I;
    for (unsigned I = 6; I < 9; ++I)
      EXPECT_EQ(K.workItemSlots[I], -1) << "slot " << I;
    EXPECT_EQ(K.idBufferIndex, C.IdBuffer);
    for (unsigned D = 0; D < 3; ++D)
      EXPECT_EQ(K.groupIdSlots[D], C.GroupIdSlots[D]);
    EXPECT_EQ(K.fixedBindingCount, C.AllValues ? 7u : 0u);
    EXPECT_EQ(K.hwWorkGroupIds, C.HwGroupIds);
    std::vector<uint32_t> Opcodes;
    for (const PolyvexInst *I = K.insts ? K.insts->next : nullptr; I; I = I->next)
      if (I->opcode != 155 && I->opcode != 140)
        Opcodes.push_back(I->opcode);
    EXPECT_EQ(Opcodes, C.Unpacking);
  }
}

// Local blocks: the writer's buffers at running offsets, the shared static
// buffer rounded to the alignment option, __local arguments after it.
TEST(KernelRecordWriter, LocalBlocksByAlignmentOption) {
  const std::string IR = withFacts(R"(
@a = internal addrspace(3) global [3 x i32] zeroinitializer, align 4
@b = internal addrspace(3) global [4 x i32] undef, align 16
define spir_kernel void @k(i32 addrspace(3)* %small, <4 x i32> addrspace(3)* %big, i32 %i) {
  %pa = getelementptr [3 x i32], [3 x i32] addrspace(3)* @a, i32 0, i32 %i
  store i32 %i, i32 addrspace(3)* %pa
  %pb = getelementptr [4 x i32], [4 x i32] addrspace(3)* @b, i32 0, i32 %i
  store i32 %i, i32 addrspace(3)* %pb
  store i32 %i, i32 addrspace(3)* %small
  %v = insertelement <4 x i32> undef, i32 %i, i32 0
  store <4 x i32> %v, <4 x i32> addrspace(3)* %big
  ret void
}
)");
  struct Case {
    uint32_t Alignment;
    uint32_t ArgLocalBase;
    uint32_t IdBufferDwords;
    bool Fails;
  };
  // @b at 0, @a at 16: 28 bytes, then the 16-aligned argument at 32.
  const Case Cases[] = {
      {1, 8, 3, false},          {0, 8, 3, false}, // 0 is taken as 1
      {4, 8, 4, false},          {16, 16, 16, false},
      {0x80000000u, 0, 0, true}, // a negative option read as a word
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Alignment);
    KernelRun R(IR);
    ASSERT_TRUE(R.M);
    R.options().localMemoryAlignmentDwords = C.Alignment;
    R.options().kernelSetupFlag = true;
    R.options().localMemoryTailFlag = true;
    R.write();
    if (C.Fails) {
      EXPECT_NE(R.Errors.text().find("local-memory alignment"), std::string::npos)
          << R.Errors.text();
      continue;
    }
    ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    const ComputeKernel &K = R.record();
    EXPECT_EQ(K.argLocalBase, C.ArgLocalBase);
    ASSERT_EQ(K.localBlockCount, 2u);
    EXPECT_EQ(K.localBlocks[0].dwords, 0xFFFFFFFFu);
    EXPECT_EQ(K.localBlocks[0].offset, -1);
    EXPECT_EQ(K.localBlocks[0].dynamicMarker, 1);
    EXPECT_EQ(K.localBlocks[1].index, 1u);
    EXPECT_EQ(K.localBlocks[1].dwords, C.IdBufferDwords);
    EXPECT_EQ(K.localBlocks[1].offset, 0);
    EXPECT_EQ(K.localDwords, C.IdBufferDwords);
    // The first __local argument starts at 32 bytes, the second after it.
    std::string Listing = R.listing();
    EXPECT_NE(Listing.find(", 15:0x20.xxxx(t4)"), std::string::npos) << Listing;
  }
}

TEST(KernelRecordWriter, ConstantsAndPrivateBlocks) {
  KernelRun R(withFacts(R"(
@out = addrspace(1) global [2 x i64] zeroinitializer
define spir_kernel void @k(i64 %a) {
  %x = add i64 %a, 81985529216486895
  %p = getelementptr [2 x i64], [2 x i64] addrspace(1)* @out, i32 0, i32 0
  store i64 %x, i64 addrspace(1)* %p
  ret void
}
)"));
  ASSERT_TRUE(R.M);
  R.write();
  ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  const ComputeKernel &K = R.record();
  // One two-word constant: counter 15 at 2, rounded to 4 slots.
  ASSERT_EQ(K.constDwordCount, 4u);
  ASSERT_NE(K.constMask, nullptr);
  EXPECT_EQ(K.constMask[0], 0x3u);
  EXPECT_EQ(K.constData[0], 0x89ABCDEFu);
  EXPECT_EQ(K.constData[1], 0x01234567u);
  // No private arrays: entry 0 and a zero entry.
  EXPECT_EQ(K.privateBlockCount, 1u);
  ASSERT_NE(K.privateBlocks, nullptr);
  EXPECT_EQ(K.privateBlocks[1].index, 0u);
  EXPECT_EQ(K.privateBlocks[1].dwords, 0u);
  // The argument in bank 0, the data base in bank 2.
  EXPECT_EQ(K.inputRangeGroups[0].rangeCount, 1u);
  ASSERT_NE(K.inputRangeGroups[0].ranges, nullptr);
  EXPECT_EQ(K.inputRangeGroups[0].ranges[0], 0u);
  EXPECT_EQ(K.inputRangeGroups[0].ranges[1], 2u);
  EXPECT_EQ(K.inputRangeGroups[1].rangeCount, 45u);
}

// A kernel the writer cannot take: a zero record, the count past it, and
// its reason; the kernels after it are written.
TEST(KernelRecordWriter, UnwrittenKernelsKeepTheirReasons) {
  std::string IR = "target triple = \"zyt64\"\n"
                   "define spir_kernel void @blocks(i32 addrspace(1)* %out) {\n";
  for (int I = 0; I < 256; ++I)
    IR += "  %a" + std::to_string(I) + " = alloca i32, align 4\n";
  IR += "  %v = load i32, i32* %a255, align 4\n"
        "  store i32 %v, i32 addrspace(1)* %out\n"
        "  ret void\n}\n"
        "define spir_kernel void @after() {\n  ret void\n}\n";
  KernelRun R(IR + test::OpenCLFacts);
  ASSERT_TRUE(R.M);
  R.write();
  EXPECT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  ASSERT_EQ(R.Program.kernelCount, 2u);
  // The records follow the entry-point list; one is zero, one written.
  unsigned Empty = R.record(0).name ? 1 : 0;
  EXPECT_EQ(R.record(Empty).name, nullptr);
  EXPECT_EQ(R.record(Empty).insts, nullptr);
  EXPECT_EQ(R.record(Empty).privateBlocks, nullptr);
  EXPECT_STREQ(R.record(1 - Empty).name, "after");
  ASSERT_EQ(R.Pass.getUnwrittenKernels().size(), 1u);
  EXPECT_EQ(R.Pass.getUnwrittenKernels()[0].kernel, "blocks");
  EXPECT_NE(R.Pass.getUnwrittenKernels()[0].reason.find("255 read-only private"), std::string::npos)
      << R.Pass.getUnwrittenKernels()[0].reason;
}

// The device-enqueue arrays: laid out once per kernel, each on a fresh
// register, entries of two words for the first four arrays.
TEST(KernelRecordWriter, EnqueueArraysAreLaidOutOnFirstUse) {
  test::WriterFixture F(R"(
target triple = "zyt64"
define spir_kernel void @a(i32 %x, <4 x float> %v) { ret void }
define spir_kernel void @b() { ret void }
define spir_kernel void @c(i64 %y) { ret void }
define spir_kernel void @parent() { ret void }
)",
                        test::OpenCLModule, "parent");
  APIInfo Info(*F.M);
  for (const char *Name : {"a", "b", "c"})
    Info.enqueuedKernels.insert(F.fn(Name));
  PXKernelWriterInputs Inputs;
  Inputs.apiInfo = &Info;
  PXKernelRecordWriter Records(F.Writer, Inputs);
  const PXOperand *Index = F.Operands.getRegisterOperand(2, PXDT_UInt32);
  const PXOperand *Stream = Records.getEnqueueSupportValue(Index, 0);
  const PXOperand *Shared = Records.getEnqueueSupportValue(Index, 4);
  uint32_t Counter = F.Operands.getClassCounter(20);
  // 6, 6, 6, 6, 3, 3, 3, 60 and 4 + 0 + 2 argument words, each rounded to 4.
  EXPECT_EQ(Counter, 8u + 8 + 8 + 8 + 4 + 4 + 4 + 60 + 8);
  // A second call lays nothing out.
  Records.getEnqueueSupportValue(Index, 5);
  EXPECT_EQ(F.Operands.getClassCounter(20), Counter);
  // Entry 2 of the control streams: words 4 and 5 of array 0, no index.
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(Stream->componentCount, 2u);
  EXPECT_EQ(Stream->registerNumber * 4 + Stream->firstLane(), 4u);
  EXPECT_EQ(Stream->indexOperand, nullptr);
  EXPECT_EQ(Stream->bank, 3u);
  // Entry 2 of "SharedSize": array 4 starts at word 32.
  EXPECT_EQ(Shared->componentCount, 1u);
  EXPECT_EQ(Shared->registerNumber * 4 + Shared->firstLane(), 34u);
  EXPECT_STREQ(Records.getEnqueuePlaceholder(7)->getName().str().c_str(), "EnqueuedKernelConsts");
  // Any other array number is array 0.
  const PXOperand *Other = Records.getEnqueueSupportValue(Index, 9);
  EXPECT_EQ(Other->registerNumber * 4 + Other->firstLane(), 4u);
}

// Without the hardware's group ids a kernel's last-group test is 0 and its
// local size the enqueued one; dimensions past 2 have the sizes OpenCL
// defines.
TEST(KernelRecordWriter, WorkItemRoutinesWithoutScratch) {
  test::WriterFixture F("target triple = \"zyt64\"\ndefine spir_kernel void @k() { ret void }\n",
                        test::OpenCLModule, "k");
  ZYTCompileOptions Options;
  PXKernelWriterInputs Inputs;
  Inputs.options = &Options;
  PXKernelRecordWriter Records(F.Writer, Inputs);
  const PXOperand *Size = F.Operands.newClassOperand(18, PXDT_UInt32, 1);
  Records.setWorkItemSlot(PXWI_LocalSize + 1, Size);
  Records.setWorkItemSlot(PXWI_SlotCount, Size);
  EXPECT_TRUE(Records.isLastWorkGroup(0)->isImmediate());
  EXPECT_EQ(Records.isLastWorkGroup(0)->registerNumber, 0u);
  EXPECT_EQ(Records.getLocalSize(1), Size);
  EXPECT_EQ(Records.getLocalSize(3)->registerNumber, 1u);
  EXPECT_EQ(Records.getSlotCount(), Size);
  EXPECT_TRUE(F.List.instructions().empty());

  // With them: the last group's size where the group id is the last one.
  Options.coefficientUpdate = true;
  for (unsigned Slot = 0; Slot < PXWI_Count; ++Slot)
    if (!Records.getWorkItemSlot(Slot))
      Records.setWorkItemSlot(Slot, F.Operands.newClassOperand(18, PXDT_UInt32, 1));
  const PXOperand *Local = Records.getLocalSize(0);
  std::vector<uint32_t> Opcodes;
  for (const PXInst *I : F.List.instructions())
    Opcodes.push_back(I->opcode);
  EXPECT_EQ(Opcodes, (std::vector<uint32_t>{3, 55, 63, 63}));
  EXPECT_EQ(Local->registerKind, uint32_t(PXRK_Temp));
}

} // namespace

namespace {

// An exhausted heap at any table of a record fails the compile with "Out of
// memory!" and nothing else; whatever the record holds by then is released
// with it.
TEST(KernelRecordWriter, ExhaustedHeapAtEveryTable) {
  const std::string IR = withFacts(R"(
@out = addrspace(1) global [2 x i64] zeroinitializer
@lv = internal addrspace(3) global [4 x i32] undef, align 4
define spir_kernel void @k(i64 %a, i32 addrspace(3)* %l, i32 %i)
    !kernel_arg_addr_space !1 !kernel_arg_access_qual !2 !kernel_arg_type !3
    !kernel_arg_type_qual !4 !kernel_arg_name !5 {
  %x = add i64 %a, 81985529216486895
  %p = getelementptr [2 x i64], [2 x i64] addrspace(1)* @out, i32 0, i32 0
  store i64 %x, i64 addrspace(1)* %p
  store i32 %i, i32 addrspace(3)* %l
  %q = getelementptr [4 x i32], [4 x i32] addrspace(3)* @lv, i32 0, i32 %i
  store i32 %i, i32 addrspace(3)* %q
  ret void
}
!1 = !{i32 0, i32 3, i32 0}
!2 = !{!"none", !"none", !"none"}
!3 = !{!"long", !"int*", !"int"}
!4 = !{!"", !"", !""}
!5 = !{!"a", !"l", !"i"}
)");
  bool Succeeded = false;
  for (unsigned N = 1; N < 64 && !Succeeded; ++N) {
    SCOPED_TRACE(N);
    KernelRun R(IR);
    ASSERT_TRUE(R.M);
    R.options().kernelSetupFlag = true;
    failRecordAllocationAfter(N);
    R.write();
    failRecordAllocationAfter(0);
    if (!R.Errors.hasErrors()) {
      Succeeded = true;
      EXPECT_NE(R.record().localBlocks, nullptr);
      continue;
    }
    EXPECT_EQ(R.Errors.firstError(), "Out of memory!");
    EXPECT_EQ(R.Errors.errors().size(), 1u) << R.Errors.text();
  }
  EXPECT_TRUE(Succeeded);
}

} // namespace

namespace {

// A kernel with a coefficient-update task: the task stores the seven
// work-group values into the writer's scratch buffer, and the group-id
// buffer follows it on a multiple of four words.
TEST(KernelRecordWriter, CoefficientUpdateTaskFillsTheScratchBuffer) {
  KernelRun R(withFacts(R"(
define spir_kernel void @k(i32 addrspace(1)* %out, i32 addrspace(3)* %l, i32 %v) {
  store i32 %v, i32 addrspace(1)* %out
  store i32 %v, i32 addrspace(3)* %l
  ret void
}
define internal void @__VEM_CoefficientUpdateTask_k(i32 addrspace(1)* %out, i32 addrspace(3)* %l, i32 %v) {
  store i32 %v, i32 addrspace(3)* %l
  ret void
}
!__VEM_CoefficientUpdateTasks = !{!9}
!9 = !{void (i32 addrspace(1)*, i32 addrspace(3)*, i32)* @k,
       void (i32 addrspace(1)*, i32 addrspace(3)*, i32)* @__VEM_CoefficientUpdateTask_k}
)"));
  ASSERT_TRUE(R.M);
  R.options().coefficientUpdate = true;
  R.write();
  ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  const ComputeKernel &K = R.record();
  ASSERT_EQ(K.localBlockCount, 3u);
  EXPECT_EQ(K.localBlocks[1].dwords, 7u); // the scratch buffer
  EXPECT_EQ(K.localBlocks[1].offset, 0);
  EXPECT_EQ(K.localBlocks[2].dwords, 3u); // the group ids, after it
  EXPECT_EQ(K.localBlocks[2].offset, 8);
  EXPECT_EQ(K.idBufferIndex, 2);
  EXPECT_EQ(K.workItemSlots[3], 8);
  EXPECT_EQ(K.workItemSlots[5], 10);
  EXPECT_EQ(K.groupIdSlots[2], 2u);
  EXPECT_EQ(K.hwWorkGroupIds, 1);
  // The task's list: three stores into the scratch buffer (3, 3 and 1
  // words at words 0, 3 and 6).
  unsigned Lists = 0;
  std::vector<uint32_t> Offsets;
  for (const PolyvexInst *I = K.insts; I; I = I->next) {
    Lists += I->opcode == 145;
    if (I->opcode == 327 && I->dest.regKind == 20 && I->dest.bank == 1)
      Offsets.push_back(I->src[1].regNumber);
  }
  EXPECT_EQ(Lists, 2u);
  EXPECT_EQ(Offsets, (std::vector<uint32_t>{0, 12, 24}));
}

} // namespace

namespace {

// The private stack starts after the kernel's written private variables,
// in words, and the frame block holds both.
TEST(KernelRecordWriter, FrameStartsAfterPrivateVariablesInWords) {
  KernelRun R(withFacts(R"(
@table = internal global [4 x i32] [i32 1, i32 2, i32 3, i32 4], align 4
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %i) {
  %arr = alloca [8 x i32], align 4
  %pa = getelementptr [8 x i32], [8 x i32]* %arr, i32 0, i32 %i
  store i32 %i, i32* %pa
  %x = ptrtoint [8 x i32]* %arr to i64
  %pt = getelementptr [4 x i32], [4 x i32]* @table, i32 0, i32 %i
  store i32 %i, i32* %pt
  %v = load i32, i32* %pa
  store i32 %v, i32 addrspace(1)* %out
  ret void
}
)"));
  ASSERT_TRUE(R.M);
  R.write();
  ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  const ComputeKernel &K = R.record();
  ASSERT_NE(K.privateBlocks, nullptr);
  // The table's four words, then the stack's eight.
  EXPECT_EQ(K.privateBlocks[0].dwords, 12u);
  const PolyvexInst *FrameStart = nullptr;
  for (const PolyvexInst *I = K.insts; I && !FrameStart; I = I->next)
    if (I->opcode == 190 && I->src[0].regKind == 15 && I->dest.regKind == 0 &&
        I->src[0].regNumber != 0)
      FrameStart = I;
  ASSERT_NE(FrameStart, nullptr) << R.listing();
  EXPECT_EQ(FrameStart->src[0].regNumber, 4u) << R.listing();
}

} // namespace

namespace {

// Local id z alone: the kernel takes y's register (z in its high half) and
// unpacks z into a temporary; with a required z of 1, z is 0.
TEST(KernelRecordWriter, LocalIdZComesOutOfYsRegister) {
  struct Case {
    const char *Size;
    std::vector<uint32_t> Opening; // opcodes before the first block
  };
  const Case Cases[] = {
      {"", {76, 71}},
      {"!reqd_work_group_size !{i32 8, i32 8, i32 1}", {190}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Size);
    KernelRun R(withFacts(std::string(R"(
declare i32 @llvm.zyt.ugetlocalid(i32)
define spir_kernel void @k(i32 addrspace(1)* %out) )") +
                          C.Size + R"( {
  %z = call i32 @llvm.zyt.ugetlocalid(i32 2)
  store i32 %z, i32 addrspace(1)* %out
  ret void
}
)"));
    ASSERT_TRUE(R.M);
    R.write();
    ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    const ComputeKernel &K = R.record();
    EXPECT_EQ(K.workItemSlots[0], -1);
    // y takes the first local-id component; z reports y's slot.
    EXPECT_EQ(K.workItemSlots[1], 0);
    EXPECT_EQ(K.workItemSlots[2], 0);
    std::vector<uint32_t> Opening;
    for (const PolyvexInst *I = K.insts->next; I && I->opcode != 155; I = I->next)
      Opening.push_back(I->opcode);
    EXPECT_EQ(Opening, C.Opening) << R.listing();
  }
}

} // namespace

namespace {

// Each cause of an unwritten kernel: its record stays zero, the count
// passes it, and the reason names the callee or the limit.
TEST(KernelRecordWriter, CausesOfUnwrittenKernels) {
  std::string Blocks;
  for (int I = 0; I < 256; ++I)
    Blocks += "  %a" + std::to_string(I) + " = alloca i32, align 4\n";
  struct Case {
    const char *What;
    std::string Body;
    const char *Reason;
  };
  const Case Cases[] = {
      {"unknown declared function",
       "declare void @external_helper()\n"
       "define spir_kernel void @k() {\n  call void @external_helper()\n  ret void\n}\n",
       "external_helper"},
      {"undefined callee reached through a helper",
       "declare void @external_helper()\n"
       "define internal void @helper() {\n  call void @external_helper()\n  ret void\n}\n"
       "define spir_kernel void @k() {\n  call void @helper()\n  ret void\n}\n",
       "external_helper"},
      {"256 read-only private arrays",
       "define spir_kernel void @k(i32 addrspace(1)* %out) {\n" + Blocks +
           "  %v = load i32, i32* %a255, align 4\n"
           "  store i32 %v, i32 addrspace(1)* %out\n  ret void\n}\n",
       "255 read-only private"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    KernelRun R(withFacts(C.Body));
    ASSERT_TRUE(R.M);
    R.write();
    EXPECT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    ASSERT_EQ(R.Program.kernelCount, 1u);
    EXPECT_EQ(R.record().name, nullptr);
    EXPECT_EQ(R.record().insts, nullptr);
    ASSERT_EQ(R.Pass.getUnwrittenKernels().size(), 1u);
    EXPECT_EQ(R.Pass.getUnwrittenKernels()[0].kernel, "k");
    EXPECT_NE(R.Pass.getUnwrittenKernels()[0].reason.find(C.Reason), std::string::npos)
        << R.Pass.getUnwrittenKernels()[0].reason;
  }
}

} // namespace
