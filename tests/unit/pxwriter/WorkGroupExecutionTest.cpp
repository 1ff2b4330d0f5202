//===- WorkGroupExecutionTest.cpp - Work-groups of written kernels --------===//
//
// Kernels that exchange values through local memory across a barrier, run
// in the stand-in as a whole work-group, phase by phase between barriers.
// Each work-item gets its local id, the kernel its arguments from the
// record's descriptors; the buffer they write is compared with values
// computed here.

#include "RecordExecution.h"
#include "WriterExecution.h"
#include "WriterPassRun.h"

#include "compute_program.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pxc;

namespace {

constexpr uint64_t OutAddress = 0x2000000000ull;
constexpr uint32_t ArgumentKind = 2, ArgumentBank = 0;
constexpr uint32_t LocalIdKind = 11, LocalIdBank = 0;
constexpr uint32_t InputBank = 1;
constexpr uint32_t LargeGroupSlot = 20;
constexpr uint32_t LocalSizeSlot = 4;

// Runs kernel @k of IR over Size work-items with local ids 0..Size-1; its
// first argument is a global buffer of Size words (returned), its second,
// when it has one, a __local buffer of LocalBytes bytes.
std::vector<uint32_t> runGroup(const std::string &IR, uint32_t Size, uint32_t LocalBytes,
                               std::string &Problem) {
  test::WriterPassRun R(IR);
  const ComputeKernel *Written = test::writeOneKernel(R, Problem);
  if (!Written)
    return {};
  const ComputeKernel &K = *Written;
  std::vector<uint32_t> Out(Size, 0xDEADBEEFu);
  test::WorkGroup G(KLDStandInCreateGroup(K.insts, Size));
  KLDStandInWorkItem *First = KLDStandInGroupWorkItem(G.get(), 0);
  if (KLDStandInMapGlobal(First, OutAddress, Out.data(), Out.size() * 4) != 0) {
    Problem = "the output cannot be mapped";
    return {};
  }
  const InputRangeGroup &Inputs = K.inputRangeGroups[InputBank];
  for (uint32_t I = 0; I < Size; ++I) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G.get(), I);
    const KernelArgInfo &Buffer = K.args[0];
    test::setSlot(W, ArgumentKind, ArgumentBank, Buffer.regNumber * 4, uint32_t(OutAddress));
    test::setSlot(W, ArgumentKind, ArgumentBank, Buffer.regNumber * 4 + 1,
                  uint32_t(OutAddress >> 32));
    if (K.argCount > 1 && K.args[1].isUsed)
      test::setSlot(W, ArgumentKind, ArgumentBank, K.args[1].regNumber * 4, LocalBytes);
    if (K.workItemSlots[0] >= 0)
      test::setSlot(W, LocalIdKind, LocalIdBank, uint32_t(K.workItemSlots[0]), I);
    // A group of at most 128 work-items, Size x 1 x 1.
    if (Inputs.ranges && Inputs.rangeCount > LargeGroupSlot) {
      test::setSlot(W, ArgumentKind, InputBank, Inputs.ranges[2 * LargeGroupSlot], 0);
      const uint32_t LocalSize[3] = {Size, 1, 1};
      for (uint32_t D = 0; D < 3; ++D)
        test::setSlot(W, ArgumentKind, InputBank, Inputs.ranges[2 * (LocalSizeSlot + D)],
                      LocalSize[D]);
    }
  }
  int Status = KLDStandInRunGroup(G.get(), 100000);
  if (Status != KLD_STANDIN_FINISHED) {
    Problem = std::string("the group did not finish: ") + KLDStandInGroupRunMessage(G.get()) +
              "\n" + R.listing();
    return {};
  }
  return Out;
}

// Work-item i writes 10 i into local memory, waits, and reads what item
// 3 - i wrote.
const char *const Exchange = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare void @_Z7barrierj(i32)
$LOCAL
define spir_kernel void @k(i32 addrspace(1)* %out$ARG) $SIZE {
  %id = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %v = mul i32 %id, 10
  %p = getelementptr i32, i32 addrspace(3)* $BUF, i32 %id
  store i32 %v, i32 addrspace(3)* %p
  call void @_Z7barrierj(i32 1)
  %n = sub i32 3, %id
  %q = getelementptr i32, i32 addrspace(3)* $BUF, i32 %n
  %w = load i32, i32 addrspace(3)* %q
  %o = getelementptr i32, i32 addrspace(1)* %out, i32 %id
  store i32 %w, i32 addrspace(1)* %o
  ret void
}
!0 = !{i32 4, i32 1, i32 1}
!opencl.ocl.version = !{!1}
!1 = !{i32 2, i32 0}
)";

