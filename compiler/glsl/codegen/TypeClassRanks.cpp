//===- TypeClassRanks.cpp - Orders of GLSL types by their class -----------===//
#include "glsl/codegen/TypeClassRanks.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include <array>

namespace pxc {
namespace {

// Expands one list of GLSL types, each row holding a rank in two orders, into two arrays indexed
// by type specifier and filled at compile time, so a lookup costs one bounds check and one load.
// Both comparators go through the lookup functions, so a type without a row or outside the arrays
// compares as rank 0 there too.
struct TypeRanks {
  uint32_t typeSpecifier;
  uint8_t memberRank;
  uint8_t globalRank;
};

// The member order interleaves the float, int and uint vectors of one size;
// the global order puts every float and double type first, then the int
// types, then the uint types.
constexpr TypeRanks RankRows[] = {
    {ty::Struct, 0, 0},   {ty::DMat4x4, 1, 1}, {ty::DMat3x4, 2, 2},  {ty::DMat2x4, 3, 3},
    {ty::DMat4x3, 4, 4},  {ty::DMat3x3, 5, 5}, {ty::DMat2x3, 6, 6},  {ty::DMat4x2, 7, 7},
    {ty::DMat3x2, 8, 8},  {ty::DMat2x2, 9, 9}, {ty::Mat4x4, 10, 10}, {ty::Mat3x4, 11, 11},
    {ty::Mat2x4, 12, 12}, {ty::DVec4, 13, 13}, {ty::Mat4x2, 14, 14}, {ty::Mat3x2, 15, 15},
    {ty::Mat2x2, 16, 16}, {ty::DVec3, 17, 17}, {ty::Vec4, 18, 18},   {ty::UVec4, 19, 31},
    {ty::IVec4, 20, 27},  {ty::DVec2, 21, 19}, {ty::Mat4x3, 22, 20}, {ty::Mat3x3, 23, 21},
    {ty::Mat2x3, 24, 22}, {ty::Vec3, 25, 23},  {ty::UVec3, 26, 32},  {ty::IVec3, 27, 28},
    {ty::Vec2, 28, 24},   {ty::IVec2, 29, 29}, {ty::UVec2, 30, 33},  {ty::Double, 31, 25},
    {ty::Float, 32, 26},  {ty::Int, 33, 30},   {ty::Uint, 34, 34},
};
// A dropped row would leave its type at rank 0, tied with struct.
static_assert(std::size(RankRows) == 35, "both rankings list 35 types");

struct RankTable {
  std::array<uint8_t, GTS_SpecifierCount> member{};
  std::array<uint8_t, GTS_SpecifierCount> global{};
};

constexpr RankTable makeRankTable() {
  RankTable Table;
  for (const TypeRanks &Row : RankRows) {
    Table.member[Row.typeSpecifier] = Row.memberRank;
    Table.global[Row.typeSpecifier] = Row.globalRank;
  }
  return Table;
}

constexpr RankTable Ranks = makeRankTable();

} // namespace

unsigned memberOrderRank(uint32_t TypeSpecifier) {
  return TypeSpecifier < GTS_SpecifierCount ? Ranks.member[TypeSpecifier] : 0;
}

unsigned globalOrderRank(uint32_t TypeSpecifier) {
  return TypeSpecifier < GTS_SpecifierCount ? Ranks.global[TypeSpecifier] : 0;
}

// Ignores the lower 32 bits, where the struct layout keeps the member's index. Members of one type
// thus compare equal, and its stable sort leaves them in declaration order. A float declared
// before a vec4 (ranks 32 and 18) ends up after it.
bool compareMemberOrder(uint64_t A, uint64_t B) {
  return memberOrderRank(static_cast<uint32_t>(A >> 32)) <
         memberOrderRank(static_cast<uint32_t>(B >> 32));
}

// An int against a float compares 30 with 26 and gives 1.
int32_t compareTypeClassRank(uint32_t TypeSpecifierA, uint32_t TypeSpecifierB) {
  unsigned RankA = globalOrderRank(TypeSpecifierA);
  unsigned RankB = globalOrderRank(TypeSpecifierB);
  return RankA < RankB ? -1 : RankA > RankB ? 1 : 0;
}

} // namespace pxc
