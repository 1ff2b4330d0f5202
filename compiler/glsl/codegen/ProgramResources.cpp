//===- ProgramResources.cpp - Program resources of a translation ----------===//
#include "glsl/codegen/ProgramResources.h"

#include "glsl/codegen/GLSLProgramInfo.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <cstdlib>

namespace pxc {

// Makes, finds and frees program resources, each holding a struct type and one entry per member
// with its own copies of the type's lists. FindOrAddProgramResource searches the list first; on a
// miss it builds a zeroed record, has CopyResourceEntries fill the members, and links the record
// only when complete, so a half-built one is never reachable from the program information. A
// bitwise copy of a type still points at the lists of its source: they must be replaced by own
// copies or forgotten before ReleaseProgramResource may free them.
static bool failCopy(GLSLCompilerState *State) {
  CountInternalError(StateInfoLog(State));
  return false;
}

// Forgets the lists of a bitwise copy, which the copy does not own.
static void forgetLists(QualifiedType &Type) {
  Type.arraySizes = nullptr;
  Type.arrayDimensionCount = 0;
  Type.layoutEntries = nullptr;
  Type.layoutEntryCount = 0;
  Type.subroutineTypes = nullptr;
  Type.subroutineTypeCount = 0;
}

bool CopyResourceEntries(GLSLCompilerState *State, ProgramResource *Resource,
                         const StructDefinition *Definition) {
  return CopyResourceEntries(State, Resource, Definition, CopyQualifiedTypeArrays);
}

bool CopyResourceEntries(GLSLCompilerState *State, ProgramResource *Resource,
                         const StructDefinition *Definition, TypeListCopier CopyLists) {
  if (!Resource || !Definition)
    return failCopy(State);
  uint32_t Count = Definition->memberCount;
  if (Count == 0)
    return true;
  // The creator sized the member array; never write past it.
  if (!Resource->members || Resource->memberCount < Count || !Definition->members)
    return failCopy(State);
  for (uint32_t I = 0; I < Count; ++I) {
    ProgramResourceMember &Entry = Resource->members[I];
    const StructMember &Member = Definition->members[I];
    // The assignment brings along the definition's list pointers, and CopyLists puts the entry's
    // own lists in their place. Until it has succeeded the entry owns nothing that may be freed.
    Entry.type = Member.type;
    // The constant data stays the definition's.
    Entry.type.constantValue = nullptr;
    Entry.symbolId = Member.memberSymbolId;
    if (!CopyLists(&Entry.type.type, &Member.type.type)) {
      // The failed copy keeps nothing; the copies before it are freed.
      forgetLists(Entry.type.type);
      // Testing before the decrement keeps the unsigned counter from wrapping: when entry 2 fails,
      // entries 1 and 0 are freed, and when entry 0 fails the body does not run.
      for (uint32_t J = I; J-- > 0;)
        FreeQualifiedTypeArrays(&Resource->members[J].type.type);
      return failCopy(State);
    }
    Entry.flags = Resource->flags;
    Entry.structEntry = nullptr;
  }
  return true;
}

ProgramResource *FindProgramResourceById(ProgramResource *Head, SymbolId Id) {
  for (ProgramResource *Entry = Head; Entry; Entry = Entry->next)
    if (Entry->symbolId == Id)
      return Entry;
  return nullptr;
}

void ReleaseProgramResource(ProgramResource *Resource) {
  if (!Resource)
    return;
  for (uint32_t I = 0; Resource->members && I < Resource->memberCount; ++I)
    FreeQualifiedTypeArrays(&Resource->members[I].type.type);
  std::free(Resource->members);
  FreeQualifiedTypeArrays(&Resource->type.type);
  std::free(Resource);
}

ProgramResource *FindOrAddProgramResource(GLSLCompilerState *State, SymbolTable *Table,
                                          GLSLProgramInfo *Info, SymbolId Id,
                                          const FullySpecifiedType &Record) {
  if (!Info) {
    failCopy(State);
    return nullptr;
  }
  // Members of different structs may share the symbol id of their owner:
  // the struct tells their resources apart.
  for (ProgramResource *R = Info->programResources; R; R = R->next)
    if (R->symbolId == Id && R->type.type.structId == Record.type.structId)
      return R;
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(State, Table, Record.type.structId, true, SK_StructDefinition));
  if (!Definition)
    return nullptr; // the lookup counted its own error
  auto *Resource = static_cast<ProgramResource *>(std::calloc(1, sizeof(ProgramResource)));
  if (!Resource) {
    failCopy(State);
    return nullptr;
  }
  Resource->symbolId = Id;
  Resource->type = Record;
  Resource->type.constantValue = nullptr;
  // These lists still belong to Record. Clearing them before the deep copy means the new resource
  // never holds borrowed pointers.
  forgetLists(Resource->type.type);
  Resource->storageQualifier = Record.type.storageQualifier;
  Resource->flags = Record.builtinId ? uint32_t(PRF_BuiltIn) : 0u;
  if (!CopyQualifiedTypeArrays(&Resource->type.type, &Record.type)) {
    forgetLists(Resource->type.type);
    ReleaseProgramResource(Resource);
    failCopy(State);
    return nullptr;
  }
  Resource->memberCount = Definition->memberCount;
  if (Resource->memberCount) {
    Resource->members = static_cast<ProgramResourceMember *>(
        std::calloc(Resource->memberCount, sizeof(ProgramResourceMember)));
    if (!Resource->members || !CopyResourceEntries(State, Resource, Definition)) {
      // CopyResourceEntries has already counted its own failure, so only the failed allocation is
      // counted here and either path gives one error.
      if (!Resource->members)
        failCopy(State);
      // The entries copied nothing that stays.
      std::free(Resource->members);
      // With the array gone and the count at 0, the release below frees just the resource and its
      // own type lists.
      Resource->members = nullptr;
      Resource->memberCount = 0;
      ReleaseProgramResource(Resource);
      return nullptr;
    }
  }
  if (Resource->flags & PRF_BuiltIn) {
    Resource->next = Info->programResources;
    Info->programResources = Resource;
  } else {
    // Tail points at the link to fill, not at a node, so an empty list needs no case of its own.
    // The zeroed allocation already left the new resource's next pointer null.
    ProgramResource **Tail = &Info->programResources;
    while (*Tail)
      Tail = &(*Tail)->next;
    *Tail = Resource;
  }
  return Resource;
}

} // namespace pxc
