/*
 * Pins the built-in variable tables to literal expectations: entry counts, selected rows and the
 * order of the declaration map. The tests reach the tables through their accessors and lookup
 * functions and compare the results with small arrays of cases, so a change to a table row may
 * need a matching change here. A missing entry is expected as a null pointer, an end iterator or
 * an empty optional, and a case without an entry skips its field checks. The tests keep no state
 * of their own and can run in any order.
 */
#include "builtins/core/BuiltinVariableTables.h"

#include <gtest/gtest.h>

#include <string>

using namespace pxc;

namespace {

using ST = GLSLShaderType;

TEST(BuiltinVariableTables, Counts) {
  // 118 rows, five of which repeat a number.
  EXPECT_EQ(getBuiltinVariableNames().size(), 113u);
  // Declarations are keyed by number and stage, so a number declared for several stages counts
  // once for each of them, as 203 does.
  EXPECT_EQ(getBuiltinVariableAttributes().size(), 76u);
  EXPECT_EQ(getStageBuiltinInputMaps().size(), 6u);
  EXPECT_EQ(getBuiltinVariableIds().size(), 8u);

  const struct {
    ST Type;
    size_t Entries;
  } Stages[] = {{ST::Vertex, 15},  {ST::Fragment, 27},    {ST::Compute, 13},
                {ST::Geometry, 9}, {ST::TessControl, 15}, {ST::TessEvaluation, 9}};
  for (const auto &S : Stages) {
    const StageBuiltinIntrinsics *Table = getStageBuiltinIntrinsics(S.Type);
    // A fatal check, because the next line dereferences the table.
    ASSERT_NE(Table, nullptr) << static_cast<int>(S.Type);
    EXPECT_EQ(Table->size(), S.Entries) << static_cast<int>(S.Type);
    // Compares pointers, not contents: the map and the lookup function must hand out the same
    // table object for a stage.
    EXPECT_EQ(getStageBuiltinInputMaps().at(S.Type), Table);
  }
}

// Compares addresses, so an accessor that rebuilt its table on each call would fail even if the
// contents were equal.
TEST(BuiltinVariableTables, AccessorsReturnOneTable) {
  EXPECT_EQ(&getBuiltinVariableNames(), &getBuiltinVariableNames());
  EXPECT_EQ(&getBuiltinVariableAttributes(), &getBuiltinVariableAttributes());
  EXPECT_EQ(&getStageBuiltinInputMaps(), &getStageBuiltinInputMaps());
  EXPECT_EQ(&getBuiltinVariableIds(), &getBuiltinVariableIds());
}

TEST(BuiltinVariableTables, Names) {
  const struct {
    int32_t Number;
    const char *Name; // null: no entry
  } Cases[] = {
      {131, "gl_BoundingBox"}, // not the later "gl_BoundingBoxEXT"
      {1, "gl_Position"},
      {108, "gl_Position"},
      {112, "gl_InvocationID"},
      {128, "gl_InvocationID"},
      {115, "gl_in"},
      {185, "gl_ViewID_OVR"},
      {227, "gl_QZMDrawcallShadingRate"}, // the last row
      {188, nullptr},                     // declared, but never named
      {0, nullptr},
      {-1, nullptr},
      {123, nullptr}, // gl_Layer is known by name only
  };
  for (const auto &C : Cases) {
    const char *Name = lookupBuiltinVariableName(C.Number);
    // A null name in the case means that the lookup must return null too; the string comparison
    // below is only for numbers that have a name.
    if (!C.Name) {
      EXPECT_EQ(Name, nullptr) << C.Number;
      continue;
    }
    ASSERT_NE(Name, nullptr) << C.Number;
    EXPECT_STREQ(Name, C.Name) << C.Number;
  }
}

// The stage is part of the key and Any is a key value of its own, not a wildcard: number 1 is
// found for Vertex but not for Any. The same number may also differ by stage, as 203 does in its
// storage qualifier: 10, 14 and 15.
TEST(BuiltinVariableTables, Declarations) {
  const struct {
    int32_t Number;
    ST Type;
    bool Present;
    BuiltinDeclaration Expected;
  } Cases[] = {
      {1, ST::Vertex, true, {0, 9, 10, 3}},
      {1, ST::Any, false, {}},
      {170, ST::Any, true, {-1, 10, 7, 3}}, // array sized by the caller
      {175, ST::Any, true, {65, 10, 7, 3}},
      {125, ST::Any, true, {0, 10, 7, 0}}, // no precision
      {198, ST::Any, true, {0, 10, 11, 1}},
      {188, ST::Any, true, {0, 10, 7, 3}},
      {203, ST::Vertex, true, {0, 10, 10, 3}},
      {203, ST::Geometry, true, {0, 10, 14, 3}},
      {203, ST::TessControl, true, {0, 10, 15, 3}},
      {203, ST::Fragment, false, {}},
      {204, ST::TessEvaluation, true, {0, 10, 19, 3}},
      {86, ST::Geometry, true, {-1, 6, 10, 0}},
      {86, ST::TessEvaluation, true, {-1, 6, 10, 0}}, // the last stage before the clipper
      {182, ST::TessEvaluation, true, {0, 10, 7, 3}},
      {86, ST::TessControl, false, {}},
      // The user clip planes of gl_ClipVertex, written by the vertex and the
      // (compatibility) geometry and evaluation stages; never by a control
      // shader, which comes before another stage.
      {41, ST::Geometry, true, {-1, 9, 7, 0}},
      {41, ST::TessEvaluation, true, {-1, 9, 7, 0}},
      {41, ST::TessControl, false, {}},
      {227, ST::Fragment, true, {0, 10, 7, 0}},
      {4, ST::Any, false, {}},
  };
  for (const auto &C : Cases) {
    const BuiltinDeclaration *D = lookupBuiltinDeclaration(C.Number, C.Type);
    // The field checks below print no case of their own, so the trace adds number and stage to
    // their failure messages.
    SCOPED_TRACE(std::to_string(C.Number) + "/" + std::to_string(static_cast<int>(C.Type)));
    // Leaves the test on a mismatch, so a null pointer after this line means an entry that was
    // expected to be absent.
    ASSERT_EQ(D != nullptr, C.Present);
    if (!D)
      continue;
    EXPECT_EQ(D->arraySize, C.Expected.arraySize);
    EXPECT_EQ(D->typeSpecifier, C.Expected.typeSpecifier);
    EXPECT_EQ(D->storageQualifier, C.Expected.storageQualifier);
    EXPECT_EQ(D->precision, C.Expected.precision);
  }
}

// Keys sort by number first and by stage second. The walk from (203, Vertex) to (204, TessControl)
// also proves that no other key lies between them, so a new row for 203 or 204 can break it.
TEST(BuiltinVariableTables, DeclarationsOrderedByNumberThenStage) {
  const BuiltinDeclarationMap &Map = getBuiltinVariableAttributes();
  EXPECT_EQ(Map.begin()->first, BuiltinDeclarationKey(1, ST::Vertex));
  EXPECT_EQ(Map.rbegin()->first, BuiltinDeclarationKey(227, ST::Fragment));
  auto It = Map.find(BuiltinDeclarationKey(203, ST::Vertex));
  // Must be fatal, since the loop increments the iterator and may not start from the end.
  ASSERT_NE(It, Map.end());
  const BuiltinDeclarationKey Next[] = {{203, ST::Geometry},
                                        {203, ST::TessControl},
                                        {203, ST::TessEvaluation},
                                        {204, ST::TessControl}};
  // The increment comes before the comparison, so the first key checked is the one after (203,
  // Vertex).
  for (const BuiltinDeclarationKey &Key : Next)
    EXPECT_EQ((++It)->first, Key);
}

// The intrinsic and the private copy flag vary independently: fragment rows 106 and 199 both lack
// an intrinsic, but only 199 has the flag set.
TEST(BuiltinVariableTables, StageIntrinsics) {
  const struct {
    ST Type;
    uint32_t Number;
    bool Present;
    uint32_t IntrinsicId;
    uint8_t PrivateCopy;
  } Cases[] = {
      {ST::Compute, 120, true, 5, 0}, // gl_GlobalInvocationID: an ordinary variable
      {ST::Compute, 119, true, 3, 1},
      {ST::Compute, 206, true, 73, 1},
      {ST::Fragment, 106, true, NoBuiltinIntrinsic, 0},
      {ST::Fragment, 199, true, NoBuiltinIntrinsic, 1},
      {ST::Fragment, 4, true, 14, 1},
      {ST::Fragment, 206, false, 0, 0}, // gl_NumSubgroups: compute only
      {ST::Vertex, 146, true, 7, 1},
      {ST::Vertex, 4, false, 0, 0},
      {ST::Geometry, 112, true, 28, 1},
      {ST::TessControl, 128, true, NoBuiltinIntrinsic, 1},
      {ST::TessEvaluation, 132, true, 27, 1},
      {ST::TessEvaluation, 211, true, 79, 1}, // the sub-group rows are in every stage
      {ST::Vertex, 208, true, 71, 1},
      {ST::Compute, 214, true, 77, 1},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(C.Type)) + "/" + std::to_string(C.Number));
    const StageBuiltinIntrinsics *Table = getStageBuiltinIntrinsics(C.Type);
    ASSERT_NE(Table, nullptr);
    auto It = Table->find(C.Number);
    // Fatal on a mismatch, so the iterator is dereferenced below only when the entry was both
    // expected and found.
    ASSERT_EQ(It != Table->end(), C.Present);
    if (!C.Present)
      continue;
    EXPECT_EQ(It->second.intrinsicId, C.IntrinsicId);
    EXPECT_EQ(It->second.privateCopy, C.PrivateCopy);
  }
  // Any and the raw stage value 6 have no table, and the lookup must answer null for them.
  EXPECT_EQ(getStageBuiltinIntrinsics(ST::Any), nullptr);
  EXPECT_EQ(getStageBuiltinIntrinsics(static_cast<ST>(6)), nullptr);
}

// The first eight cases name the whole table, whose size the Counts test fixes at 8. The match is
// exact: gl_layer with a small letter has no number.
TEST(BuiltinVariableTables, Ids) {
  const struct {
    const char *Name;
    std::optional<uint32_t> Number;
  } Cases[] = {
      {"gl_Layer", 123u},
      {"gl_ViewportIndex", 178u},
      {"gl_QZMCurAddrConsts", 218u},
      {"gl_QZMCurAddrPData", 219u},
      {"gl_QZMCurIterAddrPData", 220u},
      {"gl_QZMTessCtrlID", 215u},
      {"gl_QZMTessEvalID", 216u},
      {"gl_QZMPrimIDTmp", 217u},
      {"gl_Position", std::nullopt}, // numbered by the front end
      {"gl_layer", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(lookupBuiltinVariableId(C.Name), C.Number) << C.Name;
}

} // namespace
