//===- TexCoordRestriction.cpp - Outputs the next stage reads -------------===//
#include "api/glsl/TexCoordRestriction.h"

#include <cstring>

namespace pxc {

namespace {

constexpr uint32_t EntryOutput = 10;
constexpr uint32_t EntryFragmentInput = 11;
constexpr uint32_t StructType = 121;

// Bits from 256 on are dropped. First 30 and Count 4 set the top two bits of word 0 and the low
// two of word 1.
void setBits(uint32_t (&Set)[8], uint64_t First, uint64_t Count) {
  for (uint64_t B = First; B < First + Count && B < 256; ++B)
    Set[B / 32] |= 1u << (B % 32);
}

// An element count of 0 stands for a single element. First register 8 with 3 elements of stride 4
// holds components 8 to 19. The sum is made in 64 bits so that it can't wrap.
bool holds(const GLSLInterfaceEntry &E, uint32_t Component) {
  const uint64_t Elements = E.elementCount ? E.elementCount : 1;
  return Component >= E.firstRegister &&
         Component < uint64_t(E.firstRegister) + Elements * E.registerStride;
}

// An entry without a name matches nothing, not even another unnamed one.
bool sameName(const GLSLInterfaceEntry &A, const GLSLInterfaceEntry &B) {
  return A.name && B.name && strcmp(A.name, B.name) == 0;
}

const GLSLInterfaceEntry *nextStageInput(const GLSLInterfaceTable &Next, uint32_t Component) {
  for (uint32_t E = 0; Next.entries && E != Next.entryCount; ++E) {
    const GLSLInterfaceEntry &Entry = Next.entries[E];
    if (Entry.storage == EntryFragmentInput && Entry.name &&
        strcmp(Entry.name, "gl_TexCoord") != 0 && holds(Entry, Component))
      return &Entry;
  }
  return nullptr;
}

// This program's output of the input's type and name; for a structure, the
// pair of members of one name that holds the component.
bool matchingOutput(const GLSLInterfaceTable &Own, const GLSLInterfaceEntry &Input,
                    uint32_t Component, const GLSLInterfaceEntry *&Output,
                    const GLSLInterfaceEntry *&InputPart) {
  for (uint32_t E = 0; Own.entries && E != Own.entryCount; ++E) {
    const GLSLInterfaceEntry &Entry = Own.entries[E];
    if (Entry.storage != EntryOutput || Entry.typeSpecifier != Input.typeSpecifier ||
        !sameName(Entry, Input))
      continue;
    // Anything but a structure is matched as a whole. For a structure the entry alone isn't
    // enough: if no member pair fits, the search goes on with the next entry.
    if (Input.typeSpecifier != StructType) {
      Output = &Entry;
      InputPart = &Input;
      return true;
    }
    for (uint32_t M = 0; Input.members && M != Input.memberCount; ++M) {
      // Members are tested against the same component number as whole entries, so their registers
      // must be absolute, not offsets into the structure.
      if (!holds(Input.members[M], Component))
        continue;
      for (uint32_t N = 0; Entry.members && N != Entry.memberCount; ++N)
        if (sameName(Entry.members[N], Input.members[M])) {
          Output = &Entry.members[N];
          InputPart = &Input.members[M];
          return true;
        }
    }
  }
  return false;
}

} // namespace

bool restrictTexCoordOutputs(const TexCoordInput *Records, uint32_t Count,
                             const GLSLInterfaceTable &NextStage, const GLSLInterfaceTable &Own,
                             const GLSLOutputSlot *Slots, uint32_t SlotCount, uint32_t (&Mask)[8]) {
  // Gathered apart from Mask, because a later record can still fail after earlier ones have set
  // their bits.
  uint32_t Kept[8] = {};
  setBits(Kept, 0, 4);
  for (uint32_t S = 0; Slots && S != SlotCount; ++S)
    if (Slots[S].key > 60)
      setBits(Kept, Slots[S].firstRegister, Slots[S].count);
  for (uint32_t R = 0; Records && R != Count; ++R) {
    const TexCoordInput &Record = Records[R];
    // Records of other kinds are passed over before the lookup: they keep no component and can't
    // cause a failure.
    if (Record.kind > 1)
      continue;
    const GLSLInterfaceEntry *Input = nextStageInput(NextStage, Record.firstComponent);
    const GLSLInterfaceEntry *Output = nullptr, *InputPart = nullptr;
    if (!Input || !matchingOutput(Own, *Input, Record.firstComponent, Output, InputPart))
      return false;
    // The component keeps its distance from the start of its variable. Component 13 of an input at
    // 12, written by an output at 20, becomes 13 + 20 - 12 = 21. Only the first component is
    // looked up; the rest of the record follows it in sequence. The arithmetic is signed since the
    // result can fall below 0, and such a record keeps nothing.
    const int64_t Moved = int64_t(Record.firstComponent) + int64_t(Output->firstRegister) -
                          int64_t(InputPart->firstRegister);
    if (Moved >= 0)
      setBits(Kept, uint64_t(Moved), Record.componentCount);
  }
  // The intersection can only clear bits, so a component missing from the incoming mask stays
  // missing.
  for (unsigned W = 0; W != 8; ++W)
    Mask[W] &= Kept[W];
  return true;
}

} // namespace pxc
