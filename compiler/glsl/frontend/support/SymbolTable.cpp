//===- SymbolTable.cpp - Named symbol tables with nested scopes -----------===//
#include "glsl/frontend/support/SymbolTable.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

// Keeps named symbols in tables with nested scopes. Adding a symbol appends an entry, whose id
// joins its index with the table's slot bits, and links its name into the current scope under two
// hashes: the full name and the part before '@'. A lookup first asks a first-byte set and a bit
// filter, then walks from the current scope outward and, if allowed, into one parent table.
// Entries keep their index for the table's life; popping a scope only changes where searches
// start, and removed symbols leave the hash chains later. Room for an entry must be ensured before
// it is appended.
constexpr uint32_t kHashSeed = 75383;
// Both starting capacities must be powers of two, because a bucket is picked from the top bits of
// a product.
constexpr uint32_t kFirstScopeHashes = 128;
constexpr uint32_t kLaterScopeHashes = 4;
constexpr uint32_t kInitialScopeRecords = 32;

uint32_t SymbolNameHash(const char *Name) { return SymbolNameHashFrom(kHashSeed, Name); }

// Going on from an earlier hash gives the hash of the joined text: starting at 0, "ab" gives 97 *
// 33 + 98 = 3299. Bytes are read as unsigned so that the result does not depend on the sign of
// char.
uint32_t SymbolNameHashFrom(uint32_t Hash, const char *Text) {
  for (const unsigned char *C = reinterpret_cast<const unsigned char *>(Text); *C; ++C)
    Hash = Hash * 33 + *C;
  return Hash;
}

// "f@1" and "f@2" share the prefix hash of "f", which is how functions are found by their bare
// name. A name without '@' has equal full and prefix hashes.
uint32_t SymbolNamePrefixHash(const char *Name) {
  uint32_t Hash = kHashSeed;
  for (const unsigned char *C = reinterpret_cast<const unsigned char *>(Name); *C && *C != '@'; ++C)
    Hash = Hash * 33 + *C;
  return Hash;
}

static size_t PrefixLength(const char *Name) { return strcspn(Name, "@"); }

// SymbolNameHash, SymbolNamePrefixHash and strlen of a name in one pass: a
// new name needs all three.
static size_t hashName(const char *Name, uint32_t *Full, uint32_t *Prefix) {
  uint32_t Hash = kHashSeed;
  const unsigned char *C = reinterpret_cast<const unsigned char *>(Name);
  for (; *C && *C != '@'; ++C)
    Hash = Hash * 33 + *C;
  *Prefix = Hash;
  for (; *C; ++C)
    Hash = Hash * 33 + *C;
  *Full = Hash;
  return static_cast<size_t>(reinterpret_cast<const char *>(C) - Name);
}

// The key keeps the pointer, not a copy, so Name must live as long as the key is used.
SymbolNameKey SymbolNameKeyOf(const char *Name) {
  SymbolNameKey Key = {Name, 0, 0, 0};
  Key.length = static_cast<uint32_t>(hashName(Name, &Key.fullHash, &Key.prefixHash));
  return Key;
}

bool SymbolIdListAppend(SymbolIdList *List, SymbolId Id) {
  if (List->count == List->capacity) {
    uint32_t Capacity = List->capacity ? List->capacity * 2 : 16;
    // Doubling 2^31 wraps to 0, which is caught here; the list is left as it was.
    if (Capacity < List->capacity)
      return false;
    auto *Ids = static_cast<SymbolId *>(FrontEndRealloc(List->ids, sizeof(SymbolId) * Capacity));
    if (!Ids)
      return false;
    List->ids = Ids;
    List->capacity = Capacity;
  }
  List->ids[List->count++] = Id;
  return true;
}

void SymbolIdListFree(SymbolIdList *List) {
  free(List->ids);
  List->ids = nullptr;
  List->count = 0;
  List->capacity = 0;
}

// Table management ------------------------------------------------------------

SymbolTableList *SymTabListCreate() {
  return static_cast<SymbolTableList *>(FrontEndCalloc(1, sizeof(SymbolTableList)));
}

// Takes the first slot emptied by SymTabListRemove before lengthening the array. The slot's id
// bits then pass to the new table, so ids of a removed table must not be used after it.
static bool RegisterTable(SymbolTableList *List, SymbolTable *Table) {
  for (uint32_t Slot = 0; Slot < List->count; ++Slot) {
    if (!List->tables[Slot]) {
      List->tables[Slot] = Table;
      Table->tableBits = SymbolTableBitsForSlot(Slot);
      return true;
    }
  }
  if (List->count >= kSymbolMaxTables)
    return false;
  auto *Tables = static_cast<SymbolTable **>(
      FrontEndRealloc(List->tables, sizeof(SymbolTable *) * (List->count + 1)));
  if (!Tables)
    return false;
  List->tables = Tables;
  Tables[List->count] = Table;
  Table->tableBits = SymbolTableBitsForSlot(List->count);
  ++List->count;
  return true;
}

constexpr uint32_t kNoHash = ~0u;

// Empties every chain of a scope (kNoHash is all ones in every byte).
static void clearBuckets(SymbolScopeRecord &Scope) {
  // The array has two halves of hashCapacity heads each: chains by full hash first, then chains by
  // prefix hash.
  memset(Scope.buckets, 0xff, sizeof(uint32_t) * 2 * size_t(Scope.hashCapacity));
}

