// Compiler built-in variables, image formats, layout conversions and the
// entry-block region of the code generator, on a program table made by
// hand.
#include "TranslatorFixture.h"

#include "glsl/codegen/FunctionTidying.h"
#include "glsl/codegen/ImageFormats.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/ValueConversions.h"

#include "kld_polyvex.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Walks the ids from one below the first row to one above the last and looks up the expected row
// by hand, so the gap from 49 to 54 and both ends are checked as misses. Hits and misses go
// through the same calls.
TEST(ImageFormats, EveryIdFromBelowToAboveTheTable) {
  // The formats with rows; every other id between 35 and 81 has none.
  struct Row {
    // The id is the layout qualifier's format number. The pair beside it is what the lookup must
    // report, for example id 39 gives pixel format 3 in class 5.
    uint32_t id, pixelFormat;
    int32_t formatClass;
  } Rows[] = {
      {36, 2, 0},  {37, 10, 0}, {38, 53, 0}, {39, 3, 5},  {40, 12, 5}, {41, 34, 5}, {42, 54, 5},
      {43, 4, 4},  {44, 14, 4}, {45, 36, 4}, {46, 55, 4}, {47, 11, 0}, {48, 32, 0}, {55, 13, 0},
      {56, 35, 0}, {57, 69, 0}, {58, 77, 0}, {59, 17, 0}, {60, 46, 0}, {61, 27, 0}, {62, 26, 5},
      {63, 18, 5}, {64, 48, 5}, {65, 65, 5}, {66, 73, 5}, {67, 79, 5}, {68, 19, 4}, {69, 50, 4},
      {70, 67, 4}, {71, 75, 4}, {72, 81, 4}, {73, 25, 0}, {74, 47, 0}, {75, 63, 0}, {76, 72, 0},
      {77, 49, 0}, {78, 66, 0}, {79, 74, 0}, {80, 80, 0},
  };
  std::vector<uint32_t> Words;
  for (uint32_t Id = 35; Id <= 81; ++Id) {
    SCOPED_TRACE(Id);
    const Row *Expected = nullptr;
    for (const Row &R : Rows)
      if (R.id == Id)
        Expected = &R;
    // 99 is neither a pixel format nor a class in the table, so a miss that left its outputs
    // untouched would show up. The lookup has to write 0 and IFC_None even when it returns false.
    uint32_t PixelFormat = 99, Pack = 0;
    int32_t FormatClass = 99;
    bool Found = getImageFormatCode(Id, PixelFormat, FormatClass);
    // ASSERT rather than EXPECT, because Expected is dereferenced further down once the id counts
    // as found.
    ASSERT_EQ(Found, Expected != nullptr);
    // The two lookups must agree on which ids exist. A caller that got a pack word can then rely
    // on the pixel format pair being there too.
    EXPECT_EQ(getImagePackFormat(Id, Pack), Found);
    if (!Expected) {
      EXPECT_EQ(PixelFormat, 0u);
      EXPECT_EQ(FormatClass, IFC_None);
      continue;
    }
    EXPECT_EQ(PixelFormat, Expected->pixelFormat);
    EXPECT_EQ(FormatClass, Expected->formatClass);
    // The stand-in's word decodes back to the pair.
    EXPECT_EQ(Pack & 0xFFFF, Expected->pixelFormat);
    // The class sits in the upper half of the word and the pixel format in the lower. For id 39
    // that is 5 above 3, or 0x50003.
    EXPECT_EQ(Pack >> 16, uint32_t(Expected->formatClass));
    Words.push_back(Pack);
  }
  EXPECT_EQ(Words.size(), 39u);
  // std::unique drops equal neighbours and nothing else, so the words are sorted first. Two ids
  // sharing a word would then move the returned end.
  std::sort(Words.begin(), Words.end());
  EXPECT_EQ(std::unique(Words.begin(), Words.end()), Words.end()) << "pack formats are distinct";
  EXPECT_EQ(KLDPolyvexPixToPackFormat(2, 0), KLDPolyvexPixToPackFormat(2, 0));
}

// Transposing swaps the two dimensions and keeps the element type, so a double matrix stays
// double. A square matrix maps to itself, and a type that is no matrix comes back unchanged.
TEST(ValueConversionHelpers, TransposedMatrixShapes) {
  struct Row {
    uint32_t from, to;
  } Rows[] = {{ty::Mat2x3, ty::Mat3x2},
              {ty::Mat4x2, ty::Mat2x4},
              {ty::Mat3x3, ty::Mat3x3},
              {ty::DMat2x4, ty::DMat4x2},
              {ty::Vec4, ty::Vec4}};
  for (Row R : Rows)
    EXPECT_EQ(transposedMatrixType(R.from), R.to) << R.from;
}

// Gives the tests direct access to the program table and to main. The usual order is inMain, then
// requests to the translator, then finishMain, and printing the module last, because until
// finishMain runs the entry block has no terminator.
class ExpressionStorage : public TranslatorFixture {
protected:
  // A new empty program table, so that one test can declare the same
  // built-in for several stages.
  void freshProgram() {
    // The translator goes first so that it does not outlive the table it worked on. The table is
    // taken off the list before it is destroyed, since the list would otherwise hold a dead entry.
    // Symbol ids from the old table mean nothing afterwards.
    Translator.reset();
    SymTabListRemove(Data.state->tables, Program);
    SymTabDestroy(Program);
    Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
    ASSERT_NE(Program, nullptr);
    // Context holds its own pointer to the table. Without this line it would still point at the
    // destroyed one.
    Context.programTable = Program;
  }
  // The cast checks nothing, so Id must belong to the current Program table and to a symbol whose
  // data is a type record.
  FullySpecifiedType *record(SymbolId Id) {
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  }
  // main as the current function with the builder in its entry block.
  AST_Translator &inMain(uint32_t Stage) {
    // The tests translate expressions with no function definition around them, so the current
    // function, the main flag and the insertion point are set by hand. They belong together: code
    // goes to the end of main's entry block.
    AST_Translator &T = translatorFor(Stage);
    T.currentFunction = Flags.mainFunction;
    T.inMainFunction = 1;
    T.builder.SetInsertPoint(&Flags.mainFunction->getEntryBlock());
    return T;
  }
  // Call it once, after the last instruction of the test. The return has to exist before the block
  // is ordered, and a second call would add another terminator.
  void finishMain(AST_Translator &T) {
    T.builder.CreateRetVoid();
    orderEntryBlock(Flags.mainFunction->getEntryBlock());
  }
  // Reads the result through the stream, not from S, so that text still held in the stream's
  // buffer is not lost.
  std::string text(const Value *V) {
    std::string S;
    raw_string_ostream OS(S);
    V->print(OS);
    return OS.str();
  }
};

