// An enqueue_kernel call lowered by the pass and run on the host: the range
// the child is launched with is completed from the sizes the parent gave,
// whether its copy holds the whole record or only the words read, and
// whether the parent passes its range or builds it in a temporary.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

using namespace llvm;
using namespace pxc;

namespace {

// Compiles IR parents that enqueue a child block, runs them on the host and checks the words the
// child would be launched with. The pass pipeline named in the JIT options lowers the enqueue
// calls, and the device queries the lowered code makes are stubbed to answer with host arrays and
// counters. A call to a parent therefore leaves its control-stream record and shared registers in
// plain memory, where they are compared with values worked out here from the global and local
// sizes. The enqueue code advances the write offsets, so they must be reset before each further
// call on the same compiled module.
constexpr char ParentIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%lit = type <{ i32, i32, i8 addrspace(4)*, i32 }>
%queue = type opaque

declare i32 @__enqueue_kernel_basic(%queue*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)

define internal void @block(i8 addrspace(4)* %b) {
  ret void
}

define spir_kernel void @block_kernel(i8 addrspace(4)* %b) {
  call void @block(i8 addrspace(4)* %b)
  ret void
}

define i32 @parent(%struct.ndrange_t* %nd, i32 %v) {
  %literal = alloca %lit
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i32 %v, i32* %f3
  %generic = addrspacecast %lit* %literal to i8 addrspace(4)*
  %r = call i32 @__enqueue_kernel_basic(%queue* null, i32 0, %struct.ndrange_t* %nd, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @block_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %generic)
  ret i32 %r
}

; The range built in the parent, as the range functions leave it, and
; passed through a by-value temporary.
define i32 @parent_local(i32 %items, i32 %group, i32 %v) {
  %literal = alloca %lit
  %range = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i32 %v, i32* %f3
  %generic = addrspacecast %lit* %literal to i8 addrspace(4)*
  store %struct.ndrange_t { [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], i32 0, i32 0 }, %struct.ndrange_t* %range
  %global = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 0, i32 0
  store i32 %items, i32* %global
  %local = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 1, i32 0
  store i32 %group, i32* %local
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %range to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  %r = call i32 @__enqueue_kernel_basic(%queue* null, i32 0, %struct.ndrange_t* %tmp, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @block_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %generic)
  ret i32 %r
}

declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Mirrors %struct.ndrange_t word for word, since the compiled parent reads it through a plain
// pointer: eight arrays of three words and two single words, 26 words or 104 bytes, the length
// that parent_local copies. A field added or moved here must change in the IR types too.
struct NdrangeWords {
  uint32_t globalSize[3], localSize[3], globalOffset[3], nonUniformLocalSize[3], numWGs[3],
      workGroupOffset[3], enqueuedNumWorkGroups[3], enqueuedLocalWorkSize[3], cdmSlotSize,
      nonUniform;
};

TEST(EnqueueLowering, CompletesTheChildRange) {
  // Groups is the item count divided by the group size, rounded up, and Partial is what the last
  // group holds. 10 items in groups of 4 make groups of 4, 4 and 2; 8 items make two full groups,
  // and Partial is then not looked at.
  const struct {
    uint32_t Items, Group;
    uint32_t Groups, Partial, NonUniform;
  } Cases[] = {{10, 4, 3, 2, 1}, {8, 4, 2, 1, 0}};
  const char *const Pipelines[] = {"lower-indirect-calls",
                                   "lower-indirect-calls,narrow-range-copies"};
  // Filled by the first pipeline and compared by the second. The key is the item count alone,
  // which is enough while the cases differ in it; two cases with equal Items and different Group
  // would need a wider key.
  std::map<uint32_t,
           std::tuple<std::array<uint32_t, 32>, std::array<uint32_t, 32>, std::array<uint32_t, 32>>>
      LaunchedByCase;
  for (const char *Pipeline : Pipelines)
    for (const auto &C : Cases) {
      SCOPED_TRACE(testing::Message()
                   << Pipeline << ": " << C.Items << " items in groups of " << C.Group);
      LLVMContext Ctx;
      std::unique_ptr<Module> M = jit::parseModule(Ctx, ParentIR);
      ASSERT_TRUE(M);
      jit::retargetToZYT64(*M);

      // Zeroed anew for each run, so words that the enqueue code leaves alone are equal in both
      // pipelines' results. The stubs below hold the addresses of these arrays, which ties the
      // compiled module to this iteration.
      std::array<uint32_t, 32> Stream{}, Pre{}, Data{}, Shared{}, Original{};
      // Every word of the pre-generated stream has a value of its own, so a word taken from the
      // wrong position shows up as well as one not taken at all.
      for (unsigned I = 0; I < 32; ++I)
        Pre[I] = 0xa000 + I;
      // The stream starts with two words in use, so a record written at the base of the buffer
      // instead of at the reserved offset would fail the checks.
      uint32_t StreamRead = 0, StreamWrite = 2, DataWrite = 0, SharedWrite = 0;
      // The answer for both the argument and the work-group constant offsets. It gives this test
      // no positions in Shared to check one by one, so Shared takes part just in the comparison
      // between pipelines.
      const uint32_t NoWord = 0xffffffff;
      jit::JitOptions Options;
      Options.runBuiltinsWriter = false;
      Options.pipeline = Pipeline;
      // Base queries answer with host arrays and write-offset queries with the addresses of the
      // counters above, which the enqueue code updates in place. The low and high address parts
      // are fixed numbers, because the halves of a real host address would differ from run to run.
      Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(4))
          .stub("::VEM:GetCtrlStreamSize", uint32_t(18))
          .stub("::VEM:GetCtrlStreamBase", Stream.data())
          .stub("::VEM:GetPreGeneratedStream", Pre.data())
          .stub("::VEM:GetDSUDataSegmentBase", Data.data())
          .stub("::VEM:GetDSUDataOffset", uint32_t(3))
          .stub("::VEM:GetDSUDataSize", uint32_t(2))
          .stub("::VEM:GetOriginalSharedRegsFor", Original.data())
          .stub("::VEM:GetOriginalDSUDataAddress", Original.data())
          .stub("::VEM:GetSharedRegsBase", Shared.data())
          .stub("::VEM:GetChildSharedSize", uint32_t(2))
          .stub("::VEM:GetChildDSUSharedOffset", uint32_t(0))
          .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
          .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
          .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
          .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
          .stub("::VEM:GetLowPart", uint32_t(0x100))
          .stub("::VEM:GetHighPart", uint32_t(0))
          .stub("::VEM:GetArgSharedOffset", NoWord)
          .stub("::VEM:GetWGConstSharedOffset", NoWord);
      jit::JitModule J(*M, Options);
      ASSERT_TRUE(J.ok()) << J.preparedText();

      // Offsets, and words the completion computes or never reads, hold
      // values of their own: a copy that dropped a word read first would
      // launch from whatever its stack slot held.
      NdrangeWords Nd{};
      for (unsigned D = 0; D < 3; ++D) {
        Nd.globalSize[D] = Nd.localSize[D] = 1;
        Nd.globalOffset[D] = 3 + 2 * D;
        Nd.nonUniformLocalSize[D] = 0x58000 + D;
        Nd.numWGs[D] = 0x59000 + D;
        Nd.workGroupOffset[D] = 0x5a000 + D;
        Nd.enqueuedNumWorkGroups[D] = 0x5b000 + D;
        Nd.enqueuedLocalWorkSize[D] = 0x5c000 + D;
      }
      // With this, nonUniform is the one word still 0 from the initializer. The flag expected for
      // 10 items in groups of 4 must therefore come from the completion, not from the parent's
      // record.
      Nd.cdmSlotSize = 0x5d000;
      // These two must follow the loop, which sets the sizes to 1 in every dimension.
      Nd.globalSize[0] = C.Items;
      Nd.localSize[0] = C.Group;
      const NdrangeWords Before = Nd;
      NdrangeWords *NdPtr = &Nd;
      const uint32_t Captured = 5;
      // The child's record: its group count, and the partial group in the
      // extra word 16 when there is one.
      auto CheckRecord = [&] {
        const uint32_t *Record = Stream.data() + 2;
        // A record takes the 18 words given by the size stub and one more for a partial group: the
        // offset ends at 20 for 8 items and at 21 for 10.
        EXPECT_EQ(StreamWrite, 2u + 18u + C.NonUniform);
        // Words 11 to 13 hold the group counts less one, so the 3 groups of 10 items are stored as
        // 2.
        EXPECT_EQ(Record[11], C.Groups - 1);
        EXPECT_EQ(Record[12], 0u);
        EXPECT_EQ(Record[8] & 0x200000u, C.NonUniform ? 0x200000u : 0u);
        // The partial sizes are stored less one, with the first dimension from bit 20 up. A
        // partial group of 2 gives 1 << 20, and the other dimensions, of size 1, add 0. Without a
        // partial group, word 16 is copied from the pre-generated stream.
        EXPECT_EQ(Record[16], C.NonUniform ? (C.Partial - 1) << 20 : Pre[16]);
      };
      EXPECT_EQ(J.call<int32_t>("parent", NdPtr, Captured), 0);
      CheckRecord();
      // Every word the child is launched with is the same whichever copy
      // the parent's range went through.
      const auto Launched = std::make_tuple(Stream, Data, Shared);
      // emplace inserts nothing when the key is there, so First is false on the second pipeline,
      // and the iterator then points at the first pipeline's words.
      auto [It, First] = LaunchedByCase.emplace(C.Items, Launched);
      if (!First) {
        EXPECT_TRUE(It->second == Launched);
      }
      // The parent's own record is left as it was.
      EXPECT_EQ(std::memcmp(&Nd, &Before, sizeof Nd), 0);

      Stream.fill(0);
      // Without the reset the next record would start past the first. For 10 items that is word 21
      // or later, and 19 more words would run beyond the 32 of Stream, although the stubs claim
      // room for four children.
      StreamWrite = 2;
      DataWrite = SharedWrite = 0;
      // The second parent stores its range itself, with group counts of 1 and a flag of 0, and
      // passes a copy made by memcpy. The record must come out the same, so the lowering has to
      // complete the sizes rather than trust those words. Only Stream is checked, so Data and
      // Shared are not cleared.
      EXPECT_EQ(J.call<int32_t>("parent_local", C.Items, C.Group, Captured), 0);
      CheckRecord();
    }
}

