//===- InterfaceVariables.h - Interface tables of a compiled program ------===//
//
// The front end's operations on the interface records of glsl_compiler.h
// that the compile entry's table builders use: the output location ranges
// of a program and the release of an interface table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

// The output location ranges of a program: {first, first + count} each.
struct LocationRangeList {
  uint32_t count;
  GLSLRange *ranges; // malloc'd
};

// Appends {First, First + Count}, growing the array by one entry. An
// allocation failure counts an internal error in the state's log, leaves
// the list as it was and returns false.
bool AddLocationRange(GLSLCompilerState *State, LocationRangeList *List, uint32_t First,
                      uint32_t Count);
// Frees the ranges and empties the list.
void FreeLocationRanges(LocationRangeList *List);

// Frees what an entry owns (its names, layout items, dimensions, word
// array, symbol text and members, recursively), not the entry itself.
void FreeInterfaceEntryContents(GLSLInterfaceEntry *Entry);

// Frees the table: every entry's contents and the entry array, every block
// with the entry it owns (one not marked shared), the default-value
// images, the word array, the output-location words and the table. Null
// is ignored.
void FreeInterfaceVariableList(GLSLInterfaceTable *Table);

} // namespace pxc
