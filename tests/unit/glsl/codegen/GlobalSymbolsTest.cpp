// Where the globals of each storage qualifier live, and the storage the
// declaration pass makes for the symbols of a program.
#include "TranslatorFixture.h"

#include "glsl/codegen/GlobalSymbols.h"
#include "glsl/codegen/SamplerImagePairs.h"
#include "glsl/codegen/SymbolKeys.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Pins the full mapping from qualifier to address space. The memory word decides between two
// spaces for GSQ_Buffer: 0 and 8 give 1, while 1 and 2 give 11. The two bounding values,
// GSQ_Invalid and GSQ_QualifierCount, both give 39, so a storage value without a space of its own
// is still answered.
TEST(GlobalSymbols, AddressSpaceOfEveryQualifier) {
  struct Row {
    uint32_t storage, memory, space;
  } Rows[] = {
      {GSQ_Invalid, 0, 39},      {GSQ_None, 0, 0},         {GSQ_Const, 0, 6},
      {GSQ_Shared, 0, 3},        {GSQ_PixelLocal, 0, 7},   {GSQ_PixelLocalIn, 0, 8},
      {GSQ_PixelLocalOut, 0, 9}, {GSQ_Uniform, 3, 10},     {GSQ_Buffer, 0, 1},
      {GSQ_Buffer, 1, 11},       {GSQ_Buffer, 2, 11},      {GSQ_Buffer, 8, 1},
      {GSQ_VertexIn, 0, 12},     {GSQ_GeometryIn, 0, 12},  {GSQ_VertexOut, 0, 13},
      {GSQ_FragmentIn, 0, 14},   {GSQ_FragmentOut, 0, 15}, {GSQ_Immediate, 0, 16},
      {GSQ_TessCtrlIn, 0, 17},   {GSQ_TessCtrlOut, 0, 18}, {GSQ_TessEvalIn, 0, 19},
      {GSQ_ComputeIn, 0, 23},    {GSQ_SpecTemp, 0, 27},    {GSQ_QualifierCount, 0, 39},
  };
  for (Row R : Rows)
    EXPECT_EQ(addressSpaceForQualifier(R.storage, R.memory), R.space) << R.storage;
}

class GlobalDeclarations : public TranslatorFixture {
protected:
  // Enters a variable in Program and returns its id, which is what translateGlobalSymbol takes.
  // The declaration is built by hand, so no source text is parsed.
  SymbolId variable(const char *Name, uint32_t Type, uint32_t Storage, uint32_t Memory = 0) {
    FullySpecifiedType Record;
    // Must come first: Record has no initialiser of its own, and the assignments below set just
    // the fields these tests vary.
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = Type;
    Record.type.storageQualifier = Storage;
    Record.type.memoryQualifiers = Memory;
    Record.type.precision = GP_High;
    SymbolId Id = 0;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the test goes on with the id as it stands, which starts at
    // 0.
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name, &Record, false, &Id));
    return Id;
  }
};

