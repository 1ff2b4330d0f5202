/*
 * Checks the type and storage tables, then the code that turns types and constants into symbols,
 * names and text. The fixture supplies a log, a state pointing at it and one symbol table; tests
 * add records through the state and read them back by id or name. Bad input shows up in the log's
 * internalErrors count, which several tests follow step by step, so the order of calls inside a
 * test matters. The copy tests compare addresses as well as values, to prove that stored records
 * own their arrays.
 */
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/GLSLTypes.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/SymbolTableAdds.h"
#include "glsl/frontend/TypeRecordCopies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace pxc;

namespace {

// Sizes follow from components times element size: row 23 has 6 doubles in 2 columns of 3 rows, so
// 6 * 8 = 48 bytes, and row 38 has 12 floats in 4 columns of 3 rows, so 12 * 4 = 48. The sampled
// opaque types, such as samplers and images, have size 0 and their own row index as base type.
TEST(TypeTableTest, SelectedRowsAreExact) {
  struct Row {
    unsigned index;
    uint8_t components, columns, size, rows;
    uint32_t base;
    const char *description, *keyword;
    uint8_t registerRows, registerColumns, precision;
  } rows[] = {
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
  for (const Row &row : rows) {
    const GLSLTypeSpecifierInfo &info = asGLSLTypeSpecifierInfoTable[row.index];
    // Adds the row index to failure messages, since the checks below are the same source lines for
    // each row.
    SCOPED_TRACE(row.index);
    EXPECT_EQ(info.components, row.components);
    EXPECT_EQ(info.columns, row.columns);
    EXPECT_EQ(info.sizeInBytes, row.size);
    EXPECT_EQ(info.rows, row.rows);
    EXPECT_EQ(info.baseType, row.base);
    EXPECT_STREQ(info.description, row.description);
    EXPECT_STREQ(info.keyword, row.keyword);
    EXPECT_EQ(info.registerRows, row.registerRows);
    EXPECT_EQ(info.registerColumns, row.registerColumns);
    EXPECT_EQ(info.takesPrecision, row.precision);
    // Five bytes of padding follow the three flag bytes at offsets 24 to 26 and bring the row to
    // 32 bytes.
    static const uint8_t zero[5] = {};
    EXPECT_EQ(memcmp(info.padding, zero, 5), 0);
  }
}

TEST(TypeTableTest, RowBytesAreLittleEndianAt32ByteStride) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(asGLSLTypeSpecifierInfoTable);
  // Row 8 starts at byte 8 * 32 = 256. Reading raw bytes pins the layout itself, which the member
  // reads above can't do, because they would follow a reordered struct.
  const uint8_t *vec3 = bytes + 8 * 32;
  EXPECT_EQ(vec3[0], 3);  // components
  EXPECT_EQ(vec3[2], 12); // size
  EXPECT_EQ(vec3[4], 6);  // base type, low byte
  // With the low byte first, base type 6 is stored as 6, 0, 0, 0; the other byte order would put
  // the 6 at offset 7.
  EXPECT_EQ(vec3[5], 0);
  EXPECT_EQ(vec3[24], 1); // register rows
  EXPECT_EQ(vec3[25], 3); // register columns
  EXPECT_EQ(vec3[26], 1); // takes precision
}

TEST(StorageTableTest, SelectedRows) {
  struct Row {
    unsigned index;
    const char *text;
  } rows[] = {{0, "invalid"},     {1, ""},
              {5, "__pixel_local_inEXT"}, {9, "vertex in/attribute"},
              {20, "fragment in/out"}, {25, "spec temp"}};
  for (const Row &row : rows)
    EXPECT_STREQ(apszGLSLStorageQualifierFullDescTable[row.index], row.text);
}

// GoogleTest builds a new fixture object for each test, so the error count and the symbol ids
// start afresh. The state only borrows the log, which therefore has to outlive the calls made
// through the state.
struct StateFixture : ::testing::Test {
  GLSLInfoLog log;
  GLSLCompilerState state{};
  SymbolTableList *list = nullptr;
  SymbolTable *table = nullptr;
  void SetUp() override {
    InfoLogInit(&log);
    state.infoLog = &log;
    list = SymTabListCreate();
    table = SymTabCreate(list, "Program", 8, nullptr);
  }
  // Undoes SetUp in reverse: the table goes before the list it was created in, and the log goes
  // last.
  void TearDown() override {
    SymTabDestroy(table);
    SymTabListFree(list);
    InfoLogFree(&log);
  }
  std::string name(SymbolId id) { return SymTabGetSymbolName(table, id); }
};

// A float's name is its bit pattern in hex plus a precision suffix: 1.0f is 3F800000 in IEEE 754,
// so medium precision gives 3F800000_med. Precision is part of the name, so the same value at low
// precision is another symbol, while a repeat at medium returns the first id.
TEST_F(StateFixture, ConstantSymbolsAreNamedByValueAndShared) {
  SymbolId med = 0, low = 0, none = 0, again = 0;
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, kPrecisionMedium, &med, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, kPrecisionLow, &low, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, kPrecisionNone, &none, 1.0f));
  ASSERT_TRUE(AddFloatConstantSymbol(&state, table, kPrecisionMedium, &again, 1.0f));
  EXPECT_EQ(name(med), "3F800000_med");
  EXPECT_EQ(name(low), "3F800000_low");
  EXPECT_EQ(name(none), "3F800000");
  EXPECT_EQ(again, med) << "the same constant is one symbol";

  SymbolId id = 0;
  struct Row {
    int kind;
    const char *expected;
  } rows[] = {{0, "true"}, {1, "-7_high"}, {2, "4000000000u"}, {3, "1.500000lf_low"}};
  // The other kinds are named by their decimal value: unsigned adds u, and double prints six
  // decimals and adds lf before the precision suffix.
  for (const Row &row : rows) {
    switch (row.kind) {
    case 0: AddBoolConstantSymbol(&state, table, true, &id); break;
    case 1: AddIntConstantSymbol(&state, table, -7, kPrecisionHigh, &id); break;
    case 2: AddUintConstantSymbol(&state, table, 4000000000u, kPrecisionNone, &id); break;
    case 3: AddDoubleConstantSymbol(&state, table, kPrecisionLow, &id, 1.5); break;
    }
    EXPECT_EQ(name(id), row.expected);
  }
  auto *record = static_cast<FullySpecifiedType *>(SymTabGetData(table, med));
  EXPECT_EQ(record->type.storageQualifier, kStorageConst);
  EXPECT_EQ(record->arrayKind, kArrayNone);
  EXPECT_EQ(record->lvalueStatus, kLValueNotAssignable);
  EXPECT_EQ(record->symbolId, med);
  EXPECT_EQ(record->positionPattern.kind, 3u);
  float value;
  // The constant is stored as raw bytes; memcpy reads them as a float without breaking the
  // aliasing rules.
  memcpy(&value, record->constantValue, 4);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(log.internalErrors, 0u);

  // Precision 9 is not a known value. The symbol is still added, with no suffix in its name, and
  // the mistake is counted once.
  AddIntConstantSymbol(&state, table, 5, 9, &id);
  EXPECT_EQ(name(id), "5");
  EXPECT_EQ(log.internalErrors, 1u);
}

