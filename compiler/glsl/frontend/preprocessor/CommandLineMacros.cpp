//===- CommandLineMacros.cpp - Macros a tool's command line defines -------===//
//
// A tool's -D and -U become "#define" and "#undef" lines that run through
// the preprocessor ahead of each unit, in a source of their own, so that a
// value is scanned and checked as any macro body is and a refused name gets
// the directive's own message.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/preprocessor/Preprocessor.h"

#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdlib>
#include <string>

namespace pxc {

bool ApplyCommandLineMacros(GLSLCompilerState *State, SymbolTable *Table, uint32_t Api,
                            uint32_t Version, ArenaBlock **Arena) {
  if (!State || !State->commandLineMacroCount)
    return true;
  GLSLInfoLog *Log = StateInfoLog(State);
  std::string Text;
  for (uint32_t I = 0; I < State->commandLineMacroCount; ++I) {
    const GLSLCommandLineMacro &M = State->commandLineMacros[I];
    // One directive a line: a value cannot add lines of its own.
    std::string Value = M.value ? M.value : "1";
    for (char &C : Value)
      if (C == '\n' || C == '\r')
        C = ' ';
    Text += M.undefine ? "#undef " : "#define ";
    Text += M.name ? M.name : "";
    if (!M.undefine)
      Text += " " + Value;
    Text += "\n";
  }
  const char *Strings[] = {Text.c_str()};
  ScannerToken *Tokens = nullptr;
  uint32_t Count = 0;
  uint32_t ScanApi = Api, ScanVersion = Version;
  if (!ScanShaderSource(State, Strings, 1, &Tokens, &Count, Arena, &ScanApi, &ScanVersion))
    return false;
  auto *Unit = static_cast<PreprocessedUnit *>(FrontEndCalloc(1, sizeof(PreprocessedUnit)));
  if (!Unit) {
    std::free(Tokens);
    return CountOutOfMemory(Log);
  }
  Unit->version = Version;
  PPToken *Head = nullptr;
  TokenPool *Pool = TokenPoolCreateFromTokens(Tokens, Count, &Head);
  bool Ok = Pool != nullptr;
  if (!Ok)
    CountOutOfMemory(Log);
  uint32_t UnitApi = Api;
  if (Ok)
    Ok = PreprocessUnit(State, Unit, &UnitApi, Pool, Arena, Head, Table, /*Dump=*/false, Count,
                        nullptr);
  if (Pool)
    TokenPoolDestroy(Pool);
  FreePreprocessedUnit(Unit);
  return Ok;
}

} // namespace pxc