// One parent per range function shape, each taking its offsets, sizes and
// group sizes from host arrays. The child's work-group constants land at
// their own numbers in its shared registers.
constexpr char ShapesIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%lit = type <{ i32, i32, i8 addrspace(4)*, i32 }>
%lit2 = type <{ i32, i32, i8 addrspace(4)*, i32, i32 }>
%queue = type opaque

declare i32 @__enqueue_kernel_basic(%queue*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)
declare void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t), i64)
declare void @_Z10ndrange_1Dmm(%struct.ndrange_t* sret(%struct.ndrange_t), i64, i64)
declare void @_Z10ndrange_1Dmmm(%struct.ndrange_t* sret(%struct.ndrange_t), i64, i64, i64)
declare void @_Z10ndrange_2DPU9CLprivateKm(%struct.ndrange_t* sret(%struct.ndrange_t), i64*)
declare void @_Z10ndrange_2DPU9CLprivateKmS1_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*)
declare void @_Z10ndrange_2DPU9CLprivateKmS1_S1_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*, i64*)
declare void @_Z10ndrange_3DPU9CLprivateKm(%struct.ndrange_t* sret(%struct.ndrange_t), i64*)
declare void @_Z10ndrange_3DPU9CLprivateKmS1_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*)
declare void @_Z10ndrange_3DPU9CLprivateKmS1_S1_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*, i64*)

