// A code generator of one stage over a program table and trees made by
// hand: symbols, statement nodes, a main definition, and the printed IR.
#pragma once

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/StageTranslators.h"

#include "builtins/core/BuiltinVariableTables.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pxc {

class TranslatorFixture : public ::testing::Test {
public:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    InfoLogInit(&Log);
    Data.state->infoLog = &Log;
    Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
    ASSERT_NE(Program, nullptr);
    Context.compilerData = &Data;
    Context.log = &Log;
    Context.programTable = Program;
  }
  void TearDown() override {
    Translator.reset();
    Translation.reset();
    M.reset();
    FreeParseTreeNodes(&Context);
    SymTabListRemove(Data.state->tables, Program);
    SymTabDestroy(Program);
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    GLSLShutDownCompiler(&Data);
  }

  // The code generator of the stage, over a fresh module "glsl".
  AST_Translator &translatorFor(uint32_t Stage) {
    Context.stage = Stage;
    M = std::make_unique<llvm::Module>("glsl", Ctx);
    Translation = std::make_unique<GLSLTranslationResult>(Data.state);
    Translation->symbolInfo = std::make_unique<TranslatedSymbolInfo>(
        Data.state, Program, &Translation->programInfo, Stage,
        getStageBuiltinIntrinsics(static_cast<GLSLShaderType>(Stage)));
    Flags = ShaderModuleFlags();
    Result = GLSLModuleResult();
    Translator.reset(createStageTranslator(Stage, Data.state, &Context, Program, Translation.get(),
                                           &Result, nullptr, *M, &Flags));
    return *Translator;
  }

  ParseTreeNode *node(ParseNodeKind Kind, std::vector<ParseTreeNode *> Children = {},
                      SymbolId Id = 0) {
    ParseTreeNode *Node = ASTCreateNode(&Context, Kind, nullptr);
    Node->symbolId = Id;
    for (ParseTreeNode *Child : Children)
      EXPECT_TRUE(ASTAddChild(&Log, Node, Child));
    return Node;
  }

  // A function symbol that main reaches VisitCount times.
  SymbolId function(const char *Name, uint32_t VisitCount = 1) {
    FunctionRecord Record = {};
    Record.kind = SK_Function;
    Record.visitCount = VisitCount;
    SymbolId Id = 0;
    EXPECT_TRUE(SymTabEnsureCapacity(Program));
    EXPECT_TRUE(
        AddSymbolRecordCopy(&Log, Program, Name, &Record, sizeof(Record), SK_Function, &Id));
    return Id;
  }

  // The definition of main with the statements as its body; recorded as
  // the program's entry point (each under a name of its own, so that one
  // test can translate several programs).
  ParseTreeNode *mainDefinition(std::vector<ParseTreeNode *> Body) {
    std::string Name = "main" + std::to_string(++MainsMade);
    ParseTreeNode *Definition = node(PNK_FunctionDefinition, Body, function(Name.c_str()));
    Context.entryDefinition = Definition;
    return Definition;
  }

  // The module as text; fails the test when it does not verify.
  std::string printedModule() {
    std::string Text, Problems;
    llvm::raw_string_ostream OS(Text), ProblemStream(Problems);
    EXPECT_FALSE(llvm::verifyModule(*M, &ProblemStream)) << ProblemStream.str();
    M->print(OS, nullptr);
    return OS.str();
  }
  // glsl_main's body as text.
  std::string printedMain() {
    std::string Text, Problems;
    llvm::raw_string_ostream OS(Text), ProblemStream(Problems);
    EXPECT_FALSE(llvm::verifyModule(*M, &ProblemStream)) << ProblemStream.str();
    Flags.mainFunction->print(OS);
    return OS.str();
  }

  GLSLCompilerData Data;
  GLSLInfoLog Log;
  SymbolTable *Program = nullptr;
  ParseContext Context = {};
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<GLSLTranslationResult> Translation;
  GLSLModuleResult Result = {};
  ShaderModuleFlags Flags;
  std::unique_ptr<AST_Translator> Translator;
  int MainsMade = 0;
};

} // namespace pxc
