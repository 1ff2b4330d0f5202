//===- ProgramResources.cpp - Program resource entries of a translation ---===//
#include "glsl/codegen/ProgramResources.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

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

bool CopyResourceEntries(GLSLCompilerState *State, ProgramResourceEntry *Resource,
                         const StructDefinition *Definition) {
  return CopyResourceEntries(State, Resource, Definition, CopyQualifiedTypeArrays);
}

bool CopyResourceEntries(GLSLCompilerState *State, ProgramResourceEntry *Resource,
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
    Entry.type = Member.type;
    // The constant data stays the definition's.
    Entry.type.constantValue = nullptr;
    Entry.symbolId = Member.memberSymbolId;
    if (!CopyLists(&Entry.type.type, &Member.type.type)) {
      // The failed copy keeps nothing; the copies before it are freed.
      forgetLists(Entry.type.type);
      for (uint32_t J = I; J-- > 0;)
        FreeQualifiedTypeArrays(&Resource->members[J].type.type);
      return failCopy(State);
    }
    Entry.flags = Resource->flags;
    Entry.structEntry = nullptr;
  }
  return true;
}

ProgramResourceEntry *FindProgramResourceById(ProgramResourceEntry *Head, SymbolId Id) {
  for (ProgramResourceEntry *Entry = Head; Entry; Entry = Entry->next)
    if (Entry->symbolId == Id)
      return Entry;
  return nullptr;
}

} // namespace pxc
