//===- Preprocessor.h - GLSL preprocessor ---------------------------------===//
//
// Runs over the token list of one source unit after scanning: executes the
// directives, expands macros, drops inactive text and directive lines, and
// records the unit's version, extension state and pragma effects.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct ArenaBlock;
struct GLSLInfoLog;
struct PPToken;
struct SymbolTable;
struct TokenPool;

// What preprocessing learnt about one unit.
struct PreprocessedUnit {
  GLSLExtensionSets extensions; // enabled, used, "warn"
  uint32_t version;             // #version, or the API's default
  uint32_t snapshotCount;
  GLSLExtensionSet **snapshots; // enabled set at each #extension
  // Dump lines, kept only while the preprocessed source is to be printed.
  char **extensionLines;
  char *versionLine;
  uint32_t extensionLineCount;
  char **pragmaLines;
  uint32_t *pragmaLineNumbers; // the source line of each pragma line
  uint32_t pragmaLineCount;
  uint8_t dumpBroken; // a dump line could not be stored
};

// Frees the snapshots, the dump lines and the record (null is ignored).
void FreePreprocessedUnit(PreprocessedUnit *Unit);
// Frees only the dump lines of a unit.
void FreePreprocessedUnitDumpLines(PreprocessedUnit *Unit);
// Appends a malloc'ed copy of Text to a line list; marks the unit's dump
// broken when out of memory.
void AppendDumpLine(PreprocessedUnit *Unit, char ***Lines, uint32_t *Count, const char *Text);
// Appends a pragma's dump line and the source line it stands on.
void AppendPragmaDumpLine(PreprocessedUnit *Unit, const char *Text, uint32_t Line);

// Limits that keep hostile sources from exhausting memory or stack.
constexpr uint32_t MaxConditionalDepth = 255;
constexpr uint32_t MaxMacroNestingDepth = 256;
// Tokens macro expansion may add per unit: this many per input token, at
// least MinExpansionTokens and at most MaxExpansionTokens.
constexpr uint32_t ExpansionTokensPerInputToken = 64;
constexpr uint32_t MinExpansionTokens = 1u << 16;
constexpr uint32_t MaxExpansionTokens = 1u << 23;
// Longest macro name accepted by #define.
constexpr uint32_t MaxMacroNameLength = 1024;
// Most parameters a function-like macro may have.
constexpr uint32_t MaxMacroParameters = 1024;

// Preprocesses the list that starts after Head (Head itself is a sentinel
// node the caller owns and keeps at the front). Returns false when a
// directive or an expansion failed; the open conditional depth is returned
// in OpenConditionals. *Api is the unit's language API on entry and on
// return (a "#version 100" the desktop API does not know makes it GLSL ES);
// writing it to the compiler data is the caller's business.
bool PreprocessUnit(GLSLCompilerState *State, PreprocessedUnit *Unit, uint32_t *Api,
                    TokenPool *Pool, ArenaBlock **Arena, PPToken *Head, SymbolTable *Table,
                    bool Dump, uint32_t InputTokenCount, uint32_t *OpenConditionals);

// Defines an object-like macro whose body is one number token with the
// given text; reserved names are allowed.
bool DefineMacroFromStrings(GLSLCompilerState *State, const char *Name, const char *Value,
                            SymbolTable *Table);

// (Re)defines the extension macros and __VERSION__ for the API and version.
bool DefinePredefinedMacros(GLSLCompilerState *State, SymbolTable *Table, uint32_t Api,
                            uint32_t Version);

// Defines and removes the state's command-line macros in Table, in their
// order, as "#define name value" and "#undef name" lines ahead of the
// unit's source would (the checks and messages of those directives, at
// line 1). False after reporting a refused one.
bool ApplyCommandLineMacros(GLSLCompilerState *State, SymbolTable *Table, uint32_t Api,
                            uint32_t Version, ArenaBlock **Arena);

// Whether a macro of that name is defined in the table's current scope.
bool IsMacroDefined(SymbolTable *Table, const char *Name);

} // namespace pxc
