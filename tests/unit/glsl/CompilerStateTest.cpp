/*
 * Pins the version rules, the struct layout that drivers see and the teardown of the built-in
 * symbol table. An API number and a version go in, and the tests check the default version, the
 * support answer and the starting extension sets that come out. The layout test compares offsets
 * and sizes without running the compiler. The table test builds a list and a table by hand, hangs
 * them on a state and has the destroy call detach the table.
 */
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace pxc;

namespace {

TEST(VersionTest, DefaultVersions) {
  uint32_t version = 0;
  EXPECT_TRUE(GetDefaultLanguageVersion(0, &version));
  EXPECT_EQ(version, 110u);
  EXPECT_TRUE(GetDefaultLanguageVersion(1, &version));
  EXPECT_EQ(version, 100u);
  EXPECT_FALSE(GetDefaultLanguageVersion(2, &version));
}

TEST(VersionTest, SupportedVersionsPerApiAndRange) {
  // Two zeros mean no limit, so API 0 takes 430 with this pair. With {130, 400} both ends count as
  // inside: 130 and 400 pass, 120 and 410 fail.
  const uint32_t open[2] = {0, 0};
  const uint32_t bounded[2] = {130, 400};
  struct Row {
    uint32_t api;
    const uint32_t *range;
    uint32_t version;
    bool supported;
  } rows[] = {
      {1, open, 100, true},     {1, open, 300, true},     {1, open, 320, true},
      {1, open, 330, false},    {0, open, 430, true},     {0, open, 100, true},
      {0, open, 440, false},    {0, open, 300, false},    {0, bounded, 120, false},
      {0, bounded, 130, true},  {0, bounded, 400, true},  {0, bounded, 410, false},
      {2, open, 100, false},
  };
  for (const Row &row : rows)
    EXPECT_EQ(IsLanguageVersionSupported(row.api, row.range, row.version), row.supported)
        << row.api << " " << row.version;
}

TEST(VersionTest, ExtensionStateKnowsMoreVersionsThanSupported) {
  // The sets start with their bits on, so zero words afterwards prove that the call cleared them.
  // 440 is accepted here for API 0 although the support check above refuses it, and a refused 110
  // for API 1 still empties the enabled set.
  GLSLExtensionSet enabled{{~0ull, ~0ull}}, used{{~0ull, ~0ull}};
  EXPECT_TRUE(InitExtensionState(0, 440, &enabled, &used));
  EXPECT_TRUE(ExtensionSetHas(enabled, kAlwaysEnabledExtension));
  EXPECT_FALSE(ExtensionSetHas(enabled, 0));
  EXPECT_EQ(used.words[0] | used.words[1], 0u);
  EXPECT_TRUE(InitExtensionState(1, 310, &enabled, &used));
  EXPECT_FALSE(InitExtensionState(1, 110, &enabled, &used));
  EXPECT_EQ(enabled.words[0] | enabled.words[1], 0u);
  EXPECT_FALSE(InitExtensionState(0, 460, &enabled, &used));
}

TEST(CompilerDataLayoutTest, DriverVisibleOffsets) {
  EXPECT_EQ(offsetof(GLSLCompilerData, builtInPrecisions) - offsetof(GLSLCompilerData, defaultPrecisions),
            9 * sizeof(uint32_t))
      << "the precision words start at the resource block's tenth word";
  EXPECT_EQ(sizeof(GLSLCompilerData{}.builtInLimits) / sizeof(int32_t), 100u);
  // The front end's fields follow the record order drivers are written
  // against: the override byte comes after the switched-off extensions.
  const size_t order[] = {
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
  // Neighbours are compared with a strict less-than, so 18 offsets give 17 checks and a swapped
  // pair fails at the later index.
  for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
    EXPECT_LT(order[i - 1], order[i]) << "field " << i;
}

TEST(BuiltInTableTest, DestroyRemovesItFromTheList) {
  GLSLCompilerData data{};
  GLSLCompilerState state{};
  data.state = &state;
  state.tables = SymTabListCreate();
  state.builtInTable = SymTabCreate(state.tables, "Built-in state", 200, nullptr);
  ASSERT_NE(state.builtInTable, nullptr);
  // Two references have to go: the state's cached pointer and slot 0 of the list. Either one left
  // behind would point at a destroyed table.
  EXPECT_EQ(DestroyBuiltInSymbolTable(&data), 1u);
  EXPECT_EQ(state.builtInTable, nullptr);
  EXPECT_EQ(state.tables->tables[0], nullptr);
  EXPECT_EQ(DestroyBuiltInSymbolTable(&data), 1u) << "nothing cached: no effect";
  GLSLCompilerData empty{};
  EXPECT_EQ(DestroyBuiltInSymbolTable(&empty), 1u);
  SymTabListFree(state.tables);
}

} // namespace
