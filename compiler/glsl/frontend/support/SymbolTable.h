//===- SymbolTable.h - Named symbol tables with nested scopes -------------===//
//
// Named symbol tables with nested scopes. Everything above the parser names
// a symbol by its 32-bit id (see GLSLFrontendTypes.h), never by pointer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

using SymbolReleaseFn = void (*)(void *Record);

struct ArenaBlock;

struct SymbolTableEntry {
  // A copy in the table's arena, text that outlives the table (a literal or
  // a name made once per process, never written through), or null for
  // unnamed symbols.
  char *name;
  uint32_t nameLength;
  SymbolId id;          // 0 once the symbol has been removed
  uint32_t scopeMarker; // 1 for the entries written at scope changes
  uint32_t level;       // scope level at insertion
  uint32_t refCount;
  uint32_t recordSize;
  void *record; // first u32 is the SymbolKind
  SymbolReleaseFn release;
};

struct SymbolHashEntry {
  uint32_t fullHash;   // hash of the whole name
  uint32_t prefixHash; // hash of the name up to its first '@'
  uint32_t index;      // entry index
  uint32_t nextFull;   // older hash entry of the same whole-name bucket
  uint32_t nextPrefix; // older hash entry of the same prefix bucket
};

// The names of one scope, hashed: every hash entry sits on the chain of its
// whole-name bucket and on that of its prefix bucket, newest first, so a
// lookup compares only the entries of one bucket.
struct SymbolScopeRecord {
  int32_t enclosing; // -1 for the outermost
  uint32_t hashCount;
  uint32_t hashCapacity; // also the bucket count (a power of two)
  SymbolHashEntry *hashes;
  uint32_t *buckets; // chain heads: hashCapacity whole-name, then as many prefix
  uint32_t bucketShift;
  // The arrays are still the first ones, from the table's arena: a scope
  // that outgrows them moves to arrays of its own.
  bool pooledArrays;
};

struct SymbolIdList {
  SymbolId *ids;
  uint32_t count;
  uint32_t capacity;
};

constexpr unsigned kSymbolTableNameBytes = 20;

struct SymbolTable {
  char name[kSymbolTableNameBytes];
  uint32_t entryCount;
  uint32_t entryCapacity;
  uint32_t idBits;     // 32
  uint32_t indexBits;  // 27
  uint32_t indexMask;  // 2^27 - 1
  uint32_t maxEntries; // 2^27 - 1
  uint32_t maxTables;  // 31
  uint32_t level;      // current scope level
  uint32_t tableBits;  // (slot + 1) << 27
  SymbolTable *parent;
  SymbolTableEntry *entries;
  int32_t currentScope;
  uint32_t scopeCount;
  uint32_t scopeCapacity;
  SymbolScopeRecord *scopes;
  SymbolIdList interfaceList; // interface variables in declaration order
  uint32_t baseScope;         // level of the program's global declarations
  // The names and the pooled records of the entries, freed with the table.
  ArenaBlock *arena;
  // One bit for the whole-name hash and one for the prefix hash of every
  // name ever hashed in a scope of the table: a lookup whose bit is clear
  // misses without walking the scopes (most identifiers name no macro, no
  // struct and no subroutine type). Null (every lookup walks) when it
  // could not be allocated.
  uint64_t *nameFilter;
  uint32_t nameFilterShift; // 32 - log2 of the filter's bits
  uint32_t filteredNames;
  // The first byte of every name ever hashed in the table: a lookup whose
  // byte is clear misses before the name is hashed (the preprocessor asks
  // for a macro at every identifier).
  uint64_t firstBytes[4];
};

struct SymbolTableList {
  uint32_t count;
  SymbolTable **tables;
};

// Hash of a symbol name (whole name, or up to its first '@').
uint32_t SymbolNameHash(const char *Name);
uint32_t SymbolNamePrefixHash(const char *Name);
// SymbolNameHash of a name that continues with Text, from the hash of its
// beginning: the hash of a decorated name without joining it.
uint32_t SymbolNameHashFrom(uint32_t Hash, const char *Text);

// SymbolNameHashFrom with a fixed suffix, folded once: each character maps
// Hash to Hash * 33 + C, so a whole suffix maps it to Hash * 33^n plus the
// suffix's own sum (exact in 32-bit arithmetic).
struct SymbolNameSuffix {
  uint32_t multiplier;
  uint32_t addend;
  constexpr explicit SymbolNameSuffix(const char *Text) : multiplier(1), addend(0) {
    for (; *Text; ++Text) {
      multiplier *= 33u;
      addend = addend * 33u + static_cast<unsigned char>(*Text);
    }
  }
  uint32_t hashFrom(uint32_t Hash) const { return Hash * multiplier + addend; }
};

// A name with its length and hashes worked out ahead: for a name added to
// many tables (the built-in signatures, made once per process).
struct SymbolNameKey {
  const char *name;
  uint32_t length;
  uint32_t fullHash;
  uint32_t prefixHash;
};
SymbolNameKey SymbolNameKeyOf(const char *Name);

// Growable id list helpers.
bool SymbolIdListAppend(SymbolIdList *List, SymbolId Id);
void SymbolIdListFree(SymbolIdList *List);

// Table management ------------------------------------------------------------
SymbolTableList *SymTabListCreate();
// Creates and registers a table; null when the parent itself has a parent,
// when the list is full or when out of memory.
SymbolTable *SymTabCreate(SymbolTableList *List, const char *Name, uint32_t Capacity,
                          SymbolTable *Parent);
