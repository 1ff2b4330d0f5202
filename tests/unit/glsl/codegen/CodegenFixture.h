//===- CodegenFixture.h - A program's front-end state for codegen tests ---===//
#pragma once

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace pxc::test {

// A compiler state with its info log and one program symbol table.
struct FrontEndFixture : ::testing::Test {
  std::unique_ptr<GLSLCompilerState> state = std::make_unique<GLSLCompilerState>();
  std::unique_ptr<GLSLInfoLog> log = std::make_unique<GLSLInfoLog>();
  SymbolTableList *tables = nullptr;
  SymbolTable *table = nullptr;

  void SetUp() override {
    InfoLogInit(log.get());
    state->infoLog = log.get();
    tables = SymTabListCreate();
    table = SymTabCreate(tables, "Program", 4, nullptr);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    for (uint32_t I = 0; I < tables->count; ++I)
      SymTabDestroy(tables->tables[I]);
    SymTabListFree(tables);
    InfoLogFree(log.get());
  }

  // Declares a variable of the type and built-in id; its record belongs
  // to the table.
  SymbolId declare(const char *Name, uint32_t TypeSpecifier, uint32_t BuiltinId = 0) {
    auto *Record = static_cast<FullySpecifiedType *>(malloc(sizeof(FullySpecifiedType)));
    ASTInitFullySpecifiedType(Record);
    Record->type.typeSpecifier = TypeSpecifier;
    Record->builtinId = BuiltinId;
    SymbolId Id = 0;
    if (!SymTabAdd(table, Name, Record, sizeof(*Record), false, &Id, free)) {
      free(Record);
      return 0;
    }
    Record->symbolId = Id;
    return Id;
  }
  FullySpecifiedType *record(SymbolId Id) {
    return static_cast<FullySpecifiedType *>(SymTabGetData(table, Id));
  }
  uint32_t internalErrors() const { return log->internalErrors; }
};

} // namespace pxc::test
