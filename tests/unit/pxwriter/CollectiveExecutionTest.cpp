//===- CollectiveExecutionTest.cpp - Work-group functions, run -----------===//
//
// Sequences of work-group functions (integer reductions, broadcast, any and
// all) run as a whole work-group in the stand-in, phase by phase between
// barriers; every work-item's results are compared with values computed
// here. Consecutive functions work in alternate halves of the kernel's
// buffer, so a sequence also shows a function writing a half the one
// before still reads.
//
//===----------------------------------------------------------------------===//

#include "RecordExecution.h"
#include "WriterExecution.h"
#include "WriterPassRun.h"

#include "compute_program.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace pxc;

namespace {

// The address lies above 4 GiB, so its upper half is not zero (0x20) and a kernel that dropped it
// would miss the mapped buffer.
constexpr uint64_t CollectiveOutAddress = 0x2000000000ull;
// This must agree with the multiplier 7 in the kernel's %base and with the number of entries in
// Expected.
constexpr uint32_t CollectiveResults = 7;

// Each work-item's value: mixed signs, a repeated maximum.
int32_t collectiveValue(uint32_t Id) { return int32_t(Id * 37 % 101) - 50; }

// %v repeats the formula of collectiveValue, so the two must change together. $SIZE and $X are
// filled in before parsing. The broadcast takes its value from work-item 3, so a group needs at
// least four items. %sum2 reduces the result of the any, which makes one work-group function
// depend on another.
const char *const CollectiveKernel = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @_Z21work_group_reduce_addi(i32)
declare i32 @_Z21work_group_reduce_maxj(i32)
declare i32 @_Z21work_group_reduce_mini(i32)
declare i32 @_Z20work_group_broadcastim(i32, i64)
declare i32 @_Z14work_group_anyi(i32)
declare i32 @_Z14work_group_alli(i32)
define spir_kernel void @k(i32 addrspace(1)* %out) $SIZE {
  %id = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %m = mul i32 %id, 37
  %r = urem i32 %m, 101
  %v = sub i32 %r, 50
  %base = mul i32 %id, 7
  %sum = call i32 @_Z21work_group_reduce_addi(i32 %v)
  %umax = call i32 @_Z21work_group_reduce_maxj(i32 %v)
  %smin = call i32 @_Z21work_group_reduce_mini(i32 %v)
  %b = call i32 @_Z20work_group_broadcastim(i32 %v, i64 3)
  %is5 = icmp eq i32 %id, 5
  %p5 = zext i1 %is5 to i32
  %any = call i32 @_Z14work_group_anyi(i32 %p5)
  %neg = icmp slt i32 %v, 60
  %pn = zext i1 %neg to i32
  %all = call i32 @_Z14work_group_alli(i32 %pn)
  %sum2 = call i32 @_Z21work_group_reduce_addi(i32 %any)
  %at0 = add i32 %base, 0
  %o0 = getelementptr i32, i32 addrspace(1)* %out, i32 %at0
  store i32 %sum, i32 addrspace(1)* %o0
  %at1 = add i32 %base, 1
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 %at1
  store i32 %umax, i32 addrspace(1)* %o1
  %at2 = add i32 %base, 2
  %o2 = getelementptr i32, i32 addrspace(1)* %out, i32 %at2
  store i32 %smin, i32 addrspace(1)* %o2
  %at3 = add i32 %base, 3
  %o3 = getelementptr i32, i32 addrspace(1)* %out, i32 %at3
  store i32 %b, i32 addrspace(1)* %o3
  %at4 = add i32 %base, 4
  %o4 = getelementptr i32, i32 addrspace(1)* %out, i32 %at4
  store i32 %any, i32 addrspace(1)* %o4
  %at5 = add i32 %base, 5
  %o5 = getelementptr i32, i32 addrspace(1)* %out, i32 %at5
  store i32 %all, i32 addrspace(1)* %o5
  %at6 = add i32 %base, 6
  %o6 = getelementptr i32, i32 addrspace(1)* %out, i32 %at6
  store i32 %sum2, i32 addrspace(1)* %o6
  ret void
}
!0 = !{i32 $X, i32 1, i32 1}
!opencl.ocl.version = !{!1}
!1 = !{i32 2, i32 0}
)";

