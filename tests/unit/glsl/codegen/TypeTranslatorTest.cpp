// Types of GLSL records: scalars, matrices, arrays, structs and blocks in
// every layout, and the member-to-element mapping. Block offsets are checked
// against the reflection glslangValidator -l -q prints for the same blocks.
#include "TypeFixture.h"

#include "glsl/codegen/LayoutTypes.h"
#include "glsl/frontend/sema/BlockMemberWords.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

using TypeTranslation = TypeFixture;

TEST_F(TypeTranslation, ScalarsVectorsAndMatrices) {
  struct Row {
    uint32_t type;
    uint32_t storage;
    std::vector<LayoutEntry> layouts;
    const char *expected; // printed type
    unsigned words;
  } Rows[] = {
      {ty::Float, GSQ_None, {}, "float", 1},
      {ty::BVec3, GSQ_None, {}, "<3 x i32>", 3},
      {ty::Bool, GSQ_Uniform, {}, "i32", 1},
      {ty::DVec2, GSQ_None, {}, "<2 x double>", 4},
      {ty::UVec4, GSQ_Buffer, {}, "<4 x i32>", 4},
      {ty::YuvCscStandardEXT, GSQ_None, {}, "i32", 1},
      {ty::AtomicUint, GSQ_Uniform, {}, "<{ i32, i32 }>", 2},
      {ty::Mat2x2, GSQ_Uniform, blockLayouts(LQ_Std140), "%m2x2std140", 8},
      {ty::Mat2x2, GSQ_Uniform, blockLayouts(LQ_Std430), "%m2x2", 4},
      {ty::Mat2x2, GSQ_VertexIn, {}, "%m2x2std140", 8},
      {ty::Mat3x3, GSQ_Uniform, blockLayouts(LQ_Std140), "%m3x3", 12},
      {ty::Mat3x3, GSQ_VertexOut, {}, "%m3x3packed", 9},
      {ty::Mat2x3, GSQ_Uniform, blockLayouts(LQ_Std140, LQ_RowMajor), "%m3x2std140", 12},
      {ty::Mat2x3, GSQ_Buffer, blockLayouts(LQ_Std430, LQ_RowMajor), "%m3x2", 6},
      {ty::Mat4x4, GSQ_None, {}, "%m4x4", 16},
      {ty::DMat2x2, GSQ_Uniform, blockLayouts(LQ_Std140), "%dm2x2std140", 8},
      {ty::DMat2x3, GSQ_VertexOut, {}, "%dm2x3packed", 12},
      {ty::DMat3x3, GSQ_Buffer, blockLayouts(LQ_Std430), "%dm3x3", 24},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.expected);
    Type *T = translate(record(R.type, R.storage, {}, R.layouts));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(text(T), R.expected);
    EXPECT_EQ(sizes->getNumDwords(T), R.words);
  }
  EXPECT_EQ(body(StructType::getTypeByName(ctx, "m2x2std140")),
            "%m2x2std140 = type { [2 x { <2 x float>, %pd, %pd }] }");
  EXPECT_EQ(body(StructType::getTypeByName(ctx, "dm2x3packed")),
            "%dm2x3packed = type { [2 x { <3 x double> }] }");
  EXPECT_EQ(body(StructType::getTypeByName(ctx, "dm3x3")),
            "%dm3x3 = type { [3 x { <3 x double>, %dpd }] }");
  EXPECT_EQ(body(translator->getPadType()), "%pd = type <{ i32 }>");
  EXPECT_EQ(body(translator->getDoublePadType()), "%dpd = type <{ double }>");
  EXPECT_EQ(translator->getPlainMatrixType(StructType::getTypeByName(ctx, "m3x2std140")),
            StructType::getTypeByName(ctx, "m3x2"));
  EXPECT_EQ(translator->getPlainMatrixType(translator->getPadType()), nullptr);
  EXPECT_EQ(internalErrors(), 0u);
}

