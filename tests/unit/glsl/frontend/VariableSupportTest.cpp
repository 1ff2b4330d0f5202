// Use tracking, statements on existing variables, struct variants and the
// position transform, on hand-made records and trees.
#include "glsl/frontend/sema/VariableSupport.h"
#include "HandTreeFixture.h"
#include "glsl/frontend/builtins/BuiltInDeclarations.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/PositionPattern.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Calls the semantic helpers for variables directly on symbol records and parse trees built by
// hand, so no source text is parsed. A test adds records to the symbol table, wraps the returned
// ids in tree nodes, passes those to a helper, then reads the outcome back from the same records,
// from Context or from the log. Scopes, log and language version are shared state within a test,
// so the order of calls matters. Derived fixtures add struct definitions for the variant tests,
// and a main function with a vec4 constructor call for the position transform.
class VariableSupportTest : public HandTreeFixture {
protected:
  void SetUp() override {
    HandTreeFixture::SetUp();
    // Set after the base set-up so that this value is the one in force; a test that needs another
    // version assigns it again.
    Context.languageVersion = 110;
  }

  // Adds the variable to the current scope, so pushing a scope first makes it a local. Sizes holds
  // one entry per dimension, with -1 for an unsized one, and an empty list means no array.
  SymbolId addVariable(const char *Name, uint32_t Type, uint32_t Storage,
                       std::vector<int32_t> Sizes = {}, const void *Constant = nullptr) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = Type;
    Record.type.storageQualifier = Storage;
    Record.type.arrayDimensionCount = uint32_t(Sizes.size());
    // Sizes dies when this function returns, so tests that read arraySizes afterwards rely on the
    // symbol table keeping its own copy.
    Record.type.arraySizes = Sizes.empty() ? nullptr : Sizes.data();
    Record.constantValue = const_cast<void *>(Constant);
    // A constant is one 4-byte scalar here; a vector or matrix constant would need another size.
    Record.constantSize = Constant ? 4 : 0;
    SymbolId Id = 0;
    EXPECT_TRUE(ASTAddVariableSymbol(Data.state, Program, Name, &Record, &Id));
    return Id;
  }
  // Gives the record in the table itself, so a test can also change it before a call. The cast is
  // unchecked: pass only ids of variables.
  FullySpecifiedType &variable(SymbolId Id) {
    return *static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  }
  // The token matters only where a message is expected, since it supplies the name and line shown
  // there.
  ParseTreeNode *leaf(SymbolId Id, ScannerToken *Token = nullptr) {
    ParseTreeNode *Node = ASTCreateNode(&Context, PNK_Leaf, Token);
    Node->symbolId = Id;
    return Node;
  }
  ParseTreeNode *node(ParseNodeKind Kind, std::vector<ParseTreeNode *> Children) {
    ParseTreeNode *Node = ASTCreateNode(&Context, Kind, nullptr);
    for (ParseTreeNode *Child : Children)
      EXPECT_TRUE(ASTAddChild(Log.get(), Node, Child));
    return Node;
  }
  // Joins the stored messages in order; an empty string therefore means nothing was reported.
  std::string messages() {
    std::string Text;
    for (uint32_t I = 0; I < Log->stored; ++I)
      Text += InfoLogGetMessage(Log.get(), I)->text.text;
    return Text;
  }
};

