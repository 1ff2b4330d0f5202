// A producer and a consumer kernel built from OpenCL C 2.0, finalised and
// run one after the other in the stand-in's evaluator on one pipe object in
// global memory: every packet written is read once, a full pipe refuses
// writes and an empty one reads, and the pipe is left empty and consistent.
#include "KernelLaunch.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char PipeKernels[] = R"(
kernel void consumer(read_only pipe int p, global int *dst, global int *status) {
  int v = -7;
  status[get_global_id(0)] = read_pipe(p, &v);
  dst[get_global_id(0)] = v;
}
kernel void producer(global const int *src, write_only pipe int p, global int *status) {
  int v = src[get_global_id(0)];
  status[get_global_id(0)] = write_pipe(p, &v);
}
)";

// The runtime's pipe object: storage address, read and write indices, free
// slots, capacity, one unused word.
struct PipeObject {
  uint64_t storage;
  int32_t readIndex, writeIndex, freeSlots, capacity, unused;
};
static_assert(sizeof(PipeObject) == 32);

constexpr uint64_t PipeAddress = 0x10000;
constexpr uint64_t StorageAddress = 0x20000;
constexpr uint64_t BufferBase = 0x30000;
constexpr uint64_t BufferStride = 0x10000;

struct Program {
  ComputeProgram Record = {};
  int BuildStatus = -1;
  Program() {
    OCLBuildRequest R = {};
    R.source = PipeKernels;
    R.sourceSize = uint32_t(std::strlen(PipeKernels));
    R.options = "-cl-std=CL2.0";
    R.deviceFlags = 0x80;
    R.program = &Record;
    BuildStatus = OCLBuildProgram(&R);
  }
  ~Program() { pxc::ocl::releaseOpenCLProgram(Record); }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;
  std::string log() const { return Record.log ? Record.log : ""; }
};

// One argument: the pipe object, or a buffer of words.
struct Arg {
  bool IsPipe;
  std::vector<int32_t> *Buffer;
};

// Runs kernel K as one work-group of Items over the pipe object and the
// buffers; "" when it finished, else why it stopped.
std::string runGroup(const ComputeKernel &K, uint32_t Items, PipeObject &Pipe,
                     std::vector<int32_t> &Storage, const std::vector<Arg> &Args) {
  KLDStandInGroup *G = KLDStandInCreateGroup(K.insts, Items);
  for (uint32_t Item = 0; Item != Items; ++Item) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G, Item);
    if (Item == 0) {
      KLDStandInMapGlobal(W, PipeAddress, &Pipe, sizeof Pipe);
      KLDStandInMapGlobal(W, StorageAddress, Storage.data(), Storage.size() * 4);
    }
    std::vector<std::vector<uint32_t>> ArgWords;
    for (size_t I = 0; I != Args.size(); ++I) {
      uint64_t Address = Args[I].IsPipe ? PipeAddress : BufferBase + I * BufferStride;
      if (Item == 0 && !Args[I].IsPipe)
        KLDStandInMapGlobal(W, Address, Args[I].Buffer->data(), Args[I].Buffer->size() * 4);
      ArgWords.push_back({uint32_t(Address), uint32_t(Address >> 32)});
    }
    EXPECT_TRUE(pxc::test::placeArguments(K, W, Item, Items, ArgWords));
  }
  std::string Message;
  if (KLDStandInRunGroup(G, 400000) != KLD_STANDIN_FINISHED)
    Message = KLDStandInGroupRunMessage(G);
  KLDStandInDestroyGroup(G);
  return Message;
}

TEST(OCLPipeExecution, ProducerThenConsumerMoveEveryPacketOnce) {
  Program P;
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.Record.kernelCount, 2u);
  const ComputeKernel &Consumer = P.Record.kernels[0];
  const ComputeKernel &Producer = P.Record.kernels[1];
  ASSERT_STREQ(Consumer.name, "consumer");
  ASSERT_STREQ(Producer.name, "producer");
  ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0) << P.log();
  ASSERT_EQ(OCLFinaliseKernel(&P.Record, 1), 0) << P.log();

  // A pipe larger than the group, one exactly as large, and one too small
  // (the last writes are refused, and so are the last reads); the start
  // indices put the wrap-around inside the run.
  const struct { int32_t capacity, start; } Cases[] = {{12, 0}, {8, 5}, {5, 3}};
  const uint32_t Items = 8;
  for (const auto &C : Cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << C.capacity << ", indices from " << C.start);
    PipeObject Pipe{StorageAddress, C.start, C.start, C.capacity, C.capacity, 0};
    std::vector<int32_t> Storage(size_t(C.capacity), 0);
    std::vector<int32_t> Src(Items), Dst(Items, 0), WriteStatus(Items, 9), ReadStatus(Items, 9);
    for (uint32_t I = 0; I != Items; ++I)
      Src[I] = int32_t(1000 + 7 * I);

    ASSERT_EQ(runGroup(Producer, Items, Pipe, Storage,
                       {{false, &Src}, {true, nullptr}, {false, &WriteStatus}}),
              "");
    const uint32_t Written = std::min<uint32_t>(Items, uint32_t(C.capacity));
    for (uint32_t I = 0; I != Items; ++I)
      EXPECT_EQ(WriteStatus[I], I < Written ? 0 : -1) << "write " << I;
    EXPECT_EQ(Pipe.freeSlots, C.capacity - int32_t(Written));

    ASSERT_EQ(runGroup(Consumer, Items, Pipe, Storage,
                       {{true, nullptr}, {false, &Dst}, {false, &ReadStatus}}),
              "");
    std::vector<int32_t> Read;
    for (uint32_t I = 0; I != Items; ++I) {
      EXPECT_EQ(ReadStatus[I], I < Written ? 0 : -1) << "read " << I;
      if (ReadStatus[I] == 0)
        Read.push_back(Dst[I]);
      else
        EXPECT_EQ(Dst[I], -7) << "a failed read leaves the packet alone";
    }
    // Every packet written comes out once, in the order written.
    EXPECT_EQ(Read, std::vector<int32_t>(Src.begin(), Src.begin() + Written));
    EXPECT_EQ(Pipe.freeSlots, C.capacity);
    EXPECT_EQ(Pipe.readIndex % C.capacity, Pipe.writeIndex % C.capacity);
    EXPECT_EQ(Pipe.storage, StorageAddress);
    EXPECT_EQ(Pipe.unused, 0);
  }
}

} // namespace
