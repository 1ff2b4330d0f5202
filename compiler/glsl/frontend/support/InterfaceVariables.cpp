//===- InterfaceVariables.cpp - Interface tables of a compiled program ----===//
#include "glsl/frontend/support/InterfaceVariables.h"

#include "glsl/frontend/support/CompilerState.h"

#include <cstdlib>

namespace pxc {

// Extends a program's list of output location ranges and releases interface tables from the leaves
// up. Ranges are half open, so First 4 with Count 2 is stored as {4, 6}. Releasing a table walks
// its blocks and then its entries, and both use the same recursive routine for what an entry owns.
bool AddLocationRange(GLSLCompilerState *State, LocationRangeList *List, uint32_t First,
                      uint32_t Count) {
  size_t Grown = size_t(List->count) + 1;
  auto *Ranges = static_cast<GLSLRange *>(realloc(List->ranges, Grown * sizeof(GLSLRange)));
  if (!Ranges)
    return ReportInternalErrorZero(State) != 0;
  Ranges[List->count] = {First, First + Count};
  List->ranges = Ranges;
  List->count = uint32_t(Grown);
  return true;
}

void FreeLocationRanges(LocationRangeList *List) {
  free(List->ranges);
  List->ranges = nullptr;
  List->count = 0;
}

void FreeInterfaceEntryContents(GLSLInterfaceEntry *Entry) {
  free(Entry->name);
  free(Entry->typeName);
  free(Entry->layouts);
  free(Entry->dimensions);
  free(Entry->words);
  free(Entry->symbolText);
  // Members release their own contents before the array that holds them is freed.
  for (uint32_t I = 0; I < Entry->memberCount && Entry->members; ++I)
    FreeInterfaceEntryContents(&Entry->members[I]);
  free(Entry->members);
  // Cleared pointers and counts make a second call on the same entry harmless.
  Entry->name = Entry->typeName = Entry->symbolText = nullptr;
  Entry->layouts = nullptr;
  Entry->dimensions = Entry->words = nullptr;
  Entry->members = nullptr;
  Entry->memberCount = Entry->layoutCount = Entry->dimensionCount = Entry->wordCount = 0;
}

void FreeInterfaceVariableList(GLSLInterfaceTable *Table) {
  if (!Table)
    return;
  for (GLSLInterfaceBlock *Block = Table->blocks; Block;) {
    GLSLInterfaceBlock *Next = Block->next;
    // A shared block only refers to its entry; freeing it here would release memory the block does
    // not own.
    if (!Block->shared && Block->entry) {
      FreeInterfaceEntryContents(Block->entry);
      free(Block->entry);
    }
    free(Block);
    Block = Next;
  }
  for (uint32_t I = 0; I < Table->entryCount && Table->entries; ++I)
    FreeInterfaceEntryContents(&Table->entries[I]);
  free(Table->entries);
  free(Table->words);
  free(Table->defaultValues);
  free(Table->defaultValueImage);
  free(Table->outputLocations);
  free(Table);
}

} // namespace pxc
