//===- ProgramResources.h - Program resource entries of a translation -----===//
//
// The program-information record lists one resource entry per interface
// variable the program declares; the compile entry points build the
// compiled program's interface tables from them. An entry of a block or
// struct has one member entry per member, in declaration order, each with
// its own copies of the type's lists.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct ProgramResourceEntry;

struct ProgramResourceMember {
  FullySpecifiedType type; // owns its three lists
  SymbolId symbolId;
  uint32_t flags;
  uint32_t totalSlots;
  uint32_t offsetInParent;
  uint32_t reservedSlotWord;
  uint32_t slotCount;
  uint32_t arraySlots;
  uint32_t columnSlots;
  uint32_t strideSlots;
  uint32_t unwrittenWord;
  int32_t arraySize; // -1 for an unsized pointer
  uint32_t componentMask;
  ProgramResourceEntry *structEntry; // the entry of the member's own struct
};

struct ProgramResourceEntry {
  ProgramResourceEntry *next;
  SymbolId symbolId;
  uint32_t storageQualifier;
  FullySpecifiedType type;
  uint32_t flags; // bit 0: listed first
  // Set by the entry's creator; CopyResourceEntries fills the members.
  uint32_t memberCount;
  ProgramResourceMember *members;
  uint32_t slotCount;
  uint32_t memberSlotTotal;
  uint32_t slotTailWord;
};

// Deep-copies the lists of one type's words into another; on failure
// nothing of the destination's lists stays allocated.
using TypeListCopier = bool (*)(QualifiedType *Destination, const QualifiedType *Source);

// Fills the member entries of Resource from the members of Definition: the
// type words with their own lists, the member's symbol id and the
// resource's flags. When a copy fails, or the resource has fewer member
// entries than the definition has members, one internal error is counted,
// the lists copied so far are freed and the result is false.
bool CopyResourceEntries(GLSLCompilerState *State, ProgramResourceEntry *Resource,
                         const StructDefinition *Definition);
// The same with the list copier given (tests inject failures through it).
bool CopyResourceEntries(GLSLCompilerState *State, ProgramResourceEntry *Resource,
                         const StructDefinition *Definition, TypeListCopier CopyLists);

// The first entry of the list from Head whose symbol id is Id, or null.
ProgramResourceEntry *FindProgramResourceById(ProgramResourceEntry *Head, SymbolId Id);

} // namespace pxc
