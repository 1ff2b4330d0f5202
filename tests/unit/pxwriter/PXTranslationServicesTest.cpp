//===- PXTranslationServicesTest.cpp - Shared sequences of the translators ===//
//
// What the listing tests cannot reach: services no instruction translation
// calls yet, and the translations that later work provides.

#include "WriterFixture.h"

#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXTranslationOpcodes.h"

#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

std::vector<uint32_t> opcodesOf(const PXInstList &L) {
  std::vector<uint32_t> Ops;
  for (const PXInst *I : L.instructions())
    Ops.push_back(I->opcode);
  return Ops;
}

TEST(PXTranslationServices, MaskToSwizzlePacksTheSelectedComponents) {
  const std::pair<unsigned, uint16_t> Rows[] = {
      {1, 0},    {2, 585},  {3, 584},   {4, 1170},  {6, 1169},
      {7, 1160}, {8, 1755}, {12, 1754}, {14, 1745}, {15, 1672},
  };
  for (const auto &[Mask, Swizzle] : Rows)
    EXPECT_EQ(PXFunctionWriter::maskToSwizzle(Mask), Swizzle) << "mask " << Mask;
}

const char *const BarrierModule = R"(
target triple = "zyt64"
define spir_kernel void @small() !reqd_work_group_size !1 { ret void }
define spir_kernel void @large() !reqd_work_group_size !2 { ret void }
define spir_kernel void @unknown() { ret void }
!1 = !{i32 8, i32 8, i32 1}
!2 = !{i32 16, i32 16, i32 1}
)";

// A required size of at most 128 invocations takes the plain barrier; a
// larger one the counted barrier, whose counter is made when first needed
// and is never a missing operand. Both end in the fence when the flags ask
// for local memory.
TEST(PXTranslationServices, BarrierFollowsTheRequiredWorkGroupSize) {
  WriterFixture F(BarrierModule, OpenCLModule);
  const PXOperand *Flags = F.Operands.getRegisterOperand(2, PXDT_UInt32);

  F.Writer.setCurrentKernel(F.fn("small"));
  PXInst *End = F.Writer.emitBarrier(Flags);
  EXPECT_EQ(opcodesOf(F.List), (std::vector<uint32_t>{231, 71, 160, 232, 138}));
  EXPECT_EQ(End, F.List.instructions().back());
  const PXInst *Fence = F.List.instructions()[3];
  EXPECT_EQ(Fence->flags & 0x200000u, 0x200000u);
  EXPECT_NE(Fence->memorySemantics, 0u) << "the fence orders memory";
  EXPECT_EQ(F.List.instructions()[1]->sources[0], Flags);

  PXInstList Large(F.Ctx);
  F.Writer.setCurrentList(&Large);
  F.Writer.setCurrentKernel(F.fn("large"));
  F.Writer.emitBarrier(Flags);
  ASSERT_GE(Large.size(), 1u);
  const PXInst *Counted = Large.instructions()[0];
  EXPECT_EQ(Counted->opcode, 230u);
  ASSERT_NE(Counted->sources[0], nullptr);
  EXPECT_EQ(Counted->sources[0]->registerKind, uint32_t(PXRK_LocalMemory));
  EXPECT_TRUE(F.M->getGlobalVariable("::VEM::LOCAL::BARRIER_COUNTER", true));
  EXPECT_FALSE(F.Errors.hasErrors()) << F.Errors.text();

  // Without a required size the group decides at run time, on a work-item
  // value whose translation comes later.
  PXInstList Unknown(F.Ctx);
  F.Writer.setCurrentList(&Unknown);
  F.Writer.setCurrentKernel(F.fn("unknown"));
  F.Writer.emitBarrier(Flags);
  EXPECT_EQ(opcodesOf(Unknown),
            (std::vector<uint32_t>{160, 230, 137, 231, 138, 71, 160, 232, 138}));
  EXPECT_NE(F.Errors.firstError().find("work-item value 20"), StringRef::npos) << F.Errors.text();
  ASSERT_NE(Unknown.instructions()[1]->sources[0], nullptr);
  EXPECT_EQ(Unknown.instructions()[1]->sources[0]->registerKind, uint32_t(PXRK_LocalMemory));
}

