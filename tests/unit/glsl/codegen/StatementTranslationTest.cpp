// Statements, function definitions and the finished module of the code
// generator, on trees made by hand.
#include "TranslatorFixture.h"

#include "glsl/codegen/ControlFlowScope.h"
#include "glsl/codegen/ModuleMetadata.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace llvm;
using namespace pxc;

namespace {

class StatementTranslation : public TranslatorFixture {
protected:
  // Translates a program root holding Children and finishes the module.
  AST_Translator &translate(uint32_t Stage, std::vector<ParseTreeNode *> Children) {
    AST_Translator &T = translatorFor(Stage);
    T.translateStatement(node(PNK_TranslationUnit, Children));
    if (!T.hasError)
      T.finishModule();
    return T;
  }
};

TEST_F(StatementTranslation, EmptyMainOfEveryStage) {
  for (uint32_t Stage = 0; Stage < 6; ++Stage) {
    AST_Translator &T = translate(Stage, {mainDefinition({})});
    ASSERT_FALSE(T.hasError) << Stage;
    EXPECT_EQ(Log.internalErrors, 0u);
    Function *Main = M->getFunction("glsl_main");
    ASSERT_EQ(Main, Flags.mainFunction);
    EXPECT_TRUE(Main->getFunctionType()->getReturnType()->isVoidTy());
    EXPECT_EQ(Main->arg_size(), 0u);
    EXPECT_TRUE(Main->hasFnAttribute(Attribute::NoInline));
    EXPECT_EQ(T.mainReturns.size(), 1u);
    const MDNode *Stage0 = M->getNamedMetadata("glsl.shader_type")->getOperand(0);
    EXPECT_EQ(cast<MDString>(Stage0->getOperand(0))->getString(), shaderStageName(Stage));
    EXPECT_NE(M->getNamedMetadata("ModRef.NoAddressSpaceCast"), nullptr);
    EXPECT_NE(M->getNamedMetadata("ModRef.NoFunctionRetruningPtr"), nullptr);
    EXPECT_EQ(Result.shaderType, Stage);
    EXPECT_EQ(Result.symbolTable, Program);
    EXPECT_EQ(Result.barrierCount, 0u);
    EXPECT_EQ(Result.translation, Translation.get());
    ASSERT_EQ(T.programInfo, &Translation->programInfo);
    EXPECT_EQ(T.programInfo->componentMasks[ty::Mat4x4], 0xFFFFu);
    printedModule();
  }
}

TEST_F(StatementTranslation, ForeverLoopLeftByBreak) {
  // for (;;) { break; }
  ParseTreeNode *Loop =
      node(PNK_For, {nullptr, nullptr, nullptr, node(PNK_StatementList, {node(PNK_Break)})});
  translate(0, {mainDefinition({Loop})});
  // entry -> condition -> body; break -> exit; the fresh block after the
  // break closes the body with the branch to the increment.
  EXPECT_EQ(printedMain(), "; Function Attrs: noinline\n"
                           "define void @glsl_main() #0 {\n"
                           "  br label %1\n\n"
                           "1:                                                ; preds = %3, %0\n"
                           "  br label %2\n\n"
                           "2:                                                ; preds = %1\n"
                           "  br label %4\n\n"
                           "3:                                                ; preds = %5\n"
                           "  br label %1\n\n"
                           "4:                                                ; preds = %2\n"
                           "  ret void\n\n"
                           "5:                                                ; No predecessors!\n"
                           "  br label %3\n"
                           "}\n");
  EXPECT_TRUE(Flags.pipelineFlags & 0x10);
  EXPECT_TRUE(Translator->scopeStack.empty());
}

TEST_F(StatementTranslation, BlocksReturnAndDiscard) {
  // A nameless block's node at the root is passed over; in main:
  // { { } { discard; } } return; discard;
  ParseTreeNode *Nested = node(
      PNK_StatementList, {node(PNK_StatementList), node(PNK_StatementList, {node(PNK_Discard)})});
  ParseTreeNode *Main = mainDefinition({Nested, node(PNK_Return), nullptr, node(PNK_Discard)});
  AST_Translator &T = translate(1, {node(PNK_StatementList), Main});
  ASSERT_FALSE(T.hasError);
  EXPECT_EQ(printedMain(), "; Function Attrs: noinline\n"
                           "define void @glsl_main() #0 {\n"
                           "  call void @\"_Z12VEM::Discard\"()\n"
                           "  ret void\n\n"
                           "1:                                                ; No predecessors!\n"
                           "  call void @\"_Z12VEM::Discard\"()\n"
                           "  ret void\n"
                           "}\n");
  // The explicit return and the implicit one after the unreachable code.
  ASSERT_EQ(T.mainReturns.size(), 2u);
  EXPECT_EQ(T.mainReturns[0]->getParent(), &Flags.mainFunction->front());
  EXPECT_EQ(Flags.pipelineFlags, 0x1040u);
  EXPECT_TRUE(M->getFunction("_Z12VEM::Discard")->hasFnAttribute(Attribute::NoUnwind));
}

TEST_F(StatementTranslation, LoopShapesWithoutConditions) {
  // for (;;) { continue; }  do { break; } while (<none>);
  ParseTreeNode *For =
      node(PNK_For, {nullptr, nullptr, nullptr, node(PNK_StatementList, {node(PNK_Continue)})});
  ParseTreeNode *Do = node(PNK_DoWhile, {nullptr, node(PNK_StatementList, {node(PNK_Break)})});
  translate(0, {mainDefinition({For, Do})});
  EXPECT_EQ(printedMain(), "; Function Attrs: noinline\n"
                           "define void @glsl_main() #0 {\n"
                           "  br label %1\n\n"
                           "1:                                                ; preds = %3, %0\n"
                           "  br label %2\n\n"
                           "2:                                                ; preds = %1\n"
                           "  br label %3\n\n"
                           "3:                                                ; preds = %8, %2\n"
                           "  br label %1\n\n"
                           "4:                                                ; No predecessors!\n"
                           "  br label %5\n\n"
                           "5:                                                ; preds = %4\n"
                           "  br label %7\n\n"
                           "6:                                                ; preds = %9\n"
                           "  br label %7\n\n"
                           "7:                                                ; preds = %6, %5\n"
                           "  ret void\n\n"
                           "8:                                                ; No predecessors!\n"
                           "  br label %3\n\n"
                           "9:                                                ; No predecessors!\n"
                           "  br label %6\n"
                           "}\n");
  EXPECT_EQ(Flags.pipelineFlags, 0x10u);
}

TEST_F(StatementTranslation, FunctionsMainNeverReachesAreNotTranslated) {
  ParseTreeNode *Unused = node(PNK_FunctionDefinition, {node(PNK_Return)}, function("f", 0));
  AST_Translator &T = translate(2, {Unused, mainDefinition({})});
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(M->getFunction("f"), nullptr);
  EXPECT_EQ(M->size(), 1u);
}

TEST_F(StatementTranslation, FaultsOfTheTreeFailTheTranslation) {
  struct Row {
    const char *what;
    std::function<std::vector<ParseTreeNode *>(StatementTranslation &)> program;
    // main was translated, so its blocks are closed (else the driver drops
    // the module before anything reads it).
    bool mainTranslated;
  };
  const Row Rows[] = {
      {"a definition inside main",
       [](StatementTranslation &F) {
         ParseTreeNode *Inner = F.node(PNK_FunctionDefinition, {}, F.function("g"));
         return std::vector<ParseTreeNode *>{F.mainDefinition({Inner})};
       },
       true},
      {"main's id resolves to nothing",
       [](StatementTranslation &F) {
         ParseTreeNode *Main = F.mainDefinition({});
         Main->symbolId = 0x3FFFFFF;
         return std::vector<ParseTreeNode *>{Main};
       },
       false},
      {"a definition's id resolves to nothing",
       [](StatementTranslation &F) {
         return std::vector<ParseTreeNode *>{F.node(PNK_FunctionDefinition, {}, 0x3FFFFFE),
                                             F.mainDefinition({})};
       },
       true},
      {"a declarator's id resolves to nothing",
       [](StatementTranslation &F) {
         return std::vector<ParseTreeNode *>{F.node(PNK_Declaration, {F.node(PNK_Leaf)}),
                                             F.mainDefinition({})};
       },
       true},
  };
  for (const Row &R : Rows) {
    Log.internalErrors = 0;
    AST_Translator &T = translatorFor(0);
    T.translateStatement(node(PNK_TranslationUnit, R.program(*this)));
    EXPECT_TRUE(T.hasError) << R.what;
    EXPECT_GE(Log.internalErrors, 1u) << R.what;
    if (R.mainTranslated)
      printedModule();
  }
}

TEST_F(StatementTranslation, ProgramWithoutTreeStillReturnsFromMain) {
  AST_Translator &T = translatorFor(4);
  T.finishModule();
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(T.mainReturns.size(), 1u);
  EXPECT_NE(printedModule().find("ret void"), std::string::npos);
}

TEST_F(StatementTranslation, ModuleFactsOfTheState) {
  Data.languageProfile = 1;
  Data.state->localSizeDeclared[0] = Data.state->localSizeDeclared[1] = 1;
  Data.state->localSizeDeclared[2] = 1;
  Data.state->localSize[0] = 16;
  Data.state->localSize[1] = 2;
  Data.state->localSize[2] = 1;
  translate(2, {mainDefinition({})});
  const MDNode *Size = M->getNamedMetadata("GLSL.API.work_group_size")->getOperand(0);
  ASSERT_EQ(Size->getNumOperands(), 3u);
  EXPECT_EQ(cast<MDString>(Size->getOperand(0))->getString(), "16");
  const MDNode *Language = M->getNamedMetadata("glsl.language")->getOperand(0);
  EXPECT_EQ(cast<MDString>(Language->getOperand(0))->getString(), "GLSL_ES");
  EXPECT_EQ(M->getNamedMetadata("glsl.TextureOffsets"), nullptr);

  // Two of three sizes declared: no node.
  Data.state->localSizeDeclared[2] = 0;
  translate(2, {mainDefinition({})});
  EXPECT_EQ(M->getNamedMetadata("GLSL.API.work_group_size"), nullptr);
}

} // namespace