TEST_F(VariableSupportTest, UninitialisedUseWarnsOnceForLocals) {
  SymbolId Global = addVariable("g", GTS_Float, GSQ_None);
  // From here on variables are locals, while g stays in the global scope.
  ASSERT_TRUE(SymTabPushScope(Program));
  SymbolId Local = addVariable("l", GTS_Float, GSQ_None);
  SymbolId Assigned = addVariable("a", GTS_Float, GSQ_None);
  // Setting the flag by hand stands in for an earlier assignment to the variable.
  variable(Assigned).usageFlags |= UF_Assigned;
  SymbolId Param = addVariable("p", GTS_Float, GSQ_None);
  variable(Param).type.parameterQualifier = GPQ_In;
  SymbolId Uniform = addVariable("u", GTS_Float, GSQ_Uniform);
  ScannerToken Token = {};
  Token.text = const_cast<char *>("l");
  Token.line = 3;

  // Without the parse flag nothing warns; the read is marked all the same.
  MarkVariableRead(&Context, leaf(Local, &Token));
  EXPECT_EQ(Log->warnings, 0u);
  EXPECT_TRUE(variable(Local).usageFlags & UF_ReadMarked);

  // Turns the warning on; the read above ran without this bit and stayed silent.
  Context.parseFlags = 2;
  // Each of the four is exempt for its own reason: global scope, an earlier assignment, being an
  // in parameter, and uniform storage.
  for (SymbolId Id : {Global, Assigned, Param, Uniform})
    MarkVariableRead(&Context, leaf(Id, &Token));
  // Below a field selection or an indexing the whole is not read.
  node(PNK_Index, {leaf(Local, &Token), leaf(Assigned)});
  // The leaf is taken out of its tree because the verdict depends on the parent: the same variable
  // as a lone leaf does warn below.
  MarkVariableRead(&Context, node(PNK_Index, {leaf(Local, &Token), leaf(Assigned)})->children[0]);
  EXPECT_EQ(Log->warnings, 0u);
  // The local already carries UF_ReadMarked from the silent call, yet the first of these two reads
  // must still warn. The read mark alone must therefore not suppress the warning; only the second
  // read stays quiet.
  MarkVariableRead(&Context, leaf(Local, &Token));
  MarkVariableRead(&Context, leaf(Local, &Token));
  EXPECT_EQ(Log->warnings, 1u);
  EXPECT_EQ(messages(), "WARNING: 0:3: 'l' : used without being initialised\n");
}

TEST_F(VariableSupportTest, PendingArraySizesReachInterfaceArrays) {
  SymbolId Sized = addVariable("a", GTS_Vec4, GSQ_GeometryIn, {-1});
  SymbolId Plain = addVariable("b", GTS_Vec4, GSQ_GeometryIn);
  SymbolId Other = addVariable("c", GTS_Vec4, GSQ_VertexOut, {-1});
  // The call under test receives a storage and a size but no ids, so the variables have to be
  // found through the interface list.
  for (SymbolId Id : {Sized, Plain, Other})
    ASSERT_TRUE(SymbolIdListAppend(&Program->interfaceList, Id));
  // Only the first variable fits: b has the right storage but no dimension, and c is unsized but
  // has another storage.
  SetPendingArraySizes(&Context, GSQ_GeometryIn, 3);
  EXPECT_EQ(variable(Sized).type.arraySizes[0], 3);
  // The array is now sized, as if declared after the layout.
  EXPECT_EQ(variable(Sized).arraySize, 3);
  EXPECT_EQ(variable(Sized).arrayKind, AK_Sized);
  EXPECT_EQ(variable(Plain).type.arrayDimensionCount, 0u);
  EXPECT_EQ(variable(Other).type.arraySizes[0], -1);
}

