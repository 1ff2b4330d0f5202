//===- InfoLog.cpp - Diagnostics of one GLSL compile ----------------------===//
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/FrontEndAlloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

// Formats diagnostic text into growable or fixed buffers and keeps the finished lines in a bounded
// log. The reporting functions end in InfoLogAddMessage, which formats the text, raises a counter,
// applies the storage caps and only then takes a slot in the inline or the overflow array.
// Diagnostics given by id first get their kind and text from the diagnostic table, and internal
// ones only raise a counter. A log has to be zeroed by InfoLogInit before its first message, and
// its counters can exceed what it stores.
bool StrBufInit(StrBuf *Buf, uint64_t Size) {
  Buf->length = 0;
  Buf->growable = 1;
  Buf->text = nullptr;
  Buf->capacity = 0;
  if (Size == 0)
    return true;
  Buf->text = static_cast<char *>(FrontEndMalloc(Size));
  if (!Buf->text)
    return false;
  Buf->text[0] = '\0';
  Buf->capacity = Size;
  return true;
}

// Clearing growable makes AppendFormattedV cut the text instead of reallocating, and keeps
// StrBufFree from passing the caller's array to free.
void StrBufInitFixed(StrBuf *Buf, char *Array, uint64_t Size) {
  Buf->text = Array;
  Buf->capacity = Size;
  Buf->length = 0;
  Buf->growable = 0;
  if (Array && Size)
    Array[0] = '\0';
}

void StrBufFree(StrBuf *Buf) {
  if (Buf->growable)
    free(Buf->text);
  Buf->text = nullptr;
  Buf->capacity = 0;
  Buf->length = 0;
}

int AppendFormattedV(StrBuf *Buf, const char *Format, va_list Args) {
  const uint64_t Start = Buf->length;
  unsigned Regrowths = 0;
  int Result = 0;
  for (;;) {
    uint64_t Room = Buf->capacity > Start ? Buf->capacity - Start : 0;
    va_list Copy;
    // Each pass reads its own copy, because vsnprintf uses up a va_list and a retry needs the
    // arguments from the start.
    va_copy(Copy, Args);
    if (Buf->text && Room > 0)
      Result = vsnprintf(Buf->text + Start, Room, Format, Copy);
    else
      Result = vsnprintf(nullptr, 0, Format, Copy);
    va_end(Copy);

    if (Result < 0) {
      Buf->length = Buf->capacity;
    } else {
      uint64_t End = Start + static_cast<uint64_t>(Result);
      if (End < Buf->capacity) {
        Buf->length = End;
        return Result;
      }
      // Equality does not fit: the NUL had no room.
      Buf->length = Buf->capacity;
    }
    if (Buf->capacity > 0 && Buf->length > 0)
      Buf->length = Buf->capacity - 1; // the text stays NUL-terminated
    // A fixed buffer keeps the cut text, while the result still tells the length that was needed.
    // The limit of ten also ends the loop for a format that fails on each attempt.
    if (!Buf->growable || Regrowths == 10)
      return Result;

    // Result is at least Room here, so the subtraction cannot wrap. With capacity 16, Start 10 and
    // a text of 9, Room is 6 and Growth is 4; the retry ends at 19, below the new capacity of 20.
    uint64_t Growth = Result > 0 ? static_cast<uint64_t>(Result) + 1 - Room : 64;
    if (Buf->capacity + Growth < Buf->capacity)
      return Result;
    char *Grown = static_cast<char *>(FrontEndRealloc(Buf->text, Buf->capacity + Growth));
    if (!Grown)
      return Result;
    if (Buf->capacity == 0)
      Grown[0] = '\0';
    Buf->text = Grown;
    Buf->capacity += Growth;
    Buf->length = Start;
    ++Regrowths;
  }
}

int StrBufPrintf(StrBuf *Buf, const char *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  int Result = AppendFormattedV(Buf, Format, Args);
  va_end(Args);
  return Result;
}

int StrBufAppend(StrBuf *Buf, const char *Text) {
  size_t Length = Text ? strlen(Text) : 0;
  // The strict comparison leaves a byte for the NUL: with capacity 8 and length 5, two characters
  // are copied here and three take the formatted path.
  if (Text && Buf->text && Buf->length + Length < Buf->capacity) {
    memcpy(Buf->text + Buf->length, Text, Length + 1);
    Buf->length += Length;
    return static_cast<int>(Length);
  }
  // Cut or grown exactly as the formatted form does.
  return StrBufPrintf(Buf, "%s", Text);
}

void InfoLogInit(GLSLInfoLog *Log) { memset(Log, 0, sizeof(*Log)); }

