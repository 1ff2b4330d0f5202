// Prints every built-in one configuration declares, without a source
// filter, one per line, for the probe generator (builtin_probes.py):
//
//   builtin_dump <stage 0-5> <version> <es|desktop|compatibility> [extension...]
//
//   fn <name> <number> <return type> [<in|out|inout>:<type>[:<array size>]]...
//   var <name> <type> <storage> <array size, -1 none or unsized> <block instance 0/1>
//   ctor <type>
//
// Types are the type table's keywords. Exit status 2 for bad arguments.
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pxc;

namespace {

// Any value other than 2 or 3 prints as "in", so an unqualified parameter needs no case of its
// own.
const char *qualifierWord(uint32_t Qualifier) {
  switch (Qualifier) {
  case 2:
    return "out";
  case 3:
    return "inout";
  default:
    return "in";
  }
}

// A missing name prints as "?", which keeps the later fields in their places on the line.
void printFunction(const FunctionRecord &F) {
  std::printf("fn %s %u %s", F.name ? F.name : "?", F.builtinNumber,
              TypeKeyword(F.returnType.typeSpecifier));
  for (uint32_t I = 0; I < F.parameterCount; ++I) {
    const QualifiedType &P = F.parameterTypes[I];
    // Qualifier 3 on a float array whose first size is 4 gives " inout:float:4". Further
    // dimensions are not printed.
    std::printf(" %s:%s", qualifierWord(P.parameterQualifier), TypeKeyword(P.typeSpecifier));
    if (P.arrayDimensionCount && P.arraySizes)
      std::printf(":%d", P.arraySizes[0]);
  }
  std::printf("\n");
}

// Names that start with '@' are left out of the listing. The name is read without a null check, so
// the caller must pass a real one.
void printVariable(const char *Name, const FullySpecifiedType &V) {
  if (Name[0] == '@')
    return;
  // arraySize counts only when the variable is an array; otherwise -1 is printed whatever the
  // field holds.
  int32_t Size = V.arrayKind == AK_None ? -1 : V.arraySize;
  std::printf("var %s %s %u %d %d\n", Name, TypeKeyword(V.type.typeSpecifier),
              V.type.storageQualifier, Size, V.type.blockFlags ? 1 : 0);
}

} // namespace

// Sets up a compiler state by hand from the arguments, has DeclareBuiltInSymbols fill one fresh
// table, and prints that table in entry order. Status 1 covers a failed setup, table or
// declaration, and also a full listing during which an internal error was logged.
int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <stage> <version> <es|desktop|compatibility> [ext...]\n",
                 argv[0]);
    return 2;
  }
  uint32_t Stage = uint32_t(std::atoi(argv[1]));
  uint32_t Version = uint32_t(std::atoi(argv[2]));
  std::string Api = argv[3];
  GLSLCompilerData Data = GLSLCompilerData();
  if (GLSLInitCompiler(&Data) != 1)
    return 1;
  SetDefaultBuiltInLimits(Data.builtInLimits);
  GLSLCompilerState *State = Data.state;
  // The log lives on this stack frame, and State only borrows it until the pointer is cleared at
  // the end.
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  State->infoLog = &Log;
  // "desktop" and "compatibility" share profile 0 and differ only in the flag on the next line.
  Data.languageProfile = Api == "es" ? 1 : 0;
  Data.compatibility = Api == "compatibility";
  State->languageVersion = Version;
  // Needs the profile and version, and has to come before the loop below, which adds the requested
  // extensions to the set it prepares.
  InitExtensionState(Data.languageProfile, Version, &State->enabledExtensions,
                     &State->usedExtensions);
  for (int A = 4; A < argc; ++A) {
    bool Known = false;
    for (uint32_t E = 0; E < NumGLSLExtensions; ++E)
      if (const char *Name = getExtensionName(E); Name && !std::strcmp(Name, argv[A])) {
        ExtensionSetAdd(State->enabledExtensions, E);
        Known = true;
      }
    if (!Known) {
      std::fprintf(stderr, "unknown extension %s\n", argv[A]);
      return 2;
    }
  }
  SymbolTable *Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
  int Status = 1;
  if (Table && DeclareBuiltInSymbols(State, Table, nullptr, Stage, &Data)) {
    for (uint32_t I = 0; I < Table->entryCount; ++I) {
      const SymbolTableEntry &E = Table->entries[I];
      // Skips unused slots, scope markers, entries without a record or name, and entries of
      // another level than the table's own.
      if (!E.id || E.scopeMarker || !E.record || !E.name || E.level != Table->level)
        continue;
      // Function and variable records are both read through their first word, the kind, which
      // decides the cast below.
      uint32_t Kind = *static_cast<const uint32_t *>(E.record);
      if (Kind == SK_Function) {
        const auto *F = static_cast<const FunctionRecord *>(E.record);
        // Kind 4 is listed as "fn" and kind 2 as "ctor"; other function kinds print nothing.
        if (F->functionKind == 4)
          printFunction(*F);
        else if (F->functionKind == 2)
          std::printf("ctor %s\n", TypeKeyword(F->returnType.typeSpecifier));
      } else if (Kind == SK_Variable) {
        printVariable(E.name, *static_cast<const FullySpecifiedType *>(E.record));
      }
    }
    Status = Log.internalErrors ? 1 : 0;
  }
  if (Table) {
    // Unlinked before it is destroyed, so that the state's list does not keep a pointer to a dead
    // table.
    SymTabListRemove(State->tables, Table);
    SymTabDestroy(Table);
  }
  InfoLogFree(&Log);
  // Cleared before shutdown, so that the state no longer points at the freed log.
  State->infoLog = nullptr;
  GLSLShutDownCompiler(&Data);
  return Status;
}
