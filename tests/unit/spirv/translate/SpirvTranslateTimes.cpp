// Not a test: scripts/bench-spirv.sh runs it. For each SPIR-V file named on
// the command line it times, in this one process, reading the words into
// the module model, translating it to LLVM IR and verifying the result,
// beside the SPIR-V/LLVM translator's reader (readSpirv) on the same words.
// The two run in turn, round by round; each round times a batch of
// repetitions of each. One line per file:
//   <file> <words> <ours us> <theirs us> <median ratio> <spread>
// With --steps first, the files are modules of OpenCL C kernels: ours cuts
// out each kernel, runs the transformation steps over it, as the Vulkan
// road does, and translates and verifies it.
// Exits non-zero when a file cannot be read or translated by either side.
#include "BilFakeDriver.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/reader/SpvBinaryReader.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include "LLVMSPIRVLib/LLVMSPIRVLib.h"
#include "spirv/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using pxc::benchtiming::Clock;
using pxc::benchtiming::median;
using pxc::benchtiming::microsecondsPerRun;

std::string readBytes(const char *Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

bool readAndTranslate(const std::vector<uint32_t> &Words, llvm::LLVMContext &Ctx) {
  auto Module = std::make_unique<pxc::SpvModule>();
  {
    pxc::SpvBinaryReader Reader(*Module, Words, Ctx);
    if (!Reader.read())
      return false;
  }
  pxc::SpvToLlvmTranslator Translator(*Module, Ctx);
  return Translator.translateModule() && !llvm::verifyModule(*Translator.getLlvmModule());
}

// Each kernel of the module cut out, through the steps, translated and
// verified.
bool readStepAndTranslate(const std::vector<uint32_t> &Words, llvm::LLVMContext &Ctx) {
  pxc::test::FakeDriver Driver;
  pxc::SpvCompileContext Context(&Driver.Request, Ctx);
  pxc::SpvModule Read;
  Read.setCompileContext(&Context);
  {
    pxc::SpvBinaryReader Reader(Read, Words, Ctx);
    if (!Reader.read())
      return false;
  }
  for (pxc::SpvEntryPoint *Entry : Read.getEntryPoints()) {
    Context.adoptModule(pxc::SpvModuleCloner::extractEntryPoint(*Entry));
    pxc::SpvModule &M = *Context.getModule();
    M.setCompileContext(&Context);
    std::vector<pxc::SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), pxc::SpvSerialOrder());
    for (pxc::SpvObject *Object : Objects)
      Object->assignDefaultName();
    if (!Context.runTransformSteps(0, ~0u))
      return false;
    pxc::SpvToLlvmTranslator Translator(M, Ctx);
    if (!Translator.translateModule() || llvm::verifyModule(*Translator.getLlvmModule()))
      return false;
  }
  Read.setCompileContext(nullptr);
  return true;
}

bool readTheirs(const std::string &Bytes, llvm::LLVMContext &Ctx) {
  std::istringstream In(Bytes);
  llvm::Module *Read = nullptr;
  std::string Error;
  const bool Ok = llvm::readSpirv(Ctx, In, Read, Error);
  delete Read;
  return Ok;
}

} // namespace

int main(int Argc, char **Argv) {
  const unsigned Rounds = 9;
  int Status = 0;
  int First = 1;
  const bool Steps = Argc > 1 && std::string(Argv[1]) == "--steps";
  if (Steps)
    ++First;
  for (int A = First; A < Argc; ++A) {
    const std::string Bytes = readBytes(Argv[A]);
    std::vector<uint32_t> Words(Bytes.size() / 4);
    std::copy(Bytes.begin(), Bytes.begin() + Words.size() * 4,
              reinterpret_cast<char *>(Words.data()));
    // A fresh context per run on both sides, so neither keeps the other's
    // types and constants alive.
    std::string Errors;
    auto Ours = [&] {
      llvm::LLVMContext Ctx;
      pxc::CompileErrorChannel Channel(Ctx);
      const bool Ok = Steps ? readStepAndTranslate(Words, Ctx) : readAndTranslate(Words, Ctx);
      if (!Ok)
        Errors = Channel.text();
      return Ok;
    };
    auto Theirs = [&] {
      llvm::LLVMContext Ctx;
      return readTheirs(Bytes, Ctx);
    };
    double Single = microsecondsPerRun(1, Ours);
    if (Single < 0 || microsecondsPerRun(1, Theirs) < 0) {
      std::fprintf(stderr, "%s: %s cannot be translated: %s\n", Argv[0], Argv[A],
                   Single < 0 ? Errors.c_str() : "readSpirv refused it");
      Status = 1;
      continue;
    }
    unsigned Repeats = static_cast<unsigned>(std::max(1.0, 20000.0 / std::max(Single, 1.0)));
    std::vector<double> OurTimes, TheirTimes, Ratios;
    for (unsigned R = 0; R < Rounds; ++R) {
      OurTimes.push_back(microsecondsPerRun(Repeats, Ours));
      TheirTimes.push_back(microsecondsPerRun(Repeats, Theirs));
      Ratios.push_back(OurTimes.back() / TheirTimes.back());
    }
    auto [Low, High] = std::minmax_element(Ratios.begin(), Ratios.end());
    std::printf("%s %zu %.2f %.2f %.3f %.2f\n", Argv[A], Words.size(), median(OurTimes),
                median(TheirTimes), median(Ratios), *High / *Low);
  }
  return Status;
}
