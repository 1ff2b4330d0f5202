/*
 * Feeds raw bytes to the SPIR-V reader, the parse entry points and the extraction export, and
 * reports a broken contract as text, with an empty string for none. Each function copies the input
 * into its own word vector first, and the requests and streams only point into that vector. They
 * share no state, so they can run in any order.
 */
#include "SpvReaderFuzzTarget.h"

#include "bil_compiler.h"
#include "llvmcompat/CompileErrors.h"
#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvm/IR/LLVMContext.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxc {
namespace spvreadfuzz {

std::string readOneInput(const uint8_t *Data, size_t Size, bool *Read) {
  // Rounds down, so 7 bytes give one word and the last 3 are dropped. The copy also gives the
  // words the alignment that Data may lack.
  std::vector<uint32_t> Words(Size / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Data, Words.size() * 4);
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  // The module and reader die in the inner scope, before the error channel is examined and while
  // the context still lives.
  bool Ok;
  {
    SpvModule Module;
    SpvBinaryReader Reader(Module, Words, Ctx);
    Ok = Reader.read();
  }
  if (Read)
    *Read = Ok;
  if (!Ok && !Errors.hasErrors())
    return "a failed read without an error";
  if (Ok && Errors.hasErrors())
    return "a successful read with an error: " + Errors.text();
  return "";
}

std::string parseOneInput(const uint8_t *Data, size_t Size) {
  std::vector<uint32_t> Words(Size / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Data, Words.size() * 4);
  BilDescriptorLayout Layout;
  std::memset(&Layout, 0, sizeof(Layout));
  BILCompileRequest Request;
  std::memset(&Request, 0, sizeof(Request));
  Request.descriptorLayout = &Layout;
  // Bits 0 to 5 are set.
  Request.stageMask = 0x3F;
  BILStream Streams[2];
  std::memset(Streams, 0, sizeof(Streams));
  for (BILStream &Stream : Streams) {
    Stream.words = Words.data();
    Stream.wordCount = Words.size();
    Stream.entryPointName = "main";
  }
  // The two-stream call runs only when the single one returned nothing.
  if (BILParseStream(&Streams[0], &Request) || BILParseStreams(2, Streams, &Request))
    return "a program from a road that makes none yet";
  return "";
}

namespace {

// Records each block in the caller's vector, which owns it from then on. A size of 0 still asks
// for one byte, since malloc(0) may return null.
void *allocateOutput(void *User, size_t Size) {
  void *Block = std::malloc(Size ? Size : 1);
  static_cast<std::vector<void *> *>(User)->push_back(Block);
  return Block;
}

} // namespace

std::string extractOneInput(const uint8_t *Data, size_t Size) {
  std::vector<uint32_t> Words(Size / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Data, Words.size() * 4);
  std::vector<void *> Blocks;
  std::string Problem;
  const uint32_t Marker = 0xA5A5A5A5;
  // Call 0 has no name; calls 1 to 12 take stages 0 to 11, the last of them stripped; call 13
  // wraps to stage 0 as query-only. The first problem ends the loop.
  for (uint32_t Call = 0; Call < 14 && Problem.empty(); ++Call) {
    BilExtractRequest Request;
    std::memset(&Request, 0, sizeof(Request));
    Request.alloc = &allocateOutput;
    Request.userData = &Blocks;
    Request.words = Words.data();
    Request.wordCount = static_cast<uint32_t>(Words.size());
    Request.entryPointName = Call == 0 ? nullptr : "main";
    Request.stage = Call == 0 ? 0 : (Call - 1) % 12;
    Request.stripDebugInfo = Call == 12;
    Request.queryOnly = Call == 13;
    Request.outWordCount = Marker;
    Request.tessellationPrimitive = Marker;
    uint8_t Result = BILExtractEntryPoint(&Request);
    if (!Result) {
      if (Request.outWords || Request.outWordCount != Marker ||
          Request.tessellationPrimitive != Marker || Request.hasTessellationPrimitive)
        Problem = "a failed extraction wrote its output fields";
    } else if (Request.queryOnly) {
      // The count must be written as 0 here: a marker left in place is also a problem.
      if (Request.outWords || Request.outWordCount)
        Problem = "a query-only extraction returned words";
    } else if (!Request.outWords || Request.outWordCount < 5 || Request.outWords[0] != 0x07230203) {
      Problem = "an extraction returned no module header";
    }
  }
  // Runs after a problem too, and frees blocks from failed calls as well.
  for (void *Block : Blocks)
    std::free(Block);
  return Problem;
}

} // namespace spvreadfuzz
} // namespace pxc