TEST_F(VariableSupportTest, InvariantAndPreciseStatements) {
  addVariable("pos", GTS_Vec4, GSQ_VertexOut);
  addVariable("u", GTS_Vec4, GSQ_Uniform);
  addVariable("attr", GTS_Vec4, GSQ_VertexIn);
  addVariable("fin", GTS_Vec4, GSQ_FragmentIn);
  struct Case {
    const char *Name;
    // Api goes into languageProfile: rows with 1 use the GLSL ES versions 100 and 300, rows with 0
    // the desktop versions 110 and 420.
    uint32_t Api, Version;
    bool Nested;
    const char *Message; // empty: accepted
  } Cases[] = {
      {"pos", 0, 110, false, ""},
      {"nothing", 0, 110, false, "ERROR: 0:1: 'nothing' : undeclared identifier\n"},
      {"u", 0, 110, false, "ERROR: 0:1: 'u' : only shader outputs can be made invariant\n"},
      {"attr", 1, 300, false, "ERROR: 0:1: 'attr' : only shader outputs can be made invariant\n"},
      // Inputs of later stages only where the language allows it.
      {"fin", 0, 420, false, ""},
      {"fin", 1, 100, false, ""},
      {"fin", 1, 300, false, "ERROR: 0:1: 'fin' : only shader outputs can be made invariant\n"},
      {"pos", 0, 110, true, "ERROR: 0:1: 'pos' : invariant can only be used at the global level\n"},
  };
  for (const Case &C : Cases) {
    // The log is emptied for each row because messages() returns everything stored; an earlier
    // error would otherwise spoil the next comparison.
    InfoLogFree(Log.get());
    InfoLogInit(Log.get());
    Data.languageProfile = C.Api;
    Context.languageVersion = C.Version;
    if (C.Nested) {
      // The name is still found from the inner scope, so the row expects the complaint about the
      // level and not an undeclared identifier.
      ASSERT_TRUE(SymTabPushScope(Program));
    }
    ScannerToken Token = {};
    Token.text = const_cast<char *>(C.Name);
    Token.line = 1;
    // The call returns true for refused names as well; a user error shows only in the log.
    EXPECT_TRUE(DeclareInvariant(&Context, &Token));
    EXPECT_EQ(messages(), C.Message) << C.Name << " " << C.Version;
    if (C.Nested) {
      // Back to the global scope, so that the nesting does not leak into what follows.
      ASSERT_TRUE(SymTabPopScope(Program));
    }
  }
  Data.languageProfile = 0;
  SymbolId Id = 0;
  ASSERT_TRUE(SymTabLookupName(Program, "pos", &Id, false, true));
  // Bit 0 is the invariant mark, left by the accepted row for this variable.
  EXPECT_EQ(variable(Id).type.auxiliaryQualifiers & 1, 1u);

  InfoLogFree(Log.get());
  InfoLogInit(Log.get());
  ScannerToken Token = {};
  Token.text = const_cast<char *>("pos");
  EXPECT_TRUE(DeclarePrecise(&Context, &Token));
  EXPECT_EQ(variable(Id).type.precise, 1u);
  Token.text = const_cast<char *>("missing");
  EXPECT_TRUE(DeclarePrecise(&Context, &Token));
  // The token's line was left at zero, hence 0:0.
  EXPECT_EQ(messages(), "ERROR: 0:0: 'missing' : undeclared identifier\n");
}

TEST_F(VariableSupportTest, ConstantIntValues) {
  // Bits is the pattern of 1.0f. A helper that ignored the type would report success for the float
  // and hand back 1065353216.
  int32_t Seven = 7, Bits = 0x3f800000;
  struct Case {
    SymbolId Id;
    bool Found;
  } Cases[] = {
      {addVariable("i", GTS_Int, GSQ_Const, {}, &Seven), true},
      {addVariable("u", GTS_Uint, GSQ_Const, {}, &Seven), true},
      {addVariable("f", GTS_Float, GSQ_Const, {}, &Bits), false},
      {addVariable("v", GTS_Int, GSQ_None), false},
  };
  for (const Case &C : Cases) {
    // Starts at a value other than 7, so a call that reports success without writing the result is
    // caught.
    int32_t Value = 0;
    EXPECT_EQ(GetConstantIntValue(&Context, leaf(C.Id), &Value), C.Found) << C.Id;
    if (C.Found) {
      EXPECT_EQ(Value, 7);
    }
  }
}

TEST_F(VariableSupportTest, ClipDistanceMemberSharesItsSizeWord) {
  PerVertexMemberList List = {};
  // -1 asks for an unsized array and the 8 below for a sized one. The list keeps the addresses of
  // these words, so both must outlive it.
  int32_t Size = -1;
  ASSERT_TRUE(AppendClipDistanceMember(List, &Size));
  int32_t Known = 8;
  ASSERT_TRUE(AppendClipDistanceMember(List, &Known));
  ASSERT_EQ(List.count, 2u);
  EXPECT_STREQ(List.members[0].name, "gl_ClipDistance");
  EXPECT_EQ(List.members[0].type.arrayKind, uint32_t(AK_Unsized));
  EXPECT_EQ(List.members[1].type.arrayKind, uint32_t(AK_Sized));
  EXPECT_EQ(List.members[1].type.arraySize, 8);
  EXPECT_EQ(List.members[0].type.type.precision, uint32_t(GP_High));
  // The dimension is the caller's word: a size fixed later shows through.
  EXPECT_EQ(List.members[0].type.type.arraySizes, &Size);
  // The names and the member array belong to the caller and are freed here; the dimension words
  // are locals of this test and must not be.
  for (uint32_t I = 0; I < List.count; ++I)
    std::free(List.members[I].name);
  std::free(List.members);
}

