//===- KernelTranslationTest.cpp - Kernels the writer cannot take --------===//
//
// A kernel whose translation fails the compile leaves nothing half-written:
// the kernels before it keep their records, its own record and the ones
// after it stay zero, and the writer goes on living.

#include "WriterPassRun.h"

#include "compute_program.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace llvm;
using namespace pxc;

namespace {

const char *const TwoKernels = R"(
target triple = "zyt64"
define spir_kernel void @first(i32 %a) {
  %b = add i32 %a, 1
  ret void
}
define spir_kernel void @second(float %a) {
  %b = fadd float %a, 1.0
  %r = frem float %b, %a
  %c = fadd float %r, %a
  ret void
}
define spir_kernel void @third() {
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

bool isZero(const ComputeKernel &K) {
  static const ComputeKernel Zero = ComputeKernel();
  return std::memcmp(&K, &Zero, sizeof(ComputeKernel)) == 0;
}

TEST(KernelTranslation, AFailedKernelLeavesItsRecordZero) {
  test::WriterPassRun Run(TwoKernels);
  ASSERT_TRUE(Run.M);
  Run.run();
  EXPECT_EQ(Run.Errors.errors().size(), 1u) << Run.Errors.text();
  EXPECT_EQ(Run.Errors.firstError(),
            "Internal error: the floating-point remainder frem is not supported (in second).");
  ASSERT_NE(Run.Program.kernels, nullptr);
  EXPECT_EQ(Run.Program.kernelCount, 1u);
  EXPECT_STREQ(Run.Program.kernels[0].name, "first");
  EXPECT_NE(Run.Program.kernels[0].insts, nullptr);
  for (uint32_t I = 1; I < Run.Program.kernelCapacity; ++I)
    EXPECT_TRUE(isZero(Run.Program.kernels[I])) << "record " << I;
}

// The same writer state serves every kernel: a kernel written after others
// starts with no lists or called functions of theirs.
TEST(KernelTranslation, EachKernelListsOnlyItsOwnFunctions) {
  test::WriterPassRun Run(R"(
target triple = "zyt64"
define internal void @shared() {
  ret void
}
define spir_kernel void @calls_shared() {
  call void @shared()
  ret void
}
define spir_kernel void @alone() {
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)");
  ASSERT_TRUE(Run.M);
  Run.run();
  EXPECT_EQ(Run.Errors.text(), "");
  ASSERT_EQ(Run.Program.kernelCount, 2u);
  auto Count = [](const PolyvexInst *I) {
    unsigned Opens = 0;
    for (; I; I = I->next)
      Opens += I->opcode == 145;
    return Opens;
  };
  for (uint32_t I = 0; I < 2; ++I) {
    const ComputeKernel &K = Run.Program.kernels[I];
    unsigned Expected = std::strcmp(K.name, "calls_shared") == 0 ? 2 : 1;
    EXPECT_EQ(Count(K.insts), Expected) << K.name << "\n" << Run.listing();
  }
}

} // namespace