// The text gets one "arrays of" for each dimension, then the qualifier and the type's description
// from the table; the sizes don't appear. One dimension gives the phrase once and two give it
// twice. With storage set to none, the parameter qualifier supplies the word, here inout.
TEST_F(StateFixture, TypeTextOfParameterArray) {
  int32_t sizes[] = {2};
  QualifiedType type{};
  type.parameterQualifier = kParamInOut;
  type.storageQualifier = kStorageNone;
  type.typeSpecifier = kTypeMat2x3;
  type.arrayDimensionCount = 1;
  type.arraySizes = sizes;
  StrBuf text;
  StrBufInit(&text, 8);
  AppendTypeText(&text, &type);
  EXPECT_STREQ(text.text, "arrays of inout 2X3 matrix of float");
  // Freed before the same buffer is initialised again, since the second init would otherwise lose
  // the first text.
  StrBufFree(&text);

  QualifiedType uniform{};
  uniform.storageQualifier = kStorageUniform;
  uniform.typeSpecifier = kTypeVec4;
  uniform.arrayDimensionCount = 2;
  uniform.arraySizes = sizes;
  StrBufInit(&text, 8);
  AppendTypeText(&text, &uniform);
  EXPECT_STREQ(text.text, "arrays of arrays of uniform 4-component vector of float");
  StrBufFree(&text);
}

