// Exported entry points that create and end a GLSL compiler context and that
// list versions and copy or free a GLSL intermediate.
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/StringArena.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include <cstdlib>
#include <cstring>

using namespace pxc;

namespace {

// Two allocation pairs for the back end, identical in behaviour; option
// bit 0 selects the second so a driver can tell the back end's blocks apart.
void *BackEndAllocCallback(size_t size) { return calloc(1, size); }
void BackEndFreeCallback(void *block) { free(block); }
void *BackEndAllocCallback2(size_t size) { return calloc(1, size); }
void BackEndFreeCallback2(void *block) { free(block); }

// Takes the state apart from its users down to the table list. The built-in table goes before
// SymTabListFree because its teardown removes it from that list. The back-end context may still be
// null, since GLSLInitCompiler also comes here when creating it failed.
void ReleaseState(GLSLCompilerData *data) {
  GLSLCompilerState *state = data->state;
  if (state->backEndContext)
    KLDPolyvexDestroyContext(state->backEndContext);
  state->backEndContext = nullptr;
  SymbolIdListFree(&state->builtInIds);
  DestroyBuiltInSymbolTable(data);
  SymTabListFree(state->tables);
  free(state);
  data->state = nullptr;
}

// The arena is stored under another pointer type in the public record, so it is cast back for
// ArenaFree and the field cleared afterwards.
void FreeTextArena(GLSLIntermediate *intermediate) {
  auto *arena = reinterpret_cast<ArenaBlock *>(intermediate->textArena);
  ArenaFree(&arena);
  intermediate->textArena = nullptr;
}

} // namespace

extern "C" {

uint32_t GLSLInitCompiler(GLSLCompilerData *data) {
  if (!data)
    return 0;
  // Initialising a live context again would lose its state: end it first.
  if (data->initialised && data->state)
    GLSLShutDownCompiler(data);
  data->initialised = 0;
  data->state = nullptr;

  auto *state = static_cast<GLSLCompilerState *>(calloc(1, sizeof(GLSLCompilerState)));
  if (!state)
    return 0;
  // Stored before the remaining steps because ReleaseState finds the state through data.
  data->state = state;
  state->owner = data;
  state->tables = SymTabListCreate();
  if (!state->tables) {
    // ReleaseState is not used here, as there is no table list yet for it to take apart.
    free(state);
    data->state = nullptr;
    return 0;
  }
  state->builtInIds = SymbolIdList{nullptr, 0, 0};

  const bool second = (data->optionFlags & GLSL_OPTION_SECOND_ALLOCATOR) != 0;
  KLDAllocCallback alloc = second ? BackEndAllocCallback2 : BackEndAllocCallback;
  KLDFreeCallback release = second ? BackEndFreeCallback2 : BackEndFreeCallback;
  KLDMessageCallback message = data->backEndMessageCallback;
  void *user = nullptr;
  // The alternate callback replaces the ordinary one and brings its user pointer along; the
  // ordinary callback is registered with a null user pointer.
  if (data->alternateMessageCallback) {
    message = data->alternateMessageCallback;
    user = data->alternateUserData;
  }
  state->backEndContext =
      KLDPolyvexCreateContext(0, alloc, release, user, message, nullptr, nullptr, nullptr);
  if (!state->backEndContext) {
    // Without a back-end context no program could ever be finished: refuse
    // the context now rather than fail every compile later.
    ReleaseState(data);
    return 0;
  }
  data->initialised = 1;
  return 1;
}

// Succeeds for null data and for a context already ended, because the state pointer is cleared by
// the first call.
uint32_t GLSLShutDownCompiler(GLSLCompilerData *data) {
  if (!data)
    return 1;
  if (data->state)
    ReleaseState(data);
  data->initialised = 0;
  return 1;
}

uint32_t GLSLGetSupportedLanguageVersions(const uint32_t **versionsOut) {
  if (!versionsOut)
    return 0;
  *versionsOut = SupportedLanguageVersions();
  return 1;
}

// Frees the record with all it owns and nulls the caller's pointer, so a repeated call returns at
// once.
void GLSLFreeIntermediate(GLSLIntermediate **intermediate) {
  if (!intermediate || !*intermediate)
    return;
  GLSLIntermediate *record = *intermediate;
  free(record->buffer);
  free(record->snapshots);
  free(record->tokens);
  FreeTextArena(record);
  free(record->moduleBytes);
  free(record);
  *intermediate = nullptr;
}

// Makes a deep copy that shares no token text, snapshot or module memory with the source. The
// record starts zeroed and each count or size is set only once its data is in place, so a partial
// copy can go through GLSLFreeIntermediate at any point. Any failure gives null.
GLSLIntermediate *CopyGLSLIntermediate(const GLSLIntermediate *source) {
  if (!source)
    return nullptr;
  auto *copy = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  if (!copy)
    return nullptr;
  bool ok = true;
  if (source->tokenCount) {
    copy->tokens = static_cast<GLSLIntermediateToken *>(
        calloc(source->tokenCount, sizeof(GLSLIntermediateToken)));
    // A source that claims tokens but has no token array is refused.
    ok = copy->tokens != nullptr && source->tokens != nullptr;
  }
  if (ok && source->snapshotCount && source->snapshots) {
    size_t bytes = sizeof(source->snapshots[0]) * static_cast<size_t>(source->snapshotCount);
    copy->snapshots = static_cast<uint64_t(*)[2]>(malloc(bytes));
    ok = copy->snapshots != nullptr;
    if (ok) {
      memcpy(copy->snapshots, source->snapshots, bytes);
      copy->snapshotCount = source->snapshotCount;
    }
  }
  for (uint32_t i = 0; ok && i < source->tokenCount; ++i) {
    GLSLIntermediateToken &token = copy->tokens[i];
    // The plain assignment leaves text pointing into the source's memory; the block below replaces
    // it with a copy from the new record's own arena.
    token = source->tokens[i];
    if (token.text) {
      auto *arena = reinterpret_cast<ArenaBlock *>(copy->textArena);
      token.text = ArenaCopyText(&arena, source->tokens[i].text, strlen(source->tokens[i].text));
      // ArenaCopyText may change the arena pointer, so it is stored back before the result is
      // tested. Otherwise the failure path could not free the blocks.
      copy->textArena = reinterpret_cast<GLSLIntermediateTextBlock *>(arena);
      ok = token.text != nullptr;
    }
    // Grows by one for each finished token, so after a failure at index 5 the count reads 5.
    if (ok)
      ++copy->tokenCount;
  }
  if (ok) {
    copy->languageVersion = source->languageVersion;
    memcpy(copy->enabledExtensions, source->enabledExtensions, sizeof(copy->enabledExtensions));
    memcpy(copy->warnExtensions, source->warnExtensions, sizeof(copy->warnExtensions));
    if (source->moduleSize) {
      copy->moduleBytes = static_cast<uint8_t *>(malloc(source->moduleSize));
      ok = copy->moduleBytes != nullptr && source->moduleBytes != nullptr;
      if (ok) {
        memcpy(copy->moduleBytes, source->moduleBytes, source->moduleSize);
        copy->moduleSize = source->moduleSize;
      }
    }
  }
  if (!ok) {
    GLSLFreeIntermediate(&copy);
    return nullptr;
  }
  return copy;
}

} // extern "C"
