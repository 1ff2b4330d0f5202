//===- RecordExecution.h - Hand-built records for the stand-in --*- C++ -*-===//
//
// Builds PolyvexInst arrays by hand (operand blocks as the writer's emission
// fills them) and runs them in the stand-in back end.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"
#include "testing/kld_standin_eval.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pxc::test {

// Swizzle that repeats one channel.
inline uint16_t replicated(uint32_t Channel) { return static_cast<uint16_t>(Channel * 585u); }

// A one-channel source of a temporary register (kind 0).
inline PolyvexOperand tempSource(uint32_t Number, uint32_t Channel, uint32_t Type) {
  PolyvexOperand Op{};
  Op.regNumber = Number;
  Op.dataType = Type;
  Op.swizzle = replicated(Channel);
  Op.indexScale = 1;
  return Op;
}

// The same register as a destination: its write mask names the channel.
inline PolyvexOperand tempDest(uint32_t Number, uint32_t Channel, uint32_t Type) {
  PolyvexOperand Op = tempSource(Number, Channel, Type);
  Op.swizzle = static_cast<uint16_t>((Op.swizzle & 0xFF00u) | (1u << Channel));
  return Op;
}

inline PolyvexOperand immediate(uint32_t Value, uint32_t Type = 5) {
  PolyvexOperand Op{};
  Op.regKind = 15;
  Op.regNumber = Value;
  Op.dataType = Type;
  Op.indexScale = 1;
  return Op;
}

inline PolyvexOperand labelOperand(uint32_t Number) {
  PolyvexOperand Op{};
  Op.regKind = 9;
  Op.regNumber = Number;
  Op.indexScale = 1;
  return Op;
}

inline PolyvexOperand noOperand() { return PolyvexOperand{}; }

class RecordBuilder {
public:
  PolyvexInst &add(uint32_t Opcode, PolyvexOperand Dest,
                   std::initializer_list<PolyvexOperand> Sources) {
    PolyvexInst I;
    std::memset(&I, 0, sizeof I);
    I.opcode = Opcode;
    I.dest = Dest;
    unsigned Slot = 0;
    for (const PolyvexOperand &S : Sources)
      I.src[Slot++] = S;
    Records.push_back(I);
    return Records.back();
  }
  PolyvexInst &op(uint32_t Opcode, std::initializer_list<PolyvexOperand> Sources = {}) {
    return add(Opcode, noOperand(), Sources);
  }
  // Links the records in array order; the pointer stays valid while the
  // builder lives and nothing more is added.
  const PolyvexInst *link() {
    for (size_t I = 0; I < Records.size(); ++I) {
      Records[I].next = I + 1 < Records.size() ? &Records[I + 1] : nullptr;
      Records[I].prev = I ? &Records[I - 1] : nullptr;
    }
    return Records.data();
  }

private:
  std::vector<PolyvexInst> Records;
};

struct WorkItemDeleter {
  void operator()(KLDStandInWorkItem *W) const { KLDStandInDestroyWorkItem(W); }
};
using WorkItem = std::unique_ptr<KLDStandInWorkItem, WorkItemDeleter>;

inline WorkItem makeWorkItem(const PolyvexInst *First) {
  return WorkItem(KLDStandInCreateWorkItem(First));
}

struct GroupDeleter {
  void operator()(KLDStandInGroup *G) const { KLDStandInDestroyGroup(G); }
};
using WorkGroup = std::unique_ptr<KLDStandInGroup, GroupDeleter>;

// Sets dword Slot of register bank Bank of kind Kind (four dwords a register).
inline void setSlot(KLDStandInWorkItem *W, uint32_t Kind, uint32_t Bank, uint32_t Slot,
                    uint32_t Value) {
  KLDStandInSetRegister(W, Kind, Bank, Slot / 4, Slot % 4, Value);
}

} // namespace pxc::test