// The result depends on stage and id together: 203 is an output when declared for stage 0 and an
// input for stage 3. The rows also cover where the array length comes from, the flat qualifier and
// the read flag.
TEST_F(ExpressionStorage, BuiltinVariablesByStageRow) {
  struct Row {
    const char *what;
    uint32_t stage, id;
    // The length the caller asks for. The clip planes take the 8 they are given, while the input
    // map is asked for with 0 and still gets 17 elements.
    int32_t size;
    uint32_t type, storage, precision;
    int32_t arraySize; // 0: no array
    bool flat, used;
  } Rows[] = {
      {"blend colour", 1, 187, 0, ty::Vec4, GSQ_Uniform, GP_High, 0, false, false},
      {"clip planes take the caller's size", 0, 86, 8, ty::Float, GSQ_VertexOut, GP_High, 8, false,
       false},
      {"primitive id out of a vertex shader", 0, 203, 0, ty::Int, GSQ_VertexOut, GP_High, 0, false,
       true},
      {"primitive id into a geometry shader", 3, 203, 0, ty::Int, GSQ_GeometryIn, GP_High, 0, false,
       true},
      {"tessellation control id", 4, 204, 0, ty::Int, GSQ_TessConstData, GP_High, 0, false, true},
      {"integer fragment input is flat", 1, 181, 0, ty::Int, GSQ_FragmentIn, GP_High, 0, true,
       false},
      {"boolean fragment input is not", 1, 221, 0, ty::Bool, GSQ_FragmentIn, GP_Low, 0, false,
       false},
      {"input map of a geometry shader", 3, 173, 0, ty::Int, GSQ_Uniform, GP_High, 17, false,
       false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    // Declaring looks for an existing symbol by name first. In a shared table the geometry row for
    // id 203 would find the vertex row's record and report its storage class.
    freshProgram();
    AST_Translator &T = translatorFor(R.stage);
    uint32_t Id = T.declareBuiltinVariable(R.stage, R.id, R.size, 0);
    ASSERT_NE(Id, 0u);
    FullySpecifiedType *V = record(Id);
    ASSERT_NE(V, nullptr);
    // The name is what later requests search by, so it has to be the one in the built-in name
    // table.
    EXPECT_STREQ(SymTabGetSymbolName(Program, Id), lookupBuiltinVariableName(int32_t(R.id)));
    EXPECT_EQ(V->builtinId, R.id);
    EXPECT_EQ(V->symbolId, Id);
    EXPECT_EQ(V->type.typeSpecifier, R.type);
    EXPECT_EQ(V->type.storageQualifier, R.storage);
    EXPECT_EQ(V->type.precision, R.precision);
    if (R.arraySize) {
      ASSERT_EQ(V->type.arrayDimensionCount, 1u);
      EXPECT_EQ(V->type.arraySizes[0], R.arraySize);
    } else {
      EXPECT_EQ(V->type.arrayDimensionCount, 0u);
    }
    // Bit 4 of the qualifier flags carries flat. The integer fragment input has it and the boolean
    // one does not, so the type decides and not the storage class alone.
    EXPECT_EQ((V->codegen.qualifierFlags & 4) != 0, R.flat);
    // The read flag is set at declaration for ids 203 and 204, before any expression has used
    // them. The other rows start without it.
    EXPECT_EQ((V->usageFlags & UF_Read) != 0, R.used);
    // Declared once: a second request finds the symbol by name.
    EXPECT_EQ(T.declareBuiltinVariable(R.stage, R.id, R.size, 0), Id);
    EXPECT_FALSE(T.hasError);
  }
  EXPECT_EQ(Log.internalErrors, 0u);
}

// GLSL ES built-ins keep their rows' precisions; desktop GLSL computes
// every one that takes a precision at full precision (the fixture's
// compiler data is desktop above).
TEST_F(ExpressionStorage, DesktopBuiltinVariablesAreHighp) {
  struct Row {
    const char *what;
    // The precision expected under each profile. The point flag is the same in both columns
    // because a bool takes no precision, so the desktop rule leaves it alone.
    uint32_t stage, id, es, desktop;
  } Rows[] = {
      {"clip planes", 0, 86, GP_None, GP_High},   {"point size uniform", 1, 71, GP_None, GP_High},
      {"front colour", 1, 61, GP_None, GP_High},  {"framebuffer stencil", 1, 198, GP_Low, GP_High},
      {"blend colour", 1, 187, GP_High, GP_High}, {"point flag is a bool", 1, 223, GP_Low, GP_Low},
  };
  for (uint32_t Profile : {1u, 0u})
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(R.what) + (Profile ? " (es)" : " (desktop)"));
      // The profile is set before the declaration that depends on it. The new table matters here
      // as well: the desktop pass would otherwise find the records of the ES pass by name and see
      // their precisions.
      Data.languageProfile = Profile;
      freshProgram();
      AST_Translator &T = translatorFor(R.stage);
      uint32_t Id = T.declareBuiltinVariable(R.stage, R.id, 4, 0);
      ASSERT_NE(Id, 0u);
      ASSERT_NE(record(Id), nullptr);
      EXPECT_EQ(record(Id)->type.precision, Profile ? R.es : R.desktop);
    }
  EXPECT_EQ(Log.internalErrors, 0u);
}

