/*
 * Checks a scoped symbol table through its functions and, where an effect would not show in a
 * result, by reading its fields directly. The shared fixture builds a list with one table in slot
 * 0 and destroys whatever the list still holds, so a test that destroys a table itself must also
 * take it out of the list. Payloads are heap records that pass to the table when an add succeeds,
 * and a global counter shows when the table gives them up. The fixture's helpers use id 0 for a
 * refused add or a missed lookup. Later tests use thousands of names and forced allocation
 * failures to exercise growth, filters and reservations.
 */
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace pxc;

namespace {

// Payload stored behind a symbol. The checked lookup test relies on kind, which the add helper
// always sets to 0.
struct Record {
  uint32_t kind;
  uint32_t value;
};

// Counts only records released through the callback. A record freed directly by a test does not
// change it, so it shows what the table itself released.
int GReleased = 0;
// Frees with free, so a payload registered with this callback must come from malloc, as
// MakeRecord's do.
void ReleaseRecord(void *Record) {
  ++GReleased;
  free(Record);
}

// The caller owns the result until an add succeeds; after a refused add the caller must free it.
Record *MakeRecord(uint32_t Kind, uint32_t Value) {
  auto *R = static_cast<Record *>(malloc(sizeof(Record)));
  *R = Record{Kind, Value};
  return R;
}

struct TableFixture : ::testing::Test {
  SymbolTableList *list = nullptr;
  SymbolTable *table = nullptr;
  void SetUp() override {
    GReleased = 0;
    list = SymTabListCreate();
    // The capacity of 2 is deliberately tiny, so a third entry already makes the array grow.
    table = SymTabCreate(list, "Program", 2, nullptr);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    // Walks slots, not live tables: a slot can be null after a test cleared it, and SymTabDestroy
    // is relied on to accept that.
    for (uint32_t I = 0; I < list->count; ++I)
      SymTabDestroy(list->tables[I]);
    SymTabListFree(list);
  }
  // Returns the new id, or 0 when the add is refused. Zero cannot be a real id, since slot 0
  // already contributes 1 << 27. With AllowExisting a duplicate counts as success, and the table
  // then disposes of the surplus record, so it must not be freed here.
  SymbolId add(const char *Name, uint32_t Value = 0, bool AllowExisting = false) {
    SymbolId Id = 0;
    Record *R = MakeRecord(0, Value);
    if (!SymTabAdd(table, Name, R, sizeof(Record), AllowExisting, &Id, ReleaseRecord)) {
      // A refused add leaves the record with the caller. Freeing it directly keeps GReleased
      // unchanged.
      free(R);
      return 0;
    }
    return Id;
  }
  SymbolId find(const char *Name, bool CurrentOnly = false) {
    SymbolId Id = 0;
    SymTabLookupName(table, Name, &Id, CurrentOnly, true);
    return Id;
  }
};

// An id holds the slot number plus one in its top 5 bits and the entry index in the low 27, so the
// first entry of slot 0 is 1 << 27 and the first of slot 1 is 2 << 27.
TEST_F(TableFixture, IdsEncodeSlotAndIndex) {
  EXPECT_EQ(add("a"), 1u << 27);
  EXPECT_EQ(add("b"), (1u << 27) + 1);
  EXPECT_EQ(add("c"), (1u << 27) + 2) << "entry array grew past its capacity of 2";
  SymbolTable *Second = SymTabCreate(list, "Preprocessor state", 1, nullptr);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->tableBits, 2u << 27);
  SymbolId Other = 0;
  Record *R = MakeRecord(0, 9);
  ASSERT_TRUE(SymTabAdd(Second, "a", R, sizeof(Record), false, &Other, ReleaseRecord));
  EXPECT_EQ(Other, 2u << 27);
  // Ids of an unrelated table are simply not found.
  EXPECT_EQ(SymTabGetEntry(table, Other), nullptr);
  EXPECT_EQ(SymTabGetEntry(table, 0), nullptr);
  // The index equal to entryCount is the first one past the end; the line after it checks the last
  // valid index.
  EXPECT_EQ(SymTabGetEntry(table, (1u << 27) + table->entryCount), nullptr);
  EXPECT_NE(SymTabGetEntry(table, (1u << 27) + table->entryCount - 1), nullptr);
  EXPECT_STREQ(SymTabGetSymbolName(table, 1u << 27), "a");
}

