// Runs sources through scanning and preprocessing and exposes the tokens
// and the log.
#pragma once

#include "glsl/frontend/lex/Keywords.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pxc {

// Runs GLSL source strings through the preprocessor and gives tests the outcome as one value. The
// fixture owns a compiler instance and a log attached to its state. A run builds a one-unit
// request, filters and copies the resulting tokens, collects the messages and counts, then resets
// the log for the next run. Token texts in a result belong to the fixture, so a result must not
// outlive it.
struct PPResult {
  bool Ok = false;
  std::vector<ScannerToken> Tokens; // without version markers and the end
  std::vector<std::string> Messages;
  uint32_t Errors = 0, Warnings = 0, InternalErrors = 0;
  uint32_t Version = 0;
  std::string Dump;

  // "text" of every significant token, joined by single blanks.
  std::string text() const {
    std::string S;
    for (const ScannerToken &T : Tokens) {
      if (T.code == TK_ExtensionMarker)
        continue;
      if (!S.empty())
        S += ' ';
      S += T.text ? T.text : "";
    }
    return S;
  }
  bool hasMessage(const std::string &Needle) const {
    for (const std::string &M : Messages)
      if (M.find(Needle) != std::string::npos)
        return true;
    return false;
  }
};

class PPTest : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
    InfoLogInit(Log);
    Data.state->infoLog = Log;
  }
  void TearDown() override {
    InfoLogFree(Log);
    std::free(Log);
    GLSLShutDownCompiler(&Data);
  }

  // Output beyond 4095 characters in a single call is cut off by the buffer; separate calls
  // accumulate in the string.
  static void dumpTo(void *User, const char *Format, ...) {
    char Buf[4096];
    va_list Args;
    va_start(Args, Format);
    std::vsnprintf(Buf, sizeof(Buf), Format, Args);
    va_end(Args);
    static_cast<std::string *>(User)->append(Buf);
  }

  PPResult run(const std::vector<std::string> &Strings, uint32_t Api = 0, bool Dump = false) {
    PPResult R;
    Data.languageProfile = Api;
    if (Dump) {
      Data.dumpCallback = dumpTo;
      Data.dumpUserData = &R.Dump;
    }
    std::vector<const char *> Ptrs;
    // The loop takes references because the pointers must refer to the caller's strings, not to
    // loop copies that die at once.
    for (const std::string &S : Strings)
      Ptrs.push_back(S.c_str());
    // The request takes an array of units, each an array of strings: two strings here make one
    // unit with a count of 2.
    const char *const *Unit = Ptrs.data();
    uint32_t Count = uint32_t(Ptrs.size());
    GLSLShaderRequest Req = {};
    Req.compilerData = &Data;
    Req.unitCount = 1;
    Req.stringCounts = &Count;
    Req.strings = &Unit;
    TokenStream *Stream = nullptr;
    R.Ok = PreprocessCompileRequest(&Req, &Stream);
    if (Stream)
      for (uint32_t I = 0; I < Stream->tokenCount; ++I) {
        ScannerToken T = Stream->tokens[I];
        if (T.code == TK_VersionMarker || T.code == TK_EndOfTokens)
          continue;
        // Drops the number that follows an extension marker, looking at the raw stream. The marker
        // itself stays in the result, and text() skips it.
        if (T.code == TK_IntLiteral && I && Stream->tokens[I - 1].code == TK_ExtensionMarker)
          continue;
        R.Tokens.push_back(T);
      }
    // Texts live in the stream's arena: keep copies.
    for (ScannerToken &T : R.Tokens)
      if (T.text)
        T.text = strdup(T.text), Owned.push_back(const_cast<char *>(T.text));
    FreeTokenStream(Stream);
    // Messages and counts must be read before the log is freed and set up afresh below.
    R.Messages = logMessages();
    R.Errors = Log->errors;
    R.Warnings = Log->warnings;
    R.InternalErrors = Log->internalErrors;
    R.Version = Data.state->languageVersion;
    InfoLogFree(Log);
    InfoLogInit(Log);
    // The user data points into this call's result, so leaving it set would let a later run write
    // through a dead pointer.
    Data.dumpCallback = nullptr;
    Data.dumpUserData = nullptr;
    return R;
  }
  // The texts of the messages in the log.
  std::vector<std::string> logMessages() const {
    std::vector<std::string> Messages;
    for (uint32_t I = 0; I < Log->stored; ++I)
      if (const InfoLogMessage *M = InfoLogGetMessage(Log, I))
        Messages.push_back(M->text.text ? M->text.text : "");
    return Messages;
  }
  PPResult run(const std::string &Source, uint32_t Api = 0, bool Dump = false) {
    return run(std::vector<std::string>{Source}, Api, Dump);
  }

  ~PPTest() override {
    for (char *P : Owned)
      std::free(P);
  }

  GLSLCompilerData Data;
  GLSLInfoLog *Log = nullptr;
  // Copied token texts from every run, released only with the fixture.
  std::vector<char *> Owned;
};

} // namespace pxc