define i32 @"::VEM:GetWGConstSharedOffset"(i32 %id, i32 %which) {
  ret i32 %which
}

define internal void @block(i8 addrspace(4)* %b) {
  ret void
}

define spir_kernel void @block_kernel(i8 addrspace(4)* %b) {
  call void @block(i8 addrspace(4)* %b)
  ret void
}

define internal i32 @enqueue(%struct.ndrange_t* %range) alwaysinline {
  %literal = alloca %lit
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i32 5, i32* %f3
  %generic = addrspacecast %lit* %literal to i8 addrspace(4)*
  %r = call i32 @__enqueue_kernel_basic(%queue* null, i32 0, %struct.ndrange_t* %range, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @block_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %generic)
  ret i32 %r
}

; Two enqueues of a second child, of constant ranges that differ in the
; global size alone.
define internal void @block2(i8 addrspace(4)* %b) {
  %p = addrspacecast i8 addrspace(4)* %b to i8*
  ret void
}

define spir_kernel void @block2_kernel(i8 addrspace(4)* %b) {
  call void @block2(i8 addrspace(4)* %b)
  ret void
}

define internal i32 @enqueue2(%struct.ndrange_t* %range) alwaysinline {
  %literal = alloca %lit2
  %f3 = getelementptr inbounds %lit2, %lit2* %literal, i32 0, i32 3
  store i32 5, i32* %f3
  %f4 = getelementptr inbounds %lit2, %lit2* %literal, i32 0, i32 4
  store i32 6, i32* %f4
  %generic = addrspacecast %lit2* %literal to i8 addrspace(4)*
  %r = call i32 @__enqueue_kernel_basic(%queue* null, i32 0, %struct.ndrange_t* %range, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @block2_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %generic)
  ret i32 %r
}

