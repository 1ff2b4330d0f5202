// OpenCL C kernels that call the work-item, sub-group, atomic, barrier and
// copy built-ins, lowered through the program's registry and run on the
// host over small NDRanges; results are computed here in C++. Every kernel
// runs twice: right after the built-in writer, and after the whole OpenCL
// pipeline short of the Polyvex writer, whose later passes must keep what
// the bodies compute.
#include "JitHarness.h"
#include "LoweringFixture.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

// Joined at compile time, so the macro has to expand to a string literal. The kernel names passed
// to runKernel refer to this module.
const char *const FixturePath = MIVO_OPENCL_FIXTURE_DIR "/general_kernels.bc";

// What runs over the fixture before the kernels do.
enum class KernelLowering { BuiltinsWriter, OpenCLPipeline };

// Becomes the suffix of the test names. GoogleTest accepts only letters, digits and underscores
// there, and the names must be unique.
std::string kernelLoweringName(const testing::TestParamInfo<KernelLowering> &Info) {
  return Info.param == KernelLowering::BuiltinsWriter ? "BuiltinsWriter" : "OpenCLPipeline";
}

// Owns everything a run needs. Members are destroyed in reverse order, so the compiled code and
// the module go before the context, which has to outlive the module.
struct KernelModule {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<JitModule> J;
  // The pipeline takes the writer's settings from the machine's options,
  // which are the defaults here.
  explicit KernelModule(KernelLowering Lowering, JitOptions Options = {}) {
    if (Lowering == KernelLowering::OpenCLPipeline) {
      // Here the pipeline takes the place of the separate writer run. The "no-writer" in its text
      // means the Polyvex writer at the end, not the built-in writer switched off by this line.
      Options.runBuiltinsWriter = false;
      Options.pipeline = "opencl-pipeline<no-writer>";
    }
    // A null module leaves J empty, and ok() then reports failure, so tests must check ok() before
    // they use J.
    M = loadModuleFile(Ctx, FixturePath);
    if (M)
      J = std::make_unique<JitModule>(*M, std::move(Options));
  }
  bool ok() const { return J && J->ok(); }
};

class WorkGroupKernels : public testing::TestWithParam<KernelLowering> {};

INSTANTIATE_TEST_SUITE_P(Lowered, WorkGroupKernels,
                         testing::Values(KernelLowering::BuiltinsWriter,
                                         KernelLowering::OpenCLPipeline),
                         kernelLoweringName);

// Fills all three dimensions whatever Dims says. Dimensions not in use must be given as 1, because
// items() multiplies the global sizes and the expected values divide by the local ones.
NDRange range(uint32_t Dims, std::array<uint64_t, 3> Global, std::array<uint64_t, 3> Local,
              std::array<uint64_t, 3> Offset = {0, 0, 0}) {
  NDRange R;
  R.workDim = Dims;
  for (int D = 0; D < 3; ++D) {
    R.global[D] = Global[D];
    R.local[D] = Local[D];
    R.offset[D] = Offset[D];
  }
  return R;
}

uint64_t items(const NDRange &R) { return R.global[0] * R.global[1] * R.global[2]; }

struct RangeRow {
  const char *What;
  NDRange R;
};

// The first row splits 10 items into groups of 4, 4 and 2. The uneven 2D row ends in a corner
// group of a single item. In the last row the global id passes 2^32 at item 16, whose 32-bit
// result must be 0.
const RangeRow WorkItemRanges[] = {
    {"1D, a last group of two", range(1, {10, 1, 1}, {4, 1, 1})},
    {"1D with an offset", range(1, {12, 1, 1}, {4, 1, 1}, {5, 0, 0})},
    {"2D with offsets", range(2, {6, 4, 1}, {3, 2, 1}, {1, 2, 0})},
    {"2D, uneven in both", range(2, {5, 3, 1}, {2, 2, 1})},
    {"3D", range(3, {4, 2, 3}, {2, 1, 3})},
    {"ids past 2^32 wrap", range(1, {32, 1, 1}, {8, 1, 1}, {0xfffffff0u, 0, 0})},
};