TEST_F(TypeTranslation, ArraysAreOneFlatArrayOfPaddedElements) {
  struct Row {
    uint32_t type;
    uint32_t storage;
    std::vector<int32_t> dimensions;
    std::vector<LayoutEntry> layouts;
    int32_t outer;
    const char *expected;
  } Rows[] = {
      {ty::Float, GSQ_Uniform, {4}, blockLayouts(LQ_Std140), 0, "[4 x { float, %pd, %pd, %pd }]"},
      {ty::Float, GSQ_Buffer, {3}, blockLayouts(LQ_Std430), 0, "[3 x { float }]"},
      {ty::Float, GSQ_Uniform, {3}, blockLayouts(LQ_Std140), 0, "[3 x { float, %pd, %pd, %pd }]"},
      {ty::Vec2, GSQ_Uniform, {2}, blockLayouts(LQ_Std140), 0, "[2 x { <2 x float>, %pd, %pd }]"},
      {ty::Vec3, GSQ_Buffer, {2}, blockLayouts(LQ_Std430), 0, "[2 x { <3 x float>, %pd }]"},
      {ty::Vec2, GSQ_Buffer, {2}, blockLayouts(LQ_Std430), 0, "[2 x { <2 x float> }]"},
      {ty::Double, GSQ_Uniform, {2}, blockLayouts(LQ_Std140), 0, "[2 x { double, %dpd }]"},
      {ty::Float, GSQ_VertexIn, {2}, {}, 0, "[2 x { float, %pd, %pd, %pd }]"},
      {ty::Float, GSQ_None, {2, 3}, {}, 0, "[6 x { float }]"},
      {ty::Float, GSQ_None, {-1, 3}, {}, 0, "[3 x { float }]"},
      {ty::Float, GSQ_None, {-1}, {}, 0, "[1 x { float }]"},
      {ty::Float, GSQ_None, {-1}, {}, 5, "[5 x { float }]"},
      // A tessellation control output keeps its declared size.
      {ty::Vec4, GSQ_TessCtrlOut, {3}, {}, 5, "[3 x { <4 x float> }]"},
      {ty::Vec3, GSQ_VertexOut, {2}, {}, 0, "[2 x { <3 x float> }]"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.expected);
    EXPECT_EQ(text(translate(record(R.type, R.storage, R.dimensions, R.layouts), R.outer)),
              R.expected);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// An output before rasterisation, a fragment input, or an arrayed stage's
// array beyond the vertex or patch array, at a component past 0 of its
// own, fills whole locations with each array element and matrix column;
// at component 0 or without one (and with no neighbour at a component),
// and in other storage, they follow one another. A fragment input fills
// whole locations also without one: its location registers hold what the
// stage before wrote at those locations.
TEST_F(TypeTranslation, VaryingsAtTheirOwnComponentTakeALocationPerElement) {
  struct Row {
    uint32_t type;
    uint32_t storage;
    std::vector<int32_t> dimensions;
    const char *apart;
    unsigned words;
    const char *packed;
  } Rows[] = {
      {ty::Vec2,
       GSQ_VertexOut,
       {3},
       "[3 x { <2 x float>, %pd, %pd }]",
       12,
       "[3 x { <2 x float> }]"},
      {ty::Float,
       GSQ_FragmentIn,
       {2},
       "[2 x { float, %pd, %pd, %pd }]",
       8,
       "[2 x { float, %pd, %pd, %pd }]"},
      {ty::Vec3, GSQ_VertexOut, {2}, "[2 x { <3 x float>, %pd }]", 8, "[2 x { <3 x float> }]"},
      {ty::Vec4, GSQ_FragmentIn, {2}, "[2 x { <4 x float> }]", 8, "[2 x { <4 x float> }]"},
      {ty::Double, GSQ_VertexOut, {2}, "[2 x { double, %dpd }]", 8, "[2 x { double }]"},
      {ty::DVec2, GSQ_FragmentIn, {2}, "[2 x { <2 x double> }]", 8, "[2 x { <2 x double> }]"},
      {ty::DVec3, GSQ_VertexOut, {2}, "[2 x { <3 x double>, %dpd }]", 16, "[2 x { <3 x double> }]"},
      {ty::Mat2x2, GSQ_VertexOut, {}, "%m2x2std140", 8, "%m2x2"},
      {ty::Mat3x3, GSQ_FragmentIn, {}, "%m3x3", 12, "%m3x3"},
      {ty::Mat3x2, GSQ_VertexOut, {}, "%m3x2std140", 12, "%m3x2"},
      {ty::DMat2x3, GSQ_VertexOut, {}, "%dm2x3", 16, "%dm2x3packed"},
      {ty::Mat2x2, GSQ_FragmentIn, {2}, "[2 x { %m2x2std140 }]", 16, "[2 x { %m2x2std140 }]"},
      {ty::Float, GSQ_None, {2}, "[2 x { float }]", 2, "[2 x { float }]"},
      {ty::Vec2, GSQ_TessCtrlOut, {3}, "[3 x { <2 x float> }]", 6, "[3 x { <2 x float> }]"},
      // The arrayed stages: the dimensions inside the vertex's, and patch
      // arrays.
      {ty::Float, GSQ_GeometryIn, {3, 2}, "[6 x { float, %pd, %pd, %pd }]", 24, "[6 x { float }]"},
      {ty::Double, GSQ_TessCtrlOut, {4, 2}, "[8 x { double, %dpd }]", 32, "[8 x { double }]"},
      {ty::Vec3, GSQ_TessEvalIn, {3, 2}, "[6 x { <3 x float>, %pd }]", 24, "[6 x { <3 x float> }]"},
      {ty::Vec2,
       GSQ_TessConstData,
       {2},
       "[2 x { <2 x float>, %pd, %pd }]",
       8,
       "[2 x { <2 x float> }]"},
      {ty::Float, GSQ_TessEvalConst, {3}, "[3 x { float, %pd, %pd, %pd }]", 12, "[3 x { float }]"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.apart);
    Type *T = translate(record(R.type, R.storage, R.dimensions, {{1, LQ_Component, 2}}));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(text(T), R.apart);
    EXPECT_EQ(sizes->getNumDwords(T), R.words);
    EXPECT_EQ(text(translate(record(R.type, R.storage, R.dimensions, {{1, LQ_Location, 0}}))),
              R.packed);
    EXPECT_EQ(text(translate(record(R.type, R.storage, R.dimensions, {{1, LQ_Component, 0}}))),
              R.packed);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// Vertex inputs at the components of a location share its attribute's
// register, so beside one every array element takes a register of its
// own; two-component elements otherwise share one, and the other shapes
// already take one each.
TEST_F(TypeTranslation, AttributesBesideComponentsTakeARegisterPerElement) {
  struct Row {
    uint32_t type;
    std::vector<int32_t> dimensions;
    const char *apart;
    const char *alone;
  } Rows[] = {
      {ty::Vec2, {2}, "[2 x { <2 x float>, %pd, %pd }]", "[2 x { <2 x float> }]"},
      {ty::IVec2, {3}, "[3 x { <2 x i32>, %pd, %pd }]", "[3 x { <2 x i32> }]"},
      {ty::Float, {2}, "[2 x { float, %pd, %pd, %pd }]", "[2 x { float, %pd, %pd, %pd }]"},
      {ty::Vec3, {2}, "[2 x { <3 x float>, %pd }]", "[2 x { <3 x float>, %pd }]"},
      {ty::Double, {2}, "[2 x { double, %dpd }]", "[2 x { double, %dpd }]"},
      {ty::DVec2, {2}, "[2 x { <2 x double> }]", "[2 x { <2 x double> }]"},
      {ty::Mat2x2, {}, "%m2x2std140", "%m2x2std140"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.apart);
    translator->placeAttributesApart(true);
    EXPECT_EQ(text(translate(record(R.type, GSQ_VertexIn, R.dimensions, {{1, LQ_Location, 0}}))),
              R.apart);
    translator->placeAttributesApart(false);
    EXPECT_EQ(text(translate(record(R.type, GSQ_VertexIn, R.dimensions, {{1, LQ_Location, 0}}))),
              R.alone);
  }
  // Only vertex inputs.
  translator->placeAttributesApart(true);
  EXPECT_EQ(text(translate(record(ty::Vec2, GSQ_FragmentOut, {2}, {{1, LQ_Location, 0}}))),
            "[2 x { <2 x float>, %pd, %pd }]");
  EXPECT_EQ(text(translate(record(ty::Vec2, GSQ_VertexOut, {2}, {{1, LQ_Location, 0}}))),
            "[2 x { <2 x float> }]");
  EXPECT_EQ(internalErrors(), 0u);
}

// 65536 x 65536 elements wrapped to 0 in 32 bits.
TEST_F(TypeTranslation, ArrayCountsThatDoNotFitFailTheCompile) {
  for (std::vector<int32_t> Dimensions :
       {std::vector<int32_t>{65536, 65536}, std::vector<int32_t>{3, -1}}) {
    uint32_t Before = internalErrors();
    EXPECT_EQ(translate(record(ty::Float, GSQ_None, Dimensions)), nullptr);
    EXPECT_EQ(internalErrors(), Before + 1);
  }
  uint32_t Before = internalErrors();
  EXPECT_EQ(translate(record(ty::Sampler2D, GSQ_Uniform, {65536, 65537})), nullptr);
  EXPECT_EQ(internalErrors(), Before + 1);
}

struct BlockMember {
  const char *name;
  uint32_t member;     // GLSL member index
  uint32_t wordOffset; // glslang's byte offset / 4
};

// Every member of struct StructId inside T has an element at its offset.
void expectOffsets(const TypeTranslator &Translator, Type *T, SymbolId StructId,
                   std::initializer_list<BlockMember> Members) {
  for (BlockMember M : Members) {
    SCOPED_TRACE(M.name);
    uint32_t Offset = ~0u;
    ASSERT_NE(Translator.getMemberElementIndex(T, StructId, M.member, &Offset), NoStructElement);
    EXPECT_EQ(Offset, M.wordOffset);
  }
}

// out B { layout(location = 0, component = 1) float c;
// layout(location = 1) T x; } for a table of member types: x is laid from
// word 4, an element or column a location each as for a variable at a
// component of its own, and takes the words the front end counts for it
// (BlockMemberWordCount), which the later stages place the next member
// after.
TEST_F(TypeTranslation, BlockMembersBesideAComponentTakeALocationPerElement) {
  struct Row {
    uint32_t type;
    std::vector<int32_t> dimensions;
    const char *member;
    unsigned words;
  } Rows[] = {
      {ty::Vec2, {}, "<2 x float>", 2},
      {ty::DVec3, {}, "<3 x double>", 6},
      {ty::Vec2, {3}, "[3 x { <2 x float>, %pd, %pd }]", 12},
      {ty::Float, {2, 2}, "[4 x { float, %pd, %pd, %pd }]", 16},
      {ty::Double, {2}, "[2 x { double, %dpd }]", 8},
      {ty::DVec3, {2}, "[2 x { <3 x double>, %dpd }]", 16},
      {ty::Mat2x2, {}, "%m2x2std140", 8},
      {ty::Mat3x3, {}, "%m3x3", 12},
      {ty::DMat2x3, {}, "%dm2x3", 16},
      {ty::Mat2x2, {2}, "[2 x { %m2x2std140 }]", 16},
  };
  uint32_t Index = 0;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.member);
    FullySpecifiedType C =
        record(ty::Float, GSQ_VertexOut, {}, {{1, LQ_Location, 0}, {1, LQ_Component, 1}});
    FullySpecifiedType X = record(R.type, GSQ_VertexOut, R.dimensions, {{1, LQ_Location, 1}});
    FullySpecifiedType Declared = record(GTS_Struct, GSQ_VertexOut);
    const std::string Name = "B" + std::to_string(Index++);
    SymbolId B = structDefinition(Name.c_str(), {C, X}, &Declared);
    FullySpecifiedType Block = record(GTS_Struct, GSQ_VertexOut, {}, {}, B);
    Block.type.blockFlags = 1;
    auto *T = dyn_cast_or_null<StructType>(translate(Block));
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->getNumElements(), 5u);
    EXPECT_EQ(text(T->getElementType(4)), R.member);
    expectOffsets(*translator, T, B, {{"c", 0, 1}, {"x", 1, 4}});
    EXPECT_EQ(sizes->getNumDwords(T->getElementType(4)), R.words);
    EXPECT_EQ(BlockMemberWordCount(X.type), R.words);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// The same block with structure members: struct S { float f; vec2 g; },
// struct U { float a[2]; mat2 m; S s; } as the variants such a block
// gives its structure members (laid apart). Each leaf takes a location of
// its own in declaration order, an array element or matrix column one
// each, a nested struct too; the struct takes as many words as the front
// end counts for it, and the plain variant of S keeps its packed layout
// beside it.
TEST_F(TypeTranslation, StructuresBesideAComponentTakeALocationPerLeaf) {
  auto LaidApart = [&](SymbolId Id) {
    static_cast<StructDefinition *>(SymTabGetData(table, Id))->variantLaidApart = 1;
  };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_VertexOut);
  SymbolId Plain =
      structDefinition("S@0", {record(ty::Float, GSQ_VertexOut), record(ty::Vec2, GSQ_VertexOut)});
  SymbolId S =
      structDefinition("S@1", {record(ty::Float, GSQ_VertexOut), record(ty::Vec2, GSQ_VertexOut)});
  LaidApart(S);
  SymbolId U = structDefinition("U@1", {record(ty::Float, GSQ_VertexOut, {2}),
                                        record(ty::Mat2, GSQ_VertexOut),
                                        record(GTS_Struct, GSQ_VertexOut, {}, {}, S)});
  LaidApart(U);
  const std::string ApartS = "<{ float, %pd, %pd, %pd, <2 x float>, %pd, %pd }>";
  struct Row {
    SymbolId id;
    std::vector<int32_t> dimensions;
    std::string member;
    unsigned words;
    std::vector<BlockMember> leaves; // inside one struct
  } Rows[] = {
      {S, {}, ApartS, 8, {{"f", 0, 0}, {"g", 1, 4}}},
      {S, {2}, "[2 x { " + ApartS + " }]", 16, {{"f", 0, 0}, {"g", 1, 4}}},
      {U,
       {},
       "<{ [2 x { float, %pd, %pd, %pd }], %m2x2std140, " + ApartS + " }>",
       24,
       {{"a", 0, 0}, {"m", 1, 8}, {"s", 2, 16}}},
  };
  uint32_t Index = 0;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.member);
    FullySpecifiedType C =
        record(ty::Float, GSQ_VertexOut, {}, {{1, LQ_Location, 0}, {1, LQ_Component, 1}});
    FullySpecifiedType X =
        record(GTS_Struct, GSQ_VertexOut, R.dimensions, {{1, LQ_Location, 1}}, R.id);
    const std::string Name = "SB" + std::to_string(Index++);
    SymbolId B = structDefinition(Name.c_str(), {C, X}, &Declared);
    FullySpecifiedType Block = record(GTS_Struct, GSQ_VertexOut, {}, {}, B);
    Block.type.blockFlags = 1;
    auto *T = dyn_cast_or_null<StructType>(translate(Block));
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->getNumElements(), 5u);
    EXPECT_EQ(text(T->getElementType(4)), R.member);
    expectOffsets(*translator, T, B, {{"c", 0, 1}, {"x", 1, 4}});
    EXPECT_EQ(sizes->getNumDwords(T->getElementType(4)), R.words);
    EXPECT_EQ(BlockMemberWordCount(X.type, table), R.words);
    // An array's elements are wrapped: { S }.
    Type *Inner = T->getElementType(4);
    if (Inner->isArrayTy())
      Inner = Inner->getArrayElementType()->getStructElementType(0);
    for (BlockMember M : R.leaves) {
      SCOPED_TRACE(M.name);
      uint32_t Offset = ~0u;
      ASSERT_NE(translator->getMemberElementIndex(Inner, R.id, M.member, &Offset), NoStructElement);
      EXPECT_EQ(Offset, M.wordOffset);
    }
  }
  EXPECT_EQ(text(translate(record(GTS_Struct, GSQ_VertexOut, {}, {}, Plain))),
            "<{ <2 x float>, float }>");
  EXPECT_EQ(BlockMemberWordCount(record(GTS_Struct, GSQ_VertexOut, {}, {}, S).type), 0u);
  EXPECT_EQ(internalErrors(), 0u);
}

