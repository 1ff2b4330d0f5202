// Not a test: scripts/bench-spirv.sh runs it. For each SPIR-V file named on
// the command line it times, in this one process, reading the words into
// the module model and destroying it, beside spirv-tools loading the same
// words into its IR and writing them back (its optimizer with no passes and
// the validator off). The two run in turn, round by round; each round times
// a batch of repetitions of each. The same read also runs the way a driver
// asks for it, through BILParseStream (context, error channel and all).
// The round trip a driver asks for, BILExtractEntryPoint on the module's
// first entry point (decode, extract, encode), is timed beside them too.
// One line per file:
//   <file> <words> <ours us> <theirs us> <median ratio> <spread> <bytes/word>
//   <export us> <export ratio> <round trip us> <round trip ratio>
// where the times are medians per module, the ratios are ours / theirs per
// round, the spread is the widest round ratio over the narrowest, and the
// bytes are what the model holds once read, per input word. Exits non-zero
// when a file cannot be read by either side.
//
// With --growth and three files (sizes N, 2N and 4N) it times the growth
// alone: each round reads the three in that fixed order, ours then theirs,
// and takes the round's ratios 2N/N and 4N/N, so that a change of the
// machine's load between modules moves both sides of a ratio alike. 25
// rounds; one line:
//   <ours 2N/N> <ours 4N/N> <theirs 2N/N> <theirs 4N/N> <spread 2N> <spread 4N>
// the medians of the round ratios and, for ours, the widest round ratio
// over the narrowest.
#include "bil_compiler.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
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
#include <malloc.h>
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

bool readAndDestroy(const std::vector<uint32_t> &Words, llvm::LLVMContext &Ctx) {
  auto Module = std::make_unique<pxc::SpvModule>();
  pxc::SpvBinaryReader Reader(*Module, Words, Ctx);
  return Reader.read();
}

// Bytes the model holds after the read, the reader gone: what the heap
// gave, and the arena blocks an earlier module left to this one.
size_t modelBytes(const std::vector<uint32_t> &Words, llvm::LLVMContext &Ctx) {
  size_t Before = mallinfo2().uordblks;
  auto Module = std::make_unique<pxc::SpvModule>();
  {
    pxc::SpvBinaryReader Reader(*Module, Words, Ctx);
    if (!Reader.read())
      return 0;
  }
  size_t After = mallinfo2().uordblks;
  return (After > Before ? After - Before : 0) + Module->getArena().getReusedBytes();
}

// The name and stage number of the module's first entry point; an empty
// name without one.
std::pair<std::string, uint32_t> firstEntryPoint(const std::vector<uint32_t> &Words,
                                                 llvm::LLVMContext &Ctx) {
  pxc::SpvModule Module;
  pxc::SpvBinaryReader Reader(Module, Words, Ctx);
  if (!Reader.read() || Module.getEntryPoints().empty())
    return {"", 0};
  const pxc::SpvEntryPoint *Entry = Module.getEntryPoints().front();
  uint32_t Model = Entry->getExecutionModel();
  return {Entry->getName(), Model <= 5 ? Model : 6 + (Model - 5313)};
}

void *growOutput(void *User, size_t Size) {
  auto *Out = static_cast<std::vector<uint32_t> *>(User);
  Out->resize(Size / 4 + 1);
  return Out->data();
}

double spread(const std::vector<double> &Values) {
  auto [Low, High] = std::minmax_element(Values.begin(), Values.end());
  return *High / *Low;
}

// The --growth mode; Paths names the N, 2N and 4N modules.
int timeGrowth(char **Paths, llvm::LLVMContext &Ctx, spvtools::Optimizer &Theirs,
               const spvtools::OptimizerOptions &Options) {
  const unsigned Rounds = 25;
  std::vector<std::vector<uint32_t>> Modules;
  for (int I = 0; I < 3; ++I)
    Modules.push_back(readWords(Paths[I]));
  std::vector<uint32_t> Out;
  // Warm up both on every size (the heap grows to the largest once), and
  // size each module's batches to about 20 ms of our side.
  std::vector<unsigned> Repeats;
  for (const std::vector<uint32_t> &Words : Modules) {
    double Single = microsecondsPerRun(1, [&] { return readAndDestroy(Words, Ctx); });
    if (Single < 0 || microsecondsPerRun(1, [&] {
                        return Theirs.Run(Words.data(), Words.size(), &Out, Options);
                      }) < 0) {
      std::fprintf(stderr, "growth: a module cannot be read\n");
      return 1;
    }
    Repeats.push_back(static_cast<unsigned>(std::max(3.0, 20000.0 / std::max(Single, 1.0))));
  }
  std::vector<double> Ours2, Ours4, Theirs2, Theirs4;
  for (unsigned R = 0; R < Rounds; ++R) {
    double OurTime[3], TheirTime[3];
    for (int I = 0; I < 3; ++I) {
      const std::vector<uint32_t> &Words = Modules[I];
      OurTime[I] = microsecondsPerRun(Repeats[I], [&] { return readAndDestroy(Words, Ctx); });
      TheirTime[I] = microsecondsPerRun(
          Repeats[I], [&] { return Theirs.Run(Words.data(), Words.size(), &Out, Options); });
    }
    Ours2.push_back(OurTime[1] / OurTime[0]);
    Ours4.push_back(OurTime[2] / OurTime[0]);
    Theirs2.push_back(TheirTime[1] / TheirTime[0]);
    Theirs4.push_back(TheirTime[2] / TheirTime[0]);
  }
  std::printf("%.3f %.3f %.3f %.3f %.2f %.2f\n", median(Ours2), median(Ours4), median(Theirs2),
              median(Theirs4), spread(Ours2), spread(Ours4));
  return 0;
}

} // namespace