TEST_P(WorkGroupKernels, WorkItemQueriesOverNDRanges) {
  for (bool NonUniform : {false, true}) {
    // Only the writer alone is told of non-uniform work-groups here.
    if (NonUniform && GetParam() == KernelLowering::OpenCLPipeline)
      continue;
    JitOptions Options;
    Options.writer.nonUniformWorkGroups = NonUniform;
    KernelModule K(GetParam(), Options);
    ASSERT_TRUE(K.ok());
    for (const RangeRow &Row : WorkItemRanges) {
      SCOPED_TRACE(std::string(Row.What) + (NonUniform ? ", non-uniform" : ", uniform"));
      const NDRange &R = Row.R;
      // Every item owns 16 consecutive values. The fill pattern makes a value the kernel did not
      // write stand out.
      std::vector<uint32_t> Out(items(R) * 16, 0xdeadbeef);
      uint32_t *P = Out.data();
      K.J->runKernel("work_items", R, RunMode::Serial, P);
      unsigned Failures = 0;
      for (uint64_t Z = 0; Z < R.global[2]; ++Z)
        for (uint64_t Y = 0; Y < R.global[1]; ++Y)
          for (uint64_t X = 0; X < R.global[0]; ++X) {
            const uint64_t C[3] = {X, Y, Z};
            uint32_t Lid[3], Group[3], Size[3];
            for (int D = 0; D < 3; ++D) {
              Group[D] = uint32_t(C[D] / R.local[D]);
              Lid[D] = uint32_t(C[D] % R.local[D]);
              // What is left of the range from the start of this group. With 10 items in groups of
              // 4, item 9 is in group 2 with local id 1, and 10 - 2 * 4 = 2 are left: its size is
              // 2 with non-uniform groups and 4 otherwise.
              const uint64_t Left = R.global[D] - Group[D] * R.local[D];
              Size[D] = uint32_t(NonUniform ? std::min(Left, R.local[D]) : R.local[D]);
            }
            // The order has to match the order in which the kernel writes its values. Value 10 is
            // the group count rounded up, (10 + 3) / 4 = 3 for the first row. Value 13, the linear
            // index within the group, builds on the actual group size, whereas value 15 stays at
            // the requested size even in a smaller last group.
            const uint32_t Want[16] = {uint32_t(R.offset[0] + X),
                                       uint32_t(R.offset[1] + Y),
                                       uint32_t(R.offset[2] + Z),
                                       Lid[0],
                                       Lid[1],
                                       Lid[2],
                                       Group[0],
                                       Group[1],
                                       Size[0],
                                       Size[1],
                                       uint32_t((R.global[0] + R.local[0] - 1) / R.local[0]),
                                       uint32_t(R.global[1]),
                                       uint32_t(R.offset[0]),
                                       Lid[2] * Size[1] * Size[0] + Lid[1] * Size[0] + Lid[0],
                                       R.workDim,
                                       uint32_t(R.local[0])};
            // Position in the buffer, with X running fastest. The global offset is left out, so
            // the first item writes to slot 0 whatever its id.
            const uint64_t Linear = (Z * R.global[1] + Y) * R.global[0] + X;
            // Up to seven mismatches are printed per range. The first of them already fails the
            // test, so the counter needs no check of its own.
            for (int I = 0; I < 16; ++I)
              if (Out[Linear * 16 + I] != Want[I] && ++Failures < 8)
                ADD_FAILURE() << "item (" << X << ", " << Y << ", " << Z << ") value " << I << ": "
                              << Out[Linear * 16 + I] << ", want " << Want[I];
          }
    }
  }
}

TEST_P(WorkGroupKernels, DimensionsAboveTwoGiveTheDefinedValues) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  // Sizes and offsets are chosen so that most real dimensions differ from the defaults of 0 and 1.
  // A dimension wrongly mapped into range would then show.
  const NDRange R = range(3, {4, 2, 2}, {2, 2, 1}, {3, 4, 5});
  // 3 is the first value out of range. 0xffffffff would be -1 in a signed comparison and would
  // slip through a test for less than 3.
  for (uint32_t D : {3u, 4u, 1000u, 0xffffffffu}) {
    std::vector<uint32_t> Out(items(R) * 8, 0xdeadbeef);
    uint32_t *P = Out.data();
    K.J->runKernel("high_dimensions", R, RunMode::Serial, P, D);
    const uint32_t Want[8] = {1, 1, 0, 0, 0, 1, 0, 1};
    for (uint64_t I = 0; I < items(R); ++I)
      for (int V = 0; V < 8; ++V)
        ASSERT_EQ(Out[I * 8 + V], Want[V])
            << "dimension " << D << ", item " << I << ", value " << V;
  }
}

