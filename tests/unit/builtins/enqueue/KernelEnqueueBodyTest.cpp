// The "::VEM:KernelEnqueue" body run on the host over host buffers that
// stubs of the runtime functions hand out.
#include "builtins/enqueue/KernelEnqueueBody.h"

#include "JitHarness.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

constexpr char EnqueueIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
declare i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t*, i32, i32 addrspace(1)*, double, i32)
)";

struct NdrangeRecord {
  uint32_t globalSize[3], localSize[3], globalOffset[3], nonUniformLocalSize[3], numWGs[3],
      workGroupOffset[3], enqueuedNumWorkGroups[3], enqueuedLocalWorkSize[3], cdmSlotSize,
      nonUniform;
};

// Parses IR, declares the runtime with the control-buffer bodies and writes
// the "::VEM:KernelEnqueue" body for six local-memory sizes, verified.
void buildKernelEnqueue(LLVMContext &Ctx, const char *IR, std::unique_ptr<Module> &M,
                        EnqueueRuntime &RT) {
  M = jit::parseModule(Ctx, IR);
  ASSERT_TRUE(M);
  jit::retargetToZYT64(*M);
  declareEnqueueRuntime(RT, *M);
  defineControlBufferFunctions(RT, nullptr);
  Function *F = M->getFunction("::VEM:KernelEnqueue");
  {
    KernelEnqueueBuiltin G(BuiltinContext{*F, nullptr, 0, 0, 0, 0, 0}, RT, /*Locals=*/6);
    G.generate();
    G.finish();
    ASSERT_FALSE(G.failed());
  }
  ASSERT_FALSE(verifyModule(*M, &errs()));
}

