// The stage classes: their trivial bodies, the per-vertex outputs a
// tessellation control shader notes, and the list of operations whose
// bodies are still to be written (rows leave it as bodies land).
#include "TranslatorFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"

#include <gtest/gtest.h>

#include <functional>

using namespace llvm;
using namespace pxc;

namespace {

// Each test asks translatorFor for a stage's translator, calls operations on it directly and then
// reads what they left behind: hasError on the translator, the count in Log.internalErrors, the
// module M and the entry block of Flags.mainFunction. A test is done with one translator before it
// asks for the next.
class StageOperations : public TranslatorFixture {};

// Bit n stands for shader type n, so the loop below can test a row with 1u << Stage. Geometry and
// tessellation share one class and therefore one bit; shader type 3 represents them.
enum Stages : unsigned {
  VertexStage = 1,
  FragmentStage = 2,
  ComputeStage = 4,
  GeometryTessStage = 8,
  EveryStage = 15,
};

// The stage classes by a shader type of each.
const uint32_t StageTypes[] = {0, 1, 2, 3};

// A failing operation must set hasError and log exactly one internal error. An empty one must
// leave no error, no new global or function, and no instruction in main. A stage named in neither
// mask is skipped, so its behaviour is not checked here.
TEST_F(StageOperations, PendingOperationsFailOrDoNothing) {
  struct Row {
    const char *operation;
    unsigned failsIn; // stages where the operation fails the translation
    unsigned emptyIn; // stages where it does nothing yet
    // Makes the call and checks its return value, which differs by operation; the effects common
    // to the rows are checked in the loop.
    std::function<void(AST_Translator &, Module &)> call;
  };
  // Several rows capture this record by reference, so it has to outlive the loop that runs them.
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  const Row Rows[] = {
      {"translateNode", EveryStage, 0,
       [](AST_Translator &T, Module &) { EXPECT_EQ(T.translateNode(nullptr, 0), nullptr); }},
      {"translateGlobalSymbol", EveryStage, 0,
       [](AST_Translator &T, Module &) { EXPECT_EQ(T.translateGlobalSymbol(1, true), nullptr); }},
      {"translateRValue", EveryStage, 0,
       [](AST_Translator &T, Module &) { EXPECT_EQ(T.translateRValue(nullptr, false), nullptr); }},
      // A record of no type (specifier 0) has no LLVM type.
      {"translateTypeRecord", EveryStage, 0,
       [&](AST_Translator &T, Module &) {
         EXPECT_EQ(T.translateTypeRecord(Record, 0, nullptr), nullptr);
       }},
      {"declareContainerSymbol", EveryStage, 0,
       [&](AST_Translator &T, Module &) {
         EXPECT_EQ(T.declareContainerSymbol(1, Record), nullptr);
       }},
      {"translateArrayedVariable", GeometryTessStage, 0,
       [&](AST_Translator &T, Module &) {
         EXPECT_EQ(T.translateArrayedVariable(1, &Record, true), nullptr);
       }},
      {"storeStageVariable", GeometryTessStage, 0,
       [](AST_Translator &T, Module &) {
         EXPECT_EQ(T.storeStageVariable(18, nullptr, nullptr), nullptr);
       }},
      {"translateArrayedAccess", GeometryTessStage, 0,
       [&](AST_Translator &T, Module &) {
         EXPECT_EQ(T.translateArrayedAccess(&Record, true, true, nullptr, nullptr), nullptr);
       }},
      {"emitStageBuiltins", 0, GeometryTessStage,
       [](AST_Translator &T, Module &) { T.emitStageBuiltins(); }},
      {"finishFunctionBody", 0, FragmentStage,
       [](AST_Translator &T, Module &) { T.finishFunctionBody(); }},
      {"finishTranslation", 0, VertexStage | GeometryTessStage,
       [](AST_Translator &T, Module &) { T.finishTranslation(); }},
      {"beginMainBody", 0, GeometryTessStage,
       [](AST_Translator &T, Module &) { T.beginMainBody(); }},
      {"printStageMaps", 0, GeometryTessStage,
       [](AST_Translator &T, Module &) {
         // OS writes into Text, and OS.str() flushes before handing it back.
         std::string Text;
         raw_string_ostream OS(Text);
         T.printStageMaps(OS);
         EXPECT_TRUE(OS.str().empty());
       }},
      {"translateStageBuiltinCall", 0, GeometryTessStage,
       [](AST_Translator &T, Module &) { EXPECT_EQ(T.translateStageBuiltinCall(1, {}), nullptr); }},
  };
  for (const Row &R : Rows)
    for (unsigned Stage = 0; Stage < 4; ++Stage) {
      // Stage 3 gives 8, which is GeometryTessStage. A row marked VertexStage | GeometryTessStage
      // is 9, so it runs for stages 0 and 3 and is skipped for 1 and 2.
      unsigned Bit = 1u << Stage;
      if (!((R.failsIn | R.emptyIn) & Bit))
        continue;
      // The count carries over from one run to the next, and the check below wants exactly 0 or 1.
      Log.internalErrors = 0;
      AST_Translator &T = translatorFor(StageTypes[Stage]);
      // Counted after the translator exists, because main is already in the module by then and
      // must not look like the operation's work.
      size_t Globals = M->global_size(), Functions = M->size();
      R.call(T, *M);
      bool Fails = R.failsIn & Bit;
      EXPECT_EQ(bool(T.hasError), Fails) << R.operation << " in stage " << StageTypes[Stage];
      EXPECT_EQ(Log.internalErrors, Fails ? 1u : 0u) << R.operation << " " << StageTypes[Stage];
      if (!Fails) {
        EXPECT_EQ(M->global_size(), Globals) << R.operation;
        EXPECT_EQ(M->size(), Functions) << R.operation;
        // Catches an operation that emits into main without adding a global or a function.
        EXPECT_EQ(Flags.mainFunction->front().size(), 0u) << R.operation;
      }
    }
}

TEST_F(StageOperations, VoidReturnValuesNeedNoStorage) {
  // Every function has a return-value variable; a void one is passed over
  // by the declaration pass without failing.
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = GTS_Void;
  SymbolId Void = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "@returnval_f@fn@", &Record, false, &Void));
  AST_Translator &T = translatorFor(0);
  // A null result alone proves little, since an id that cannot be translated also gives null. The
  // two checks that follow tell the void case from a failure.
  EXPECT_EQ(T.translateGlobalSymbol(Void, true), nullptr);
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
}

