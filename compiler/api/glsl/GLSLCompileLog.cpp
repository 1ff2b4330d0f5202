//===- GLSLCompileLog.cpp - The log of a compiled GLSL program ------------===//
#include "api/glsl/GLSLCompileLog.h"

#include "glsl/frontend/support/InfoLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// The stored message I, inline or in the overflow array.
const InfoLogMessage *storedMessage(const GLSLInfoLog *Log, uint32_t I) {
  // Indices run on from the inline array into the overflow array, whose entry 0 is message
  // kInfoLogInlineMessages. Without an overflow array the result is null, which callers must
  // check.
  if (I < kInfoLogInlineMessages)
    return &Log->messages[I];
  return Log->overflow ? &Log->overflow[I - kInfoLogInlineMessages] : nullptr;
}

// A message without text reads as empty, so that strlen, strdup and the %s format get a valid
// string.
const char *messageText(const InfoLogMessage *Message) {
  return Message->text.text ? Message->text.text : "";
}

bool isReported(const InfoLogMessage *Message) {
  return Message && (Message->kind == ILK_Error || Message->kind == ILK_Warning);
}

} // namespace

// Works in two passes over the stored messages: the first adds up the size, the second writes the
// text. The buffer is not freed here, as Result takes it over.
void BuildCompileLogText(const GLSLInfoLog *Log, bool Success, GLSLCompiledProgram *Result) {
  // The summary: each line formatted into a fixed buffer as the driver's
  // readers expect, warnings first.
  char WarningsLine[400] = "";
  char ErrorsLine[400] = "";
  if (Log->warnings)
    snprintf(WarningsLine, sizeof(WarningsLine), "%d compilation warnings.\n\n",
             int(Log->warnings));
  if (Log->errors)
    snprintf(ErrorsLine, sizeof(ErrorsLine), "%d compilation errors%s. No code generated.\n\n",
             int(Log->errors),
             Log->errors > kInfoLogMaxStoredErrors ? " (only first 100 errors reported)" : "");
  // The 20 leaves room for the 16 characters of the "Compile failed." line with its newline; the
  // terminating null is added at StrBufInit.
  size_t Size = 20 + strlen(WarningsLine) + strlen(ErrorsLine);
  for (uint32_t I = 0; I < Log->stored; ++I) {
    const InfoLogMessage *Message = storedMessage(Log, I);
    if (isReported(Message))
      Size += strlen(messageText(Message));
  }
  StrBuf Text;
  // Without memory for the text the result carries a null log of length 0, and the caller is not
  // told otherwise.
  if (!StrBufInit(&Text, Size + 1)) {
    Result->infoLog = nullptr;
    Result->infoLogLength = 0;
    return;
  }
  if (!Success)
    StrBufPrintf(&Text, "Compile failed.\n");
  // Errors come before warnings, each kind in stored order, although the summary lines below put
  // warnings first.
  for (uint32_t Kind : {uint32_t(ILK_Error), uint32_t(ILK_Warning)})
    for (uint32_t I = 0; I < Log->stored; ++I) {
      const InfoLogMessage *Message = storedMessage(Log, I);
      if (Message && Message->kind == Kind)
        StrBufPrintf(&Text, "%s", messageText(Message));
    }
  StrBufPrintf(&Text, "%s%s", WarningsLine, ErrorsLine);
  Result->infoLog = Text.text;
  // The length handed out is one more than the text's, to count the terminating null.
  Result->infoLogLength = uint32_t(Text.length + 1);
}

void AppendDiagnosticEntries(const GLSLInfoLog *Log, GLSLCompiledProgram *Result) {
  // Starts behind the entries already present. A performance estimate added earlier therefore
  // keeps its place and uses up one of the GLSL_MAX_DIAGNOSTICS entries.
  uint32_t Count = Result->diagnosticCount;
  for (uint32_t I = 0; I < Log->stored && Count < GLSL_MAX_DIAGNOSTICS; ++I) {
    const InfoLogMessage *Message = storedMessage(Log, I);
    if (!isReported(Message))
      continue;
    // Each entry gets its own copy, because GLSLCompileToPolyvex frees the log right after this
    // call while the result lives on.
    char *Copy = strdup(messageText(Message));
    // When a copy fails the loop ends, but the entries made so far stay and are counted below.
    if (!Copy)
      break;
    bool Error = Message->kind == ILK_Error;
    Result->diagnostics[Count].text = Copy;
    Result->diagnostics[Count].kind = Error ? GLSL_DIAGNOSTIC_ERROR : GLSL_DIAGNOSTIC_WARNING;
    ++(Error ? Result->errorEntryCount : Result->warningEntryCount);
    ++Count;
  }
  Result->diagnosticCount = Count;
}

// Must run before BuildCompileLogText, or the warning added on failure would be absent from the
// log text.
void AddPerformanceEstimate(GLSLInfoLog *Log, GLSLCompiledProgram *Result) {
  // The compiler makes no cycle estimate: both figures are 0.0.
  const char *Format =
      "Estimated Instruction Cycle Count (lower is better): average case: %.1ff, worst case: %.1ff";
  // This call only measures: it returns the length without the terminating null, or a negative
  // value on error, which leaves Text null.
  int Length = snprintf(nullptr, 0, Format, 0.0, 0.0);
  char *Text = Length > 0 ? static_cast<char *>(malloc(size_t(Length) + 1)) : nullptr;
  if (Text && Result->diagnosticCount < GLSL_MAX_DIAGNOSTICS) {
    snprintf(Text, size_t(Length) + 1, Format, 0.0, 0.0);
    // The entry takes over Text, so this path returns before the free below.
    GLSLDiagnosticEntry &Entry = Result->diagnostics[Result->diagnosticCount++];
    Entry.text = Text;
    Entry.kind = GLSL_DIAGNOSTIC_PERFORMANCE;
    return;
  }
  // Reached when the text could not be made or the table is full; freeing null does nothing.
  free(Text);
  InfoLogAddWarning(Log, "Failed to log performance estimate");
}

} // namespace pxc