TEST(KernelEnqueueBody, CopiesTheImagesAndWritesTheRecord) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  EnqueueRuntime RT;
  ASSERT_NO_FATAL_FAILURE(buildKernelEnqueue(Ctx, EnqueueIR, M, RT));

  std::array<uint32_t, 32> Stream{}, Pre{}, Data{}, OriginalData{}, Shared{}, OriginalShared{};
  Stream.fill(0xdeadbeef);
  Data.fill(0xdeadbeef);
  Shared.fill(0xdeadbeef);
  for (unsigned I = 0; I < 32; ++I) {
    Pre[I] = 0xa000 + I;
    OriginalData[I] = 0xd000 + I;
    OriginalShared[I] = 0x5000 + I;
  }
  Pre[14] = 3; // the child's own coefficient count
  uint32_t StreamRead = 0, StreamWrite = 2, DataWrite = 9, SharedWrite = 10;

  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  const uint32_t NoWord = 0xffffffff;
  Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(8))
      .stub("::VEM:GetCtrlStreamSize", uint32_t(18))
      .stub("::VEM:GetCtrlStreamBase", Stream.data())
      .stub("::VEM:GetPreGeneratedStream", Pre.data())
      .stub("::VEM:GetDSUDataSegmentBase", Data.data())
      .stub("::VEM:GetDSUDataOffset", uint32_t(3))
      .stub("::VEM:GetDSUDataSize", uint32_t(4))
      .stub("::VEM:GetOriginalSharedRegsFor", OriginalShared.data())
      .stub("::VEM:GetOriginalDSUDataAddress", OriginalData.data())
      .stub("::VEM:GetSharedRegsBase", Shared.data())
      .stub("::VEM:GetChildSharedSize", uint32_t(6))
      .stub("::VEM:GetChildDSUSharedOffset", uint32_t(1))
      .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
      .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
      .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
      .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
      .stub("::VEM:GetLowPart", uint32_t(0xaaaa0004))
      .stub("::VEM:GetHighPart", uint32_t(0xbbbb))
      .stub("::VEM:GetArgSharedOffset", NoWord)
      .stub("::VEM:GetWGConstSharedOffset", NoWord);
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());

  // 10 items in groups of 4: the body completes 3 groups, the last of 2,
  // over the counts left in the record.
  NdrangeRecord Nd{};
  for (unsigned D = 0; D < 3; ++D) {
    Nd.globalSize[D] = Nd.localSize[D] = 1;
    Nd.nonUniformLocalSize[D] = Nd.numWGs[D] = 0x77;
  }
  Nd.globalSize[0] = 10;
  Nd.localSize[0] = 4;
  void *Queue = nullptr;
  NdrangeRecord *NdPtr = &Nd;
  uint32_t *Global = nullptr;
  const uint32_t Flags = 0, KernelId = 1, LocalSize = 10;
  const double Value = 2.5;
  EXPECT_EQ(J.call<int32_t>("::VEM:KernelEnqueue", Queue, Flags, NdPtr, KernelId, Global, Value,
                            LocalSize),
            0);

  // Data segment: four words reserved at 16 (the write offset 9 aligned),
  // the copy, then the address of the child's shared registers at word
  // 16 + 1 (low, high).
  EXPECT_EQ(DataWrite, 20u);
  EXPECT_EQ(Data[15], 0xdeadbeefu);
  EXPECT_EQ(Data[16], 0xd000u);
  EXPECT_EQ(Data[17], 0xaaaa0004u);
  EXPECT_EQ(Data[18], 0xbbbbu);
  EXPECT_EQ(Data[19], 0xd003u);
  EXPECT_EQ(Data[20], 0xdeadbeefu);
  // Shared registers: six words at 10.
  EXPECT_EQ(SharedWrite, 16u);
  for (unsigned I = 0; I < 6; ++I)
    EXPECT_EQ(Shared[10 + I], 0x5000u + I) << I;
  EXPECT_EQ(Shared[16], 0xdeadbeefu);
  // Control stream: 18 words and one more for the partial groups, at 2.
  EXPECT_EQ(StreamWrite, 2u + 19u);
  uint32_t *Record = Stream.data() + 2;
  EXPECT_EQ(Record[0], 0xa000u);
  EXPECT_EQ(Record[8], 0xa008u | 0x300000u);
  EXPECT_EQ(Record[3], 0xaaaa0002u); // the data-section word
  EXPECT_EQ(Record[11], 2u);
  EXPECT_EQ(Record[12], 0u);
  EXPECT_EQ(Record[13], 0u);
  EXPECT_EQ(Record[15], 3u << 20);
  // 10 bytes of local memory: 3 words, one unit of 16, plus the child's 3.
  EXPECT_EQ(Record[14] & 0x7ffu, 4u);
  EXPECT_EQ(Record[16], 1u << 20); // the partial group of 2
  EXPECT_EQ(Record[17], 0xa010u);
  EXPECT_EQ(Record[18], 0xa011u);
  EXPECT_EQ(Stream[2 + 19], 0xdeadbeefu);

  // A control stream whose reader sits just ahead has no room for a second
  // record: the enqueue reports the queue full and writes no record.
  StreamRead = 25;
  EXPECT_EQ(J.call<int32_t>("::VEM:KernelEnqueue", Queue, Flags, NdPtr, KernelId, Global, Value,
                            LocalSize),
            4); // CLK_DEVICE_QUEUE_FULL
  EXPECT_EQ(StreamWrite, 21u);
  for (unsigned I = 21; I < Stream.size(); ++I)
    EXPECT_EQ(Stream[I], 0xdeadbeefu) << I;
}

