//===- GeometryStreamMasks.cpp - Outputs written per vertex stream --------===//
#include "GeometryStreamMasks.h"

#include "api/glsl/OutputSlotRegisters.h"

#include <bitset>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

constexpr uint32_t OpEmit = 211;
constexpr uint32_t OpEmitStream = 214;
constexpr unsigned MaskBits = 256;

// The end of a primitive, with or without a stream: the back end has two
// numberings of each (212/213, 215/216); the writer emits 212 and 215.
bool endsPrimitive(uint32_t Opcode) {
  return Opcode == 212 || Opcode == 213 || Opcode == 215 || Opcode == 216;
}

void storeMask(const std::bitset<MaskBits> &Written, uint32_t *Words) {
  for (unsigned W = 0; W != MaskBits / 32; ++W) {
    uint32_t Word = 0;
    for (unsigned B = 0; B != 32; ++B)
      Word |= uint32_t(Written[W * 32 + B]) << B;
    Words[W] = Word;
  }
}

} // namespace

void FillGeometryStreamMasks(const PolyvexInst *First, PolyvexHwCompileInput &Input,
                             const IndexedOutputReach &Reach) {
  std::bitset<MaskBits> Written;
  std::vector<uint32_t> Reached;
  for (const PolyvexInst *I = First; I; I = I->next) {
    const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I->opcode, 0);
    if (I->opcode == OpEmit && Desc->destinations == 0) {
      Written.reset();
      continue;
    }
    if (I->opcode == OpEmitStream) {
      const uint32_t Stream = I->src[0].regNumber;
      if (Stream < 4) {
        storeMask(Written, Stream == 0 ? Input.outputMask : Input.streamMasks[Stream - 1]);
        Input.streamMaskPresent[Stream] = 1;
      }
      Written.reset();
      continue;
    }
    if (endsPrimitive(I->opcode)) {
      Written.reset();
      continue;
    }
    if (Desc->destinations == 0 || I->dest.regKind != kOutputWordKind)
      continue;
    for (uint32_t C = 0; C != 4; ++C)
      if ((I->dest.swizzle >> C) & 1 && uint64_t(I->dest.regNumber) + C < MaskBits)
        Written.set(I->dest.regNumber + C);
    // The index may address any element from the base on.
    uint32_t Base;
    if (!IndexedOutputBase(I->dest, &Base))
      continue;
    Reached.clear();
    Reach.registersFrom(Base, Reached);
    for (uint32_t R : Reached)
      if (R < MaskBits)
        Written.set(R);
  }
}

} // namespace pxc