// Struct variants --------------------------------------------------------------

class StructVariantTest : public VariableSupportTest {
protected:
  // "Name@@struct_def" with float, vec3 and (optionally) a nested struct
  // member, each an array when given sizes.
  SymbolId addStruct(const char *Name, SymbolId Nested = 0, int32_t *FloatSize = nullptr) {
    // All three members are filled in, but the member count further down decides whether the
    // nested one takes part.
    StructMember Members[3] = {};
    // vec3 is written as the enumerator just before GTS_Vec4, which relies on the vector types
    // being numbered in sequence.
    uint32_t Types[3] = {GTS_Float, GTS_Vec4 - 1, GTS_Struct};
    const char *Names[3] = {"f", "v", "s"};
    for (int I = 0; I < 3; ++I) {
      ASTInitFullySpecifiedType(&Members[I].type);
      Members[I].name = const_cast<char *>(Names[I]);
      Members[I].type.type.typeSpecifier = Types[I];
      Members[I].type.type.precision = GP_Medium;
      Members[I].type.type.structId = I == 2 ? Nested : 0;
    }
    // Only f becomes an array, with one dimension.
    if (FloatSize) {
      Members[0].type.type.arrayDimensionCount = 1;
      Members[0].type.type.arraySizes = FloatSize;
    }
    StructDefinition Definition = {};
    Definition.kind = SK_StructDefinition;
    Definition.memberCount = Nested ? 3 : 2;
    // The member array is local to this function, so reading members later relies on the symbol
    // table having copied them.
    Definition.members = Members;
    SymbolId Id = 0;
    // A variant's name puts its number between the two signs of this suffix: S@@struct_def leads
    // to S@0@struct_def.
    EXPECT_TRUE(AddStructSymbol(Data.state, Program, (std::string(Name) + "@@struct_def").c_str(),
                                &Definition, &Id));
    return Id;
  }
  // The cast is unchecked, so the id must name a struct definition, either a base or a variant.
  StructDefinition &definition(SymbolId Id) {
    return *static_cast<StructDefinition *>(SymTabGetData(Program, Id));
  }
};