// layout(std140) uniform B { float a; vec2 b; float c; mat2 m; }:
// glslang reflects a 0, b 8, c 16, m 32, size 64.
TEST_F(TypeTranslation, Std140BlockMatchesTheReflection) {
  auto Member = [&](uint32_t T) { return record(T, GSQ_Uniform, {}, blockLayouts(LQ_Std140)); };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140));
  SymbolId B = structDefinition(
      "B", {Member(ty::Float), Member(ty::Vec2), Member(ty::Float), Member(ty::Mat2)}, &Declared);
  FullySpecifiedType Block = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140), B);
  Block.type.blockFlags = 1;
  Type *T = translate(Block);
  EXPECT_EQ(text(T), "<{ float, %pd, <2 x float>, float, %pd, %pd, %pd, %m2x2std140 }>");
  EXPECT_EQ(sizes->getNumDwords(T) * 4, 64u);
  for (BlockMember M : {BlockMember{"a", 0, 0}, BlockMember{"b", 1, 2}, BlockMember{"c", 2, 4},
                        BlockMember{"m", 3, 8}}) {
    SCOPED_TRACE(M.name);
    uint32_t Offset = ~0u;
    uint32_t Element = translator->getMemberElementIndex(T->getPointerTo(10), B, M.member, &Offset);
    ASSERT_NE(Element, NoStructElement);
    EXPECT_EQ(Offset, M.wordOffset);
    EXPECT_EQ(translator->findStructElement(cast<StructType>(T), M.member), Element);
  }
  EXPECT_FALSE(translator->structLayouts[B].sorted);
}