// A built-in needs both a name and a row for the requested stage, and the rows here lack one or
// the other. Declaring then gives symbol 0 and asking for the value gives null.
TEST_F(ExpressionStorage, MissingNamesAndRowsFailTheRequest) {
  struct Row {
    const char *what;
    uint32_t stage, id;
  } Rows[] = {
      {"188 has a row but no name", 1, 188},
      {"no built-in has id 3", 1, 3},
      {"the position adjustment has only a fragment row", 0, 87},
      {"the constants base has no vertex row", 0, 134},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    AST_Translator &T = translatorFor(R.stage);
    // The log counts across all rows, so the comparison is with the count before this one. The two
    // failing requests below add a single internal error between them.
    uint32_t Before = Log.internalErrors;
    EXPECT_EQ(T.declareBuiltinVariable(R.stage, R.id, 0, 0), 0u);
    EXPECT_EQ(T.getBuiltinVariable(R.id, 0), nullptr);
    EXPECT_TRUE(T.hasError);
    EXPECT_EQ(Log.internalErrors, Before + 1);
    // A failed request leaves no entry behind, so code that walks this list does not meet a
    // built-in without a symbol.
    EXPECT_TRUE(T.declaredBuiltins.empty());
  }
}

// The second request reuses the first one's value but still appends an entry. Code that reads
// declaredBuiltins must therefore expect the same symbol more than once.
TEST_F(ExpressionStorage, GetBuiltinVariableRecordsEveryRequest) {
  AST_Translator &T = inMain(1);
  Value *First = T.getBuiltinVariable(187, 0);
  Value *Second = T.getBuiltinVariable(187, 0);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First, Second);
  ASSERT_EQ(T.declaredBuiltins.size(), 2u);
  EXPECT_EQ(T.declaredBuiltins[0].builtinId, 187u);
  EXPECT_EQ(T.declaredBuiltins[0].kind, 0u);
  EXPECT_EQ(T.declaredBuiltins[0].symbolId, T.declaredBuiltins[1].symbolId);
  auto *G = dyn_cast<GlobalVariable>(First);
  ASSERT_NE(G, nullptr);
  // The blend colour is a uniform vec4, which ends up as a global of vector type in address space
  // 10.
  EXPECT_EQ(G->getAddressSpace(), 10u);
  EXPECT_TRUE(G->getValueType()->isVectorTy());
  EXPECT_FALSE(T.hasError);
}

// When the input map is known at compile time, the built-in stops being an input from outside. It
// loses its storage qualifier and points at a hidden constant array that holds the map.
TEST_F(ExpressionStorage, TessellationEvaluationInputMapBecomesConstantData) {
  uint16_t Map[] = {7, 0xFFFF, 3};
  // The state keeps the address of this local array, which is why pointer and count are cleared at
  // the end of the test.
  Data.state->tessEvalInputMap = Map;
  Data.state->tessEvalInputMapCount = 3;
  AST_Translator &T = translatorFor(5);
  uint32_t Id = T.declareBuiltinVariable(5, 175, 0, 0);
  ASSERT_NE(Id, 0u);
  FullySpecifiedType *V = record(Id);
  EXPECT_EQ(V->type.storageQualifier, GSQ_None);
  SymbolId DataId = 0;
  // The hidden constant is found by its generated name. DataId must equal the initialiser recorded
  // on the built-in, which ties the two symbols together.
  auto *Constant = static_cast<FullySpecifiedType *>(
      SymTabFindByName(Program, "@init@constantData@int@1", &DataId, false));
  ASSERT_NE(Constant, nullptr);
  EXPECT_EQ(V->initializerSymbol, DataId);
  EXPECT_EQ(Constant->type.storageQualifier, GSQ_Const);
  ASSERT_EQ(Constant->type.arrayDimensionCount, 1u);
  ASSERT_EQ(Constant->type.arraySizes[0], 65);
  const auto *Words = static_cast<const uint32_t *>(Constant->constantValue);
  ASSERT_NE(Words, nullptr);
  EXPECT_EQ(Words[0], 7u);
  // A signed widening of the 16-bit 0xFFFF would give 0xFFFFFFFF here.
  EXPECT_EQ(Words[1], 0xFFFFu) << "entries widen without sign";
  EXPECT_EQ(Words[2], 3u);
  // The array has the built-in's full length of 65, not the map's length of 3, so the remaining 62
  // entries must be zero.
  for (uint32_t I = 3; I < 65; ++I)
    ASSERT_EQ(Words[I], 0u) << I;
  Data.state->tessEvalInputMap = nullptr;
  Data.state->tessEvalInputMapCount = 0;
}

// One entry more than the 65 the built-in holds. The request must fail and return null, not cut
// the map short or write past the constant.
TEST_F(ExpressionStorage, InputMapLongerThanTheBuiltinFails) {
  std::vector<uint16_t> Map(66, 1);
  Data.state->tessEvalInputMap = Map.data();
  Data.state->tessEvalInputMapCount = 66;
  AST_Translator &T = translatorFor(5);
  EXPECT_EQ(T.getBuiltinVariable(175, 0), nullptr);
  EXPECT_TRUE(T.hasError);
  EXPECT_GE(Log.internalErrors, 1u);
  Data.state->tessEvalInputMap = nullptr;
  Data.state->tessEvalInputMapCount = 0;
}

