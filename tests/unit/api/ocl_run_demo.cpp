// scripts/demo.sh's run of a compiled kernel; not a test. Builds a small
// OpenCL kernel through the library's entries, finalises it with the back
// end and runs one work-group of it in the stand-in's evaluator, then prints
// each result beside the one computed here. Exit status 0 when every result
// matches, 1 otherwise.
#include "KernelLaunch.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char Source[] = R"(kernel void saxpy(global float *y, global const float *x, float a) {
  size_t i = get_global_id(0);
  y[i] = a * x[i] + y[i];
}
)";

constexpr uint32_t WorkItems = 8;
constexpr uint64_t YAddress = 0x10000, XAddress = 0x20000;

uint32_t bits(float F) {
  uint32_t Word;
  std::memcpy(&Word, &F, 4);
  return Word;
}

// Runs kernel 0 as one work-group over Y and X; false with a message when
// the run does not finish.
bool run(const ComputeKernel &K, std::vector<float> &Y, std::vector<float> &X, float A) {
  KLDStandInGroup *G = KLDStandInCreateGroup(K.insts, WorkItems);
  const std::vector<std::vector<uint32_t>> ArgWords = {
      {uint32_t(YAddress), uint32_t(YAddress >> 32)},
      {uint32_t(XAddress), uint32_t(XAddress >> 32)},
      {bits(A)}};
  bool Placed = true;
  for (uint32_t Item = 0; Item != WorkItems; ++Item) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G, Item);
    if (Item == 0) {
      KLDStandInMapGlobal(W, YAddress, Y.data(), Y.size() * sizeof(float));
      KLDStandInMapGlobal(W, XAddress, X.data(), X.size() * sizeof(float));
    }
    Placed = Placed && pxc::test::placeArguments(K, W, Item, WorkItems, ArgWords);
  }
  const bool Finished = Placed && KLDStandInRunGroup(G, 100000) == KLD_STANDIN_FINISHED;
  if (!Finished)
    std::printf("the run did not finish: %s\n",
                Placed ? KLDStandInGroupRunMessage(G) : "an input the demo cannot place");
  KLDStandInDestroyGroup(G);
  return Finished;
}

} // namespace

int main() {
  std::printf("%s", Source);
  ComputeProgram Program = {};
  OCLBuildRequest Request = {};
  Request.source = Source;
  Request.sourceSize = uint32_t(std::strlen(Source));
  Request.options = "";
  Request.deviceFlags = 0x80;
  Request.program = &Program;
  int Status = OCLBuildProgram(&Request);
  if (Status == OCL_STATUS_SUCCESS)
    Status = OCLFinaliseKernel(&Program, 0);
  if (Status != OCL_STATUS_SUCCESS) {
    std::printf("build or finalisation failed (status %d)\n%s", Status,
                Program.log ? Program.log : "");
    pxc::ocl::releaseOpenCLProgram(Program);
    return 1;
  }

  // Values whose products and sums are exact, so that a fused multiply-add
  // and separate operations agree.
  const float A = 2.5f;
  std::vector<float> X(WorkItems), Y(WorkItems), Expected(WorkItems);
  for (uint32_t I = 0; I != WorkItems; ++I) {
    X[I] = float(I) - 3.0f;
    Y[I] = 0.5f * float(I);
    Expected[I] = A * X[I] + Y[I];
  }
  std::printf("one work-group of %u work-items, a = %g, in the stand-in's evaluator:\n", WorkItems,
              double(A));
  const std::vector<float> YBefore = Y;
  bool Ok = run(Program.kernels[0], Y, X, A);
  for (uint32_t I = 0; Ok && I != WorkItems; ++I) {
    const bool Match = Y[I] == Expected[I];
    std::printf("  y[%u] = %g * %g + %g = %g (expected %g) %s\n", I, double(A), double(X[I]),
                double(YBefore[I]), double(Y[I]), double(Expected[I]), Match ? "ok" : "WRONG");
    Ok = Ok && Match;
  }
  std::printf("%s\n", Ok ? "every result matches" : "the results do not match");
  pxc::ocl::releaseOpenCLProgram(Program);
  return Ok ? 0 : 1;
}
