//===- InstructionArrayAssembly.cpp - One array of the program's records --===//
#include "api/glsl/InstructionArrayAssembly.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// Copies a kernel's records and the driver's spliced list into one malloc'd block, relinked in
// array order. The kernel is cut after main's label (M) and before main's return (D), and both
// places are checked before anything is allocated. With an epilogue, a call of label -2 goes in at
// D, and a function record with that label ends the array and leads on to the driver's second
// list.
constexpr uint32_t OpCall = 139;
constexpr uint32_t OpFunction = 145;
constexpr uint32_t KindLabel = 9;
constexpr uint32_t MainLabel = 0xFFFFFFFFu;     // label -1
constexpr uint32_t EpilogueLabel = 0xFFFFFFFEu; // label -2
// Lists longer than this are taken for cycles.
constexpr uint64_t ListLimit = uint64_t(1) << 24;

// Stops at ListLimit + 1, so a cyclic list still ends and callers detect it by comparing the
// result with ListLimit.
uint64_t lengthOf(const PolyvexInst *First) {
  uint64_t N = 0;
  for (const PolyvexInst *I = First; I && N <= ListLimit; I = I->next)
    ++N;
  return N;
}

class Appender {
public:
  explicit Appender(PolyvexInst *Array) : array(Array) {}
  // Links copied from the source record are replaced by array neighbours. Capacity is not tested
  // here, so the block must be sized beforehand.
  PolyvexInst &append(const PolyvexInst &Record) {
    PolyvexInst &New = array[count];
    New = Record;
    New.prev = count ? &array[count - 1] : nullptr;
    New.next = nullptr;
    if (count)
      array[count - 1].next = &New;
    ++count;
    return New;
  }
  PolyvexInst &appendLabelled(uint32_t Opcode) {
    PolyvexInst Record;
    memset(&Record, 0, sizeof(Record));
    Record.opcode = Opcode;
    Record.src[0].regNumber = EpilogueLabel;
    Record.src[0].regKind = KindLabel;
    return append(Record);
  }
  PolyvexInst *array;
  uint32_t count = 0;
};

} // namespace

AssemblyStatus AssembleInstructionArray(const PolyvexInst *Kernel, uint32_t ReturnIndex,
                                        const DriverCode &Driver, AssembledInstructions &Out) {
  Out = AssembledInstructions();
  // Every linked record is taken; ReturnIndex only places the call of the
  // epilogue's second list (before main's return).
  const uint64_t J = Kernel ? lengthOf(Kernel) : 0;
  if (J > ListLimit)
    return AssemblyStatus::NoMainLabel;
  // With J = 10, a ReturnIndex of 10 gives D = 9, and 11 gives 10, which leaves no tail. Anything
  // larger falls back to the last record, 9.
  const uint64_t D = J + 1 >= ReturnIndex ? (ReturnIndex ? ReturnIndex - 1 : 0) : J - 1;
  uint64_t M = J;
  for (uint64_t I = 0; I != J; ++I)
    if (Kernel[I].opcode == OpFunction && Kernel[I].src[0].regNumber == MainLabel &&
        Kernel[I].src[0].regKind == KindLabel) {
      M = I;
      break;
    }
  if (M == J || D > J || D < M + 1)
    return AssemblyStatus::NoMainLabel;

  const PolyvexInst *Spliced = Driver.hasEpilogue ? Driver.epilogueFirst : Driver.prologue;
  const uint64_t SplicedLength = lengthOf(Spliced);
  const uint64_t Capacity = J + SplicedLength + (Driver.hasEpilogue ? 2 : 0);
  if (SplicedLength > ListLimit || Capacity > UINT32_MAX)
    return AssemblyStatus::OutOfMemory;
  auto *Array = static_cast<PolyvexInst *>(malloc(Capacity * sizeof(PolyvexInst)));
  if (!Array)
    return AssemblyStatus::OutOfMemory;

  Appender A(Array);
  for (uint64_t I = 0; I <= M; ++I)
    A.append(Kernel[I]);
  const PolyvexInst *Next = Spliced;
  for (uint64_t N = 0; N != SplicedLength; ++N, Next = Next->next)
    A.append(*Next);
  for (uint64_t I = M + 1; I < D; ++I)
    A.append(Kernel[I]);
  PolyvexInst *Last;
  if (Driver.hasEpilogue) {
    A.appendLabelled(OpCall);
    for (uint64_t I = D; I < J; ++I)
      A.append(Kernel[I]);
    PolyvexInst &Entry = A.appendLabelled(OpFunction);
    // The second list is linked, not copied: count leaves it out, and its first record is changed
    // to point back into this array.
    Entry.next = Driver.epilogueSecond;
    Last = &Entry;
    if (Driver.epilogueSecond) {
      Driver.epilogueSecond->prev = &Entry;
      Last = Driver.epilogueSecond;
      for (uint64_t N = 0; Last->next && N < ListLimit; ++N)
        Last = Last->next;
    }
  } else {
    for (uint64_t I = D; I < J; ++I)
      A.append(Kernel[I]);
    Last = &Array[A.count - 1];
  }
  Out.records = Array;
  Out.count = A.count;
  Out.last = Last;
  return AssemblyStatus::Done;
}

} // namespace pxc
