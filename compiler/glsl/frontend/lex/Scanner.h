//===- Scanner.h - GLSL source scanner ------------------------------------===//
//
// Turns the source strings of one unit into a flat ScannerToken array. Every
// word is an identifier here (keywords are classified after preprocessing);
// blanks and line breaks stay tokens of their own for the preprocessor.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct ArenaBlock;

// Scans one unit. Api and Version are the unit's language API and version;
// a recognised #version line updates both (the caller writes them to the
// compiler data).
// On success the caller owns *TokensOut (malloc'ed; the end marker is the
// last token) and the token texts live in *Arena.
bool ScanShaderSource(GLSLCompilerState *State, const char *const *Strings, uint32_t StringCount,
                      ScannerToken **TokensOut, uint32_t *CountOut, ArenaBlock **Arena,
                      uint32_t *Api, uint32_t *Version);

// The next zero-filled slot of a growing token array (capacity doubles, to
// 32 from 0; only the slot handed out is cleared), or null when it cannot grow; Count is
// incremented on success.
ScannerToken *GrowTokenArray(ScannerToken **Array, uint32_t *Capacity, uint32_t *Count);

// The floating-point literal at the start of P..End: digits with a
// fraction, an exponent or both, then "f", "F", "lf" or "LF" when written.
// Its code (TK_FloatLiteral or TK_DoubleLiteral) with *LiteralEnd after
// it; 0 when the text has no digit or neither a fraction nor an exponent.
// The scanner and the pasting of literals go by this one rule.
uint32_t MeasureFloatLiteral(const char *P, const char *End, const char **LiteralEnd);

// The text of a backslash scanned where the language has no line
// continuation. It is reported by the preprocessor, and only outside
// skipped groups: there it is one more character that is not looked at.
extern const char UnavailableContinuationText[];
inline bool IsUnavailableContinuation(const char *Text) {
  return Text == UnavailableContinuationText;
}

} // namespace pxc
