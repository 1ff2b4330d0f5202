//===- CompileRequest.h - A GLSL compile request and its token stream -----===//
#pragma once

#include "glsl/frontend/GLSLFrontendTypes.h"
#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

struct ArenaBlock;
struct PreprocessedUnit;

// What the compile entry hands the front end.
struct GLSLCompileRequest {
  GLSLCompilerData *compilerData;
  uint32_t unitCount;
  const uint32_t *stringCounts;      // strings of each unit
  const char *const *const *strings; // source strings of each unit
  uint32_t shaderKind; // 0 vertex, 1 fragment, 2 compute, 3 geometry, 4/5 tessellation
  uint8_t wholeProgramChecks;
  uint8_t compileOnly;
  uint32_t parseFlags;
  uint8_t requestByte;
  uint32_t outputCount;
  void *outputNames;
  uint8_t outputNamesRequested;
  uint8_t sampleShadingRequested;
  uint8_t intermediateSupplied;
};

// The joined, preprocessed tokens of a compile.
struct TokenStream {
  GLSLCompilerState *state;
  uint32_t unitCount;
  uint32_t *unitStringCounts;
  char ***unitStrings; // the stream's own copies of the source strings
  ScannerToken *tokens;
  ArenaBlock *arena;
  uint32_t tokenCount;
  uint32_t readIndex;
  uint32_t unitRecordCount;
  PreprocessedUnit **unitRecords;
  void *parseNodes;
  uint8_t flags[3]; // the parser's lexer flags (Parser.h)
  // The records the parser's actions made, each behind a leading link
  // word, newest first; freed with the stream.
  void *records;
};

// Copies the sources, scans and preprocesses every unit and joins them
// into one stream (each unit headed by a version marker); prints the
// preprocessed source through the dump callback when it is set. Returns
// false when a unit failed (the log holds why); the stream is still
// returned for inspection when it could be built. PhasesOk, when given,
// tells whether every phase ran through: errors such as invalid characters
// or an unsupported version make the result false but leave the phases
// going, as the compile goes on to report more.
bool PreprocessCompileRequest(const GLSLCompileRequest *Request, TokenStream **StreamOut,
                              bool *PhasesOk = nullptr);

// Frees the stream, its tokens, texts, source copies and unit records.
void FreeTokenStream(TokenStream *Stream);

} // namespace pxc