// A struct with one float member, a variable of it with the given storage,
// and a member selection on that variable.
SymbolId MakeMemberSelection(GLSLCompilerState *state, SymbolTable *table, uint32_t storage,
                             const char *variableName) {
  // The member and the definition are locals, so this helper relies on AddStructSymbol storing its
  // own copy.
  StructMember member{};
  member.name = const_cast<char *>("f");
  ASTInitFullySpecifiedType(&member.type);
  member.type.type.typeSpecifier = kTypeFloat;
  member.type.type.precision = kPrecisionHigh;
  member.type.arrayKind = kArrayNone;
  StructDefinition definition{};
  definition.kind = kSymbolStructDefinition;
  definition.memberCount = 1;
  definition.members = &member;
  definition.sizeInBytes = 4;
  SymbolId structId = 0;
  // Deriving the struct's name from the variable's keeps them distinct within one table: v0 gives
  // v0S@@struct_def. A later test looks a struct up by this pattern, so the two must change
  // together.
  std::string structName = std::string(variableName) + "S@@struct_def";
  if (!AddStructSymbol(state, table, structName.c_str(), &definition, &structId))
    return 0;
  FullySpecifiedType variable;
  ASTInitFullySpecifiedType(&variable);
  variable.type.storageQualifier = storage;
  variable.type.typeSpecifier = kTypeStruct;
  variable.type.structId = structId;
  variable.arrayKind = kArrayNone;
  // Marked assignable for any storage, so a not-assignable answer for a member has to come from
  // the storage class and not from this field.
  variable.lvalueStatus = kLValueAssignable;
  SymbolId variableId = 0;
  if (!ASTAddVariableSymbol(state, table, variableName, &variable, &variableId))
    return 0;
  // The block has the size of a whole TypedRecord, the size also passed to SymTabAdd, though just
  // the selection part is filled in; calloc zeroes the rest.
  auto *selection = static_cast<MemberSelectionRecord *>(calloc(1, sizeof(TypedRecord)));
  *selection = MemberSelectionRecord{kSymbolMemberSelection, 0, variableId};
  SymbolId selectionId = 0;
  // Passing free hands the block over to the table on success. On failure it still belongs to this
  // function, which frees it and returns 0, the value callers test for.
  if (!SymTabAdd(table, nullptr, selection, sizeof(TypedRecord), false, &selectionId, free)) {
    free(selection);
    return 0;
  }
  return selectionId;
}

TEST_F(StateFixture, MemberSelectionAssignabilityFollowsBaseStorage) {
  struct Row {
    uint32_t storage;
    uint32_t lvalue;
  } rows[] = {{kStorageUniform, kLValueNotAssignable}, {kStorageNone, kLValueAssignable},
              {kStorageConst, kLValueNotAssignable}, {kStorageTessEvalConst, kLValueAssignable}};
  int n = 0;
  for (const Row &row : rows) {
    // The rows share one table, so each needs its own variable name: v0, v1 and so on.
    std::string variableName = "v" + std::to_string(n++);
    SymbolId selection = MakeMemberSelection(&state, table, row.storage, variableName.c_str());
    ASSERT_NE(selection, 0u);
    QualifiedType type;
    uint32_t lvalue = 0, vectorSize = 0, arrayKind = 0;
    StrBuf text;
    StrBufInit(&text, 0);
    // The answer joins two records: float and high precision come from the struct's member, while
    // the storage class comes from the variable that is selected from. Uniform and const storage
    // make the member not assignable.
    GetSymbolType(&state, table, selection, 0, &type, &lvalue, &vectorSize, &arrayKind, &text);
    EXPECT_EQ(lvalue, row.lvalue) << row.storage;
    EXPECT_EQ(type.typeSpecifier, kTypeFloat);
    EXPECT_EQ(type.storageQualifier, row.storage);
    EXPECT_EQ(type.precision, kPrecisionHigh);
    EXPECT_EQ(vectorSize, 1u);
    EXPECT_EQ(arrayKind, kArrayNone);
    StrBufFree(&text);
  }
  EXPECT_EQ(log.internalErrors, 0u);
}

