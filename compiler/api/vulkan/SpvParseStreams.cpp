// The parse routine and the two exports that copy their stream records
// into it.
#include "api/vulkan/SpvParseStreams.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <vector>

namespace pxc {

BilProgram *parseStreams(llvm::ArrayRef<BILStream> Streams, BILCompileRequest *Request,
                         const uint32_t *Options) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Channel(Ctx);
  // The context is destroyed before the LLVMContext, and the module with it.
  SpvCompileContext Context(Request, Ctx);
  return Context.compile(Streams, Options);
}

} // namespace pxc

namespace {

// The records are copied, so the caller's may go as soon as the call
// returns, or change while it runs.
BilProgram *parseCopies(std::vector<BILStream> Streams, BILCompileRequest *Request) {
  static const uint32_t Options = pxc::BilParseOptions;
  return pxc::parseStreams(Streams, Request, &Options);
}

} // namespace

extern "C" {

BIL_COMPILER_EXPORT BilProgram *BILParseStream(const BILStream *stream,
                                               BILCompileRequest *request) {
  if (!stream)
    return nullptr;
  return parseCopies({*stream}, request);
}

BIL_COMPILER_EXPORT BilProgram *BILParseStreams(uint32_t count, const BILStream *streams,
                                                BILCompileRequest *request) {
  if (count == 0 || !streams)
    return nullptr;
  return parseCopies(std::vector<BILStream>(streams, streams + count), request);
}

} // extern "C"