// layout(std430) buffer S { float f[3]; vec3 v; float g; mat3 m3; vec2 h; }:
// f 0, v 16, g 28, m3 32, h 80, data size 88.
TEST_F(TypeTranslation, Std430BlockMatchesTheReflection) {
  auto Member = [&](uint32_t T, std::vector<int32_t> D = {}) {
    return record(T, GSQ_Buffer, D, blockLayouts(LQ_Std430));
  };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Buffer, {}, blockLayouts(LQ_Std430));
  SymbolId S = structDefinition("S",
                                {Member(ty::Float, {3}), Member(ty::Vec3), Member(ty::Float),
                                 Member(ty::Mat3), Member(ty::Vec2)},
                                &Declared);
  FullySpecifiedType Block = record(GTS_Struct, GSQ_Buffer, {}, blockLayouts(LQ_Std430), S);
  Type *T = translate(Block);
  expectOffsets(*translator, T, S,
                {{"f", 0, 0}, {"v", 1, 4}, {"g", 2, 7}, {"m3", 3, 8}, {"h", 4, 20}});
  // The data ends at 88 bytes; the block is padded to its alignment.
  EXPECT_EQ(sizes->getNumDwords(T), 24u);
  EXPECT_EQ(translator->std430Alignments[cast<StructType>(T)], 4u);
}