int main(int Argc, char **Argv) {
  const unsigned Rounds = 9;
  llvm::LLVMContext Ctx;
  pxc::CompileErrorChannel Errors(Ctx);
  spvtools::Optimizer Theirs(SPV_ENV_UNIVERSAL_1_6);
  Theirs.SetMessageConsumer(
      [](spv_message_level_t, const char *, const spv_position_t &, const char *) {});
  spvtools::OptimizerOptions Options;
  Options.set_run_validator(false);
  if (Argc == 5 && std::string(Argv[1]) == "--growth")
    return timeGrowth(Argv + 2, Ctx, Theirs, Options);
  int Status = 0;
  for (int A = 1; A < Argc; ++A) {
    std::vector<uint32_t> Words = readWords(Argv[A]);
    std::vector<uint32_t> Out;
    auto Ours = [&] { return readAndDestroy(Words, Ctx); };
    BilDescriptorLayout Layout = {};
    BILCompileRequest Request = {};
    Request.descriptorLayout = &Layout;
    BILStream Stream = {};
    Stream.words = Words.data();
    Stream.wordCount = Words.size();
    // No program comes back yet; the read is what is timed.
    auto Export = [&] { return BILParseStream(&Stream, &Request) == nullptr; };
    auto Tools = [&] { return Theirs.Run(Words.data(), Words.size(), &Out, Options); };
    std::pair<std::string, uint32_t> Entry = firstEntryPoint(Words, Ctx);
    std::vector<uint32_t> TripOut;
    auto Trip = [&] {
      BilExtractRequest Extract = {};
      Extract.alloc = &growOutput;
      Extract.userData = &TripOut;
      Extract.entryPointName = Entry.first.empty() ? nullptr : Entry.first.c_str();
      Extract.stage = Entry.second;
      Extract.words = Words.data();
      Extract.wordCount = static_cast<uint32_t>(Words.size());
      return BILExtractEntryPoint(&Extract) == 1;
    };
    // Warm up both, and size the batches to about 20 ms of our side.
    double Single = microsecondsPerRun(1, Ours);
    if (Single < 0 || microsecondsPerRun(1, Tools) < 0) {
      std::fprintf(stderr, "%s: %s cannot be read: %s\n", Argv[0], Argv[A],
                   Single < 0 ? Errors.text().c_str() : "spirv-tools refused it");
      Status = 1;
      continue;
    }
    unsigned Repeats = static_cast<unsigned>(std::max(1.0, 20000.0 / std::max(Single, 1.0)));
    std::vector<double> OurTimes, TheirTimes, Ratios, ExportTimes, ExportRatios, TripTimes,
        TripRatios;
    for (unsigned R = 0; R < Rounds; ++R) {
      OurTimes.push_back(microsecondsPerRun(Repeats, Ours));
      TheirTimes.push_back(microsecondsPerRun(Repeats, Tools));
      ExportTimes.push_back(microsecondsPerRun(Repeats, Export));
      Ratios.push_back(OurTimes.back() / TheirTimes.back());
      ExportRatios.push_back(ExportTimes.back() / TheirTimes.back());
      TripTimes.push_back(microsecondsPerRun(Repeats, Trip));
      TripRatios.push_back(TripTimes.back() / TheirTimes.back());
    }
    auto [Low, High] = std::minmax_element(Ratios.begin(), Ratios.end());
    double BytesPerWord = static_cast<double>(modelBytes(Words, Ctx)) / Words.size();
    if (*std::min_element(TripTimes.begin(), TripTimes.end()) < 0) {
      std::fprintf(stderr, "%s: BILExtractEntryPoint failed on %s\n", Argv[0], Argv[A]);
      Status = 1;
      continue;
    }
    std::printf("%s %zu %.2f %.2f %.3f %.2f %.1f %.2f %.3f %.2f %.3f\n", Argv[A], Words.size(),
                median(OurTimes), median(TheirTimes), median(Ratios), *High / *Low, BytesPerWord,
                median(ExportTimes), median(ExportRatios), median(TripTimes), median(TripRatios));
  }
  return Status;
}
