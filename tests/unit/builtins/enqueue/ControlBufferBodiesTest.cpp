// The control-buffer bodies run on the host: reservations in a circular buffer,
// and the control-stream record written from a pre-generated stream.
#include "builtins/enqueue/ControlBufferBodies.h"

#include "JitHarness.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <thread>
#include <vector>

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

// The reservation, called three times by every enqueue body, is never
// inlined; the stream writer is, where one enqueue body calls it.
TEST(ControlBufferBodies, OnlyTheReservationStaysOutOfItsCallers) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = moduleWithBodies(Ctx);
  ASSERT_TRUE(M);
  EXPECT_TRUE(M->getFunction("::VEM::CBUF_GetBufferSpace")->hasFnAttribute(Attribute::NoInline));
  EXPECT_FALSE(M->getFunction("::VEM::CBUF_WriteCtrlStream")->hasFnAttribute(Attribute::NoInline));
}

// A circular buffer of NumMaxChildren records: aligned starts, a wrap to 0
// for a record that would pass the end, and a refusal (the error word set,
// the offsets as they were) for one that would reach unread words.
TEST(ControlBufferBodies, ReservationKeepsUnreadRecords) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = moduleWithBodies(Ctx);
  ASSERT_TRUE(M);
  for (Instruction &I : instructions(*M->getFunction("::VEM::CBUF_GetBufferSpace"))) {
    if (auto *CX = dyn_cast<AtomicCmpXchgInst>(&I)) {
      EXPECT_EQ(CX->getSyncScopeID(), SyncScope::System);
    }
  }

  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  const uint32_t NoReader = 0xffffffff, Full = 4;
  const struct {
    const char *what;
    uint32_t write, read, size, maxChildren, align;
    uint32_t start, writeAfter, error;
  } Cases[] = {
      {"plain bump", 10, 0, 5, 4, 1, 10, 15, 0},
      {"aligned start", 10, 0, 5, 8, 16, 16, 21, 0},
      {"alignment 0 as 1", 3, 0, 5, 4, 0, 3, 8, 0},
      {"exactly to the end", 15, 0, 5, 4, 1, 15, 20, 0},
      {"wrap past the end", 17, 8, 5, 4, 1, 0, 5, 0},
      {"wrap without a reader", 18, NoReader, 5, 4, 1, 0, 5, 0},
      {"wrap onto unread words", 17, 3, 5, 4, 1, 17, 17, Full},
      {"wrap ending on the reader", 17, 5, 5, 4, 1, 17, 17, Full},
      {"behind the reader", 2, 12, 5, 4, 1, 2, 7, 0},
      {"reaching the reader", 2, 7, 5, 4, 1, 2, 2, Full},
      {"second wrap before the reader", 16, 18, 5, 4, 1, 16, 16, Full},
      {"no room at all", 0, NoReader, 5, 0, 1, 0, 0, Full},
      {"empty buffer", 9, 9, 5, 4, 1, 9, 14, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.what);
    uint32_t WriteOffset = C.write, ReadOffset = C.read, Error = 0;
    uint32_t *WritePtr = &WriteOffset, *ErrorPtr = &Error;
    uint32_t *ReadPtr = C.read == NoReader ? nullptr : &ReadOffset;
    uint32_t Start = J.call<uint32_t>("::VEM::CBUF_GetBufferSpace", WritePtr, C.size, C.maxChildren,
                                      ReadPtr, ErrorPtr, C.align);
    EXPECT_EQ(Error, C.error);
    if (!C.error) {
      EXPECT_EQ(Start, C.start);
    }
    EXPECT_EQ(WriteOffset, C.writeAfter);
    EXPECT_EQ(ReadOffset, C.read);
  }
}

// Reservations from many threads at once: disjoint ranges, every one
// either granted or refused, never a record over another.
TEST(ControlBufferBodies, ConcurrentReservationsAreDisjoint) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = moduleWithBodies(Ctx);
  ASSERT_TRUE(M);
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  constexpr unsigned Threads = 8, PerThread = 8;
  const uint32_t Size = 3, MaxChildren = 40, Align = 4;
  uint32_t WriteOffset = 0, ReadOffset = 0;
  std::vector<uint32_t> Starts[Threads];
  std::vector<std::thread> Pool;
  for (unsigned T = 0; T < Threads; ++T)
    Pool.emplace_back([&, T] {
      for (unsigned K = 0; K < PerThread; ++K) {
        uint32_t Error = 0;
        uint32_t *WritePtr = &WriteOffset, *ReadPtr = &ReadOffset, *ErrorPtr = &Error;
        uint32_t Start = J.call<uint32_t>("::VEM::CBUF_GetBufferSpace", WritePtr, Size, MaxChildren,
                                          ReadPtr, ErrorPtr, Align);
        if (!Error)
          Starts[T].push_back(Start);
      }
    });
  for (std::thread &T : Pool)
    T.join();
  // 120 words hold 30 aligned records of 3; the reader never moves, so the
  // 31st would reach it.
  std::vector<uint32_t> All;
  for (auto &S : Starts)
    All.insert(All.end(), S.begin(), S.end());
  std::sort(All.begin(), All.end());
  EXPECT_EQ(All.size(), 30u);
  for (size_t I = 0; I < All.size(); ++I)
    EXPECT_EQ(All[I], 4 * I);
  EXPECT_EQ(WriteOffset, 4 * 29 + Size);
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
