/*
 * Checks the front end's fixed type and storage tables, then the symbol-table helpers built around
 * them. The table tests read global rows directly, while most of the others use a fixture that
 * joins an info log, a compiler state and one symbol table. Those tests add a symbol, fetch the
 * stored record by its id and compare it with the input. The log's internalErrors count is the
 * shared signal for broken invariants, and it accumulates within a test, so expected values build
 * on earlier steps. Copy tests also compare addresses to prove that stored records own their
 * arrays.
 */
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace pxc;

namespace {

TEST(TypeTableTest, SelectedRowsAreExact) {
  // In the numeric rows below, size is components times 8 bytes for double and 4 for float or
  // bool: row 26 has 9 components, so 9 * 8 = 72. Vectors and matrices carry the index of their
  // scalar as base type, such as 6 for float; the other rows carry their own index.
  struct Row {
    unsigned index;
    uint8_t components, columns, size, rows;
    uint32_t base;
    const char *description, *keyword;
    uint8_t registerRows, registerColumns, precision;
  } Rows[] = {
      {0, 0, 0, 0, 0, 0, "invalid", "invalid", 0, 0, 0},
      {1, 0, 0, 0, 0, 1, "void", "void", 0, 0, 0},
      {2, 1, 1, 8, 0, 2, "double", "double", 1, 2, 1},
      {4, 3, 3, 24, 1, 2, "3-component vector of double", "dvec3", 2, 3, 1},
      {9, 4, 4, 16, 1, 6, "4-component vector of float", "vec4", 1, 4, 1},
      {20, 3, 3, 12, 1, 18, "3-component vector of bool", "bvec3", 1, 3, 0},
      {23, 6, 2, 48, 3, 2, "2X3 matrix of double", "dmat2x3", 2, 3, 1},
      {26, 9, 3, 72, 3, 2, "3X3 matrix of double", "dmat3X3", 3, 3, 1},
      {38, 12, 4, 48, 3, 6, "4X3 matrix of float", "mat4X3", 4, 3, 1},
      {43, 2, 3, 0, 0, 43, "samplerCube", "samplerCube", 0, 0, 0},
      {84, 2, 2, 0, 0, 84, "__samplerExternal2DY2YEXT", "__samplerExternal2DY2YEXT", 0, 0, 0},
      {85, 1, 1, 0, 0, 85, "yuvCscStandardEXT", "yuvCscStandardEXT", 1, 1, 0},
      {107, 3, 4, 0, 0, 107, "imageCubeArray", "imageCubeArray", 0, 0, 0},
      {118, 2, 2, 0, 0, 118, "uimage2DMS", "uimage2DMS", 0, 0, 0},
      {119, 1, 1, 4, 0, 119, "atomic_uint", "atomic_uint", 1, 2, 0},
      {121, 0, 0, 0, 0, 121, "struct", "struct", 0, 0, 0},
      {122, 1, 1, 4, 0, 122, "subroutine", "subroutine", 1, 1, 0},
  };
  for (const Row &Row : Rows) {
    const GLSLTypeSpecifierInfo &Info = asGLSLTypeSpecifierInfoTable[Row.index];
    SCOPED_TRACE(Row.index);
    EXPECT_EQ(Info.components, Row.components);
    EXPECT_EQ(Info.columns, Row.columns);
    EXPECT_EQ(Info.sizeInBytes, Row.size);
    EXPECT_EQ(Info.rows, Row.rows);
    EXPECT_EQ(Info.baseType, Row.base);
    EXPECT_STREQ(Info.description, Row.description);
    EXPECT_STREQ(Info.keyword, Row.keyword);
    EXPECT_EQ(Info.registerRows, Row.registerRows);
    EXPECT_EQ(Info.registerColumns, Row.registerColumns);
    EXPECT_EQ(Info.takesPrecision, Row.precision);
    // The five padding bytes are compared as well, so a row is fixed in every byte and not only in
    // its named fields.
    static const uint8_t Zero[5] = {};
    EXPECT_EQ(memcmp(Info.padding, Zero, 5), 0);
  }
}

TEST(TypeTableTest, RowBytesAreLittleEndianAt32ByteStride) {
  const auto *Bytes = reinterpret_cast<const uint8_t *>(asGLSLTypeSpecifierInfoTable);
  // Row 8 starts at byte 8 * 32 = 256. The last named field sits at offset 26, and the five
  // padding bytes after it fill offsets 27 to 31, which completes the 32-byte stride. Offsets from
  // 24 on assume 8-byte pointers.
  const uint8_t *Vec3 = Bytes + 8 * 32;
  EXPECT_EQ(Vec3[0], 3);  // components
  EXPECT_EQ(Vec3[2], 12); // size
  EXPECT_EQ(Vec3[4], 6);  // base type, low byte
  EXPECT_EQ(Vec3[5], 0);
  EXPECT_EQ(Vec3[24], 1); // register rows
  EXPECT_EQ(Vec3[25], 3); // register columns
  EXPECT_EQ(Vec3[26], 1); // takes precision
}

TEST(StorageTableTest, SelectedRows) {
  struct Row {
    unsigned index;
    const char *text;
  } Rows[] = {{0, "invalid"},
              {1, ""},
              {5, "__pixel_local_inEXT"},
              {9, "vertex in/attribute"},
              {20, "fragment in/out"},
              {25, "spec temp"}};
  // EXPECT_STREQ tells a null pointer from an empty string, so row 1 must be a real empty string.
  for (const Row &Row : Rows)
    EXPECT_STREQ(apszGLSLStorageQualifierFullDescTable[Row.index], Row.text);
}

struct StateFixture : ::testing::Test {
  GLSLInfoLog log;
  GLSLCompilerState state{};
  SymbolTableList *list = nullptr;
  SymbolTable *table = nullptr;
  // The log is set up before the state points at it, and the list before the table created in it.
  // TearDown runs the other way round: table, list, log.
  void SetUp() override {
    InfoLogInit(&log);
    state.infoLog = &log;
    list = SymTabListCreate();
    table = SymTabCreate(list, "Program", 8, nullptr);
  }
  void TearDown() override {
    SymTabDestroy(table);
    SymTabListFree(list);
    InfoLogFree(&log);
  }
  // Copies the name into a std::string so it can be compared by value. The id must exist in the
  // table, since a string cannot be built from a null name.
  std::string name(SymbolId Id) { return SymTabGetSymbolName(table, Id); }
};

TEST_F(StateFixture, ConstantSymbolsAreNamedByValueAndShared) {
  SymbolId Med = 0, Low = 0, None = 0, Again = 0;
  // A float constant is named by its bit pattern in hexadecimal plus a precision suffix: 1.0f is
  // 3F800000, so medium precision gives 3F800000_med. Precision is therefore part of the identity,
  // and the same value with another precision is another symbol.
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_Medium, &Med, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_Low, &Low, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_None, &None, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_Medium, &Again, 1.0f));
  EXPECT_EQ(name(Med), "3F800000_med");
  EXPECT_EQ(name(Low), "3F800000_low");
  EXPECT_EQ(name(None), "3F800000");
  EXPECT_EQ(Again, Med) << "the same constant is one symbol";

  SymbolId Id = 0;
  // The kind picks the add function in the switch below. 4000000000 exceeds INT32_MAX, so it shows
  // that the unsigned path does not print through a signed type.
  struct Row {
    int kind;
    const char *expected;
  } Rows[] = {{0, "true"}, {1, "-7_high"}, {2, "4000000000u"}, {3, "1.500000lf_low"}};
  for (const Row &Row : Rows) {
    switch (Row.kind) {
    case 0:
      AddBoolConstantSymbol(&state, table, true, &Id);
      break;
    case 1:
      AddIntConstantSymbol(&state, table, -7, GP_High, &Id);
      break;
    case 2:
      AddUintConstantSymbol(&state, table, 4000000000u, GP_None, &Id);
      break;
    case 3:
      AddDoubleConstantSymbol(&state, table, GP_Low, &Id, 1.5);
      break;
    }
    EXPECT_EQ(name(Id), Row.expected);
  }
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(table, Med));
  EXPECT_EQ(Record->type.storageQualifier, GSQ_Const);
  EXPECT_EQ(Record->arrayKind, AK_None);
  EXPECT_EQ(Record->lvalueStatus, LVS_NotAssignable);
  EXPECT_EQ(Record->symbolId, Med);
  EXPECT_EQ(Record->positionPattern.kind, 3u);
  float Value;
  // The value is held as raw bytes; memcpy reads them as a float without relying on alignment or
  // breaking the aliasing rules.
  memcpy(&Value, Record->constantValue, 4);
  EXPECT_EQ(Value, 1.0f);
  EXPECT_EQ(log.internalErrors, 0u);

  // Precision 9 is outside the known values. The add counts one internal error and goes on with a
  // name that has no suffix.
  AddIntConstantSymbol(&state, table, 5, 9, &Id);
  EXPECT_EQ(name(Id), "5");
  EXPECT_EQ(log.internalErrors, 1u);
}

