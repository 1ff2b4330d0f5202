// The records, metadata and slot words of translated variables, and the
// tables they are made from.
#include "TypeFixture.h"

#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/IR/Metadata.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Describes variables against a program info that starts zeroed, so any program resource found in
// it was added by the test itself.
struct ResourceEntries : TypeFixture {
  GLSLProgramInfo programInfo = {};
  std::unique_ptr<TranslatedSymbolInfo> info;

  void SetUp() override {
    TypeFixture::SetUp();
    // Needs the state and table that the base SetUp makes, and keeps the address of programInfo,
    // through which the resources of used blocks are reached.
    info = std::make_unique<TranslatedSymbolInfo>(state.get(), table, &programInfo, 1, nullptr);
  }
  void TearDown() override {
    // Frees what the described variables added to the program info, while the base fixture is
    // still up.
    releaseGLSLProgramInfo(&programInfo);
    TypeFixture::TearDown();
  }

  // Runs createResourceEntries for one top-level variable, taking the storage qualifier from the
  // type record. Cursor starts at 0 on every call and its final value is dropped, so no variable's
  // slots depend on those described before it.
  TranslatedSymbol *describe(Type *T, uint32_t Id, const std::string &Key, FullySpecifiedType &R,
                             uint32_t Parent = 0) {
    uint32_t Cursor = 0;
    return createResourceEntries(*info, *module, *translator, T, Id, Key, &R,
                                 R.type.storageQualifier, nullptr, 0, 0, 0, Parent, Cursor, 0);
  }
  // The operands of the named metadata, printed.
  std::string operands(const std::string &Name) {
    NamedMDNode *Node = module->getNamedMetadata(Name);
    if (!Node)
      return "<none>";
    std::string S;
    raw_string_ostream OS(S);
    for (MDNode *Op : Node->operands())
      printTuple(OS, Op);
    return OS.str();
  }
  // Recurses into nested tuples. Null has to be handled first, because dyn_cast does not accept
  // it, and it is an expected value: a variable without qualifiers has null in place of its list.
  static void printTuple(raw_ostream &OS, const Metadata *M) {
    if (!M) {
      OS << "null";
    } else if (auto *S = dyn_cast<MDString>(M)) {
      OS << '"' << S->getString() << '"';
    } else if (auto *N = dyn_cast<MDNode>(M)) {
      OS << '{';
      for (unsigned I = 0; I < N->getNumOperands(); ++I) {
        if (I)
          OS << ", ";
        printTuple(OS, N->getOperand(I).get());
      }
      OS << '}';
    }
  }
};