// SymTabRemove leaves a refCount and an id of 0, so a hash entry that still points at such a
// symbol is recognised here as dead.
static bool IsLive(const SymbolTableEntry &Entry) {
  return Entry.refCount != 0 && Entry.id != 0 && Entry.name;
}

// The bucket of a hash among 2^(32 - Shift) (Fibonacci hashing: the name
// hash alone keeps most of its entropy in its low bits).
static uint32_t BucketOf(uint32_t Hash, uint32_t Shift) { return (Hash * 2654435769u) >> Shift; }

// For 128 buckets seven halvings give 25, so BucketOf keeps the top 7 bits, 0 to 127. A single
// bucket would give a shift by 32, which is undefined for a 32-bit value; scopes start with at
// least four.
static uint32_t ShiftFor(uint32_t Buckets) {
  uint32_t Shift = 32;
  while (Buckets > 1) {
    Buckets >>= 1;
    --Shift;
  }
  return Shift;
}

// Puts the slot at the head of both chains, so the newest name is met first. Its two hashes must
// already be filled in, since they choose the buckets.
static void LinkHash(SymbolScopeRecord &Scope, uint32_t Slot) {
  SymbolHashEntry &H = Scope.hashes[Slot];
  uint32_t *Full = &Scope.buckets[BucketOf(H.fullHash, Scope.bucketShift)];
  uint32_t *Prefix = &Scope.buckets[Scope.hashCapacity + BucketOf(H.prefixHash, Scope.bucketShift)];
  H.nextFull = *Full;
  H.nextPrefix = *Prefix;
  *Full = Slot;
  *Prefix = Slot;
}

// Rebuilds the chains, oldest entry first so that each chain is newest
// first; hash entries of removed symbols are dropped on the way.
static void RehashScope(const SymbolTable *Table, SymbolScopeRecord &Scope) {
  clearBuckets(Scope);
  uint32_t Kept = 0;
  for (uint32_t I = 0; I < Scope.hashCount; ++I) {
    if (!IsLive(Table->entries[Scope.hashes[I].index]))
      continue;
    // Kept never passes I, so moving entries down in place overwrites none that is still to be
    // read.
    Scope.hashes[Kept] = Scope.hashes[I];
    LinkHash(Scope, Kept++);
  }
  Scope.hashCount = Kept;
}

// The name filter --------------------------------------------------------------

constexpr uint32_t kFirstFilterShift = 32 - 12; // 4096 bits
// The filter doubles when it holds more names than its bits / 16: two bits
// a name keep a clear bit for about nine in ten names it never saw.
constexpr uint32_t kFilterBitsPerName = 16;
// At most 2^24 bits (2 MiB); past a million names it fills up instead.
constexpr uint32_t kLastFilterShift = 32 - 24;

// A name without '@' has the same value for both hashes; the XOR gives the prefix form a bit
// position of its own, so full and prefix queries stay apart.
static uint32_t filterBit(uint32_t Hash, bool Prefix, uint32_t Shift) {
  return ((Hash ^ (Prefix ? 0x5bd1e995u : 0u)) * 2654435769u) >> Shift;
}

static void filterSet(uint64_t *Filter, uint32_t Bit) {
  // Bit 200 is bit 8 of word 3.
  Filter[Bit >> 6] |= uint64_t(1) << (Bit & 63);
}

static void filterAdd(SymbolTable *Table, const SymbolHashEntry &H) {
  filterSet(Table->nameFilter, filterBit(H.fullHash, false, Table->nameFilterShift));
  filterSet(Table->nameFilter, filterBit(H.prefixHash, true, Table->nameFilterShift));
}

// Whether a name of that hash may be in the table.
static bool mayHold(const SymbolTable *Table, uint32_t Hash, bool Prefix) {
  // The filter only saves time. If it could not be allocated, each query is answered "may hold"
  // and the chains decide.
  if (!Table->nameFilter)
    return true;
  uint32_t Bit = filterBit(Hash, Prefix, Table->nameFilterShift);
  return (Table->nameFilter[Bit >> 6] >> (Bit & 63)) & 1;
}

static uint64_t *allocFilter(uint32_t Shift) {
  size_t Words = (size_t(1) << (32 - Shift)) / 64;
  return static_cast<uint64_t *>(FrontEndCalloc(Words, sizeof(uint64_t)));
}

// Moves the filter to 2^(32 - Shift) bits, from every scope's hash
// entries; false when out of memory (the filter stays as it was).
static bool resizeFilter(SymbolTable *Table, uint32_t Shift) {
  uint64_t *Resized = allocFilter(Shift);
  if (!Resized)
    return false;
  // The old filter is freed only once the new one exists. Bits cannot be moved over, because a
  // position depends on the shift, so they are set again from the hash entries.
  std::free(Table->nameFilter);
  Table->nameFilter = Resized;
  Table->nameFilterShift = Shift;
  for (uint32_t S = 0; S < Table->scopeCount; ++S)
    for (uint32_t I = 0; I < Table->scopes[S].hashCount; ++I)
      filterAdd(Table, Table->scopes[S].hashes[I]);
  return true;
}

// The shift of a filter of at least Shift's size with room for Names.
static uint32_t filterShiftFor(uint32_t Shift, uint64_t Names) {
  // With Shift 20 and 1000 names, room for 256 and then 512 is too small, and Shift 18, with room
  // for 1024, is returned.
  while (Shift > kLastFilterShift && Names > (uint64_t(1) << (32 - Shift)) / kFilterBitsPerName)
    --Shift;
  return Shift;
}

