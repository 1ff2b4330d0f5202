//===- ProgramResources.h - Program resources of a translation ------------===//
//
// The program information lists one program resource per struct, block or
// varying whose members need bookkeeping; the compile entry points build
// the compiled program's interface tables from them. A resource has one
// member entry per member of its struct type, in declaration order, each
// with its own copies of the type's lists and the slot words the resource
// entries of the code generator fill (ResourceEntries.h).
//
// Resources of built-in variables lead the list, the others follow in the
// order they were made.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct GLSLProgramInfo;
struct ProgramResource;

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
  ProgramResource *structEntry; // the resource of the member's own struct
};

struct ProgramResource {
  ProgramResource *next;
  SymbolId symbolId;
  uint32_t storageQualifier;
  FullySpecifiedType type; // owns its three lists
  uint32_t flags;          // bit 0: a built-in's resource, listed first
  uint32_t memberCount;
  ProgramResourceMember *members;
  uint32_t slotCount;
  uint32_t memberSlotTotal;
  uint32_t slotTailWord;
};

enum ProgramResourceFlag : uint32_t {
  PRF_BuiltIn = 0x1,
};

// Deep-copies the lists of one type's words into another; on failure
// nothing of the destination's lists stays allocated.
using TypeListCopier = bool (*)(QualifiedType *Destination, const QualifiedType *Source);

// Fills the member entries of Resource from the members of Definition: the
// type words with their own lists, the member's symbol id and the
// resource's flags. When a copy fails, or the resource has fewer member
// entries than the definition has members, one internal error is counted,
// the lists copied so far are freed and the result is false.
bool CopyResourceEntries(GLSLCompilerState *State, ProgramResource *Resource,
                         const StructDefinition *Definition);
// The same with the list copier given (tests inject failures through it).
bool CopyResourceEntries(GLSLCompilerState *State, ProgramResource *Resource,
                         const StructDefinition *Definition, TypeListCopier CopyLists);

// The first resource of the list from Head whose symbol id is Id, or null.
ProgramResource *FindProgramResourceById(ProgramResource *Head, SymbolId Id);

// The resource of symbol Id with the struct type of Record: found in Info's
// list, or made (a copy of Record's type words with their own lists, one
// member entry per member of the struct definition) and linked at the head
// for a built-in, else at the tail. Null on a failed allocation, copy or
// struct lookup, which counts one internal error.
// NOLINTNEXTLINE(readability-identifier-naming): the front end's naming
ProgramResource *FindOrAddProgramResource(GLSLCompilerState *State, SymbolTable *Table,
                                          GLSLProgramInfo *Info, SymbolId Id,
                                          const FullySpecifiedType &Record);

// Frees the resource's lists, its member entries with their lists, and the
// resource itself. Null is ignored.
void ReleaseProgramResource( // NOLINT(readability-identifier-naming)
    ProgramResource *Resource);

} // namespace pxc