struct SubgroupRow {
  const char *What;
  NDRange R;
};

TEST_P(WorkGroupKernels, SubgroupQueriesRotatesAndBallots) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  // In turn: a full sub-group of 128 followed by one of 72, two full ones, one group of 32 per
  // half of the range, and two groups that fit in a single sub-group smaller than 128.
  const SubgroupRow Rows[] = {
      {"200 x 1 x 1", range(1, {200, 1, 1}, {200, 1, 1})},
      {"16 x 16 x 1", range(2, {16, 16, 1}, {16, 16, 1})},
      {"8 x 4 x 1, two groups", range(2, {16, 4, 1}, {8, 4, 1})},
      {"72 x 1 x 1", range(1, {72, 1, 1}, {72, 1, 1})},
      {"4 x 1 x 1", range(1, {4, 1, 1}, {4, 1, 1})},
  };
  for (const SubgroupRow &Row : Rows) {
    SCOPED_TRACE(Row.What);
    const NDRange &R = Row.R;
    std::vector<uint32_t> Out(items(R) * 13, 0xdeadbeef);
    uint32_t *P = Out.data();
    // Items read values of other lanes here, unlike the query kernels above, which run in
    // RunMode::Serial.
    K.J->runKernel("sub_groups", R, RunMode::WorkGroup, P);
    const uint32_t N = uint32_t(R.local[0] * R.local[1] * R.local[2]);
    // The maximum is the group size capped at 128. 200 items give a maximum of 128 and (200 + 127)
    // / 128 = 2 sub-groups; 72 items give a maximum of 72 and one sub-group.
    const uint32_t Max = std::min(N, 128u), Count = (N + Max - 1) / Max;
    unsigned Failures = 0;
    for (uint64_t Y = 0; Y < R.global[1]; ++Y)
      for (uint64_t X = 0; X < R.global[0]; ++X) {
        // Z does not enter, since all rows have a depth of 1.
        const uint32_t L = uint32_t((Y % R.local[1]) * R.local[0] + X % R.local[0]);
        const uint32_t Sg = L / Max, Lane = L % Max;
        // The last sub-group takes the rest, 200 - 128 = 72. For 256 items the same formula gives
        // a full 128.
        const uint32_t Size = Sg == Count - 1 ? N - Max * (Count - 1) : Max;
        // What a lane would read from SrcLane: that lane's linear local id, or 0 if the sub-group
        // is too short to have such a lane.
        auto ValueAt = [&](uint32_t SrcLane) { return SrcLane < Size ? Sg * Max + SrcLane : 0u; };
        // The distance 130 is larger than any sub-group and so must wrap, to 2 when the maximum is
        // 128. In a last sub-group of 72, lane 71 then reaches for lane 73 and gets 0.
        const uint32_t Rot = ValueAt((Lane + 130) % Max);
        // Rotation by 3 inside clusters of four, which amounts to one lane back: lane 5 reads lane
        // 4, and lane 4 reads lane 7.
        const uint32_t Clustered = ValueAt((Lane & ~3u) + ((Lane & 3u) + 3) % 4);
        uint32_t Odd = 0, Inclusive = 0, Exclusive = 0, Msb = 0;
        // The odd lanes are the ones set in the ballot. With 72 lanes there are 36 of them, the
        // highest being 71; lane 5 counts 3 inclusively and 2 exclusively.
        for (uint32_t I = 1; I < Size; I += 2) {
          ++Odd;
          Inclusive += I <= Lane;
          Exclusive += I < Lane;
          Msb = I;
        }
        // Max is added before 3 is taken away because the arithmetic is unsigned. With a maximum
        // of 4, lane 1 reads lane (1 + 4 - 3) % 4 = 2.
        const uint32_t Back = ValueAt((Lane + Max - 3) % Max);
        const uint32_t Want[13] = {Size,      Max, Count,     Sg,        Lane,           Count, Rot,
                                   Clustered, Odd, Inclusive, Exclusive, Msb * 1000 + 1, Back};
        const uint64_t Linear = Y * R.global[0] + X;
        for (int I = 0; I < 13; ++I)
          if (Out[Linear * 13 + I] != Want[I] && ++Failures < 8)
            ADD_FAILURE() << "item (" << X << ", " << Y << ") value " << I << ": "
                          << Out[Linear * 13 + I] << ", want " << Want[I];
      }
  }
}