// Notes a name about to be hashed; doubles the filter first when it is
// full. A filter that cannot grow keeps taking names: it only answers
// "may hold" more often.
static void filterNote(SymbolTable *Table, const SymbolHashEntry &H) {
  if (!Table->nameFilter)
    return;
  ++Table->filteredNames;
  uint32_t Bits = uint32_t(1) << (32 - Table->nameFilterShift);
  // The 257th name doubles the first 4096 bits. H is added after the resize because the refill
  // reads only entries within hashCount, and H is not counted yet.
  if (Table->filteredNames > Bits / kFilterBitsPerName && Table->nameFilterShift > kLastFilterShift)
    resizeFilter(Table, Table->nameFilterShift - 1);
  filterAdd(Table, H);
}

// The first arrays of a scope come from the table's arena: every block of
// a shader opens a scope.
static bool initScopeRecord(SymbolTable *Table, SymbolScopeRecord *Scope, int32_t Enclosing,
                            uint32_t Hashes) {
  Scope->enclosing = Enclosing;
  Scope->hashCount = 0;
  Scope->hashCapacity = Hashes;
  Scope->bucketShift = ShiftFor(Hashes);
  Scope->pooledArrays = true;
  Scope->hashes = static_cast<SymbolHashEntry *>(
      ArenaAllocRecord(&Table->arena, sizeof(SymbolHashEntry) * Hashes, false));
  Scope->buckets = Scope->hashes ? static_cast<uint32_t *>(ArenaAllocRecord(
                                       &Table->arena, sizeof(uint32_t) * 2 * Hashes, false))
                                 : nullptr;
  // The arena cannot take back a single array; a hashes array without its buckets stays there
  // until the table goes.
  if (!Scope->buckets) {
    Scope->hashes = nullptr;
    return false;
  }
  clearBuckets(*Scope);
  return true;
}

static void FreeScopeRecord(SymbolScopeRecord &Scope) {
  // Pooled arrays belong to the table's arena and must not reach free.
  if (Scope.pooledArrays)
    return;
  free(Scope.hashes);
  free(Scope.buckets);
}

// Moves the scope's hash entries to arrays of Capacity (a power of two,
// above the count) and rebuilds the chains.
static bool GrowScopeHashes(const SymbolTable *Table, SymbolScopeRecord &Scope, uint32_t Capacity) {
  const size_t HashBytes = sizeof(SymbolHashEntry) * static_cast<size_t>(Capacity);
  // Arena memory cannot be reallocated, so a pooled scope gets a fresh array and its entries are
  // copied below.
  auto *Hashes = static_cast<SymbolHashEntry *>(
      Scope.pooledArrays ? FrontEndMalloc(HashBytes) : FrontEndRealloc(Scope.hashes, HashBytes));
  if (!Hashes)
    return false;
  auto *Buckets =
      static_cast<uint32_t *>(FrontEndMalloc(sizeof(uint32_t) * 2 * static_cast<size_t>(Capacity)));
  // After a successful realloc the old hashes pointer is gone, so the new one is kept even though
  // the growth fails. Capacity, shift and buckets are still the old ones and fit each other.
  if (!Buckets) {
    if (Scope.pooledArrays)
      free(Hashes); // the pooled arrays stay in use
    else
      Scope.hashes = Hashes;
    return false;
  }
  if (Scope.pooledArrays) {
    memcpy(Hashes, Scope.hashes, sizeof(SymbolHashEntry) * Scope.hashCount);
    Scope.pooledArrays = false;
  } else {
    free(Scope.buckets);
  }
  Scope.hashes = Hashes;
  Scope.buckets = Buckets;
  Scope.hashCapacity = Capacity;
  Scope.bucketShift = ShiftFor(Capacity);
  // Bucket numbers depend on the shift, so every link has to be made anew.
  RehashScope(Table, Scope);
  return true;
}

// Room for one more hash entry: the entries of removed symbols are dropped
// first, and the arrays double only when at least half is still live.
static bool ReserveHash(const SymbolTable *Table, SymbolScopeRecord &Scope) {
  if (Scope.hashCount < Scope.hashCapacity)
    return true;
  // With capacity 4 and four live names, 4 is not below 2 and the arrays grow to 8; with one live
  // name the three freed slots are used again. On success hashCount is below hashCapacity.
  RehashScope(Table, Scope);
  if (Scope.hashCount < Scope.hashCapacity / 2)
    return true;
  if (Scope.hashCapacity > UINT32_MAX / 4)
    return false;
  return GrowScopeHashes(Table, Scope, Scope.hashCapacity * 2);
}

