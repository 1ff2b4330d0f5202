/*
 * Collects compiler diagnostics and formats them into text buffers that either grow on the heap or
 * stay within an array supplied by the caller. The add functions format a message, bump the error
 * or warning counter, and store the text in a slot while the caps allow it; the first slots sit
 * inside the log and later ones in a heap array. Counters and stored messages are separate, so the
 * summary reports totals even when messages were dropped. A log must be zeroed before its first
 * use and freed afterwards.
 */
#include "glsl/frontend/InfoLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

bool StrBufInit(StrBuf *buf, uint64_t size) {
  buf->length = 0;
  buf->growable = 1;
  buf->text = nullptr;
  buf->capacity = 0;
  // Size zero is a valid start: text stays null with capacity 0, and the first append measures its
  // output and allocates.
  if (size == 0)
    return true;
  buf->text = static_cast<char *>(malloc(size));
  if (!buf->text)
    return false;
  buf->text[0] = '\0';
  buf->capacity = size;
  return true;
}

// The array stays the caller's. Clearing growable makes StrBufFree leave it alone and makes an
// append that does not fit cut the text instead of reallocating.
void StrBufInitFixed(StrBuf *buf, char *array, uint64_t size) {
  buf->text = array;
  buf->capacity = size;
  buf->length = 0;
  buf->growable = 0;
  if (array && size)
    array[0] = '\0';
}

void StrBufFree(StrBuf *buf) {
  if (buf->growable)
    free(buf->text);
  buf->text = nullptr;
  buf->capacity = 0;
  buf->length = 0;
}

// Formats at the old end of the text, and if that does not fit, grows the buffer and formats again
// from the same place. Appending "abc" to an empty growable buffer first measures 3, grows by 4
// bytes, then writes with length 3. The result is the full length wanted, so a caller detects cut
// text by comparing it with the change in length.
int AppendFormattedV(StrBuf *buf, const char *format, va_list args) {
  const uint64_t start = buf->length;
  unsigned regrowths = 0;
  int result = 0;
  for (;;) {
    uint64_t room = buf->capacity > start ? buf->capacity - start : 0;
    // vsnprintf uses up the list it is given, so each round needs a fresh copy of args.
    va_list copy;
    va_copy(copy, args);
    if (buf->text && room > 0)
      result = vsnprintf(buf->text + start, room, format, copy);
    else
      result = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);

    if (result < 0) {
      buf->length = buf->capacity;
    } else {
      uint64_t end = start + static_cast<uint64_t>(result);
      if (end < buf->capacity) {
        buf->length = end;
        return result;
      }
      // Equality does not fit: the NUL had no room.
      buf->length = buf->capacity;
    }
    if (buf->capacity > 0 && buf->length > 0)
      buf->length = buf->capacity - 1; // the text stays NUL-terminated
    if (!buf->growable || regrowths == 10)
      return result;

    // The text did not fit, so result is at least room and the subtraction cannot wrap. With
    // capacity 8, length 5 and result 5, room is 3 and growth 3, which gives 11 bytes for 10
    // characters and the NUL. A result of zero or below gives no size to aim for, so 64 bytes are
    // tried.
    uint64_t growth = result > 0 ? static_cast<uint64_t>(result) + 1 - room : 64;
    if (buf->capacity + growth < buf->capacity)
      return result;
    char *grown = static_cast<char *>(realloc(buf->text, buf->capacity + growth));
    if (!grown)
      return result;
    if (buf->capacity == 0)
      grown[0] = '\0';
    buf->text = grown;
    buf->capacity += growth;
    // Back to the old end, so the next round overwrites the partial text.
    buf->length = start;
    ++regrowths;
  }
}

int StrBufPrintf(StrBuf *buf, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = AppendFormattedV(buf, format, args);
  va_end(args);
  return result;
}

void InfoLogInit(GLSLInfoLog *log) { memset(log, 0, sizeof(*log)); }

const InfoLogMessage *InfoLogGetMessage(const GLSLInfoLog *log, uint32_t index) {
  if (!log || index >= log->stored)
    return nullptr;
  if (index < kInfoLogInlineMessages)
    return &log->messages[index];
  return &log->overflow[index - kInfoLogInlineMessages];
}

// Releases the message texts before the overflow array that holds some of their buffers. The
// error, warning and internal error counters keep their values.
void InfoLogFree(GLSLInfoLog *log) {
  if (!log)
    return;
  for (uint32_t i = 0; i < log->stored; ++i)
    StrBufFree(const_cast<StrBuf *>(&InfoLogGetMessage(log, i)->text));
  free(log->overflow);
  log->overflow = nullptr;
  log->overflowCapacity = 0;
  log->stored = 0;
  log->storedWarnings = 0;
}

// Returns the slot at index stored without claiming it; the caller raises stored once the slot is
// filled. Growing may move the overflow array, which invalidates message pointers handed out
// earlier.
static InfoLogMessage *NextMessageSlot(GLSLInfoLog *log) {
  if (log->stored < kInfoLogInlineMessages)
    return &log->messages[log->stored];
  uint32_t overflowUsed = log->stored - kInfoLogInlineMessages;
  if (overflowUsed == log->overflowCapacity) {
    uint32_t capacity = log->overflowCapacity ? log->overflowCapacity * 2 : 16;
    auto *grown = static_cast<InfoLogMessage *>(
        realloc(log->overflow, sizeof(InfoLogMessage) * static_cast<size_t>(capacity)));
    if (!grown)
      return nullptr;
    log->overflow = grown;
    log->overflowCapacity = capacity;
  }
  return &log->overflow[overflowUsed];
}

