//===- PXInst.h - Instructions of the Polyvex writer ------------*- C++ -*-===//
//
// A PXInst is one Polyvex instruction as the translators build it: an
// opcode (the back end's numbering, passed through unchanged), up to 19
// sources, up to two destinations, the source location of the LLVM
// instruction it came from and a few flag words. The emission turns each
// into one or more back-end records (PolyvexEmission.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <array>
#include <cstdint>

namespace llvm {
class MDNode;
} // namespace llvm

namespace pxc {

struct PXOperand;

constexpr unsigned PXMaxSources = 19;

// Memory orders of PXInstList::appendInst (the order bits of
// memorySemantics). PXMO_NotAtomic sets no bit, and no scope bit either.
enum PXMemoryOrder : unsigned {
  PXMO_Monotonic = 0,
  PXMO_Acquire = 1,
  PXMO_Release = 2,
  PXMO_AcquireRelease = 3,
  PXMO_SequentiallyConsistent = 4,
  PXMO_NotAtomic = 5,
};

// Memory scopes of PXInstList::appendInst.
enum PXMemoryScope : unsigned {
  PXMS_SingleThread = 0,
  PXMS_WorkGroup = 2,
  PXMS_System = 3,
  PXMS_AllSVMDevices = 4,
  PXMS_AllDevices = 5,
};

// Flag bits of PXInst::flags that the memory operations set.
enum PXInstFlag : uint32_t {
  PXIF_Volatile = 0x4,
  PXIF_MaskedStore = 0x2000000,
};

// Where an instruction came from.
struct PXSourceLocation {
  uint32_t line = 0;
  const llvm::MDNode *scope = nullptr;
  const llvm::MDNode *inlinedAt = nullptr;
};

struct PXInst {
  // Used slots first; the first null slot ends the list.
  std::array<const PXOperand *, PXMaxSources> sources{};
  const PXOperand *destination = nullptr;
  // For opcodes that write two destinations.
  const PXOperand *secondDestination = nullptr;
  uint32_t line = 0;
  const llvm::MDNode *scope = nullptr;
  const llvm::MDNode *inlinedAt = nullptr;
  uint32_t opcode = 0;
  // ORed into the flag byte of each destination block.
  uint32_t destinationModifiers = 0;
  // Mark the first source with modifier bit 0x08 and 0x20.
  uint8_t firstSourceFlagA = 0;
  uint8_t firstSourceFlagB = 0;
  // Copied unchanged into the back-end record.
  uint32_t auxiliaryWord = 0;
  // Memory-order and memory-scope bits (0x10-0x2000).
  uint32_t memorySemantics = 0;
  // All other instruction flag bits; never overlaps memorySemantics.
  uint32_t flags = 0;
  // Second flag word: 0x1 sparse access, 0x2 min/max filter.
  uint32_t flags2 = 0;
  // The result must not be fused or contracted with its neighbours.
  uint8_t precise = 0;

  // Number of used source slots.
  unsigned sourceCount() const;

  // Back-end records the instruction becomes: one without a destination and
  // for the opcodes that write one record whatever their destination's
  // size; otherwise one per four-component register of the destination.
  uint32_t backEndRecordCount() const;
};

} // namespace pxc
