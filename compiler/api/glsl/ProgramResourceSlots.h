//===- ProgramResourceSlots.h - Slots of a program's varyings -*- C++ -*-===//
//
// Inputs and outputs take slots: a fixed one for the built-ins that have
// it, their location + 1 when they declare one, else the running slot.
// Each register of an output between stages becomes an output slot; each
// register of a fragment input is recorded in the per-register sets with
// its interpolation qualifiers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/OutputSlotRegisters.h"
#include "api/glsl/ProgramResources.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct GLSLCompilerState;

namespace pxc {

struct FullySpecifiedType;
struct StructDefinition;
struct StructMember;

class VaryingSlotAssigner {
public:
  VaryingSlotAssigner(GLSLCompilerState *State, ProgramResourcePart &Part);

  // The position's slot 0 of a stage before rasterisation (4 components,
  // register code 8, first register 0), unless it exists already.
  void addPositionSlot();

  // Keeps the slots a varying of the program declares with a location
  // (inputs and outputs between stages) from the running slots, so that
  // the varyings without one go around them. Call for every such varying
  // before the first assign.
  void reserveDeclaredSlots(const SymbolResource &R);

  // The words the code reads the fragment inputs from (by translated
  // record, from the kernel). The input sets are the hardware registers'
  // sets, so an input records its qualifiers at the registers it is read
  // from; its slot stays the one the rules give, which the previous
  // stage's outputs meet. Call before the first assign.
  void useInputWords(std::map<const TranslatedSymbol *, WrittenWords> Words) {
    InputWords = std::move(Words);
    KnowsInputWords = true;
  }

  // The input words the code reads, so that the leaves it never reads are
  // kept out of the register checks. Call before the first assign.
  void useReadInputWords(ReadInputWords Words) {
    ReadWords = std::move(Words);
    KnowsReadWords = true;
  }

  // A built-in output the code writes takes its fixed slots, Count from
  // First (an array a slot per element): the shader's own outputs keep
  // off them (see clearOfWrittenFixedSlots). Call before the first assign.
  void noteWrittenFixedSlots(uint32_t First, uint32_t Count) {
    for (uint64_t Slot = First; Slot < uint64_t(First) + std::max(Count, 1u); ++Slot)
      WrittenFixedSlots.insert(uint32_t(std::min<uint64_t>(Slot, UINT32_MAX)));
  }

  // The fixed slot of a varying, a built-in of the front end's own or
  // one it declares as a plain variable (see NamedBuiltinVaryingSlot), or
  // NoFixedSlot.
  uint32_t fixedSlotOf(uint32_t SymbolId, uint32_t BuiltIn, uint32_t Storage) const;

  // Assigns the slots and registers of an input or output record (storage
  // 9 to 12 and 20); structures take one slot run for all their leaves,
  // which become the record's members. False with an internal error
  // counted when a structure cannot be expanded.
  bool assign(SymbolResource &R);

private:
  // The vertex inputs, or the fragment outputs, of the program in
  // declaration order, and the first location of each (worked out at the
  // first one placed).
  struct AutomaticLocations {
    std::vector<const FullySpecifiedType *> declared;
    // Of each declared one, the location the driver's redirection gives
    // it, -1 for none.
    std::vector<int32_t> redirected;
    std::map<const FullySpecifiedType *, uint32_t> first;
  };
  // Record is the translated record of the structure Definition lays out
  // (Words its member words), whose first element lies RecordWord words
  // into the variable (null and -1 when not known). A fragment input's
  // leaves are named by the words the code reads it from (LeavesRead), or
  // marked never read when the code reads none of them (LeavesNeverRead).
  bool expandStructure(SymbolResource &Parent, const StructDefinition &Definition,
                       const std::vector<uint32_t> &Words, uint32_t Elements, uint32_t &Slot,
                       const TranslatedSymbol *Record, int64_t RecordWord);
  // The same for the structure of Type, false with an internal error
  // counted when it has no definition.
  bool expandStructureOf(SymbolResource &Parent, const FullySpecifiedType &Type, uint32_t Elements,
                         uint32_t &Slot, const TranslatedSymbol *Record, int64_t RecordWord);
  void placeLeaf(SymbolResource &R, uint32_t Type, uint32_t Elements, uint32_t Slot);
  bool placePieces(SymbolResource &Parent, const StructMember &Member,
                   const TranslatedSymbol &Record, int64_t MemberWord, uint32_t Slot);
  const WrittenWords *inputWordsOf(const SymbolResource &Parent) const;
  void placeForwardedPrimitiveId(SymbolResource &R) const;
  bool blockStepMissesCode(const SymbolResource &Parent, const StructDefinition &Block,
                           const std::vector<uint32_t> &Words);
  void insertSlots(SymbolResource &R, const RegisterSize &Size);
  void checkInputRegisters(uint64_t End);
  bool withinSlotRun(const SymbolResource &R, uint64_t Registers);
  void checkInterpolation(uint32_t Register, uint32_t Auxiliary);
  bool codeReadsWords(uint64_t First, uint64_t End) const;
  uint32_t nextSlot(uint32_t Registers, bool Output);
  uint32_t automaticLocation(AutomaticLocations &Set, const FullySpecifiedType &Symbol,
                             uint32_t Running);
  int32_t redirectedLocation(const SymbolResource &R) const;
  uint32_t clearOfWrittenFixedSlots(uint32_t Slot, uint64_t Registers);
  bool fits(uint64_t Slot, uint64_t Registers);
  bool isReserved(uint64_t Slot) const;
  uint64_t structureRegisters(const FullySpecifiedType &Type);
  bool isOutputBetweenStages(const SymbolResource &R) const;

  GLSLCompilerState *State;
  ProgramResourcePart &Part;
  std::map<const TranslatedSymbol *, WrittenWords> InputWords;
  bool KnowsInputWords = false;
  // The words the code reads the fragment input whose leaves are being
  // placed from; null outside one or when not known.
  const WrittenWords *LeavesRead = nullptr;
  // Whether the code never reads the fragment input whose leaves are
  // being placed.
  bool LeavesNeverRead = false;
  ReadInputWords ReadWords;
  bool KnowsReadWords = false;
  uint32_t RunningSlot = 1;
  std::vector<uint8_t> Reserved; // by slot
  std::set<uint32_t> WrittenFixedSlots;
  std::set<uint32_t> MovedSlots; // the shader's own slots that moved
  uint64_t NextMovedSlot = 0;
  uint64_t LowestMovedSlot = 0; // moved slot S goes to MovedBase + S - LowestMovedSlot
  uint64_t MovedBase = 0;
  uint32_t RunningAttribute = 0;
  // The vertex inputs and the fragment outputs of the program, each in
  // declaration order.
  AutomaticLocations Attributes;
  AutomaticLocations FragmentOutputs;
  uint32_t RunningFragmentOutput = 0;
  uint32_t CoreVariant = 0;
  bool ReportedInputRegisters = false;
  std::map<uint32_t, uint32_t> ReadRegisterAuxiliary; // by input register read
  bool ReportedMixedInterpolation = false;
};

// Sets bit N of a set of Words words (bits past its end are ignored).
template <unsigned Words> void SetSlotBit(uint32_t (&Set)[Words], uint32_t N) {
  if (N < Words * 32)
    Set[N / 32] |= 1u << (N % 32);
}

} // namespace pxc