// The same id is a uniform in stage 4, where the size is not folded in. In stage 5 it becomes a
// constant holding the 12 set in the state.
TEST_F(ExpressionStorage, ControlPointSizeOfTessellationEvaluation) {
  Data.state->tessInputControlPointSize = 12;
  for (uint32_t Stage : {4u, 5u}) {
    SCOPED_TRACE(Stage);
    // Without a new table, stage 5 would find the uniform that stage 4 declared under the same
    // name and never reach the constant path.
    freshProgram();
    AST_Translator &T = translatorFor(Stage);
    uint32_t Id = T.declareBuiltinVariable(Stage, 176, 0, 0);
    ASSERT_NE(Id, 0u);
    SymbolId DataId = 0;
    auto *Constant = static_cast<FullySpecifiedType *>(
        SymTabFindByName(Program, "@init@constantData@int@2", &DataId, false));
    if (Stage == 4) {
      EXPECT_EQ(record(Id)->type.storageQualifier, GSQ_Uniform);
      continue;
    }
    ASSERT_NE(Constant, nullptr);
    EXPECT_EQ(record(Id)->type.storageQualifier, GSQ_None);
    EXPECT_EQ(record(Id)->initializerSymbol, DataId);
    EXPECT_EQ(*static_cast<const uint32_t *>(Constant->constantValue), 12u);
  }
  Data.state->tessInputControlPointSize = 0;
}

// Covers the shape changes convertValue can make and the ones it must refuse. A refusal sets the
// error flag, logs one internal error and still returns a value of the target type, so the caller
// can carry on building.
TEST_F(ExpressionStorage, ConversionsBetweenShapes) {
  AST_Translator &T = inMain(1);
  LLVMContext &C = Ctx;
  Type *I32 = Type::getInt32Ty(C), *F32 = Type::getFloatTy(C);
  // The inputs are loads from external globals because the builder would fold conversions of
  // constants, and the casts to instruction classes below would then find none.
  Value *Int = T.builder.CreateLoad(
      I32, new GlobalVariable(*M, I32, false, GlobalValue::ExternalLinkage, nullptr, "i"));
  auto *Vec4 = FixedVectorType::get(F32, 4);
  Value *Vector = T.builder.CreateLoad(
      Vec4, new GlobalVariable(*M, Vec4, false, GlobalValue::ExternalLinkage, nullptr, "v"));

  // An int into an ivec4 location: splat over undef lanes.
  Value *Splat = T.convertValue(FixedVectorType::get(I32, 4), Int, 0, 0);
  auto *Shuffle = dyn_cast<ShuffleVectorInst>(Splat);
  ASSERT_NE(Shuffle, nullptr);
  // The text depends on value numbering: the int load is %1, the vector load %2, so the insert is
  // %3. Another unnamed instruction placed earlier in this test changes the expected string.
  EXPECT_EQ(text(Shuffle->getOperand(0)), "  %3 = insertelement <1 x i32> undef, i32 %1, i32 0");
  EXPECT_EQ(Shuffle->getShuffleMask(), (ArrayRef<int>{0, 0, 0, 0}));
  // A vec4 into a float location keeps lane 0.
  auto *Lane = dyn_cast<ExtractElementInst>(T.convertValue(F32, Vector, 0, 0));
  ASSERT_NE(Lane, nullptr);
  EXPECT_TRUE(cast<ConstantInt>(Lane->getIndexOperand())->isZero());
  // Integers change width; a bvec becomes one i1 that all lanes decide.
  EXPECT_TRUE(isa<TruncInst>(T.convertValue(Type::getInt16Ty(C), Int, 0, 0)));
  // With an all-ones constant as input the whole reduction folds, so the result is the constant
  // true itself and no instruction.
  Value *AllLanes = T.convertValue(Type::getInt1Ty(C),
                                   Constant::getAllOnesValue(FixedVectorType::get(I32, 3)), 0, 0);
  EXPECT_EQ(AllLanes, ConstantInt::getTrue(C));
  EXPECT_FALSE(T.hasError);

  // Shapes that cannot convert fail and give a zero of the target.
  struct Row {
    const char *what;
    Type *target;
    Value *value;
  } Rows[] = {
      {"vectors of other lengths", FixedVectorType::get(F32, 3), Vector},
      {"float vectors of other element types", FixedVectorType::get(I32, 4), Vector},
      {"arrays of other lengths", ArrayType::get(I32, 3), UndefValue::get(ArrayType::get(I32, 2))},
      {"a float into a struct", StructType::get(C, {F32, F32}), Int},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    // Cleared for each row, otherwise the flag left by the row before would hide a conversion that
    // wrongly succeeds.
    T.hasError = 0;
    uint32_t Before = Log.internalErrors;
    Value *Result = T.convertValue(R.target, R.value, 0, 0);
    EXPECT_TRUE(T.hasError);
    EXPECT_EQ(Log.internalErrors, Before + 1);
    // LLVM keeps one object per constant and type, so comparing pointers compares both value and
    // type.
    EXPECT_EQ(Result, Constant::getNullValue(R.target));
  }
  // The errors above were wanted. The flag is cleared before main is finished and the module
  // printed.
  T.hasError = 0;
  finishMain(T);
  printedModule();
}

// Allocas are requested after body code exists, and the finished block must still run allocas,
// initial stores and body in that order.
TEST_F(ExpressionStorage, EntryAllocasStandBeforeTheirInitialStores) {
  AST_Translator &T = inMain(1);
  Type *F32 = Type::getFloatTy(Ctx);
  // The body has started when the allocas are asked for.
  T.builder.CreateAlloca(F32, nullptr, "body")->eraseFromParent();
  // This load is emitted before the allocas are requested, so its place behind the stores in the
  // final order shows that the initial values do not land at the builder's current position.
  Value *Body = T.builder.CreateLoad(
      F32, new GlobalVariable(*M, F32, false, GlobalValue::ExternalLinkage, nullptr, "g"));
  AllocaInst *A = T.createEntryAlloca(F32, true, "a", ConstantFP::get(F32, 1.0));
  AllocaInst *B = T.createEntryAlloca(F32, true, "b", ConstantFP::get(F32, 2.0));
  ASSERT_TRUE(A && B);
  EXPECT_TRUE(Flags.pipelineFlags & 0x40000);
  finishMain(T);
  std::vector<std::string> Order;
  // Reduces the block to opcode names with a mark for prologue code, so one comparison covers both
  // the order and which instructions carry the metadata. The stores carry it and the allocas do
  // not.
  for (Instruction &I : Flags.mainFunction->getEntryBlock())
    Order.push_back(I.getOpcodeName() + std::string(I.getMetadata("prologue") ? "/prologue" : ""));
  EXPECT_EQ(Order, (std::vector<std::string>{"alloca", "alloca", "store/prologue", "store/prologue",
                                             "load", "ret"}));
  // The slot's user is its own store of 1.0, which shows that the two initial values were not
  // swapped between the slots.
  EXPECT_EQ(cast<StoreInst>(A->user_back())->getValueOperand(), ConstantFP::get(F32, 1.0));
  (void)Body;
  printedModule();
}