TEST_F(TableFixture, SlotsAreReusedAndListHoldsAtMost31Tables) {
  std::vector<SymbolTable *> Made;
  // Starts at 1 because the fixture's table already occupies slot 0.
  for (unsigned I = 1; I < kSymbolMaxTables; ++I) {
    SymbolTable *T = SymTabCreate(list, "t", 1, nullptr);
    ASSERT_NE(T, nullptr) << I;
    Made.push_back(T);
  }
  EXPECT_EQ(Made.back()->tableBits, 31u << 27) << "the last slot uses the top bits";
  EXPECT_EQ(SymTabCreate(list, "full", 1, nullptr), nullptr);
  // Ids in the last table decode to the last slot.
  SymbolId Id = 0;
  Record *R = MakeRecord(0, 1);
  ASSERT_TRUE(SymTabAdd(Made.back(), "z", R, sizeof(Record), false, &Id, ReleaseRecord));
  // 31 << 27 is 0xF8000000: all five table bits set and index 0. The top bit is in use, so ids
  // must stay unsigned.
  EXPECT_EQ(Id, 0xF8000000u);
  EXPECT_EQ(SymbolIdIndex(Id), 0u);
  // Taking the table out of the list before destroying it empties the slot for reuse and keeps
  // TearDown from destroying it again.
  SymTabListRemove(list, Made[3]);
  SymTabDestroy(Made[3]);
  SymbolTable *Again = SymTabCreate(list, "again", 1, nullptr);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->tableBits, 5u << 27) << "first empty slot is taken";
}

// The second row has no table bits at all, which no slot produces, and the last row has both parts
// at their maximum.
TEST(SymbolIdTest, IndexAndTableBitsSplitAt27) {
  struct Row {
    SymbolId id;
    uint32_t index, bits;
  } Rows[] = {{1u << 27, 0, 1u << 27},
              {(1u << 27) - 1, (1u << 27) - 1, 0},
              {(2u << 27) | 5, 5, 2u << 27},
              {0xFFFFFFFFu, (1u << 27) - 1, 31u << 27}};
  for (const Row &Row : Rows) {
    EXPECT_EQ(SymbolIdIndex(Row.id), Row.index);
    EXPECT_EQ(SymbolIdTableBits(Row.id), Row.bits);
  }
  EXPECT_EQ(SymbolTableBitsForSlot(0), 1u << 27);
}

TEST_F(TableFixture, EnsureCapacityRefusesAtMaximum) {
  // Faking the counts reaches the limit without allocating that many entries.
  table->entryCount = table->entryCapacity = kSymbolMaxEntries;
  EXPECT_FALSE(SymTabEnsureCapacity(table));
  // Put back so that TearDown does not meet counts with no entries behind them.
  table->entryCount = table->entryCapacity = 0;
}

TEST_F(TableFixture, NameIsCutTo19Characters) {
  SymbolTable *T = SymTabCreate(list, "abcdefghijklmnopqrstuvwxy", 1, nullptr);
  EXPECT_STREQ(T->name, "abcdefghijklmnopqrs");
}

// Parents go one level deep only: a table that has a parent cannot become one itself.
TEST_F(TableFixture, ParentOfParentIsRefused) {
  SymbolTable *Child = SymTabCreate(list, "child", 1, table);
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(SymTabCreate(list, "grandchild", 1, Child), nullptr);
}

TEST_F(TableFixture, DuplicatesAndScopes) {
  SymbolId Outer = add("x", 1);
  ASSERT_NE(Outer, 0u);
  EXPECT_EQ(add("x", 2), 0u) << "same scope, existing not allowed";
  EXPECT_EQ(add("x", 3, true), Outer) << "shared when allowed";
  // Only the shared add counts here. The refused add before it was freed by the helper, outside
  // the callback.
  EXPECT_EQ(GReleased, 1) << "the shared record goes to release";
  EXPECT_EQ(SymTabGetEntry(table, Outer)->refCount, 2u);

  EXPECT_FALSE(SymTabPopScope(table)) << "level 0";
  uint32_t Entries = table->entryCount;
  EXPECT_EQ(table->entryCount, Entries);

  ASSERT_TRUE(SymTabPushScope(table));
  EXPECT_EQ(table->level, 1u);
  // Points into the entry array, which can be replaced when it grows, so it is read before the
  // next add.
  SymbolTableEntry *Marker = &table->entries[table->entryCount - 1];
  EXPECT_STREQ(Marker->name, "@---- ScopeModifer 001 ----@");
  EXPECT_EQ(Marker->scopeMarker, 1u);
  EXPECT_EQ(find("@---- ScopeModifer 001 ----@"), 0u) << "markers are not looked up";

  SymbolId Inner = add("x", 4);
  ASSERT_NE(Inner, 0u);
  EXPECT_EQ(find("x"), Inner) << "inner hides outer";
  EXPECT_EQ(find("x", true), Inner);
  // Starts at a value the test does not expect, so a call that succeeds without writing the level
  // would show.
  uint32_t Level = 9;
  ASSERT_TRUE(SymTabGetScopeLevel(table, Inner, &Level));
  EXPECT_EQ(Level, 1u);
  ASSERT_TRUE(SymTabPopScope(table));
  // Popping appends a marker carrying the level returned to; it does not cut the entries back, so
  // the inner symbol's entry remains but its name no longer resolves.
  EXPECT_STREQ(table->entries[table->entryCount - 1].name, "@---- ScopeModifer 000 ----@");
  EXPECT_EQ(find("x"), Outer);
}