TEST_P(WorkGroupKernels, SubgroupMasks) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  // 128 lanes fill all four words of a mask, while 32 lanes fill one and must leave the other
  // three zero.
  for (uint64_t N : {128u, 32u}) {
    std::vector<std::array<uint32_t, 4>> Out(N * 5);
    std::array<uint32_t, 4> *P = Out.data();
    K.J->runKernel("masks", range(1, {N, 1, 1}, {N, 1, 1}), RunMode::WorkGroup, P);
    // Lane 31 is the last bit of the first word, where a shift across words is easiest to get
    // wrong. With 32 lanes it is also the last lane, so it is checked twice.
    for (uint32_t Lid : {0u, 1u, 31u, uint32_t(N - 1)}) {
      // Builds the expected mask from a condition on the lane number, looking only at lanes that
      // exist. For lane 31 of 128, "greater than" gives an empty first word and three full ones;
      // for lane 31 of 32 it gives nothing at all.
      auto Mask = [&](auto Pred) {
        std::array<uint32_t, 4> M{};
        for (uint32_t B = 0; B < N; ++B)
          if (Pred(B))
            M[B / 32] |= 1u << (B % 32);
        return M;
      };
      SCOPED_TRACE("lane " + std::to_string(Lid) + " of " + std::to_string(N));
      EXPECT_EQ(Out[Lid * 5 + 0], Mask([&](uint32_t B) { return B == Lid; }));
      EXPECT_EQ(Out[Lid * 5 + 1], Mask([&](uint32_t B) { return B >= Lid; }));
      EXPECT_EQ(Out[Lid * 5 + 2], Mask([&](uint32_t B) { return B > Lid; }));
      EXPECT_EQ(Out[Lid * 5 + 3], Mask([&](uint32_t B) { return B <= Lid; }));
      EXPECT_EQ(Out[Lid * 5 + 4], Mask([&](uint32_t B) { return B < Lid; }));
    }
  }
}

TEST_P(WorkGroupKernels, AtomicOldValuesAndMemory) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  int32_t Mem[12] = {10, 10, 12, 12, 12, 7, 3, 3, 7, 7, 3, 3}, Old[12] = {};
  uint32_t UMem[2] = {5, 5}, UOld[2] = {};
  int32_t *MP = Mem, *OP = Old;
  uint32_t *UMP = UMem, *UOP = UOld;
  // A single item runs all rows, so no other item can change memory between an operation and its
  // check.
  K.J->runKernel("atomic_rows", range(1, {1, 1, 1}, {1, 1, 1}), RunMode::Serial, MP, OP, UMP, UOP);
  // Equal to the initial memory: each operation must return the value from before it, also in rows
  // 6 and 11, where memory stays at 3.
  const int32_t WantOld[12] = {10, 10, 12, 12, 12, 7, 3, 3, 7, 7, 3, 3};
  const int32_t WantMem[12] = {15, 5, 4, 14, 10, 42, 3, -1, 8, 6, 9, 3};
  for (int I = 0; I < 12; ++I) {
    EXPECT_EQ(Old[I], WantOld[I]) << "row " << I;
    EXPECT_EQ(Mem[I], WantMem[I]) << "row " << I;
  }
  // The unsigned forms compare without sign.
  EXPECT_EQ(UOld[0], 5u);
  // Read as signed, 0xfffffff0 is -16 and less than 5, so a signed maximum would have left the 5
  // in place.
  EXPECT_EQ(UMem[0], 0xfffffff0u);
  EXPECT_EQ(UOld[1], 5u);
  EXPECT_EQ(UMem[1], 5u);
}