TEST_F(StateFixture, StructNameAndMissingSymbolsAreInternalErrors) {
  SymbolId selection = MakeMemberSelection(&state, table, kStorageNone, "s");
  ASSERT_NE(selection, 0u);
  SymbolId structId = 0;
  ASSERT_NE(SymTabFindByName(table, "sS@@struct_def", &structId, false), nullptr);
  QualifiedType type;
  // Starting at 7 shows that the call really writes the 0 expected below.
  uint32_t lvalue = 0, vectorSize = 7, arrayKind = 0;
  // Asking for the type of a struct's own name counts as an internal error, yet the outputs are
  // still filled, so callers get defined values: the struct's id, no vector size, no array and not
  // assignable.
  GetSymbolType(&state, table, structId, 0, &type, &lvalue, &vectorSize, &arrayKind, nullptr);
  EXPECT_EQ(log.internalErrors, 1u);
  EXPECT_EQ(type.structId, structId);
  EXPECT_EQ(type.memberPrecision, kPrecisionNotRecorded);
  EXPECT_EQ(vectorSize, 0u);
  EXPECT_EQ(arrayKind, kArrayNone);
  EXPECT_EQ(lvalue, kLValueNotAssignable);
  // This id lies far past the few symbols added here. The call also shows that the vector size,
  // array kind and text outputs may be null.
  GetSymbolType(&state, table, structId + 100, 0, &type, &lvalue, nullptr, nullptr, nullptr);
  EXPECT_EQ(log.internalErrors, 2u);
  auto *definition = static_cast<StructDefinition *>(SymTabGetData(table, structId));
  // The helper left this field at 0, so a match means that adding the struct wrote the new id into
  // the stored record.
  EXPECT_EQ(definition->blockQualifiers.structId, structId) << "the copy records its own id";
}

// The name is cut at its first @, so a name that begins with @ leaves nothing. The output size
// includes the terminator: with 3 bytes, "plain" becomes "pl".
TEST(NameTest, StripDecorationAndStorageWords) {
  char out[64];
  StripNameDecoration("pos@vertex_out_var", out, sizeof(out));
  EXPECT_STREQ(out, "pos");
  StripNameDecoration("@result_float@3", out, sizeof(out));
  EXPECT_STREQ(out, "");
  StripNameDecoration("plain", out, 3);
  EXPECT_STREQ(out, "pl");
  GLSLInfoLog log;
  InfoLogInit(&log);
  GLSLCompilerState state{};
  state.infoLog = &log;
  // This word has no underscore before "in", unlike row 5 of the description table, which reads
  // __pixel_local_inEXT. Both spellings are pinned, so one text can't stand in for the other.
  EXPECT_STREQ(GetStorageWord(&state, 5), "__pixel_localinEXT");
  EXPECT_STREQ(GetStorageWord(&state, 16), "out");
  EXPECT_STREQ(GetStorageWord(&state, 17), "in");
  EXPECT_STREQ(GetStorageWord(&state, 19), "patch");
  EXPECT_EQ(log.internalErrors, 0u);
  EXPECT_STREQ(GetStorageWord(&state, 1), "");
  EXPECT_EQ(log.internalErrors, 1u);
}

TEST(TypeCopyTest, EmptyCopyAndFailureLeavesNothing) {
  QualifiedType source{}, destination{};
  ASSERT_TRUE(CopyQualifiedTypeArrays(&destination, &source));
  EXPECT_EQ(destination.arraySizes, nullptr);
  EXPECT_EQ(destination.layoutEntries, nullptr);
  EXPECT_EQ(destination.subroutineTypes, nullptr);

  int32_t sizes[] = {3, 4};
  LayoutEntry entries[] = {{1, 7, 2}};
  source.arrayDimensionCount = 2;
  source.arraySizes = sizes;
  source.layoutEntryCount = 1;
  source.layoutEntries = entries;
  source.subroutineTypeCount = 1; // with no array: the third copy fails
  // The sizes and layout entries come before the failing third array, so both must be released
  // again and their counts set back to 0. The destination is then empty and can be reused for the
  // next copy.
  ASSERT_FALSE(CopyQualifiedTypeArrays(&destination, &source));
  EXPECT_EQ(destination.arraySizes, nullptr);
  EXPECT_EQ(destination.arrayDimensionCount, 0u);
  EXPECT_EQ(destination.layoutEntries, nullptr);
  EXPECT_EQ(destination.layoutEntryCount, 0u);

  source.subroutineTypeCount = 0;
  ASSERT_TRUE(CopyQualifiedTypeArrays(&destination, &source));
  EXPECT_NE(destination.arraySizes, sizes);
  EXPECT_EQ(destination.arraySizes[1], 4);
  EXPECT_EQ(destination.layoutEntries[0].value, 2);
  FreeQualifiedTypeArrays(&destination);
  EXPECT_EQ(destination.arraySizes, nullptr);
}

