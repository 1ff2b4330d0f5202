//===- PXTranslationOpcodes.h - Opcodes the translators write ---*- C++ -*-===//
//
// The back end's opcode numbers, named by the role the instruction
// translators give them (their exact semantics are the back end's).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

enum PXTranslationOpcode : uint32_t {
  PXOp_Add = 0,
  PXOp_Add64 = 2,
  PXOp_Subtract = 3,
  PXOp_Reciprocal = 11,
  PXOp_CompareEQ = 55,
  PXOp_CompareGE = 56,
  PXOp_CompareLT = 57,
  PXOp_CompareNE = 58,
  PXOp_CompareGT = 59,
  PXOp_CompareLE = 60,
  PXOp_IsNaN = 62,
  PXOp_Select = 63,
  PXOp_Divide = 67,
  PXOp_And = 71,
  PXOp_ShiftLeft = 72,
  PXOp_ShiftRightArithmetic = 73,
  PXOp_Or = 75,
  PXOp_ShiftRight = 76,
  PXOp_Xor = 77,
  PXOp_SampleLOD = 102,
  PXOp_Else = 137,
  PXOp_EndIf = 138,
  PXOp_IfCompare = 141,
  PXOp_Call = 139,
  PXOp_Return = 140,
  PXOp_EndCase = 142,
  PXOp_FunctionStart = 145,
  PXOp_CondBranch = 153,
  PXOp_BlockStart = 155,
  PXOp_If = 160,
  PXOp_DefaultCase = 163,
  PXOp_EndSwitch = 164,
  PXOp_Unreachable = 189,
  PXOp_MoveConvert = 191,
  PXOp_Unpack = 198,
  PXOp_ProgPack = 205,
  PXOp_DivRem = 207,
  PXOp_BarrierCounted = 230,
  PXOp_BarrierPlain = 231,
  PXOp_MemoryFence = 232,
  PXOp_Multiply64 = 291,
  PXOp_Subtract64 = 292,
  PXOp_ShiftRight64 = 293,
  PXOp_ShiftLeft64 = 294,
  PXOp_ShiftRightArithmetic64 = 295,
  PXOp_Divide64 = 296,
  PXOp_Remainder64 = 297,
  PXOp_HalfClear = 353,
};

} // namespace pxc