TEST_F(ResourceEntries, MetadataOfAVariable) {
  struct Row {
    const char *name;
    FullySpecifiedType record;
    const char *expected;
  };
  FullySpecifiedType Plain = record(ty::Float, GSQ_Uniform);
  // A layout entry {1, LQ_Location, 3} is printed as code, value, then the entry's first field:
  // {"7", "3", "1"}. The precision follows as an item of its own with code 62, where medium is 2
  // and high is 3.
  FullySpecifiedType Located = record(ty::Float, GSQ_Uniform, {}, {{1, LQ_Location, 3}});
  Located.type.precision = GP_Medium;
  // The format entry holds the value 0 but is printed with 12, so that number is not taken from
  // the entry. The second entry has 0 as its first field, which comes out as the last string of
  // its tuple.
  FullySpecifiedType Image =
      record(ty::Image2D, GSQ_Uniform, {}, {{1, LQ_Rgba8, 0}, {0, LQ_NumViews, 2}});
  Image.type.precision = GP_High;
  // An explicit GP_None is still written, with value 0, whereas the rows that leave the precision
  // alone have no item with code 62. The qualifier flag adds the item with code 59 and an empty
  // value.
  FullySpecifiedType Position = record(ty::Vec4, GSQ_VertexOut);
  Position.builtinId = 1;
  Position.codegen.qualifierFlags = 1;
  Position.type.precision = GP_None;
  // This and the next two records test the first operand, which is the built-in's interface number
  // and not its id: 183 becomes 188, 201 becomes 196 and 178 becomes 183.
  FullySpecifiedType Builtin183 = record(ty::Float, GSQ_VertexOut);
  Builtin183.builtinId = 183;
  FullySpecifiedType Builtin201 = record(ty::Float, GSQ_VertexOut);
  Builtin201.builtinId = 201;
  FullySpecifiedType Builtin178 = record(ty::Float, GSQ_VertexOut);
  Builtin178.builtinId = 178;
  Row Rows[] = {
      {"v00000001", Plain, "{\"0\", \"0\", null}"},
      {"v00000002", Located, "{\"0\", \"0\", {{\"7\", \"3\", \"1\"}, {\"62\", \"2\", \"1\"}}}"},
      {"v00000003", Image,
       "{\"0\", \"0\", {{\"36\", \"12\", \"1\"}, {\"58\", \"2\", \"0\"}, {\"62\", \"3\", \"1\"}}}"},
      {"v00000004", Position, "{\"1\", \"0\", {{\"62\", \"0\", \"1\"}, {\"59\", \"\", \"1\"}}}"},
      {"v00000005", Builtin183, "{\"188\", \"0\", null}"},
      {"v00000006", Builtin201, "{\"196\", \"0\", null}"},
      {"v00000007", Builtin178, "{\"183\", \"0\", null}"},
  };
  for (Row &R : Rows) {
    SCOPED_TRACE(R.name);
    Type *T = translate(R.record);
    ASSERT_NE(T, nullptr);
    // All rows share symbol id 1. The key is what names the metadata node, so the differing keys
    // keep the rows apart.
    describe(T, 1, R.name, R.record);
    EXPECT_EQ(operands(R.name), R.expected);
  }
}

// An array gets one extra record that stands for all its elements, under the array's key with
// ".X.0" added and with the same metadata. For vec4[3] the element has 4 slots and the array 3 * 4
// = 12. The element's array count is 0, which marks it as not being an array itself.
TEST_F(ResourceEntries, ArraysGetAnElementRecord) {
  FullySpecifiedType R = record(ty::Vec4, GSQ_Uniform, {3});
  Type *T = translate(R, 3);
  TranslatedSymbol *Record = describe(T, 9, "v00000009", R);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(operands("v00000009.X.0"), operands("v00000009"));
  TranslatedSymbol *Element = info->find("v00000009.X.0");
  ASSERT_NE(Element, nullptr);
  EXPECT_EQ(Record->memberRecords[0], Element);
  EXPECT_EQ(Record->arrayCount, 3u);
  EXPECT_EQ(Record->totalSlots, 12u);
  EXPECT_EQ(Element->arrayCount, 0u);
  EXPECT_EQ(Element->slotCount, 4);
  EXPECT_EQ(Record->registerType, 2u);
}

// The layout decides whether matrix columns are padded: a mat2 gives 0x33 in std140, with columns
// four words apart, but 0xF when packed. Transposing swaps the roles of rows and columns, so a
// mat2x3 becomes three vectors of two, 0x333. Three doubles take six bits and are padded to eight
// even when packed, hence 0x3F3F3F3F for four such columns. Structures give 0, as their members
// have masks of their own.
TEST_F(ResourceEntries, ComponentMasks) {
  struct Row {
    uint32_t type, layout;
    bool transposed;
    uint32_t mask;
  } Rows[] = {
      {ty::Float, BL_Packed, false, 0x1},         {ty::Vec3, BL_Packed, false, 0x7},
      {ty::DVec3, BL_Packed, false, 0x3F},        {ty::Mat2x2, BL_Std140, false, 0x33},
      {ty::Mat2x2, BL_Packed, false, 0xF},        {ty::Mat2x3, BL_Std140, true, 0x333},
      {ty::Mat2x3, BL_Std140, false, 0x77},       {ty::DMat4x3, BL_Packed, false, 0x3F3F3F3F},
      {ty::DMat3x4, BL_Packed, true, 0x3F3F3F3F}, {ty::Sampler2D, BL_Packed, false, 0x3},
      {GTS_Struct, BL_Packed, false, 0},          {ty::AtomicUint, BL_Packed, false, 0x3},
  };
  for (Row R : Rows)
    EXPECT_EQ(componentMaskOf(R.type, R.layout, R.transposed), R.mask) << R.type;

  // mat2 as a vertex input (column padding) and as a vertex output.
  FullySpecifiedType In = record(ty::Mat2x2, GSQ_VertexIn);
  FullySpecifiedType Out = record(ty::Mat2x2, GSQ_VertexOut);
  // The two records differ only in their storage qualifier, so that alone chooses between padded
  // and packed columns.
  EXPECT_EQ(describe(translate(In), 1, "v00000001", In)->componentMask, 0x33u);
  EXPECT_EQ(describe(translate(Out), 2, "v00000002", Out)->componentMask, 0xFu);
}

