// Not a test: scripts/bench-spirv.sh runs it. For each SPIR-V file named on
// the command line it times, in this one process, the whole Vulkan compile
// (BILParseStream with a pipeline layout made from the module's own
// DescriptorSet/Binding decorations, as pxc --vulkan builds it, and
// BILDestroy) beside spirv-tools' performance passes (what spirv-opt -O
// runs, the validator off) on the same words. The two run in turn, round
// by round; each round times a batch of repetitions of each. One line per
// file that both sides take:
//   <file> <words> <ours us> <theirs us> <median ratio> <spread> <stage mask>
// where the times are medians per module, the ratios are ours / theirs per
// round, the spread is the widest round ratio over the narrowest, and the
// stage mask is the request's (pxc --vulkan --stage-mask takes it). A file
// that one side refuses is named on standard error and left out; a file
// that cannot be read makes the exit status non-zero.
#include "BilFakeDriver.h"
#include "bil_compiler.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include "spirv-tools/optimizer.hpp"
#include "spirv/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxc::benchtiming::Clock;
using pxc::benchtiming::median;
using pxc::benchtiming::microsecondsPerRun;

std::vector<uint32_t> readWords(const char *Path) {
  std::ifstream In(Path, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> Words(Bytes.size() / 4);
  std::copy(Bytes.begin(), Bytes.begin() + Words.size() * 4,
            reinterpret_cast<char *>(Words.data()));
  return Words;
}

// What a driver knows of the module before it compiles it: the bindings
// it names, its first entry point and the stages of the pipeline.
struct Shape {
  std::vector<std::pair<uint32_t, uint32_t>> Bindings;
  std::string Entry = "main";
  uint32_t Stage = 0;
  uint32_t StageMask = 0;
};

bool readShape(const std::vector<uint32_t> &Words, Shape &S) {
  llvm::LLVMContext Ctx;
  pxc::CompileErrorChannel Errors(Ctx);
  pxc::SpvModule Module;
  pxc::SpvBinaryReader Reader(Module, Words, Ctx);
  if (!Reader.read() || Module.getEntryPoints().empty())
    return false;
  for (pxc::SpvVariable *V : Module.getGlobalVariables()) {
    const uint32_t *Set = V->findDecorationLiteral(pxc::SpvDecoration::DescriptorSet);
    const uint32_t *Binding = V->findDecorationLiteral(pxc::SpvDecoration::Binding);
    if (Set && Binding)
      S.Bindings.emplace_back(*Set, *Binding);
  }
  const pxc::SpvEntryPoint &First = *Module.getEntryPoints().front();
  uint32_t Model = First.getExecutionModel();
  S.Entry = First.getName();
  S.Stage = Model <= 5 ? Model : 6 + (Model - 5313);
  // A tessellation control shader compiles only with an evaluation stage
  // after it.
  S.StageMask = S.Stage == 1 ? (1u << 1 | 1u << 2 | 1u << 4) : 1u << S.Stage;
  return true;
}

// A driver for one batch: its allocator keeps every record of the batch.
std::unique_ptr<pxc::test::FakeDriver> driverFor(const Shape &S) {
  auto Driver = std::make_unique<pxc::test::FakeDriver>();
  for (auto [Set, Binding] : S.Bindings)
    Driver->coverBinding(Set, Binding);
  Driver->build();
  Driver->Request.stageMask = S.StageMask;
  return Driver;
}

bool compileOnce(const std::vector<uint32_t> &Words, const Shape &S,
                 pxc::test::FakeDriver &Driver) {
  BILStream Stream = pxc::test::streamOf(Words, S.Entry.c_str(), S.Stage);
  BilProgram *Program = BILParseStream(&Stream, &Driver.Request);
  if (!Program)
    return false;
  BILDestroy(Program);
  return true;
}

} // namespace

int main(int Argc, char **Argv) {
  const unsigned Rounds = 9;
  spvtools::Optimizer Theirs(SPV_ENV_UNIVERSAL_1_6);
  Theirs.SetMessageConsumer(
      [](spv_message_level_t, const char *, const spv_position_t &, const char *) {});
  Theirs.RegisterPerformancePasses();
  spvtools::OptimizerOptions Options;
  Options.set_run_validator(false);
  int Status = 0;
  for (int A = 1; A < Argc; ++A) {
    std::vector<uint32_t> Words = readWords(Argv[A]);
    Shape S;
    if (Words.empty() || !readShape(Words, S)) {
      std::fprintf(stderr, "%s: %s cannot be read\n", Argv[0], Argv[A]);
      Status = 1;
      continue;
    }
    std::vector<uint32_t> Out;
    auto Tools = [&] { return Theirs.Run(Words.data(), Words.size(), &Out, Options); };
    // Warm up both, and size the batches to about 50 ms of our side.
    Clock::time_point Start = Clock::now();
    bool Compiled = compileOnce(Words, S, *driverFor(S));
    std::chrono::duration<double, std::micro> Single = Clock::now() - Start;
    if (!Compiled || microsecondsPerRun(1, Tools) < 0) {
      std::fprintf(stderr, "%s: %s left out: %s refuses it\n", Argv[0], Argv[A],
                   Compiled ? "spirv-tools" : "the compile");
      continue;
    }
    unsigned Repeats =
        static_cast<unsigned>(std::max(1.0, 50000.0 / std::max(Single.count(), 1.0)));
    std::vector<double> OurTimes, TheirTimes, Ratios;
    for (unsigned R = 0; R < Rounds; ++R) {
      std::unique_ptr<pxc::test::FakeDriver> Driver = driverFor(S);
      OurTimes.push_back(
          microsecondsPerRun(Repeats, [&] { return compileOnce(Words, S, *Driver); }));
      TheirTimes.push_back(microsecondsPerRun(Repeats, Tools));
      Ratios.push_back(OurTimes.back() / TheirTimes.back());
    }
    auto [Low, High] = std::minmax_element(Ratios.begin(), Ratios.end());
    std::printf("%s %zu %.2f %.2f %.3f %.2f %u\n", Argv[A], Words.size(), median(OurTimes),
                median(TheirTimes), median(Ratios), *High / *Low, S.StageMask);
    std::fflush(stdout);
  }
  return Status;
}
