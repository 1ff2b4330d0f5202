//===- BuiltInSymbols.cpp - The order of the built-in sections ------------===//
//
// Runs the sections of BuiltInDeclarations.h in order over the source's
// identifiers, and resets the built-ins a kept table recorded.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInSymbols.h"

#include "glsl/frontend/builtins/BuiltInDeclarations.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLDiagnostics.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/NameHashSet.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>
#include <vector>

namespace pxc {

namespace {

constexpr uint32_t kWholeStageEntries = 20480;
constexpr uint32_t kWholeStageNames = 4096;

// The set of the stream's identifier names (null: no stream, or no memory,
// an internal error counted; everything admitted is then declared).
NameHashSet *sourceIdentifiers(GLSLCompilerState *State, const ScannerToken *Tokens) {
  if (!Tokens)
    return nullptr;
  std::vector<const char *> Names;
  for (const ScannerToken *T = Tokens; T->code != TK_EndOfTokens; ++T)
    if (T->code == TK_Identifier && T->text)
      Names.push_back(T->text);
  NameHashSet *Set = NameHashSetCreate(Names.data(), uint32_t(Names.size()));
  if (!Set)
    ReportOutOfMemoryZero(State);
  return Set;
}

} // namespace

bool DeclareBuiltInSymbols(GLSLCompilerState *State, SymbolTable *Table, const ScannerToken *Tokens,
                           uint32_t Stage, const GLSLCompilerData *Data, std::string *Answers) {
  NameHashSet *Identifiers = sourceIdentifiers(State, Tokens);
  // Everything a stage admits is 14k-19k entries, 2.5k-3k of them hashed
  // in the outermost scope: made room for at once rather than by four
  // growths of the entries and five of the scope's hashes. Without room
  // the table grows as it goes.
  if (!Identifiers)
    SymTabReserve(Table, kWholeStageEntries, kWholeStageNames);
  BuiltInRun Run(State, Table, Identifiers, Stage, Data, Answers);
  // Ids of an earlier table: the sections set them again if this one has them.
  State->positionSymbolId = 0;
  State->workGroupSizeSymbolId = 0;
  DeclareStageBuiltIns(Run);
  DeclareMaxConstants(Run);
  DeclareFixedFunctionUniforms(Run);
  DeclareConstructors(Run);
  DeclareGeneralFunctions(Run);
  DeclareTextureFunctions(Run);
  DeclareInterpolationFunctions(Run);
  DeclareImageFunctions(Run);
  DeclareSparseFunctions(Run);
  DeclareClampFunctions(Run);
  DeclareBarriersAndAtomics(Run);
  bool Ok = DeclareSubgroupVariables(Run);
  if (Ok)
    DeclareSubgroupFunctions(Run);
  DeclareLengthMethods(Run);
  ClearMemberList(Run.members);
  NameHashSetFree(Identifiers);
  return Ok;
}

bool BuiltInAnswersHold(GLSLCompilerState *State, const char *Answers, uint32_t Size,
                        const ScannerToken *Tokens) {
  if (Size && !Answers)
    return false;
  NameHashSet *Identifiers = sourceIdentifiers(State, Tokens);
  if (Tokens && !Identifiers)
    return false;
  bool Hold = true;
  for (uint32_t At = 0; Hold && At < Size;) {
    const char *Name = Answers + At + 1;
    const void *End = std::memchr(Name, '\0', Size - At - 1);
    if (!End) {
      Hold = false;
      break;
    }
    bool Named = !Identifiers || NameHashSetContains(Identifiers, Name);
    Hold = Named == (Answers[At] == '+');
    At = uint32_t(static_cast<const char *>(End) - Answers) + 1;
  }
  NameHashSetFree(Identifiers);
  return Hold;
}

bool ASTBIResetBuiltInData(GLSLCompilerState *State, SymbolTable *Table) {
  bool Ok = true;
  for (uint32_t I = 0; Ok && I < State->builtInIds.count; ++I) {
    SymbolId Id = State->builtInIds.ids[I];
    // A lost symbol is counted by the lookup, told to the debug channel
    // (never to standard output) and skipped.
    auto *Record = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(State, Table, Id, true, SK_Variable));
    if (!Record) {
      FrontEndDebugMessage(getDiagText(DiagId::BuiltInResetLost), Id);
      continue;
    }
    const char *Name = SymTabGetSymbolName(Table, Id);
    if (!Name) {
      Ok = ReportInternalErrorZero(State);
      break;
    }
    Record->arraySize = -1;
    // The code generator's words describe the last compile only (an output
    // folded into the position, say); the next compile starts without them.
    Record->codegen = CodeGeneratorWords{};
    Record->usageFlags =
        std::strncmp(Name, "@returnval_", 11) ? UF_BuiltIn : UF_BuiltIn | UF_Assigned;
    if (Record->builtinId == bivar::TexCoord) {
      if (Record->type.arrayDimensionCount && Record->type.arraySizes)
        Record->type.arraySizes[0] = -1;
      Record->arrayKind = AK_Unsized;
    }
  }
  State->builtInIds.count = 0;
  return Ok;
}

} // namespace pxc