TEST(PXTranslationServices, FixedShapeAppendersOrderTheirSources) {
  WriterFixture F("target triple = \"zyt64\"\n", OpenCLModule);
  PXFunctionWriter &W = F.Writer;
  const PXOperand *P = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);
  const PXOperand *Q = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);
  const PXOperand *R = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);
  const PXOperand *S = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);

  PXInst *Lod = W.appendSampleLOD(P, Q, R, S);
  EXPECT_EQ(Lod->opcode, 102u);
  ASSERT_EQ(Lod->sourceCount(), 6u);
  EXPECT_EQ(Lod->sources[0], R);
  EXPECT_EQ(Lod->sources[1], Q);
  EXPECT_EQ(Lod->sources[2], P);
  EXPECT_EQ(Lod->sources[4], S);
  EXPECT_EQ(Lod->sources[5]->registerNumber, 0xFFFFFFFFu);

  PXInst *Pack = W.appendProgPack(P, Q);
  EXPECT_EQ(Pack->opcode, 205u);
  EXPECT_EQ(Pack->sourceCount(), 4u);

  PXInst *Widen = W.emitHalfToFloat(P);
  EXPECT_EQ(Widen->opcode, 198u);
  EXPECT_EQ(Widen->sources[1]->registerNumber, 9u) << "the half format";
  EXPECT_EQ(Widen->memorySemantics | Widen->flags, 0u);
}

// Per component: move in, clear, convert with the rounding, move out.
TEST(PXTranslationServices, FloatToHalfConvertsEachComponent) {
  WriterFixture F("target triple = \"zyt64\"\n", OpenCLModule);
  const PXOperand *S = F.Operands.newTempOperand(PXDT_Float32, 2);
  const PXOperand *D = F.Operands.newTempOperand(PXDT_Float16, 2);
  F.Writer.emitFloatToHalf(S, D, 2);
  EXPECT_EQ(opcodesOf(F.List), (std::vector<uint32_t>{190, 353, 200, 190, 190, 353, 200, 190}));
  const PXInst *Convert = F.List.instructions()[2];
  EXPECT_EQ(Convert->sources[3]->registerNumber, 2u);
  EXPECT_EQ(F.List.instructions()[7]->destination, F.Operands.getComponentOperand(D, 1));
}

const char *const SeamModule = R"(
target triple = "zyt64"
declare i32 @work_item_query(i32)
define spir_kernel void @caller(i32 %x) {
  %q = call i32 @work_item_query(i32 %x)
  ret void
}
)";

// The translations later work provides. Each fails the compile naming what
// reached it. This list may only shrink.
TEST(PXTranslationServices, SeamsFailNamingWhatReachedThem) {
  WriterFixture F(SeamModule, OpenCLModule, "caller");
  PXFunctionWriter &W = F.Writer;
  struct Seam {
    const char *Name;
    std::function<void()> Reach;
    const char *Named;
  };
  const Seam Seams[] = {
      {"getWorkItemValue", [&] { W.records().getWorkItemValue(20); }, "work-item value 20"},
  };
  for (const Seam &S : Seams) {
    CompileErrorChannel Errors(F.Ctx);
    S.Reach();
    ASSERT_TRUE(Errors.hasErrors()) << S.Name;
    StringRef Message = Errors.firstError();
    EXPECT_TRUE(Message.startswith("Internal error: ")) << Message.str();
    EXPECT_NE(Message.find(S.Named), StringRef::npos) << S.Name << ": " << Message.str();
    EXPECT_NE(Message.find("caller"), StringRef::npos) << S.Name << ": " << Message.str();
  }
}

} // namespace
