//===- InterfaceVariablesTest.cpp - Location ranges and table release -----===//
#include "glsl/frontend/support/InterfaceVariables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace pxc;

namespace {

// Ranges are stored half-open, with end being first plus count: (1, 2) becomes 1 to 3 and (5, 1)
// becomes 5 to 6. Entries stay in call order, unsorted, and an empty range still takes a slot.
TEST(InterfaceVariablesTest, LocationRangesAppendFirstAndEnd) {
  LocationRangeList List = {};
  ASSERT_TRUE(AddLocationRange(nullptr, &List, 1, 2));
  ASSERT_TRUE(AddLocationRange(nullptr, &List, 5, 1));
  ASSERT_TRUE(AddLocationRange(nullptr, &List, 0, 0));
  // Fatal on mismatch, because the checks below index ranges up to 2.
  ASSERT_EQ(List.count, 3u);
  EXPECT_EQ(List.ranges[0].first, 1u);
  EXPECT_EQ(List.ranges[0].end, 3u);
  EXPECT_EQ(List.ranges[1].first, 5u);
  EXPECT_EQ(List.ranges[1].end, 6u);
  EXPECT_EQ(List.ranges[2].end, 0u);
  FreeLocationRanges(&List);
  EXPECT_EQ(List.count, 0u);
  EXPECT_EQ(List.ranges, nullptr);
}

// Each call returns its own malloc'd copy, so every entry can free its strings without touching
// another entry's.
char *copyText(const char *Text) { return strdup(Text); }

// An entry with everything an entry may own, and Depth levels of members.
void fillEntry(GLSLInterfaceEntry *Entry, const char *Name, unsigned Depth) {
  Entry->name = copyText(Name);
  Entry->typeName = copyText("S");
  Entry->symbolText = copyText("text");
  Entry->layoutCount = 1;
  Entry->layouts = static_cast<GLSLLayoutItem *>(calloc(1, sizeof(GLSLLayoutItem)));
  Entry->dimensionCount = 2;
  Entry->dimensions = static_cast<uint32_t *>(calloc(2, sizeof(uint32_t)));
  Entry->wordCount = 3;
  Entry->words = static_cast<uint32_t *>(calloc(3, sizeof(uint32_t)));
  // At depth 0 the member fields are left untouched, so callers must pass a zeroed entry.
  if (!Depth)
    return;
  Entry->memberCount = 2;
  Entry->members = static_cast<GLSLInterfaceEntry *>(calloc(2, sizeof(GLSLInterfaceEntry)));
  // Each level halves nothing but doubles the entries: Depth 2 gives two members and four below
  // them, seven entries with the root.
  fillEntry(&Entry->members[0], "s[0].a", Depth - 1);
  fillEntry(&Entry->members[1], "s[0].b", Depth - 1);
}

// The table owns its entries, a block's own entry and the arrays; a shared
// block points into the entry array and must not free that entry. Run
// under ASan, a leak or a double free fails the test.
TEST(InterfaceVariablesTest, FreeingATableReleasesOwnedAndSkipsSharedEntries) {
  auto *Table = static_cast<GLSLInterfaceTable *>(calloc(1, sizeof(GLSLInterfaceTable)));
  Table->entryCount = 2;
  Table->entries = static_cast<GLSLInterfaceEntry *>(calloc(2, sizeof(GLSLInterfaceEntry)));
  fillEntry(&Table->entries[0], "s", 2);
  fillEntry(&Table->entries[1], "u", 0);
  Table->words = static_cast<uint32_t *>(calloc(4, 4));
  Table->defaultValues = static_cast<uint32_t *>(calloc(4, 4));
  Table->defaultValueImage = static_cast<uint32_t *>(calloc(4, 4));
  Table->outputLocations = static_cast<uint32_t *>(calloc(4, 4));

  // calloc leaves shared at 0, which marks the entry attached below as the block's own.
  auto *Owned = static_cast<GLSLInterfaceBlock *>(calloc(1, sizeof(GLSLInterfaceBlock)));
  Owned->entry = static_cast<GLSLInterfaceEntry *>(calloc(1, sizeof(GLSLInterfaceEntry)));
  fillEntry(Owned->entry, "Block", 1);
  auto *Shared = static_cast<GLSLInterfaceBlock *>(calloc(1, sizeof(GLSLInterfaceBlock)));
  Shared->shared = 1;
  // This is entry "u", already released with the entry array; only the block node itself is left
  // to free.
  Shared->entry = &Table->entries[1];
  Owned->next = Shared;
  Table->blocks = Owned;
  Table->blockCount = 2;

  FreeInterfaceVariableList(Table);
  // A null table must be accepted as a no-op.
  FreeInterfaceVariableList(nullptr);
}

// The entry lives on the stack, so the call may free only what it points to, never the entry
// itself.
TEST(InterfaceVariablesTest, EntryContentsAreClearedSoASecondReleaseIsHarmless) {
  GLSLInterfaceEntry Entry = {};
  fillEntry(&Entry, "e", 1);
  FreeInterfaceEntryContents(&Entry);
  EXPECT_EQ(Entry.name, nullptr);
  EXPECT_EQ(Entry.members, nullptr);
  EXPECT_EQ(Entry.memberCount, 0u);
  // Runs on null pointers and a zero memberCount, so a pointer left uncleared would be freed twice
  // here.
  FreeInterfaceEntryContents(&Entry);
}

} // namespace