TEST_F(StructVariantTest, OneVariantPerStorageAndLayout) {
  int32_t Three = 3;
  SymbolId Inner = addStruct("Inner");
  SymbolId S = addStruct("S", Inner, &Three);
  SymbolId In = 0, Out = 0, Again = 0, Block = 0;
  uint32_t Flags = 0;
  ASSERT_TRUE(InstantiateStructForStorage(&Context, false, S, GSQ_FragmentIn, 0x7, 0, nullptr, &In,
                                          &Flags));
  EXPECT_EQ(Flags, 1u << 29);
  ASSERT_TRUE(
      InstantiateStructForStorage(&Context, false, S, GSQ_VertexOut, 0, 0, nullptr, &Out, &Flags));
  // Variants are numbered from zero in order of creation, which ties these names to the order of
  // the two calls above.
  EXPECT_STREQ(SymTabGetSymbolName(Program, In), "S@0@struct_def");
  EXPECT_STREQ(SymTabGetSymbolName(Program, Out), "S@1@struct_def");
  // The same storage again finds the first variant.
  ASSERT_TRUE(InstantiateStructForStorage(&Context, false, S, GSQ_FragmentIn, 0x7, 0, nullptr,
                                          &Again, &Flags));
  EXPECT_EQ(Again, In);
  // A uniform block is the base definition itself.
  ASSERT_TRUE(
      InstantiateStructForStorage(&Context, true, S, GSQ_Uniform, 0, 0, nullptr, &Block, &Flags));
  EXPECT_EQ(Block, S);
  // Flags held bit 29 after the first call, so zero here shows that the result is overwritten and
  // not accumulated.
  EXPECT_EQ(Flags, 0u);

  const StructDefinition &Variant = definition(In);
  EXPECT_EQ(Variant.baseDefinitionId, S);
  ASSERT_EQ(Variant.memberCount, 3u);
  EXPECT_EQ(Variant.members[0].type.type.storageQualifier, uint32_t(GSQ_FragmentIn));
  // 0x7 was passed in; bit 0, the invariant mark, is not handed on to the members, which leaves
  // 0x6.
  EXPECT_EQ(Variant.members[0].type.type.auxiliaryQualifiers, 0x6u); // centroid and flat
  // 3 floats, a vec3 and a nested variant of 2 rows.
  EXPECT_EQ(Variant.elementCount, 3u + 1u + 2u);
  // The nested struct gets a variant of its own, and the member is pointed at it instead of at
  // Inner.
  SymbolId NestedVariant = Variant.members[2].type.type.structId;
  EXPECT_NE(NestedVariant, Inner);
  EXPECT_EQ(definition(NestedVariant).baseDefinitionId, Inner);
  // Only the fragment input and vertex output calls added variants; the repeated request and the
  // uniform block added none.
  EXPECT_EQ(definition(S).variantCount, 2u);

  // Variants and base compare as one struct type.
  QualifiedType A = {}, B = {};
  // A names a variant and B its base, so comparing the ids alone would call them different.
  A.typeSpecifier = B.typeSpecifier = GTS_Struct;
  A.structId = In;
  B.structId = S;
  EXPECT_TRUE(SameType(&Context, &A, &B));
  B.structId = Inner;
  EXPECT_FALSE(SameStructType(&Context, &A, &B));
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(StructVariantTest, LayoutEntriesAndPrecisionsOfBuffers) {
  SymbolId S = addStruct("S");
  LayoutEntry Std430[2] = {{1, 5, 0}, {1, 7, 2}}; // a packing entry and a location
  LayoutEntry Other[1] = {{1, 4, 0}};
  SymbolId First = 0, Same = 0, Different = 0;
  uint32_t Flags = 0;
  ASSERT_TRUE(
      InstantiateStructForStorage(&Context, false, S, GSQ_Buffer, 0, 1, Std430, &First, &Flags));
  // The location does not take part in the comparison.
  ASSERT_TRUE(
      InstantiateStructForStorage(&Context, false, S, GSQ_Buffer, 0, 1, Std430, &Same, &Flags));
  // Differs from the calls above only in the packing entry, 4 instead of 5, which is enough for a
  // separate variant.
  ASSERT_TRUE(
      InstantiateStructForStorage(&Context, false, S, GSQ_Buffer, 0, 1, Other, &Different, &Flags));
  EXPECT_EQ(Same, First);
  EXPECT_NE(Different, First);
  // Buffer members keep their precision aside and become highp.
  const StructMember &Member = definition(First).members[0];
  EXPECT_EQ(Member.type.type.precision, uint32_t(GP_High));
  EXPECT_EQ(Member.type.type.memberPrecision, uint32_t(GP_Medium));
  // Buffer variants carry no element count, unlike the stage input variant in the test above.
  EXPECT_EQ(definition(First).elementCount, 0u);
  // A struct without a base definition is a broken table.
  SymbolId Missing = 0;
  // No symbol has this id, so the call fails, leaves the result at zero and logs one internal
  // error.
  EXPECT_FALSE(InstantiateStructForStorage(&Context, false, 12345, GSQ_Buffer, 0, 0, nullptr,
                                           &Missing, &Flags));
  EXPECT_EQ(Missing, 0u);
  EXPECT_EQ(Log->internalErrors, 1u);
}

// The position transform ---------------------------------------------------------

class PositionPatternTest : public VariableSupportTest {
protected:
  void SetUp() override {
    VariableSupportTest::SetUp();
    Position = addVariable("gl_Position", GTS_Vec4, GSQ_VertexOut);
    // The state holds the id of the position output, so this must be set before a pattern is
    // recorded.
    Data.state->positionSymbolId = Position;
    Matrix = addVariable("mvp", GTS_LastMatrix, GSQ_Uniform);
    Attribute = addVariable("pos", GTS_Vec4 - 1, GSQ_VertexIn);
    float One = 1.0f;
    One_ = addVariable("@one", GTS_Float, GSQ_Const, {}, &One);
    // main, its body one scope in.
    FunctionRecord Main = {};
    Main.kind = SK_Function;
    Main.name = const_cast<char *>("main");
    // Writes the id of main into Context.currentFunction, which makes the trees built later count
    // as code of main.
    ASSERT_TRUE(
        AddFunctionSymbol(Data.state, Program, "main@fn@", &Main, &Context.currentFunction));
    FunctionRecord Vec4 = {};
    Vec4.kind = SK_Function;
    Vec4.name = const_cast<char *>("vec4");
    Vec4.functionKind = 2;
    Vec4.returnType.typeSpecifier = GTS_Vec4;
    SymbolId Constructor = 0;
    ASSERT_TRUE(AddFunctionSymbol(Data.state, Program, "@constructor@vec4", &Vec4, &Constructor));
    // A call node does not name its function directly: it carries the id of this result record,
    // which in turn holds the constructor's id.
    TypedRecord Call = {};
    Call.kind = SK_CallResult;
    Call.calledFunctionId = Constructor;
    ASSERT_TRUE(AddTypedSymbol(Data.state, Program, "@call", &Call, &CallResult));
    // This scope is the body of main. Assignments made here are at its top level, and one more
    // push puts them inside a branch.
    ASSERT_TRUE(SymTabPushScope(Program));
  }
  // vec4(pos, 1.0)
  ParseTreeNode *construct() {
    // Each argument sits in a sequence node of its own, in call order.
    ParseTreeNode *Call =
        node(PNK_Call, {node(PNK_Sequence, {leaf(Attribute)}), node(PNK_Sequence, {leaf(One_)})});
    Call->symbolId = CallResult;
    return Call;
  }
  SymbolId Position = 0, Matrix = 0, Attribute = 0, One_ = 0, CallResult = 0;
};

TEST_F(PositionPatternTest, TransformAtTheTopOfMain) {
  // The arguments are the target and the assigned value, so this stands for gl_Position = mvp *
  // vec4(pos, 1.0).
  RecordPositionPattern(Data.state, &Context, leaf(Position),
                        node(PNK_Multiply, {leaf(Matrix), construct()}));
  EXPECT_TRUE(Context.positionPatternDecided);
  // Kind 1 is a matrix times a constructed vector, kind 2 the constructed vector alone, and kind 0
  // no usable pattern.
  EXPECT_EQ(Context.positionPattern.kind, 1u);
  EXPECT_EQ(Context.positionPattern.matrixId, Matrix);
  EXPECT_EQ(Context.positionPattern.attributeId, Attribute);
  ASSERT_EQ(Context.positionPattern.constantCount, 1);
  // Constants are kept as raw bits; this is 1.0f, the only argument after the attribute.
  EXPECT_EQ(Context.positionPattern.constants[0], 0x3f800000u);
  // A second write undoes it.
  RecordPositionPattern(Data.state, &Context, leaf(Position), leaf(Attribute));
  EXPECT_EQ(Context.positionPattern.kind, 0u);
}

TEST_F(PositionPatternTest, ThroughVariablesAndNotInsideBranches) {
  // vec4 v = vec4(pos, 1.0); mat4 m = mvp; gl_Position = m * ... is not
  // recognised through m (m is no uniform) but v carries its pattern.
  SymbolId V = addVariable("v", GTS_Vec4, GSQ_None);
  // For an ordinary variable the pattern goes into its own record, not into Context.
  RecordPositionPattern(Data.state, &Context, leaf(V), construct());
  EXPECT_EQ(variable(V).positionPattern.kind, 2u);
  EXPECT_EQ(variable(V).positionPattern.constantCount, 1);

  ASSERT_TRUE(SymTabPushScope(Program)); // inside an if
  // The same tree is accepted at the top of main, so only the extra scope can cause the refusal.
  RecordPositionPattern(Data.state, &Context, leaf(Position),
                        node(PNK_Multiply, {leaf(Matrix), construct()}));
  // The question counts as decided even though no pattern was taken.
  EXPECT_TRUE(Context.positionPatternDecided);
  EXPECT_EQ(Context.positionPattern.kind, 0u);
  // Other stages record nothing.
  Context.stage = 1;
  SymbolId W = addVariable("w", GTS_Vec4, GSQ_None);
  RecordPositionPattern(Data.state, &Context, leaf(W), construct());
  // The same tree gave v kind 2 in the earlier stage, so 3 shows that it was not recognised here.
  EXPECT_EQ(variable(W).positionPattern.kind, 3u);
}

} // namespace
} // namespace pxc
