//===- PXCallOpcodes.h - Opcodes the call translators write -----*- C++ -*-===//
//
// The back end's opcode numbers the compute, enqueue and work-group call
// translators write, named by the role those translations give them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

enum PXCallOpcode : uint32_t {
  PXCallOp_Add = 0,
  PXCallOp_AddressAdd64 = 1,
  PXCallOp_Add64 = 2,
  PXCallOp_Subtract = 3,
  PXCallOp_Multiply = 4,
  PXCallOp_MultiplyAdd = 5,
  PXCallOp_DotU8 = 10,
  PXCallOp_Reciprocal = 11,
  PXCallOp_Log2 = 14,
  PXCallOp_FastRound = 21,
  PXCallOp_Min = 25,
  PXCallOp_Max = 26,
  PXCallOp_Abs = 29,
  PXCallOp_SinCos = 31,
  PXCallOp_HalfSin = 34,
  PXCallOp_HalfCos = 35,
  PXCallOp_DerivXCoarse = 43,
  PXCallOp_DerivYCoarse = 44,
  PXCallOp_DerivXFine = 45,
  PXCallOp_DerivYFine = 46,
  PXCallOp_CompareEQ = 55,
  PXCallOp_CompareGE = 56,
  PXCallOp_CompareLT = 57,
  PXCallOp_Select = 63,
  PXCallOp_SwapX = 65,
  PXCallOp_SwapY = 66,
  PXCallOp_Divide = 67,
  PXCallOp_Sqrt = 68,
  PXCallOp_And = 71,
  PXCallOp_Or = 75,
  PXCallOp_ShiftRight = 76,
  PXCallOp_BitInterleave = 86,
  PXCallOp_ImageSample = 96,
  PXCallOp_ImageSampleGrad = 99,
  PXCallOp_ImageSize = 122,
  PXCallOp_ImageWrite = 132,
  PXCallOp_Else = 137,
  PXCallOp_EndIf = 138,
  PXCallOp_EndCase = 142,
  PXCallOp_CondBranch = 153,
  PXCallOp_Branch = 154,
  PXCallOp_Label = 155,
  PXCallOp_If = 160,
  PXCallOp_Switch = 161,
  PXCallOp_Case = 162,
  PXCallOp_DefaultCase = 163,
  PXCallOp_EndSwitch = 164,
  PXCallOp_SubgroupAny = 166,
  PXCallOp_SubgroupAll = 167,
  PXCallOp_LaneValue = 169,
  PXCallOp_BroadcastFirst = 170,
  PXCallOp_SubgroupScan32 = 172, // + operation code
  PXCallOp_SubgroupScan64 = 179, // + operation code
  PXCallOp_Ballot = 186,
  PXCallOp_Shuffle = 187,
  PXCallOp_Broadcast = 188,
  PXCallOp_Pack = 200,
  PXCallOp_ImageFormat = 205,
  PXCallOp_AddCarry = 224,
  PXCallOp_MutexLock = 226,
  PXCallOp_MutexRelease = 227,
  PXCallOp_SliceOrder = 231,
  PXCallOp_Fence = 232,
  PXCallOp_Reserve = 233,
  PXCallOp_Unreserve = 234,
  PXCallOp_LocalAtomicAdd = 253,
  PXCallOp_LocalAtomicMin = 256,
  PXCallOp_LocalAtomicMax = 257,
  PXCallOp_Abs64 = 298,
  PXCallOp_Less64 = 304,
  PXCallOp_LocalBlock = 327,
  PXCallOp_StridedToLocal = 328,
  PXCallOp_StridedFromLocal = 329,
  PXCallOp_InterleavedDot = 330,
  PXCallOp_HalfMatrixProduct = 331,
};

// Flag-word bits of a fence: the memories it orders.
enum PXFenceMemoryBit : uint32_t {
  PXFence_Local = 0x100000,
  PXFence_Global = 0x200000,
  PXFence_Image = 0x400000,
};

// The fence bits for the flags of an OpenCL fence call (1 local, 2 global,
// 4 image memory).
inline uint32_t fenceMemoryBits(uint64_t Flags) {
  uint32_t Bits = 0;
  if (Flags & 1)
    Bits |= PXFence_Local;
  if (Flags & 2)
    Bits |= PXFence_Global;
  if (Flags & 4)
    Bits |= PXFence_Image;
  return Bits;
}

} // namespace pxc
