// The layout entries a declaration gets: their arrangement by declaration
// kind, storage and type, defaults, later qualifiers overriding earlier
// ones, and the fragment-output and pixel-local-storage rules.
#include "glsl/frontend/sema/LayoutEntries.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pxc {
namespace {

// Raw type numbers that build() stores in typeSpecifier, so they must agree with the numbering
// ASTBuildLayoutEntries expects. They decide which entries come back: with id 9 written, a
// Sampler2D uniform yields 9 followed by an unset 7.
constexpr uint32_t Sampler2D = 41, Image2D = 86, Vec4 = 9, UVec4 = 17;

// Runs ASTBuildLayoutEntries on hand-made qualifier lists, without parsing any source. GoogleTest
// creates a new fixture for every test, but all builds inside one test share Context, so what one
// declaration records there can change the outcome of the next.
class LayoutEntriesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InfoLogInit(&Log);
    Context.log = &Log;
    Context.tokenStream = &Stream;
    Context.stage = 1;
    // These defaults surface in the expected entries: a uniform block with nothing written gets
    // {1, 1, 0} from the packing and {1, 6, 0} from the matrix order.
    Context.uniformPacking = Context.bufferPacking = 1;
    Context.uniformMatrixOrder = Context.bufferMatrixOrder = 6;
    Context.pixelLocalFormat = 42;
    Context.atomicOffsets = Offsets;
    Context.atomicBindingCount = 2;
  }
  void TearDown() override {
    ArenaFree(&Stream.arena);
    InfoLogFree(&Log);
  }

  // Builds the entries of one declaration; returns the log's messages.
  std::string build(uint32_t Kind, uint32_t Storage, uint32_t Type, const char *Name,
                    const std::vector<std::pair<uint32_t, int32_t>> &Written) {
    // Sized once before linking, because the nodes point at each other and growing the vector
    // would leave those pointers dangling.
    std::vector<LayoutListElement> Nodes(Written.size());
    // Links the pairs in the order written, which matters when an id repeats: {7, 3} then {7, 5}
    // must end as 5.
    for (size_t I = 0; I < Written.size(); ++I)
      Nodes[I] = {nullptr, Written[I].first, Written[I].second,
                  I + 1 < Written.size() ? &Nodes[I + 1] : nullptr};
    QualifiedType T = {};
    T.typeSpecifier = Type;
    T.storageQualifier = Storage;
    // An empty qualifier list is passed as a null head, since element 0 of an empty vector may not
    // be accessed.
    ASTBuildLayoutEntries(&Context, nullptr, Kind, Storage, Nodes.empty() ? nullptr : &Nodes[0], &T,
                          Name);
    // Copied into the fixture because T ends with this call while the tests inspect the entries
    // afterwards.
    Entries.assign(T.layoutEntries, T.layoutEntries + T.layoutEntryCount);
    std::string Text;
    for (uint32_t I = 0; I < Log.stored; ++I)
      Text += InfoLogGetMessage(&Log, I)->text.text;
    // Emptying the log here makes each call return only its own messages; initialising it again
    // keeps it usable for the next build and for TearDown.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    return Text;
  }

  GLSLInfoLog Log;
  TokenStream Stream = {};
  ParseContext Context = {};
  // Indexed by binding; its length must match the atomicBindingCount of 2 set in SetUp.
  int32_t Offsets[2] = {0, 0};
  std::vector<LayoutEntry> Entries;
};

// {set, id, value} of every entry, for comparison.
std::vector<std::vector<int64_t>> shape(const std::vector<LayoutEntry> &Entries) {
  std::vector<std::vector<int64_t>> Out;
  // The value of an unset entry is reported as 0 whatever it holds, so the tables fix only its id
  // and position.
  for (const LayoutEntry &E : Entries)
    Out.push_back({E.set, E.layoutId, E.set ? E.value : 0});
  return Out;
}