SymbolTable *SymTabCreate(SymbolTableList *List, const char *Name, uint32_t Capacity,
                          SymbolTable *Parent) {
  // A parent may not have a parent itself, because lookups go up one table only.
  if (!List || (Parent && Parent->parent))
    return nullptr;
  auto *Table = static_cast<SymbolTable *>(FrontEndCalloc(1, sizeof(SymbolTable)));
  if (!Table)
    return nullptr;
  if (Name)
    snprintf(Table->name, sizeof(Table->name), "%s", Name);
  Table->idBits = kSymbolIdBits;
  Table->indexBits = kSymbolIndexBits;
  Table->indexMask = kSymbolIndexMask;
  Table->maxEntries = kSymbolMaxEntries;
  Table->maxTables = kSymbolMaxTables;
  Table->parent = Parent;
  if (Capacity == 0)
    Capacity = 1;
  if (Capacity > kSymbolMaxEntries)
    Capacity = kSymbolMaxEntries;
  Table->nameFilter = allocFilter(kFirstFilterShift);
  Table->nameFilterShift = kFirstFilterShift;
  Table->entries =
      static_cast<SymbolTableEntry *>(FrontEndMalloc(sizeof(SymbolTableEntry) * Capacity));
  Table->scopes = static_cast<SymbolScopeRecord *>(
      FrontEndMalloc(sizeof(SymbolScopeRecord) * kInitialScopeRecords));
  // Scope 0 has -1 as its enclosing scope, which ends the outward walk. A missing name filter is
  // tolerated, unlike the other arrays.
  if (!Table->entries || !Table->scopes ||
      !initScopeRecord(Table, &Table->scopes[0], -1, kFirstScopeHashes)) {
    ArenaFree(&Table->arena);
    free(Table->nameFilter);
    free(Table->entries);
    free(Table->scopes);
    free(Table);
    return nullptr;
  }
  Table->entryCapacity = Capacity;
  Table->scopeCount = 1;
  Table->scopeCapacity = kInitialScopeRecords;
  Table->currentScope = 0;
  // Registration comes last, so a table that could not be built never takes a slot in the list.
  if (!RegisterTable(List, Table)) {
    ArenaFree(&Table->arena);
    free(Table->nameFilter);
    free(Table->entries);
    free(Table->scopes);
    free(Table);
    return nullptr;
  }
  // The interface list moves to the child and the parent's is emptied, so that the two tables do
  // not both free the same ids.
  if (Parent) {
    Table->interfaceList = Parent->interfaceList;
    Parent->interfaceList = SymbolIdList{nullptr, 0, 0};
  }
  return Table;
}

// Release callbacks run before the arena is freed, since records may live in it. They run for
// removed symbols too, because SymTabRemove does not release a record. The table list is not
// touched: SymTabListRemove has to clear its slot.
void SymTabDestroy(SymbolTable *Table) {
  if (!Table)
    return;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    SymbolTableEntry &Entry = Table->entries[I];
    if (Entry.release && Entry.record)
      Entry.release(Entry.record);
  }
  for (uint32_t I = 0; I < Table->scopeCount; ++I)
    FreeScopeRecord(Table->scopes[I]);
  free(Table->scopes);
  free(Table->entries);
  SymbolIdListFree(&Table->interfaceList);
  ArenaFree(&Table->arena);
  free(Table->nameFilter);
  free(Table);
}

void SymTabListRemove(SymbolTableList *List, SymbolTable *Table) {
  if (!List || !Table)
    return;
  // The slot is emptied rather than closed up, because the ids of the other tables are built from
  // their slot numbers.
  for (uint32_t Slot = 0; Slot < List->count; ++Slot)
    if (List->tables[Slot] == Table)
      List->tables[Slot] = nullptr;
}

// Frees only the list and its pointer array, not the tables in it.
void SymTabListFree(SymbolTableList *List) {
  if (!List)
    return;
  free(List->tables);
  free(List);
}

// Insertion and scopes --------------------------------------------------------

bool SymTabGrowEntries(SymbolTable *Table) {
  // Fails only at the entry limit or when memory runs out. Growing may move the array, so a
  // SymbolTableEntry pointer taken earlier must not be used afterwards.
  if (Table->entryCount >= Table->maxEntries)
    return false;
  if (Table->entryCount < Table->entryCapacity)
    return true;
  // Four times while small: the built-in declarations of a stage grow a
  // table from a few hundred entries to tens of thousands, and each growth
  // may copy the whole array.
  uint64_t Capacity =
      static_cast<uint64_t>(Table->entryCapacity) * (Table->entryCapacity < (1u << 16) ? 4 : 2);
  // A capacity of 300 becomes 1200 and then 4800; from 65536 on it doubles. The product is 64 bits
  // wide, so it can be compared with the limit before it is narrowed.
  if (Capacity > Table->maxEntries)
    Capacity = Table->maxEntries;
  auto *Entries = static_cast<SymbolTableEntry *>(
      FrontEndRealloc(Table->entries, sizeof(SymbolTableEntry) * Capacity));
  if (!Entries)
    return false;
  Table->entries = Entries;
  Table->entryCapacity = static_cast<uint32_t>(Capacity);
  return true;
}

bool SymTabReserve(SymbolTable *Table, uint32_t Entries, uint32_t ScopeNames) {
  if (!Table || Entries > Table->maxEntries || ScopeNames > (1u << 30))
    return false;
  if (Entries > Table->entryCapacity) {
    auto *Grown = static_cast<SymbolTableEntry *>(
        FrontEndRealloc(Table->entries, sizeof(SymbolTableEntry) * size_t(Entries)));
    if (!Grown)
      return false;
    Table->entries = Grown;
    Table->entryCapacity = Entries;
  }
  // Only the current scope is sized, so the scope that will take the names must already be open.
  SymbolScopeRecord &Scope = Table->scopes[Table->currentScope];
  if (ScopeNames > Scope.hashCapacity) {
    uint32_t Capacity = Scope.hashCapacity;
    // Doubling keeps the capacity a power of two: from 128, a request for 1000 names gives 1024.
    // The limit of 2^30 checked above keeps this from wrapping.
    while (Capacity < ScopeNames)
      Capacity *= 2;
    if (!GrowScopeHashes(Table, Scope, Capacity))
      return false;
  }
  // The filter too: grown name by name it would be filled again from
  // every name at each doubling.
  if (!Table->nameFilter)
    return true;
  uint32_t Shift =
      filterShiftFor(Table->nameFilterShift, uint64_t(Table->filteredNames) + ScopeNames);
  // False can also mean that only the filter failed to grow; the entry and hash room made above
  // stays and the table remains usable.
  return Shift == Table->nameFilterShift || resizeFilter(Table, Shift);
}