// layout(std140) uniform U { float f[3]; layout(row_major) mat2x3 r;
// dvec3 d; double e; }: f 0, r 48, d 96, e 120, size 128.
TEST_F(TypeTranslation, Std140RowMajorAndDoubleMembersMatchTheReflection) {
  auto Member = [&](uint32_t T, std::vector<int32_t> D = {}, uint32_t Order = LQ_ColumnMajor) {
    return record(T, GSQ_Uniform, D, blockLayouts(LQ_Std140, Order));
  };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140));
  SymbolId U = structDefinition("U",
                                {Member(ty::Float, {3}), Member(ty::Mat2x3, {}, LQ_RowMajor),
                                 Member(ty::DVec3), Member(ty::Double)},
                                &Declared);
  Type *T = translate(record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140), U));
  expectOffsets(*translator, T, U, {{"f", 0, 0}, {"r", 1, 12}, {"d", 2, 24}, {"e", 3, 30}});
  EXPECT_EQ(sizes->getNumDwords(T) * 4, 128u);
}

// The members of the std140 block in a plain struct are reordered by type
// class and packed without gaps; the first layout stays for later uses.
TEST_F(TypeTranslation, PlainStructsAreReorderedAndKeepTheirFirstLayout) {
  SymbolId P = structDefinition(
      "P", {record(ty::Float), record(ty::Vec2), record(ty::Float), record(ty::Mat2)});
  Type *T = translate(record(GTS_Struct, GSQ_Shared, {}, {}, P));
  EXPECT_EQ(text(T), "<{ %m2x2, <2 x float>, float, float }>");
  EXPECT_TRUE(translator->structLayouts[P].sorted);
  expectOffsets(*translator, T, P, {{"a", 0, 6}, {"b", 1, 4}, {"c", 2, 7}, {"m", 3, 0}});
  Type *Again = translate(record(GTS_Struct, GSQ_Uniform, {2}, blockLayouts(LQ_Std140), P));
  ASSERT_TRUE(Again && Again->isArrayTy());
  EXPECT_EQ(Again->getArrayElementType()->getStructElementType(0), T);
}

