// The control-buffer bodies run on the host: reservations by atomic add,
// and the control-stream record written from a pre-generated stream.
#include "builtins/enqueue/ControlBufferBodies.h"

#include "JitHarness.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace llvm;
using namespace pxc;

namespace {

constexpr char RecordIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
)";

struct Ndrange {
  uint32_t globalSize[3], localSize[3], globalOffset[3], nonUniformLocalSize[3], numWGs[3],
      workGroupOffset[3], enqueuedNumWorkGroups[3], enqueuedLocalWorkSize[3], cdmSlotSize,
      nonUniform;
};
static_assert(sizeof(Ndrange) == 104);

// The module with both bodies defined, checked by the verifier.
std::unique_ptr<Module> moduleWithBodies(LLVMContext &Ctx) {
  std::unique_ptr<Module> M = jit::parseModule(Ctx, RecordIR);
  if (!M)
    return nullptr;
  jit::retargetToZYT64(*M);
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, *M);
  defineControlBufferFunctions(RT, nullptr);
  // A second lowering finds the bodies and leaves them alone.
  defineControlBufferFunctions(RT, nullptr);
  EXPECT_FALSE(verifyModule(*M, &errs()));
  return M;
}

constexpr uint32_t ChildDataLow = 0x1234567b;

TEST(ControlBufferBodies, ReservationIsOneRelaxedSystemAdd) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = moduleWithBodies(Ctx);
  ASSERT_TRUE(M);
  unsigned Adds = 0;
  for (Instruction &I : instructions(*M->getFunction("::VEM::CBUF_GetBufferSpace")))
    if (auto *RMW = dyn_cast<AtomicRMWInst>(&I)) {
      ++Adds;
      EXPECT_EQ(RMW->getOperation(), AtomicRMWInst::Add);
      EXPECT_EQ(RMW->getOrdering(), AtomicOrdering::Monotonic);
      EXPECT_EQ(RMW->getSyncScopeID(), SyncScope::System);
    }
  EXPECT_EQ(Adds, 1u);

  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  uint32_t WriteOffset = 10, ReadOffset = 0, Error = 0;
  uint32_t *WritePtr = &WriteOffset, *ReadPtr = &ReadOffset, *ErrorPtr = &Error;
  const uint32_t Zero = 0, Five = 5, Three = 3, Align = 16;
  EXPECT_EQ(J.call<uint32_t>("::VEM::CBUF_GetBufferSpace", WritePtr, Five, Zero, ReadPtr, ErrorPtr,
                             Align),
            10u);
  EXPECT_EQ(J.call<uint32_t>("::VEM::CBUF_GetBufferSpace", WritePtr, Three, Zero, ReadPtr, ErrorPtr,
                             Align),
            15u);
  EXPECT_EQ(WriteOffset, 18u);
  EXPECT_EQ(Error, 0u);
}

struct StreamCase {
  const char *Name;
  std::array<uint32_t, 3> LocalSize, NonUniformLocalSize, NumWGs;
  uint32_t NonUniform;
  uint32_t MemcpySize;
  uint32_t DataSectionOffset;
  // Words of the record that differ from the pre-generated stream.
  std::vector<std::pair<unsigned, uint32_t>> Changed;
  // Words the record leaves as they were before.
  unsigned Untouched;
};

TEST(ControlBufferBodies, WritesTheControlStreamRecord) {
  // The pre-generated stream: word i holds 0xa000 + i, word 14 0xffff.
  auto Pre = [](unsigned I) { return I == 14 ? 0xffffu : 0xa000u + I; };
  const uint32_t Coefficients = 0x805; // only its low 11 bits reach word 14
  const uint32_t DataWord = (ChildDataLow >> 4 << 4) | 2;
  const StreamCase Cases[] = {
      {"uniform, 4x1x1 groups",
       {4, 1, 1},
       {1, 1, 1},
       {2, 1, 1},
       0,
       20,
       18,
       {{8, Pre(8) | 0x100000},
        {11, 1},
        {12, 0},
        {13, 0},
        {14, 5 | 0xf800},
        {15, 0x300000},
        {18, DataWord}},
       20},
      {"non-uniform, 1x1x8 groups packed into word 14 too",
       {1, 1, 8},
       {1, 1, 3},
       {1, 1, 3},
       1,
       20,
       18,
       {{8, Pre(8) | 0x300000},
        {11, 0},
        {12, 0},
        {13, 2},
        {14, 5 | 0xf800 | (7u << 25)},
        {15, 7},
        {16, 2},
        {17, Pre(16)},
        {18, DataWord},
        {19, Pre(18)},
        {20, Pre(19)}},
       21},
      {"no words beyond the first 16",
       {2, 2, 1},
       {1, 1, 1},
       {1, 1, 1},
       0,
       12,
       3,
       {{3, DataWord},
        {8, Pre(8) | 0x100000},
        {11, 0},
        {12, 0},
        {13, 0},
        {14, 5 | 0xf800},
        {15, (1u << 20) | (1u << 10)}},
       16},
  };

  LLVMContext Ctx;
  std::unique_ptr<Module> M = moduleWithBodies(Ctx);
  ASSERT_TRUE(M);
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  Options.stub("::VEM:GetLowPart", ChildDataLow);
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());

  for (const StreamCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::array<uint32_t, 32> PreStream{}, Record{};
    for (unsigned I = 0; I < PreStream.size(); ++I)
      PreStream[I] = Pre(I);
    Record.fill(0xdeadbeef);
    Ndrange Nd{};
    for (unsigned D = 0; D < 3; ++D) {
      Nd.localSize[D] = C.LocalSize[D];
      Nd.nonUniformLocalSize[D] = C.NonUniformLocalSize[D];
      Nd.numWGs[D] = C.NumWGs[D];
    }
    Nd.nonUniform = C.NonUniform;
    uint32_t *RecordPtr = Record.data(), *PrePtr = PreStream.data();
    uint8_t ChildData = 0;
    uint8_t *ChildPtr = &ChildData;
    Ndrange *NdPtr = &Nd;
    J.call<void>("::VEM::CBUF_WriteCtrlStream", RecordPtr, PrePtr, C.MemcpySize,
                 C.DataSectionOffset, ChildPtr, NdPtr, Coefficients);

    std::array<uint32_t, 32> Want;
    Want.fill(0xdeadbeef);
    for (unsigned I = 0; I < C.Untouched; ++I)
      Want[I] = Pre(I);
    for (auto [Word, Value] : C.Changed)
      Want[Word] = Value;
    for (unsigned I = 0; I < Want.size(); ++I)
      EXPECT_EQ(Record[I], Want[I]) << "word " << I;
  }
}

} // namespace
