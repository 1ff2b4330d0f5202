//===- ProgramFixtures.h - Hand-built compiled programs ---------*- C++ -*-===//
//
// Compiled programs built member by member at the driver's offsets, for
// the cases the tests need; and the release callbacks a driver would give.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"
#include "shaderbinary/ProgramRecords.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxc {
namespace testing {

using namespace qzmbs;

// Every block a fixture allocates, freed together.
class FixtureHeap {
public:
  FixtureHeap() = default;
  FixtureHeap(const FixtureHeap &) = delete;
  FixtureHeap &operator=(const FixtureHeap &) = delete;
  ~FixtureHeap() {
    for (void *Block : Blocks)
      free(Block);
  }
  void *block(size_t Size) {
    void *Block = calloc(1, Size ? Size : 1);
    Blocks.push_back(Block);
    return Block;
  }
  char *text(const char *Text) {
    char *Copy = static_cast<char *>(block(strlen(Text) + 1));
    strcpy(Copy, Text);
    return Copy;
  }
  // Entries of 208 bytes each.
  uint8_t *entries(uint32_t Count) {
    return static_cast<uint8_t *>(block(size_t(Count) * InterfaceEntryBytes));
  }

private:
  std::vector<void *> Blocks;
};

// A program of Kind with its Polyvex program and an empty interface table.
inline GLSLCompiledProgram *makeProgram(FixtureHeap &Heap, uint32_t Kind) {
  void *P = Heap.block(ProgramBytes);
  store<uint32_t>(P, PO_Kind, Kind);
  store<void *>(P, PO_PolyvexProgram, Heap.block(PolyvexProgramBytes));
  store<void *>(P, PO_InterfaceTable, Heap.block(InterfaceTableBytes));
  return static_cast<GLSLCompiledProgram *>(P);
}

inline void *tableOf(const GLSLCompiledProgram *P) { return loadPointer(P, PO_InterfaceTable); }
inline void *polyvexOf(const GLSLCompiledProgram *P) { return loadPointer(P, PO_PolyvexProgram); }

inline void setEntries(void *Owner, size_t CountOffset, size_t ArrayOffset, uint8_t *Entries,
                       uint32_t Count) {
  store<uint32_t>(Owner, CountOffset, Count);
  store<void *>(Owner, ArrayOffset, Entries);
}

// Frees what the reader allocated for an entry besides its own block.
inline void releaseEntryContents(QZMBSFreeCallback Release, GLSLInterfaceEntry *Entry) {
  void *E = Entry;
  Release(loadPointer(E, EO_Name));
  Release(loadPointer(E, EO_TypeName));
  Release(loadPointer(E, EO_LayoutItems));
  Release(loadPointer(E, EO_Dimensions));
  Release(loadPointer(E, EO_Words));
  Release(loadPointer(E, EO_SymbolText));
  uint8_t *Members = static_cast<uint8_t *>(loadPointer(E, EO_Members));
  for (uint32_t I = 0; I < loadU32(E, EO_MemberCount) && Members; ++I)
    releaseEntryContents(
        Release, reinterpret_cast<GLSLInterfaceEntry *>(Members + size_t(I) * InterfaceEntryBytes));
  Release(Members);
}

} // namespace testing
} // namespace pxc
