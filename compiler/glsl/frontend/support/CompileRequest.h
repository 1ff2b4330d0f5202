//===- CompileRequest.h - A GLSL compile request and its token stream -----===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

struct ArenaBlock;
struct PreprocessedUnit;

// The joined, preprocessed tokens of a compile.
struct TokenStream {
  GLSLCompilerState *state;
  uint32_t unitCount;
  uint32_t *unitStringCounts;
  char ***unitStrings; // the stream's own copies of the source strings
  ScannerToken *tokens;
  ArenaBlock *arena; // the tokens' texts and the parser's records
  uint32_t tokenCount;
  uint32_t readIndex;
  size_t tokenBytes; // allocated at tokens; the rest after tokenCount is free
  uint32_t unitRecordCount;
  PreprocessedUnit **unitRecords;
  void *parseNodes;
  uint8_t flags[3]; // the parser's lexer flags (Parser.h)
};

// Copies the sources, scans and preprocesses every unit and joins them
// into one stream (each unit headed by a version marker); prints the
// preprocessed source through the dump callback when it is set. Returns
// false when a unit failed (the log holds why); the stream is still
// returned for inspection when it could be built. PhasesOk, when given,
// tells whether every phase ran through: errors such as invalid characters
// or an unsupported version make the result false but leave the phases
// going, as the compile goes on to report more.
bool PreprocessCompileRequest(const GLSLShaderRequest *Request, TokenStream **StreamOut,
                              bool *PhasesOk = nullptr);

// Frees the stream, its tokens, texts, source copies and unit records.
void FreeTokenStream(TokenStream *Stream);

} // namespace pxc