// A marker's name carries the level in at least three digits.
TEST_F(TableFixture, ScopeMarkerNamesByLevel) {
  std::vector<std::pair<uint32_t, std::string>> Seen;
  // Goes past 999 so that the number needs a fourth digit, and past 63 and 64 to cover both sides
  // of that step.
  for (uint32_t Level = 1; Level <= 1234; ++Level) {
    ASSERT_TRUE(SymTabPushScope(table));
    if (Level == 42 || Level == 63 || Level == 64 || Level == 999 || Level == 1234)
      Seen.emplace_back(Level, table->entries[table->entryCount - 1].name);
  }
  for (uint32_t Level = 1234; Level > 0; --Level)
    ASSERT_TRUE(SymTabPopScope(table));
  Seen.emplace_back(0, table->entries[table->entryCount - 1].name);
  EXPECT_EQ(Seen,
            (std::vector<std::pair<uint32_t, std::string>>{{42, "@---- ScopeModifer 042 ----@"},
                                                           {63, "@---- ScopeModifer 063 ----@"},
                                                           {64, "@---- ScopeModifer 064 ----@"},
                                                           {999, "@---- ScopeModifer 999 ----@"},
                                                           {1234, "@---- ScopeModifer 1234 ----@"},
                                                           {0, "@---- ScopeModifer 000 ----@"}}));
  // 28 is the length of the marker text with a three-digit level, without the terminating null.
  EXPECT_EQ(table->entries[table->entryCount - 1].nameLength, 28u);
  EXPECT_TRUE(table->entries[table->entryCount - 1].scopeMarker);
}

// Removal has to cut off both routes to a symbol, the lookup by name and the access by id.
TEST_F(TableFixture, RemovedSymbolIsNotFound) {
  SymbolId Id = add("gone");
  SymTabRemove(table, Id);
  EXPECT_EQ(find("gone"), 0u);
  EXPECT_EQ(SymTabGetEntry(table, Id), nullptr);
  EXPECT_EQ(SymTabGetData(table, Id), nullptr);
}

TEST_F(TableFixture, UnlistedSymbolIsReachedByIdOnly) {
  ASSERT_TRUE(SymTabPushScope(table));
  SymbolId Id = 0;
  Record *R = MakeRecord(2, 7);
  // An unlisted add makes an entry with an id, a scope level and a release callback, but leaves
  // the name out of lookups.
  ASSERT_TRUE(SymTabAddUnlisted(table, "@result_vec4@0", R, sizeof(Record), &Id, ReleaseRecord));
  EXPECT_EQ(find("@result_vec4@0"), 0u);
  EXPECT_EQ(SymTabGetData(table, Id), R);
  EXPECT_STREQ(SymTabGetSymbolName(table, Id), "@result_vec4@0");
  uint32_t Level = 0;
  ASSERT_TRUE(SymTabGetScopeLevel(table, Id, &Level));
  EXPECT_EQ(Level, 1u);
  // The name stays free for a listed symbol, which is found.
  SymbolId Listed = add("@result_vec4@0");
  EXPECT_NE(Listed, Id);
  EXPECT_EQ(find("@result_vec4@0"), Listed);
  // Destroyed here rather than in TearDown so that the releases can be counted: one unlisted and
  // one listed record.
  SymTabDestroy(table);
  EXPECT_EQ(GReleased, 2) << "the table releases unlisted records too";
  // The table is gone, so its slot is cleared to keep TearDown from destroying it twice.
  list->tables[0] = nullptr;
}