// Prologue code is created in the order 9, 4, 6 and must end up as 4, 6, 9. The number decides the
// place, not the time of the request.
TEST_F(ExpressionStorage, PrologueCodeIsPlacedByPrecedence) {
  AST_Translator &T = inMain(1);
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *G = new GlobalVariable(*M, I32, false, GlobalValue::ExternalLinkage, nullptr, "g");
  T.builder.CreateLoad(I32, G, "body");
  // Built-in reads of ids 9, 4 and 6, in that order.
  for (uint32_t Precedence : {9u, 4u, 6u}) {
    // The insert point object lives for one round of the loop, and the store is made while it is
    // alive. markPrologue then attaches the number that prologuePrecedence reads back below.
    PrologueInsertPoint Place(T, false, Precedence);
    StoreInst *S = T.builder.CreateStore(T.builder.getInt32(Precedence), G);
    T.markPrologue(S, Precedence);
  }
  EXPECT_EQ(T.builder.GetInsertBlock(), &Flags.mainFunction->getEntryBlock());
  finishMain(T);
  std::vector<uint32_t> Order;
  for (Instruction &I : Flags.mainFunction->getEntryBlock())
    if (I.getMetadata("prologue"))
      Order.push_back(prologuePrecedence(I));
  EXPECT_EQ(Order, (std::vector<uint32_t>{4, 6, 9}));
  // The instruction before the return is the body's load, so all three stores stand ahead of it
  // although it was created first.
  EXPECT_TRUE(isa<LoadInst>(&*std::prev(Flags.mainFunction->getEntryBlock().end(), 2)));
}

} // namespace

namespace {

// Adds what is needed to build parse trees by hand: symbols with chosen types and layouts, and
// leaves that refer to them by id. A tree carries no types of its own here; the translator finds
// them through the symbol ids.
class ExpressionTrees : public ExpressionStorage {
protected:
  // Layout and Sizes are passed by value, so the pointers stored in Record are good until this
  // function returns and no longer. Creation is checked with EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  SymbolId variable(const char *Name, uint32_t Type, uint32_t Storage,
                    std::vector<LayoutEntry> Layout = {}, std::vector<int32_t> Sizes = {}) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = Type;
    Record.type.storageQualifier = Storage;
    Record.type.precision = GP_High;
    Record.type.layoutEntryCount = uint32_t(Layout.size());
    Record.type.layoutEntries = Layout.empty() ? nullptr : Layout.data();
    Record.type.arrayDimensionCount = uint32_t(Sizes.size());
    Record.type.arraySizes = Sizes.empty() ? nullptr : Sizes.data();
    // The first dimension is kept in a second place along with the kind, and both must match the
    // size list. Sizes of {4} give arraySize 4 and AK_Sized, an empty list gives 0 and AK_None.
    Record.arraySize = Sizes.empty() ? 0 : Sizes[0];
    Record.arrayKind = Sizes.empty() ? AK_None : AK_Sized;
    Record.usageFlags = UF_Read;
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name, &Record, false, &Id));
    return Id;
  }
  SymbolId floatConstant(float Value) {
    SymbolId Id = 0;
    EXPECT_TRUE(AddFloatConstantSymbol(Data.state, Program, GP_High, &Id, Value));
    return Id;
  }
  ParseTreeNode *leaf(SymbolId Id) { return node(PNK_Leaf, {}, Id); }
};

// Follows the address of c[i] from the outside in: the index i is added last, to a base that
// already includes the binding's start and the layout offset.
TEST_F(ExpressionTrees, CounterElementAddress) {
  AST_Translator &T = inMain(1);
  // A counter at binding 0 puts binding 1 second: its registers start at 2.
  SymbolId Other = variable("other", ty::AtomicUint, GSQ_Uniform, {{1, LQ_Binding, 0}});
  std::vector<LayoutEntry> Place = {{1, LQ_Binding, 1}, {1, LQ_Offset, 8}};
  SymbolId Counters = variable("c", ty::AtomicUint, GSQ_Uniform, Place, {4});
  // The index node needs a symbol for its result. It has the array's type and layout without the
  // array dimension.
  SymbolId Element = variable("@c_element", ty::AtomicUint, GSQ_Uniform, Place);
  SymbolId I = variable("i", ty::Int, GSQ_Uniform);
  ASSERT_NE(T.translateGlobalSymbol(Other, true), nullptr);
  auto *Buffer = dyn_cast_or_null<GlobalVariable>(T.translateGlobalSymbol(Counters, true));
  ASSERT_NE(Buffer, nullptr);

  // c[i]
  ParseTreeNode *Index = node(PNK_Index, {leaf(Counters), leaf(I)}, Element);
  auto *Address = dyn_cast_or_null<GetElementPtrInst>(T.translateRValue(Index, false));
  ASSERT_NE(Address, nullptr);
  ASSERT_FALSE(T.hasError);
  // (GetDriverConstantBuffer(0, 2) + 8 / 4) + i
  auto *Inner = dyn_cast<GetElementPtrInst>(Address->getPointerOperand());
  ASSERT_NE(Inner, nullptr);
  EXPECT_TRUE(isa<LoadInst>(Address->getOperand(1)));
  // The layout offset counts bytes and the address counts 32-bit words, so offset 8 becomes 2.
  EXPECT_EQ(Inner->getOperand(1), ConstantInt::get(Type::getInt32Ty(Ctx), 2));
  auto *Constants = dyn_cast<CallInst>(Inner->getPointerOperand());
  ASSERT_NE(Constants, nullptr);
  EXPECT_EQ(Constants->getCalledFunction()->getName(), "VEM::GetDriverConstantBuffer");
  EXPECT_EQ(Constants->getArgOperand(0), ConstantInt::get(Type::getInt32Ty(Ctx), 0));
  // This 2 is the start of binding 1's registers. It equals the word offset checked above by
  // coincidence of the chosen numbers.
  EXPECT_EQ(Constants->getArgOperand(1), ConstantInt::get(Type::getInt32Ty(Ctx), 2));
  EXPECT_EQ(Address->getType()->getPointerAddressSpace(), 1u);

  // The global's name has three leading characters that the symbol record's key lacks, so they are
  // dropped before the lookup.
  StringRef Key = Buffer->getName().drop_front(3);
  TranslatedSymbol *Record = T.symbolInfo->findByName(Key.data(), Key.size());
  ASSERT_NE(Record, nullptr);
  EXPECT_TRUE(Record->flags & TSF_Used);
  EXPECT_EQ(Record->registerOffset, 2u);
  // The counters have a register offset but no register type, as they are reached through the
  // constant buffer call and not through a register.
  EXPECT_EQ(Record->registerType, NoRegisterType);
  finishMain(T);
  printedModule();
}

