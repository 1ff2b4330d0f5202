/*
 * Checks the symbol table: how ids are built, how names are found across scopes and in a parent
 * table, and who frees the attached records. Each fixture test starts with a list holding one
 * table in slot 0; symbols go in through the add helper and come back by name or by id. Ids
 * combine a table's slot with an entry index, which is why several tests compute them from shifts
 * by 27. Teardown destroys the tables still in the list and then the list itself.
 */
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace pxc;

namespace {

struct Record {
  uint32_t kind;
  uint32_t value;
};

int gReleased = 0;
// Release callback given to the table. It counts its calls so that tests can see when the table
// gives up a record; SetUp resets the counter.
void ReleaseRecord(void *record) {
  ++gReleased;
  free(record);
}

// Uses malloc because ReleaseRecord and the add helper give the record back with free.
Record *MakeRecord(uint32_t kind, uint32_t value) {
  auto *r = static_cast<Record *>(malloc(sizeof(Record)));
  *r = Record{kind, value};
  return r;
}

struct TableFixture : ::testing::Test {
  SymbolTableList *list = nullptr;
  SymbolTable *table = nullptr;
  void SetUp() override {
    gReleased = 0;
    list = SymTabListCreate();
    table = SymTabCreate(list, "Program", 2, nullptr);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    for (uint32_t i = 0; i < list->count; ++i)
      SymTabDestroy(list->tables[i]);
    SymTabListFree(list);
  }
  // Returns 0 on failure, which cannot be a real id because ids start at 1 << 27. A refused add
  // leaves the record with the caller, so it is freed here; after a successful add the table is
  // responsible for it.
  SymbolId add(const char *name, uint32_t value = 0, bool allowExisting = false) {
    SymbolId id = 0;
    Record *r = MakeRecord(0, value);
    if (!SymTabAdd(table, name, r, sizeof(Record), allowExisting, &id, ReleaseRecord)) {
      free(r);
      return 0;
    }
    return id;
  }
  // The id starts at 0, so a failed lookup reads as 0 to the caller.
  SymbolId find(const char *name, bool currentOnly = false) {
    SymbolId id = 0;
    SymTabLookupName(table, name, &id, currentOnly, true);
    return id;
  }
};

TEST_F(TableFixture, IdsEncodeSlotAndIndex) {
  // An id is (slot + 1) << 27 plus the entry index, so the first three symbols of slot 0 differ
  // only in their low bits.
  EXPECT_EQ(add("a"), 1u << 27);
  EXPECT_EQ(add("b"), (1u << 27) + 1);
  EXPECT_EQ(add("c"), (1u << 27) + 2) << "entry array grew past its capacity of 2";
  SymbolTable *second = SymTabCreate(list, "Preprocessor state", 1, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->tableBits, 2u << 27);
  SymbolId other = 0;
  Record *r = MakeRecord(0, 9);
  ASSERT_TRUE(SymTabAdd(second, "a", r, sizeof(Record), false, &other, ReleaseRecord));
  EXPECT_EQ(other, 2u << 27);
  // Ids of an unrelated table are simply not found.
  EXPECT_EQ(SymTabGetEntry(table, other), nullptr);
  EXPECT_EQ(SymTabGetEntry(table, 0), nullptr);
  // Tests both sides of the boundary: an index equal to the entry count is rejected, the one
  // before it is accepted.
  EXPECT_EQ(SymTabGetEntry(table, (1u << 27) + table->entryCount), nullptr);
  EXPECT_NE(SymTabGetEntry(table, (1u << 27) + table->entryCount - 1), nullptr);
  EXPECT_STREQ(SymTabGetSymbolName(table, 1u << 27), "a");
}

TEST_F(TableFixture, SlotsAreReusedAndListHoldsAtMost31Tables) {
  std::vector<SymbolTable *> made;
  // The loop starts at 1 because SetUp already took slot 0; 30 more tables fill the list.
  for (unsigned i = 1; i < kSymbolMaxTables; ++i) {
    SymbolTable *t = SymTabCreate(list, "t", 1, nullptr);
    ASSERT_NE(t, nullptr) << i;
    made.push_back(t);
  }
  EXPECT_EQ(made.back()->tableBits, 31u << 27) << "the last slot uses the top bits";
  EXPECT_EQ(SymTabCreate(list, "full", 1, nullptr), nullptr);
  // Ids in the last table decode to the last slot.
  SymbolId id = 0;
  Record *r = MakeRecord(0, 1);
  ASSERT_TRUE(SymTabAdd(made.back(), "z", r, sizeof(Record), false, &id, ReleaseRecord));
  // 31 << 27 is 0xF8000000, and the index part is 0 for the first symbol.
  EXPECT_EQ(id, 0xF8000000u);
  EXPECT_EQ(SymbolIdIndex(id), 0u);
  // The table must leave the list before it is destroyed, otherwise teardown would destroy it a
  // second time.
  SymTabListRemove(list, made[3]);
  SymTabDestroy(made[3]);
  SymbolTable *again = SymTabCreate(list, "again", 1, nullptr);
  ASSERT_NE(again, nullptr);
  // made[3] was created with i = 4 and so sat in slot 4, whose bits are 5 << 27.
  EXPECT_EQ(again->tableBits, 5u << 27) << "first empty slot is taken";
}

TEST(SymbolIdTest, IndexAndTableBitsSplitAt27) {
  // The low 27 bits are the index and the top five the table. With all bits set, the index is (1
  // << 27) - 1 and the table bits are 31 << 27.
  struct Row {
    SymbolId id;
    uint32_t index, bits;
  } rows[] = {{1u << 27, 0, 1u << 27},
              {(1u << 27) - 1, (1u << 27) - 1, 0},
              {(2u << 27) | 5, 5, 2u << 27},
              {0xFFFFFFFFu, (1u << 27) - 1, 31u << 27}};
  for (const Row &row : rows) {
    EXPECT_EQ(SymbolIdIndex(row.id), row.index);
    EXPECT_EQ(SymbolIdTableBits(row.id), row.bits);
  }
  EXPECT_EQ(SymbolTableBitsForSlot(0), 1u << 27);
}

TEST_F(TableFixture, EnsureCapacityRefusesAtMaximum) {
  // The counts are forged to reach the limit without allocating that many entries, and reset below
  // so that teardown does not see entries that never existed.
  table->entryCount = table->entryCapacity = kSymbolMaxEntries;
  EXPECT_FALSE(SymTabEnsureCapacity(table));
  table->entryCount = table->entryCapacity = 0;
}

TEST_F(TableFixture, NameIsCutTo19Characters) {
  SymbolTable *t = SymTabCreate(list, "abcdefghijklmnopqrstuvwxy", 1, nullptr);
  EXPECT_STREQ(t->name, "abcdefghijklmnopqrs");
}

TEST_F(TableFixture, ParentOfParentIsRefused) {
  SymbolTable *child = SymTabCreate(list, "child", 1, table);
  ASSERT_NE(child, nullptr);
  // A table that has a parent cannot become one itself, so a search involves at most two tables.
  EXPECT_EQ(SymTabCreate(list, "grandchild", 1, child), nullptr);
}

TEST_F(TableFixture, DuplicatesAndScopes) {
  SymbolId outer = add("x", 1);
  ASSERT_NE(outer, 0u);
  EXPECT_EQ(add("x", 2), 0u) << "same scope, existing not allowed";
  EXPECT_EQ(add("x", 3, true), outer) << "shared when allowed";
  // The refused record was freed by the add helper directly, which does not count, so the one
  // release is the shared record's.
  EXPECT_EQ(gReleased, 1) << "the shared record goes to release";
  EXPECT_EQ(SymTabGetEntry(table, outer)->refCount, 2u);

  EXPECT_FALSE(SymTabPopScope(table)) << "level 0";
  uint32_t entries = table->entryCount;
  EXPECT_EQ(table->entryCount, entries);

  ASSERT_TRUE(SymTabPushScope(table));
  EXPECT_EQ(table->level, 1u);
  // Entering a scope adds a marker to the same entry array as the symbols. The pointer is used
  // before the next add, since growth may move the array.
  SymbolTableEntry *marker = &table->entries[table->entryCount - 1];
  EXPECT_STREQ(marker->name, "@---- ScopeModifer 001 ----@");
  EXPECT_EQ(marker->scopeMarker, 1u);
  EXPECT_EQ(find("@---- ScopeModifer 001 ----@"), 0u) << "markers are not looked up";

  SymbolId inner = add("x", 4);
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(find("x"), inner) << "inner hides outer";
  EXPECT_EQ(find("x", true), inner);
  uint32_t level = 9;
  ASSERT_TRUE(SymTabGetScopeLevel(table, inner, &level));
  EXPECT_EQ(level, 1u);
  ASSERT_TRUE(SymTabPopScope(table));
  // Leaving a scope writes a marker too, this time carrying the level returned to.
  EXPECT_STREQ(table->entries[table->entryCount - 1].name, "@---- ScopeModifer 000 ----@");
  EXPECT_EQ(find("x"), outer);
}

TEST_F(TableFixture, RemovedSymbolIsNotFound) {
  SymbolId id = add("gone");
  SymTabRemove(table, id);
  EXPECT_EQ(find("gone"), 0u);
  EXPECT_EQ(SymTabGetEntry(table, id), nullptr);
  EXPECT_EQ(SymTabGetData(table, id), nullptr);
}

TEST_F(TableFixture, PrefixLookupFindsSignaturesOfThatNameOnly) {
  SymbolId sinFloat = add("sin@fn@float");
  add("sinh@fn@float");
  SymbolId sinVec = add("sin@fn@vec2");
  SymbolId id = 0;
  // The name must equal the whole part before the '@'. That rules out "sinh", and below it makes
  // "si" fail as well.
  ASSERT_TRUE(SymTabPrefixLookup(table, "sin", &id, false, true, 0));
  EXPECT_EQ(id, sinVec) << "newest first";
  // Passing the id just found as the excluded one steps on to the older signature.
  ASSERT_TRUE(SymTabPrefixLookup(table, "sin", &id, false, true, sinVec));
  EXPECT_EQ(id, sinFloat) << "excluded id is skipped";
  EXPECT_FALSE(SymTabPrefixLookup(table, "si", &id, false, true, 0));
  // A failed lookup clears the id, which still held sinFloat from the call before.
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(SymTabPrefixLookup(table, "@fn", &id, false, true, 0));
  add("plain");
  EXPECT_NE(SymTabFindFunctionByName(table, "plain", &id, 0, false), nullptr)
      << "a name without '@' matches as a whole";
  EXPECT_EQ(find("sin"), 0u) << "exact lookup does not match prefixes";
}

TEST_F(TableFixture, ParentSearchFollowsBaseScope) {
  // The fixture's table plays the parent here, and a second table is searched on top of it.
  SymbolTable *builtIn = table;
  SymbolId builtInId = add("gl_Position");
  SymbolTable *program = SymTabCreate(list, "Program", 4, builtIn);
  ASSERT_NE(program, nullptr);
  SymbolId id = 0;
  EXPECT_NE(SymTabFindByName(program, "gl_Position", &id, false), nullptr);
  EXPECT_EQ(id, builtInId);
  EXPECT_NE(SymTabGetData(program, builtInId), nullptr) << "parent ids resolve";

  // Base scope 0 at level 0: a current-scope-only lookup reaches the parent.
  EXPECT_TRUE(SymTabLookupName(program, "gl_Position", &id, true, true));
  // Base scope 2 at level 2: it does not.
  program->baseScope = 2;
  ASSERT_TRUE(SymTabPushScope(program));
  ASSERT_TRUE(SymTabPushScope(program));
  EXPECT_FALSE(SymTabLookupName(program, "gl_Position", &id, true, true));
  // The same scopes with the current-only flag off do find the name, so the refusal above comes
  // from the flag.
  EXPECT_TRUE(SymTabLookupName(program, "gl_Position", &id, false, true));
  // The parent-only prefix lookup.
  EXPECT_NE(SymTabFindInParent(program, "gl_Position", &id), nullptr);
  EXPECT_EQ(id, builtInId);
}

TEST_F(TableFixture, InterfaceListMovesToChild) {
  // The list must be filled before the child is created, because creation moves it and leaves the
  // parent's empty.
  ASSERT_TRUE(SymbolIdListAppend(&table->interfaceList, 77));
  SymbolTable *program = SymTabCreate(list, "Program", 4, table);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(table->interfaceList.count, 0u);
  ASSERT_EQ(program->interfaceList.count, 1u);
  EXPECT_EQ(program->interfaceList.ids[0], 77u);
}

TEST_F(TableFixture, CheckedDataCountsInternalErrors) {
  GLSLInfoLog log;
  InfoLogInit(&log);
  GLSLCompilerState state{};
  state.infoLog = &log;
  SymbolId id = add("v");
  // The record has kind 0, so asking for kind 0 succeeds and asking for kind 1 gives null. Id 0
  // and an id past the last entry fail too; each of the three failures is counted without storing
  // a message.
  EXPECT_NE(SymTabGetCheckedData(&state, table, id, true, 0), nullptr);
  EXPECT_EQ(SymTabGetCheckedData(&state, table, id, true, 1), nullptr);
  EXPECT_EQ(SymTabGetCheckedData(&state, table, 0, false, 0), nullptr);
  EXPECT_EQ(SymTabGetCheckedData(&state, table, id + 1, false, 0), nullptr);
  EXPECT_EQ(log.internalErrors, 3u);
  EXPECT_EQ(log.stored, 0u);
}

TEST(SymbolHashTest, HashesFoldBytesFrom75383) {
  EXPECT_EQ(SymbolNameHash(""), 75383u);
  // Each byte is folded in as hash * 33 + byte, so "a" gives 2,487,639 + 97 = 2,487,736.
  EXPECT_EQ(SymbolNameHash("a"), 75383u * 33 + 'a');
  // The prefix hash stops at the '@', so a signature and its bare name hash alike.
  EXPECT_EQ(SymbolNamePrefixHash("a@b"), SymbolNameHash("a"));
  // Bytes are taken unsigned.
  EXPECT_EQ(SymbolNameHash("\xff"), 75383u * 33 + 0xff);
}

TEST_F(TableFixture, ManyScopesAndSymbolsGrow) {
  // The scopes are nested, not consecutive: 100 levels of 40 symbols make 4,000 symbols plus
  // markers, in a table created for 2 entries.
  for (int s = 0; s < 100; ++s) {
    ASSERT_TRUE(SymTabPushScope(table));
    for (int i = 0; i < 40; ++i)
      ASSERT_NE(add(("v" + std::to_string(s) + "_" + std::to_string(i)).c_str(), i), 0u);
  }
  EXPECT_NE(find("v0_39"), 0u);
  EXPECT_NE(find("v99_0", true), 0u);
  // v98_0 lives in the enclosing scope, so it is hidden from a current-only lookup, while v0_39
  // above is found through all the levels.
  EXPECT_EQ(find("v98_0", true), 0u);
  for (int s = 0; s < 100; ++s)
    ASSERT_TRUE(SymTabPopScope(table));
  EXPECT_EQ(find("v0_0"), 0u);
}

} // namespace
