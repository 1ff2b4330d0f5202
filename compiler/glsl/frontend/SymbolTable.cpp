/*
 * Stores symbols in an append-only entry array and finds them by hashed name through a chain of
 * nested scopes. An id joins the entry's index with bits for its table's slot in a
 * SymbolTableList, so it can be resolved in the table itself or in its single parent. Adding makes
 * room first, then writes the entry and a hash in the current scope; lookups walk outwards from
 * that scope and may go on into the parent. Closing a scope or removing a symbol only hides
 * entries, and SymTabDestroy releases the memory. Adding may move the array, so entry pointers
 * must not be kept across it.
 */
#include "glsl/frontend/SymbolTable.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/InfoLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

constexpr uint32_t kHashSeed = 75383;
constexpr uint32_t kFirstScopeHashes = 128;
constexpr uint32_t kLaterScopeHashes = 16;
constexpr uint32_t kInitialScopeRecords = 32;

// Multiplies by 33 and adds each byte, wrapping modulo 2^32: "a" gives 75383 * 33 + 97 = 2487736.
// Bytes are read as unsigned so that the result does not depend on the signedness of char.
uint32_t SymbolNameHash(const char *name) {
  uint32_t hash = kHashSeed;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c)
    hash = hash * 33 + *c;
  return hash;
}

// Works like SymbolNameHash but stops at the first '@', so "a@x" and "a" both give 2487736.
uint32_t SymbolNamePrefixHash(const char *name) {
  uint32_t hash = kHashSeed;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c && *c != '@';
       ++c)
    hash = hash * 33 + *c;
  return hash;
}

static size_t PrefixLength(const char *name) { return strcspn(name, "@"); }

// Capacity grows 16, 32, 64 and so on. A failed append leaves the list as it was, since realloc
// keeps the old block when it fails.
bool SymbolIdListAppend(SymbolIdList *list, SymbolId id) {
  if (list->count == list->capacity) {
    uint32_t capacity = list->capacity ? list->capacity * 2 : 16;
    // Doubling 2^31 wraps to 0, which this test catches.
    if (capacity < list->capacity)
      return false;
    auto *ids = static_cast<SymbolId *>(realloc(list->ids, sizeof(SymbolId) * capacity));
    if (!ids)
      return false;
    list->ids = ids;
    list->capacity = capacity;
  }
  list->ids[list->count++] = id;
  return true;
}

void SymbolIdListFree(SymbolIdList *list) {
  free(list->ids);
  list->ids = nullptr;
  list->count = 0;
  list->capacity = 0;
}

// Table management ------------------------------------------------------------

SymbolTableList *SymTabListCreate() {
  return static_cast<SymbolTableList *>(calloc(1, sizeof(SymbolTableList)));
}

// A slot emptied by SymTabListRemove is reused before the array grows. The slot number fixes
// tableBits, which goes into the ids the table hands out, so a table has to be registered before
// it gets entries.
static bool RegisterTable(SymbolTableList *list, SymbolTable *table) {
  for (uint32_t slot = 0; slot < list->count; ++slot) {
    if (!list->tables[slot]) {
      list->tables[slot] = table;
      table->tableBits = SymbolTableBitsForSlot(slot);
      return true;
    }
  }
  if (list->count >= kSymbolMaxTables)
    return false;
  auto *tables = static_cast<SymbolTable **>(
      realloc(list->tables, sizeof(SymbolTable *) * (list->count + 1)));
  if (!tables)
    return false;
  list->tables = tables;
  tables[list->count] = table;
  table->tableBits = SymbolTableBitsForSlot(list->count);
  ++list->count;
  return true;
}

static bool InitScopeRecord(SymbolScopeRecord *scope, int32_t enclosing, uint32_t hashes) {
  scope->enclosing = enclosing;
  scope->hashCount = 0;
  scope->hashCapacity = hashes;
  scope->hashes = static_cast<SymbolHashEntry *>(malloc(sizeof(SymbolHashEntry) * hashes));
  return scope->hashes != nullptr;
}