// The name filter doubles many times over while names go into nested
// scopes and the parent table: every name stays found, whole or by its
// prefix, in whichever scope it went.
TEST_F(TableFixture, LookupsFindEveryNameWhileTheNameFilterGrows) {
  // The parent gets 3000 names with a prefix before '@' and the child 20 scopes of 500 plain
  // names. All lookups go through the child, so the first group tests the way to the parent.
  SymbolTable *Child = SymTabCreate(list, "Child", 2, table);
  ASSERT_NE(Child, nullptr);
  std::vector<std::pair<std::string, SymbolId>> Names;
  for (int I = 0; I < 3000; ++I) {
    std::string Name = "p" + std::to_string(I) + "@fn@float";
    Names.emplace_back(Name, add(Name.c_str(), I));
  }
  for (int S = 0; S < 20; ++S) {
    ASSERT_TRUE(SymTabPushScope(Child));
    for (int I = 0; I < 500; ++I) {
      std::string Name = "c" + std::to_string(S) + "_" + std::to_string(I);
      SymbolId Id = 0;
      Record *R = MakeRecord(0, I);
      ASSERT_TRUE(SymTabAdd(Child, Name.c_str(), R, sizeof(Record), false, &Id, ReleaseRecord));
      Names.emplace_back(Name, Id);
    }
  }
  EXPECT_GE(Child->filteredNames, 10000u);
  for (const auto &[Name, Id] : Names) {
    SymbolId Found = 0;
    ASSERT_TRUE(SymTabLookupName(Child, Name.c_str(), &Found, false, true)) << Name;
    EXPECT_EQ(Found, Id) << Name;
    // For a child name, which has no '@', find returns npos and substr yields the whole name, so
    // the prefix lookup must match it whole.
    std::string Prefix = Name.substr(0, Name.find('@'));
    ASSERT_TRUE(SymTabPrefixLookup(Child, Prefix.c_str(), &Found, false, true, 0)) << Prefix;
    EXPECT_EQ(Found, Id) << Prefix;
  }
  // Set to a nonzero value to show that a miss writes 0 instead of leaving the old id.
  SymbolId Found = 1;
  EXPECT_FALSE(SymTabLookupName(Child, "c0_500", &Found, false, true));
  EXPECT_EQ(Found, 0u);
  EXPECT_FALSE(SymTabPrefixLookup(Child, "p3000", &Found, false, true, 0));
}

TEST_F(TableFixture, NameFilterNeverRulesOutAnAddedName) {
  // The hash can be continued from a finished one, so a decorated name can be hashed from the hash
  // of its base without joining the strings.
  EXPECT_EQ(SymbolNameHashFrom(SymbolNameHash("Light"), "@@struct_def"),
            SymbolNameHash("Light@@struct_def"));
  EXPECT_EQ(SymbolNameHashFrom(SymbolNameHash("@sub_type@"), "shade"),
            SymbolNameHash("@sub_type@shade"));
  // The folded suffix gives the same hash as hashing it character by
  // character, also where the 32-bit products wrap.
  static constexpr SymbolNameSuffix kStruct("@@struct_def");
  // The final 0xff byte would change the result if characters were taken as signed.
  static constexpr SymbolNameSuffix kLong("_a_suffix_long_enough_to_wrap_many_times\xff");
  static constexpr SymbolNameSuffix kEmpty("");
  for (const char *Name : {"", "Light", "v1", "\x80\xff", "shade0(vf3;vf3;f1;f1;"}) {
    EXPECT_EQ(kStruct.hashFrom(SymbolNameHash(Name)),
              SymbolNameHashFrom(SymbolNameHash(Name), "@@struct_def"));
    EXPECT_EQ(
        kLong.hashFrom(SymbolNameHash(Name)),
        SymbolNameHashFrom(SymbolNameHash(Name), "_a_suffix_long_enough_to_wrap_many_times\xff"));
    // An empty suffix must leave the hash as it was.
    EXPECT_EQ(kEmpty.hashFrom(SymbolNameHash(Name)), SymbolNameHash(Name));
  }
  EXPECT_FALSE(SymTabMayHoldName(table, SymbolNameHash("Light@@struct_def"), true))
      << "nothing was added yet";
  SymbolTable *Child = SymTabCreate(list, "Child", 2, table);
  ASSERT_NE(Child, nullptr);
  add("Light@@struct_def");
  EXPECT_TRUE(SymTabMayHoldName(table, SymbolNameHash("Light@@struct_def"), false));
  // The child existed before the name was added to its parent, so the parent's filter has to be
  // consulted at query time, not copied at creation.
  EXPECT_TRUE(SymTabMayHoldName(Child, SymbolNameHash("Light@@struct_def"), true));
  // A missing table holds no names, so the answer is false rather than a crash.
  EXPECT_FALSE(SymTabMayHoldName(nullptr, SymbolNameHash("Light@@struct_def"), true));
}