void InfoLogAddMessage(GLSLInfoLog *log, uint32_t kind, const ScannerToken *token,
                       const char *format, va_list args) {
  char text[kInfoLogMessageTextLimit];
  va_list copy;
  va_copy(copy, args);
  if (vsnprintf(text, sizeof(text), format ? format : "", copy) < 0)
    text[0] = '\0';
  va_end(copy);

  const char *kindWord =
      kind == kInfoLogError ? "ERROR" : kind == kInfoLogWarning ? "WARNING" : "UNKNOWN";
  if (!log)
    return;
  // Counting comes before the caps and the allocations, so a message that is not stored still
  // shows in the totals.
  if (kind == kInfoLogError)
    ++log->errors;
  else if (kind == kInfoLogWarning)
    ++log->warnings;

  // Once more than 100 errors were seen nothing more is stored; warnings
  // stop being stored at their own cap but are still counted.
  if (log->errors > kInfoLogMaxStoredErrors)
    return;
  if (kind != kInfoLogError && log->storedWarnings >= kInfoLogMaxStoredWarnings)
    return;

  InfoLogMessage *slot = NextMessageSlot(log);
  if (!slot)
    return;
  size_t textLength = strlen(text);
  // The extra bytes cover the prefix and the NUL: "WARNING: " takes 9 characters, and two 10-digit
  // numbers with their separators still fit well within 552. Since stored is raised only after
  // this succeeds, readers do not meet a slot without text.
  if (!StrBufInit(&slot->text, textLength + (token ? 552 : 40)))
    return;
  slot->kind = kind;
  ++log->stored;
  if (kind != kInfoLogError)
    ++log->storedWarnings;
  if (token) {
    slot->lineStart = token->lineStart;
    slot->column = token->column;
    StrBufPrintf(&slot->text, "%s: %u:%u: %s", kindWord, token->sourceString, token->line, text);
  } else {
    slot->lineStart = nullptr;
    slot->column = 0;
    StrBufPrintf(&slot->text, "%s: %s", kindWord, text);
  }
}

// va_start must run in the variadic function itself, hence a macro; it relies on parameters named
// log and format.
#define PXC_FORWARD_MESSAGE(kind, token)                                                         \
  va_list args;                                                                                \
  va_start(args, format);                                                                      \
  InfoLogAddMessage(log, kind, token, format, args);                                           \
  va_end(args)

void InfoLogAddError(GLSLInfoLog *log, const char *format, ...) {
  PXC_FORWARD_MESSAGE(kInfoLogError, nullptr);
}
void InfoLogAddWarning(GLSLInfoLog *log, const char *format, ...) {
  PXC_FORWARD_MESSAGE(kInfoLogWarning, nullptr);
}
void InfoLogAddErrorAt(GLSLInfoLog *log, const ScannerToken *token, const char *format, ...) {
  PXC_FORWARD_MESSAGE(kInfoLogError, token);
}
void InfoLogAddWarningAt(GLSLInfoLog *log, const ScannerToken *token, const char *format, ...) {
  PXC_FORWARD_MESSAGE(kInfoLogWarning, token);
}
#undef PXC_FORWARD_MESSAGE

void InfoLogAddVersionMessage(int result, GLSLInfoLog *log, const ScannerToken *token,
                              const char *format, ...) {
  if (!format || !*format || (result != 1 && result != -1))
    return;
  va_list args;
  va_start(args, format);
  InfoLogAddMessage(log, result == 1 ? kInfoLogWarning : kInfoLogError, token, format, args);
  va_end(args);
}

// The result is 0 so that a bool function can count the error and return false in one statement.
int CountInternalError(GLSLInfoLog *log) {
  if (log)
    ++log->internalErrors;
  return 0;
}

bool InfoLogAppendSummary(const GLSLInfoLog *log, StrBuf *out) {
  if (!log)
    return true;
  char warnings[kInfoLogMessageTextLimit] = "";
  char errors[kInfoLogMessageTextLimit] = "";
  if (log->warnings)
    snprintf(warnings, sizeof(warnings), "%d compilation warnings.\n\n", log->warnings);
  if (log->errors)
    snprintf(errors, sizeof(errors), "%d compilation errors%s. No code generated.\n\n",
             log->errors,
             log->errors > kInfoLogMaxStoredErrors ? " (only first 100 errors reported)" : "");
  uint64_t before = out->length;
  int needed = StrBufPrintf(out, "%s%s", warnings, errors);
  // When the summary was cut, length stops short of before plus needed, and the result is false.
  return needed >= 0 && out->length == before + static_cast<uint64_t>(needed);
}

// Five bytes hold the longest form, a backslash, x, two hex digits and the NUL; byte 0x0A becomes
// \x0A.
const char *MessageByteText(unsigned char byte, char out[5]) {
  if (byte >= 0x20 && byte < 0x7f) {
    out[0] = static_cast<char>(byte);
    out[1] = '\0';
  } else {
    snprintf(out, 5, "\\x%02X", byte);
  }
  return out;
}

} // namespace pxc