// A parent that itself has a parent is refused. This keeps the chain at two tables, which is as
// far as Lookup and SymTabGetEntry look.
SymbolTable *SymTabCreate(SymbolTableList *list, const char *name, uint32_t capacity,
                          SymbolTable *parent) {
  if (!list || (parent && parent->parent))
    return nullptr;
  auto *table = static_cast<SymbolTable *>(calloc(1, sizeof(SymbolTable)));
  if (!table)
    return nullptr;
  if (name)
    snprintf(table->name, sizeof(table->name), "%s", name);
  table->idBits = kSymbolIdBits;
  table->indexBits = kSymbolIndexBits;
  table->indexMask = kSymbolIndexMask;
  table->maxEntries = kSymbolMaxEntries;
  table->maxTables = kSymbolMaxTables;
  table->parent = parent;
  if (capacity == 0)
    capacity = 1;
  if (capacity > kSymbolMaxEntries)
    capacity = kSymbolMaxEntries;
  table->entries = static_cast<SymbolTableEntry *>(malloc(sizeof(SymbolTableEntry) * capacity));
  table->scopes =
      static_cast<SymbolScopeRecord *>(malloc(sizeof(SymbolScopeRecord) * kInitialScopeRecords));
  // InitScopeRecord comes last, so no hash array needs freeing when this condition fails. The
  // enclosing index -1 is what ends the walk in SearchTable.
  if (!table->entries || !table->scopes ||
      !InitScopeRecord(&table->scopes[0], -1, kFirstScopeHashes)) {
    free(table->entries);
    free(table->scopes);
    free(table);
    return nullptr;
  }
  table->entryCapacity = capacity;
  table->scopeCount = 1;
  table->scopeCapacity = kInitialScopeRecords;
  table->currentScope = 0;
  if (!RegisterTable(list, table)) {
    free(table->scopes[0].hashes);
    free(table->entries);
    free(table->scopes);
    free(table);
    return nullptr;
  }
  // The interface list moves to the child, and the parent's is emptied so that the ids are freed
  // once. This follows the last step that can fail, so a failed creation leaves the parent
  // unchanged.
  if (parent) {
    table->interfaceList = parent->interfaceList;
    parent->interfaceList = SymbolIdList{nullptr, 0, 0};
  }
  return table;
}

// Removed entries are released here too, because SymTabRemove keeps their name and record. The
// table's slot in the list is not cleared; SymTabListRemove does that.
void SymTabDestroy(SymbolTable *table) {
  if (!table)
    return;
  for (uint32_t i = 0; i < table->entryCount; ++i) {
    SymbolTableEntry &entry = table->entries[i];
    free(entry.name);
    if (entry.release && entry.record)
      entry.release(entry.record);
  }
  for (uint32_t i = 0; i < table->scopeCount; ++i)
    free(table->scopes[i].hashes);
  free(table->scopes);
  free(table->entries);
  SymbolIdListFree(&table->interfaceList);
  free(table);
}

// Leaves a hole instead of shifting later tables down, because their ids carry their slot numbers.
void SymTabListRemove(SymbolTableList *list, SymbolTable *table) {
  if (!list || !table)
    return;
  for (uint32_t slot = 0; slot < list->count; ++slot)
    if (list->tables[slot] == table)
      list->tables[slot] = nullptr;
}

// Frees the list and its slot array but not the tables, which SymTabDestroy handles one by one.
void SymTabListFree(SymbolTableList *list) {
  if (!list)
    return;
  free(list->tables);
  free(list);
}

// Insertion and scopes --------------------------------------------------------

bool SymTabEnsureCapacity(SymbolTable *table) {
  if (table->entryCount >= table->maxEntries)
    return false;
  if (table->entryCount < table->entryCapacity)
    return true;
  // Doubled in 64 bits so that it cannot wrap before being cut to maxEntries. The realloc below
  // may move the array, which ends the life of entry pointers and references taken earlier.
  uint64_t capacity = static_cast<uint64_t>(table->entryCapacity) * 2;
  if (capacity > table->maxEntries)
    capacity = table->maxEntries;
  auto *entries = static_cast<SymbolTableEntry *>(
      realloc(table->entries, sizeof(SymbolTableEntry) * capacity));
  if (!entries)
    return false;
  table->entries = entries;
  table->entryCapacity = static_cast<uint32_t>(capacity);
  return true;
}