std::string substituteAll(std::string Text, const std::string &From, const std::string &To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// The same exchange with the partner computed from the enqueued local
// size: an immediate with a required size, the work-item's input without.
TEST(WorkGroupExecution, ExchangeWithTheLocalSizeQuery) {
  const char *Sizes[] = {"!reqd_work_group_size !0", ""};
  for (const char *Size : Sizes) {
    SCOPED_TRACE(Size);
    std::string IR = substituteAll(Exchange, "$LOCAL", "");
    IR = substituteAll(IR, "$ARG", ", i32 addrspace(3)* %scratch");
    IR = substituteAll(IR, "$BUF", "%scratch");
    IR = substituteAll(IR, "$SIZE", Size);
    IR = substituteAll(IR, "  %n = sub i32 3, %id\n",
                       "  %size = call i32 @\"::VEM:GetEnqueuedLocalSize\"(i32 0)\n"
                       "  %last = sub i32 %size, 1\n"
                       "  %n = sub i32 %last, %id\n");
    IR = substituteAll(IR, "declare void @_Z7barrierj(i32)\n",
                       "declare void @_Z7barrierj(i32)\n"
                       "declare i32 @\"::VEM:GetEnqueuedLocalSize\"(i32) readnone\n");
    ASSERT_NE(IR.find("GetEnqueuedLocalSize\"(i32 0)"), std::string::npos);
    std::string Problem;
    std::vector<uint32_t> Out = runGroup(IR, 4, 16, Problem);
    ASSERT_TRUE(Problem.empty()) << Problem;
    for (uint32_t I = 0; I < 4; ++I)
      EXPECT_EQ(Out[I], (3 - I) * 10) << "work-item " << I;
  }
}

TEST(WorkGroupExecution, LocalExchangesAcrossABarrier) {
  struct Case {
    const char *What;
    const char *Local, *Argument, *Buffer, *Size;
  };
  const Case Cases[] = {
      {"__local argument, required size", "", ", i32 addrspace(3)* %scratch", "%scratch",
       "!reqd_work_group_size !0"},
      {"__local argument, unknown size", "", ", i32 addrspace(3)* %scratch", "%scratch", ""},
      {"local variable, required size",
       "@lv = internal addrspace(3) global [4 x i32] undef, align 4", "",
       "getelementptr ([4 x i32], [4 x i32] addrspace(3)* @lv, i32 0, i32 0)",
       "!reqd_work_group_size !0"},
      {"local variable, unknown size",
       "@lv = internal addrspace(3) global [4 x i32] undef, align 4", "",
       "getelementptr ([4 x i32], [4 x i32] addrspace(3)* @lv, i32 0, i32 0)", ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    std::string IR = substituteAll(Exchange, "$LOCAL", C.Local);
    IR = substituteAll(IR, "$ARG", C.Argument);
    IR = substituteAll(IR, "$BUF", C.Buffer);
    IR = substituteAll(IR, "$SIZE", C.Size);
    std::string Problem;
    std::vector<uint32_t> Out = runGroup(IR, 4, 16, Problem);
    ASSERT_TRUE(Problem.empty()) << Problem;
    for (uint32_t I = 0; I < 4; ++I)
      EXPECT_EQ(Out[I], (3 - I) * 10) << "work-item " << I;
  }
}

// A group whose work-items do not all meet a barrier is refused by the
// stand-in, not run on with stale local memory.
TEST(WorkGroupExecution, DivergentBarrierIsAFault) {
  const std::string IR = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare void @_Z7barrierj(i32)
define spir_kernel void @k(i32 addrspace(1)* %out) !reqd_work_group_size !0 {
  %id = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %odd = and i32 %id, 1
  %c = icmp eq i32 %odd, 0
  br i1 %c, label %wait, label %done
wait:
  call void @_Z7barrierj(i32 1)
  br label %done
done:
  ret void
}
!0 = !{i32 2, i32 1, i32 1}
!opencl.ocl.version = !{!1}
!1 = !{i32 2, i32 0}
)";
  std::string Problem;
  runGroup(IR, 2, 0, Problem);
  EXPECT_NE(Problem.find("wait at a barrier"), std::string::npos) << Problem;
}

} // namespace

namespace {

// The kernel's private stack starts after its private module variables,
// counted in words: a private array and a written private variable of the
// module keep apart.
TEST(WorkGroupExecution, PrivateStackStartsAfterPrivateVariables) {
  const char *IR = R"(
target triple = "zyt64"
@in = addrspace(1) global [4 x i32] zeroinitializer, align 4
@out = addrspace(1) global [4 x i32] zeroinitializer, align 4
@table = internal global [4 x i32] [i32 100, i32 200, i32 300, i32 400], align 4
define spir_kernel void @k() {
entry:
  %arr = alloca [4 x i32], align 4
  br label %fill
fill:
  %i = phi i32 [ 0, %entry ], [ %i1, %fill ]
  %pi = getelementptr [4 x i32], [4 x i32] addrspace(1)* @in, i32 0, i32 %i
  %v = load i32, i32 addrspace(1)* %pi
  %pa = getelementptr [4 x i32], [4 x i32]* %arr, i32 0, i32 %i
  store i32 %v, i32* %pa
  %pt = getelementptr [4 x i32], [4 x i32]* @table, i32 0, i32 %i
  %t = load i32, i32* %pt
  %t1 = add i32 %t, %v
  store i32 %t1, i32* %pt
  %i1 = add i32 %i, 1
  %more = icmp ult i32 %i1, 4
  br i1 %more, label %fill, label %read
read:
  %j = phi i32 [ 0, %fill ], [ %j1, %read ]
  %n = sub i32 3, %j
  %pb = getelementptr [4 x i32], [4 x i32]* %arr, i32 0, i32 %n
  %a = load i32, i32* %pb
  %pu = getelementptr [4 x i32], [4 x i32]* @table, i32 0, i32 %j
  %u = load i32, i32* %pu
  %s = add i32 %a, %u
  %po = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 %j
  store i32 %s, i32 addrspace(1)* %po
  %j1 = add i32 %j, 1
  %again = icmp ult i32 %j1, 4
  br i1 %again, label %read, label %done
done:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";
  test::ExecutionOutcome Out =
      test::WriterExecution::run(IR, {{"in", test::bytesOf<uint32_t>({1, 2, 3, 4})}});
  ASSERT_TRUE(Out.Ran) << Out.Problem;
  EXPECT_TRUE(Out.Difference.empty()) << Out.Difference;
}

} // namespace
