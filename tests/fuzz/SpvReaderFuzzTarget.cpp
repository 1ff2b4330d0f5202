#include "SpvReaderFuzzTarget.h"

#include "bil_compiler.h"
#include "llvmcompat/CompileErrors.h"
#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>
#include <vector>

namespace pxc {
namespace spvreadfuzz {

std::string readOneInput(const uint8_t *Data, size_t Size, bool *Read) {
  std::vector<uint32_t> Words(Size / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Data, Words.size() * 4);
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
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
  Request.stageMask = 0x3F;
  BILStream Streams[2];
  std::memset(Streams, 0, sizeof(Streams));
  for (BILStream &Stream : Streams) {
    Stream.words = Words.data();
    Stream.wordCount = Words.size();
    Stream.entryPointName = "main";
  }
  if (BILParseStream(&Streams[0], &Request) || BILParseStreams(2, Streams, &Request))
    return "a program from a road that makes none yet";
  return "";
}

} // namespace spvreadfuzz
} // namespace pxc
