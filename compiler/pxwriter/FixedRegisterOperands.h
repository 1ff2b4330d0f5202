//===- FixedRegisterOperands.h - Operands of fixed hardware registers -----===//
//
// Where an instruction reads or writes a fixed hardware register, the
// Polyvex writer's call translators pass one of these constant operands
// (by pointer, so instructions can share it) instead of making their own.
// The table has 98 positions: operands at 0 to 31 and 36 to 97, and at 32
// to 35 four maps from an image's dimension to the register-kind-24 operand
// that describes its shape.
//
// The operands are constant data; the maps are built on first use (the
// library builds them at load) and never change afterwards.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXOperand.h"

#include <cstdint>
#include <map>

namespace pxc {

constexpr unsigned NumFixedRegisterPositions = 98;
constexpr unsigned FirstImageDimensionMapPosition = 32;
constexpr unsigned NumImageDimensionMaps = 4;

// The operand at Position, or null for the map positions and positions out
// of range.
const PXOperand *getFixedRegisterOperand(unsigned Position);

// Position of Operand in the table, or -1 when it is not one of the table's.
int getFixedRegisterPosition(const PXOperand *Operand);

// Image dimension (0 1D, 1 2D, 2 3D, 3 cube) -> operand.
using ImageDimensionOperandMap = std::map<uint32_t, const PXOperand *>;

// The map at position 32 + 2 x Array + Multisample.
const ImageDimensionOperandMap &getImageDimensionOperands(bool Array, bool Multisample);

} // namespace pxc
