//===- BuiltinCallNames.h - Names of the functions built-ins call ---------===//
//
// A built-in that the code generator does not expand becomes a call of a
// function whose name the built-in lowering knows: texture lookups under
// one canonical name per kind of lookup ("texture2DLod" and "textureLod"
// are both "textureLod"), sub-group operations under "VEM::subgroup_"
// names. The operands of a texture lookup are recognised by the names of
// the built-in's declared parameters.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace pxc {

// Operand kinds of a texture or image built-in, one bit each, in the order
// the canonical call takes them.
namespace texop {
enum : uint32_t {
  Sampler = 0x1,
  Image = 0x2,
  Projective = 0x4,
  Coordinate = 0x8,
  Gradients = 0x10,
  DepthReference = 0x20,
  Lod = 0x40,
  Offset = 0x80,
  Offsets = 0x100,
  LodClamp = 0x200,
  SparseTexel = 0x400,
  Bias = 0x800,
  GatherComponent = 0x1000,
  SampleIndex = 0x2000,
  Data = 0x4000,
  Multisample = 0x8000,
  IntegerCoordinate = 0x10000,
  Gather = 0x20000,
  BufferSampler = 0x40000,
  TexelFetch = 0x100000,
  DynamicOffset = 0x400000,
};
} // namespace texop

// The canonical name of a texture lookup: the dimension after "texture" or
// "shadow" dropped with the letter after it, a trailing "ARB" or "EXT"
// dropped, "shadow" spelled "texture" ("shadow2DProj" is "textureProj").
// Other names come back unchanged.
std::string normaliseTextureName(llvm::StringRef Name);

// "textureSize2D" and its kin without their dimension: "textureSize".
std::string normaliseTextureSizeName(llvm::StringRef Name);

// The operand bit of a declared parameter name (0 for none).
uint32_t textureOperandFlag(llvm::StringRef ParameterName);

// The function name of sub-group built-in Number (179 to 228), with the
// logical forms of and, or and xor when the operand is boolean; empty for
// another number.
std::string subgroupBaseName(uint32_t Number, bool LogicalOperand);

} // namespace pxc