// Index 99 is the last inline message and index 100 is overflow[0]. A pointer into overflow goes
// stale when a later message makes that array grow.
const InfoLogMessage *InfoLogGetMessage(const GLSLInfoLog *Log, uint32_t Index) {
  if (!Log || Index >= Log->stored)
    return nullptr;
  if (Index < kInfoLogInlineMessages)
    return &Log->messages[Index];
  return &Log->overflow[Index - kInfoLogInlineMessages];
}

void InfoLogFree(GLSLInfoLog *Log) {
  if (!Log)
    return;
  // The texts go first, since the lookup needs both stored and overflow intact. A message held in
  // spareText has a fixed buffer, so nothing is freed for it.
  for (uint32_t I = 0; I < Log->stored; ++I)
    StrBufFree(const_cast<StrBuf *>(&InfoLogGetMessage(Log, I)->text));
  free(Log->overflow);
  Log->overflow = nullptr;
  Log->overflowCapacity = 0;
  Log->stored = 0;
  Log->storedWarnings = 0;
  Log->spareTextUsed = 0;
}

// Hands out the next slot without claiming it; the caller raises stored once the text buffer
// exists, so a failed message leaves the slot for the next one. Overflow starts with 16 slots and
// doubles when the 17th is wanted.
static InfoLogMessage *NextMessageSlot(GLSLInfoLog *Log) {
  if (Log->stored < kInfoLogInlineMessages)
    return &Log->messages[Log->stored];
  uint32_t OverflowUsed = Log->stored - kInfoLogInlineMessages;
  if (OverflowUsed == Log->overflowCapacity) {
    uint32_t Capacity = Log->overflowCapacity ? Log->overflowCapacity * 2 : 16;
    auto *Grown = static_cast<InfoLogMessage *>(
        FrontEndRealloc(Log->overflow, sizeof(InfoLogMessage) * static_cast<size_t>(Capacity)));
    if (!Grown)
      return nullptr;
    Log->overflow = Grown;
    Log->overflowCapacity = Capacity;
  }
  return &Log->overflow[OverflowUsed];
}

void InfoLogAddMessage(GLSLInfoLog *Log, uint32_t Kind, const ScannerToken *Token,
                       const char *Format, va_list Args) {
  char Text[kInfoLogMessageTextLimit];
  va_list Copy;
  va_copy(Copy, Args);
  // The text is formatted into a local array first because its length decides the size of the
  // message's own buffer.
  if (vsnprintf(Text, sizeof(Text), Format ? Format : "", Copy) < 0)
    Text[0] = '\0';
  va_end(Copy);

  const char *KindWord = Kind == ILK_Error ? "ERROR" : Kind == ILK_Warning ? "WARNING" : "UNKNOWN";
  if (!Log)
    return;
  if (Kind == ILK_Error)
    ++Log->errors;
  else if (Kind == ILK_Warning)
    ++Log->warnings;

  // Once more than 100 errors were seen nothing more is stored; warnings
  // stop being stored at their own cap but are still counted.
  if (Log->errors > kInfoLogMaxStoredErrors)
    return;
  // Each stored message that is not an error counts in storedWarnings, so unknown kinds share the
  // warnings' cap.
  if (Kind != ILK_Error && Log->storedWarnings >= kInfoLogMaxStoredWarnings)
    return;

  InfoLogMessage *Slot = NextMessageSlot(Log);
  if (!Slot)
    return;
  size_t TextLength = strlen(Text);
  // The extra bytes are headroom for the kind word and, with a token, the source string and line.
  // If they fall short, StrBufPrintf grows the buffer.
  if (!StrBufInit(&Slot->text, TextLength + (Token ? 552 : 40))) {
    // No memory for this message: the spare text says why instead, once.
    if (Log->spareTextUsed)
      return;
    Log->spareTextUsed = 1;
    StrBufInitFixed(&Slot->text, Log->spareText, sizeof(Log->spareText));
    // Raising outOfMemory here also keeps a later CountOutOfMemory from adding the same message
    // again.
    if (Log->outOfMemory++ == 0)
      ++Log->internalErrors;
    Kind = ILK_Error;
    Token = nullptr;
    KindWord = "ERROR";
    snprintf(Text, sizeof(Text), "%s", getDiagText(DiagId::OutOfMemory));
  }
  Slot->kind = Kind;
  ++Log->stored;
  if (Kind != ILK_Error)
    ++Log->storedWarnings;
  if (Token) {
    Slot->lineStart = Token->lineStart;
    Slot->column = Token->column;
    StrBufPrintf(&Slot->text, "%s: %u:%u: %s", KindWord, Token->sourceString, Token->line, Text);
  } else {
    Slot->lineStart = nullptr;
    Slot->column = 0;
    StrBufPrintf(&Slot->text, "%s: %s", KindWord, Text);
  }
}

