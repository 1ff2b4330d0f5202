//===- BlockMemberWords.h - Words of a block's members at components -----===//
//
// The members of an input or output block follow one another in the
// words. Once one of them is at a component or has a location of its own,
// each must lie at its own location from its component on instead, so
// that variables outside the block and the next stage meet it there: its
// word is 4 x location + component, counted from the block's first
// location. The locations are those the struct builder wrote into the
// members' entries (their own, or following the member before). A struct
// member takes a location for each of its leaves (GLSL 4.40 section
// 4.4.1), an array of structs one struct after the other.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

struct SymbolTable;

#include <cstdint>
#include <vector>

namespace pxc {

// The locations a varying may take: no register file holds more. A block
// with a member at a component pads the words up to each member, so a
// member from this location on is refused before anything is laid.
constexpr int32_t kVaryingLocationLimit = 1 << 16;

// The locations one value of a varying of Type takes, without its array
// dimensions before FirstDimension: a double vector of three or four
// components two, a matrix one per column (two per double column of three
// or four), a struct the sum of its members' (its definition in Table).
// A struct Table does not hold counts one location and sets *Unknown.
// Counts stop at 2^40.
uint64_t VaryingLocationCount(SymbolTable *Table, const QualifiedType &Type,
                              uint32_t FirstDimension = 0, bool *Unknown = nullptr);

// The first member location at or beyond kVaryingLocationLimit, -1 when
// every member lies below it.
int32_t BlockMemberLocationBeyondLimit(const StructDefinition &Block);

// True for a block with a member at a component or of its own location:
// its members lie at their locations' words.
bool BlockLaidAtMemberWords(const StructDefinition &Block);

// True for a block with a member at a component.
bool BlockHasMemberAtComponent(const StructDefinition &Block);

// True for a block of a stage's per-vertex or patch inputs or outputs
// other than the built-in ones (the fragment stage reads each location
// from a register of its own). Its members lie a location each, as they
// do where the block has no instance name and each is a variable of its
// own, so two stages meet however either declares it.
bool BlockLaidALocationPerMember(const StructDefinition &Block);

// True for a block whose members the code lays at their locations' words:
// one laid at its members' words, or one laid a location per member.
bool BlockMembersAtLocations(const StructDefinition &Block);

// The words a member of such a block takes from its first: a scalar's or
// a vector's components, four for each location of an array's elements
// or a matrix's columns (each padded to the next location). A struct
// member (its definition in Table) takes four for each location of its
// leaves; without a table, or when Table does not hold the struct, it
// counts as no words.
uint32_t BlockMemberWordCount(const QualifiedType &Member, SymbolTable *Table = nullptr);

// The word of each member (Words, if given, has memberCount entries) from
// word 4 x FirstLocation, for a block whose members lie at their
// locations' words, all located below kVaryingLocationLimit (a block
// laid a location per member without locations from location 0 on, each
// member after the locations of the one before) and none starting among
// the words of another, its struct members' definitions in Table; false
// for any other block.
bool BlockMemberWords(const StructDefinition &Block, SymbolTable *Table, uint32_t *Words,
                      uint32_t *FirstLocation);

// The locations one element of an array of such blocks takes, from its
// first to its last member's: the next element starts that many locations
// on. 0 when the block is not laid at its members' components, or when the
// pads of an array or matrix member at a component reach into a location
// no member takes (the elements could not follow one another at whole
// locations).
uint32_t BlockElementLocations(const StructDefinition &Block, SymbolTable *Table);

// The words of a block laid a location per member, as the block with an
// instance name lays them: each member's from word 0 and the words the
// whole block takes, in whole locations. Its members without an instance
// name take these words too, so they are worked out once per block.
struct UnlocatedBlockWords {
  const StructDefinition *block = nullptr; // null for any other block
  std::vector<uint32_t> memberWords;
  uint32_t blockWords = 0;
};
UnlocatedBlockWords UnlocatedBlockWordsOf(SymbolTable *Table, SymbolId Block);

// For a member of a block laid a location per member that has no instance
// name and no locations (a variable of its own, Id in Table): its word
// from word 0, as the block with an instance name lays it, and, if asked,
// the words the whole block takes, in whole locations. False for any other
// variable. The second form takes the words of the member's block.
bool UnlocatedBlockMemberWord(SymbolTable *Table, SymbolId Id, const FullySpecifiedType &Symbol,
                              uint32_t *Word, uint32_t *BlockWords = nullptr);
bool UnlocatedBlockMemberWord(SymbolTable *Table, SymbolId Id, const FullySpecifiedType &Symbol,
                              const UnlocatedBlockWords &Block, uint32_t *Word,
                              uint32_t *BlockWords = nullptr);

} // namespace pxc
