//===- SpvStepSupport.h - Shared pieces of the rewriting steps --*- C++ -*-===//
//
// Opcode numbers, places and failure reporting that the buffer, memory,
// layout and clean-up steps share.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pxc {

class SpvFunction;
class SpvInstruction;
class SpvModule;

namespace SpvStepOp {
enum : uint32_t {
  Undef = 1,
  ExtInst = 12,
  FunctionCall = 57,
  Load = 61,
  Store = 62,
  CopyMemory = 63,
  CopyMemorySized = 64,
  AccessChain = 65,
  InBoundsAccessChain = 66,
  PtrAccessChain = 67,
  ArrayLength = 68,
  InBoundsPtrAccessChain = 70,
  VectorExtractDynamic = 77,
  VectorInsertDynamic = 78,
  CompositeConstruct = 80,
  CompositeExtract = 81,
  CompositeInsert = 82,
  CopyObject = 83,
  ImageRead = 98,
  ImageWrite = 99,
  UConvert = 113,
  Bitcast = 124,
  ISub = 130,
  IMul = 132,
  UDiv = 134,
  SDiv = 135,
  Select = 169,
  INotEqual = 171,
  ULessThan = 176,
  ShiftRightLogical = 194,
  ShiftLeftLogical = 196,
  BitwiseOr = 197,
  ControlBarrier = 224,
  MemoryBarrier = 225,
  AtomicLoad = 227,
  AtomicStore = 228,
  AtomicExchange = 229,
  AtomicCompareExchange = 230,
  AtomicCompareExchangeWeak = 231,
  AtomicIIncrement = 232,
  AtomicIDecrement = 233,
  AtomicIAdd = 234,
  AtomicISub = 235,
  AtomicSMin = 236,
  AtomicUMin = 237,
  AtomicSMax = 238,
  AtomicUMax = 239,
  AtomicAnd = 240,
  AtomicOr = 241,
  AtomicXor = 242,
  Phi = 245,
  ReturnValue = 254,
  AtomicFlagTestAndSet = 318,
  AtomicFlagClear = 319,
  ImageSparseRead = 320,
  MemoryNamedBarrier = 329,
  PtrEqual = 401,
  PtrNotEqual = 402,
  PtrDiff = 403,
  AtomicFAddEXT = 6035,
};
} // namespace SpvStepOp

namespace SpvStorage {
enum : uint32_t {
  UniformConstant = 0,
  Input = 1,
  Uniform = 2,
  Output = 3,
  Workgroup = 4,
  CrossWorkgroup = 5,
  Private = 6,
  Function = 7,
  PushConstant = 9,
  AtomicCounter = 10,
  Image = 11,
  StorageBuffer = 12,
  PhysicalStorageBuffer = 5349,
};
} // namespace SpvStorage

inline bool isSpvAccessChainOpcode(uint32_t Opcode) {
  return Opcode == SpvStepOp::AccessChain || Opcode == SpvStepOp::InBoundsAccessChain;
}
// OpAtomicLoad to OpAtomicXor, and OpAtomicFAddEXT.
inline bool isSpvAtomicOpcode(uint32_t Opcode) {
  return (Opcode >= SpvStepOp::AtomicLoad && Opcode <= SpvStepOp::AtomicXor) ||
         Opcode == SpvStepOp::AtomicFAddEXT;
}

// The instructions that read Object in an operand slot, with the slot, in
// use-list order; safe to rewrite while walking the result.
std::vector<std::pair<SpvInstruction *, uint32_t>> collectOperandUsers(const SpvObject &Object);

// The first instruction of Function's first block; null for a body-less one.
SpvInstruction *getFunctionStart(const SpvFunction &Function);
// The start of every entry point that has a body, in entry-point order.
std::vector<SpvInstruction *> getEntryPointStarts(const SpvModule &Module);
// The storage class of Value's pointer type; ~0u when it has none.
uint32_t getPointerStorageClass(const SpvObject *Value);
// Adds to Pointers every pointer type that points to Type or to a vector,
// matrix, array or struct that holds Type at any depth.
void collectPointerTypesTo(const SpvType *Type, SpvObjectSet &Pointers);
// The variables and instructions whose type is one of Pointers, in
// creation order.
SpvObjectSerialSet collectValuesOfTypes(const SpvObjectSet &Pointers);

// Reports Message as a failure of the compile Module belongs to; false.
bool failSpvStep(const SpvModule &Module, const llvm::Twine &Message);

} // namespace pxc