TEST_F(StateFixture, ConstantNamesAtTheEndsOfTheirRanges) {
  SymbolId Id = 0;
  // INT32_MIN has no positive counterpart in 32 bits, so a name built by negating the value would
  // overflow.
  ASSERT_TRUE(AddIntConstantSymbol(&state, table, INT32_MIN, GP_None, &Id));
  EXPECT_EQ(name(Id), "-2147483648");
  ASSERT_TRUE(AddIntConstantSymbol(&state, table, 0, GP_Low, &Id));
  EXPECT_EQ(name(Id), "0_low");
  ASSERT_TRUE(AddIntConstantSymbol(&state, table, INT32_MAX, GP_None, &Id));
  EXPECT_EQ(name(Id), "2147483647");
  ASSERT_TRUE(AddUintConstantSymbol(&state, table, 0, GP_High, &Id));
  EXPECT_EQ(name(Id), "0u_high");
  ASSERT_TRUE(AddUintConstantSymbol(&state, table, UINT32_MAX, GP_None, &Id));
  EXPECT_EQ(name(Id), "4294967295u");
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_None, &Id, 0.0f));
  EXPECT_EQ(name(Id), "00000000");
  // Zero and minus zero compare equal but differ in the sign bit, so naming by bits keeps them
  // apart as 00000000 and 80000000. The name keeps its leading zeros at eight digits.
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_None, &Id, -0.0f));
  EXPECT_EQ(name(Id), "80000000");
  // -2.5 is -1.25 * 2, which gives sign 1, stored exponent 128 and fraction 0.25, that is
  // C0200000.
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, GP_High, &Id, -2.5f));
  EXPECT_EQ(name(Id), "C0200000_high");
  EXPECT_EQ(log.internalErrors, 0u);
}

