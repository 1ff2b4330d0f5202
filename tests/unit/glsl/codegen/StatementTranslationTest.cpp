// Statements, function definitions and the finished module of the code
// generator, on trees made by hand.
#include "TranslatorFixture.h"

#include "glsl/codegen/ControlFlowScope.h"
#include "glsl/codegen/ModuleMetadata.h"
#include "glsl/codegen/SymbolKeys.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace llvm;
using namespace pxc;

namespace {

// Trees are built by hand with node and mainDefinition, walked by translateStatement and closed by
// finishModule. The tests then compare main's printed text, the module's metadata and the flags
// gathered on the way. Those that must change something between these steps make the calls
// themselves instead of using translate.
class StatementTranslation : public TranslatorFixture {
protected:
  // Translates a program root holding Children and finishes the module.
  AST_Translator &translate(uint32_t Stage, std::vector<ParseTreeNode *> Children) {
    // The children are arguments, so they are built before this translator exists.
    AST_Translator &T = translatorFor(Stage);
    // After a failure finishModule is not run, so callers should check hasError before they read
    // anything it writes, such as named metadata.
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
    // The tree holds no return statement, so this one is the implicit return at the end of main.
    EXPECT_EQ(T.mainReturns.size(), 1u);
    const MDNode *Stage0 = M->getNamedMetadata("glsl.shader_type")->getOperand(0);
    EXPECT_EQ(cast<MDString>(Stage0->getOperand(0))->getString(), shaderStageName(Stage));
    EXPECT_NE(M->getNamedMetadata("ModRef.NoAddressSpaceCast"), nullptr);
    // The lookup is by exact name, so the spelling has to stay as it is.
    EXPECT_NE(M->getNamedMetadata("ModRef.NoFunctionRetruningPtr"), nullptr);
    EXPECT_EQ(Result.shaderType, Stage);
    EXPECT_EQ(Result.symbolTable, Program);
    EXPECT_EQ(Result.barrierCount, 0u);
    EXPECT_EQ(Result.translation, Translation.get());
    ASSERT_EQ(T.programInfo, &Translation->programInfo);
    // A 4x4 matrix has 16 components, and 0xFFFF is one bit for each.
    EXPECT_EQ(T.programInfo->componentMasks[ty::Mat4x4], 0xFFFFu);
    printedModule();
  }
}

TEST_F(StatementTranslation, ForeverLoopLeftByBreak) {
  // for (;;) { break; }
  ParseTreeNode *Loop =
      node(PNK_For, {nullptr, nullptr, nullptr, node(PNK_StatementList, {node(PNK_Break)})});
  // In the For node the body is the fourth child, and the three null slots before it are the
  // absent header parts. With no condition, the condition block branches straight to the body.
  translate(2, {mainDefinition({Loop})});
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
  // The tests with loops see this bit, while the one with only blocks, return and discard gets
  // 0x1040, which lacks it.
  EXPECT_TRUE(Flags.pipelineFlags & 0x10);
  // Every scope opened for the loop and its blocks must have been closed again.
  EXPECT_TRUE(Translator->scopeStack.empty());
}

TEST_F(StatementTranslation, BlocksReturnAndDiscard) {
  // A nameless block's node at the root is passed over; in main:
  // { { } { discard; } } return; discard;
  ParseTreeNode *Nested = node(
      PNK_StatementList, {node(PNK_StatementList), node(PNK_StatementList, {node(PNK_Discard)})});
  // The null child between the return and the discard stands for an empty statement and is passed
  // over. The discard after the return still has to be translated, into a block nothing reaches.
  ParseTreeNode *Main = mainDefinition({Nested, node(PNK_Return), nullptr, node(PNK_Discard)});
  AST_Translator &T = translate(1, {node(PNK_StatementList), Main});
  ASSERT_FALSE(T.hasError);
  // Every fragment shader keeps the blend constant alive.
  EXPECT_EQ(printedMain(),
            "; Function Attrs: noinline\n"
            "define void @glsl_main() #0 {\n"
            "  call void @\"VEM::AnchorPtr\"(<4 x float> addrspace(10)* @_I9v08000001)\n"
            "  call void @\"_Z12VEM::Discard\"()\n"
            "  ret void\n\n"
            "1:                                                ; No predecessors!\n"
            "  call void @\"_Z12VEM::Discard\"()\n"
            "  ret void\n"
            "}\n");
  // The explicit return and the implicit one after the unreachable code.
  ASSERT_EQ(T.mainReturns.size(), 2u);
  // Returns are recorded in the order they are met, so the explicit one comes first and sits in
  // the entry block.
  EXPECT_EQ(T.mainReturns[0]->getParent(), &Flags.mainFunction->front());
  EXPECT_EQ(Flags.pipelineFlags, 0x1040u);
  EXPECT_TRUE(M->getFunction("_Z12VEM::Discard")->hasFnAttribute(Attribute::NoUnwind));
}

TEST_F(StatementTranslation, LoopShapesWithoutConditions) {
  // for (;;) { continue; }  do { break; } while (<none>);
  ParseTreeNode *For =
      node(PNK_For, {nullptr, nullptr, nullptr, node(PNK_StatementList, {node(PNK_Continue)})});
  // The DoWhile node holds its condition first and its body second, unlike For, whose body is
  // last.
  ParseTreeNode *Do = node(PNK_DoWhile, {nullptr, node(PNK_StatementList, {node(PNK_Break)})});
  translate(2, {mainDefinition({For, Do})});
  // In the for loop, continue goes from block 2 to the increment 3, and block 8 takes what follows
  // it. Exit 4 has no predecessor, yet the do loop is still built from there: body 5 breaks to
  // exit 7, and block 9 leads to the condition 6. A missing condition means different things in
  // the two: block 1 always enters the for body, while block 6 leaves the do loop.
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
  // The function is defined in the tree but main has no call to it. No error may be raised, and
  // not even a declaration may remain, which is why the module's function count must be one.
  ParseTreeNode *Unused = node(PNK_FunctionDefinition, {node(PNK_Return)}, function("f", 0));
  AST_Translator &T = translate(2, {Unused, mainDefinition({})});
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(M->getFunction("f"), nullptr);
  EXPECT_EQ(M->size(), 1u);
}

// Each row builds a tree with one fault and expects hasError together with a logged internal
// error. The trees are walked directly and finishModule is not called.
TEST_F(StatementTranslation, FaultsOfTheTreeFailTheTranslation) {
  struct Row {
    const char *what;
    // Takes the fixture because the nodes and symbols are made through it, and runs only once the
    // row's translator is in place.
    std::function<std::vector<ParseTreeNode *>(StatementTranslation &)> program;
    // main was translated, so its blocks are closed (else the driver drops
    // the module before anything reads it).
    bool mainTranslated;
  };
  const Row Rows[] = {
      {"a definition inside main",
       [](StatementTranslation &F) {
         // The inner definition has a valid symbol, so its place inside main is the only fault.
         ParseTreeNode *Inner = F.node(PNK_FunctionDefinition, {}, F.function("g"));
         return std::vector<ParseTreeNode *>{F.mainDefinition({Inner})};
       },
       true},
      {"main's id resolves to nothing",
       [](StatementTranslation &F) {
         ParseTreeNode *Main = F.mainDefinition({});
         // Overwrites the id of an otherwise good main, so that the lookup is what fails.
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
         // The leaf is made without a symbol id, so the declaration has nothing to declare.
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
    // At least one rather than exactly one, since a single fault may be reported at more than one
    // level.
    EXPECT_GE(Log.internalErrors, 1u) << R.what;
    if (R.mainTranslated)
      printedModule();
  }
}

TEST_F(StatementTranslation, ProgramWithoutTreeStillReturnsFromMain) {
  AST_Translator &T = translatorFor(4);
  // With no tree walked, finishModule itself has to end main's entry block. It must also record
  // that return, or mainReturns would be empty.
  T.finishModule();
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(T.mainReturns.size(), 1u);
  EXPECT_NE(printedModule().find("ret void"), std::string::npos);
}

TEST_F(StatementTranslation, ModuleFactsOfTheState) {
  // The profile and the sizes are read from the state during translation, so they are set before
  // translate. Profile 1 is the one written as GLSL_ES.
  Data.languageProfile = 1;
  // Whether a size was declared is kept apart from its value, and the metadata needs all three
  // declared.
  Data.state->localSizeDeclared[0] = Data.state->localSizeDeclared[1] = 1;
  Data.state->localSizeDeclared[2] = 1;
  Data.state->localSize[0] = 16;
  Data.state->localSize[1] = 2;
  Data.state->localSize[2] = 1;
  translate(2, {mainDefinition({})});
  // The sizes are stored as decimal strings, not integer constants, so a reader has to parse them.
  const MDNode *Size = M->getNamedMetadata("GLSL.API.work_group_size")->getOperand(0);
  ASSERT_EQ(Size->getNumOperands(), 3u);
  EXPECT_EQ(cast<MDString>(Size->getOperand(0))->getString(), "16");
  const MDNode *Language = M->getNamedMetadata("glsl.language")->getOperand(0);
  EXPECT_EQ(cast<MDString>(Language->getOperand(0))->getString(), "GLSL_ES");
  // Nothing here sets SMF_SamplerIndexPropagation, the flag under which the offsets are written in
  // a later test.
  EXPECT_EQ(M->getNamedMetadata("glsl.TextureOffsets"), nullptr);

  // Two of three sizes declared: no node.
  Data.state->localSizeDeclared[2] = 0;
  // localSize still holds 16, 2 and 1, so only the cleared flag can make the node disappear. The
  // check also relies on this translation having a module of its own, without the node written
  // above.
  translate(2, {mainDefinition({})});
  EXPECT_EQ(M->getNamedMetadata("GLSL.API.work_group_size"), nullptr);
}

TEST_F(StatementTranslation, FinishingOrdersGlobalsAndDropsMainsPrologueMarks) {
  AST_Translator &T = translatorFor(0);
  Type *I32 = T.builder.getInt32Ty();
  // The constructor inserts the global into M, which then owns it, so the bare new leaks nothing.
  auto Global = [&](const char *Name, unsigned Space) {
    return new GlobalVariable(*M, I32, false, GlobalValue::ExternalLinkage, nullptr, Name, nullptr,
                              GlobalValue::NotThreadLocal, Space);
  };
  // Created in the space order 2, 0, 2, 1. After finishing, the order is by address space, with
  // globals of the same space left in creation order, so first2 stays ahead of second2.
  Global("first2", 2);
  Global("only0", 0);
  Global("second2", 2);
  Global("space1", 1);

  GLSLIRBuilder &B = T.builder;
  // Puts a prologue mark on an instruction, and a precedence only when one is given, so that
  // finishing is tried on both forms. The instruction is returned so the call can wrap its
  // creation.
  auto Mark = [&](Instruction *I, const char *Precedence) {
    I->setMetadata("prologue", MDNode::get(Ctx, {}));
    if (Precedence)
      I->setMetadata("precedence", MDNode::get(Ctx, {MDString::get(Ctx, Precedence)}));
    return I;
  };
  // The two allocas carry no mark and must not end the prologue: the marked load and store behind
  // them still lose theirs.
  AllocaInst *A = B.CreateAlloca(I32, nullptr, "a");
  B.CreateAlloca(I32, nullptr, "b");
  Instruction *Load = Mark(B.CreateLoad(I32, A, "early"), "1");
  Instruction *Store = Mark(B.CreateStore(Load, A), nullptr);
  // The first unmarked instruction other than an alloca. It ends the prologue, so the marked store
  // after it keeps both its marks.
  Value *Sum = B.CreateAdd(Load, B.getInt32(1), "sum");
  Instruction *Late = Mark(B.CreateStore(Sum, A), "2");
  T.finishModule();

  std::vector<std::string> Order;
  for (const GlobalVariable &G : M->globals())
    Order.push_back(G.getName().str());
  EXPECT_EQ(Order, (std::vector<std::string>{"only0", "space1", "first2", "second2"}));
  for (Instruction *I : {Load, Store}) {
    EXPECT_EQ(I->getMetadata("prologue"), nullptr);
    EXPECT_EQ(I->getMetadata("precedence"), nullptr);
  }
  EXPECT_NE(Late->getMetadata("prologue"), nullptr);
  EXPECT_NE(Late->getMetadata("precedence"), nullptr);
  printedModule();
}

TEST_F(StatementTranslation, InvariantOutputsInlineWhatComputesThem) {
  // An invariant output in space 13 and a plain one, each stored from a
  // call: the invariant one's callee becomes alwaysinline unless it is
  // noinline.
  FullySpecifiedType Invariant, Plain;
  ASTInitFullySpecifiedType(&Invariant);
  ASTInitFullySpecifiedType(&Plain);
  Invariant.type.auxiliaryQualifiers = 1;
  AST_Translator &T = translatorFor(0);
  GLSLIRBuilder &B = T.builder;
  Type *F32 = B.getFloatTy();
  FunctionType *Fn = FunctionType::get(F32, {F32}, false);
  auto Callee = [&](const char *Name) {
    return Function::Create(Fn, GlobalValue::PrivateLinkage, Name, *M);
  };
  Function *Computes = Callee("computes"), *Kept = Callee("kept"), *Other = Callee("other");
  Kept->addFnAttr(Attribute::NoInline);
  // Ties a global to its qualifiers: the record is filed under the symbol key, and the global's
  // name is that key with a prefix. The record points at the caller's local type, which must
  // therefore live until finishModule has run.
  auto Output = [&](uint32_t Id, FullySpecifiedType &Record) {
    std::string Key = makeSymbolKey(Id, false, false);
    T.symbolInfo->addVariableRecord(Key)->symbol = &Record;
    return new GlobalVariable(*M, F32, false, GlobalValue::ExternalLinkage, nullptr, prefixI9(Key),
                              nullptr, GlobalValue::NotThreadLocal, 13);
  };
  GlobalVariable *Position = Output(7, Invariant);
  GlobalVariable *Colour = Output(8, Plain);
  // Kept's result feeds Computes, so both lie behind the invariant store. Kept must not gain
  // alwaysinline, because LLVM does not allow it together with noinline on one function.
  Value *Inner = B.CreateCall(Kept, {ConstantFP::get(F32, 1.0)});
  B.CreateStore(B.CreateCall(Computes, {Inner}), Position);
  // Other feeds only the plain output, so it shows that a store to space 13 is not enough without
  // the invariant qualifier.
  B.CreateStore(B.CreateCall(Other, {ConstantFP::get(F32, 2.0)}), Colour);
  T.finishModule();
  EXPECT_TRUE(Computes->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_FALSE(Kept->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_FALSE(Other->hasFnAttribute(Attribute::AlwaysInline));
}

TEST_F(StatementTranslation, TextureOffsetsWhenTheModuleAsksForSamplerIndices) {
  // The driver words are unsigned, so -8 is held as 0xFFFFFFF8. The metadata must give the signed
  // value back, which is why it is read with getSExtValue.
  Data.driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MIN] = uint32_t(-8);
  Data.driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MAX] = 7;
  AST_Translator &T = translatorFor(1);
  // The flag has to be set after the translator is made and before the module is finished, a gap
  // the translate helper does not offer.
  Flags.factFlags |= SMF_SamplerIndexPropagation;
  T.translateStatement(node(PNK_TranslationUnit, {mainDefinition({})}));
  T.finishModule();
  const MDNode *Offsets = M->getNamedMetadata("glsl.TextureOffsets")->getOperand(0);
  // The minimum is operand 0 and the maximum operand 1.
  ASSERT_EQ(Offsets->getNumOperands(), 2u);
  EXPECT_EQ(mdconst::extract<ConstantInt>(Offsets->getOperand(0))->getSExtValue(), -8);
  EXPECT_EQ(mdconst::extract<ConstantInt>(Offsets->getOperand(1))->getSExtValue(), 7);
}

} // namespace