// Assignments are translated with no current function, as at global scope. A uniform takes the
// constant as its IR initialiser, while a plain global lives in a slot of main and needs a store
// there.
TEST_F(ExpressionTrees, GlobalScopeInitialisers) {
  AST_Translator &T = translatorFor(1);
  SymbolId G = variable("g", ty::Float, GSQ_Uniform);
  SymbolId H = variable("h", ty::Float, GSQ_None);
  SymbolId K = variable("k", ty::Float, GSQ_None);
  SymbolId First = floatConstant(1.5f), Second = floatConstant(2.5f);
  // This mark decides whether h is initialised, not with what. The symbol says 1.5, yet the value
  // stored below is 2.5, the right side of the assignment.
  record(H)->initializerSymbol = First;
  // A global without an initialiser takes the value; a second one does
  // nothing.
  EXPECT_EQ(T.translateNode(node(PNK_Assign, {leaf(G), leaf(First)}, G), 1), nullptr);
  EXPECT_EQ(T.translateNode(node(PNK_Assign, {leaf(G), leaf(Second)}, G), 1), nullptr);
  auto *Global = dyn_cast<GlobalVariable>(T.symbolValues[G]);
  ASSERT_NE(Global, nullptr);
  ASSERT_TRUE(Global->hasInitializer());
  // Still 1.5: the second assignment of 2.5 did not replace the first initialiser.
  EXPECT_EQ(Global->getInitializer(), ConstantFP::get(Type::getFloatTy(Ctx), 1.5));
  // A global-scope variable of main marked for initialisation is stored in
  // main; one that is not marked is left alone.
  T.translateNode(node(PNK_Assign, {leaf(H), leaf(Second)}, H), 1);
  T.translateNode(node(PNK_Assign, {leaf(K), leaf(Second)}, K), 1);
  EXPECT_FALSE(T.hasError);
  // Writing the store into main must not leave main as the current function, or what follows at
  // global scope would be taken for its body.
  EXPECT_EQ(T.currentFunction, nullptr);
  auto *Slot = dyn_cast<AllocaInst>(T.globalScopeValues[H]);
  ASSERT_NE(Slot, nullptr);
  EXPECT_EQ(Slot->getFunction(), Flags.mainFunction);
  ASSERT_EQ(Slot->getNumUses(), 1u);
  auto *Store = cast<StoreInst>(Slot->user_back());
  EXPECT_EQ(Store->getValueOperand(), ConstantFP::get(Type::getFloatTy(Ctx), 2.5));
  // k has a slot in main like h, but without the mark its assignment emits no store.
  EXPECT_TRUE(cast<AllocaInst>(T.globalScopeValues[K])->use_empty());
}

// An argument is an SSA value and cannot be written, so it moves to a slot that starts with its
// value. Reads emitted before the move have to be rewritten as well, or they would bypass the
// slot.
TEST_F(ExpressionTrees, WrittenArgumentMovesToAnEntryAlloca) {
  AST_Translator &T = translatorFor(1);
  Type *F32 = Type::getFloatTy(Ctx);
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {F32}, false),
                                 GlobalValue::PrivateLinkage, "f", *M);
  F->getArg(0)->setName("p");
  T.currentFunction = F;
  T.builder.SetInsertPoint(BasicBlock::Create(Ctx, "", F));
  auto *Out = new GlobalVariable(*M, F32, false, GlobalValue::ExternalLinkage, nullptr, "out");
  // Reads the argument in both operands before it is demoted, giving two earlier uses that must be
  // redirected.
  Value *Twice = T.builder.CreateFAdd(F->getArg(0), F->getArg(0));
  T.builder.CreateStore(Twice, Out);
  AllocaInst *Slot = T.demoteArgument(0, 77);
  ASSERT_NE(Slot, nullptr);
  EXPECT_EQ(T.demoteArgument(0, 77), Slot) << "demoted once";
  T.builder.CreateRetVoid();
  // The argument's only use is the initial store; earlier reads load.
  ASSERT_EQ(F->getArg(0)->getNumUses(), 1u);
  auto *Initial = cast<StoreInst>(F->getArg(0)->user_back());
  EXPECT_EQ(Initial->getPointerOperand(), Slot);
  // The mark makes the store prologue code, so ordering the entry block keeps it ahead of the
  // body's loads from the slot.
  EXPECT_NE(Initial->getMetadata("prologue"), nullptr);
  auto *Add = cast<Instruction>(Twice);
  for (Value *Operand : Add->operands()) {
    auto *Load = dyn_cast<LoadInst>(Operand);
    ASSERT_NE(Load, nullptr);
    EXPECT_EQ(Load->getPointerOperand(), Slot);
    // A replacement load must stand before the instruction that uses it, since a definition has to
    // dominate its uses.
    EXPECT_TRUE(Load->comesBefore(Add));
  }
  EXPECT_EQ(Slot->getParent(), &F->getEntryBlock());
  // verifyFunction returns true for a broken function. The return added above is needed first, as
  // a block without a terminator does not verify.
  EXPECT_FALSE(verifyFunction(*F, &errs()));
}