// A runtime that allows no children refuses the first reservation already:
// the enqueue reports the queue full and touches no buffer, the data
// segment (whose copy would land on space it does not own) included.
TEST(KernelEnqueueBody, ARefusedDataSegmentWritesNothing) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  EnqueueRuntime RT;
  ASSERT_NO_FATAL_FAILURE(buildKernelEnqueue(Ctx, EnqueueIR, M, RT));

  std::array<uint32_t, 32> Stream{}, Pre{}, Data{}, Shared{}, Original{};
  Stream.fill(0xdeadbeef);
  Data.fill(0xdeadbeef);
  Shared.fill(0xdeadbeef);
  Original.fill(0x1234);
  uint32_t StreamRead = 0, StreamWrite = 2, DataWrite = 9, SharedWrite = 10;
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(0))
      .stub("::VEM:GetCtrlStreamSize", uint32_t(18))
      .stub("::VEM:GetCtrlStreamBase", Stream.data())
      .stub("::VEM:GetPreGeneratedStream", Pre.data())
      .stub("::VEM:GetDSUDataSegmentBase", Data.data())
      .stub("::VEM:GetDSUDataOffset", uint32_t(3))
      .stub("::VEM:GetDSUDataSize", uint32_t(4))
      .stub("::VEM:GetOriginalSharedRegsFor", Original.data())
      .stub("::VEM:GetOriginalDSUDataAddress", Original.data())
      .stub("::VEM:GetSharedRegsBase", Shared.data())
      .stub("::VEM:GetChildSharedSize", uint32_t(6))
      .stub("::VEM:GetChildDSUSharedOffset", uint32_t(1))
      .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
      .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
      .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
      .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
      .stub("::VEM:GetLowPart", uint32_t(0))
      .stub("::VEM:GetHighPart", uint32_t(0))
      .stub("::VEM:GetArgSharedOffset", uint32_t(0))
      .stub("::VEM:GetWGConstSharedOffset", uint32_t(1));
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());

  NdrangeRecord Nd{};
  for (unsigned D = 0; D < 3; ++D)
    Nd.globalSize[D] = Nd.localSize[D] = 1;
  void *Queue = nullptr;
  NdrangeRecord *NdPtr = &Nd;
  uint32_t *Global = nullptr;
  const uint32_t Flags = 0, KernelId = 1, LocalSize = 10;
  const double Value = 2.5;
  EXPECT_EQ(J.call<int32_t>("::VEM:KernelEnqueue", Queue, Flags, NdPtr, KernelId, Global, Value,
                            LocalSize),
            4); // CLK_DEVICE_QUEUE_FULL
  EXPECT_EQ(DataWrite, 9u);
  EXPECT_EQ(SharedWrite, 10u);
  EXPECT_EQ(StreamWrite, 2u);
  for (unsigned I = 0; I < 32; ++I) {
    EXPECT_EQ(Data[I], 0xdeadbeefu) << "data word " << I;
    EXPECT_EQ(Shared[I], 0xdeadbeefu) << "shared word " << I;
    EXPECT_EQ(Stream[I], 0xdeadbeefu) << "stream word " << I;
  }
}

// The child's arguments reach its shared registers word by word, each at
// the word the runtime gives it (here argument a's word w at 8a + w, but
// the pointer's high half, which the child does not keep): a pointer's
// halves, a double's bits low word first, a local size.
constexpr char ArgumentWordsIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
declare i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t*, i32, i32 addrspace(1)*, double, i32)

define i32 @"::VEM:GetArgSharedOffset"(i32 %kernel, i32 %arg, i32 %part) {
  %base = mul i32 %arg, 8
  %word = add i32 %base, %part
  %dropped = icmp eq i32 %word, 1
  %offset = select i1 %dropped, i32 -1, i32 %word
  ret i32 %offset
}
)";