TEST_F(ResourceEntries, LayoutCodesInterfaceNumbersAndRegisterTypes) {
  // The ids sit at the edges of ranges that map differently: 11 stays 11 but 12 becomes 13, and 80
  // to 81 carry on from 36 to 37. Ids without a code of their own, such as 27, 35, 100 and 108,
  // all give 65.
  struct Code {
    uint32_t id, code;
  } Codes[] = {{0, 0},   {11, 11}, {12, 13}, {26, 27},  {27, 65},
               {29, 29}, {34, 34}, {35, 65}, {36, 36},  {80, 36},
               {81, 37}, {98, 54}, {99, 58}, {100, 65}, {107, kComponentLayoutCode},
               {108, 65}};
  for (Code C : Codes)
    EXPECT_EQ(layoutMetadataCode(C.id), C.code) << C.id;
  // Several built-ins share the number 196, so the mapping cannot be reversed. It must also be
  // applied just once, since a result can be another built-in's id: 178 gives 183, and 183 would
  // give 188.
  Code Numbers[] = {{0, 0},     {3, 196},   {67, 67},   {113, 196}, {122, 196},
                    {154, 149}, {183, 188}, {200, 194}, {201, 196}, {178, 183}};
  for (Code C : Numbers)
    EXPECT_EQ(interfaceNumberOfBuiltin(C.id), C.code) << C.id;
  // The storage qualifier gives the usual answer, such as 2 for a uniform and 12 for a vertex
  // output, but some built-ins override it: a fragment input gives 0, while built-in 67 with the
  // same storage gives 31.
  struct Register {
    uint32_t builtin, storage, type;
  } Registers[] = {{119, GSQ_ComputeIn, 20}, {105, GSQ_VertexIn, 0},   {128, GSQ_TessCtrlIn, 0},
                   {187, GSQ_Uniform, 2},    {67, GSQ_FragmentIn, 31}, {0, GSQ_VertexOut, 12},
                   {0, GSQ_FragmentIn, 0},   {0, GSQ_Uniform, 2}};
  for (Register R : Registers)
    EXPECT_EQ(initialRegisterType(R.builtin, R.storage), R.type) << R.builtin;
}

// One step is removed from the end of the key at a time. A plain member step loses only its
// number, while an element step loses ".X" and its number together and reports an element. Without
// a dot nothing is cut; "vX" comes back whole and yet reports an element.
TEST_F(ResourceEntries, StripTypeSuffix) {
  struct Row {
    const char *key, *owner;
    bool element;
  } Rows[] = {
      {"v0000002a.X.0.3", "v0000002a.X.0", false},
      {"v0000002a.X.0", "v0000002a", true},
      {"v0000002a.7", "v0000002a", false},
      {"v0000002a", "v0000002a", false},
      {"vX", "vX", true},
  };
  for (Row R : Rows) {
    // Starts as the opposite of the expected value, so the test fails if the function leaves the
    // flag unwritten in either case.
    bool Element = !R.element;
    EXPECT_EQ(stripTypeSuffix(R.key, Element), R.owner) << R.key;
    EXPECT_EQ(Element, R.element) << R.key;
  }
}

