//===- GLSLEntryPoints.cpp - Context and intermediate entry points --------===//
//
// Exported entry points that create and end a GLSL compiler context and that
// list versions and copy or free a GLSL intermediate.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include <cstdlib>
#include <cstring>

using namespace pxc;

namespace {

// Two allocation pairs for the back end, identical in behaviour; option
// bit 0 selects the second so a driver can tell the back end's blocks apart.
void *BackEndAllocCallback(size_t Size) { return calloc(1, Size); }
void BackEndFreeCallback(void *Block) { free(Block); }
void *BackEndAllocCallback2(size_t Size) { return calloc(1, Size); }
void BackEndFreeCallback2(void *Block) { free(Block); }

void ReleaseState(GLSLCompilerData *Data) {
  GLSLCompilerState *State = Data->state;
  if (State->backEndContext)
    KLDPolyvexDestroyContext(State->backEndContext);
  State->backEndContext = nullptr;
  SymbolIdListFree(&State->builtInIds);
  // The last compile's intermediate, when nobody took it.
  GLSLFreeIntermediate(&State->intermediate);
  DestroyBuiltInSymbolTable(Data);
  SymTabListFree(State->tables);
  free(State);
  Data->state = nullptr;
}

void FreeTextArena(GLSLIntermediate *Intermediate) {
  auto *Arena = reinterpret_cast<ArenaBlock *>(Intermediate->textArena);
  ArenaFree(&Arena);
  Intermediate->textArena = nullptr;
}

} // namespace

extern "C" {

uint32_t GLSLInitCompiler(GLSLCompilerData *Data) {
  if (!Data)
    return 0;
  // Initialising a live context again would lose its state: end it first.
  if (Data->initialised && Data->state)
    GLSLShutDownCompiler(Data);
  Data->initialised = 0;
  Data->state = nullptr;

  auto *State = static_cast<GLSLCompilerState *>(calloc(1, sizeof(GLSLCompilerState)));
  if (!State)
    return 0;
  Data->state = State;
  State->owner = Data;
  State->tables = SymTabListCreate();
  if (!State->tables) {
    free(State);
    Data->state = nullptr;
    return 0;
  }
  State->builtInIds = SymbolIdList{nullptr, 0, 0};

  const bool Second = (Data->optionFlags & GLSL_OPTION_SECOND_ALLOCATOR) != 0;
  KLDAllocCallback Alloc = Second ? BackEndAllocCallback2 : BackEndAllocCallback;
  KLDFreeCallback Release = Second ? BackEndFreeCallback2 : BackEndFreeCallback;
  KLDMessageCallback Message = Data->backEndMessageCallback;
  void *User = nullptr;
  if (Data->alternateMessageCallback) {
    Message = Data->alternateMessageCallback;
    User = Data->alternateUserData;
  }
  State->backEndContext =
      KLDPolyvexCreateContext(0, Alloc, Release, User, Message, nullptr, nullptr, nullptr);
  if (!State->backEndContext) {
    // Without a back-end context no program could ever be finished: refuse
    // the context now rather than fail every compile later.
    ReleaseState(Data);
    return 0;
  }
  Data->initialised = 1;
  return 1;
}

uint32_t GLSLShutDownCompiler(GLSLCompilerData *Data) {
  if (!Data)
    return 1;
  if (Data->state)
    ReleaseState(Data);
  Data->initialised = 0;
  return 1;
}

uint32_t GLSLGetSupportedLanguageVersions(const uint32_t **VersionsOut) {
  if (!VersionsOut)
    return 0;
  *VersionsOut = SupportedLanguageVersions();
  return 1;
}

void GLSLFreeIntermediate(GLSLIntermediate **Intermediate) {
  if (!Intermediate || !*Intermediate)
    return;
  GLSLIntermediate *Record = *Intermediate;
  free(Record->buffer);
  free(Record->snapshots);
  free(Record->tokens);
  FreeTextArena(Record);
  free(Record->moduleBytes);
  free(Record);
  *Intermediate = nullptr;
}

GLSLIntermediate *CopyGLSLIntermediate(const GLSLIntermediate *Source) {
  if (!Source)
    return nullptr;
  auto *Copy = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  if (!Copy)
    return nullptr;
  bool Ok = true;
  // A record read from a shader binary holds its serialised bytes until it
  // is decoded; the copy must be able to decode them too.
  if (Source->bufferLength) {
    Copy->buffer = malloc(Source->bufferLength);
    Ok = Copy->buffer != nullptr && Source->buffer != nullptr;
    if (Ok) {
      memcpy(Copy->buffer, Source->buffer, Source->bufferLength);
      Copy->bufferLength = Source->bufferLength;
    }
  }
  if (Ok && Source->tokenCount) {
    Copy->tokens = static_cast<GLSLIntermediateToken *>(
        calloc(Source->tokenCount, sizeof(GLSLIntermediateToken)));
    Ok = Copy->tokens != nullptr && Source->tokens != nullptr;
  }
  if (Ok && Source->snapshotCount && Source->snapshots) {
    size_t Bytes = sizeof(Source->snapshots[0]) * static_cast<size_t>(Source->snapshotCount);
    Copy->snapshots = static_cast<uint64_t(*)[2]>(malloc(Bytes));
    Ok = Copy->snapshots != nullptr;
    if (Ok) {
      memcpy(Copy->snapshots, Source->snapshots, Bytes);
      Copy->snapshotCount = Source->snapshotCount;
    }
  }
  for (uint32_t I = 0; Ok && I < Source->tokenCount; ++I) {
    GLSLIntermediateToken &Token = Copy->tokens[I];
    Token = Source->tokens[I];
    if (Token.text) {
      auto *Arena = reinterpret_cast<ArenaBlock *>(Copy->textArena);
      Token.text = ArenaCopyText(&Arena, Source->tokens[I].text, strlen(Source->tokens[I].text));
      Copy->textArena = reinterpret_cast<GLSLIntermediateTextBlock *>(Arena);
      Ok = Token.text != nullptr;
    }
    if (Ok)
      ++Copy->tokenCount;
  }
  if (Ok) {
    Copy->languageVersion = Source->languageVersion;
    memcpy(Copy->enabledExtensions, Source->enabledExtensions, sizeof(Copy->enabledExtensions));
    memcpy(Copy->warnExtensions, Source->warnExtensions, sizeof(Copy->warnExtensions));
    if (Source->moduleSize) {
      Copy->moduleBytes = static_cast<uint8_t *>(malloc(Source->moduleSize));
      Ok = Copy->moduleBytes != nullptr && Source->moduleBytes != nullptr;
      if (Ok) {
        memcpy(Copy->moduleBytes, Source->moduleBytes, Source->moduleSize);
        Copy->moduleSize = Source->moduleSize;
      }
    }
  }
  if (!Ok) {
    GLSLFreeIntermediate(&Copy);
    return nullptr;
  }
  return Copy;
}

} // extern "C"
