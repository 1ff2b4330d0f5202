/*
 * Checks a table of shared register operands that is addressed by position. The tests walk the
 * whole table for the fields its operands have in common, compare chosen positions with expected
 * values, and follow the links from one place to another, both index operands and the image maps
 * chosen by array and multisample flags. Links are compared by pointer, so what they reach has to
 * be the table's own object and not an equal copy.
 */
#include "pxwriter/FixedRegisterOperands.h"

#include <gtest/gtest.h>

using namespace pxc;

namespace {

TEST(FixedRegisterOperands, PositionsAndCommonFields) {
  unsigned Operands = 0;
  for (unsigned Position = 0; Position != NumFixedRegisterPositions; ++Position) {
    const PXOperand *Op = getFixedRegisterOperand(Position);
    if (Position >= 32 && Position < 36) {
      EXPECT_EQ(Op, nullptr) << Position; // the dimension maps
      continue;
    }
    ASSERT_NE(Op, nullptr) << Position;
    ++Operands;
    EXPECT_EQ(Op->value, nullptr) << Position;
    EXPECT_EQ(Op->pointerClass, PXPC_None) << Position;
    EXPECT_EQ(Op->indexScale, 1u) << Position;
    // The lookup has to work in both directions: the operand found at a position reports that same
    // position. The cast is there because the reverse lookup is signed, with -1 for no position.
    EXPECT_EQ(getFixedRegisterPosition(Op), static_cast<int>(Position));
  }
  // The 98 positions less the 4 of the dimension maps leave 94 operands. Position 98 is therefore
  // the first past the end and yields null, as does the largest unsigned value.
  EXPECT_EQ(Operands, 94u);
  EXPECT_EQ(getFixedRegisterOperand(98), nullptr);
  EXPECT_EQ(getFixedRegisterOperand(~0u), nullptr);
  // An operand that lives outside the table has no position, and neither has null; -1 keeps both
  // apart from position 0.
  PXOperand Other;
  EXPECT_EQ(getFixedRegisterPosition(&Other), -1);
  EXPECT_EQ(getFixedRegisterPosition(nullptr), -1);
}

TEST(FixedRegisterOperands, Rows) {
  const struct {
    unsigned Position;
    uint32_t Kind, DataType, Components, Register;
    uint16_t Swizzle;
    uint8_t Bank;
  } Cases[] = {
      {0, 2, 4, 1, 0, 0, 17},      {1, 7, 4, 1, 10, 1672, 0},  {13, 0, 0, 8, 0, 1672, 0},
      {23, 24, 5, 1, 17, 0, 0},    {37, 2, 0, 4, 0, 1672, 24}, {39, 7, 0, 3, 11, 1672, 0},
      {53, 5, 0, 32, 0, 1672, 0},  {57, 8, 0, 0, 7, 1672, 0},  {85, 30, 5, 3, 31, 1672, 0},
      {93, 30, 0, 2, 27, 1672, 0}, {96, 7, 4, 1, 20, 0, 0},    {97, 7, 5, 1, 21, 1672, 0},
  };
  for (const auto &C : Cases) {
    const PXOperand *Op = getFixedRegisterOperand(C.Position);
    ASSERT_NE(Op, nullptr) << C.Position;
    EXPECT_EQ(Op->registerKind, C.Kind) << C.Position;
    EXPECT_EQ(Op->dataType, C.DataType) << C.Position;
    EXPECT_EQ(Op->componentCount, C.Components) << C.Position;
    EXPECT_EQ(Op->registerNumber, C.Register) << C.Position;
    EXPECT_EQ(Op->swizzle, C.Swizzle) << C.Position;
    EXPECT_EQ(Op->bank, C.Bank) << C.Position;
  }
}

TEST(FixedRegisterOperands, IndexOperandsStayInTheTable) {
  const std::pair<unsigned, unsigned> Indexed[] = {{43, 41}, {44, 42}, {47, 40}};
  unsigned WithIndex = 0;
  for (unsigned Position = 0; Position != NumFixedRegisterPositions; ++Position) {
    const PXOperand *Op = getFixedRegisterOperand(Position);
    if (Op && Op->indexOperand)
      ++WithIndex;
  }
  // The pairs below cover three operands, so this count is what shows that no other operand
  // carries an index.
  EXPECT_EQ(WithIndex, 3u);
  for (const auto &[Position, Index] : Indexed)
    EXPECT_EQ(getFixedRegisterOperand(Position)->indexOperand, getFixedRegisterOperand(Index))
        << Position;
}

TEST(FixedRegisterOperands, ImageDimensionMaps) {
  for (bool Array : {false, true})
    for (bool Multisample : {false, true}) {
      const ImageDimensionOperandMap &Map = getImageDimensionOperands(Array, Multisample);
      ASSERT_EQ(Map.size(), 4u);
      for (uint32_t Dimension = 0; Dimension != 4; ++Dimension) {
        SCOPED_TRACE(std::to_string(Array) + std::to_string(Multisample) +
                     std::to_string(Dimension));
        auto It = Map.find(Dimension);
        ASSERT_NE(It, Map.end());
        EXPECT_EQ(It->second->registerKind, 24u);
        EXPECT_EQ(It->second->registerNumber, Dimension + 4 * Array + 8 * Multisample);
        EXPECT_NE(getFixedRegisterPosition(It->second), -1);
      }
    }
  // An arrayed, multisampled 2D image: register 13, the operand at 29.
  EXPECT_EQ(getImageDimensionOperands(true, true).at(1), getFixedRegisterOperand(29));
  // Position minus register number is not constant: register 3 sits at 18 but register 8 at 24.
  EXPECT_EQ(getImageDimensionOperands(false, false).at(3), getFixedRegisterOperand(18));
  EXPECT_EQ(getImageDimensionOperands(false, true).at(0), getFixedRegisterOperand(24));
  // Asking twice gives the same map object, not a new copy for each call.
  EXPECT_EQ(&getImageDimensionOperands(true, false), &getImageDimensionOperands(true, false));
}

} // namespace