TEST_F(GlobalDeclarations, GlobalsByQualifier) {
  AST_Translator &T = translatorFor(1);
  struct Row {
    const char *name;
    uint32_t type, storage, memory;
    unsigned space;
    bool constant;
  } Rows[] = {
      {"input", ty::Vec4, GSQ_FragmentIn, 0, 14, true},
      {"output", ty::Vec4, GSQ_FragmentOut, 0, 15, false},
      {"plain", ty::Float, GSQ_Buffer, 0, 1, false},
      {"coherent", ty::Float, GSQ_Buffer, 1, 11, false},
      {"counter", ty::AtomicUint, GSQ_Uniform, 0, 5, true},
      {"tile", ty::Sampler2D, GSQ_Uniform, 0, 10, true},
  };
  // The counter and tile rows share storage and memory and differ only in type, yet expect spaces
  // 5 and 10, so the qualifier alone doesn't settle the space. The input and both uniforms are
  // constant; the output and the buffer variables are writable.
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    SymbolId Id = variable(R.name, R.type, R.storage, R.memory);
    Value *V = T.translateGlobalSymbol(Id, true);
    // The _or_null form lets a null result reach the assertion below instead of crashing in the
    // cast.
    auto *G = dyn_cast_or_null<GlobalVariable>(V);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->getName(), internalVariableName(Id));
    EXPECT_EQ(G->getAddressSpace(), R.space);
    EXPECT_EQ(G->isConstant(), R.constant);
    EXPECT_EQ(G->getLinkage(), GlobalValue::ExternalLinkage);
    // External linkage without an initialiser makes each global a declaration, whose contents come
    // from outside the module.
    EXPECT_FALSE(G->hasInitializer());
    // Made once: a second request gives the same storage.
    EXPECT_EQ(T.translateGlobalSymbol(Id, true), V);
    // One key string serves twice: it finds the symbol's entry in symbolInfo and names a metadata
    // node in the module.
    EXPECT_NE(T.symbolInfo->find(makeSymbolKey(Id, false, false)), nullptr);
    EXPECT_NE(M->getNamedMetadata(makeSymbolKey(Id, false, false)), nullptr);
  }
  // Two of the six variables are uniforms and each was requested twice, but one slot is counted. A
  // repeated request must therefore not advance the counter.
  EXPECT_EQ(T.opaqueUniformSlots, 1u);
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
  // The open block needs a terminator before the module is printed as a whole.
  T.builder.CreateRetVoid();
  printedModule();
}

// struct L { sampler2D tex; vec4 tint; }: uniforms of it hold a sampler.
TEST_F(GlobalDeclarations, UniformStructsHoldingSamplers) {
  std::vector<StructMember> Members(2);
  for (StructMember &M : Members) {
    M = StructMember();
    ASTInitFullySpecifiedType(&M.type);
  }
  Members[0].type.type.typeSpecifier = ty::Sampler2D;
  Members[1].type.type.typeSpecifier = ty::Vec4;
  StructDefinition Definition = {};
  Definition.kind = SK_StructDefinition;
  Definition.memberCount = 2;
  Definition.members = Members.data();
  // Set by hand, since the definition is assembled here and nothing derives the flag from the
  // sampler member.
  Definition.flags = SF_HasOpaque;
  SymbolId L = 0;
  // The callback does nothing, so the member array stays owned by the Members vector, which lives
  // to the end of the test.
  ASSERT_TRUE(SymTabAdd(Program, "L", &Definition, sizeof(Definition), false, &L, [](void *) {}));
  int32_t Three = 3;
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = GTS_Struct;
  Record.type.structId = L;
  Record.type.storageQualifier = GSQ_Uniform;
  // The array is described in two places that must agree: one dimension whose size is read through
  // a pointer to Three, and arraySize 3 on the enclosing record.
  Record.type.arrayDimensionCount = 1;
  Record.type.arraySizes = &Three;
  Record.arraySize = 3;
  SymbolId Lights = 0, One = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "lights", &Record, false, &Lights));
  // Record is reused for the single struct, so all three array fields are cleared; otherwise "one"
  // would still carry the array description of "lights".
  Record.type.arrayDimensionCount = 0;
  Record.type.arraySizes = nullptr;
  Record.arraySize = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "one", &Record, false, &One));

  AST_Translator &T = translatorFor(1);
  // The array splits into one global per element.
  auto *First = dyn_cast_or_null<GlobalVariable>(T.translateGlobalSymbol(Lights, true));
  ASSERT_NE(First, nullptr);
  std::string Name = internalVariableName(Lights);
  // Element 0 keeps the plain name and is the value returned. Suffixes start at element 1, so
  // three elements end at .0002 and .0003 must not exist.
  EXPECT_EQ(First->getName(), Name);
  for (const char *Suffix : {".0001", ".0002"}) {
    GlobalVariable *G = M->getGlobalVariable(Name + Suffix);
    ASSERT_NE(G, nullptr) << Suffix;
    EXPECT_EQ(G->getValueType(), First->getValueType());
    EXPECT_EQ(G->getAddressSpace(), 10u);
    EXPECT_TRUE(G->isConstant());
  }
  EXPECT_EQ(M->getGlobalVariable(Name + ".0003"), nullptr);
  // Its samplers stay together in one container part of the whole array.
  ASSERT_EQ(T.hiddenArgumentSlots.count(Lights), 1u);
  // Slots follow the order of translation: "lights" takes 0 here and "one" takes 1 below.
  EXPECT_EQ(T.hiddenArgumentSlots[Lights].slot, 0u);
  auto *Parts = dyn_cast_or_null<ArrayType>(T.hiddenArgumentSlots[Lights].containerType);
  ASSERT_NE(Parts, nullptr);
  EXPECT_EQ(Parts->getNumElements(), 3u);
  // The single struct gets its companion container and the next
  // hidden-argument slot; the container global lists both in slot order.
  ASSERT_NE(T.translateGlobalSymbol(One, true), nullptr);
  ASSERT_EQ(T.hiddenArgumentSlots.count(One), 1u);
  EXPECT_EQ(T.hiddenArgumentSlots[One].slot, 1u);
  Type *Container = T.hiddenArgumentSlots[One].containerType;
  ASSERT_TRUE(Container && Container->isStructTy());
  // Only the prefix is compared, because LLVM adds a number to a struct name already taken in the
  // context.
  EXPECT_TRUE(cast<StructType>(Container)->getName().startswith("samplerImagePair_container"));
  EXPECT_EQ(T.declaredBuiltins.back().kind, 3u);
  // Runs after both translations, since it reads the slots they filled in. The metadata then holds
  // one operand per slot, each a symbol id in decimal: "lights" first, "one" second.
  GlobalVariable *All = buildSamplerImagePairContainer(*M, *T.symbolInfo, T.hiddenArgumentSlots);
  ASSERT_NE(All, nullptr);
  EXPECT_EQ(All->getName(), "_I9s00000000");
  NamedMDNode *Ids = M->getNamedMetadata("glsl_sampler_container_symbol_info");
  ASSERT_NE(Ids, nullptr);
  ASSERT_EQ(Ids->getOperand(0)->getNumOperands(), 2u);
  EXPECT_EQ(cast<MDString>(Ids->getOperand(0)->getOperand(0))->getString(), std::to_string(Lights));
  EXPECT_EQ(cast<MDString>(Ids->getOperand(0)->getOperand(1))->getString(), std::to_string(One));
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 0u);
}

