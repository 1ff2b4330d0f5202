// pxc --vulkan: a SPIR-V module made for Vulkan (glslangValidator -V)
// through the Vulkan road's compile, with an empty pipeline layout. With
// --dump-spirv-model the model the reader built is printed on standard
// output. A module the reader rejects prints the reader's message on
// standard error and exits with status 1.
#include "VulkanMode.h"

#include "bil_compiler.h"

#include "api/vulkan/SpvParseStreams.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModelDump.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace tool {

bool wantsVulkanMode(int Argc, char **Argv) {
  for (int I = 1; I < Argc; ++I)
    if (StringRef(Argv[I]) == "--vulkan")
      return true;
  return false;
}

int runVulkanMode(int Argc, char **Argv) {
  bool Dump = false;
  std::string Input;
  for (int I = 1; I < Argc; ++I) {
    const StringRef Arg = Argv[I];
    if (Arg == "--vulkan")
      continue;
    if (Arg == "--dump-spirv-model") {
      Dump = true;
    } else if (Arg.startswith("-") || !Input.empty()) {
      errs() << "pxc: error: the Vulkan mode does not take '" << Arg << "'\n";
      return 1;
    } else {
      Input = Arg.str();
    }
  }
  if (Input.empty()) {
    errs() << "pxc: error: no SPIR-V module given\n";
    return 1;
  }
  ErrorOr<std::unique_ptr<MemoryBuffer>> File = MemoryBuffer::getFile(Input);
  if (!File) {
    errs() << "pxc: error: cannot read " << Input << ": " << File.getError().message() << "\n";
    return 1;
  }
  const StringRef Bytes = (*File)->getBuffer();
  if (Bytes.size() % 4) {
    errs() << "pxc: error: " << Input << ": a SPIR-V module is a whole number of words\n";
    return 1;
  }
  std::vector<uint32_t> Words(Bytes.size() / 4);
  if (!Words.empty())
    std::memcpy(Words.data(), Bytes.data(), Bytes.size());

  BilDescriptorLayout Layout;
  std::memset(&Layout, 0, sizeof(Layout));
  BILCompileRequest Request;
  std::memset(&Request, 0, sizeof(Request));
  Request.descriptorLayout = &Layout;
  BILStream Stream;
  std::memset(&Stream, 0, sizeof(Stream));
  Stream.words = Words.data();
  Stream.wordCount = Words.size();

  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvCompileContext Context(&Request, Ctx);
  const uint32_t Options = BilParseOptions;
  BilProgram *Program = Context.compile(Stream, &Options);
  if (Errors.hasErrors()) {
    for (const std::string &Error : Errors.errors())
      errs() << "pxc: error: " << Input << ": " << Error << "\n";
    return 1;
  }
  if (Dump && Context.getModule())
    dumpSpvModel(*Context.getModule(), outs());
  if (!Program && !Dump) {
    errs() << "pxc: error: " << Input << ": the Vulkan road makes no program yet\n";
    return 1;
  }
  return 0;
}

} // namespace tool
} // namespace pxc