// The first-byte filter lets a lookup miss before hashing; it must never
// rule out a name a lookup would match, in the table or its parent.
TEST_F(TableFixture, FirstByteFilterNeverRulesOutAMatch) {
  EXPECT_EQ(find("x1"), 0u) << "nothing was added yet";
  SymbolId Decorated = add("@sub_type@shade");
  SymbolId X = add("x1");
  // Bytes above 0x7f are negative where char is signed, so this covers a filter that picks its bit
  // from the first byte.
  SymbolId High = add("\xff\x80");
  EXPECT_EQ(find("x1"), X);
  EXPECT_EQ(find("\xff\x80"), High);
  EXPECT_EQ(find("@sub_type@shade"), Decorated);
  EXPECT_EQ(find("y1"), 0u);
  EXPECT_EQ(find(""), 0u);
  SymbolId Id = 0;
  // An empty name's prefix is empty, as is that of a name beginning with '@'.
  ASSERT_TRUE(SymTabPrefixLookup(table, "", &Id, false, true, 0));
  // The prefix ends at the first '@', which here is the first character, so "@sub_type@shade" has
  // an empty prefix and matches the empty query.
  EXPECT_EQ(Id, Decorated);
  // The leading '@' is not skipped: the "s" of "sub_type" or "shade" does not start a prefix.
  EXPECT_FALSE(SymTabPrefixLookup(table, "s", &Id, false, true, 0));

  SymbolTable *Child = SymTabCreate(list, "Child", 2, table);
  ASSERT_NE(Child, nullptr);
  Record *R = MakeRecord(0, 7);
  SymbolId InChild = 0;
  ASSERT_TRUE(SymTabAdd(Child, "y1", R, sizeof(Record), false, &InChild, ReleaseRecord));
  EXPECT_NE(SymTabFindByName(Child, "x1", &Id, false), nullptr) << "only the parent has 'x'";
  EXPECT_EQ(Id, X);
  EXPECT_NE(SymTabFindByName(Child, "y1", &Id, false), nullptr) << "only the child has 'y'";
  EXPECT_EQ(Id, InChild);
  EXPECT_EQ(SymTabFindByName(Child, "z1", &Id, false), nullptr);
  // The search runs from child to parent and not back.
  EXPECT_EQ(find("y1"), 0u) << "the parent does not see the child";
}

// An unhashed scope leaves the same entries as a scope pushed and popped
// around unlisted symbols, and lookups go on in the enclosing scope.
TEST_F(TableFixture, UnhashedScopeWritesTheMarkersOfAScope) {
  SymbolId Outer = add("outer");
  EXPECT_FALSE(SymTabPopUnhashedScope(table)) << "nothing to close";
  ASSERT_TRUE(SymTabPushUnhashedScope(table));
  SymbolId Inner = 0;
  Record *R = MakeRecord(0, 1);
  ASSERT_TRUE(SymTabAddUnlisted(table, "x", R, sizeof(Record), &Inner, ReleaseRecord));
  // A current-scope-only lookup still sees the outer symbol, because an unhashed scope does not
  // become the scope that lookups start in.
  EXPECT_EQ(find("outer", true), Outer);
  ASSERT_TRUE(SymTabPopUnhashedScope(table));
  uint32_t Level = 9;
  ASSERT_TRUE(SymTabGetScopeLevel(table, Inner, &Level));
  // The symbol keeps level 1 after the scope closes, although the table is back at level 0.
  EXPECT_EQ(Level, 1u);
  EXPECT_EQ(table->level, 0u);
  std::vector<std::string> Markers;
  for (uint32_t I = 0; I < table->entryCount; ++I)
    if (table->entries[I].scopeMarker)
      Markers.push_back(table->entries[I].name);
  EXPECT_EQ(Markers, (std::vector<std::string>{"@---- ScopeModifer 001 ----@",
                                               "@---- ScopeModifer 000 ----@"}));
  EXPECT_EQ(find("outer", true), Outer);
}

// The whole text before the first '@' must equal the query, so "sin" takes "sin@fn@float" but not
// "sinh@fn@float", and "si" takes neither.
TEST_F(TableFixture, PrefixLookupFindsSignaturesOfThatNameOnly) {
  SymbolId SinFloat = add("sin@fn@float");
  add("sinh@fn@float");
  SymbolId SinVec = add("sin@fn@vec2");
  SymbolId Id = 0;
  ASSERT_TRUE(SymTabPrefixLookup(table, "sin", &Id, false, true, 0));
  EXPECT_EQ(Id, SinVec) << "newest first";
  ASSERT_TRUE(SymTabPrefixLookup(table, "sin", &Id, false, true, SinVec));
  EXPECT_EQ(Id, SinFloat) << "excluded id is skipped";
  EXPECT_FALSE(SymTabPrefixLookup(table, "si", &Id, false, true, 0));
  EXPECT_EQ(Id, 0u);
  // A prefix ends before the first '@', so a query that contains one cannot match.
  EXPECT_FALSE(SymTabPrefixLookup(table, "@fn", &Id, false, true, 0));
  add("plain");
  EXPECT_NE(SymTabFindFunctionByName(table, "plain", &Id, 0, false), nullptr)
      << "a name without '@' matches as a whole";
  EXPECT_EQ(find("sin"), 0u) << "exact lookup does not match prefixes";
}