// Searches one scope record, newest hash first.
static bool FindInScope(const SymbolTable *table, const SymbolScopeRecord &scope,
                        const char *name, size_t length, uint32_t hash, bool prefix,
                        SymbolId excludedId, SymbolId *idOut) {
  // Going backwards lets the most recently added match win, for instance the latest of several
  // entries that share a prefix.
  for (uint32_t i = scope.hashCount; i-- > 0;) {
    const SymbolHashEntry &h = scope.hashes[i];
    if ((prefix ? h.prefixHash : h.fullHash) != hash)
      continue;
    const SymbolTableEntry &entry = table->entries[h.index];
    // A removed symbol keeps its hash entry, so it has to be filtered out here.
    if (entry.refCount == 0 || entry.id == 0 || !entry.name)
      continue;
    // Equal hashes do not prove equal names, so length and bytes are compared as well. In prefix
    // mode "mix@f" matches "mix", because its part before the '@' is 3 long. Testing the length
    // first keeps memcmp inside the stored name.
    if (prefix) {
      if (PrefixLength(entry.name) != length || memcmp(entry.name, name, length) != 0)
        continue;
      if (excludedId && entry.id == excludedId)
        continue;
    } else if (entry.nameLength != length || memcmp(entry.name, name, length) != 0) {
      continue;
    }
    *idOut = entry.id;
    return true;
  }
  return false;
}

static bool SearchTable(const SymbolTable *table, const char *name, size_t length, uint32_t hash,
                        bool prefix, bool currentScopeOnly, SymbolId excludedId,
                        SymbolId *idOut) {
  // Follows the enclosing indices and not the array order, so closed scopes, whose records stay in
  // the array, are passed over.
  for (int32_t s = table->currentScope; s >= 0; s = table->scopes[s].enclosing) {
    if (FindInScope(table, table->scopes[s], name, length, hash, prefix, excludedId, idOut))
      return true;
    if (currentScopeOnly)
      break;
  }
  return false;
}

// Whether a current-scope-only lookup may go on into the parent table.
static bool MayReachParent(const SymbolTable *table, bool currentScopeOnly) {
  if (!currentScopeOnly)
    return true;
  // With baseScope 2 the limit is 1, so levels 0 and 1 may go on and level 2 may not. The test for
  // 0 keeps the unsigned subtraction from wrapping.
  uint32_t limit = table->baseScope == 0 ? 0 : table->baseScope - 1;
  return table->level <= limit;
}

static bool Lookup(SymbolTable *table, const char *name, SymbolId *idOut, bool currentScopeOnly,
                   bool searchParents, bool prefix, SymbolId excludedId) {
  SymbolId found = 0;
  bool ok = false;
  // In prefix mode a name that starts with '@' has an empty prefix and finds nothing.
  if (table && name && !(prefix && name[0] == '@')) {
    size_t length = strlen(name);
    uint32_t hash = prefix ? SymbolNamePrefixHash(name) : SymbolNameHash(name);
    ok = SearchTable(table, name, length, hash, prefix, currentScopeOnly, excludedId, &found);
    // The parent is tried only after a miss, so the table's own symbols hide the parent's. The
    // parent's search starts at its own current scope.
    if (!ok && searchParents && table->parent && MayReachParent(table, currentScopeOnly))
      ok = SearchTable(table->parent, name, length, hash, prefix, currentScopeOnly, excludedId,
                       &found);
  }
  if (idOut)
    *idOut = ok ? found : 0;
  return ok;
}