TEST(KernelEnqueueBody, StoresTheKeptArgumentWords) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  EnqueueRuntime RT;
  ASSERT_NO_FATAL_FAILURE(buildKernelEnqueue(Ctx, ArgumentWordsIR, M, RT));

  std::array<uint32_t, 32> Stream{}, Pre{}, Data{}, Shared{}, Original{};
  Shared.fill(0xdeadbeef);
  uint32_t StreamRead = 0, StreamWrite = 0, DataWrite = 0, SharedWrite = 0;
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(4))
      .stub("::VEM:GetCtrlStreamSize", uint32_t(16))
      .stub("::VEM:GetCtrlStreamBase", Stream.data())
      .stub("::VEM:GetPreGeneratedStream", Pre.data())
      .stub("::VEM:GetDSUDataSegmentBase", Data.data())
      .stub("::VEM:GetDSUDataOffset", uint32_t(3))
      .stub("::VEM:GetDSUDataSize", uint32_t(2))
      .stub("::VEM:GetOriginalSharedRegsFor", Original.data())
      .stub("::VEM:GetOriginalDSUDataAddress", Original.data())
      .stub("::VEM:GetSharedRegsBase", Shared.data())
      .stub("::VEM:GetChildSharedSize", uint32_t(0))
      .stub("::VEM:GetChildDSUSharedOffset", uint32_t(0))
      .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
      .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
      .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
      .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
      .stub("::VEM:GetLowPart", uint32_t(0))
      .stub("::VEM:GetHighPart", uint32_t(0))
      .stub("::VEM:GetLowPartG", uint32_t(0x1111))
      .stub("::VEM:GetHighPartG", uint32_t(0x2222))
      .stub("::VEM:GetWGConstSharedOffset", uint32_t(0xffffffff));
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok()) << J.preparedText();

  NdrangeRecord Nd{};
  for (unsigned D = 0; D < 3; ++D)
    Nd.globalSize[D] = Nd.localSize[D] = 1;
  void *Queue = nullptr;
  NdrangeRecord *NdPtr = &Nd;
  uint32_t *Global = nullptr;
  const uint32_t Flags = 0, KernelId = 1, LocalSize = 10;
  const double Pi = 3.141592653589793; // bits 0x400921fb54442d18
  EXPECT_EQ(
      J.call<int32_t>("::VEM:KernelEnqueue", Queue, Flags, NdPtr, KernelId, Global, Pi, LocalSize),
      0);
  const struct {
    unsigned word;
    uint32_t value;
  } Expected[] = {
      {0, 0x1111},     {1, 0xdeadbeef},  {2, 0xdeadbeef}, {7, 0xdeadbeef},  {8, 0x54442d18},
      {9, 0x400921fb}, {10, 0xdeadbeef}, {16, 10},        {17, 0xdeadbeef},
  };
  for (const auto &E : Expected)
    EXPECT_EQ(Shared[E.word], E.value) << "word " << E.word;
}

// An image argument reaches the child as the queries its shared registers
// hold, each at the word the runtime gives its part: data type (1), order
// (2), array size (3, array images only) and pack format (5). Here the
// image is a row of words that the queries read, and argument a's part p
// lies at word 8a + p.
constexpr char ImageEnqueueIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%opencl.image2d_array_ro_t = type opaque
%opencl.image2d_ro_t = type opaque
declare i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t*, i32, %opencl.image2d_array_ro_t addrspace(1)*, %opencl.image2d_ro_t addrspace(1)*)

define i32 @"::VEM:GetArgSharedOffset"(i32 %kernel, i32 %arg, i32 %part) {
  %base = mul i32 %arg, 8
  %word = add i32 %base, %part
  ret i32 %word
}

