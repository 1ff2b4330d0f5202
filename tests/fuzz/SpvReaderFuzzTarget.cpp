#include "SpvReaderFuzzTarget.h"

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

} // namespace spvreadfuzz
} // namespace pxc
