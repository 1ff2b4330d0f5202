// The driver's request for one entry point of a multi-entry module as a
// self-contained SPIR-V binary, with the entry point's tessellation
// primitive. The call has no compile request: it takes an LLVM context of
// its own with an error channel, and any error reported there fails the
// call.
#include "bil_compiler.h"

#include "api/vulkan/SpvEntryPointChoice.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvModuleWriter.h"
#include "spirv/reader/SpvBinaryReader.h"
#include "spirv/reader/SpvWordScan.h"

#include "llvmcompat/CompileErrors.h"
#include "target/Utils/KeptItems.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>
#include <memory>

pxc::SpvEntryPoint *pxc::chooseEntryPoint(const SpvModule &Module, const char *Name,
                                          uint32_t Model) {
  const std::vector<SpvEntryPoint *> &Entries = Module.getEntryPoints();
  if (!Name)
    return Entries.size() == 1 ? Entries.front() : nullptr;
  for (SpvEntryPoint *Entry : Entries)
    if (Entry->getExecutionModel() == Model && Entry->getName() == Name)
      return Entry;
  return nullptr;
}

namespace {

using namespace pxc;

enum : int32_t { ModeTriangles = 22, ModeQuads = 24, ModeIsolines = 25 };
enum : uint32_t { SpvHeaderWordCount = 5 };

struct TessellationPrimitive {
  bool Present = false;
  uint32_t Value = 0;
};

// Contexts of finished calls, kept for the next ones: making a context
// costs about as much as cutting a small shader out of its module, and a
// call uses its context only to collect its errors (the channel is the
// call's own), so a kept one carries nothing from call to call. Freed when
// the library goes.
using ContextCache = KeptItems<llvm::LLVMContext, 4, std::default_delete<llvm::LLVMContext>>;

ContextCache &contextCache() {
  static ContextCache Cache;
  return Cache;
}

// A context of the cache for one call, given back when the call ends.
class CallContext {
public:
  CallContext() : Context(contextCache().take()) {
    if (!Context)
      Context = new llvm::LLVMContext;
  }
  CallContext(const CallContext &) = delete;
  CallContext &operator=(const CallContext &) = delete;
  ~CallContext() { contextCache().keepOrDrop(Context); }
  llvm::LLVMContext &get() { return *Context; }

private:
  llvm::LLVMContext *Context;
};

TessellationPrimitive findTessellationPrimitive(const SpvEntryPoint &Entry) {
  if (Entry.findExecutionMode(ModeQuads))
    return {true, 2};
  if (Entry.findExecutionMode(ModeIsolines))
    return {true, 0};
  if (Entry.findExecutionMode(ModeTriangles))
    return {true, 1};
  return {};
}

} // namespace

extern "C" BIL_COMPILER_EXPORT uint8_t BILExtractEntryPoint(BilExtractRequest *request) {
  // Fewer words than a header are no module to extract from.
  if (!request || !request->words || request->wordCount < SpvHeaderWordCount)
    return 0;
  CallContext Call;
  llvm::LLVMContext &Ctx = Call.get();
  CompileErrorChannel Errors(Ctx);
  SpvCompileContext::DriverPointers Driver;
  Driver.Allocate = request->alloc;
  Driver.AllocUserData = request->userData;
  Driver.Extra0 = request->extra0;
  Driver.Extra1 = request->extra1;
  SpvCompileContext Context(Driver, Ctx);

  auto Read = std::make_unique<SpvModule>();
  llvm::ArrayRef<uint32_t> Words(request->words, request->wordCount);
  {
    SpvBinaryReader Reader(*Read, Words, Ctx);
    if (!Reader.read() || Errors.hasErrors())
      return 0;
  }
  Read->setCompileContext(&Context);

  std::unique_ptr<SpvModule> Output;
  TessellationPrimitive Primitive;
  uint32_t Model = executionModelForStage(request->stage);
  if (SpvEntryPoint *Entry = chooseEntryPoint(*Read, request->entryPointName, Model)) {
    Output = SpvModuleCloner::extractEntryPoint(*Entry);
    Read.reset();
    Output->setCompileContext(&Context);
    if (!Output->getEntryPoints().empty())
      Primitive = findTessellationPrimitive(*Output->getEntryPoints().front());
  } else {
    Output = std::move(Read);
  }

  uint32_t *OutWords = nullptr;
  uint32_t OutWordCount = 0;
  if (!request->queryOnly) {
    SpvModuleWriter Writer(request->stripDebugInfo != 0);
    if (!Writer.encode(*Output) || Errors.hasErrors() || !request->alloc)
      return 0;
    const std::vector<uint32_t> &Encoded = Writer.getWords();
    // A driver that gives no memory gets no module: that is a failure.
    OutWords = static_cast<uint32_t *>(Context.allocate(Encoded.size() * sizeof(uint32_t)));
    if (!OutWords)
      return 0;
    std::memcpy(OutWords, Encoded.data(), Encoded.size() * sizeof(uint32_t));
    OutWordCount = static_cast<uint32_t>(Encoded.size());
  }
  if (Errors.hasErrors())
    return 0;
  request->outWords = OutWords;
  request->outWordCount = OutWordCount;
  request->hasTessellationPrimitive = Primitive.Present ? 1 : 0;
  if (Primitive.Present)
    request->tessellationPrimitive = Primitive.Value;
  return 1;
}