TEST_F(GlobalDeclarations, VertexInputsWaitForTheirUse) {
  AST_Translator &T = translatorFor(0);
  SymbolId Id = variable("position", ty::Vec4, GSQ_VertexIn);
  // Null is not a failure here: no global is made and hasError stays false. A caller has to look
  // at hasError to tell a postponed symbol from a failed one.
  EXPECT_EQ(T.translateGlobalSymbol(Id, true), nullptr);
  EXPECT_EQ(M->global_size(), 0u);
  EXPECT_FALSE(T.hasError);
}

TEST_F(GlobalDeclarations, ConstantsWithDataAreValues) {
  AST_Translator &T = translatorFor(1);
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = ty::BVec2;
  Record.type.storageQualifier = GSQ_Const;
  // Two words, so constantSize is 8 bytes. The boolean vector turns each word into an i32 mask: 0
  // stays 0 and 7 becomes -1, all bits set.
  uint32_t Words[2] = {0, 7};
  Record.constantValue = Words;
  Record.constantSize = sizeof(Words);
  SymbolId Id = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "k", &Record, false, &Id));
  Value *V = T.translateGlobalSymbol(Id, true);
  ASSERT_NE(V, nullptr);
  std::string Text;
  raw_string_ostream OS(Text);
  // Printing checks the element type, the count and both values in one comparison.
  V->print(OS);
  EXPECT_EQ(OS.str(), "<2 x i32> <i32 0, i32 -1>");
  // The value is used directly, so the constant gets no storage in the module.
  EXPECT_EQ(M->global_size(), 0u);
}

} // namespace
