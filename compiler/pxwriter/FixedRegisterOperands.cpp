/*
 * Expands one list of rows twice, into a constant table of operands placed by position and into
 * rows that pair an image dimension with one of those operands. The lookups hand out pointers into
 * the table, and an operand's address is also its identity: the reverse lookup recovers the
 * position from it. The dimension maps are filled from the second set of rows on the first request
 * and point into the same table, so callers share what they get and must not free it.
 */
#include "pxwriter/FixedRegisterOperands.h"

#include <array>
#include <iterator>

namespace pxc {
namespace {

using OperandArray = std::array<PXOperand, NumFixedRegisterPositions>;

// No LLVM value, no pointer class, index scale 1: what every fixed register
// operand has in common.
constexpr PXOperand makeOperand(uint32_t Kind, uint32_t DataType, uint32_t Components,
                                uint32_t Register, uint16_t Swizzle, uint8_t Bank,
                                const PXOperand *Index) {
  PXOperand Op;
  Op.value = nullptr;
  Op.registerKind = Kind;
  Op.dataType = DataType;
  Op.componentCount = Components;
  Op.registerNumber = Register;
  Op.pointerClass = PXPC_None;
  Op.swizzle = Swizzle;
  Op.bank = Bank;
  Op.indexOperand = Index;
  Op.indexScale = 1;
  return Op;
}

struct OperandRow {
  unsigned Position;
  PXOperand Operand;
};

// Declared first so that rows can point to the operands that index them.
extern const OperandArray Operands;

// A negative IndexPosition means no index operand. Only the address of an indexing operand is
// taken here, so a row may refer to an operand that is not placed yet.
constexpr OperandRow Rows[] = {
#define FIXED_REGISTER_OPERAND(Position, Kind, DataType, Components, Register, Swizzle, Bank,      \
                               IndexPosition)                                                      \
  {Position, makeOperand(Kind, DataType, Components, Register, Swizzle, Bank,                      \
                         IndexPosition < 0 ? nullptr : &Operands[IndexPosition])},
#define FIXED_IMAGE_DIMENSION(Position, Dimension, OperandPosition)
#include "pxwriter/FixedRegisterOperands.def"
};
// 98 positions less the 4 of the maps leave 94 rows. Only their number is checked, not that their
// positions differ.
static_assert(std::size(Rows) == 94, "fixed register operand rows out of step");

constexpr bool isMapPosition(unsigned Position) {
  return Position >= FirstImageDimensionMapPosition &&
         Position < FirstImageDimensionMapPosition + NumImageDimensionMaps;
}

// The rows at their positions; the map positions keep a default operand
// that is never handed out.
constexpr OperandArray placeRows() {
  // Evaluated at compile time for Operands, so a row position of 98 or more does not compile.
  OperandArray Out{};
  for (const OperandRow &Row : Rows)
    Out[Row.Position] = Row.Operand;
  return Out;
}

// Constant-initialised: valid before any code of the library has run, and
// never destroyed.
constexpr OperandArray Operands = placeRows();

struct DimensionRow {
  unsigned Position;
  uint32_t Dimension;
  unsigned OperandPosition;
};

constexpr DimensionRow DimensionRows[] = {
#define FIXED_REGISTER_OPERAND(Position, Kind, DataType, Components, Register, Swizzle, Bank,      \
                               IndexPosition)
#define FIXED_IMAGE_DIMENSION(Position, Dimension, OperandPosition)                                \
  {Position, Dimension, OperandPosition},
#include "pxwriter/FixedRegisterOperands.def"
};
static_assert(std::size(DimensionRows) == 16, "image dimension rows out of step");

using DimensionMaps = std::array<ImageDimensionOperandMap, NumImageDimensionMaps>;

DimensionMaps buildDimensionMaps() {
  DimensionMaps Maps;
  for (const DimensionRow &Row : DimensionRows)
    Maps[Row.Position - FirstImageDimensionMapPosition].emplace(Row.Dimension,
                                                                &Operands[Row.OperandPosition]);
  return Maps;
}

} // namespace

const PXOperand *getFixedRegisterOperand(unsigned Position) {
  if (Position >= NumFixedRegisterPositions || isMapPosition(Position))
    return nullptr;
  return &Operands[Position];
}

// Goes by address, not by content: a copy of a table operand gives -1, as does null.
int getFixedRegisterPosition(const PXOperand *Operand) {
  if (Operand < Operands.data() || Operand >= Operands.data() + Operands.size())
    return -1;
  const int Position = static_cast<int>(Operand - Operands.data());
  return isMapPosition(Position) ? -1 : Position;
}

const ImageDimensionOperandMap &getImageDimensionOperands(bool Array, bool Multisample) {
  static const DimensionMaps Maps = buildDimensionMaps();
  // An array image without multisampling takes map 2, filled from the rows at position 34.
  return Maps[2 * Array + Multisample];
}

} // namespace pxc
