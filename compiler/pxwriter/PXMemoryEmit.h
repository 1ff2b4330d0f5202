//===- PXMemoryEmit.h - Short appends of the memory translators -*- C++ -*-===//
//
// The memory translators write long runs of moves and two-source
// operations into single destinations; these keep such runs readable.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperandFactory.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/ArrayRef.h"

namespace pxc {

// Opcodes of the memory translators.
enum PXMemoryOpcode : uint32_t {
  PXMemOp_Add = 0,
  PXMemOp_Add64 = 1,
  PXMemOp_MultiplyAdd = 5,
  PXMemOp_MultiplyAdd64 = 6,
  PXMemOp_And = 71,
  PXMemOp_ShiftLeft = 72,
  PXMemOp_Not = 74,
  PXMemOp_Or = 75,
  PXMemOp_ShiftRight = 76,
  PXMemOp_GlobalLoad = 217,
  PXMemOp_GlobalStore = 218,
  PXMemOp_GenericLoad = 219,
  PXMemOp_GenericStore = 220,
  PXMemOp_ToGeneric = 221,
  PXMemOp_GlobalToGeneric = 222,
  PXMemOp_FromGeneric = 223,
  PXMemOp_CompareExchange = 242,
  PXMemOp_CompareExchange64 = 252,
  PXMemOp_LocalCompareExchange = 264,
  PXMemOp_LocalAccess = 327,
  PXMemOp_SelectConstantBuffer = 195,
  PXMemOp_SwitchBegin = 163,
  PXMemOp_CaseEnd = 142,
  PXMemOp_SwitchEnd = 164,
};

// The memory kind the global, generic and local-memory instructions take
// for an address space (and a generic pointer carries as its tag): 1
// constant, 2 local, 3 any other memory; 0 for a space of no such kind.
inline uint32_t memoryKindOf(unsigned AS) {
  switch (AS) {
  case addrspace::Global:
  case addrspace::Generic:
  case addrspace::Wide:
    return 3;
  case addrspace::Constant:
    return 1;
  case addrspace::Local:
    return 2;
  default:
    return 0;
  }
}

// Mask of the low Bytes bytes of a word (Bytes 1..4).
inline uint32_t lowBytesMask(uint32_t Bytes) {
  return Bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes)) - 1;
}

// op Opcode [Sources] -> Destination, without flags.
inline PXInst *emitInto(PXInstList &L, uint32_t Opcode, llvm::ArrayRef<const PXOperand *> Sources,
                        const PXOperand *Destination) {
  PXInst *I = L.appendPlain(Opcode, Sources);
  I->destination = Destination;
  return I;
}

inline PXInst *moveInto(PXInstList &L, const PXOperand *Source, const PXOperand *Destination) {
  PXInst *I = L.appendMove(Source);
  I->destination = Destination;
  return I;
}

inline const PXOperand *immU(PXOperandFactory &F, uint32_t Value) {
  return F.getRegisterOperand(Value, PXDT_UInt32);
}

} // namespace pxc