// Expanded inside each variadic function, because va_start must run in the function that has the
// ellipsis. It relies on parameters named Log and Format.
#define PXC_FORWARD_MESSAGE(Kind, Tok)                                                             \
  va_list Args;                                                                                    \
  va_start(Args, Format);                                                                          \
  InfoLogAddMessage(Log, Kind, Tok, Format, Args);                                                 \
  va_end(Args)

void InfoLogAddError(GLSLInfoLog *Log, const char *Format, ...) {
  PXC_FORWARD_MESSAGE(ILK_Error, nullptr);
}
void InfoLogAddWarning(GLSLInfoLog *Log, const char *Format, ...) {
  PXC_FORWARD_MESSAGE(ILK_Warning, nullptr);
}
void InfoLogAddErrorAt(GLSLInfoLog *Log, const ScannerToken *Token, const char *Format, ...) {
  PXC_FORWARD_MESSAGE(ILK_Error, Token);
}
void InfoLogAddWarningAt(GLSLInfoLog *Log, const ScannerToken *Token, const char *Format, ...) {
  PXC_FORWARD_MESSAGE(ILK_Warning, Token);
}
#undef PXC_FORWARD_MESSAGE

static void AddDiagMessage(GLSLInfoLog *Log, const ScannerToken *Token, DiagId Id, va_list Args) {
  switch (getDiagKind(Id)) {
  case DiagKind::Error:
    InfoLogAddMessage(Log, ILK_Error, Token, getDiagText(Id), Args);
    return;
  case DiagKind::Warning:
    InfoLogAddMessage(Log, ILK_Warning, Token, getDiagText(Id), Args);
    return;
  case DiagKind::Internal:
    CountInternalError(Log);
    return;
  }
}

void InfoLogAddDiag(GLSLInfoLog *Log, DiagId Id, ...) {
  va_list Args;
  va_start(Args, Id);
  AddDiagMessage(Log, nullptr, Id, Args);
  va_end(Args);
}

void InfoLogAddDiagAtV(GLSLInfoLog *Log, const ScannerToken *Token, DiagId Id, va_list Args) {
  AddDiagMessage(Log, Token, Id, Args);
}

void InfoLogAddDiagAt(GLSLInfoLog *Log, const ScannerToken *Token, DiagId Id, ...) {
  va_list Args;
  va_start(Args, Id);
  AddDiagMessage(Log, Token, Id, Args);
  va_end(Args);
}

void InfoLogAddVersionMessage(int Result, GLSLInfoLog *Log, const ScannerToken *Token,
                              const char *Format, ...) {
  if (!Format || !*Format || (Result != 1 && Result != -1))
    return;
  va_list Args;
  va_start(Args, Format);
  InfoLogAddMessage(Log, Result == 1 ? ILK_Warning : ILK_Error, Token, Format, Args);
  va_end(Args);
}

int CountInternalError(GLSLInfoLog *Log) {
  if (Log)
    ++Log->internalErrors;
  return 0;
}

int CountOutOfMemory(GLSLInfoLog *Log) {
  if (!Log)
    return 0;
  ++Log->internalErrors;
  // The counter is raised before the message is added, so if storing that message fails too,
  // InfoLogAddMessage does not count a second internal error.
  if (Log->outOfMemory++ == 0)
    InfoLogAddDiag(Log, DiagId::OutOfMemory);
  return 0;
}

bool InfoLogAppendSummary(const GLSLInfoLog *Log, StrBuf *Out) {
  if (!Log)
    return true;
  char Warnings[kInfoLogMessageTextLimit] = "";
  char Errors[kInfoLogMessageTextLimit] = "";
  if (Log->warnings)
    snprintf(Warnings, sizeof(Warnings), "%d compilation warnings.\n\n", Log->warnings);
  if (Log->errors)
    snprintf(Errors, sizeof(Errors), "%d compilation errors%s. No code generated.\n\n", Log->errors,
             Log->errors > kInfoLogMaxStoredErrors ? " (only first 100 errors reported)" : "");
  uint64_t Before = Out->length;
  int Needed = StrBufPrintf(Out, "%s%s", Warnings, Errors);
  // A cut text ends at capacity - 1: if 30 characters are needed in an empty fixed buffer of 10
  // bytes, length becomes 9, not 30, and the result is false.
  return Needed >= 0 && Out->length == Before + static_cast<uint64_t>(Needed);
}

// The longest form, such as \x80, takes four characters and a NUL, hence five bytes. The result is
// Out itself, so it lives only as long as the caller's array.
const char *MessageByteText(unsigned char Byte, char Out[5]) {
  if (Byte >= 0x20 && Byte < 0x7f) {
    Out[0] = static_cast<char>(Byte);
    Out[1] = '\0';
  } else {
    snprintf(Out, 5, "\\x%02X", Byte);
  }
  return Out;
}

} // namespace pxc
