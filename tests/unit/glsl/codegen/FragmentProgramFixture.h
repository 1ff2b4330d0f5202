//===- FragmentProgramFixture.h - A fragment program on a small module ----===//
//
// A program's symbol table with records laid out as the front end's, and
// the records of one compile of its fragment shader, for tests that run
// the fragment set-up's operations on hand-written modules.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pxc {

constexpr uint32_t Sampler2D = 41;
constexpr uint32_t USampler2D = 71;

struct SymbolSpec {
  std::string name;
  uint32_t typeSpecifier = Sampler2D;
  uint32_t precision = GP_High;
  bool array = false;
};

// A program's symbol table with records laid out as the front end's, and
// the records of one compile of its fragment shader.
struct FragmentProgram {
  explicit FragmentProgram(const std::vector<SymbolSpec> &Symbols) {
    InfoLogInit(&Log);
    State.infoLog = &Log;
    List = SymTabListCreate();
    Table = SymTabCreate(List, "Program", 64, nullptr);
    for (const SymbolSpec &S : Symbols) {
      auto *Record = static_cast<FullySpecifiedType *>(std::calloc(1, sizeof(FullySpecifiedType)));
      Record->type.typeSpecifier = S.typeSpecifier;
      Record->type.precision = S.precision;
      Record->type.arrayDimensionCount = S.array ? 1 : 0;
      SymbolId Id = 0;
      EXPECT_TRUE(SymTabAdd(Table, S.name.c_str(), Record, sizeof(FullySpecifiedType), false, &Id,
                            std::free));
      Ids[S.name] = Id;
    }
    Result.symbolTable = Table;
    Result.shaderType = 1;
    Info = std::make_unique<TranslatedSymbolInfo>(&State, Table, nullptr, 1, nullptr);
  }
  ~FragmentProgram() {
    Update.reset();
    SymTabDestroy(Table);
    SymTabListFree(List);
    InfoLogFree(&Log);
  }
  // The stage object for M; the module samples textures.
  FragmentContextUpdate &update(llvm::Module &M) {
    Flags.factFlags = SamplesTexturesFact;
    Flags.mainFunction = M.getFunction("glsl_main");
    Update = createContextUpdate(1, &State, Info.get(), &Result, &Flags, &Requests);
    Update->typeSizeInfo = std::make_unique<TypeSizeInfo>(M);
    return static_cast<FragmentContextUpdate &>(*Update);
  }
  // Text with every "@@name@" replaced by the symbol id of name and every
  // "@@global:name@" by its global.
  std::string withIds(std::string Text) const {
    for (auto &[Name, Id] : Ids) {
      std::string Key = "@@" + Name + "@";
      for (size_t At = Text.find(Key); At != std::string::npos; At = Text.find(Key))
        Text.replace(At, Key.size(), std::to_string(Id));
      Key = "@@global:" + Name + "@";
      for (size_t At = Text.find(Key); At != std::string::npos; At = Text.find(Key))
        Text.replace(At, Key.size(), "@\"" + internalVariableName(Id) + "\"");
    }
    return Text;
  }
  // The translated-symbol record of Name, made on first use.
  TranslatedSymbol *record(const std::string &Name) {
    SymbolId Id = Ids[Name];
    TranslatedSymbol *R = Info->addVariableRecord(makeSymbolKey(Id, false, false));
    R->symbolId = Id;
    R->symbol = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id));
    return R;
  }

  GLSLInfoLog Log{};
  GLSLCompilerState State{};
  pxc::SymbolTableList *List = nullptr;
  pxc::SymbolTable *Table = nullptr;
  std::map<std::string, SymbolId> Ids;
  std::unique_ptr<TranslatedSymbolInfo> Info;
  GLSLModuleResult Result{};
  ShaderModuleFlags Flags;
  uint32_t Requests = 0;
  std::unique_ptr<ContextUpdate> Update;
};

inline std::unique_ptr<llvm::Module> parse(llvm::LLVMContext &Ctx, llvm::StringRef Text) {
  llvm::SMDiagnostic Err;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Err, Ctx);
  if (!M)
    ADD_FAILURE() << Err.getMessage().str() << "\n" << Text.str();
  return M;
}
} // namespace pxc