define i32 @_Z27get_image_channel_data_type20ocl_image2d_array_ro(%opencl.image2d_array_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_array_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 1
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
define i32 @_Z23get_image_channel_order20ocl_image2d_array_ro(%opencl.image2d_array_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_array_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 2
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
define i64 @_Z20get_image_array_size20ocl_image2d_array_ro(%opencl.image2d_array_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_array_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 3
  %v = load i32, i32 addrspace(1)* %p
  %x = zext i32 %v to i64
  ret i64 %x
}
define i32 @"::VEM:GetImagePackFormat"(%opencl.image2d_array_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_array_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 5
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
define i32 @_Z27get_image_channel_data_type14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 1
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
define i32 @_Z23get_image_channel_order14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %i) {
  %w = bitcast %opencl.image2d_ro_t addrspace(1)* %i to i32 addrspace(1)*
  %p = getelementptr i32, i32 addrspace(1)* %w, i32 2
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
)";

// The word copies whose count the runtime gives stay rolled: unrolled by
// that count, each would add a remainder loop to every enqueue. The
// control-stream header of a fixed 16 words may still be unrolled.
TEST(KernelEnqueueBody, KeepsTheRuntimeCountedCopiesRolled) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  EnqueueRuntime RT;
  ASSERT_NO_FATAL_FAILURE(buildKernelEnqueue(Ctx, EnqueueIR, M, RT));

  // Per function: its loops (by header name) and whether each is kept rolled.
  auto Rolled = [](Function &Fn) {
    DominatorTree DT(Fn);
    LoopInfo LI(DT);
    std::map<std::string, bool> Loops;
    for (Loop *L : LI.getLoopsInPreorder())
      Loops[L->getHeader()->getName().str()] = hasUnrollTransformation(L) == TM_SuppressedByUser;
    return Loops;
  };
  EXPECT_EQ(Rolled(*M->getFunction("::VEM:KernelEnqueue")),
            (std::map<std::string, bool>{{"DSUMemCpyEntry", true}, {"SharedMemCpyEntry", true}}));
  auto *Write = cast<Function>(RT.CBUF_WriteCtrlStream.getCallee());
  std::map<std::string, bool> WriteLoops = Rolled(*Write);
  ASSERT_EQ(WriteLoops.size(), 2u);
  EXPECT_EQ(std::count_if(WriteLoops.begin(), WriteLoops.end(),
                          [](const auto &Entry) { return Entry.second; }),
            1);
}

TEST(KernelEnqueueBody, WritesTheImageParts) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  EnqueueRuntime RT;
  ASSERT_NO_FATAL_FAILURE(buildKernelEnqueue(Ctx, ImageEnqueueIR, M, RT));

  std::array<uint32_t, 32> Stream{}, Pre{}, Data{}, Shared{}, Original{};
  Shared.fill(0xdeadbeef);
  uint32_t StreamRead = 0, StreamWrite = 0, DataWrite = 0, SharedWrite = 0;
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  const uint32_t NoWord = 0xffffffff;
  Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(4))
      .stub("::VEM:GetCtrlStreamSize", uint32_t(16))
      .stub("::VEM:GetCtrlStreamBase", Stream.data())
      .stub("::VEM:GetPreGeneratedStream", Pre.data())
      .stub("::VEM:GetDSUDataSegmentBase", Data.data())
      .stub("::VEM:GetDSUDataOffset", uint32_t(3))
      .stub("::VEM:GetDSUDataSize", uint32_t(2))
      .stub("::VEM:GetOriginalSharedRegsFor", Original.data())
      .stub("::VEM:GetOriginalDSUDataAddress", Original.data())
      .stub("::VEM:GetSharedRegsBase", Shared.data())
      .stub("::VEM:GetChildSharedSize", uint32_t(0))
      .stub("::VEM:GetChildDSUSharedOffset", uint32_t(0))
      .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
      .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
      .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
      .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
      .stub("::VEM:GetLowPart", uint32_t(0))
      .stub("::VEM:GetHighPart", uint32_t(0))
      .stub("::VEM:GetWGConstSharedOffset", NoWord);
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok()) << J.preparedText();

  // Words: the image itself, data type, order, array size, samples, pack
  // format.
  std::array<uint32_t, 6> ArrayImage{0, 0x10d2, 0x10b5, 7, 1, 0x2a0033};
  std::array<uint32_t, 6> PlainImage{0, 0x10de, 0x10b0, 0, 1, 0x1b0022};
  NdrangeRecord Nd{};
  for (unsigned D = 0; D < 3; ++D)
    Nd.globalSize[D] = Nd.localSize[D] = Nd.nonUniformLocalSize[D] = Nd.numWGs[D] = 1;
  void *Queue = nullptr;
  NdrangeRecord *NdPtr = &Nd;
  uint32_t *ArrayPtr = ArrayImage.data(), *PlainPtr = PlainImage.data();
  const uint32_t Flags = 0, KernelId = 1;
  EXPECT_EQ(
      J.call<int32_t>("::VEM:KernelEnqueue", Queue, Flags, NdPtr, KernelId, ArrayPtr, PlainPtr), 0);

  const struct {
    unsigned word;
    uint32_t value;
  } Expected[] = {
      {0, 0xdeadbeef}, {1, 0x10d2},      {2, 0x10b5},      {3, 7},
      {4, 0xdeadbeef}, {5, 0x2a0033},    {8, 0xdeadbeef},  {9, 0x10de},
      {10, 0x10b0},    {11, 0xdeadbeef}, {12, 0xdeadbeef}, {13, 0x1b0022},
  };
  for (const auto &E : Expected)
    EXPECT_EQ(Shared[E.word], E.value) << "word " << E.word;
}

} // namespace
