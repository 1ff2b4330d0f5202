// The plain utility entry points the Vulkan driver calls around compiles:
// the process-wide setting, the release of a compiled program's members and
// the viewport-index question asked of raw SPIR-V words.
#include "bil_compiler.h"

#include "pxwriter/KernelRecordRelease.h"
#include "spirv/model/BilSettings.h"
#include "spirv/reader/SpvWordScan.h"

#include <cstdlib>

namespace {

// Frees *Pointer and forgets it, so that a second release frees nothing.
template <typename T> void release(T *&Pointer) {
  std::free(Pointer);
  Pointer = nullptr;
}

} // namespace

extern "C" {

BIL_COMPILER_EXPORT void BILInit(const uint16_t *settings) {
  if (settings)
    pxc::setBilSettings(*settings);
}

BIL_COMPILER_EXPORT void BILDeInit(void) {}

BIL_COMPILER_EXPORT void BILDestroy(BilProgram *program) {
  if (!program)
    return;
  release(program->instructions);
  program->instructionCount = 0;
  release(program->array536);
  program->array536Count = 0;
  release(program->array552);
  program->array552Count = 0;
  // The writer's debug records, released by the one walk over them.
  pxc::releaseKernelDebugRecords(program->lists);
  program->lists = nullptr;
  // The record is the caller's allocator's; only its arrays are ours.
  if (BilAuxRecord *Aux = program->aux) {
    release(Aux->array24);
    release(Aux->array8);
  }
  release(program->array3872);
  release(program->array3880);
}

BIL_COMPILER_EXPORT uint32_t BILEntryPointUsesViewportIndex(const BILStream *stream) {
  if (!stream || !stream->words || !stream->entryPointName)
    return 0;
  uint32_t Model = pxc::executionModelForStage(stream->stage);
  if (Model == 0xFFFFFFFF)
    return 0;
  llvm::ArrayRef<uint32_t> Words(stream->words, static_cast<uint32_t>(stream->wordCount));
  return pxc::entryPointUsesViewportIndex(Words, stream->entryPointName, Model) ? 1 : 0;
}

} // extern "C"