// The record is zeroed and lives in the table's arena, so it is freed only with the table.
void *SymTabAllocRecord(SymbolTable *Table, size_t Size) {
  return Table ? ArenaAllocRecord(&Table->arena, Size, true) : nullptr;
}

// Searches one scope record, newest hash first: the chain of the searched
// hash's bucket. Entries of removed symbols are unlinked on the way.
static bool FindInScope(const SymbolTable *Table, SymbolScopeRecord &Scope, const char *Name,
                        size_t Length, uint32_t Hash, bool Prefix, SymbolId ExcludedId,
                        SymbolId *IdOut) {
  uint32_t Bucket = BucketOf(Hash, Scope.bucketShift) + (Prefix ? Scope.hashCapacity : 0);
  // Link is the address of the index that led to the present entry, either a bucket head or a next
  // field, so a dead entry is unlinked with one store.
  uint32_t *Link = &Scope.buckets[Bucket];
  while (*Link != kNoHash) {
    SymbolHashEntry &H = Scope.hashes[*Link];
    uint32_t *Next = Prefix ? &H.nextPrefix : &H.nextFull;
    // The hash first: it spares reading the entry of every other name.
    if ((Prefix ? H.prefixHash : H.fullHash) != Hash) {
      Link = Next;
      continue;
    }
    const SymbolTableEntry &Entry = Table->entries[H.index];
    // The entry leaves only the chain being walked. Its other chain drops it when that one is
    // searched, and its slot is free again only after RehashScope.
    if (!IsLive(Entry)) {
      *Link = *Next;
      continue;
    }
    Link = Next;
    if (Prefix) {
      // A prefix search compares the whole searched name with the part of the entry's name before
      // '@': "f" matches both "f" and "f@1" but not "fg@1".
      if (PrefixLength(Entry.name) != Length || memcmp(Entry.name, Name, Length) != 0)
        continue;
      if (ExcludedId && Entry.id == ExcludedId)
        continue;
    } else if (Entry.nameLength != Length || memcmp(Entry.name, Name, Length) != 0) {
      continue;
    }
    *IdOut = Entry.id;
    return true;
  }
  return false;
}

static bool SearchTable(SymbolTable *Table, const char *Name, size_t Length, uint32_t Hash,
                        bool Prefix, bool CurrentScopeOnly, SymbolId ExcludedId, SymbolId *IdOut) {
  if (!mayHold(Table, Hash, Prefix))
    return false;
  // Inner scopes come first, so an inner declaration hides an outer one of the same name.
  for (int32_t S = Table->currentScope; S >= 0; S = Table->scopes[S].enclosing) {
    if (FindInScope(Table, Table->scopes[S], Name, Length, Hash, Prefix, ExcludedId, IdOut))
      return true;
    if (CurrentScopeOnly)
      break;
  }
  return false;
}

// One bit for each of the 256 byte values: 'a' is 97, so word 1, bit 33. Removing a symbol leaves
// its bit set, which costs a needless search but loses no name.
static void noteFirstByte(SymbolTable *Table, const char *Name) {
  const auto Byte = static_cast<unsigned char>(Name[0]);
  Table->firstBytes[Byte >> 6] |= uint64_t(1) << (Byte & 63);
}

// Whether Table may hold a name that a lookup of Name matches: an exact
// match begins with Name's byte, and so does a prefix match unless Name is
// empty (its empty prefix matches the names that begin with '@').
static bool mayHoldFirstByte(const SymbolTable *Table, const char *Name, bool Prefix) {
  const auto Byte = static_cast<unsigned char>(Name[0]);
  if (Prefix && Byte == 0)
    return true;
  return (Table->firstBytes[Byte >> 6] >> (Byte & 63)) & 1;
}

// Whether a current-scope-only lookup may go on into the parent table.
static bool MayReachParent(const SymbolTable *Table, bool CurrentScopeOnly) {
  if (!CurrentScopeOnly)
    return true;
  // With baseScope 3 the limit is 2, so levels 0 to 2 may go on into the parent; with baseScope 0
  // or 1 only level 0 may.
  uint32_t Limit = Table->baseScope == 0 ? 0 : Table->baseScope - 1;
  return Table->level <= Limit;
}