// Runs applyMatrixLayout on each mix of layout, storage and direction, then compares the chain of
// helper calls it built and the shape that comes out.
TEST_F(ExpressionTrees, BlockMatrixLayoutCalls) {
  // A row-major matrix is stored in the transposed shape; a std140 one
  // whose columns are shorter than four has padded columns.
  struct Row {
    const char *what;
    // keepType set is the read direction, which ends in the declared shape; cleared, it is the
    // write direction, which ends in the stored shape. For a row-major Mat2x3 a read turns Mat3x2
    // into Mat2x3 and a write does the reverse.
    bool std140, rowMajor, medium, keepType;
    // The type in the declaration and the shape of the value passed in. They differ when a
    // row-major matrix of unequal dimensions is read from its block.
    uint32_t storage, declared, value;
    bool paddedValue;
    // Mangled names, so they also pin the argument type. At medium precision the prefix l: is part
    // of the name and of its length, which grows from 9 to 11.
    std::vector<std::string> calls; // innermost first
    uint32_t result;
  } Rows[] = {
      {"plain uniform matrix",
       false,
       false,
       false,
       true,
       GSQ_Uniform,
       ty::Mat3x2,
       ty::Mat3x2,
       false,
       {},
       ty::Mat3x2},
      {"a local is never converted",
       true,
       true,
       false,
       true,
       GSQ_None,
       ty::Mat3x2,
       ty::Mat3x2,
       true,
       {},
       ty::Mat3x2},
      {"std140 read",
       true,
       false,
       false,
       true,
       GSQ_Uniform,
       ty::Mat3x2,
       ty::Mat3x2,
       true,
       {"_Z12layoutStd43010m3x2std140"},
       ty::Mat3x2},
      {"row-major read gives the declared shape",
       false,
       true,
       false,
       true,
       GSQ_Buffer,
       ty::Mat2x3,
       ty::Mat3x2,
       false,
       {"_Z9transpose4m3x2"},
       ty::Mat2x3},
      {"row-major write gives the stored shape",
       false,
       true,
       false,
       false,
       GSQ_Buffer,
       ty::Mat2x3,
       ty::Mat2x3,
       false,
       {"_Z9transpose4m2x3"},
       ty::Mat3x2},
      {"medium precision",
       false,
       true,
       true,
       true,
       GSQ_Buffer,
       ty::Mat2x3,
       ty::Mat3x2,
       false,
       {"_Z11l:transpose4m3x2"},
       ty::Mat2x3},
      {"std140 and row-major",
       true,
       true,
       false,
       true,
       GSQ_Uniform,
       ty::Mat2x4,
       ty::Mat4x2,
       true,
       {"_Z12layoutStd43010m4x2std140", "_Z9transpose4m4x2"},
       ty::Mat2x4},
  };
  AST_Translator &T = inMain(1);
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    std::vector<LayoutEntry> Layout;
    if (R.std140)
      Layout.push_back({1, LQ_Std140, 0});
    if (R.rowMajor)
      Layout.push_back({1, LQ_RowMajor, 0});
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = R.declared;
    Record.type.storageQualifier = R.storage;
    Record.type.layoutEntryCount = uint32_t(Layout.size());
    Record.type.layoutEntries = Layout.data();
    T.mediumPrecision = R.medium;
    // An undefined value is enough, because the test looks at the calls and types and not at the
    // elements.
    Value *In = UndefValue::get(T.typeTranslator.getMatrixType(R.value, R.paddedValue, false));
    Value *Out = T.applyMatrixLayout(R.keepType, Record, In);
    std::vector<std::string> Calls;
    // Out is the last call made, and argument 0 of each call leads to the one before it. Inserting
    // at the front turns that into innermost first: for std140 with row-major, the padding is
    // removed before the transpose.
    for (Value *V = Out; auto *Call = dyn_cast<CallInst>(V); V = Call->getArgOperand(0))
      Calls.insert(Calls.begin(), Call->getCalledFunction()->getName().str());
    EXPECT_EQ(Calls, R.calls);
    if (R.calls.empty())
      EXPECT_EQ(Out, In);
    else
      EXPECT_EQ(Out->getType(), T.typeTranslator.getMatrixType(R.result, false, false));
  }
  // One translator serves all rows, so the precision set for the last one is put back.
  T.mediumPrecision = 0;
  EXPECT_FALSE(T.hasError);
}