// The std140 block of the type tests: member records at their word
// offsets, linked to the block's record; a sampler member of a plain
// struct advances the ordinal without a record.
TEST_F(ResourceEntries, BlockMembersAndTheirSlots) {
  // The layout qualifier is put on the members as well as on the block.
  auto Member = [&](uint32_t T) { return record(T, GSQ_Uniform, {}, blockLayouts(LQ_Std140)); };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140));
  SymbolId B = structDefinition(
      "B", {Member(ty::Float), Member(ty::Vec2), Member(ty::Float), Member(ty::Mat2)}, &Declared);
  FullySpecifiedType Block = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140), B);
  // Marks the block as used, which is what earns it the program resource checked further down.
  Block.usageFlags = UF_Assigned;
  Type *T = translate(Block);
  TranslatedSymbol *R = describe(T, 7, "v00000007", Block);
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(R->flags & TSF_Struct);
  ASSERT_EQ(R->memberRecords.size(), 4u);
  // The number in a key is the index in the translated type, where pads count too, and not the
  // member's ordinal. The float is at 0, a pad at 1, the vec2 at 2 and the second float at 3;
  // three pads fill words 5 to 7, so the mat2 is at 7. Its slot offset is 8 because slot offsets
  // count words.
  struct Row {
    uint16_t member;
    const char *key;
    int16_t slotOffset;
    uint32_t mask;
  } Rows[] = {{0, "v00000007.0", 0, 0x1},
              {1, "v00000007.2", 2, 0x3},
              {2, "v00000007.3", 4, 0x1},
              {3, "v00000007.7", 8, 0x33}};
  for (Row Expected : Rows) {
    SCOPED_TRACE(Expected.key);
    TranslatedSymbol *M = info->find(Expected.key);
    ASSERT_NE(M, nullptr);
    // The block's own map goes by ordinal, so the mat2 is found at 3 there, though its key ends in
    // 7.
    EXPECT_EQ(R->memberRecords[Expected.member], M);
    EXPECT_EQ(M->slotOffset, Expected.slotOffset);
    EXPECT_EQ(M->componentMask, Expected.mask);
    EXPECT_EQ(M->parentSymbolId, 7u);
    EXPECT_EQ(M->memberOrdinal, Expected.member);
  }
  // The used block has its program resource, with the member slot words.
  ProgramResource *P = programInfo.programResources;
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->symbolId, 7u);
  // Asserted before the members are indexed below.
  ASSERT_EQ(P->memberCount, 4u);
  EXPECT_EQ(P->members[3].offsetInParent, 8u);
  // In std140 each mat2 column starts on a new group of four words, which agrees with its mask
  // 0x33.
  EXPECT_EQ(P->members[3].columnSlots, 4u);
  EXPECT_EQ(P->members[1].componentMask, 0x3u);
  EXPECT_EQ(internalErrors(), 0u);

  // The second half uses a structure without a block layout, whose members may be reordered. Keys
  // and ordinals therefore follow the sorted order and not the order of declaration.
  SymbolId S = structDefinition("S", {record(ty::Float), record(ty::Sampler2D), record(ty::Vec2)});
  FullySpecifiedType Holder = record(GTS_Struct, GSQ_Uniform, {}, {}, S);
  TranslatedSymbol *H = describe(translate(Holder), 8, "v00000008", Holder);
  ASSERT_NE(H, nullptr);
  // Sorted: vec2, float; the sampler trails and takes ordinal 2.
  EXPECT_EQ(H->memberRecords.size(), 2u);
  EXPECT_EQ(info->find("v00000008.0")->memberOrdinal, 0u);
  EXPECT_EQ(info->find("v00000008.1")->memberOrdinal, 1u);
}