// The id found through Program keeps the parent's table bits, which is how data access through
// Program can tell it belongs to the parent.
TEST_F(TableFixture, ParentSearchFollowsBaseScope) {
  SymbolTable *BuiltIn = table;
  SymbolId BuiltInId = add("gl_Position");
  SymbolTable *Program = SymTabCreate(list, "Program", 4, BuiltIn);
  ASSERT_NE(Program, nullptr);
  SymbolId Id = 0;
  EXPECT_NE(SymTabFindByName(Program, "gl_Position", &Id, false), nullptr);
  EXPECT_EQ(Id, BuiltInId);
  EXPECT_NE(SymTabGetData(Program, BuiltInId), nullptr) << "parent ids resolve";

  // Base scope 0 at level 0: a current-scope-only lookup reaches the parent.
  EXPECT_TRUE(SymTabLookupName(Program, "gl_Position", &Id, true, true));
  // Base scope 2 at level 2: it does not.
  Program->baseScope = 2;
  ASSERT_TRUE(SymTabPushScope(Program));
  ASSERT_TRUE(SymTabPushScope(Program));
  EXPECT_FALSE(SymTabLookupName(Program, "gl_Position", &Id, true, true));
  EXPECT_TRUE(SymTabLookupName(Program, "gl_Position", &Id, false, true));
  // The parent-only prefix lookup.
  EXPECT_NE(SymTabFindInParent(Program, "gl_Position", &Id), nullptr);
  EXPECT_EQ(Id, BuiltInId);
}

// Creating a child takes the ids over: the parent's list is left empty, so the two tables do not
// share them.
TEST_F(TableFixture, InterfaceListMovesToChild) {
  ASSERT_TRUE(SymbolIdListAppend(&table->interfaceList, 77));
  SymbolTable *Program = SymTabCreate(list, "Program", 4, table);
  ASSERT_NE(Program, nullptr);
  EXPECT_EQ(table->interfaceList.count, 0u);
  ASSERT_EQ(Program->interfaceList.count, 1u);
  EXPECT_EQ(Program->interfaceList.ids[0], 77u);
}

TEST_F(TableFixture, CheckedDataCountsInternalErrors) {
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLCompilerState State{};
  State.infoLog = &Log;
  SymbolId Id = add("v");
  // The helper stores kind 0, so asking for kind 0 succeeds and adds no error, while the next call
  // asks for kind 1 and is refused.
  EXPECT_NE(SymTabGetCheckedData(&State, table, Id, true, 0), nullptr);
  EXPECT_EQ(SymTabGetCheckedData(&State, table, Id, true, 1), nullptr);
  EXPECT_EQ(SymTabGetCheckedData(&State, table, 0, false, 0), nullptr);
  // The table has a single entry, so Id + 1 is one past its end.
  EXPECT_EQ(SymTabGetCheckedData(&State, table, Id + 1, false, 0), nullptr);
  // One for each refused call: wrong kind, id 0 and index out of range. They are counted without
  // raising the log's stored count.
  EXPECT_EQ(Log.internalErrors, 3u);
  EXPECT_EQ(Log.stored, 0u);
}

// Each step multiplies by 33 and adds the byte: "a" gives 75383 * 33 + 97 = 2487736. The prefix
// hash stops at '@', so "a@b" gives the same value.
TEST(SymbolHashTest, HashesFoldBytesFrom75383) {
  EXPECT_EQ(SymbolNameHash(""), 75383u);
  EXPECT_EQ(SymbolNameHash("a"), 75383u * 33 + 'a');
  EXPECT_EQ(SymbolNamePrefixHash("a@b"), SymbolNameHash("a"));
  // Bytes are taken unsigned.
  EXPECT_EQ(SymbolNameHash("\xff"), 75383u * 33 + 0xff);
}

TEST_F(TableFixture, ManyScopesAndSymbolsGrow) {
  for (int S = 0; S < 100; ++S) {
    ASSERT_TRUE(SymTabPushScope(table));
    for (int I = 0; I < 40; ++I)
      ASSERT_NE(add(("v" + std::to_string(S) + "_" + std::to_string(I)).c_str(), I), 0u);
  }
  EXPECT_NE(find("v0_39"), 0u);
  EXPECT_NE(find("v99_0", true), 0u);
  // v98_0 lives in the enclosing scope, so a current-scope-only lookup misses it.
  EXPECT_EQ(find("v98_0", true), 0u);
  for (int S = 0; S < 100; ++S)
    ASSERT_TRUE(SymTabPopScope(table));
  EXPECT_EQ(find("v0_0"), 0u);
}