TEST_F(StateFixture, TypeTextOfParameterArray) {
  int32_t Sizes[] = {2};
  QualifiedType Type{};
  Type.parameterQualifier = GPQ_InOut;
  Type.storageQualifier = GSQ_None;
  Type.typeSpecifier = GTS_Mat2x3;
  Type.arrayDimensionCount = 1;
  Type.arraySizes = Sizes;
  StrBuf Text;
  StrBufInit(&Text, 8);
  AppendTypeText(&Text, &Type);
  // The text names the parameter qualifier and the type behind one "arrays of"; the size 2 does
  // not appear, and GSQ_None adds no word.
  EXPECT_STREQ(Text.text, "arrays of inout 2X3 matrix of float");
  StrBufFree(&Text);

  QualifiedType Uniform{};
  Uniform.storageQualifier = GSQ_Uniform;
  Uniform.typeSpecifier = GTS_Vec4;
  Uniform.arrayDimensionCount = 2;
  Uniform.arraySizes = Sizes;
  StrBufInit(&Text, 8);
  AppendTypeText(&Text, &Uniform);
  // The prefix is repeated once per dimension, so a count of 2 gives it twice, ahead of the
  // storage word.
  EXPECT_STREQ(Text.text, "arrays of arrays of uniform 4-component vector of float");
  StrBufFree(&Text);
}

