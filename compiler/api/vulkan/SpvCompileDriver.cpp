// The Vulkan compile driver: from the caller's streams to the program
// record. So far it reads the streams; extraction, specialisation, the
// transformation steps and translation join it in later changes, and until
// then every compile ends without a program.
#include "spirv/model/SpvCompileContext.h"

#include "spirv/model/SpvModule.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include <memory>

using namespace llvm;

namespace pxc {

namespace {

// The stream's words; only the low half of the count is read.
ArrayRef<uint32_t> wordsOf(const BILStream &Stream) {
  if (!Stream.words)
    return {};
  return ArrayRef<uint32_t>(Stream.words, static_cast<uint32_t>(Stream.wordCount));
}

} // namespace

BilProgram *SpvCompileContext::compile(ArrayRef<BILStream> Streams, const uint32_t *NewOptions) {
  Options = NewOptions;
  if (Streams.empty()) {
    fail("no SPIR-V module to compile");
    return nullptr;
  }
  // The first stream is the module compiled and stays in the context; a
  // further one is read into a module of its own.
  std::unique_ptr<SpvModule> Other;
  for (size_t I = 0; I < Streams.size(); ++I) {
    auto Read = std::make_unique<SpvModule>();
    SpvModule &Target = *Read;
    if (I == 0)
      adoptModule(std::move(Read));
    else {
      Read->setCompileContext(this);
      Other = std::move(Read);
    }
    SpvBinaryReader Reader(Target, wordsOf(Streams[I]), Ctx);
    if (!Reader.read())
      return nullptr;
  }
  // A query that failed on the way (a binding the layout lacks, a stage
  // out of range) ends the compile here, its reason on the channel.
  const CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx);
  if (Failed || (Channel && Channel->hasErrors()))
    return nullptr;
  // The translation that makes a program is not on this road yet.
  return nullptr;
}

} // namespace pxc