TEST_F(TypeTranslation, Std430StructsRecordTheirAlignment) {
  auto Member = [&](uint32_t T) { return record(T, GSQ_Buffer, {}, blockLayouts(LQ_Std430)); };
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Buffer, {}, blockLayouts(LQ_Std430));
  SymbolId Inner = structDefinition("Inner", {Member(ty::Vec2), Member(ty::Float)}, &Declared);
  FullySpecifiedType InnerArray =
      record(GTS_Struct, GSQ_Buffer, {2}, blockLayouts(LQ_Std430), Inner);
  SymbolId Outer = structDefinition("Outer", {Member(ty::Float), InnerArray}, &Declared);
  Type *T = translate(record(GTS_Struct, GSQ_Buffer, {}, blockLayouts(LQ_Std430), Outer));
  auto *InnerType = translator->structLayouts[Inner].llvmType;
  EXPECT_EQ(text(InnerType), "<{ <2 x float>, float, %pd }>");
  EXPECT_EQ(translator->std430Alignments[InnerType], 2u);
  // The array of Inner starts at its alignment, word 2.
  uint32_t Offset = ~0u;
  ASSERT_NE(translator->getMemberElementIndex(T, Outer, 1, &Offset), NoStructElement);
  EXPECT_EQ(Offset, 2u);
}