// A sampler or image read as a value becomes a struct built by a chain of insertvalue
// instructions. The test takes the chain apart from the last insertion back to the format.
TEST_F(ExpressionTrees, OpaqueValuesBecomeDescriptors) {
  AST_Translator &T = inMain(2);
  SymbolId Sampler = variable("s", ty::Sampler2D, GSQ_Uniform);
  SymbolId Image = variable("img", ty::Image2D, GSQ_Uniform, {{1, 48, 0}}); // rgba8
  for (SymbolId Id : {Sampler, Image}) {
    SCOPED_TRACE(Id);
    auto *D = dyn_cast_or_null<InsertValueInst>(T.translateRValue(leaf(Id), false));
    ASSERT_NE(D, nullptr);
    ASSERT_FALSE(T.hasError);
    // index, member 1, member 0, format: innermost last.
    EXPECT_EQ(D->getIndices(), (ArrayRef<unsigned>{2}));
    EXPECT_EQ(D->getInsertedValueOperand(), ConstantInt::get(Type::getInt32Ty(Ctx), 0));
    auto *Member1 = cast<InsertValueInst>(D->getAggregateOperand());
    EXPECT_EQ(Member1->getIndices(), (ArrayRef<unsigned>{0, 0}));
    auto *Member0 = cast<InsertValueInst>(Member1->getAggregateOperand());
    EXPECT_EQ(Member0->getIndices(), (ArrayRef<unsigned>{1, 0}));
    // The format word goes into undef: the builder folds it to a constant.
    auto *Format = dyn_cast<Constant>(Member0->getAggregateOperand());
    ASSERT_NE(Format, nullptr);
    // Format id 48 has pixel format 32 and class 0 in the table tested at the top, which gives the
    // image's word. The sampler has no format and gets 0.
    uint32_t Word = Id == Image ? KLDPolyvexPixToPackFormat(32, 0) : 0;
    EXPECT_EQ(Format->getAggregateElement(0u)->getAggregateElement(1u),
              ConstantInt::get(Type::getInt32Ty(Ctx), Word));
    // Only the start of the name is compared, since LLVM adds a suffix when a struct name is
    // already taken in the context.
    EXPECT_TRUE(cast<StructType>(D->getType())->getName().startswith("samplerImagePairLocal"));
    // Recorded with its variable for the sampler indices of the finished
    // module.
    Value *Variable = T.symbolValues[Id];
    ASSERT_EQ(T.samplerPairValues[Variable].size(), 1u);
    EXPECT_EQ(T.samplerPairValues[Variable][0].second, D);
  }
}

// Without a format in its layout, the image's format word has to be read at run time from the
// table behind built-in 222.
TEST_F(ExpressionTrees, ImageFormatFromTheDriverTable) {
  AST_Translator &T = inMain(2);
  SymbolId Image = variable("img", ty::Image2D, GSQ_Uniform);
  auto *D = dyn_cast_or_null<InsertValueInst>(T.translateRValue(leaf(Image), false));
  ASSERT_NE(D, nullptr);
  ASSERT_FALSE(T.hasError);
  auto *Member0 =
      cast<InsertValueInst>(cast<InsertValueInst>(D->getAggregateOperand())->getAggregateOperand());
  // The word is now a loaded value, so inserting it cannot fold and stays an instruction, unlike
  // the case with a declared format.
  auto *Format = dyn_cast<InsertValueInst>(Member0->getAggregateOperand());
  ASSERT_NE(Format, nullptr);
  EXPECT_EQ(Format->getIndices(), (ArrayRef<unsigned>{0, 1}));
  // The word of the image's slot, which is filled in later (undef now).
  auto *Load = dyn_cast<LoadInst>(Format->getInsertedValueOperand());
  ASSERT_NE(Load, nullptr);
  auto *Slot = dyn_cast<GetElementPtrInst>(Load->getPointerOperand());
  ASSERT_NE(Slot, nullptr);
  EXPECT_TRUE(isa<UndefValue>(Slot->getOperand(2)));
  FullySpecifiedType *Table = nullptr;
  // The slot's base address must be the very global registered for the built-in, and reading it
  // must have declared the built-in once.
  EXPECT_EQ(T.findBuiltinValue(222, &Table), Slot->getPointerOperand());
  ASSERT_EQ(T.declaredBuiltins.size(), 1u);
  EXPECT_EQ(T.declaredBuiltins[0].builtinId, 222u);
  // Two records for this image, against one when the layout names the format.
  EXPECT_EQ(T.samplerPairValues[T.symbolValues[Image]].size(), 2u);
  finishMain(T);
  printedModule();
}

// With x = 7 and y = 2 the quotient is 3.5, its fraction 0.5, and 0.5 * 2 gives the remainder 1.
// The precision of the result symbol picks which modf is called.
TEST_F(ExpressionTrees, FloatingPointRemainderScalesTheFraction) {
  AST_Translator &T = inMain(1);
  SymbolId X = variable("x", ty::Float, GSQ_Uniform), Y = variable("y", ty::Float, GSQ_Uniform);
  for (uint32_t Precision : {GP_High, GP_Medium}) {
    SCOPED_TRACE(Precision);
    // Both rounds add to the same table, so the result symbols need different names.
    SymbolId Result = variable(Precision == GP_High ? "@r1" : "@r2", ty::Float, GSQ_None);
    record(Result)->type.precision = Precision;
    ParseTreeNode *Remainder = node(PNK_Modulo, {leaf(X), leaf(Y)}, Result);
    auto *Scaled = dyn_cast_or_null<BinaryOperator>(T.translateNode(Remainder, 1));
    ASSERT_NE(Scaled, nullptr);
    ASSERT_FALSE(T.hasError);
    // x % y = fract(x / y) * y, the fraction from modf.
    EXPECT_EQ(Scaled->getOpcode(), Instruction::FMul);
    auto *Modf = dyn_cast<CallInst>(Scaled->getOperand(0));
    ASSERT_NE(Modf, nullptr);
    // The part after the last dot of the function's name is cut off, so just the mangled base name
    // is compared.
    EXPECT_EQ(Modf->getCalledFunction()->getName().rsplit('.').first,
              Precision == GP_High ? "_Z4modf" : "_Z6l:modf");
    auto *Quotient = dyn_cast<BinaryOperator>(Modf->getArgOperand(0));
    ASSERT_NE(Quotient, nullptr);
    EXPECT_EQ(Quotient->getOpcode(), Instruction::FDiv);
    // Divisor and multiplier are the same value, so y is evaluated once. This matters when the
    // right operand has side effects.
    EXPECT_EQ(Quotient->getOperand(1), Scaled->getOperand(1));
    // modf returns the fraction and writes the whole part through its second argument, so that
    // argument needs a slot even though the remainder ignores it.
    EXPECT_TRUE(isa<AllocaInst>(Modf->getArgOperand(1)));
  }
  EXPECT_TRUE(Flags.pipelineFlags & 0x40);
  finishMain(T);
  printedModule();
}

} // namespace