TEST_P(WorkGroupKernels, ConcurrentAtomicsCountExactly) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  int32_t Counter[2] = {0, 0};
  uint32_t Largest = 0;
  int32_t *CP = Counter;
  uint32_t *LP = &Largest;
  // Four groups of 64 items share the counters. The totals come to one and two per item, so a
  // single lost update shows, and the largest value must be the last id, 255.
  K.J->runKernel("count", range(1, {256, 1, 1}, {64, 1, 1}), RunMode::WorkGroup, CP, LP);
  EXPECT_EQ(Counter[0], 256);
  EXPECT_EQ(Counter[1], 512);
  EXPECT_EQ(Largest, 255u);
}

TEST_P(WorkGroupKernels, AsyncCopyBarrierAndReduction) {
  KernelModule K(GetParam());
  ASSERT_TRUE(K.ok());
  std::vector<int32_t> Src(128), Dst(32, -1), Sums(2, 0);
  for (int I = 0; I < 128; ++I)
    Src[I] = I * 3 - 50;
  const int32_t *SP = Src.data();
  int32_t *DP = Dst.data(), *SumP = Sums.data();
  K.J->runKernel("copy_then_read", range(1, {32, 1, 1}, {16, 1, 1}), RunMode::WorkGroup, SP, DP);
  // Each group must see its own 16 elements in reverse order, plus one. Group 1, item 0 expects
  // Src[31] + 1 = 43 + 1 = 44.
  for (int G = 0; G < 2; ++G)
    for (int L = 0; L < 16; ++L)
      EXPECT_EQ(Dst[G * 16 + L], Src[G * 16 + 15 - L] + 1) << G << ", " << L;
  K.J->runKernel("reduce", range(1, {128, 1, 1}, {64, 1, 1}), RunMode::WorkGroup, SP, SumP);
  for (int G = 0; G < 2; ++G) {
    // The plain sum over the group's 64 inputs, 2848 for group 0.
    int32_t Want = 0;
    for (int I = 0; I < 64; ++I)
      Want += Src[G * 64 + I];
    EXPECT_EQ(Sums[G], Want) << "group " << G;
  }
}

// The ND-range queries read the local sizes from member 1 of the record.
TEST(NDRangeQueries, SubgroupSizeAndCountOfARange) {
  const std::string Max = test::mangled("get_kernel_max_sub_group_size_for_ndrange", "P7ndrangePv");
  const std::string Count = test::mangled("get_kernel_sub_group_count_for_ndrange", "P7ndrangePv");
  // The record type is defined ahead of the functions that take a pointer to it, so the module
  // head is added here and moduleCallingAll gets an empty one.
  std::string IR = std::string(test::OpenCLModuleHead) + "%ndrange = type { i32, [3 x i64] }\n";
  IR += test::moduleCallingAll(
      "", {{Max, "i32", {"%ndrange*", "i8*"}}, {Count, "i32", {"%ndrange*", "i8*"}}});
  LLVMContext Ctx;
  auto M = parseModule(Ctx, IR);
  ASSERT_TRUE(M);
  JitModule J(*M);
  ASSERT_TRUE(J.ok());
  // Host copy of %ndrange and must keep its layout: the 64-bit sizes start at byte 8, after the
  // 32-bit member and its padding.
  struct Record {
    uint32_t Dims;
    uint64_t Local[3];
  };
  struct Row {
    uint64_t X, Y, Z;
    uint32_t Max, Count;
  };
  // The maximum is the product of the sizes capped at 128, and the count is the product divided by
  // it, rounded up. 16 * 16 = 256 gives 128 and 2; 3 * 5 * 7 = 105 stays below the cap and gives
  // 105 and 1.
  for (const Row &R : {Row{16, 16, 1, 128, 2}, Row{8, 4, 1, 32, 1}, Row{200, 1, 1, 128, 2},
                       Row{3, 5, 7, 105, 1}}) {
    Record Rec{3, {R.X, R.Y, R.Z}};
    const Record *P = &Rec;
    // The kernel argument is null, so the expected answers rest on the sizes in the record alone.
    void *Kernel = nullptr;
    EXPECT_EQ(J.call<uint32_t>(Max, P, Kernel), R.Max) << R.X << " x " << R.Y << " x " << R.Z;
    EXPECT_EQ(J.call<uint32_t>(Count, P, Kernel), R.Count) << R.X << " x " << R.Y << " x " << R.Z;
  }
}

} // namespace