static bool Lookup(SymbolTable *Table, const char *Name, SymbolId *IdOut, bool CurrentScopeOnly,
                   bool SearchParents, bool Prefix, SymbolId ExcludedId) {
  SymbolId Found = 0;
  bool Ok = false;
  if (Table && Name && !(Prefix && Name[0] == '@')) {
    SymbolTable *Parent = SearchParents && Table->parent && MayReachParent(Table, CurrentScopeOnly)
                              ? Table->parent
                              : nullptr;
    // The first-byte test runs before the name is hashed, so a name neither table can hold costs
    // almost nothing.
    const bool Here = mayHoldFirstByte(Table, Name, Prefix);
    const bool There = Parent && mayHoldFirstByte(Parent, Name, Prefix);
    if (Here || There) {
      uint32_t Hash = 0, PrefixHash = 0;
      size_t Length = hashName(Name, &Hash, &PrefixHash);
      if (Prefix)
        Hash = PrefixHash;
      if (Here)
        Ok = SearchTable(Table, Name, Length, Hash, Prefix, CurrentScopeOnly, ExcludedId, &Found);
      // The parent is asked only after the table itself, so the table's own symbols hide the
      // parent's. CurrentScopeOnly then applies to the parent's current scope as well.
      if (!Ok && There)
        Ok = SearchTable(Parent, Name, Length, Hash, Prefix, CurrentScopeOnly, ExcludedId, &Found);
    }
  }
  if (IdOut)
    *IdOut = Ok ? Found : 0;
  return Ok;
}

// Writes the next entry, unhashed; the caller has made room.
static SymbolId appendEntry(SymbolTable *Table, char *Name, size_t Length, void *Record,
                            uint32_t RecordSize, SymbolReleaseFn Release, bool ScopeMarker) {
  uint32_t Index = Table->entryCount++;
  SymbolTableEntry &Entry = Table->entries[Index];
  Entry.name = Name;
  Entry.nameLength = static_cast<uint32_t>(Length);
  Entry.recordSize = RecordSize;
  Entry.record = Record;
  Entry.level = Table->level;
  Entry.refCount = 1;
  Entry.release = Release;
  // The index and the table bits share one id, so the index must stay within the entry limit or it
  // would run into the bits of the table.
  Entry.id = Index | Table->tableBits;
  Entry.scopeMarker = ScopeMarker ? 1 : 0;
  return Entry.id;
}

// SymTabAddEntry with the name's length and hashes known; a lasting name
// is not copied.
static bool addEntry(SymbolTable *Table, const char *Name, size_t Length, uint32_t FullHash,
                     uint32_t PrefixHash, void *Record, uint32_t RecordSize, bool AllowExisting,
                     SymbolId *IdOut, SymbolReleaseFn Release, bool ScopeMarker, bool LastingName) {
  const bool NormalNamed = !ScopeMarker && Name;
  // Only the current scope is checked for duplicates; the same name in an outer scope is hidden,
  // not refused.
  if (NormalNamed && mayHold(Table, FullHash, false)) {
    SymbolId Existing = 0;
    if (FindInScope(Table, Table->scopes[Table->currentScope], Name, Length, FullHash, false, 0,
                    &Existing)) {
      if (!AllowExisting)
        return false;
      SymbolTableEntry &Entry = Table->entries[SymbolIdIndex(Existing)];
      // An existing symbol is accepted only if its record has the same size. Its refCount then
      // rises, so it takes as many removals as additions to make it disappear.
      if (Entry.recordSize != RecordSize)
        return false;
      ++Entry.refCount;
      // The entry keeps its first record. The one passed in is not stored, so it is released here
      // at once.
      if (Release && Record)
        Release(Record);
      if (IdOut)
        *IdOut = Existing;
      return true;
    }
  }
  // Entries are not grown here; the caller has to ensure the capacity first.
  if (Table->entryCount >= Table->entryCapacity)
    return false;

  SymbolHashEntry *HashEntry = nullptr;
  if (!ScopeMarker) {
    SymbolScopeRecord &Scope = Table->scopes[Table->currentScope];
    // Hash room and the name copy are secured before the entry is appended, so a failure never
    // leaves an entry without its name or hash.
    if (!ReserveHash(Table, Scope))
      return false;
    // Points at the first unused slot, which is claimed only when hashCount is raised below. An
    // unnamed symbol is not hashed and can be reached only by its id.
    if (Name)
      HashEntry = &Scope.hashes[Scope.hashCount];
  }

  char *NameCopy = nullptr;
  if (Name) {
    // Names are only read through the table.
    NameCopy = LastingName ? const_cast<char *>(Name) : ArenaCopyText(&Table->arena, Name, Length);
    if (!NameCopy)
      return false;
  }
  uint32_t Index = Table->entryCount;
  SymbolId Id = appendEntry(Table, NameCopy, Length, Record, RecordSize, Release, ScopeMarker);
  if (HashEntry) {
    SymbolScopeRecord &Scope = Table->scopes[Table->currentScope];
    HashEntry->fullHash = FullHash;
    HashEntry->prefixHash = PrefixHash;
    HashEntry->index = Index;
    filterNote(Table, *HashEntry);
    noteFirstByte(Table, NameCopy);
    // Linking comes after the hashes are filled in, as LinkHash picks the buckets from them; the
    // increment then claims the slot.
    LinkHash(Scope, Scope.hashCount++);
  }
  if (IdOut)
    *IdOut = Id;
  return true;
}

// Scope markers are never hashed, so only their length is needed. Table must not be null and must
// have room for an entry, as neither is checked here.
bool SymTabAddEntry(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
                    bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release,
                    bool ScopeMarker) {
  uint32_t FullHash = 0, PrefixHash = 0;
  size_t Length = 0;
  if (!ScopeMarker && Name)
    Length = hashName(Name, &FullHash, &PrefixHash);
  else if (Name)
    Length = strlen(Name);
  return addEntry(Table, Name, Length, FullHash, PrefixHash, Record, RecordSize, AllowExisting,
                  IdOut, Release, ScopeMarker, false);
}

