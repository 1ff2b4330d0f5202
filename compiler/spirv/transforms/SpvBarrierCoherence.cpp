/*
 * Carries the make-available and make-visible bits of a module's barriers over to the individual
 * memory accesses. The semantics of the control and memory barriers are first merged into one
 * table keyed by storage class, so where an access stands relative to a barrier plays no part.
 * Writes are then marked for availability and reads for visibility from that table, and the
 * atomics in WriteAtomics go through both passes.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryModelRewrites.h"
#include "spirv/model/SpvModule.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <map>
#include <vector>

namespace pxc {
namespace {

enum : uint32_t { BarrierMakeAvailable = 0x2000, BarrierMakeVisible = 0x4000 };

// The storage classes each memory-semantics bit orders.
void accumulateSemantics(uint32_t Semantics, std::map<uint32_t, uint32_t> &Table) {
  const struct {
    uint32_t Bit;
    std::vector<uint32_t> Classes;
  } Covered[] = {
      {0x40,
       {SpvStorage::UniformConstant, SpvStorage::Uniform, SpvStorage::StorageBuffer,
        SpvStorage::PhysicalStorageBuffer}},
      {0x100, {SpvStorage::Workgroup}},
      {0x200, {SpvStorage::CrossWorkgroup}},
      {0x400, {SpvStorage::AtomicCounter}},
      {0x800, {SpvStorage::Image}},
      {0x1000, {SpvStorage::Output}},
  };
  // The whole mask is stored, not just the matching bit, because markAccesses later looks for the
  // availability and visibility bits in it. Semantics 0x2048 matches only the 0x40 row, so that
  // row's four classes gain 0x2048; a second barrier with 0x4040 brings them to 0x6048.
  for (const auto &Entry : Covered)
    if (Semantics & Entry.Bit)
      for (uint32_t Class : Entry.Classes)
        Table[Class] |= Semantics;
}

// Marks, with Mark, the accesses of Opcodes (opcode by opcode) whose
// storage class has Bit in Table, and erases the ones rebuilt.
void markAccesses(SpvModule &Module, const std::vector<uint32_t> &Opcodes,
                  const std::map<uint32_t, uint32_t> &Table, uint32_t Bit,
                  SpvInstruction *(*Mark)(SpvInstruction *, std::vector<SpvInstruction *> &)) {
  // Gathered in full before the first Mark call, so that rebuilding an access cannot disturb the
  // walk over the query's result.
  std::vector<SpvInstruction *> Accesses;
  for (SpvInstruction *Inst : Module.instructionsWithOpcodes(Opcodes)) {
    auto Found = Table.find(accessStorageClass(*Inst));
    // A class that no barrier orders has no entry, and its accesses stay unmarked.
    if (Found != Table.end() && (Found->second & Bit))
      Accesses.push_back(Inst);
  }
  std::vector<SpvInstruction *> Erase;
  for (SpvInstruction *Inst : Accesses)
    Mark(Inst, Erase);
  // Erasing waits until each access has been marked, so no pointer still to be visited in Accesses
  // is removed by this function midway.
  SpvInstruction::eraseAll(Erase);
}

} // namespace

bool propagateBarrierCoherence(SpvModule &Module) {
  std::map<uint32_t, uint32_t> Table;
  uint32_t Seen = 0;
  for (SpvInstruction *Barrier :
       Module.instructionsWithOpcodes({SpvStepOp::ControlBarrier, SpvStepOp::MemoryBarrier})) {
    // A control barrier has an execution scope ahead of its memory scope, which puts its semantics
    // one operand later than a memory barrier's.
    uint32_t Slot = Barrier->getOpcode() == SpvStepOp::MemoryBarrier ? 1 : 2;
    if (Slot >= Barrier->getOperandCount())
      continue;
    uint32_t Semantics = Barrier->getOperand(Slot).getUintValue();
    Seen |= Semantics;
    accumulateSemantics(Semantics, Table);
  }
  if (!(Seen & (BarrierMakeAvailable | BarrierMakeVisible)))
    return false;
  const std::vector<uint32_t> WriteAtomics = {SpvStepOp::AtomicIIncrement,
                                              SpvStepOp::AtomicIDecrement,
                                              SpvStepOp::AtomicStore,
                                              SpvStepOp::AtomicExchange,
                                              SpvStepOp::AtomicIAdd,
                                              SpvStepOp::AtomicISub,
                                              SpvStepOp::AtomicUMin,
                                              SpvStepOp::AtomicSMin,
                                              SpvStepOp::AtomicUMax,
                                              SpvStepOp::AtomicSMax,
                                              SpvStepOp::AtomicAnd,
                                              SpvStepOp::AtomicOr,
                                              SpvStepOp::AtomicXor,
                                              SpvStepOp::AtomicFAddEXT,
                                              SpvStepOp::AtomicCompareExchange,
                                              SpvStepOp::AtomicCompareExchangeWeak};
  std::vector<uint32_t> Writes = {SpvStepOp::Store, SpvStepOp::ImageWrite};
  Writes.insert(Writes.end(), WriteAtomics.begin(), WriteAtomics.end());
  markAccesses(Module, Writes, Table, BarrierMakeAvailable, &markAccessAvailable);
  std::vector<uint32_t> Reads = {SpvStepOp::Load, SpvStepOp::ImageRead, SpvStepOp::ImageSparseRead,
                                 SpvStepOp::AtomicLoad};
  Reads.insert(Reads.end(), WriteAtomics.begin(), WriteAtomics.end());
  // This second query runs after the first pass has erased what it replaced, so atomics needing
  // both marks are looked up afresh.
  markAccesses(Module, Reads, Table, BarrierMakeVisible, &markAccessVisible);
  return true;
}

} // namespace pxc