TEST(TypeCopyTest, FindEntryByKeySkipsUnsetWhenAsked) {
  // An entry holds a set flag, a key and a value. Key 9 occurs twice: the plain search returns the
  // first match, value 1, while the other skips it because its flag is 0 and returns value 3.
  LayoutEntry entries[] = {{0, 9, 1}, {1, 7, 2}, {1, 9, 3}};
  EXPECT_EQ(FindEntryByKey(9, 3, entries, false)->value, 1);
  EXPECT_EQ(FindEntryByKey(9, 3, entries, true)->value, 3);
  EXPECT_EQ(FindEntryByKey(8, 3, entries, false), nullptr);
}

TEST_F(StateFixture, FunctionRecordCopyOwnsItsArrays) {
  int32_t dims[] = {4};
  QualifiedType parameters[2] = {};
  parameters[0].typeSpecifier = kTypeFloat;
  parameters[1].typeSpecifier = kTypeVec4;
  parameters[1].arrayDimensionCount = 1;
  parameters[1].arraySizes = dims;
  SymbolId parameterIds[2] = {11, 12};
  FunctionRecord function{};
  function.kind = 3; // wrong kind: counted, then forced to 1
  function.name = const_cast<char *>("f");
  function.parameterCount = 2;
  function.parameterTypes = parameters;
  function.parameterIds = parameterIds;
  function.returnType.typeSpecifier = kTypeFloat;
  SymbolId id = 0;
  // The wrong kind is counted but doesn't stop the add. The symbol goes in under its decorated
  // name, and the lookup at the end finds the same record by the plain name f.
  ASSERT_TRUE(AddFunctionSymbol(&state, table, "f@fn@floatvec4[][4]", &function, &id));
  EXPECT_EQ(log.internalErrors, 1u);
  auto *copy = static_cast<FunctionRecord *>(SymTabGetData(table, id));
  EXPECT_EQ(copy->kind, 1u);
  EXPECT_STREQ(copy->name, "f");
  EXPECT_NE(copy->name, function.name);
  EXPECT_NE(copy->parameterTypes, parameters);
  EXPECT_EQ(copy->parameterTypes[1].arraySizes[0], 4);
  // The copy must reach the nested level too: the parameter array is new, and so are the dimension
  // sizes inside its second element.
  EXPECT_NE(copy->parameterTypes[1].arraySizes, dims);
  EXPECT_EQ(copy->parameterIds[1], 12u);
  SymbolId found = 0;
  EXPECT_EQ(SymTabFindFunctionByName(table, "f", &found, 0, false), copy);
}

TEST_F(StateFixture, CheckedVariableCountsEachBrokenInvariant) {
  FullySpecifiedType good;
  ASTInitFullySpecifiedType(&good);
  good.type.parameterQualifier = kParamIn;
  good.type.storageQualifier = kStorageNone;
  good.type.typeSpecifier = kTypeFloat;
  good.lvalueStatus = kLValueAssignable;
  SymbolId id = 0;
  ASSERT_TRUE(AddCheckedVariableSymbol(&state, table, "p", &good, &id));
  EXPECT_EQ(log.internalErrors, 0u);

  // Starts from the valid record and breaks four rules at once. Each is counted separately, giving
  // 4, and the symbol is still added.
  FullySpecifiedType bad = good;
  bad.type.parameterQualifier = 0;
  bad.type.storageQualifier = kStorageUniform; // also makes lvalue 3 legal: storage != 2
  bad.type.auxiliaryQualifiers = 4;
  bad.builtinId = 1;
  ASSERT_TRUE(AddCheckedVariableSymbol(&state, table, "q", &bad, &id));
  EXPECT_EQ(log.internalErrors, 4u);

  // Restored to the valid record so that the kind is the sole mistake, which takes the count from
  // 4 to 5. Unlike a function record's wrong kind, which is corrected, this one is refused and the
  // id is set to 0.
  bad = good;
  bad.kind = kSymbolFunction;
  EXPECT_FALSE(AddCheckedVariableSymbol(&state, table, "r", &bad, &id));
  EXPECT_EQ(log.internalErrors, 5u);
  EXPECT_EQ(id, 0u);
}

} // namespace