// A block laid at its members' components may start with pads (its first
// member at a component past 0): each member's slot offset counts every
// pad before it, also those from word 0.
TEST_F(ResourceEntries, BlockMembersAtComponentsCountTheLeadingPads) {
  auto Member = [&](uint32_t T, int32_t Location, int32_t Component) {
    return record(T, GSQ_VertexOut, {}, {{1, LQ_Location, Location}, {1, LQ_Component, Component}});
  };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_VertexOut);
  // A word is four times the distance from the block's first location, plus the component. The
  // first location is 1, so the vec2 lands at (1 - 1) * 4 + 2 = 2 and the float at (2 - 1) * 4 + 1
  // = 5.
  SymbolId B = structDefinition("B", {Member(ty::Vec2, 1, 2), Member(ty::Float, 2, 1)}, &Declared);
  FullySpecifiedType Block = record(GTS_Struct, GSQ_VertexOut, {}, {}, B);
  Block.type.blockFlags = 1;
  Block.usageFlags = UF_Assigned;
  TranslatedSymbol *R = describe(translate(Block), 9, "v00000009", Block);
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->memberRecords.size(), 2u);
  // m at words 2-3 from the block's first location, n at word 5.
  EXPECT_EQ(R->memberRecords[0]->slotOffset, 2);
  EXPECT_EQ(R->memberRecords[1]->slotOffset, 5);
  EXPECT_EQ(internalErrors(), 0u);
}

// An array or matrix member of such a block takes a location per element
// or column, after the pads that fill its first location's words before it.
TEST_F(ResourceEntries, BlockArrayAndMatrixMembersAtComponentsStartAtTheirLocations) {
  // Between the non-arrayed stages, per vertex of an arrayed stage, and
  // in a patch: the same words.
  const struct {
    uint32_t storage;
    std::vector<int32_t> instance;
  } Cases[] = {{GSQ_VertexOut, {}}, {GSQ_GeometryIn, {3}}, {GSQ_TessConstData, {}}};
  // The cases share one table and one symbol info, so each takes a new id, from which the names
  // and the key are made.
  uint32_t Id = 10;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.storage);
    auto Member = [&](uint32_t T, std::vector<int32_t> Dimensions,
                      std::vector<LayoutEntry> Layouts) {
      return record(T, C.storage, std::move(Dimensions), std::move(Layouts));
    };
    FullySpecifiedType Declared = record(GTS_Struct, C.storage);
    const std::string Name = "B" + std::to_string(Id);
    // The float at component 3 leaves three pads before it. The vec3 array starts at location 1,
    // word 4, and takes locations 1 and 2 even though a vec3 fills only three words of each. The
    // mat2 starts at location 3, word 12, with one location for each of its two columns, and the
    // last float is at location 5, word 20.
    SymbolId B = structDefinition(
        Name.c_str(),
        {Member(ty::Float, {}, {{1, LQ_Location, 0}, {1, LQ_Component, 3}}),
         Member(ty::Vec3, {2}, {{1, LQ_Location, 1}}), Member(ty::Mat2, {}, {{1, LQ_Location, 3}}),
         Member(ty::Float, {}, {{1, LQ_Location, 5}})},
        &Declared);
    // Only the variable's record has the instance dimension; the definition is the same with and
    // without it, which is why the member offsets must agree in all cases.
    FullySpecifiedType Block = record(GTS_Struct, C.storage, C.instance, {}, B);
    Block.type.blockFlags = 1;
    Block.usageFlags = UF_Assigned;
    TranslatedSymbol *R = describe(translate(Block), Id, "v0000000" + std::to_string(Id), Block);
    ++Id;
    ASSERT_NE(R, nullptr);
    // An array's members are those of its element record.
    if (!C.instance.empty()) {
      // There is just the one element record, whatever the number of instances.
      ASSERT_EQ(R->memberRecords.size(), 1u);
      R = R->memberRecords[0];
    }
    ASSERT_EQ(R->memberRecords.size(), 4u);
    EXPECT_EQ(R->memberRecords[0]->slotOffset, 3);
    EXPECT_EQ(R->memberRecords[1]->slotOffset, 4);
    EXPECT_EQ(R->memberRecords[2]->slotOffset, 12);
    EXPECT_EQ(R->memberRecords[3]->slotOffset, 20);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// A structure member of such a block (its variant laid apart) takes a
