//===- GLSLInterfaceRulesTest.cpp - Names, values and checks of the table -===//
#include "api/glsl/GLSLInterfaceRules.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/InterfaceVariables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace pxc;

namespace {

// The text from "@" on falls away unless the name starts with it, and a built-in's number
// overrides the stored name altogether.
TEST(GLSLInterfaceRulesTest, NamesAreSpelledAsTheApplicationSeesThem) {
  EXPECT_EQ(InterfaceEntryName("colour@3", 0), "colour");
  EXPECT_EQ(InterfaceEntryName("@anonymous", 0), "@anonymous");
  EXPECT_EQ(InterfaceEntryName("whatever", kBuiltInPrimitiveId), "gl_PrimitiveID");
  // s[2] of a struct with members a and b, and an array of arrays.
  std::vector<std::string> Names;
  for (uint32_t E = 0; E < 2; ++E)
    for (const char *Member : {"a", "b@1"}) {
      // The last argument is true for the final index of a name; "m[12]" below passes false
      // because another index follows.
      std::string Name = "s";
      AppendElementIndex(Name, E, true);
      AppendMemberName(Name, Member);
      Names.push_back(Name);
    }
  EXPECT_EQ(Names, (std::vector<std::string>{"s[0].a", "s[0].b", "s[1].a", "s[1].b"}));
  std::string Deep = "m";
  AppendElementIndex(Deep, 12, false);
  // 4000000000 lies above the largest int32_t, 2147483647, so an index treated as signed would
  // come out negative.
  AppendElementIndex(Deep, 4000000000u, true);
  EXPECT_EQ(Deep, "m[12][4000000000]") << "no digit counting to get wrong";
}

TEST(GLSLInterfaceRulesTest, DefaultValuesGoComponentByComponent) {
  // A vec3 array of two elements with stride 4 from register 8; mask 0b101
  // places x and z only.
  const uint32_t Source[] = {1, 2, 3, 4, 5};
  uint32_t Destination[20] = {};
  // Two mask bits for each of two elements take four of the five source values. Element 0 starts
  // at word 8 and puts x at 8 and z at 10; element 1 starts one stride on, at 12, and fills 12 and
  // 14. Word 9 stays 0 because y's bit is clear.
  EXPECT_EQ(CopyMaskedComponents(Source, 5, 3, 0b101, 2, 4, 8, Destination, 20), 4u);
  EXPECT_EQ(Destination[8], 1u);
  EXPECT_EQ(Destination[9], 0u);
  EXPECT_EQ(Destination[10], 2u);
  EXPECT_EQ(Destination[12], 3u);
  EXPECT_EQ(Destination[14], 4u);
  // Values past the destination are dropped, not written.
  uint32_t Small[4] = {};
  // The result counts source values used up, not words written: it is 4 although only words 2 and
  // 3 lie inside the array.
  EXPECT_EQ(CopyMaskedComponents(Source, 5, 4, 0xf, 1, 4, 2, Small, 4), 4u);
  EXPECT_EQ(Small[2], 1u);
  EXPECT_EQ(Small[3], 2u);
}

// Makes a zeroed entry with storage 10, an output. Its pointers stay null, so the tests have
// nothing to free unless they attach something themselves.
GLSLInterfaceEntry output(uint32_t First, uint32_t Stride, uint32_t Elements, uint8_t Flags = 0) {
  GLSLInterfaceEntry Entry = {};
  Entry.storage = 10;
  Entry.firstRegister = First;
  Entry.registerStride = Stride;
  Entry.elementCount = Elements;
  Entry.typeWords[1] = Stride;
  Entry.flags = Flags;
  return Entry;
}

// An entry ends at first + stride * elements, so the array of three ends at 0 + 4 * 3 = 12. A vec2
// at 8 ends at 10, which becomes 12 when rounded up to whole vec4 registers and stays 10 when
// packed.
TEST(GLSLInterfaceRulesTest, OutputRegistersCountTheLargestEnd) {
  struct Case {
    const char *Name;
    std::vector<GLSLInterfaceEntry> Entries;
    bool Packed;
    uint32_t Expected;
  } Cases[] = {
      {"none", {}, false, 4},
      {"one vec4 at 4", {output(4, 4, 1)}, false, 8},
      {"a vec2 at 8, rounded up", {output(8, 2, 1)}, false, 12},
      {"a vec2 at 8, packed", {output(8, 2, 1)}, true, 10},
      {"an array of three", {output(0, 4, 3)}, false, 12},
      {"inactive counts as 4", {output(0, 0, 1, GLSL_ENTRY_INACTIVE)}, false, 4},
      {"end 0 gives 4", {output(0, 0, 1)}, false, 4},
  };
  for (Case &C : Cases)
    EXPECT_EQ(CountOutputRegisters(uint32_t(C.Entries.size()), C.Entries.data(), C.Packed),
              C.Expected)
        << C.Name;
}

TEST(GLSLInterfaceRulesTest, LocationRangesFollowEntriesOrArrayGroups) {
  GLSLInterfaceEntry Whole = output(8, 4, 3);
  std::vector<LocationRange> Ranges = EntryLocationRanges(Whole);
  ASSERT_EQ(Ranges.size(), 1u);
  // Locations here count from 1: register 8 is the third vec4, 8 / 4 + 1 = 3. Output slot keys
  // follow the same numbering, where the varying at register 0 has key 1.
  EXPECT_EQ(Ranges[0].first, 3u);
  EXPECT_EQ(Ranges[0].count, 3u);

  // Members v[0], v[1] of one array, then w: two ranges.
  GLSLInterfaceEntry Members[3] = {output(4, 4, 1), output(8, 4, 1), output(12, 2, 1)};
  // The names decide the grouping: v[0] and v[1] share the array name and form one range of two
  // locations, while s.w starts another. They are local arrays, so these entries must not go to
  // FreeInterfaceEntryContents.
  char V0[] = "v[0]", V1[] = "v[1]", W[] = "s.w";
  Members[0].name = V0;
  Members[1].name = V1;
  Members[2].name = W;
  GLSLInterfaceEntry Parent = output(4, 4, 1);
  Parent.members = Members;
  Parent.memberCount = 3;
  Ranges = EntryLocationRanges(Parent);
  ASSERT_EQ(Ranges.size(), 2u);
  EXPECT_EQ(Ranges[0].first, 2u);
  EXPECT_EQ(Ranges[0].count, 2u);
  EXPECT_EQ(Ranges[1].first, 4u);
  EXPECT_EQ(Ranges[1].count, 1u);
}

TEST(GLSLInterfaceRulesTest, LayerEntriesOfGeometryOutputsAndFragmentInputs) {
  char Layer[] = "gl_Layer";
  GLSLInterfaceEntry Entries[2] = {};
  Entries[0].name = Entries[1].name = Layer;
  Entries[0].storage = 10;
  Entries[1].storage = 11;
  // The first argument is the stage, numbered as for translate: 3 is geometry, where the output
  // (storage 10) gets the number, and 1 is fragment, where the input (storage 11) does. The name
  // alone is not enough.
  MarkLayerEntries(3, 2, Entries);
  EXPECT_EQ(Entries[0].builtIn, kBuiltInLayer);
  EXPECT_EQ(Entries[1].builtIn, 0u);
  MarkLayerEntries(1, 2, Entries);
  EXPECT_EQ(Entries[1].builtIn, kBuiltInLayer);
  // Both numbers are cleared first, as those set by the calls above would otherwise still be there
  // after the vertex stage call.
  Entries[0].builtIn = Entries[1].builtIn = 0;
  MarkLayerEntries(0, 2, Entries);
  EXPECT_EQ(Entries[0].builtIn + Entries[1].builtIn, 0u) << "other stages keep their numbers";
}

// Fragment outputs: {name, location or -1, array size, and optionally
// the component or -1 and the component mask}.
struct FragmentOutput {
  const char *Name;
  int Location;
  uint32_t ArraySize;
  int Component = -1;
  uint32_t Mask = 0;
};

// Builds entries from Outputs, runs CheckFragmentOutputs over them and returns the logged messages
// joined together. SingleLocation, when given, receives the first entry's location after the
// check, or -1 if its layout item is not set; it is left alone when that entry has no layouts.
std::string checkOutputs(std::vector<FragmentOutput> Outputs, int32_t MaxDrawBuffers,
                         int *SingleLocation = nullptr) {
  // The entries, names, layouts and dimensions are allocated from the C heap because they are
  // released through FreeInterfaceEntryContents and free below.
  auto *Entries =
      static_cast<GLSLInterfaceEntry *>(calloc(Outputs.size(), sizeof(GLSLInterfaceEntry)));
  for (size_t I = 0; I < Outputs.size(); ++I) {
    GLSLInterfaceEntry &E = Entries[I];
    E.name = strdup(Outputs[I].Name);
    E.storage = 12;
    E.componentMask = Outputs[I].Mask;
    if (Outputs[I].Location >= 0) {
      // Both items are filled in, but layoutCount decides whether the second one counts. With
      // Component -1 it is 1, so the converted -1 is not part of the layout.
      E.layoutCount = Outputs[I].Component >= 0 ? 2 : 1;
      E.layouts = static_cast<GLSLLayoutItem *>(calloc(2, sizeof(GLSLLayoutItem)));
      E.layouts[0] = {1, {}, LQ_Location, uint32_t(Outputs[I].Location)};
      E.layouts[1] = {1, {}, LQ_Component, uint32_t(Outputs[I].Component)};
    }
    // Size 0 means no array; the messages then speak of array size 1.
    if (Outputs[I].ArraySize) {
      E.dimensionCount = 1;
      E.dimensions = static_cast<uint32_t *>(malloc(sizeof(uint32_t)));
      E.dimensions[0] = Outputs[I].ArraySize;
    }
  }
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  // The check returns true even for outputs that collide, so only the log tells whether something
  // was wrong.
  EXPECT_TRUE(CheckFragmentOutputs(&Log, uint32_t(Outputs.size()), Entries, MaxDrawBuffers));
  std::string Text;
  for (uint32_t I = 0; I < Log.stored && I < kInfoLogInlineMessages; ++I)
    Text += Log.messages[I].text.text;
  // This has to be read before the entries are freed. An output given without a location has no
  // layouts going in, so a layout found here was added by the check.
  if (SingleLocation && Entries[0].layoutCount) {
    *SingleLocation = Entries[0].layouts[0].set ? int(Entries[0].layouts[0].value) : -1;
  }
  InfoLogFree(&Log);
  for (size_t I = 0; I < Outputs.size(); ++I)
    FreeInterfaceEntryContents(&Entries[I]);
  free(Entries);
  return Text;
}

TEST(GLSLInterfaceRulesTest, FragmentOutputMessagesAreExact) {
  // Whether several outputs all need locations is the front end's verdict
  // (GLSL ES only): the table leaves an output without one unplaced.
  EXPECT_EQ(checkOutputs({{"a", 0, 0}, {"b", -1, 0}}, 8), "");
  EXPECT_EQ(checkOutputs({{"a", 0, 0}, {"b", 0, 0}}, 8),
            "ERROR: Fragment output b at location 0 with array size 1 has location collision.\n");
  // Locations 6 to 9 pass the limit of 8. The case of two arrays of four further down fills 0 to 7
  // exactly and is accepted.
  EXPECT_EQ(checkOutputs({{"a", 6, 4}}, 8),
            "ERROR: Fragment shader output a at location 6 with array size 4 uses locations "
            "greater than the MAX_DRAW_BUFFERS (8).\n");
  EXPECT_EQ(checkOutputs({{"a", 0, 2}, {"b", 1, 0}}, 8),
            "ERROR: Fragment output b at location 1 with array size 1 has location collision.\n");
  EXPECT_EQ(checkOutputs({{"a", 0, 4}, {"b", 4, 4}}, 8), "");
  // Outputs at disjoint components share a location; a component they
  // both take collides.
  EXPECT_EQ(checkOutputs({{"a", 1, 0, -1, 0x3}, {"b", 1, 0, 2, 0x3}}, 8), "");
  EXPECT_EQ(checkOutputs({{"a", 1, 0, 3, 0x1}, {"b", 1, 0, 0, 0x7}}, 8), "");
  EXPECT_EQ(checkOutputs({{"a", 1, 0, -1, 0x7}, {"b", 1, 0, 2, 0x3}}, 8),
            "ERROR: Fragment output b at location 1 with array size 1 has location collision.\n");
  // b has neither component nor mask, yet collides with a's single component 1: a zero mask stands
  // for the whole location.
  EXPECT_EQ(checkOutputs({{"a", 1, 0, 1, 0x1}, {"b", 1, 0}}, 8),
            "ERROR: Fragment output b at location 1 with array size 1 has location collision.\n");
  int Location = -1;
  EXPECT_EQ(checkOutputs({{"only", -1, 0}}, 8, &Location), "");
  EXPECT_EQ(Location, 0) << "a single output without a location gets 0";
  // Location plus size goes past the range of int32_t here. A sum that wrapped to a negative
  // number would look smaller than the limit and miss the error.
  EXPECT_EQ(checkOutputs({{"far", 2147483647, 2}}, 8),
            "ERROR: Fragment shader output far at location 2147483647 with array size 2 uses "
            "locations greater than the MAX_DRAW_BUFFERS (8).\n");
}

} // namespace