// The arrayed stages lay a structure as the vertex stage lays it, so the
// stages meet on every element of an array of structures and on the
// members after a nested one: for struct S { float f; vec2 g; } and
// struct T { vec3 a; S s[2]; float b; }, g at 0, f at 2 and s[1] three
// words on; a at 6 and b at 9. A per-vertex or patch block lays each
// member at a location of its own.
TEST_F(TypeTranslation, ArrayedStagesLayStructuresAsTheVertexStage) {
  for (uint32_t Storage : {GSQ_VertexOut, GSQ_GeometryIn, GSQ_TessCtrlIn, GSQ_TessCtrlOut,
                           GSQ_TessEvalIn, GSQ_TessConstData, GSQ_TessEvalConst}) {
    SCOPED_TRACE(Storage);
    const std::string Suffix = std::to_string(Storage);
    SymbolId S = structDefinition(("S" + Suffix).c_str(),
                                  {record(ty::Float, Storage), record(ty::Vec2, Storage)});
    SymbolId T = structDefinition(("T" + Suffix).c_str(), {record(ty::Vec3, Storage),
                                                           record(GTS_Struct, Storage, {2}, {}, S),
                                                           record(ty::Float, Storage)});
    auto *PerVertex =
        dyn_cast_or_null<ArrayType>(translate(record(GTS_Struct, Storage, {3}, {}, T)));
    ASSERT_NE(PerVertex, nullptr);
    Type *Outer = PerVertex->getElementType()->getStructElementType(0);
    EXPECT_EQ(text(Outer), "<{ [2 x { <{ <2 x float>, float }> }], <3 x float>, float }>");
    expectOffsets(*translator, Outer, T, {{"a", 0, 6}, {"s", 1, 0}, {"b", 2, 9}});
    expectOffsets(*translator, translator->structLayouts[S].llvmType, S,
                  {{"f", 0, 2}, {"g", 1, 0}});

    FullySpecifiedType Declared = record(GTS_Struct, Storage);
    Declared.type.blockFlags = 1;
    SymbolId B = structDefinition(
        ("B" + Suffix).c_str(), {record(ty::Float, Storage), record(ty::Vec2, Storage)}, &Declared);
    FullySpecifiedType Block = record(GTS_Struct, Storage, {}, {}, B);
    Block.type.blockFlags = 1;
    EXPECT_EQ(text(translate(Block)), "<{ float, %pd, %pd, %pd, <2 x float> }>");
  }
  EXPECT_EQ(internalErrors(), 0u);
}

