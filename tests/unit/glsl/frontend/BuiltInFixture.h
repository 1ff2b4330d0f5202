// The "Built-in state" table of one configuration (stage, version, API,
// extensions, limits, with or without a source's identifiers), declared by
// DeclareBuiltInSymbols and dumped as rows, with lookups by name.
//
//   declare({BIS_Vertex, 300, Es, {EXT_OES_standard_derivatives}, "sin(x)"});
//   EXPECT_EQ(overloadCount("dFdx"), 4u);
//   EXPECT_EQ(row("gl_Position")->precision, 3u);
//
// Limits start at the tools' defaults (BuiltInLimits.def); change
// Data.builtInLimits or Data.builtInPrecisions before declare().
#pragma once

#include "glsl/frontend/builtins/BuiltInDeclarations.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pxc {

enum BuiltInApi : uint32_t { Desktop = 0, Es = 1 };

// One configuration to declare: {stage, version, api, extensions, source,
// compatibility profile, deprecation version}, trailing ones optional.
struct BuiltInConfig {
  BuiltInConfig(uint32_t Stage = BIS_Vertex, uint32_t Version = 450, uint32_t Api = Desktop,
                std::vector<uint32_t> Extensions = {}, const char *Source = nullptr,
                bool Compatibility = false, uint32_t DeprecationVersion = 0)
      : stage(Stage), version(Version), api(Api), extensions(std::move(Extensions)), source(Source),
        compatibility(Compatibility), deprecationVersion(DeprecationVersion) {}
  uint32_t stage;
  uint32_t version;
  uint32_t api;
  std::vector<uint32_t> extensions;
  // The shader's text, scanned for its identifiers; null: no token stream
  // (a supplied intermediate), every admitted built-in is declared.
  const char *source;
  bool compatibility;
  uint32_t deprecationVersion;
};

// One symbol of the table's outermost scope.
struct BuiltInRow {
  std::string symbol; // the table's name ("sin@fn@float", "gl_PerVertex@out@struct_def")
  std::string name;   // the name a shader writes ("sin", "gl_PerVertex")
  uint32_t kind;      // SK_Variable, SK_Function, SK_StructDefinition
  uint32_t number;    // built-in id (variables) or function number (functions)
  std::string type;   // type keyword; a function's return type
  uint32_t precision;
  uint32_t storage;
  int32_t arraySize; // -1: not an array or unsized
  uint32_t arrayKind;
  uint32_t featureWord;
  uint32_t functionKind; // functions: 2 constructor, 4 function, 6 method
  SymbolId id;
};

class BuiltInFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    SetDefaultBuiltInLimits(Data.builtInLimits);
    State = Data.state;
    InfoLogInit(&Log);
    State->infoLog = &Log;
  }
  void TearDown() override {
    dropTable();
    freeTokens();
    InfoLogFree(&Log);
    State->infoLog = nullptr;
    GLSLShutDownCompiler(&Data);
  }

  // Declares the configuration into a new table (the last one is dropped);
  // the result of DeclareBuiltInSymbols.
  bool declare(const BuiltInConfig &C) {
    configure(C);
    dropTable();
    Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
    EXPECT_NE(Table, nullptr);
    bool Ok = DeclareBuiltInSymbols(State, Table, C.source ? Tokens : nullptr, C.stage, &Data);
    collectRows();
    return Ok;
  }

  // The state as declare() leaves it, without running the sequence: for
  // single declarations through a BuiltInRun of run().
  void configure(const BuiltInConfig &C) {
    Data.languageProfile = C.api;
    Data.compatibility = C.compatibility;
    Data.deprecationVersion = C.deprecationVersion;
    freeTokens();
    if (C.source) { // the scanner starts the extension state afresh
      uint32_t Api = C.api, Version = C.version;
      EXPECT_TRUE(
          ScanShaderSource(State, &C.source, 1, &Tokens, &TokenCount, &Arena, &Api, &Version));
    }
    State->languageVersion = C.version;
    InitExtensionState(C.api, C.version, &State->enabledExtensions, &State->usedExtensions);
    for (uint32_t E : C.extensions)
      ExtensionSetAdd(State->enabledExtensions, E);
    State->admittedFeatureWord = 0;
  }
  // A run over a new, empty table (Identifiers null: no filter).
  BuiltInRun run(uint32_t Stage, const NameHashSet *Identifiers = nullptr) {
    dropTable();
    Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
    EXPECT_NE(Table, nullptr);
    return BuiltInRun{State, Table, Identifiers, Stage, &Data};
  }

  // Rows --------------------------------------------------------------------
  void collectRows() {
    Rows.clear();
    if (!Table)
      return;
    for (uint32_t I = 0; I < Table->entryCount; ++I) {
      const SymbolTableEntry &E = Table->entries[I];
      if (!E.id || E.scopeMarker || !E.record || !E.name || E.level != Table->level)
        continue;
      BuiltInRow R = {};
      R.symbol = E.name;
      R.id = E.id;
      R.kind = *static_cast<const uint32_t *>(E.record);
      R.arraySize = -1;
      if (R.kind == SK_Variable) {
        auto *V = static_cast<const FullySpecifiedType *>(E.record);
        R.name = E.name;
        R.number = V->builtinId;
        fillType(R, V->type);
        R.arraySize = V->arrayKind == AK_None ? -1 : V->arraySize;
        R.arrayKind = V->arrayKind;
        R.featureWord = V->featureWord;
      } else if (R.kind == SK_Function) {
        auto *F = static_cast<const FunctionRecord *>(E.record);
        R.name = F->name ? F->name : "";
        R.number = F->builtinNumber;
        fillType(R, F->returnType);
        R.featureWord = F->featureWord;
        R.functionKind = F->functionKind;
      } else if (R.kind == SK_StructDefinition) {
        auto *S = static_cast<const StructDefinition *>(E.record);
        R.name = R.symbol.substr(0, R.symbol.find('@'));
        fillType(R, S->blockQualifiers);
      } else {
        continue;
      }
      Rows.push_back(R);
    }
  }
  static void fillType(BuiltInRow &R, const QualifiedType &T) {
    const char *Keyword = TypeKeyword(T.typeSpecifier);
    R.type = Keyword ? Keyword : "?";
    R.precision = T.precision;
    R.storage = T.storageQualifier;
  }

  // The first row of a variable, block or struct (by the name a shader
  // writes) or of any symbol (by its table name); null when absent.
  const BuiltInRow *row(const std::string &Name) const {
    for (const BuiltInRow &R : Rows)
      if (R.symbol == Name || (R.kind != SK_Function && R.name == Name))
        return &R;
    return nullptr;
  }
  bool has(const std::string &Name) const {
    for (const BuiltInRow &R : Rows)
      if (R.name == Name || R.symbol == Name)
        return true;
    return false;
  }
  // The overloads of a built-in function or method (constructors apart).
  std::vector<const BuiltInRow *> overloads(const std::string &Name) const {
    std::vector<const BuiltInRow *> Found;
    for (const BuiltInRow &R : Rows)
      if (R.kind == SK_Function && R.functionKind != 2 && R.name == Name)
        Found.push_back(&R);
    return Found;
  }
  uint32_t overloadCount(const std::string &Name) const { return uint32_t(overloads(Name).size()); }
  // The variable's record in the table (null when absent).
  FullySpecifiedType *variable(const std::string &Name) const {
    const BuiltInRow *R = row(Name);
    return R && R->kind == SK_Variable
               ? static_cast<FullySpecifiedType *>(SymTabGetData(Table, R->id))
               : nullptr;
  }
  template <typename T> T *record(const BuiltInRow *R) const {
    return R ? static_cast<T *>(SymTabGetData(Table, R->id)) : nullptr;
  }
  // Every row as text, one per line, for failure messages.
  std::string dump() const {
    std::string Out;
    for (const BuiltInRow &R : Rows)
      Out += R.symbol + " kind=" + std::to_string(R.kind) + " n=" + std::to_string(R.number) + " " +
             R.type + " p=" + std::to_string(R.precision) + " s=" + std::to_string(R.storage) +
             " a=" + std::to_string(R.arraySize) + " f=" + std::to_string(R.featureWord) + "\n";
    return Out;
  }
  std::string messages() const {
    std::string All;
    for (uint32_t I = 0; I < Log.stored; ++I)
      All += InfoLogGetMessage(&Log, I)->text.text;
    return All;
  }

  void dropTable() {
    if (!Table)
      return;
    SymTabListRemove(State->tables, Table);
    SymTabDestroy(Table);
    Table = nullptr;
    Rows.clear();
  }
  void freeTokens() {
    std::free(Tokens);
    Tokens = nullptr;
    TokenCount = 0;
    ArenaFree(&Arena);
  }

  GLSLCompilerData Data;
  GLSLCompilerState *State = nullptr;
  GLSLInfoLog Log;
  SymbolTable *Table = nullptr;
  ScannerToken *Tokens = nullptr;
  uint32_t TokenCount = 0;
  ArenaBlock *Arena = nullptr;
  std::vector<BuiltInRow> Rows;
};

} // namespace pxc
