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

// Positions of the registers the graphics call translations name.
enum FixedRegisterPosition : unsigned {
  FRP_InstanceNumber = 1,
  FRP_FrontFacing = 2,
  FRP_SampleDepthSource = 3,
  FRP_FragmentCoordinate = 4,
  FRP_PrimitiveId = 5,
  FRP_VertexInvocationId = 6,
  FRP_SampleFragmentCoordinate = 7,
  FRP_CoverageInput = 9,
  FRP_LinkedOutSampleMask = 10,
  FRP_FragmentDepth = 11,
  FRP_LinkedOutFragmentDepth = 12,
  FRP_IntegratedLastFragmentData = 13,
  FRP_BufferDimension = 23,
  FRP_SampleId = 36,
  FRP_SamplePositionTable = 37,
  FRP_PointSpriteCoordinate = 38,
  FRP_TessellationCoordinate = 39,
  FRP_PatchConstantIndex = 40,
  FRP_ControlPointIndex = 41,
  FRP_ControlPointBank = 43,
  // The writer's choices for the control point read from, and for the
  // output control points written.
  FRP_ControlPointSource = 45,
  FRP_OutputControlPoints = 46,
  FRP_PatchConstants = 47,
  FRP_OuterTessellationLevels = 48,
  FRP_InnerTessellationLevels = 49,
  FRP_VertexViewIndex = 50,
  FRP_FragmentViewIndex = 51,
  FRP_Layer = 52,
  FRP_LastFragmentData = 53,
  FRP_TexelPredicate = 54,
  FRP_MiscellaneousTimer = 55,
  FRP_ProtectedFlag = 56,
  FRP_Discard = 57,
  FRP_SampleCoverageInput = 60,
  FRP_FirstGatherComponent = 61,
  FRP_LastFragmentStencil = 65,
  FRP_LastFragmentDepth = 66,
  FRP_ShadingRate = 67,
  FRP_RayMemoryBase = 68,
  FRP_FragmentSize = 96,
};

} // namespace pxc