// Appends one entry but does not grow the entry array, so SymTabEnsureCapacity must come first. On
// false the record still belongs to the caller; on true the table has taken it over. Scope markers
// and unnamed entries get no hash, which leaves them out of reach of name lookups.
bool SymTabAddEntry(SymbolTable *table, const char *name, void *record, uint32_t recordSize,
                    bool allowExisting, SymbolId *idOut, SymbolReleaseFn release,
                    bool scopeMarker) {
  const bool normalNamed = !scopeMarker && name;
  if (normalNamed) {
    SymbolId existing = 0;
    size_t length = strlen(name);
    if (FindInScope(table, table->scopes[table->currentScope], name, length,
                    SymbolNameHash(name), false, 0, &existing)) {
      if (!allowExisting)
        return false;
      SymbolTableEntry &entry = table->entries[SymbolIdIndex(existing)];
      if (entry.recordSize != recordSize)
        return false;
      // A repeated name shares the existing entry and adds a reference. The first record stays in
      // use and the new one is released at once, so the caller must not touch it afterwards.
      ++entry.refCount;
      if (release && record)
        release(record);
      if (idOut)
        *idOut = existing;
      return true;
    }
  }
  if (table->entryCount >= table->entryCapacity)
    return false;

  SymbolHashEntry *hashEntry = nullptr;
  if (!scopeMarker) {
    SymbolScopeRecord &scope = table->scopes[table->currentScope];
    if (scope.hashCount == scope.hashCapacity) {
      uint32_t capacity = scope.hashCapacity ? scope.hashCapacity * 2 : kLaterScopeHashes;
      auto *hashes = static_cast<SymbolHashEntry *>(
          realloc(scope.hashes, sizeof(SymbolHashEntry) * static_cast<size_t>(capacity)));
      if (!hashes)
        return false;
      scope.hashes = hashes;
      scope.hashCapacity = capacity;
    }
    // The slot is only picked here. hashCount goes up after the name has been copied, so a failed
    // allocation leaves no half-made hash entry behind.
    if (name)
      hashEntry = &scope.hashes[scope.hashCount];
  }

  char *nameCopy = nullptr;
  size_t length = 0;
  if (name) {
    length = strlen(name);
    nameCopy = static_cast<char *>(malloc(length + 1));
    if (!nameCopy)
      return false;
    memcpy(nameCopy, name, length + 1);
  }
  uint32_t index = table->entryCount;
  SymbolTableEntry &entry = table->entries[index];
  entry.name = nameCopy;
  entry.nameLength = static_cast<uint32_t>(length);
  entry.recordSize = recordSize;
  entry.record = record;
  entry.level = table->level;
  entry.refCount = 1;
  entry.release = release;
  entry.id = index | table->tableBits;
  entry.scopeMarker = scopeMarker ? 1 : 0;
  if (hashEntry) {
    hashEntry->fullHash = SymbolNameHash(name);
    hashEntry->prefixHash = SymbolNamePrefixHash(name);
    hashEntry->index = index;
    ++table->scopes[table->currentScope].hashCount;
  }
  if (idOut)
    *idOut = entry.id;
  ++table->entryCount;
  return true;
}

bool SymTabAdd(SymbolTable *table, const char *name, void *record, uint32_t recordSize,
               bool allowExisting, SymbolId *idOut, SymbolReleaseFn release) {
  if (!table || !SymTabEnsureCapacity(table))
    return false;
  return SymTabAddEntry(table, name, record, recordSize, allowExisting, idOut, release, false);
}

// When the last reference goes, zeroing the id makes lookups by name and by id miss the entry. Its
// index is not used again, so the ids of other symbols stay valid.
void SymTabRemove(SymbolTable *table, SymbolId id) {
  SymbolTableEntry *entry = SymTabGetEntry(table, id);
  if (!entry || entry->refCount == 0)
    return;
  if (--entry->refCount == 0)
    entry->id = 0;
}

// The marker takes a place in the entry array, in order with the symbols around it, and records
// the level just entered or returned to. Even a ten-digit level fits the buffer: 35 characters and
// the terminator.
static bool AddScopeMarker(SymbolTable *table) {
  char name[40];
  snprintf(name, sizeof(name), "@---- ScopeModifer %03u ----@", table->level);
  return SymTabEnsureCapacity(table) &&
         SymTabAddEntry(table, name, nullptr, 0, true, nullptr, nullptr, true);
}

bool SymTabPushScope(SymbolTable *table) {
  // Room for the marker is secured before the scope and level change.
  if (!table || !SymTabEnsureCapacity(table))
    return false;
  if (table->scopeCount == table->scopeCapacity) {
    uint32_t capacity = table->scopeCapacity * 2;
    auto *scopes = static_cast<SymbolScopeRecord *>(
        realloc(table->scopes, sizeof(SymbolScopeRecord) * static_cast<size_t>(capacity)));
    if (!scopes)
      return false;
    table->scopes = scopes;
    table->scopeCapacity = capacity;
  }
  if (!InitScopeRecord(&table->scopes[table->scopeCount], table->currentScope,
                       kLaterScopeHashes))
    return false;
  // Scope index and level part ways once a scope has been closed: push, pop, push ends at level 1
  // but scope index 2.
  table->currentScope = static_cast<int32_t>(table->scopeCount++);
  ++table->level;
  return AddScopeMarker(table);
}

