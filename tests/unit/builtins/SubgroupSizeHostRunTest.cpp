// The sub-group size queries run over work-groups of many shapes, uniform and
// not. A work-group splits into sub-groups of the largest size in order of
// the local linear id, the last one holding the rest; the largest size comes
// from the enqueued local size, every other query from the group's own size;
// the enqueued local linear id lays the items out by the enqueued size.
// The sub-group sizes of each group are written out below by hand. Each
// kernel runs right after the built-in writer and after the whole OpenCL
// pipeline short of the Polyvex writer, in a module for uniform and one for
// non-uniform work-groups; ranges that end in a smaller group run only in
// the latter. A range whose local size some kernel requires runs that
// kernel too: through the pipeline, its enqueued size folds to constants.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace pxc::test::subgroup_size_tests {

const char *const FixturePath = MIVO_OPENCL_FIXTURE_DIR "/subgroup_sizes.bc";
constexpr unsigned ValuesPerItem = 8;

enum class KernelLowering { BuiltinsWriter, OpenCLPipeline };

std::string kernelLoweringName(const testing::TestParamInfo<KernelLowering> &Info) {
  return Info.param == KernelLowering::BuiltinsWriter ? "BuiltinsWriter" : "OpenCLPipeline";
}

NDRange range(uint32_t Dims, std::array<uint64_t, 3> Global, std::array<uint64_t, 3> Local) {
  NDRange R;
  R.workDim = Dims;
  for (int D = 0; D < 3; ++D) {
    R.global[D] = Global[D];
    R.local[D] = Local[D];
  }
  return R;
}

struct ShapeRow {
  const char *What;
  NDRange R;
  uint32_t MaxSize;
  uint32_t EnqueuedCount;
  // Each group's sub-group sizes, by linear group id; one entry serves
  // every group.
  std::vector<std::vector<uint32_t>> GroupSizes;
};

const ShapeRow Shapes[] = {
    {"a group of one", range(1, {1, 1, 1}, {1, 1, 1}), 1, 1, {{1}}},
    {"100", range(1, {100, 1, 1}, {100, 1, 1}), 100, 1, {{100}}},
    {"128", range(1, {128, 1, 1}, {128, 1, 1}), 128, 1, {{128}}},
    {"130", range(1, {130, 1, 1}, {130, 1, 1}), 128, 2, {{128, 2}}},
    {"300", range(1, {300, 1, 1}, {300, 1, 1}), 128, 3, {{128, 128, 44}}},
    {"two 2-D groups of 12 x 11", range(2, {24, 11, 1}, {12, 11, 1}), 128, 2, {{128, 4}}},
    {"3-D 5 x 6 x 7", range(3, {5, 6, 7}, {5, 6, 7}), 128, 2, {{128, 82}}},
    {"eight 3-D groups of 2 x 2 x 2", range(3, {4, 4, 4}, {2, 2, 2}), 8, 1, {{8}}},
    {"300 by 130", range(1, {300, 1, 1}, {130, 1, 1}), 128, 2, {{128, 2}, {128, 2}, {40}}},
    {"350 by 200", range(1, {350, 1, 1}, {200, 1, 1}), 128, 2, {{128, 72}, {128, 22}}},
    {"20x7 by 16x4", range(2, {20, 7, 1}, {16, 4, 1}), 64, 1, {{64}, {16}, {48}, {12}}},
    {"70x2x3 by 64x2x2", range(3, {70, 2, 3}, {64, 2, 2}), 128, 2, {{128, 128}, {24}, {128}, {12}}},
};

// The kernels with a required work-group size, besides "sub_group_sizes".
struct RequiredSizeKernel {
  const char *Name;
  std::array<uint64_t, 3> Size;
};

const RequiredSizeKernel RequiredSizeKernels[] = {
    {"sub_group_sizes_130", {130, 1, 1}},   {"sub_group_sizes_12x11", {12, 11, 1}},
    {"sub_group_sizes_16x4", {16, 4, 1}},   {"sub_group_sizes_5x6x7", {5, 6, 7}},
    {"sub_group_sizes_64x2x2", {64, 2, 2}},
};

// "sub_group_sizes", and the kernel that requires R's local size if any.
std::vector<const char *> kernelsFor(const NDRange &R) {
  std::vector<const char *> Names = {"sub_group_sizes"};
  for (const RequiredSizeKernel &K : RequiredSizeKernels)
    if (K.Size[0] == R.local[0] && K.Size[1] == R.local[1] && K.Size[2] == R.local[2])
      Names.push_back(K.Name);
  return Names;
}

class SubgroupSizes : public testing::TestWithParam<KernelLowering> {};

INSTANTIATE_TEST_SUITE_P(Lowered, SubgroupSizes,
                         testing::Values(KernelLowering::BuiltinsWriter,
                                         KernelLowering::OpenCLPipeline),
                         kernelLoweringName);