// A struct with one float member, a variable of it with the given storage,
// and a member selection on that variable.
SymbolId MakeMemberSelection(GLSLCompilerState *State, SymbolTable *Table, uint32_t Storage,
                             const char *VariableName) {
  // Member and Definition are locals that end with this function, so the stored struct must be a
  // full copy. A return value of 0 means failure, and callers check for it.
  StructMember Member{};
  Member.name = const_cast<char *>("f");
  ASTInitFullySpecifiedType(&Member.type);
  Member.type.type.typeSpecifier = GTS_Float;
  Member.type.type.precision = GP_High;
  Member.type.arrayKind = AK_None;
  StructDefinition Definition{};
  Definition.kind = SK_StructDefinition;
  Definition.memberCount = 1;
  Definition.members = &Member;
  Definition.sizeInBytes = 4;
  SymbolId StructId = 0;
  // The name is derived from the variable's, so "s" gives "sS@@struct_def". Distinct variable
  // names therefore keep the structs apart when several are added to one table.
  std::string StructName = std::string(VariableName) + "S@@struct_def";
  if (!AddStructSymbol(State, Table, StructName.c_str(), &Definition, &StructId))
    return 0;
  FullySpecifiedType Variable;
  ASTInitFullySpecifiedType(&Variable);
  Variable.type.storageQualifier = Storage;
  Variable.type.typeSpecifier = GTS_Struct;
  Variable.type.structId = StructId;
  Variable.arrayKind = AK_None;
  Variable.lvalueStatus = LVS_Assignable;
  SymbolId VariableId = 0;
  if (!ASTAddVariableSymbol(State, Table, VariableName, &Variable, &VariableId))
    return 0;
  // The block has the size of a whole TypedRecord, the same size passed to SymTabAdd, and calloc
  // zeroes the part that the smaller record does not fill.
  auto *Selection = static_cast<MemberSelectionRecord *>(calloc(1, sizeof(TypedRecord)));
  *Selection = MemberSelectionRecord{SK_MemberSelection, 0, VariableId};
  SymbolId SelectionId = 0;
  // On success the table owns the block and releases it through the free function given here. On
  // failure ownership stays with this function, hence the explicit free.
  if (!SymTabAdd(Table, nullptr, Selection, sizeof(TypedRecord), false, &SelectionId, free)) {
    free(Selection);
    return 0;
  }
  return SelectionId;
}

TEST_F(StateFixture, MemberSelectionAssignabilityFollowsBaseStorage) {
  // The variables are all recorded as LVS_Assignable, so the differing results must come from the
  // storage qualifier: uniform and const block assignment, the other two allow it.
  struct Row {
    uint32_t storage;
    uint32_t lvalue;
  } Rows[] = {{GSQ_Uniform, LVS_NotAssignable},
              {GSQ_None, LVS_Assignable},
              {GSQ_Const, LVS_NotAssignable},
              {GSQ_TessEvalConst, LVS_Assignable}};
  int N = 0;
  for (const Row &Row : Rows) {
    // One table serves all rows, so each pass needs a fresh variable name: v0, v1 and so on.
    std::string VariableName = "v" + std::to_string(N++);
    SymbolId Selection = MakeMemberSelection(&state, table, Row.storage, VariableName.c_str());
    ASSERT_NE(Selection, 0u);
    QualifiedType Type;
    uint32_t Lvalue = 0, VectorSize = 0, ArrayKind = 0;
    StrBuf Text;
    StrBufInit(&Text, 0);
    GetSymbolType(&state, table, Selection, 0, &Type, &Lvalue, &VectorSize, &ArrayKind, &Text);
    EXPECT_EQ(Lvalue, Row.lvalue) << Row.storage;
    EXPECT_EQ(Type.typeSpecifier, GTS_Float);
    // The result mixes two sources: storage comes from the selected variable, while type and
    // precision come from the struct member.
    EXPECT_EQ(Type.storageQualifier, Row.storage);
    EXPECT_EQ(Type.precision, GP_High);
    EXPECT_EQ(VectorSize, 1u);
    EXPECT_EQ(ArrayKind, AK_None);
    StrBufFree(&Text);
  }
  EXPECT_EQ(log.internalErrors, 0u);
}