// Key.name is stored without a copy, so the text must outlive the table. The length and hashes are
// used as given and must belong to that text.
bool SymTabAddKeyed(SymbolTable *Table, const SymbolNameKey &Key, void *Record, uint32_t RecordSize,
                    bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release) {
  if (!Table || !Key.name || !SymTabEnsureCapacity(Table))
    return false;
  return addEntry(Table, Key.name, Key.length, Key.fullHash, Key.prefixHash, Record, RecordSize,
                  AllowExisting, IdOut, Release, false, true);
}

bool SymTabAdd(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
               bool AllowExisting, SymbolId *IdOut, SymbolReleaseFn Release) {
  if (!Table || !SymTabEnsureCapacity(Table))
    return false;
  return SymTabAddEntry(Table, Name, Record, RecordSize, AllowExisting, IdOut, Release, false);
}

// The name goes into neither the hash chains, the filter nor the first-byte set, so lookups by
// name do not find it. There is no duplicate check either: each call makes a new entry.
bool SymTabAddUnlisted(SymbolTable *Table, const char *Name, void *Record, uint32_t RecordSize,
                       SymbolId *IdOut, SymbolReleaseFn Release, bool LastingName) {
  if (!Table || !SymTabEnsureCapacity(Table))
    return false;
  size_t Length = Name ? strlen(Name) : 0;
  // Names are only read through the table.
  char *NameCopy = !Name         ? nullptr
                   : LastingName ? const_cast<char *>(Name)
                                 : ArenaCopyText(&Table->arena, Name, Length);
  if (Name && !NameCopy)
    return false;
  SymbolId Id = appendEntry(Table, NameCopy, Length, Record, RecordSize, Release, false);
  if (IdOut)
    *IdOut = Id;
  return true;
}

// Neither copies nor measures the name: Length is stored as passed, and the text has to outlive
// the table.
bool SymTabAddUnlistedLasting(SymbolTable *Table, const char *Name, uint32_t Length, void *Record,
                              uint32_t RecordSize, SymbolId *IdOut, SymbolReleaseFn Release) {
  if (!Table || !SymTabEnsureCapacity(Table))
    return false;
  // Names are only read through the table.
  SymbolId Id =
      appendEntry(Table, const_cast<char *>(Name), Length, Record, RecordSize, Release, false);
  if (IdOut)
    *IdOut = Id;
  return true;
}

// Drops one reference. The last one clears the id, which makes the entry dead for searches; the
// record stays until SymTabDestroy. The check for 0 keeps a repeated removal from wrapping the
// count.
void SymTabRemove(SymbolTable *Table, SymbolId Id) {
  SymbolTableEntry *Entry = SymTabGetEntry(Table, Id);
  if (!Entry || Entry->refCount == 0)
    return;
  if (--Entry->refCount == 0)
    Entry->id = 0;
}

// "@---- ScopeModifer %03u ----@", written by hand into Out (room for 40
// bytes); returns the length.
static size_t formatScopeMarker(uint32_t Level, char *Out) {
  static const char Head[] = "@---- ScopeModifer ";
  static const char Tail[] = " ----@";
  char Digits[10];
  unsigned Count = 0;
  // Digits come out lowest first and are written back in reverse. Level 7 yields 7, 0, 0 and so
  // "007", which makes a marker of 19 + 3 + 6 = 28 characters; ten digits, the most for 32 bits,
  // still fit in 40 bytes.
  for (; Level || Count < 3; Level /= 10)
    Digits[Count++] = static_cast<char>('0' + Level % 10);
  char *End = Out;
  memcpy(End, Head, sizeof(Head) - 1);
  End += sizeof(Head) - 1;
  while (Count)
    *End++ = Digits[--Count];
  // Copies the tail with its NUL, which the returned length leaves out.
  memcpy(End, Tail, sizeof(Tail));
  return static_cast<size_t>(End - Out) + sizeof(Tail) - 1;
}

// The marker names of the shallower levels, made once per process and
// shared by every table (the built-in declarations open and close a scope
// for every overload); deeper levels copy theirs into the table's arena.
struct ScopeMarkerNames {
  static constexpr uint32_t kLevels = 64;
  char text[kLevels][40];
  size_t length[kLevels];
  ScopeMarkerNames() {
    for (uint32_t Level = 0; Level < kLevels; ++Level)
      length[Level] = formatScopeMarker(Level, text[Level]);
  }
};

static bool addScopeMarker(SymbolTable *Table) {
  // Being a local static, the names are built on the first call, under the language's guarantee of
  // a single initialisation, and are only read afterwards.
  static ScopeMarkerNames Shared;
  if (!SymTabEnsureCapacity(Table))
    return false;
  char *Name;
  size_t Length;
  if (Table->level < ScopeMarkerNames::kLevels) {
    Name = Shared.text[Table->level];
    Length = Shared.length[Table->level];
  } else {
    char Text[40];
    Length = formatScopeMarker(Table->level, Text);
    // Text ends with this block, so the entry needs a copy that lives as long as the table.
    Name = ArenaCopyText(&Table->arena, Text, Length);
    if (!Name)
      return false;
  }
  // Callers change the level first, so a marker carries the level in force after the push or pop.
  appendEntry(Table, Name, Length, nullptr, 0, nullptr, true);
  return true;
}

