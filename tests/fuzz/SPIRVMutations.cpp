//===- SPIRVMutations.cpp - Word mutations of SPIR-V modules --------------===//
#include "SPIRVMutations.h"

#include "SpvCompileFuzzTarget.h"

#include "bil_compiler.h"
#include "llvmcompat/CompileErrors.h"
#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvm/IR/LLVMContext.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace pxc {
namespace spvfuzz {

namespace {
// A SPIR-V module opens with five header words. Edits pick their target from this index on, so the
// header survives every mutation.
constexpr size_t HeaderWords = 5;
} // namespace

std::vector<uint32_t> readSPIRVFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The division drops a trailing one to three bytes. A file that cannot be opened gives no bytes
  // and so no words.
  std::vector<uint32_t> Words(Bytes.size() / 4);
  // Words are put together low byte first whatever the host's byte order; a big-endian module is
  // not swapped.
  for (size_t I = 0; I != Words.size(); ++I)
    Words[I] = uint32_t(uint8_t(Bytes[4 * I])) | uint32_t(uint8_t(Bytes[4 * I + 1])) << 8 |
               uint32_t(uint8_t(Bytes[4 * I + 2])) << 16 |
               uint32_t(uint8_t(Bytes[4 * I + 3])) << 24;
  return Words;
}

std::vector<uint32_t> mutateSPIRV(const std::vector<uint32_t> &Words, uint32_t Seed) {
  std::vector<uint32_t> Out = Words;
  // Without a word past the header there is nothing to edit, and the remainders below would divide
  // by zero.
  if (Out.size() <= HeaderWords)
    return Out;
  // Raw draws only: the standard distributions differ between libraries.
  std::mt19937 Random(Seed);
  // Word 3 is the header's id bound: valid ids lie below it.
  const uint32_t Bound = Out[3];
  const unsigned Edits = 1 + Random() % 3;
  for (unsigned E = 0; E != Edits; ++E) {
    // The number and order of draws give a seed its meaning: one more draw or case would make
    // recorded seeds name other modules.
    uint32_t &W = Out[HeaderWords + Random() % (Out.size() - HeaderWords)];
    switch (Random() % 6) {
    case 0:
      W = uint32_t(Random());
      break;
    case 1:
      // Reaches just past the valid ids: a bound of 10 gives 0 to 12.
      W = Random() % (Bound + 3);
      break;
    case 2:
      W ^= 1u << (Random() % 32);
      break;
    case 3: // another opcode, same word count
      // The low half of an instruction's first word is its opcode, the high half its word count:
      // 0x0004003B with a draw of 61 becomes 0x0004003D.
      W = (W & 0xFFFF0000u) | (Random() % 400);
      break;
    case 4: // another word count, same opcode
      // Counts run from 0 to 11. A wrong one moves the place where the next instruction is looked
      // for, and 0 is a length no instruction can have.
      W = (W & 0xFFFFu) | ((Random() % 12) << 16);
      break;
    default:
      W = Out[HeaderWords + Random() % (Out.size() - HeaderWords)];
      break;
    }
  }
  return Out;
}

int compileSPIRV(const std::vector<uint32_t> &Words, ComputeProgram &Program) {
  OCLBuildRequest Request = {};
  Request.source = Words.data();
  // The request counts bytes, four to a word.
  Request.sourceSize = uint32_t(Words.size() * 4);
  Request.flags0 = OCL_FLAGS0_SPIRV;
  Request.options = "";
  Request.program = &Program;
  return OCLCompileProgram(&Request);
}

bool readWithVulkanReader(const std::vector<uint32_t> &Words) {
  // Locals are destroyed in reverse order, so the context must be declared first to outlive the
  // reader, module and error channel that were given it.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvModule Module;
  SpvBinaryReader Reader(Module, Words, Ctx);
  return Reader.read();
}

bool compileWithVulkanRoad(const std::vector<uint32_t> &Words) {
  return spvcompilefuzz::compileOneInput(reinterpret_cast<const uint8_t *>(Words.data()),
                                         Words.size() * 4)
      .empty();
}

ChildEnd runInChild(const std::vector<uint32_t> &Words, int &Signal, Road Via) {
  Signal = 0;
  const pid_t Child = fork();
  if (Child < 0)
    return ChildEnd::Failed;
  if (Child == 0) {
    // Nothing of the translator's complaints on the run's output.
    if (std::freopen("/dev/null", "w", stderr) == nullptr)
      _exit(3);
    if (Via == Road::VulkanReader) {
      // The result is dropped on purpose: a refused module is a good end, and only a signal counts
      // against the reader.
      readWithVulkanReader(Words);
      // A broken check of the compile counts as the process's end.
      if (!compileWithVulkanRoad(Words))
        std::abort();
      _exit(0);
    }
    ComputeProgram Program = {};
    compileSPIRV(Words, Program);
    OCLSpecConstInfo *Entries = nullptr;
    uint32_t Count = 0;
    // This second entry gets the same words even when the compile has refused them.
    OCLGetSPIRVSpecConstInfo(Words.data(), uint32_t(Words.size() * 4), &Entries, &Count);
    OCLFreeSPIRVSpecConstInfo(Entries);
    _exit(0);
  }
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child)
    return ChildEnd::Failed;
  if (WIFSIGNALED(Status)) {
    Signal = WTERMSIG(Status);
    return ChildEnd::Signalled;
  }
  // Only exit code 0 is a normal return; the child's 3, for a failed redirect, lands in Failed.
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? ChildEnd::Returned : ChildEnd::Failed;
}

} // namespace spvfuzz
} // namespace pxc