// location for each leaf: its leaves' slot offsets are those locations'
// words, and the member after it follows its last leaf's location.
TEST_F(ResourceEntries, BlockStructureMembersAtComponentsTakeALocationPerLeaf) {
  const struct {
    uint32_t storage;
    std::vector<int32_t> instance;
  } Cases[] = {{GSQ_VertexOut, {}}, {GSQ_TessCtrlIn, {32}}, {GSQ_TessEvalConst, {}}};
  uint32_t Id = 20;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.storage);
    const std::string Suffix = std::to_string(Id);
    SymbolId S = structDefinition(("S@" + Suffix).c_str(),
                                  {record(ty::Float, C.storage), record(ty::Vec2, C.storage)});
    // The mark has to be on the definition before the block that contains it is translated, since
    // the layout of the type depends on it.
    static_cast<StructDefinition *>(SymTabGetData(table, S))->variantLaidApart = 1;
    FullySpecifiedType Declared = record(GTS_Struct, C.storage);
    // The structure starts at location 1. Its float takes that location, word 4, and its vec2 the
    // next one, word 8, instead of following directly after the float. The member declared at
    // location 3 then comes at word 12.
    SymbolId B = structDefinition(
        ("B" + Suffix).c_str(),
        {record(ty::Float, C.storage, {}, {{1, LQ_Location, 0}, {1, LQ_Component, 3}}),
         record(GTS_Struct, C.storage, {}, {{1, LQ_Location, 1}}, S),
         record(ty::Float, C.storage, {}, {{1, LQ_Location, 3}})},
        &Declared);
    FullySpecifiedType Block = record(GTS_Struct, C.storage, C.instance, {}, B);
    Block.type.blockFlags = 1;
    Block.usageFlags = UF_Assigned;
    TranslatedSymbol *R = describe(translate(Block), Id, "v000000" + Suffix, Block);
    ++Id;
    ASSERT_NE(R, nullptr);
    if (!C.instance.empty()) {
      ASSERT_EQ(R->memberRecords.size(), 1u);
      R = R->memberRecords[0];
    }
    ASSERT_EQ(R->memberRecords.size(), 3u);
    EXPECT_EQ(R->memberRecords[0]->slotOffset, 3);
    const TranslatedSymbol *Structure = R->memberRecords[1];
    ASSERT_EQ(Structure->memberRecords.size(), 2u);
    // The offsets of the leaves are counted from the start of the block and not from the start of
    // the structure, so the first is 4 and not 0.
    EXPECT_EQ(Structure->memberRecords.at(0)->slotOffset, 4);
    EXPECT_EQ(Structure->memberRecords.at(1)->slotOffset, 8);
    EXPECT_EQ(R->memberRecords[2]->slotOffset, 12);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

TEST_F(ResourceEntries, AMissingStructDefinitionLeavesTheRecordWithoutMembers) {
  SymbolId P = structDefinition("P", {record(ty::Float)});
  FullySpecifiedType R = record(GTS_Struct, GSQ_Uniform, {}, {}, P);
  Type *T = translate(R);
  // The type is translated while the structure id is still valid. Changing the id only afterwards
  // makes the lookup fail while the records are made, and not earlier in the type translation.
  R.type.structId = 4242;
  TranslatedSymbol *Record = describe(T, 3, "v00000003", R);
  ASSERT_NE(Record, nullptr);
  // The failure is counted as one internal error, but the caller still gets a record, so it must
  // be ready for a structure whose member map is empty.
  EXPECT_TRUE(Record->memberRecords.empty());
  EXPECT_EQ(internalErrors(), 1u);
}

} // namespace