TEST_F(LayoutEntriesTest, ArrangementByKindStorageAndType) {
  const uint32_t Variable = LDK_Variable, Block = LDK_Block, Member = LDK_BlockMember;
  struct Case {
    uint32_t Kind, Storage, Type;
    const char *Name;
    std::vector<std::pair<uint32_t, int32_t>> Written;
    // Compared in order, so a row checks the position of each entry as well as its content.
    std::vector<std::vector<int64_t>> Expected;
  } Cases[] = {
      {Variable, GSQ_Uniform, Sampler2D, "s", {{9, 2}}, {{1, 9, 2}, {0, 7, 0}}},
      {Variable, GSQ_Uniform, Image2D, "i", {{48, 0}, {9, 1}}, {{1, 48, 0}, {1, 9, 1}, {0, 7, 0}}},
      {Variable, GSQ_Uniform, GTS_AtomicUint, "c", {{9, 1}}, {{1, 9, 1}, {0, 10, 0}}},
      {Variable, GSQ_Uniform, GTS_Float, "f", {{7, 3}, {7, 5}}, {{1, 7, 5}}},
      // A uniform block takes the defaults; a uniform block does not take
      // std430, a buffer block does.
      {Block, GSQ_Uniform, GTS_Struct, "B", {}, {{1, 1, 0}, {1, 6, 0}, {0, 11, 0}, {0, 9, 0}}},
      {Block,
       GSQ_Uniform,
       GTS_Struct,
       "B",
       {{4, 0}, {5, 0}, {9, 3}},
       {{1, 1, 0}, {1, 5, 0}, {0, 11, 0}, {1, 9, 3}}},
      {Block, GSQ_Buffer, GTS_Struct, "B", {{4, 0}}, {{1, 4, 0}, {1, 6, 0}, {0, 11, 0}, {0, 9, 0}}},
      // A member has no binding; a written one is not kept.
      {Member,
       GSQ_Uniform,
       GTS_Float,
       "m",
       {{9, 3}, {11, 16}},
       {{1, 1, 0}, {1, 6, 0}, {1, 11, 16}}},
      {Variable, GSQ_FragmentIn, Vec4, "gl_FragCoord", {{27, 0}}, {{1, 27, 0}, {0, 28, 0}}},
      {Variable, GSQ_FragmentIn, Vec4, "v", {{7, 2}}, {{1, 7, 2}}},
      {Variable, GSQ_Const, GTS_Float, "k", {{7, 2}}, {}},
      {Variable, GSQ_Subroutine, GTS_Float, "f", {{8, 1}}, {{1, 8, 1}}},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(build(C.Kind, C.Storage, C.Type, C.Name, C.Written), "") << C.Name;
    EXPECT_EQ(shape(Entries), C.Expected) << C.Name << " kind " << C.Kind;
  }
}

TEST_F(LayoutEntriesTest, GeometryOutputsTakeTheDefaultStream) {
  Context.stage = 3;
  // Differs from zero so that an inherited stream can be told from an unset one: "v" writes no id
  // 35 and still gets {1, 35, 2}.
  Context.defaultStream = 2;
  EXPECT_EQ(build(LDK_Variable, GSQ_VertexOut, Vec4, "v", {}), "");
  EXPECT_EQ(shape(Entries), (std::vector<std::vector<int64_t>>{{0, 7, 0}, {1, 35, 2}}));
  EXPECT_EQ(build(LDK_Variable, GSQ_VertexOut, Vec4, "w", {{35, 1}}), "");
  // Id 35 sits second, after the unset 7, and the written 1 replaces the default 2.
  EXPECT_EQ(Entries[1].value, 1);
}

TEST_F(LayoutEntriesTest, TypeOnlyAtomicCounterMovesTheDefaultOffset) {
  EXPECT_EQ(build(LDK_TypeOnly, GSQ_Uniform, GTS_AtomicUint, nullptr, {{9, 1}, {10, 8}}), "");
  EXPECT_TRUE(Entries.empty());
  // The value of id 9 picks the element and that of id 10 is stored in it: {9, 1}, {10, 8} puts 8
  // into Offsets[1].
  EXPECT_EQ(Offsets[1], 8);
  // Bindings outside the table, negative ones too, write nothing.
  build(LDK_TypeOnly, GSQ_Uniform, GTS_AtomicUint, nullptr, {{9, -1}, {10, 12}});
  // Binding 2 is the first one past the two-element table, so this covers the upper bound.
  build(LDK_TypeOnly, GSQ_Uniform, GTS_AtomicUint, nullptr, {{9, 2}, {10, 12}});
  EXPECT_EQ(Offsets[0], 0);
  // Still the 8 from the first build; a 12 here would mean that a rejected binding had been
  // written.
  EXPECT_EQ(Offsets[1], 8);
  // Without a table at all (no atomic counters) nothing is written.
  Context.atomicOffsets = nullptr;
  Context.atomicBindingCount = 0;
  EXPECT_EQ(build(LDK_TypeOnly, GSQ_Uniform, GTS_AtomicUint, nullptr, {{9, 0}, {10, 4}}), "");
}