// Whether some dimension of R ends in a smaller group.
bool nonUniform(const NDRange &R) {
  for (int D = 0; D < 3; ++D)
    if (R.global[D] % R.local[D] != 0)
      return true;
  return false;
}

// Runs Kernel over Row's range and checks every value of every item.
void checkShape(JitModule &J, const char *Kernel, const ShapeRow &Row, bool NonUniformModule) {
  const NDRange &R = Row.R;
  SCOPED_TRACE(std::string(Kernel) + ", " + Row.What +
               (NonUniformModule ? ", non-uniform module" : ", uniform module"));
  std::vector<uint32_t> Out(R.global[0] * R.global[1] * R.global[2] * ValuesPerItem, 0xdeadbeef);
  uint32_t *P = Out.data();
  J.runKernel(Kernel, R, RunMode::Serial, P);

  uint64_t Groups[3], Start[3], Local[3], Own[3];
  for (int D = 0; D < 3; ++D)
    Groups[D] = (R.global[D] + R.local[D] - 1) / R.local[D];
  unsigned Failures = 0;
  for (uint64_t Z = 0; Z < R.global[2]; ++Z)
    for (uint64_t Y = 0; Y < R.global[1]; ++Y)
      for (uint64_t X = 0; X < R.global[0]; ++X) {
        const uint64_t Global[3] = {X, Y, Z};
        for (int D = 0; D < 3; ++D) {
          Start[D] = Global[D] / R.local[D] * R.local[D];
          Local[D] = Global[D] - Start[D];
          Own[D] = std::min(R.local[D], R.global[D] - Start[D]);
        }
        const uint64_t Group =
            (Start[2] / R.local[2] * Groups[1] + Start[1] / R.local[1]) * Groups[0] +
            Start[0] / R.local[0];
        const std::vector<uint32_t> &Sizes =
            Row.GroupSizes.size() == 1 ? Row.GroupSizes[0] : Row.GroupSizes.at(Group);
        const uint32_t LinearId = uint32_t((Local[2] * Own[1] + Local[1]) * Own[0] + Local[0]);
        uint32_t Lane = LinearId;
        uint32_t Id = 0;
        while (Id + 1 < Sizes.size() && Lane >= Sizes[Id])
          Lane -= Sizes[Id++];
        // Laid out by the enqueued size even in a smaller last group.
        const uint32_t EnqueuedLinearId =
            uint32_t((Local[2] * R.local[1] + Local[1]) * R.local[0] + Local[0]);
        const uint32_t Want[ValuesPerItem] = {
            Sizes[Id],         uint32_t(Sizes.size()), Id,      Row.MaxSize, Lane,
            Row.EnqueuedCount, EnqueuedLinearId,       LinearId};
        const uint64_t Item = (Z * R.global[1] + Y) * R.global[0] + X;
        static const char *const Names[ValuesPerItem] = {
            "get_sub_group_size",           "get_num_sub_groups",     "get_sub_group_id",
            "get_max_sub_group_size",       "get_sub_group_local_id", "get_enqueued_num_sub_groups",
            "get_enqueued_local_linear_id", "get_local_linear_id"};
        for (unsigned V = 0; V < ValuesPerItem; ++V)
          if (Out[Item * ValuesPerItem + V] != Want[V] && ++Failures <= 8)
            ADD_FAILURE() << Names[V] << " of item (" << X << ", " << Y << ", " << Z
                          << "): " << Out[Item * ValuesPerItem + V] << ", want " << Want[V];
      }
}

// Runs the kernels over every row the module may be enqueued with: a
// module built for uniform work-groups takes only uniform ranges.
void checkShapes(JitModule &J, bool NonUniformModule) {
  for (const ShapeRow &Row : Shapes) {
    const NDRange &R = Row.R;
    if (nonUniform(R) && !NonUniformModule)
      continue;
    for (const char *Kernel : kernelsFor(R))
      checkShape(J, Kernel, Row, NonUniformModule);
  }
}

TEST_P(SubgroupSizes, SplitEachGroupInOrderOfLocalLinearId) {
  for (bool NonUniform : {false, true}) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = loadModuleFile(Ctx, FixturePath);
    ASSERT_TRUE(M);
    JitOptions Options;
    Options.writer.nonUniformWorkGroups = NonUniform;
    if (GetParam() == KernelLowering::OpenCLPipeline) {
      Options.runBuiltinsWriter = false;
      Options.pipeline = "opencl-pipeline<no-writer>";
    }
    JitModule J(*M, std::move(Options));
    ASSERT_TRUE(J.ok());
    checkShapes(J, NonUniform);
  }
}

} // namespace pxc::test::subgroup_size_tests