TEST_F(StateFixture, StructNameAndMissingSymbolsAreInternalErrors) {
  SymbolId Selection = MakeMemberSelection(&state, table, GSQ_None, "s");
  ASSERT_NE(Selection, 0u);
  SymbolId StructId = 0;
  ASSERT_NE(SymTabFindByName(table, "sS@@struct_def", &StructId, false), nullptr);
  QualifiedType Type;
  // VectorSize starts at 7 so that the 0 expected later proves the call wrote it even on the error
  // path.
  uint32_t Lvalue = 0, VectorSize = 7, ArrayKind = 0;
  // A struct definition names a type and has no value of its own. The call counts an error but
  // still fills its outputs, with the struct id set and the symbol not assignable.
  GetSymbolType(&state, table, StructId, 0, &Type, &Lvalue, &VectorSize, &ArrayKind, nullptr);
  EXPECT_EQ(log.internalErrors, 1u);
  EXPECT_EQ(Type.structId, StructId);
  EXPECT_EQ(Type.memberPrecision, GP_NotRecorded);
  EXPECT_EQ(VectorSize, 0u);
  EXPECT_EQ(ArrayKind, AK_None);
  EXPECT_EQ(Lvalue, LVS_NotAssignable);
  // An id that is not in the table counts a second error. The optional outputs are null here, so
  // the error path must cope without them.
  GetSymbolType(&state, table, StructId + 100, 0, &Type, &Lvalue, nullptr, nullptr, nullptr);
  EXPECT_EQ(log.internalErrors, 2u);
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(table, StructId));
  EXPECT_EQ(Definition->blockQualifiers.structId, StructId) << "the copy records its own id";
}

TEST(NameTest, StripDecorationAndStorageWords) {
  char Out[64];
  // The name is cut at its first @, so "pos@vertex_out_var" becomes "pos", and a name that starts
  // with @ becomes empty.
  StripNameDecoration("pos@vertex_out_var", Out, sizeof(Out));
  EXPECT_STREQ(Out, "pos");
  StripNameDecoration("@result_float@3", Out, sizeof(Out));
  EXPECT_STREQ(Out, "");
  // The size includes the terminator: 3 leaves room for two characters, so "plain" becomes "pl".
  StripNameDecoration("plain", Out, 3);
  EXPECT_STREQ(Out, "pl");
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLCompilerState State{};
  State.infoLog = &Log;
  // The words here are not those of the full description table: row 5 reads "__pixel_local_inEXT"
  // there, without matching this one.
  EXPECT_STREQ(GetStorageWord(&State, 5), "__pixel_localinEXT");
  EXPECT_STREQ(GetStorageWord(&State, 16), "out");
  EXPECT_STREQ(GetStorageWord(&State, 17), "in");
  EXPECT_STREQ(GetStorageWord(&State, 19), "patch");
  EXPECT_EQ(Log.internalErrors, 0u);
  // Qualifier 1 has no word; the result is an empty string and not null, and one internal error is
  // counted.
  EXPECT_STREQ(GetStorageWord(&State, 1), "");
  EXPECT_EQ(Log.internalErrors, 1u);
}

TEST(TypeCopyTest, EmptyCopyAndFailureLeavesNothing) {
  QualifiedType Source{}, Destination{};
  ASSERT_TRUE(CopyQualifiedTypeArrays(&Destination, &Source));
  EXPECT_EQ(Destination.arraySizes, nullptr);
  EXPECT_EQ(Destination.layoutEntries, nullptr);
  EXPECT_EQ(Destination.subroutineTypes, nullptr);

  int32_t Sizes[] = {3, 4};
  LayoutEntry Entries[] = {{1, 7, 2}};
  Source.arrayDimensionCount = 2;
  Source.arraySizes = Sizes;
  Source.layoutEntryCount = 1;
  Source.layoutEntries = Entries;
  Source.subroutineTypeCount = 1; // with no array: the third copy fails
  // The sizes and layout entries can be copied before the subroutine copy fails, so they must be
  // released again. The destination has to end with null pointers and zero counts, or a later free
  // would act on half a copy.
  ASSERT_FALSE(CopyQualifiedTypeArrays(&Destination, &Source));
  EXPECT_EQ(Destination.arraySizes, nullptr);
  EXPECT_EQ(Destination.arrayDimensionCount, 0u);
  EXPECT_EQ(Destination.layoutEntries, nullptr);
  EXPECT_EQ(Destination.layoutEntryCount, 0u);

  Source.subroutineTypeCount = 0;
  ASSERT_TRUE(CopyQualifiedTypeArrays(&Destination, &Source));
  // Sizes is a stack array, so a shared pointer would break FreeQualifiedTypeArrays, which
  // releases only the destination's arrays.
  EXPECT_NE(Destination.arraySizes, Sizes);
  EXPECT_EQ(Destination.arraySizes[1], 4);
  EXPECT_EQ(Destination.layoutEntries[0].value, 2);
  FreeQualifiedTypeArrays(&Destination);
  EXPECT_EQ(Destination.arraySizes, nullptr);
}