// The outermost scope cannot be popped. Symbols of the closed scope can still be reached by id,
// though no longer by name.
bool SymTabPopScope(SymbolTable *table) {
  if (!table || table->level == 0)
    return false;
  table->currentScope = table->scopes[table->currentScope].enclosing;
  --table->level;
  return AddScopeMarker(table);
}

// Lookups ---------------------------------------------------------------------

SymbolTableEntry *SymTabGetEntry(SymbolTable *table, SymbolId id) {
  if (!table || id == 0)
    return nullptr;
  uint32_t bits = SymbolIdTableBits(id);
  SymbolTable *owner = nullptr;
  // The id's table bits choose the owner, so a parent's id resolves through the child, but a
  // child's id does not resolve through the parent.
  if (bits == table->tableBits)
    owner = table;
  else if (table->parent && bits == table->parent->tableBits)
    owner = table->parent;
  if (!owner)
    return nullptr;
  uint32_t index = SymbolIdIndex(id);
  if (index >= owner->entryCount || owner->entries[index].id == 0)
    return nullptr;
  return &owner->entries[index];
}

void *SymTabGetData(SymbolTable *table, SymbolId id) {
  SymbolTableEntry *entry = SymTabGetEntry(table, id);
  return entry ? entry->record : nullptr;
}

// With checkKind set, the record must begin with its kind as a uint32_t, since that word is read
// directly. Id 0, an id with no record and a wrong kind are all reported and give null.
void *SymTabGetCheckedData(GLSLCompilerState *state, SymbolTable *table, SymbolId id,
                           bool checkKind, uint32_t kind) {
  void *record = id ? SymTabGetData(table, id) : nullptr;
  if (!record || (checkKind && *static_cast<const uint32_t *>(record) != kind)) {
    ReportInternalErrorZero(state);
    return nullptr;
  }
  return record;
}

const char *SymTabGetSymbolName(SymbolTable *table, SymbolId id) {
  SymbolTableEntry *entry = SymTabGetEntry(table, id);
  return entry ? entry->name : nullptr;
}

bool SymTabGetScopeLevel(SymbolTable *table, SymbolId id, uint32_t *levelOut) {
  SymbolTableEntry *entry = SymTabGetEntry(table, id);
  if (!entry)
    return false;
  if (levelOut)
    *levelOut = entry->level;
  return true;
}

bool SymTabLookupName(SymbolTable *table, const char *name, SymbolId *idOut,
                      bool currentScopeOnly, bool searchParents) {
  return Lookup(table, name, idOut, currentScopeOnly, searchParents, false, 0);
}

// SymTabGetData resolves the id whichever of the two tables matched. A null result with a nonzero
// id means that the entry exists but holds no record.
void *SymTabFindByName(SymbolTable *table, const char *name, SymbolId *idOut,
                       bool currentScopeOnly) {
  SymbolId id = 0;
  void *record =
      SymTabLookupName(table, name, &id, currentScopeOnly, true) ? SymTabGetData(table, id)
                                                                 : nullptr;
  if (idOut)
    *idOut = id;
  return record;
}

bool SymTabPrefixLookup(SymbolTable *table, const char *name, SymbolId *idOut,
                        bool currentScopeOnly, bool searchParents, SymbolId excludedId) {
  return Lookup(table, name, idOut, currentScopeOnly, searchParents, true, excludedId);
}

// Matches by prefix and looks only in the parent's current scope; the table's own symbols play no
// part.
void *SymTabFindInParent(SymbolTable *table, const char *name, SymbolId *idOut) {
  SymbolId id = 0;
  void *record = nullptr;
  if (table && table->parent &&
      SymTabPrefixLookup(table->parent, name, &id, true, false, 0))
    record = SymTabGetData(table->parent, id);
  if (idOut)
    *idOut = id;
  return record;
}

// The name is given without its '@' part: "mix" finds the newest visible entry such as "mix@f".
// Passing that entry's id as excludedId finds another with the same prefix.
void *SymTabFindFunctionByName(SymbolTable *table, const char *name, SymbolId *idOut,
                               SymbolId excludedId, bool currentScopeOnly) {
  SymbolId id = 0;
  void *record = SymTabPrefixLookup(table, name, &id, currentScopeOnly, true, excludedId)
                     ? SymTabGetData(table, id)
                     : nullptr;
  if (idOut)
    *idOut = id;
  return record;
}

} // namespace pxc