TEST_F(StageOperations, TrivialBodies) {
  AST_Translator &Vertex = translatorFor(0);
  // Set to something other than null first, so that the null seen afterwards must come from
  // beginTranslation.
  Vertex.currentFunction = Flags.mainFunction;
  Vertex.beginTranslation(nullptr);
  EXPECT_EQ(Vertex.currentFunction, nullptr);
  // A vertex shader writes no output patch size.
  Vertex.finishTranslation();
  EXPECT_EQ(M->getNamedMetadata("SPV.API.output_patch_size"), nullptr);

  AST_Translator &Fragment = translatorFor(1);
  Fragment.finishTranslation();
  EXPECT_EQ(Fragment.currentFunction, Flags.mainFunction);

  // Compute: every stage operation but the built-ins does nothing or
  // returns null, without failing.
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  AST_Translator &Compute = translatorFor(2);
  // The geometry and tessellation class fails on this call, on storeStageVariable and on
  // translateArrayedAccess; for compute, null is an ordinary answer.
  EXPECT_EQ(Compute.translateArrayedVariable(1, &Record, true), nullptr);
  EXPECT_EQ(Compute.translatePixelLocalVariable(1, &Record, true), nullptr);
  EXPECT_EQ(Compute.storeStageVariable(18, nullptr, nullptr), nullptr);
  EXPECT_EQ(Compute.translateArrayedAccess(&Record, true, false, nullptr, nullptr), nullptr);
  EXPECT_EQ(Compute.translateStageBuiltinCall(7, {}), nullptr);
  Compute.noteArrayedOutput(1, &Record);
  EXPECT_FALSE(Compute.hasError);
}

TEST_F(StageOperations, TessControlNotesOnlyTheOutputsItUses) {
  struct Row {
    uint32_t usage;
    bool noted;
  };
  // Only the assigned and read bits make an output count as used. The written and read-marked bits
  // do not on their own.
  const Row Rows[] = {{0, false},          {UF_Assigned, true},
                      {UF_Read, true},     {UF_Assigned | UF_Read, true},
                      {UF_Written, false}, {UF_ReadMarked, false}};
  // The cast is unchecked, so it relies on shader type 4 being served by this class.
  auto &T = static_cast<GeometryTessASTTranslator &>(translatorFor(4));
  uint32_t Id = 100;
  for (const Row &R : Rows) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.usageFlags = R.usage;
    // The id is raised before use, so the rows get 101 to 106.
    T.noteArrayedOutput(++Id, &Record);
    // Uses count because operator[] would insert the missing entry it is looking for.
    EXPECT_EQ(T.arrayedOutputs.count(Id), R.noted ? 1u : 0u) << R.usage;
  }
  // A noted output is reset to the first element and word.
  T.arrayedOutputs[102] = ArrayedOutputSlot{3, 12};
  // The slot was just set to 3 and 12, so the zeros expected below show that noting an output
  // again overwrites its entry instead of keeping it.
  FullySpecifiedType Used;
  ASTInitFullySpecifiedType(&Used);
  Used.usageFlags = UF_Read;
  T.noteArrayedOutput(102, &Used);
  EXPECT_EQ(T.arrayedOutputs[102].elementIndex, 0u);
  EXPECT_EQ(T.arrayedOutputs[102].wordOffset, 0u);
  EXPECT_FALSE(T.hasError);
}