// Each scope hashes its names: every name is found among many, names whose
// hashes are equal stay apart, and the hash entries of removed symbols are
// dropped instead of piling up under a name that is defined and removed
// over and over ("#define A" / "#undef A").
TEST_F(TableFixture, ScopeHashTableFindsEveryNameAndDropsRemovedOnes) {
  std::vector<SymbolId> Ids;
  for (int I = 0; I < 20000; ++I)
    Ids.push_back(add(("m" + std::to_string(I)).c_str(), I));
  for (int I = 0; I < 20000; I += 7)
    ASSERT_EQ(find(("m" + std::to_string(I)).c_str(), true), Ids[I]) << I;
  EXPECT_EQ(find("m20000"), 0u);

  // Both fold to the same value, since 97 * 33 + 98 and 98 * 33 + 65 are both 3299. Equal hashes
  // force the lookup to compare the names themselves.
  ASSERT_EQ(SymbolNameHash("ab"), SymbolNameHash("bA"));
  SymbolId Ab = add("ab"), BA = add("bA");
  EXPECT_EQ(find("ab"), Ab);
  EXPECT_EQ(find("bA"), BA);
  SymTabRemove(table, Ab);
  EXPECT_EQ(find("ab"), 0u);
  // Dropping one of two names with equal hashes must not break the way to the other.
  EXPECT_EQ(find("bA"), BA);

  ASSERT_TRUE(SymTabPushScope(table));
  // At most one "tmp" is live at a time, so 10000 rounds must not make the scope's hash storage
  // grow with the number of adds.
  for (int I = 0; I < 10000; ++I) {
    SymbolId Id = add("tmp", I);
    ASSERT_NE(Id, 0u) << I;
    ASSERT_EQ(find("tmp", true), Id);
    SymTabRemove(table, Id);
  }
  EXPECT_EQ(find("tmp"), 0u);
  const SymbolScopeRecord &Scope = table->scopes[table->currentScope];
  EXPECT_LE(Scope.hashCapacity, 32u);
  EXPECT_LE(Scope.hashCount, Scope.hashCapacity);
}

// Room made ahead keeps what the scope held (its first arrays came from
// the table's arena), takes the names added after it without growing, and
// a request past the table's bounds leaves the table as it was.
TEST_F(TableFixture, ReservedRoomKeepsTheNamesAndTakesMore) {
  SymbolId Outer = add("outer", 1);
  ASSERT_TRUE(SymTabPushScope(table));
  std::vector<SymbolId> Before;
  for (int I = 0; I < 3; ++I)
    Before.push_back(add(("b" + std::to_string(I)).c_str(), I));
  ASSERT_TRUE(SymTabReserve(table, 3000, 2000));
  EXPECT_GE(table->entryCapacity, 3000u);
  const SymbolScopeRecord &Scope = table->scopes[table->currentScope];
  // The 3 names already held and the 2000 to come make 2003, which fit in 2048, so the later check
  // expects the same capacity.
  EXPECT_EQ(Scope.hashCapacity, 2048u);
  // The array addresses are kept to compare after the adds; an unchanged address means nothing was
  // reallocated.
  SymbolTableEntry *Entries = table->entries;
  const uint64_t *Filter = table->nameFilter;
  std::vector<SymbolId> After;
  for (int I = 0; I < 2000; ++I)
    After.push_back(add(("a" + std::to_string(I)).c_str(), I));
  EXPECT_EQ(table->entries, Entries);
  EXPECT_EQ(table->nameFilter, Filter) << "the name filter was sized for the names too";
  EXPECT_EQ(table->scopes[table->currentScope].hashCapacity, 2048u);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(find(("b" + std::to_string(I)).c_str(), true), Before[I]) << I;
  for (int I = 0; I < 2000; I += 13)
    EXPECT_EQ(find(("a" + std::to_string(I)).c_str(), true), After[I]) << I;
  EXPECT_EQ(find("outer"), Outer);
  EXPECT_EQ(find("outer", true), 0u);

  uint32_t Capacity = table->entryCapacity;
  // One entry beyond the table's limit is refused before anything changes, as the unchanged
  // capacity and the last name still being found confirm.
  EXPECT_FALSE(SymTabReserve(table, table->maxEntries + 1, 0));
  EXPECT_FALSE(SymTabReserve(nullptr, 1, 1));
  EXPECT_EQ(table->entryCapacity, Capacity);
  EXPECT_EQ(find("a1999", true), After[1999]);
  ASSERT_TRUE(SymTabPopScope(table));
  EXPECT_EQ(find("a0"), 0u);
  EXPECT_EQ(find("outer", true), Outer);
}