void SymTabDestroy(SymbolTable *Table);
void SymTabListRemove(SymbolTableList *List, SymbolTable *Table);
void SymTabListFree(SymbolTableList *List);

// Insertion and scopes --------------------------------------------------------
// SymTabEnsureCapacity when the entries are full.
bool SymTabGrowEntries(SymbolTable *Table);
// Room for one more entry. Inline: every add asks, and the capacity never
// passes maxEntries, so an entry left below it is room.
inline bool SymTabEnsureCapacity(SymbolTable *Table) {
  return Table->entryCount < Table->entryCapacity || SymTabGrowEntries(Table);
}
// Room for Entries entries in all and ScopeNames names in the current
// scope (and in the name filter), made at once: a caller that knows it will add thousands spares
// the copies of growing step by step. False when out of memory or past the
// table's bounds (the table stays usable as it was).
bool SymTabReserve(SymbolTable *Table, uint32_t Entries, uint32_t ScopeNames);
// Zero-filled room for a record that lives as long as the table (its
// release function frees only what the record owns), or null when out of
// memory or without a table.
void *SymTabAllocRecord(SymbolTable *Table, size_t Size);
// Adds a named symbol. On success the table owns record (also when an
// existing entry of that name is shared: record then goes to release). On
// failure the caller keeps record.
bool SymTabAdd(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
               bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release);
bool SymTabAddEntry(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
                    bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release, bool ScopeMarker);
// SymTabAdd under a key whose name outlives the table: the entry points at
// it rather than at a copy, and nothing is hashed.
bool SymTabAddKeyed(SymbolTable *Table, const SymbolNameKey &Key, void *Record, uint32_t RecordSize,
                    bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release);
// Adds a symbol under a name no lookup asks for (the checks' own names,
// unique by a running number): it is not hashed in its scope, so adding it
// searches nothing. A null name makes an unnamed symbol. Ownership as for
// SymTabAdd. With LastingName, Name outlives the table (a literal, or text
// made once per process) and the entry points at it rather than at a copy.
bool SymTabAddUnlisted(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
                       SymbolId *IdOut, SymbolReleaseFn Release, bool LastingName = false);
// SymTabAddUnlisted of a lasting name (or null) whose length the caller
// knows.
bool SymTabAddUnlistedLasting(SymbolTable *Table, const char *Name, uint32_t Length, void *Record,
                              uint32_t RecordSize, SymbolId *IdOut, SymbolReleaseFn Release);
// Drops one reference; at 0 the symbol is no longer found.
void SymTabRemove(SymbolTable *Table, SymbolId Id);
bool SymTabPushScope(SymbolTable *Table);
bool SymTabPopScope(SymbolTable *Table);
// A scope that only unlisted symbols go into: it changes the level and
// writes the markers as SymTabPushScope and SymTabPopScope do, but has no
// names of its own, so lookups and listed adds stay in the enclosing scope
// (the built-in declarations open one for every overload).
bool SymTabPushUnhashedScope(SymbolTable *Table);
bool SymTabPopUnhashedScope(SymbolTable *Table);

// Lookups ---------------------------------------------------------------------
// False when no name of that whole-name hash was ever added to Table (or,
// with SearchParents, to its parent): a lookup of it would miss. True says
// only that it may not.
bool SymTabMayHoldName(const SymbolTable *Table, uint32_t FullHash, bool SearchParents);
// Inline: every check of an operand asks for its record by id.
inline SymbolTableEntry *SymTabGetEntry(SymbolTable *Table, SymbolId Id) {
  if (!Table || Id == 0)
    return nullptr;
  const uint32_t Bits = SymbolIdTableBits(Id);
  SymbolTable *Owner = nullptr;
  if (Bits == Table->tableBits)
    Owner = Table;
  else if (Table->parent && Bits == Table->parent->tableBits)
    Owner = Table->parent;
  if (!Owner)
    return nullptr;
  const uint32_t Index = SymbolIdIndex(Id);
  if (Index >= Owner->entryCount || Owner->entries[Index].id == 0)
    return nullptr;
  return &Owner->entries[Index];
}
inline void *SymTabGetData(SymbolTable *Table, SymbolId Id) {
  SymbolTableEntry *Entry = SymTabGetEntry(Table, Id);
  return Entry ? Entry->record : nullptr;
}
// The record; with checkKind its first word must equal kind. A failure
// counts an internal error in the state's log and gives null.
void *SymTabGetCheckedData(GLSLCompilerState *State, SymbolTable *Table, SymbolId Id,
                           bool CheckKind, uint32_t Kind);
const char *SymTabGetSymbolName(SymbolTable *Table, SymbolId Id);
bool SymTabGetScopeLevel(SymbolTable *Table, SymbolId Id, uint32_t *LevelOut);
// Exact-name lookup; true when found (idOut is 0 otherwise).
bool SymTabLookupName(SymbolTable *Table, const char *Name, SymbolId *IdOut, bool CurrentScopeOnly,
                      bool SearchParents);
void *SymTabFindByName(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                       bool CurrentScopeOnly);
// Lookup of the part before the first '@' (functions and decorated names).
bool SymTabPrefixLookup(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                        bool CurrentScopeOnly, bool SearchParents, SymbolId ExcludedId);
void *SymTabFindInParent(SymbolTable *Table, const char *Name, SymbolId *IdOut);
void *SymTabFindFunctionByName(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                               SymbolId ExcludedId, bool CurrentScopeOnly);

} // namespace pxc