define i32 @constant_uneven(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_1Dmm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64 10, i64 4)
  %r = call i32 @enqueue2(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @constant_even(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_1Dmm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64 8, i64 4)
  %r = call i32 @enqueue2(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_1D(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  %g = load i64, i64* %global
  call void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64 %g)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_1D_local(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  %g = load i64, i64* %global
  %l = load i64, i64* %local
  call void @_Z10ndrange_1Dmm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64 %g, i64 %l)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_1D_offset(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  %o = load i64, i64* %offset
  %g = load i64, i64* %global
  %l = load i64, i64* %local
  call void @_Z10ndrange_1Dmmm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64 %o, i64 %g, i64 %l)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_2D(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_2DPU9CLprivateKm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %global)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_2D_local(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_2DPU9CLprivateKmS1_(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %global, i64* %local)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_2D_offset(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_2DPU9CLprivateKmS1_S1_(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %offset, i64* %global, i64* %local)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_3D(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_3DPU9CLprivateKm(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %global)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_3D_local(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_3DPU9CLprivateKmS1_(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %global, i64* %local)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

define i32 @range_3D_offset(i64* %offset, i64* %global, i64* %local) {
  %range = alloca %struct.ndrange_t
  call void @_Z10ndrange_3DPU9CLprivateKmS1_S1_(%struct.ndrange_t* sret(%struct.ndrange_t) %range, i64* %offset, i64* %global, i64* %local)
  %r = call i32 @enqueue(%struct.ndrange_t* %range)
  ret i32 %r
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// The text of the definition of Function in the module text Text, empty
// when there is none.
std::string definitionOf(const std::string &Text, const std::string &Function) {
  // The opening parenthesis keeps range_1D from matching range_1D_local. The first mention in the
  // text is taken and the nearest "define" before it, so Function must not be called by a function
  // printed earlier, or the caller's body would be returned. No other function calls the parents
  // looked up here.
  size_t Begin = Text.find("@" + Function + "(");
  Begin = Begin == std::string::npos ? Text.npos : Text.rfind("\ndefine ", Begin);
  if (Begin == std::string::npos)
    return {};
  // A closing brace alone on its line ends a definition. The text returned stops before that
  // brace, or runs to the end of the module when there is none.
  size_t End = Text.find("\n}\n", Begin);
  return Text.substr(Begin, End == std::string::npos ? End : End - Begin);
}

// Every range function shape launches the child with the sizes it was
// given, 1 (sizes) and 0 (offsets) for the rest, and the group counts,
// partial groups and flag worked out from them: in the control-stream
// record and in the work-group constants.
TEST(EnqueueLowering, CompletesEveryRangeShape) {
  const struct {
    const char *Parent;
    // The number of dimensions read from the caller's arrays. 0 marks the constant ranges, which
    // read none of them.
    unsigned Dims;
    bool Local, Offset;
  } Shapes[] = {
      {"range_1D", 1, false, false},
      {"range_1D_local", 1, true, false},
      {"range_1D_offset", 1, true, true},
      {"range_2D", 2, false, false},
      {"range_2D_local", 2, true, false},
      {"range_2D_offset", 2, true, true},
      {"range_3D", 3, false, false},
      {"range_3D_local", 3, true, false},
      {"range_3D_offset", 3, true, true},
      // Constant ranges of 10 and 8 items in groups of 4, whatever the
      // arrays hold: one enqueuer whose words but the first agree.
      {"constant_uneven", 0, false, false},
      {"constant_even", 0, false, false},
  };
  // Uneven in the first and last dimension, even in the second; uneven in
  // the last alone; even in every dimension.
  const struct {
    // A shape sees as many dimensions as it has: {12, 9, 5} in groups of {4, 3, 2} is uniform for
    // the 1D and 2D shapes and non-uniform for the 3D shapes that take a local size.
    uint64_t Global[3], Local[3];
  } Sizes[] = {{{10, 14, 5}, {4, 7, 2}}, {{12, 9, 5}, {4, 3, 2}}, {{12, 9, 6}, {4, 3, 2}}};
  uint64_t Offsets[3] = {3, 5, 9};
  // The IR makes its enqueue calls in two alwaysinline helpers. Inlining first, as the last
  // pipeline does, turns these into nine enqueues of one child and two of the other; without it
  // each child would have a single enqueue call, with nothing to agree on.
  const char *const Pipelines[] = {
      "lower-indirect-calls",
      "lower-indirect-calls,narrow-range-copies,function(promote-enqueue-records)",
      // Nine enqueues of one enqueuer: the flag word they agree on moves
      // into the enqueue code; of the constant ranges' enqueuer, every word
      // but the global size does.
      "always-inline,lower-indirect-calls,narrow-range-copies,function(promote-enqueue-records),"
      "fold-agreed-range-words"};
  for (const char *Pipeline : Pipelines) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = jit::parseModule(Ctx, ShapesIR);
    ASSERT_TRUE(M);
    jit::retargetToZYT64(*M);

    // Must exceed 20, the highest work-group constant checked below. Two children of 24 words also
    // fit in the 64 of Shared.
    constexpr unsigned SharedSize = 24;
    std::array<uint32_t, 64> Stream{}, Pre{}, Data{}, Shared{}, Original{};
    for (unsigned I = 0; I < Pre.size(); ++I)
      Pre[I] = 0xa000 + I;
    uint32_t StreamRead = 0, StreamWrite = 0, DataWrite = 0, SharedWrite = 0;
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    Options.pipeline = Pipeline;
    // GetWGConstSharedOffset has no stub here, because the IR defines it to return the constant's
    // own number. A stub's fixed answer would put all the constants in one place.
    Options.stub("::VEM:GetMaxNumChildKernels", uint32_t(2))
        .stub("::VEM:GetCtrlStreamSize", uint32_t(18))
        .stub("::VEM:GetCtrlStreamBase", Stream.data())
        .stub("::VEM:GetPreGeneratedStream", Pre.data())
        .stub("::VEM:GetDSUDataSegmentBase", Data.data())
        .stub("::VEM:GetDSUDataOffset", uint32_t(3))
        .stub("::VEM:GetDSUDataSize", uint32_t(2))
        .stub("::VEM:GetOriginalSharedRegsFor", Original.data())
        .stub("::VEM:GetOriginalDSUDataAddress", Original.data())
        .stub("::VEM:GetSharedRegsBase", Shared.data())
        .stub("::VEM:GetChildSharedSize", SharedSize)
        .stub("::VEM:GetChildDSUSharedOffset", uint32_t(0))
        .stub("::VEM:GetCtrlStreamCBUFReadOffset", &StreamRead)
        .stub("::VEM:GetCtrlStreamCBUFWriteOffset", &StreamWrite)
        .stub("::VEM:GetDSUDataCBUFWriteOffset", &DataWrite)
        .stub("::VEM:GetSharedRegsCBUFWriteOffset", &SharedWrite)
        .stub("::VEM:GetLowPart", uint32_t(0x100))
        .stub("::VEM:GetHighPart", uint32_t(0))
        .stub("::VEM:GetArgSharedOffset", uint32_t(0xffffffff));
    jit::JitModule J(*M, Options);
    ASSERT_TRUE(J.ok()) << J.preparedText();
    if (std::strstr(Pipeline, "fold-agreed-range-words")) {
      // No enqueue stores the flag word any more, nor a constant range
      // its local size: the enqueue code does.
      for (const auto &Shape : Shapes) {
        std::string Body = definitionOf(J.preparedText(), Shape.Parent);
        // An empty body would pass the searches below without proving anything.
        ASSERT_FALSE(Body.empty()) << Shape.Parent;
        // Field 9 of the range is its nonUniform word. The newline makes it the last index of the
        // address computation, so longer index lists that merely contain these numbers do not
        // match.
        EXPECT_EQ(Body.find("i32 0, i32 9\n"), std::string::npos) << Body;
        if (Shape.Dims == 0) {
          // Field 1, element 0 is the first local size. It is 4 in both constant ranges, while the
          // nine other enqueues differ in it and must keep storing it.
          EXPECT_EQ(Body.find("i32 0, i32 1, i32 0\n"), std::string::npos) << Body;
        }
      }
    }

    for (const auto &Shape : Shapes)
      for (const auto &Size : Sizes) {
        SCOPED_TRACE(testing::Message()
                     << Pipeline << ": " << Shape.Parent << " of " << Size.Global[0] << "x"
                     << Size.Global[1] << "x" << Size.Global[2]);
        uint32_t Global[3], Local[3], Offset[3], Groups[3], Partial[3];
        bool NonUniform = false;
        const bool Constant = Shape.Dims == 0;
        for (unsigned D = 0; D < 3; ++D) {
          Global[D] = D < Shape.Dims ? Size.Global[D] : 1;
          Local[D] = D < Shape.Dims && Shape.Local ? Size.Local[D] : 1;
          // The expected sizes are the same for all three entries of Sizes, so a constant range
          // that picked up anything from the arrays would fail.
          if (Constant && D == 0) {
            Global[D] = std::strcmp(Shape.Parent, "constant_even") ? 10 : 8;
            Local[D] = 4;
          }
          Offset[D] = D < Shape.Dims && Shape.Offset ? Offsets[D] : 0;
          // Division rounded up: 10 items in groups of 4 give 13 / 4 = 3.
          Groups[D] = (Global[D] + Local[D] - 1) / Local[D];
          // A dimension that divides evenly counts as 1, not as its local size. {10, 14, 5} in
          // groups of {4, 7, 2} gives {2, 1, 1}.
          Partial[D] = Global[D] % Local[D] ? Global[D] % Local[D] : 1;
          NonUniform |= Global[D] % Local[D] != 0;
        }
        Stream.fill(0);
        Shared.fill(0);
        // One compiled module serves all shapes and sizes, and its buffers have room for two
        // children. With the reader fixed at 0, offsets left to grow would soon have reservations
        // refused. Starting at 0 also makes an index into Stream or Shared the word number itself.
        StreamWrite = DataWrite = SharedWrite = 0;
        uint64_t GlobalIn[3], LocalIn[3];
        std::copy(Size.Global, Size.Global + 3, GlobalIn);
        std::copy(Size.Local, Size.Local + 3, LocalIn);
        uint64_t *OffsetPtr = Offsets, *GlobalPtr = GlobalIn, *LocalPtr = LocalIn;
        EXPECT_EQ(J.call<int32_t>(Shape.Parent, OffsetPtr, GlobalPtr, LocalPtr), 0);

        // Three sizes less one, in fields starting at bits 20, 10 and 0: {4, 7, 2} packs to
        // 0x300000 | 0x1800 | 1 = 0x301801. Each size must be at least 1, and at most 1024 for the
        // two lower fields to stay apart.
        auto Packed = [](const uint32_t *S) {
          return ((S[0] - 1) << 20) | ((S[1] - 1) << 10) | (S[2] - 1);
        };
        EXPECT_EQ(StreamWrite, 18u + NonUniform);
        for (unsigned D = 0; D < 3; ++D)
          EXPECT_EQ(Stream[11 + D], Groups[D] - 1) << D;
        EXPECT_EQ(Stream[8] & 0x200000u, NonUniform ? 0x200000u : 0u);
        EXPECT_EQ(Stream[15], Packed(Local));
        // Word 15 above holds the full group size in either case. For {10, 14, 5} in groups of {4,
        // 7, 2} this word is 0x100000, as the partial sizes of 1 pack to 0.
        EXPECT_EQ(Stream[16], NonUniform ? Packed(Partial) : Pre[16]);

        uint32_t Product = Local[0] * Local[1] * Local[2];
        for (unsigned D = 0; D < 3; ++D) {
          EXPECT_EQ(Shared[1 + D], Global[D]) << D;
          EXPECT_EQ(Shared[4 + D], Local[D]) << D;
          // In a uniform range the last group is a full one. Once any dimension is uneven, all
          // three words come from Partial, so the even second dimension of {10, 14, 5} reads 1
          // rather than 7.
          EXPECT_EQ(Shared[7 + D], NonUniform ? Partial[D] : Local[D]) << D;
          EXPECT_EQ(Shared[10 + D], Groups[D]) << D;
          EXPECT_EQ(Shared[16 + D], Offset[D]) << D;
        }
        // The largest group here is 4x7x2, or 56 items, so both words are 0 throughout. The two
        // formulas differ at their edge: 128 items would give 1 and 0, and 129 would give 1 and 1.
        EXPECT_EQ(Shared[19], Product / 128);
        EXPECT_EQ(Shared[20], Product > 128 ? 1u : 0u);
      }
  }
}

} // namespace