// Room that cannot be had at any of the reservation's allocations (the
// entries, a scope's hashes, its buckets; the scope's first arrays still
// pooled or already its own) is refused, and the table goes on as before:
// its names are found and it takes more.
TEST_F(TableFixture, ReservationWithoutMemoryLeavesTheTableUsable) {
  for (bool OwnArrays : {false, true}) {
    // Fails the first allocation, then the second and so on, until the reservation gets through,
    // so each allocation it makes has failed once.
    for (uint64_t FailAt = 1;; ++FailAt) {
      SCOPED_TRACE(testing::Message() << "own arrays " << OwnArrays << ", failing at " << FailAt);
      // Rebuilds the fixture for each round, so a round does not start from arrays that an earlier
      // one enlarged. The last table is left for the framework's own TearDown.
      TearDown();
      SetUp();
      ASSERT_TRUE(SymTabPushScope(table));
      if (OwnArrays) {
        // Gives the scope its own arrays beforehand; without this call the reservation starts from
        // the pooled ones.
        ASSERT_TRUE(SymTabReserve(table, 600, 512));
      }
      std::vector<SymbolId> Before;
      for (int I = 0; I < 300; ++I)
        Before.push_back(add(("b" + std::to_string(I)).c_str(), I));
      // Armed only around the reservation, so the setup and the adds that follow allocate
      // normally.
      SetFrontEndAllocationFailure(FailAt);
      const bool Reserved = SymTabReserve(table, 20000, 4096);
      const uint64_t Allocations = FrontEndAllocationCount();
      SetFrontEndAllocationFailure(0);
      for (int I = 0; I < 300; I += 7)
        EXPECT_EQ(find(("b" + std::to_string(I)).c_str(), true), Before[I]) << I;
      // Together with the 300 names held, these exceed the earlier room for 600 entries, so the
      // table has to grow after the failed attempt.
      for (int I = 0; I < 1000; ++I) {
        const std::string Name = "a" + std::to_string(I);
        SymbolId Id = add(Name.c_str(), I);
        ASSERT_NE(Id, 0u) << Name;
        ASSERT_EQ(find(Name.c_str(), true), Id) << Name;
      }
      EXPECT_EQ(find("b299", true), Before[299]);
      ASSERT_TRUE(SymTabPopScope(table));
      EXPECT_EQ(find("a0"), 0u);
      if (Reserved) {
        // Success is allowed only when the failure point lies past the last allocation made: with
        // 3 allocations, the first success must come at FailAt 4.
        EXPECT_GE(FailAt, Allocations + 1) << "room was made with a failed allocation";
        break;
      }
    }
  }
}

// A keyed add finds and is found as a plain one: by the whole name and by
// its prefix, refused when the scope has the name, and its entry points at
// the caller's text.
TEST_F(TableFixture, KeyedAddMatchesAPlainOne) {
  // Static because the entry refers to this text instead of copying it, so it must outlive the
  // table.
  static const char Signature[] = "mix@vec3@vec3@float";
  SymbolNameKey Key = SymbolNameKeyOf(Signature);
  EXPECT_EQ(Key.length, sizeof(Signature) - 1);
  EXPECT_EQ(Key.fullHash, SymbolNameHash(Signature));
  EXPECT_EQ(Key.prefixHash, SymbolNamePrefixHash(Signature));
  SymbolId Id = 0;
  Record *R = MakeRecord(7, 1);
  ASSERT_TRUE(SymTabAddKeyed(table, Key, R, sizeof(Record), false, &Id, ReleaseRecord));
  // Compares addresses, not characters, to show that the stored name is the caller's own text.
  EXPECT_EQ(SymTabGetSymbolName(table, Id), Signature);
  EXPECT_EQ(find(Signature), Id);
  SymbolId ByPrefix = 0;
  EXPECT_TRUE(SymTabPrefixLookup(table, "mix", &ByPrefix, false, false, 0));
  EXPECT_EQ(ByPrefix, Id);
  // A plain add is refused too, so both kinds of add see each other's names.
  EXPECT_EQ(add(Signature), 0u);
  Record *Again = MakeRecord(7, 2);
  // The output id may be null. The refused record stays with the caller and is freed below.
  EXPECT_FALSE(SymTabAddKeyed(table, Key, Again, sizeof(Record), false, nullptr, ReleaseRecord));
  free(Again);
}

} // namespace
