/*
 * Checks which language versions are defaults or supported for each API number, how the extension
 * sets are initialised, how the fields of GLSLCompilerData are laid out, and how the cached
 * built-in table is torn down. The tests share nothing: each one declares its own variables and
 * hands them to the calls by pointer. Only the table test depends on an order of calls, since the
 * list must exist before a table is created in it and is freed after the last check that reads it.
 */
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace pxc;

namespace {

TEST(VersionTest, DefaultVersions) {
  uint32_t Version = 0;
  EXPECT_TRUE(GetDefaultLanguageVersion(0, &Version));
  EXPECT_EQ(Version, 110u);
  EXPECT_TRUE(GetDefaultLanguageVersion(1, &Version));
  EXPECT_EQ(Version, 100u);
  EXPECT_FALSE(GetDefaultLanguageVersion(2, &Version));
}

TEST(VersionTest, SupportedVersionsPerApiAndRange) {
  // A range of {0, 0} sets no bounds, so version 100 passes for API 0. The range {130, 400}
  // includes both of its ends: 130 and 400 pass, 120 and 410 do not.
  const uint32_t Open[2] = {0, 0};
  const uint32_t Bounded[2] = {130, 400};
  struct Row {
    uint32_t api;
    const uint32_t *range;
    uint32_t version;
    bool supported;
  } Rows[] = {
      {1, Open, 100, true},    {1, Open, 300, true},    {1, Open, 320, true},
      {1, Open, 330, false},   {0, Open, 430, true},    {0, Open, 100, true},
      {0, Open, 440, false},   {0, Open, 300, false},   {0, Bounded, 120, false},
      {0, Bounded, 130, true}, {0, Bounded, 400, true}, {0, Bounded, 410, false},
      {2, Open, 100, false},
  };
  for (const Row &Row : Rows)
    EXPECT_EQ(IsLanguageVersionSupported(Row.api, Row.range, Row.version), Row.supported)
        << Row.api << " " << Row.version;
}

TEST(VersionTest, ExtensionStateKnowsMoreVersionsThanSupported) {
  // Both sets start with all bits on, so a cleared bit afterwards proves that the call overwrote
  // them.
  GLSLExtensionSet Enabled{{~0ull, ~0ull}}, Used{{~0ull, ~0ull}};
  EXPECT_TRUE(InitExtensionState(0, 440, &Enabled, &Used));
  EXPECT_TRUE(ExtensionSetHas(Enabled, kAlwaysEnabledExtension));
  EXPECT_FALSE(ExtensionSetHas(Enabled, 0));
  EXPECT_EQ(Used.words[0] | Used.words[1], 0u);
  EXPECT_TRUE(InitExtensionState(1, 310, &Enabled, &Used));
  EXPECT_FALSE(InitExtensionState(1, 110, &Enabled, &Used));
  // A refused version must leave the set empty, without bits from the successful call before it.
  EXPECT_EQ(Enabled.words[0] | Enabled.words[1], 0u);
  EXPECT_FALSE(InitExtensionState(0, 460, &Enabled, &Used));
}

TEST(CompilerDataLayoutTest, DriverVisibleOffsets) {
  EXPECT_EQ(offsetof(GLSLCompilerData, builtInPrecisions) -
                offsetof(GLSLCompilerData, defaultPrecisions),
            9 * sizeof(uint32_t))
      << "the precision words start at the resource block's tenth word";
  EXPECT_EQ(sizeof(GLSLCompilerData{}.builtInLimits) / sizeof(int32_t), 100u);
  // The front end's fields follow the record order drivers are written
  // against: the override byte comes after the switched-off extensions.
  const size_t Order[] = {
      offsetof(GLSLCompilerData, initialised),
      offsetof(GLSLCompilerData, defaultPrecisions),
      offsetof(GLSLCompilerData, builtInPrecisions),
      offsetof(GLSLCompilerData, builtInLimits),
      offsetof(GLSLCompilerData, layout),
      offsetof(GLSLCompilerData, state),
      offsetof(GLSLCompilerData, deprecationVersion),
      offsetof(GLSLCompilerData, languageProfile),
      offsetof(GLSLCompilerData, compatibility),
      offsetof(GLSLCompilerData, desktopVersionRange),
      offsetof(GLSLCompilerData, disabledExtensions),
      offsetof(GLSLCompilerData, implicitConversionOverride),
      offsetof(GLSLCompilerData, backEndMessageCallback),
      offsetof(GLSLCompilerData, dumpCallback),
      offsetof(GLSLCompilerData, dumpUserData),
      offsetof(GLSLCompilerData, alternateMessageCallback),
      offsetof(GLSLCompilerData, alternateUserData),
      offsetof(GLSLCompilerData, optionFlags),
  };
  // Strictly increasing offsets still allow padding between fields. The number in a failure is the
  // later field of the pair, so 11 means implicitConversionOverride.
  for (size_t I = 1; I < sizeof(Order) / sizeof(Order[0]); ++I)
    EXPECT_LT(Order[I - 1], Order[I]) << "field " << I;
}

TEST(BuiltInTableTest, DestroyRemovesItFromTheList) {
  GLSLCompilerData Data{};
  GLSLCompilerState State{};
  Data.state = &State;
  State.tables = SymTabListCreate();
  State.builtInTable = SymTabCreate(State.tables, "Built-in state", 200, nullptr);
  ASSERT_NE(State.builtInTable, nullptr);
  EXPECT_EQ(DestroyBuiltInSymbolTable(&Data), 1u);
  EXPECT_EQ(State.builtInTable, nullptr);
  // The list's slot has to be cleared too, or the list would keep a pointer to a destroyed table.
  EXPECT_EQ(State.tables->tables[0], nullptr);
  EXPECT_EQ(DestroyBuiltInSymbolTable(&Data), 1u) << "nothing cached: no effect";
  // Here even the state pointer is null, and the call still reports 1.
  GLSLCompilerData Empty{};
  EXPECT_EQ(DestroyBuiltInSymbolTable(&Empty), 1u);
  SymTabListFree(State.tables);
}

} // namespace