// The search resumes after the inserted text, so a replacement that contains From is not expanded
// again. From must not be empty, or the loop would not end.
std::string substituteCollective(std::string Text, const std::string &From, const std::string &To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// Returns Size rows of seven results, one row per work-item. On failure the vector is empty and
// the reason is in Problem.
std::vector<uint32_t> runCollectiveGroup(const std::string &IR, uint32_t Size,
                                         std::string &Problem) {
  test::WriterPassRun R(IR);
  const ComputeKernel *Written = test::writeOneKernel(R, Problem);
  if (!Written)
    return {};
  const ComputeKernel &K = *Written;
  // The fill differs from each expected result, so a store that never happens shows up as a
  // mismatch.
  std::vector<uint32_t> Out(Size * CollectiveResults, 0xDEADBEEFu);
  test::WorkGroup G(KLDStandInCreateGroup(K.insts, Size));
  KLDStandInWorkItem *First = KLDStandInGroupWorkItem(G.get(), 0);
  // The buffer is mapped once, through work-item 0, although each work-item stores its row there.
  KLDStandInMapGlobal(First, CollectiveOutAddress, Out.data(), Out.size() * 4);
  const InputRangeGroup &Inputs = K.inputRangeGroups[1];
  for (uint32_t I = 0; I < Size; ++I) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G.get(), I);
    const KernelArgInfo &Buffer = K.args[0];
    // The 64-bit buffer address takes two neighbouring slots, low word first: here 0, then 0x20.
    test::setSlot(W, 2, 0, Buffer.regNumber * 4, uint32_t(CollectiveOutAddress));
    test::setSlot(W, 2, 0, Buffer.regNumber * 4 + 1, uint32_t(CollectiveOutAddress >> 32));
    // A negative slot means there is no place to put the local id. The group has one dimension, so
    // the id is simply I.
    if (K.workItemSlots[0] >= 0)
      test::setSlot(W, 11, 0, uint32_t(K.workItemSlots[0]), I);
    // Value 20: the group is no larger than a hardware group.
    if (Inputs.ranges && Inputs.rangeCount > 20)
      test::setSlot(W, 2, 1, Inputs.ranges[2 * 20], 0);
    test::WriterExecution::loadConstants(W, K);
  }
  if (KLDStandInRunGroup(G.get(), 1000000) != KLD_STANDIN_FINISHED) {
    Problem = std::string("the group did not finish: ") + KLDStandInGroupRunMessage(G.get()) +
              "\n" + R.listing();
    return {};
  }
  return Out;
}

TEST(CollectiveExecution, SequencesOfWorkGroupFunctionsMatchTheirDefinitions) {
  struct Case {
    uint32_t Size;
    bool Required;
  };
  // Required cases attach the size to the kernel; the others leave it out, so the writer has to
  // cope without knowing it. The size 100 covers a group that is not a power of two.
  const Case Cases[] = {{4, true}, {64, true}, {100, true}, {64, false}, {128, false}};
  for (const Case &C : Cases) {
    SCOPED_TRACE("group of " + std::to_string(C.Size) + (C.Required ? ", required" : ""));
    std::string IR = substituteCollective(CollectiveKernel, "$SIZE",
                                          C.Required ? "!reqd_work_group_size !0" : "");
    // $X is replaced even when the size is not attached, because the metadata node stays in the
    // text and would not parse otherwise.
    IR = substituteCollective(IR, "$X", std::to_string(C.Size));
    std::string Problem;
    std::vector<uint32_t> Out = runCollectiveGroup(IR, C.Size, Problem);
    // This has to stop the test, since a failed run returns an empty vector and the slices below
    // would run past its end.
    ASSERT_EQ(Problem, "");

    // For a group of 4 the values are -50, -13, 24 and -40. The sum is -79 and the signed minimum
    // -50, but the unsigned maximum is -13, as 0xFFFFFFF3, because negative values compare as
    // large ones.
    int32_t Sum = 0, SMin = INT32_MAX;
    uint32_t UMax = 0;
    bool AllBelow = true;
    for (uint32_t I = 0; I < C.Size; ++I) {
      int32_t V = collectiveValue(I);
      Sum += V;
      SMin = std::min(SMin, V);
      UMax = std::max(UMax, uint32_t(V));
      AllBelow &= V < 60;
    }
    // Only work-item 5 passes a nonzero value to the any, so the group of 4 gets 0. The last
    // result adds that answer once per work-item: 0 for 4 items, 64 for 64.
    const uint32_t Any = C.Size > 5 ? 1 : 0;
    const std::vector<uint32_t> Expected = {
        uint32_t(Sum),      UMax,        uint32_t(SMin), uint32_t(collectiveValue(3)), Any,
        AllBelow ? 1u : 0u, Any * C.Size};
    // Each result belongs to the whole group, so all rows must be equal. Work-item 2, for example,
    // owns elements 14 to 20.
    for (uint32_t I = 0; I < C.Size; ++I)
      ASSERT_EQ(std::vector<uint32_t>(Out.begin() + I * CollectiveResults,
                                      Out.begin() + (I + 1) * CollectiveResults),
                Expected)
          << "work-item " << I;
  }
}

} // namespace