TEST_F(TypeTranslation, ExplicitAlignAndFragmentInputBlocks) {
  FullySpecifiedType Declared = record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140));
  SymbolId A = structDefinition(
      "A",
      {record(ty::Float, GSQ_Uniform, {}, blockLayouts(LQ_Std140)),
       record(ty::Float, GSQ_Uniform, {}, blockLayouts(LQ_Std140, LQ_ColumnMajor, 32))},
      &Declared);
  Type *T = translate(record(GTS_Struct, GSQ_Uniform, {}, blockLayouts(LQ_Std140), A));
  uint32_t Offset = ~0u;
  translator->getMemberElementIndex(T, A, 1, &Offset);
  EXPECT_EQ(Offset, 8u); // align = 32 bytes
  EXPECT_EQ(sizes->getNumDwords(T), 16u);

  FullySpecifiedType InDeclared = record(GTS_Struct, GSQ_FragmentIn);
  SymbolId F = structDefinition(
      "F", {record(ty::Float, GSQ_FragmentIn), record(ty::Vec2, GSQ_FragmentIn)}, &InDeclared);
  FullySpecifiedType Block = record(GTS_Struct, GSQ_FragmentIn, {}, {}, F);
  Block.type.blockFlags = 1;
  EXPECT_EQ(getBlockLayout(Block), uint32_t(BL_Std140));
  // Every member of a fragment-input block starts a register.
  EXPECT_EQ(text(translate(Block)), "<{ float, %pd, %pd, %pd, <2 x float> }>");
}

TEST_F(TypeTranslation, BlockLayoutsAndMemoryBackedQualifiers) {
  struct Row {
    uint32_t storage;
    std::vector<LayoutEntry> layouts;
    uint32_t layout;
    bool memoryBacked;
  } Rows[] = {
      {GSQ_Uniform, blockLayouts(LQ_Std140), BL_Std140, true},
      {GSQ_Buffer, blockLayouts(LQ_Std430), BL_Std430, true},
      {GSQ_Uniform, {}, BL_Packed, true},
      {GSQ_FragmentIn, {}, BL_Packed, false},
      {GSQ_FragmentOut, {}, BL_Std140, true},
      {GSQ_GeometryIn, {}, BL_Std430, false},
      {GSQ_TessEvalConst, {}, BL_Std430, false},
      {GSQ_VertexOut, {}, BL_Packed, false},
      {GSQ_Shared, {}, BL_Packed, true},
      {GSQ_VertexIn, {}, BL_Packed, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.storage);
    EXPECT_EQ(getBlockLayout(record(ty::Float, R.storage, {}, R.layouts)), R.layout);
    EXPECT_EQ(isMemoryBackedQualifier(R.storage), R.memoryBacked);
  }
}

TEST_F(TypeTranslation, OpenLookupsGiveNone) {
  SymbolId P = structDefinition("P", {record(ty::Float), record(ty::Sampler2D)});
  Type *T = translate(record(GTS_Struct, GSQ_Uniform, {}, {}, P));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(translator->getMemberElementIndex(T, P, 7), NoStructElement);   // no such member
  EXPECT_EQ(translator->getMemberElementIndex(T, 999, 0), NoStructElement); // no record
  EXPECT_EQ(translator->getMemberElementIndex(Type::getFloatTy(ctx), P, 0), NoStructElement);
  EXPECT_EQ(translator->findStructElement(cast<StructType>(T), 1), NoStructElement);
  EXPECT_EQ(internalErrors(), 0u);
  // A struct the table does not hold fails with one internal error.
  EXPECT_EQ(translate(record(GTS_Struct, GSQ_Uniform, {}, {}, 12345)), nullptr);
  EXPECT_EQ(internalErrors(), 1u);
}

TEST_F(TypeTranslation, FindStructElementSkipsPadding) {
  StructType *Pad = translator->getPadType();
  Type *F = Type::getFloatTy(ctx);
  Type *V2 = FixedVectorType::get(F, 2);
  // A literal struct of padding members is no padding.
  Type *LiteralPad = StructType::get(ctx, ArrayRef<Type *>(Pad));
  auto *T = StructType::get(ctx, {F, Pad, V2, LiteralPad, F}, true);
  struct Row {
    uint32_t n, element, offset;
  } Rows[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 4}, {3, 4, 5}};
  for (Row R : Rows) {
    uint32_t Offset = ~0u;
    EXPECT_EQ(translator->findStructElement(T, R.n, &Offset), R.element);
    EXPECT_EQ(Offset, R.offset);
  }
  EXPECT_EQ(translator->findStructElement(T, 4), NoStructElement);
}

} // namespace