TEST_F(LayoutEntriesTest, FragmentOutputsKeepOneFormatMode) {
  const uint32_t Rgba8 = 48, ImplementationDefined = 82, Yuv = 100;
  struct Case {
    uint32_t First, Second;
    const char *Message;
  } Cases[] = {
      {Rgba8, Rgba8, ""},
      {Rgba8, ImplementationDefined,
       "ERROR: if any fragment output is set to a format other than implementation_defined, all "
       "must be\n"},
      {ImplementationDefined, Rgba8,
       "ERROR: cannot set fragment output qualifier, existing output is implementation_defined\n"},
      {ImplementationDefined, Yuv, ""},
      {Yuv, ImplementationDefined, ""},
  };
  for (const Case &C : Cases) {
    // Both flags outlive a build, so without this reset the mode chosen in one row would decide
    // the next row's first output.
    Context.fragmentOutputSeen = Context.fragmentOutputsExplicit = 0;
    // The implementation-defined mode is expressed by writing no format at all, so {Rgba8,
    // ImplementationDefined} builds "a" with {{48, 0}} and "b" with an empty list.
    auto Written = [](uint32_t F) {
      return F == ImplementationDefined ? std::vector<std::pair<uint32_t, int32_t>>{}
                                        : std::vector<std::pair<uint32_t, int32_t>>{{F, 0}};
    };
    EXPECT_EQ(build(LDK_Variable, GSQ_FragmentOut, Vec4, "a", Written(C.First)), "");
    EXPECT_EQ(build(LDK_Variable, GSQ_FragmentOut, Vec4, "b", Written(C.Second)), C.Message)
        << C.First << " then " << C.Second;
    // Holds for the conflicting rows too: a reported mismatch does not stop the entries from being
    // built.
    EXPECT_EQ(Entries.size(), 3u);
  }
}

TEST_F(LayoutEntriesTest, PixelLocalStorageFormats) {
  const uint32_t PixelLocal = 4, Rgba8 = 48, Rgba8ui = 41;
  EXPECT_EQ(build(LDK_BlockMember, PixelLocal, Vec4, "m", {{Rgba8, 0}}), "");
  EXPECT_EQ(shape(Entries), (std::vector<std::vector<int64_t>>{{1, Rgba8, 0}}));
  // With no format written, the default pixelLocalFormat of 42 from SetUp applies, and it does not
  // fit a UVec4.
  EXPECT_EQ(build(LDK_BlockMember, PixelLocal, UVec4, "m", {}),
            "ERROR: Pixel Local Storage type/layout-qualifier mismatch.\n"); // r32ui is a uint
  EXPECT_EQ(build(LDK_BlockMember, PixelLocal, UVec4, "m", {{Rgba8ui, 0}}), "");
  // Set by the member builds above; the fragment output below is refused because of it.
  EXPECT_TRUE(Context.pixelLocalStorageDeclared);

  // With the second extension, implementation-defined outputs leave no room.
  ExtensionSetAdd(Context.enabledExtensions, EXT_EXT_shader_pixel_local_storage2);
  EXPECT_EQ(build(LDK_Variable, GSQ_FragmentOut, Vec4, "o", {}),
            "ERROR: cannot set fragment output qualifier to implementation_defined as pixel local "
            "storage variables are present\n");
  // Cleared by hand to test the opposite order, output first and storage second. The output "o"
  // stays recorded in Context even though its build reported an error, so the Vec4 member accepted
  // at the start of this test is now refused.
  Context.pixelLocalStorageDeclared = 0;
  EXPECT_EQ(build(LDK_BlockMember, PixelLocal, Vec4, "m", {{Rgba8, 0}}),
            "ERROR: Fragment output has implementation_defined storage, leaving no space for pixel "
            "local storage\n");
}

} // namespace
} // namespace pxc
