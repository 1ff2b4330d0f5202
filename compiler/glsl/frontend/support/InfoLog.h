//===- InfoLog.h - Diagnostics of one GLSL compile ------------------------===//
//
// Diagnostics of one GLSL compile and the growable text buffer in which
// messages and other generated texts are formatted.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLDiagnostics.h"
#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdarg>
#include <cstdint>

namespace pxc {

// Growable text buffer; text is always NUL-terminated when non-null.
struct StrBuf {
  char *text;
  uint64_t capacity; // bytes available at text
  uint64_t length;   // bytes used, without the NUL
  int32_t growable;  // 1 when text may be reallocated
};

enum InfoLogKind : uint32_t {
  ILK_Error = 2,
  ILK_Warning = 4,
};

struct InfoLogMessage {
  uint32_t kind;         // 2 error, 4 warning, else "UNKNOWN"
  StrBuf text;           // the finished line
  const char *lineStart; // token's source line, null without a token
  uint32_t column;       // token's column, 0 without a token
};

constexpr unsigned kInfoLogInlineMessages = 100;
// Errors beyond this many are counted but not stored.
constexpr unsigned kInfoLogMaxStoredErrors = 100;
// Warnings beyond this many are counted but not stored, so that a source
// full of invalid bytes cannot make the log grow without bound.
constexpr unsigned kInfoLogMaxStoredWarnings = 1000;
// Longest message text kept (the rest is cut).
constexpr unsigned kInfoLogMessageTextLimit = 400;

struct GLSLInfoLog {
  InfoLogMessage messages[kInfoLogInlineMessages];
  InfoLogMessage *overflow; // the 101st and later stored messages
  uint32_t errors;
  uint32_t warnings;
  uint32_t internalErrors;
  uint32_t stored;           // messages stored, inline and overflow
  uint32_t overflowCapacity; // slots allocated at overflow
  uint32_t storedWarnings;   // warnings among the stored messages
  uint32_t outOfMemory;      // allocation failures among the internal errors
  // Holds the text of one message whose own buffer could not be allocated,
  // so that "out of memory" reaches the log when nothing else can.
  uint8_t spareTextUsed;
  char spareText[64];
};

// StrBuf ----------------------------------------------------------------------

// size 0 leaves text null; otherwise allocates size bytes holding "".
bool StrBufInit(StrBuf *Buf, uint64_t Size);
// A buffer over a caller's fixed array; never reallocated.
void StrBufInitFixed(StrBuf *Buf, char *Array, uint64_t Size);
void StrBufFree(StrBuf *Buf);
// Append formatted text; return the length the text needed (last attempt).
int StrBufPrintf(StrBuf *Buf, const char *Format, ...) __attribute__((format(printf, 2, 3)));
int AppendFormattedV(StrBuf *Buf, const char *Format, va_list Args);
// StrBufPrintf(Buf, "%s", Text) without the formatting: the checks write a
// type text for every operand they read.
int StrBufAppend(StrBuf *Buf, const char *Text);

// Info log --------------------------------------------------------------------

// Zero the counters, the stored messages and the overflow array.
void InfoLogInit(GLSLInfoLog *Log);
// Free every stored message text and the overflow array; counters stay.
void InfoLogFree(GLSLInfoLog *Log);

void InfoLogAddMessage(GLSLInfoLog *Log, uint32_t Kind, const ScannerToken *Token,
                       const char *Format, va_list Args);
void InfoLogAddError(GLSLInfoLog *Log, const char *Format, ...)
    __attribute__((format(printf, 2, 3)));
void InfoLogAddWarning(GLSLInfoLog *Log, const char *Format, ...)
    __attribute__((format(printf, 2, 3)));
void InfoLogAddErrorAt(GLSLInfoLog *Log, const ScannerToken *Token, const char *Format, ...)
    __attribute__((format(printf, 3, 4)));
void InfoLogAddWarningAt(GLSLInfoLog *Log, const ScannerToken *Token, const char *Format, ...)
    __attribute__((format(printf, 3, 4)));
// The message of a row of GLSLDiagnostics.def, formatted with the
// arguments, as an error or a warning by the row's kind. The front end
// reports every message this way. An internal row is not a log message: it
// is only counted as an internal error.
void InfoLogAddDiag(GLSLInfoLog *Log, DiagId Id, ...);
void InfoLogAddDiagAt(GLSLInfoLog *Log, const ScannerToken *Token, DiagId Id, ...);
void InfoLogAddDiagAtV(GLSLInfoLog *Log, const ScannerToken *Token, DiagId Id, va_list Args);
// Version-check result: 0 nothing, 1 warning, -1 error, other values nothing.
// An empty format adds nothing either.
void InfoLogAddVersionMessage(int Result, GLSLInfoLog *Log, const ScannerToken *Token,
                              const char *Format, ...) __attribute__((format(printf, 4, 5)));

// Counts a failure that is not the shader's fault (no message); returns 0 so
// callers can `return CountInternalError(log);`. A null log is ignored.
int CountInternalError(GLSLInfoLog *Log);
// Counts a failed allocation as an internal error; the first one of a log
// also adds the OutOfMemory message, so a compile that fails for want of
// memory says so. Returns 0 like CountInternalError.
int CountOutOfMemory(GLSLInfoLog *Log);

// The stored message number index (storage order), or null.
const InfoLogMessage *InfoLogGetMessage(const GLSLInfoLog *Log, uint32_t Index);

// Appends the end-of-compile summary lines to out: "%d compilation
// warnings.\n\n" when warnings were counted, then "%d compilation errors%s.
// No code generated.\n\n" when errors were counted (with " (only first 100
// errors reported)" past the cap). Returns false when out could not hold it.
bool InfoLogAppendSummary(const GLSLInfoLog *Log, StrBuf *Out);

// A byte as message text: the character itself when printable, else "\xNN".
// Messages that show a source byte use this with "%s" instead of "%c".
const char *MessageByteText(unsigned char Byte, char Out[5]);

} // namespace pxc
