// A parse context over an empty program table, for checks run on trees
// made by hand: constants of any type with or without a value, operator
// nodes over them, and the log's messages.
#pragma once

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pxc {

// Holds one compiler instance, one log and one "Program" symbol table for each test. Constants go
// into the table, nodes hang on the context, and both report to the same log, so a derived test
// can build a tree, call a check and compare the text left behind.
class HandTreeFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    Log = std::make_unique<GLSLInfoLog>();
    InfoLogInit(Log.get());
    Data.state->infoLog = Log.get();
    Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
    ASSERT_NE(Program, nullptr);
    Context.compilerData = &Data;
    Context.log = Log.get();
    Context.programTable = Program;
  }
  // Undoes SetUp from the inside out: nodes first, then the table, which leaves the list before it
  // is destroyed so that the list never points at freed memory. The log pointer is cleared before
  // shutdown because the fixture, not the compiler state, owns the log.
  void TearDown() override {
    FreeParseTreeNodes(&Context);
    SymTabListRemove(Data.state->tables, Program);
    SymTabDestroy(Program);
    InfoLogFree(Log.get());
    Data.state->infoLog = nullptr;
    GLSLShutDownCompiler(&Data);
  }

  // A const of Type holding Words (no words: no value yet).
  SymbolId constant(uint32_t Type, std::vector<uint32_t> Words) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.storageQualifier = GSQ_Const;
    Record.type.typeSpecifier = Type;
    Record.arrayKind = AK_None;
    Record.constantSize = uint32_t(Words.size() * 4);
    Record.constantValue = Words.empty() ? nullptr : Words.data();
    // The running number gives c1, c2 and so on, so two constants never clash as redeclarations in
    // the one table.
    std::string Name = "c" + std::to_string(++Made);
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name.c_str(), &Record, false, &Id));
    return Id;
  }
  static uint32_t f(float F) {
    uint32_t W;
    std::memcpy(&W, &F, 4);
    return W;
  }
  SymbolId ints(std::vector<int32_t> V) {
    // Indexed by the number of values: one gives GTS_Int, four give GTS_Int + 3. V must hold one
    // to four values.
    static const uint32_t Types[] = {0, GTS_Int, GTS_Int + 1, GTS_Int + 2, GTS_Int + 3};
    return constant(Types[V.size()], std::vector<uint32_t>(V.begin(), V.end()));
  }
  SymbolId uints(std::vector<uint32_t> V) { return constant(GTS_Uint + uint32_t(V.size()) - 1, V); }
  // With Type 0 the type follows from the count, so three floats give GTS_Float + 2; pass Type
  // when the count alone does not settle it.
  SymbolId floats(std::vector<float> V, uint32_t Type = 0) {
    std::vector<uint32_t> W;
    for (float F : V)
      W.push_back(f(F));
    return constant(Type ? Type : GTS_Float + uint32_t(V.size()) - 1, W);
  }
  ParseTreeNode *node(ParseNodeKind Kind, std::vector<SymbolId> Operands) {
    ParseTreeNode *Node = ASTCreateNode(&Context, Kind, nullptr);
    for (SymbolId Id : Operands) {
      ParseTreeNode *Leaf = ASTCreateNode(&Context, PNK_Leaf, nullptr);
      Leaf->symbolId = Id;
      EXPECT_TRUE(ASTAddChild(Log.get(), Node, Leaf));
    }
    return Node;
  }
  // R must already have a value. constantSize is in bytes, so 12 yields three words.
  static std::vector<uint32_t> words(const FullySpecifiedType *R) {
    std::vector<uint32_t> W(R->constantSize / 4);
    std::memcpy(W.data(), R->constantValue, R->constantSize);
    return W;
  }
  static std::vector<float> floatsOf(const FullySpecifiedType *R) {
    std::vector<float> V(R->constantSize / 4);
    std::memcpy(V.data(), R->constantValue, R->constantSize);
    return V;
  }
  // Counts stored messages of every kind, errors included.
  uint32_t warnings() const { return Log->stored; }
  std::string messages() const {
    std::string All;
    for (uint32_t I = 0; I < Log->stored; ++I)
      All += InfoLogGetMessage(Log.get(), I)->text.text;
    return All;
  }
  // The test for an empty log keeps Log->stored - 1 from wrapping round to a huge index.
  std::string lastMessage() const {
    return Log->stored ? InfoLogGetMessage(Log.get(), Log->stored - 1)->text.text : "";
  }

  GLSLCompilerData Data;
  std::unique_ptr<GLSLInfoLog> Log;
  SymbolTable *Program = nullptr;
  ParseContext Context = {};
  int Made = 0;
};

} // namespace pxc
