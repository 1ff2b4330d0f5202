//===- SpvImageStepSupport.h - Pieces the image steps share -----*- C++ -*-===//
//
// Opcode numbers, the size query, the guard that runs one instruction only
// when a condition holds, and the descriptor questions that must not fail
// for a binding the layout lacks.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pxc {

class SpvBlock;
class SpvCompileContext;
class SpvInstruction;
class SpvModule;
class SpvType;

namespace SpvImageOp {
enum : uint32_t {
  FunctionCall = 57,
  ImageTexelPointer = 60,
  Load = 61,
  Store = 62,
  AccessChain = 65,
  InBoundsAccessChain = 66,
  CompositeConstruct = 80,
  CompositeExtract = 81,
  CopyObject = 83,
  SampledImage = 86,
  ImageSampleImplicitLod = 87,
  ImageSampleProjDrefExplicitLod = 94,
  ImageFetch = 95,
  ImageRead = 98,
  ImageWrite = 99,
  Image = 100,
  ImageQuerySizeLod = 103,
  ImageQuerySize = 104,
  ImageQuerySamples = 107,
  FMul = 133,
  FSub = 131,
  VectorTimesScalar = 142,
  All = 155,
  LogicalAnd = 167,
  Select = 169,
  ULessThan = 176,
  Phi = 245,
  Branch = 249,
  Switch = 251,
  Unreachable = 255,
  ColorAttachmentReadEXT = 4160,
  DepthAttachmentReadEXT = 4161,
  StencilAttachmentReadEXT = 4162,
};
} // namespace SpvImageOp

// Image Dim values.
namespace SpvImageDim {
enum : uint32_t {
  Dim1D = 0,
  Dim2D = 1,
  Dim3D = 2,
  Cube = 3,
  Rect = 4,
  Buffer = 5,
  SubpassData = 6,
  TileImageDataEXT = 4173,
};
} // namespace SpvImageDim

enum : uint32_t {
  SpvPureFunctionControl = 4,
  SpvCapabilityImageQuery = 50,
  SpvStorageClassTileImageEXT = 4172,
};

inline bool isSpvSampleOpcode(uint32_t Opcode) {
  return Opcode >= SpvImageOp::ImageSampleImplicitLod &&
         Opcode <= SpvImageOp::ImageSampleProjDrefExplicitLod;
}

// The call "VEM::SpvSampleDim"(Image, Level or the unsigned 0, whether the
// image is a storage image) of ResultType, before Position.
SpvInstruction *insertSampleDimCall(SpvInstruction *Position, SpvType *ResultType, SpvObject *Image,
                                    SpvObject *Level);

// Makes Last and the instructions of its block from First run only when
// Condition holds: they move to a block of their own, the rest of the
// block follows in another, and the old block branches on Condition. When
// Last has a result, its other uses take a phi that is the null value on
// the skipped path. Condition must be defined before First. Returns the
// block that holds the guarded instructions.
SpvBlock *guardInstructions(SpvInstruction *First, SpvInstruction *Last, SpvObject *Condition);

// Whether the pipeline layout describes (Set, Binding), asked without
// reporting a miss; with FollowRemaps, a set beyond the layout's own is
// looked up through the current stage's remap entries.
bool layoutHasBinding(const SpvCompileContext &Context, uint32_t Set, uint32_t Binding,
                      bool FollowRemaps);

// The argument of the last-fragment depth intrinsic for the request's
// depth attachment format; reports a format it does not know and answers
// false.
bool getDepthFormatCode(const SpvModule &Module, uint32_t &Code);

} // namespace pxc
