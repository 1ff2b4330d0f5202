/*
 * Pins down two rankings of type specifiers, the member order and the global order, and the
 * comparisons built on them. Each gives the ranks 1 to 34 to the types it orders and 0 to the
 * rest, and lower ranks sort first. Member entries pack a type and an index into one number, but
 * are compared by the type's rank alone.
 */
#include "glsl/codegen/TypeClassRanks.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pxc;

namespace {

// The type takes the high 32 bits, so a cast to uint32_t gives the index back.
uint64_t memberEntry(uint32_t TypeSpecifier, uint32_t Index) {
  return (uint64_t(TypeSpecifier) << 32) | Index;
}

TEST(TypeClassRanks, RanksOfBothOrders) {
  struct Row {
    uint32_t type;
    unsigned member;
    unsigned global;
  };
  // The two orders differ: IVec4 is 20 in one and 27 in the other. The last row lies past the
  // specifiers and must still give 0.
  const Row Rows[] = {
      {ty::DMat4x4, 1, 1},    {ty::Vec4, 18, 18},
      {ty::UVec4, 19, 31},    {ty::IVec4, 20, 27},
      {ty::DVec2, 21, 19},    {ty::Mat4x3, 22, 20},
      {ty::Float, 32, 26},    {ty::Int, 33, 30},
      {ty::Uint, 34, 34},     {ty::Struct, 0, 0},
      {ty::Bool, 0, 0},       {ty::Sampler2D, 0, 0},
      {ty::AtomicUint, 0, 0}, {GTS_SpecifierCount + 5, 0, 0},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(memberOrderRank(R.type), R.member) << R.type;
    EXPECT_EQ(globalOrderRank(R.type), R.global) << R.type;
  }
}

TEST(TypeClassRanks, EachOrderRanksItsTypesOnce) {
  std::vector<unsigned> Member, Global;
  for (uint32_t T = 0; T < GTS_SpecifierCount; ++T) {
    if (memberOrderRank(T))
      Member.push_back(memberOrderRank(T));
    if (globalOrderRank(T))
      Global.push_back(globalOrderRank(T));
  }
  std::sort(Member.begin(), Member.end());
  std::sort(Global.begin(), Global.end());
  std::vector<unsigned> OneTo34(34);
  for (unsigned I = 0; I < 34; ++I)
    OneTo34[I] = I + 1;
  // Equality with 1 to 34 rules out gaps, duplicates and higher ranks at once.
  EXPECT_EQ(Member, OneTo34);
  EXPECT_EQ(Global, OneTo34);
}

TEST(TypeClassRanks, Comparisons) {
  EXPECT_TRUE(compareMemberOrder(memberEntry(ty::Float, 0), memberEntry(ty::Uint, 1)));
  EXPECT_FALSE(compareMemberOrder(memberEntry(ty::Uint, 0), memberEntry(ty::Float, 1)));
  EXPECT_EQ(compareTypeClassRank(ty::IVec4, ty::Vec2), 1);
  EXPECT_EQ(compareTypeClassRank(ty::Vec2, ty::IVec4), -1);
  // Members put IVec4 before Vec2, while compareTypeClassRank above puts it after.
  EXPECT_TRUE(compareMemberOrder(memberEntry(ty::IVec4, 0), memberEntry(ty::Vec2, 0)));
  // Rank 0 on both sides: no order either way.
  EXPECT_FALSE(compareMemberOrder(memberEntry(ty::Bool, 0), memberEntry(ty::Struct, 1)));
  EXPECT_FALSE(compareMemberOrder(memberEntry(ty::Struct, 1), memberEntry(ty::Bool, 0)));
  EXPECT_EQ(compareTypeClassRank(ty::Bool, ty::Struct), 0);
  EXPECT_EQ(compareTypeClassRank(ty::Sampler2D, ty::Uint), -1);
}

TEST(TypeClassRanks, StableMemberSortKeepsEqualRanksInOrder) {
  std::vector<uint64_t> Members = {memberEntry(ty::Float, 0), memberEntry(ty::Bool, 1),
                                   memberEntry(ty::Vec4, 2), memberEntry(ty::Struct, 3),
                                   memberEntry(ty::Uint, 4)};
  std::stable_sort(Members.begin(), Members.end(), compareMemberOrder);
  std::vector<uint32_t> Order;
  for (uint64_t M : Members)
    Order.push_back(static_cast<uint32_t>(M));
  // The ranks are 32, 0, 18, 0 and 34. Bool and Struct tie at 0, and only a stable sort is bound
  // to keep 1 before 3.
  EXPECT_EQ(Order, (std::vector<uint32_t>{1, 3, 2, 0, 4}));
}

} // namespace