TEST_F(StageOperations, ConstructionMakesMainAndFillsTheResult) {
  uint8_t Feature = 0x0C; // no-NaNs and no-Infs
  Context.stage = 3;
  M = std::make_unique<Module>("glsl", Ctx);
  Translation = std::make_unique<GLSLTranslationResult>(Data.state);
  // Called directly rather than through translatorFor so that the test can pass its own feature
  // byte.
  Translator.reset(createStageTranslator(3, Data.state, &Context, Program, Translation.get(),
                                         &Result, &Feature, *M, &Flags));
  AST_Translator &T = *Translator;
  EXPECT_EQ(T.noNaNs, 1u);
  EXPECT_EQ(T.noInfs, 1u);
  EXPECT_STREQ(T.name, "AST_Translator");
  EXPECT_EQ(T.shaderType, 3u);
  // The builder already stands in main's entry block, so an operation can emit without placing it
  // first.
  EXPECT_EQ(T.builder.GetInsertBlock(), &Flags.mainFunction->front());
  EXPECT_EQ(Flags.mainFunction->getName(), "glsl_main");
  EXPECT_EQ(T.builder.getInserter().FastMathWord, ~0u);
  // Despite its name this holds flags, not a builder. All seven are expected although the feature
  // byte asks for two.
  FastMathFlags Builder = T.builder.getFastMathFlags();
  EXPECT_TRUE(Builder.allowReassoc() && Builder.noNaNs() && Builder.noInfs() &&
              Builder.noSignedZeros() && Builder.allowReciprocal() && Builder.allowContract() &&
              Builder.approxFunc());
  // Shader types run from 0 to 5, so 6 is the first with no class and yields null.
  EXPECT_EQ(createStageTranslator(6, Data.state, &Context, Program, Translation.get(), &Result,
                                  nullptr, *M, &Flags),
            nullptr);
}

TEST_F(StageOperations, IndirectInputMapListing) {
  auto &T = static_cast<GeometryTessASTTranslator &>(translatorFor(3));
  // The second key is above 9 to show the base: 17 is listed as 11, in hexadecimal. An empty map
  // prints nothing, not even the heading.
  T.indirectInputMap = {{3, 1}, {17, 2}};
  std::string Text;
  raw_string_ostream OS(Text);
  T.printStageMaps(OS);
  EXPECT_EQ(OS.str(),
            "\n===-------------------------------------------------------------------------===\n"
            "                       ... Indirect Input Map ...\n"
            "===-------------------------------------------------------------------------===\n"
            "      3 : 1\n"
            "      11 : 2\n");
}

TEST_F(StageOperations, ForwardedPrimitiveIdWithoutAHardwareRead) {
  // An evaluation shader that declares the primitive-id output but never
  // reads gl_PrimitiveID has no hardware call to replace: the control
  // stage's patch output is stored straight into the output.
  AST_Translator &T = translatorFor(5);
  // No tree is walked here, so the test itself puts the translator in the state of being inside
  // main.
  T.currentFunction = Flags.mainFunction;
  T.inMainFunction = 1;
  ASSERT_NE(T.declareBuiltinVariable(5, 203, 0, 0), 0u);
  // A written gl_Position needs no anchor.
  auto *Position = new GlobalVariable(*M, FixedVectorType::get(Type::getFloatTy(Ctx), 4), false,
                                      GlobalValue::ExternalLinkage, nullptr, "position");
  T.builtinValues[1] = BuiltinValueEntry{Position, nullptr};
  T.emitStageBuiltins();
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
  std::string Text;
  raw_string_ostream OS(Text);
  Flags.mainFunction->print(OS);
  // The load from address space 21 is the patch output being read, and the store must take a
  // computed value, hence the percent sign.
  EXPECT_NE(OS.str().find("load i32, i32 addrspace(21)*"), std::string::npos) << Text;
  EXPECT_NE(OS.str().find("store i32 %"), std::string::npos) << Text;
  EXPECT_EQ(OS.str().find("GetPrimitiveID"), std::string::npos) << Text;
}

} // namespace