TEST(TypeCopyTest, FindEntryByKeySkipsUnsetWhenAsked) {
  // The fields are a set flag, a key and a value. For key 9, the plain search returns the first
  // entry with value 1; asking for set entries skips it and reaches the third, with value 3.
  LayoutEntry Entries[] = {{0, 9, 1}, {1, 7, 2}, {1, 9, 3}};
  EXPECT_EQ(FindEntryByKey(9, 3, Entries, false)->value, 1);
  EXPECT_EQ(FindEntryByKey(9, 3, Entries, true)->value, 3);
  EXPECT_EQ(FindEntryByKey(8, 3, Entries, false), nullptr);
}

TEST_F(StateFixture, FunctionRecordCopyOwnsItsArrays) {
  // The dimensions, parameter types, ids and name belong to this test, so the checks below compare
  // addresses as well as values, down to the array sizes nested inside the second parameter.
  int32_t Dims[] = {4};
  QualifiedType Parameters[2] = {};
  Parameters[0].typeSpecifier = GTS_Float;
  Parameters[1].typeSpecifier = GTS_Vec4;
  Parameters[1].arrayDimensionCount = 1;
  Parameters[1].arraySizes = Dims;
  SymbolId ParameterIds[2] = {11, 12};
  FunctionRecord Function{};
  Function.kind = 3; // wrong kind: counted, then forced to 1
  Function.name = const_cast<char *>("f");
  Function.parameterCount = 2;
  Function.parameterTypes = Parameters;
  Function.parameterIds = ParameterIds;
  Function.returnType.typeSpecifier = GTS_Float;
  SymbolId Id = 0;
  ASSERT_TRUE(AddFunctionSymbol(&state, table, "f@fn@floatvec4[][4]", &Function, &Id));
  EXPECT_EQ(log.internalErrors, 1u);
  auto *Copy = static_cast<FunctionRecord *>(SymTabGetData(table, Id));
  EXPECT_EQ(Copy->kind, 1u);
  EXPECT_STREQ(Copy->name, "f");
  EXPECT_NE(Copy->name, Function.name);
  EXPECT_NE(Copy->parameterTypes, Parameters);
  EXPECT_EQ(Copy->parameterTypes[1].arraySizes[0], 4);
  EXPECT_NE(Copy->parameterTypes[1].arraySizes, Dims);
  EXPECT_EQ(Copy->parameterIds[1], 12u);
  SymbolId Found = 0;
  // The function was added under a decorated name, but the lookup uses plain "f" and must return
  // the very record that was stored.
  EXPECT_EQ(SymTabFindFunctionByName(table, "f", &Found, 0, false), Copy);
}

TEST_F(StateFixture, CheckedVariableCountsEachBrokenInvariant) {
  FullySpecifiedType Good;
  ASTInitFullySpecifiedType(&Good);
  Good.type.parameterQualifier = GPQ_In;
  Good.type.storageQualifier = GSQ_None;
  Good.type.typeSpecifier = GTS_Float;
  Good.lvalueStatus = LVS_Assignable;
  SymbolId Id = 0;
  ASSERT_TRUE(AddCheckedVariableSymbol(&state, table, "p", &Good, &Id));
  EXPECT_EQ(log.internalErrors, 0u);

  // Four fields are changed and the count rises from 0 to 4, yet the add still succeeds: these
  // violations are reported, not refused.
  FullySpecifiedType Bad = Good;
  Bad.type.parameterQualifier = 0;
  Bad.type.storageQualifier = GSQ_Uniform; // also makes lvalue 3 legal: storage != 2
  Bad.type.auxiliaryQualifiers = 4;
  Bad.builtinId = 1;
  ASSERT_TRUE(AddCheckedVariableSymbol(&state, table, "q", &Bad, &Id));
  EXPECT_EQ(log.internalErrors, 4u);

  // Starting again from Good keeps the four earlier violations from being counted twice. The wrong
  // kind alone takes the total from 4 to 5.
  Bad = Good;
  Bad.kind = SK_Function;
  EXPECT_FALSE(AddCheckedVariableSymbol(&state, table, "r", &Bad, &Id));
  EXPECT_EQ(log.internalErrors, 5u);
  // Id still held the symbol of "q"; the refused add must reset it to 0 so that the caller cannot
  // go on with the old id.
  EXPECT_EQ(Id, 0u);
}

} // namespace