// Each push takes a new scope record, even after pops, because the records of closed scopes are
// kept; scopeCount is therefore the number of scopes ever opened, not the depth.
bool SymTabPushScope(SymbolTable *Table) {
  if (!Table || !SymTabEnsureCapacity(Table))
    return false;
  if (Table->scopeCount == Table->scopeCapacity) {
    uint32_t Capacity = Table->scopeCapacity * 2;
    auto *Scopes = static_cast<SymbolScopeRecord *>(
        FrontEndRealloc(Table->scopes, sizeof(SymbolScopeRecord) * static_cast<size_t>(Capacity)));
    if (!Scopes)
      return false;
    Table->scopes = Scopes;
    Table->scopeCapacity = Capacity;
  }
  if (!initScopeRecord(Table, &Table->scopes[Table->scopeCount], Table->currentScope,
                       kLaterScopeHashes))
    return false;
  Table->currentScope = static_cast<int32_t>(Table->scopeCount++);
  ++Table->level;
  return addScopeMarker(Table);
}

// Raises the level without a scope record, so names hashed meanwhile land in the surrounding scope
// and remain findable after the pop. It must be closed by SymTabPopUnhashedScope: SymTabPopScope
// would also leave the surrounding scope.
bool SymTabPushUnhashedScope(SymbolTable *Table) {
  if (!Table || !SymTabEnsureCapacity(Table))
    return false;
  ++Table->level;
  return addScopeMarker(Table);
}

bool SymTabPopUnhashedScope(SymbolTable *Table) {
  if (!Table || Table->level == 0)
    return false;
  --Table->level;
  return addScopeMarker(Table);
}

bool SymTabPopScope(SymbolTable *Table) {
  if (!Table || Table->level == 0)
    return false;
  // The closed scope's chains are no longer on the path of a search, but its entries stay and can
  // still be reached by id.
  Table->currentScope = Table->scopes[Table->currentScope].enclosing;
  --Table->level;
  return addScopeMarker(Table);
}

// Lookups ---------------------------------------------------------------------

bool SymTabMayHoldName(const SymbolTable *Table, uint32_t FullHash, bool SearchParents) {
  if (!Table)
    return false;
  // False is certain; true only means that a real lookup is needed, since different names can
  // share a bit.
  return mayHold(Table, FullHash, false) ||
         (SearchParents && Table->parent && mayHold(Table->parent, FullHash, false));
}

void *SymTabGetCheckedData(GLSLCompilerState *State, SymbolTable *Table, SymbolId Id,
                           bool CheckKind, uint32_t Kind) {
  void *Record = Id ? SymTabGetData(Table, Id) : nullptr;
  // With CheckKind the first four bytes of the record are read as its kind, so such records must
  // begin with that field. A missing record or another kind counts as an internal error.
  if (!Record || (CheckKind && *static_cast<const uint32_t *>(Record) != Kind)) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  return Record;
}

const char *SymTabGetSymbolName(SymbolTable *Table, SymbolId Id) {
  SymbolTableEntry *Entry = SymTabGetEntry(Table, Id);
  return Entry ? Entry->name : nullptr;
}

bool SymTabGetScopeLevel(SymbolTable *Table, SymbolId Id, uint32_t *LevelOut) {
  SymbolTableEntry *Entry = SymTabGetEntry(Table, Id);
  if (!Entry)
    return false;
  if (LevelOut)
    *LevelOut = Entry->level;
  return true;
}

bool SymTabLookupName(SymbolTable *Table, const char *Name, SymbolId *IdOut, bool CurrentScopeOnly,
                      bool SearchParents) {
  return Lookup(Table, Name, IdOut, CurrentScopeOnly, SearchParents, false, 0);
}

void *SymTabFindByName(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                       bool CurrentScopeOnly) {
  SymbolId Id = 0;
  // The match may come from the parent table; the slot bits in the id say which table it belongs
  // to. On a miss the id is 0.
  void *Record = SymTabLookupName(Table, Name, &Id, CurrentScopeOnly, true)
                     ? SymTabGetData(Table, Id)
                     : nullptr;
  if (IdOut)
    *IdOut = Id;
  return Record;
}

bool SymTabPrefixLookup(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                        bool CurrentScopeOnly, bool SearchParents, SymbolId ExcludedId) {
  return Lookup(Table, Name, IdOut, CurrentScopeOnly, SearchParents, true, ExcludedId);
}

void *SymTabFindInParent(SymbolTable *Table, const char *Name, SymbolId *IdOut) {
  SymbolId Id = 0;
  void *Record = nullptr;
  // Looks only in the parent's current scope and matches by prefix, so "f" finds "f@1" there; the
  // table's own symbols are not considered.
  if (Table && Table->parent && SymTabPrefixLookup(Table->parent, Name, &Id, true, false, 0))
    Record = SymTabGetData(Table->parent, Id);
  if (IdOut)
    *IdOut = Id;
  return Record;
}

void *SymTabFindFunctionByName(SymbolTable *Table, const char *Name, SymbolId *IdOut,
                               SymbolId ExcludedId, bool CurrentScopeOnly) {
  SymbolId Id = 0;
  // Passing the id of a function already found skips it, so with "f@1" and "f@2" in one scope,
  // excluding the newer one yields the older.
  void *Record = SymTabPrefixLookup(Table, Name, &Id, CurrentScopeOnly, true, ExcludedId)
                     ? SymTabGetData(Table, Id)
                     : nullptr;
  if (IdOut)
    *IdOut = Id;
  return Record;
}

} // namespace pxc
