// The built-in handler registry: its shape, where identifiers land in each
// list, and that every entry is reachable and every pattern compiles.
#include "builtins/core/BuiltinHandlerRegistry.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Pins down the handler registry: which entries sit in which group and list, which entry an
// identifier reaches first, and which entries share a handler. Most tests read the one registry
// returned here and leave it unchanged; the matching and literal tests build entries of their own
// with a null handler. LookupRows is common input: it states where identifiers land, shows that
// patterns can be reached, and seeds the comparison of the index with the entry-by-entry search.
// Counts and positions are exact, so adding, removing or moving an entry means updating the tables
// here as well.
const BuiltinHandlerRegistry &registry() { return getBuiltinHandlerRegistry(); }

// "Group[position]" of the first entry of Kind's list that matches
// Identifier, or "-" when none does.
std::string where(APIKind Kind, StringRef Identifier) {
  // This takes the entry-by-entry search, not the index; IndexAndLiteralsKeepFirstMatch ties the
  // two together.
  BuiltinHandlerMatch M = findBuiltinHandler(registry().list(Kind), Identifier);
  if (!M)
    return "-";
  // Position counts inside the group, not along the whole list, so moving an entry within its
  // group changes the expected text. str() has to be called in this same expression, because a
  // Twine refers to temporaries that end with it.
  return (M.Group->name() + "[" + Twine(M.Position) + "]").str();
}

// Finds an entry by its exact name, so a pattern is asked for by its full text with the leading
// slash. An unknown name records a failure and yields the group's first entry, since a reference
// has to be returned; what the caller then compares means nothing.
const BuiltinHandlerEntry &entry(StringRef Group, StringRef Name) {
  const BuiltinHandlerGroup *G = registry().findGroup(Group);
  EXPECT_TRUE(G) << Group.str();
  for (const BuiltinHandlerEntry &E : G->entries())
    if (E.name() == Name)
      return E;
  ADD_FAILURE() << Group.str() << " has no entry " << Name.str();
  return G->entries().front();
}

TEST(BuiltinHandlerRegistry, GroupsAndListsInTheirOrder) {
  // The order is part of the expectation, because the loop compares by index.
  const std::pair<const char *, size_t> Groups[] = {
      {"GraphicsTextureBuiltins", 54},  {"GraphicsImageBuiltins", 4},
      {"OpenCLRelationalBuiltins", 20}, {"GLSLRelationalBuiltins", 10},
      {"VulkanRelationalBuiltins", 4},  {"OpenCLPipeBuiltins", 17},
      {"GraphicsMatrixBuiltins", 14},   {"OpenCLIntegerBuiltins", 34},
      {"GraphicsIntegerBuiltins", 8},   {"OpenCLGeometricBuiltins", 12},
      {"GraphicsGeometricBuiltins", 5}, {"OpenCLMathBuiltins", 89},
      {"GraphicsMathBuiltins", 35},     {"OpenCLAsTypeBuiltins", 36},
      {"OpenCLAtomicBuiltins", 11},     {"GraphicsAtomicBuiltins", 14},
      {"OpenCLMemoryBuiltins", 12},     {"OpenCLCommonBuiltins", 52},
      {"GraphicsCommonBuiltins", 15},   {"VulkanSmoothstepBuiltins", 1},
      {"GLSLSubgroupBuiltins", 20},
  };
  ArrayRef<std::unique_ptr<BuiltinHandlerGroup>> Built = registry().groups();
  // Stops the test on a different count, since the loop below indexes both arrays with the same I.
  ASSERT_EQ(Built.size(), std::size(Groups));
  size_t Total = 0;
  for (size_t I = 0; I < Built.size(); ++I) {
    EXPECT_EQ(Built[I]->name(), Groups[I].first);
    EXPECT_EQ(Built[I]->size(), Groups[I].second) << Groups[I].first;
    Total += Built[I]->size();
  }
  // The group sizes are added up once each, however many lists a group serves.
  EXPECT_EQ(Total, 467u);

  struct ListRow {
    APIKind Kind;
    size_t Entries;
    std::vector<const char *> Groups;
  };
  // Order matters here because a lookup takes the first match in a list. GLSL and Vulkan share
  // eight groups with 149 entries; GLSL adds its subgroup and relational groups, 149 + 20 + 10 =
  // 179, and Vulkan its smoothstep and relational ones, 149 + 1 + 4 = 154. With OpenCL's 283 the
  // lists hold 616 entries, more than the 467 above, because the shared groups count in both.
  const ListRow Lists[] = {
      {API_OpenCL,
       283,
       {"OpenCLMathBuiltins", "OpenCLIntegerBuiltins", "OpenCLAsTypeBuiltins",
        "OpenCLGeometricBuiltins", "OpenCLMemoryBuiltins", "OpenCLAtomicBuiltins",
        "OpenCLRelationalBuiltins", "OpenCLCommonBuiltins", "OpenCLPipeBuiltins"}},
      {API_GLSL,
       179,
       {"GraphicsCommonBuiltins", "GraphicsIntegerBuiltins", "GraphicsGeometricBuiltins",
        "GraphicsAtomicBuiltins", "GLSLSubgroupBuiltins", "GLSLRelationalBuiltins",
        "GraphicsMathBuiltins", "GraphicsMatrixBuiltins", "GraphicsTextureBuiltins",
        "GraphicsImageBuiltins"}},
      {API_Vulkan,
       154,
       {"GraphicsCommonBuiltins", "GraphicsIntegerBuiltins", "GraphicsGeometricBuiltins",
        "GraphicsAtomicBuiltins", "VulkanSmoothstepBuiltins", "VulkanRelationalBuiltins",
        "GraphicsMathBuiltins", "GraphicsMatrixBuiltins", "GraphicsTextureBuiltins",
        "GraphicsImageBuiltins"}},
  };
  for (const ListRow &L : Lists) {
    BuiltinHandlerList List = registry().list(L.Kind);
    ASSERT_EQ(List.size(), L.Groups.size()) << L.Kind;
    size_t Entries = 0;
    for (size_t I = 0; I < List.size(); ++I) {
      EXPECT_EQ(List[I]->name(), L.Groups[I]) << L.Kind;
      Entries += List[I]->size();
    }
    EXPECT_EQ(Entries, L.Entries) << L.Kind;
  }
  EXPECT_TRUE(registry().list(API_None).empty());
  // A kind that has no list must give an empty one, just as API_None does, so callers can search
  // it and find nothing.
  EXPECT_TRUE(registry().list(static_cast<APIKind>(7)).empty());
}

TEST(BuiltinHandlerRegistry, EveryPatternCompiles) {
  size_t Patterns = 0;
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : registry().groups())
    for (const BuiltinHandlerEntry &E : G->entries()) {
      // Both sides are bools, so this fails in either direction: a slash on a plain entry, or a
      // pattern without one.
      EXPECT_EQ(E.isPattern(), E.name().startswith("/"));
      if (!E.isPattern()) {
        // Plain entries hold no expression, so pattern() may be used only after isPattern() has
        // said yes.
        EXPECT_EQ(E.pattern(), nullptr) << E.name().str();
        continue;
      }
      ++Patterns;
      // The next check dereferences the pointer, so a missing expression has to end the test here.
      ASSERT_TRUE(E.pattern()) << E.name().str();
      std::string Error;
      EXPECT_TRUE(E.pattern()->isValid(Error)) << E.name().str() << ": " << Error;
    }
  // The exact count also catches a pattern that lost its slash and so turned into a plain name,
  // which the checks in the loop would accept.
  EXPECT_EQ(Patterns, 70u);
}

// Where identifiers land, per list: the edge cases of the lookup order, one
// identifier for each pattern, and names that are no built-in.
struct LookupRow {
  // Expected is written the way where() prints it, "Group[position]", or "-" when nothing in the
  // list matches. Identifier is the bare name, not the mangled one.
  APIKind Kind;
  const char *Identifier;
  const char *Expected;
};

// Patterns are not tied to the end of an identifier, so the narrower one has to stand first:
// "as_uint2" lands in 18 and "as_uint" in 23. Plain names must match in full, which is why "sqrtf"
// finds nothing although "sqrt" has an entry. "x__write_pip" does match, as the star in
// "/__write_pipe*" covers just the e, which may be absent. "atomic_fetch_add" does not, because
// "/atomi?c?_add" wants "_add" right behind "atomic". A new pattern needs a row here, or
// NoEntryIsUnreachable fails.
const LookupRow LookupRows[] = {
    // OpenCL vector loads and stores: bursts first, half stores before the
    // generic store pattern.
    {API_OpenCL, "vstore_half4_rtz", "OpenCLMemoryBuiltins[2]"},
    {API_OpenCL, "vstorea_half2", "OpenCLMemoryBuiltins[2]"},
    {API_OpenCL, "vstore_half", "OpenCLMemoryBuiltins[2]"},
    {API_OpenCL, "vstore8", "OpenCLMemoryBuiltins[3]"},
    {API_OpenCL, "vstore_burst", "OpenCLMemoryBuiltins[0]"},
    {API_OpenCL, "vstore_burst_global", "OpenCLMemoryBuiltins[0]"},
    {API_OpenCL, "vload_burst", "OpenCLMemoryBuiltins[1]"},
    {API_OpenCL, "vload_burst16", "OpenCLMemoryBuiltins[1]"},
    {API_OpenCL, "vload4", "OpenCLMemoryBuiltins[4]"},
    {API_OpenCL, "vloada_half8", "OpenCLMemoryBuiltins[4]"},
    {API_OpenCL, "vload_half", "OpenCLMemoryBuiltins[4]"},
    {API_OpenCL, "async_work_group_strided_copy", "-"},
    // Unanchored atomic patterns: both families, anywhere in the name.
    {API_OpenCL, "atom_add", "OpenCLAtomicBuiltins[0]"},
    {API_OpenCL, "atomic_add", "OpenCLAtomicBuiltins[0]"},
    {API_OpenCL, "atomic_sub", "OpenCLAtomicBuiltins[1]"},
    {API_OpenCL, "atom_and", "OpenCLAtomicBuiltins[2]"},
    {API_OpenCL, "atomic_max", "OpenCLAtomicBuiltins[3]"},
    {API_OpenCL, "atom_min", "OpenCLAtomicBuiltins[4]"},
    {API_OpenCL, "atomic_or", "OpenCLAtomicBuiltins[5]"},
    {API_OpenCL, "atomic_xchg", "OpenCLAtomicBuiltins[6]"},
    {API_OpenCL, "atom_xor", "OpenCLAtomicBuiltins[7]"},
    {API_OpenCL, "atomic_dec", "OpenCLAtomicBuiltins[8]"},
    {API_OpenCL, "atomic_inc", "OpenCLAtomicBuiltins[9]"},
    {API_OpenCL, "atom_cmpxchg", "OpenCLAtomicBuiltins[10]"},
    {API_OpenCL, "__my_atomic_add_helper", "OpenCLAtomicBuiltins[0]"},
    {API_OpenCL, "atomic_fetch_add", "-"},
    // Reinterpretation: signed and unsigned forms share a pattern; half and
    // float have no unsigned form.
    {API_OpenCL, "as_uchar4", "OpenCLAsTypeBuiltins[2]"},
    {API_OpenCL, "as_char4", "OpenCLAsTypeBuiltins[2]"},
    {API_OpenCL, "as_char2", "OpenCLAsTypeBuiltins[0]"},
    {API_OpenCL, "as_uchar3", "OpenCLAsTypeBuiltins[1]"},
    {API_OpenCL, "as_char8", "OpenCLAsTypeBuiltins[3]"},
    {API_OpenCL, "as_uchar16", "OpenCLAsTypeBuiltins[4]"},
    {API_OpenCL, "as_char", "OpenCLAsTypeBuiltins[5]"},
    {API_OpenCL, "as_short2", "OpenCLAsTypeBuiltins[6]"},
    {API_OpenCL, "as_ushort3", "OpenCLAsTypeBuiltins[7]"},
    {API_OpenCL, "as_short4", "OpenCLAsTypeBuiltins[8]"},
    {API_OpenCL, "as_ushort8", "OpenCLAsTypeBuiltins[9]"},
    {API_OpenCL, "as_short16", "OpenCLAsTypeBuiltins[10]"},
    {API_OpenCL, "as_ushort", "OpenCLAsTypeBuiltins[11]"},
    {API_OpenCL, "as_half", "OpenCLAsTypeBuiltins[17]"},
    {API_OpenCL, "as_uhalf", "-"},
    {API_OpenCL, "as_uint2", "OpenCLAsTypeBuiltins[18]"},
    {API_OpenCL, "as_int3", "OpenCLAsTypeBuiltins[19]"},
    {API_OpenCL, "as_uint4", "OpenCLAsTypeBuiltins[20]"},
    {API_OpenCL, "as_int8", "OpenCLAsTypeBuiltins[21]"},
    {API_OpenCL, "as_int16", "OpenCLAsTypeBuiltins[22]"},
    {API_OpenCL, "as_uint", "OpenCLAsTypeBuiltins[23]"},
    {API_OpenCL, "as_ufloat", "-"},
    {API_OpenCL, "as_long2", "OpenCLAsTypeBuiltins[30]"},
    {API_OpenCL, "as_ulong3", "OpenCLAsTypeBuiltins[31]"},
    {API_OpenCL, "as_long4", "OpenCLAsTypeBuiltins[32]"},
    {API_OpenCL, "as_ulong8", "OpenCLAsTypeBuiltins[33]"},
    {API_OpenCL, "as_long16", "OpenCLAsTypeBuiltins[34]"},
    {API_OpenCL, "as_ulong", "OpenCLAsTypeBuiltins[35]"},
    // Pipes: the patterns are searched anywhere.
    {API_OpenCL, "__write_pipe_2", "OpenCLPipeBuiltins[0]"},
    {API_OpenCL, "x__write_pip", "OpenCLPipeBuiltins[0]"},
    {API_OpenCL, "__read_pipe_4", "OpenCLPipeBuiltins[1]"},
    {API_OpenCL, "__work_group_reserve_write_pipe", "OpenCLPipeBuiltins[4]"},
    {API_OpenCL, "__work_group_reserve_read_pipe", "OpenCLPipeBuiltins[5]"},
    {API_OpenCL, "__sub_group_reserve_write_pipe", "OpenCLPipeBuiltins[6]"},
    {API_OpenCL, "__sub_group_reserve_read_pipe", "OpenCLPipeBuiltins[7]"},
    {API_OpenCL, "__get_pipe_max_packets_ro", "OpenCLPipeBuiltins[8]"},
    {API_OpenCL, "__get_pipe_num_packets_wo", "OpenCLPipeBuiltins[9]"},
    {API_OpenCL, "is_valid_reserve_id", "OpenCLPipeBuiltins[10]"},
    // Sub-group masks and collective operations.
    {API_OpenCL, "get_sub_group_lt_mask", "OpenCLCommonBuiltins[20]"},
    {API_OpenCL, "get_sub_group_ne_mask", "-"},
    {API_OpenCL, "sub_group_reduce_add", "OpenCLCommonBuiltins[44]"},
    {API_OpenCL, "sub_group_non_uniform_clustered_scan_inclusive_max", "OpenCLCommonBuiltins[44]"},
    {API_OpenCL, "sub_group_broadcast", "OpenCLCommonBuiltins[44]"},
    {API_OpenCL, "sub_group_ballot", "OpenCLCommonBuiltins[39]"},
    // Relaxed-precision marks on plain names; names that are no built-in.
    {API_OpenCL, "l:sqrt", "OpenCLMathBuiltins[73]"},
    {API_OpenCL, "isnan", "OpenCLRelationalBuiltins[12]"},
    {API_OpenCL, "max", "OpenCLCommonBuiltins[25]"},
    {API_OpenCL, "fmax", "OpenCLMathBuiltins[42]"},
    {API_OpenCL, "my_helper", "-"},
    {API_OpenCL, "", "-"},
    {API_OpenCL, "sqrtf", "-"},
    {API_OpenCL, "transpose", "-"},

    // GLSL: "isnan" has no entry, "isinf" is the OpenCL handler's.
    {API_GLSL, "isnan", "-"},
    {API_GLSL, "isinf", "GLSLRelationalBuiltins[9]"},
    {API_GLSL, "not", "GLSLRelationalBuiltins[2]"},
    {API_GLSL, "l:textureLod", "GraphicsTextureBuiltins[38]"},
    {API_GLSL, "l:texelFetch", "GraphicsTextureBuiltins[24]"},
    {API_GLSL, "texelFetch", "GraphicsTextureBuiltins[24]"},
    {API_GLSL, "l:texelFetchOffset", "GraphicsTextureBuiltins[23]"},
    {API_GLSL, "sparseTexelsResident", "GraphicsTextureBuiltins[11]"},
    {API_GLSL, "sparseTexelFetchOffset", "GraphicsTextureBuiltins[12]"},
    {API_GLSL, "l:sparseTexelFetch", "GraphicsTextureBuiltins[13]"},
    {API_GLSL, "sparseTextureGatherOffsetARB", "GraphicsTextureBuiltins[14]"},
    {API_GLSL, "sparseTextureGather", "GraphicsTextureBuiltins[15]"},
    {API_GLSL, "sparseTextureGradOffset", "GraphicsTextureBuiltins[16]"},
    {API_GLSL, "l:sparseTextureGrad", "GraphicsTextureBuiltins[17]"},
    {API_GLSL, "sparseTextureLodOffset", "GraphicsTextureBuiltins[18]"},
    {API_GLSL, "sparseTextureLod", "GraphicsTextureBuiltins[19]"},
    {API_GLSL, "sparseTextureOffset", "GraphicsTextureBuiltins[20]"},
    {API_GLSL, "l:sparseTexture", "GraphicsTextureBuiltins[21]"},
    {API_GLSL, "textureGatherOffsets", "GraphicsTextureBuiltins[28]"},
    {API_GLSL, "textureGatherOffset", "GraphicsTextureBuiltins[29]"},
    {API_GLSL, "sparseTextureGradOffsetClamp", "GraphicsTextureBuiltins[16]"},
    {API_GLSL, "l:imageLoadCoherentVolatile", "GraphicsImageBuiltins[0]"},
    {API_GLSL, "texture", "GraphicsTextureBuiltins[53]"},
    {API_GLSL, "l:textureQueryLevels", "GraphicsTextureBuiltins[50]"},
    {API_GLSL, "noise3", "GraphicsCommonBuiltins[10]"},
    {API_GLSL, "xtexelFetch", "-"},
    {API_GLSL, "l:transpose", "GraphicsMatrixBuiltins[9]"},
    // The matrix and relational callees the GLSL road emits, relaxed too.
    {API_GLSL, "l:layoutStd430", "GraphicsMatrixBuiltins[0]"},
    {API_GLSL, "layoutStd140", "GraphicsMatrixBuiltins[1]"},
    {API_GLSL, "l:layoutPacked", "GraphicsMatrixBuiltins[2]"},
    {API_GLSL, "l:compareneq", "GraphicsMatrixBuiltins[3]"},
    {API_GLSL, "l:compare", "GraphicsMatrixBuiltins[4]"},
    {API_GLSL, "l:fmul", "GraphicsMatrixBuiltins[7]"},
    {API_GLSL, "matrixCompMult", "GraphicsMatrixBuiltins[13]"},
    {API_GLSL, "l:all", "GLSLRelationalBuiltins[1]"},
    {API_Vulkan, "l:fmul", "GraphicsMatrixBuiltins[7]"},
    {API_Vulkan, "l:all", "VulkanRelationalBuiltins[1]"},
    {API_GLSL, "l:imageLoad", "GraphicsImageBuiltins[0]"},
    {API_GLSL, "imageStore", "GraphicsImageBuiltins[1]"},
    {API_GLSL, "imageAtomicAdd", "GraphicsImageBuiltins[2]"},
    {API_GLSL, "sparseImageLoad", "GraphicsImageBuiltins[3]"},
    {API_GLSL, "smoothstep", "GLSLSubgroupBuiltins[0]"},
    {API_GLSL, "VEM::subgroup_reduce_add", "GLSLSubgroupBuiltins[8]"},
    {API_GLSL, "VEM::subgroup_clustered_scan_max", "GLSLSubgroupBuiltins[8]"},
    {API_GLSL, "VEM::subgroup_shuffle", "GLSLSubgroupBuiltins[12]"},
    {API_GLSL, "VEM::AddSat", "GraphicsIntegerBuiltins[1]"},
    {API_GLSL, "atomicCounterIncrement", "GraphicsAtomicBuiltins[11]"},
    {API_GLSL, "atomic_add", "-"},
    {API_GLSL, "get_global_id", "-"},

    // Vulkan: no "not" nor the vector relations; its own "isnan".
    {API_Vulkan, "not", "-"},
    {API_Vulkan, "greaterThan", "-"},
    {API_Vulkan, "lessThanEqual", "-"},
    {API_Vulkan, "isnan", "VulkanRelationalBuiltins[3]"},
    {API_Vulkan, "isinf", "VulkanRelationalBuiltins[2]"},
    {API_Vulkan, "any", "VulkanRelationalBuiltins[0]"},
    {API_Vulkan, "smoothstep", "VulkanSmoothstepBuiltins[0]"},
    {API_Vulkan, "VEM::subgroup_elect", "-"},
    {API_Vulkan, "l:textureLod", "GraphicsTextureBuiltins[38]"},
    {API_Vulkan, "l:imageLoad", "GraphicsImageBuiltins[0]"},
    // The translator's sampling names with a level-of-detail clamp.
    {API_Vulkan, "textureGradOffsetClamp", "GraphicsTextureBuiltins[31]"},
    {API_Vulkan, "textureGradClamp", "GraphicsTextureBuiltins[33]"},
    {API_Vulkan, "textureOffsetClamp", "GraphicsTextureBuiltins[40]"},
    {API_Vulkan, "textureClamp", "GraphicsTextureBuiltins[52]"},

    // No API, no list.
    {API_None, "sqrt", "-"},
};

TEST(BuiltinHandlerRegistry, WhereIdentifiersLand) {
  // The check does not stop at a failure, so one run shows all identifiers that moved.
  for (const LookupRow &R : LookupRows)
    EXPECT_EQ(where(R.Kind, R.Identifier), R.Expected)
        << "API " << R.Kind << ", \"" << R.Identifier << "\"";
}

// Every entry of a list is the first match for something: a plain entry
// for its own name (with and without "l:"), a pattern for the identifier of
// some row above (of any list: GLSL's rows serve Vulkan's patterns too).
TEST(BuiltinHandlerRegistry, NoEntryIsUnreachable) {
  for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan}) {
    // Entries are compared by address, which works because a match points into the registry's own
    // groups. The set starts empty for each list, since a pattern reached in one list may be
    // hidden behind another entry in the next.
    std::set<const BuiltinHandlerEntry *> Reached;
    // R.Kind is ignored on purpose: every row is tried against the list at hand.
    for (const LookupRow &R : LookupRows)
      if (BuiltinHandlerMatch M = findBuiltinHandler(registry().list(Kind), R.Identifier))
        Reached.insert(M.Entry);
    for (const BuiltinHandlerGroup *G : registry().list(Kind))
      for (const BuiltinHandlerEntry &E : G->entries()) {
        if (E.isPattern()) {
          // A failure here means either that no row fits the pattern or that an entry ahead of it
          // takes all the identifiers that do.
          EXPECT_TRUE(Reached.count(&E))
              << "API " << Kind << ": no row reaches " << G->name().str() << " " << E.name().str();
          continue;
        }
        // Both spellings have to reach this very entry. A pattern placed ahead might take the
        // plain name but not the marked one, or the other way round, depending on whether it
        // allows for "l:".
        for (std::string Identifier : {E.name().str(), "l:" + E.name().str()}) {
          BuiltinHandlerMatch M = findBuiltinHandler(registry().list(Kind), Identifier);
          // The address is compared, not the name, so a namesake in an earlier group of the list
          // counts as a failure too.
          EXPECT_EQ(M.Entry, &E) << "API " << Kind << ": " << Identifier << " lands in "
                                 << (M ? M.Group->name().str() : "nothing");
        }
      }
  }
}

TEST(BuiltinHandlerRegistry, EachPlainNameOnceInAList) {
  for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan}) {
    // A new map for each list: the same name may stand in several lists, as "smoothstep" does, but
    // a second one in the same list would be hidden by the first.
    StringMap<std::string> Seen;
    for (const BuiltinHandlerGroup *G : registry().list(Kind))
      for (const BuiltinHandlerEntry &E : G->entries())
        if (!E.isPattern()) {
          // try_emplace leaves an existing value alone, so on a duplicate Inserted.first still
          // holds the group seen first and the message can name both.
          auto Inserted = Seen.try_emplace(E.name(), G->name().str());
          EXPECT_TRUE(Inserted.second) << "API " << Kind << ": " << E.name().str() << " in "
                                       << Inserted.first->second << " and " << G->name().str();
        }
  }
}

// Which entries share a handler, across groups and inside one; and
// namesakes that do not.
TEST(BuiltinHandlerRegistry, SharedHandlers) {
  struct Row {
    const char *GroupA, *NameA, *GroupB, *NameB;
    // Whether the two entries must have equal handlers. False is a demand as well: it catches
    // namesakes merged by mistake.
    bool Same;
  };
  // Names need not agree for a handler to be shared: OpenCL's "native_exp" has the handler of the
  // graphics "exp", while "fma" has a different one in each math group. Patterns are given with
  // their full text, so editing an expression in the registry means editing it here too.
  const Row Rows[] = {
      {"OpenCLMathBuiltins", "asin", "GraphicsMathBuiltins", "asin", true},
      {"OpenCLMathBuiltins", "native_exp", "GraphicsMathBuiltins", "exp", true},
      {"OpenCLMathBuiltins", "fmod", "GraphicsMathBuiltins", "rem", true},
      {"OpenCLMathBuiltins", "half_log", "GraphicsMathBuiltins", "log", true},
      {"OpenCLMathBuiltins", "fma", "OpenCLMathBuiltins", "mad", true},
      {"OpenCLMathBuiltins", "fma", "GraphicsMathBuiltins", "fma", false},
      {"OpenCLMathBuiltins", "atan", "GraphicsMathBuiltins", "atan", false},
      {"OpenCLIntegerBuiltins", "add_sat", "OpenCLIntegerBuiltins", "VEM::AddSat", true},
      {"OpenCLIntegerBuiltins", "add_sat", "GraphicsIntegerBuiltins", "VEM::AddSat", true},
      {"OpenCLIntegerBuiltins", "VEM::UDot", "OpenCLIntegerBuiltins", "dot_4x8packed_uu_uint",
       true},
      {"OpenCLIntegerBuiltins", "VEM::SUDotAccSat", "GraphicsIntegerBuiltins", "VEM::SUDotAccSat",
       true},
      {"OpenCLCommonBuiltins", "get_sub_group_local_id", "GLSLSubgroupBuiltins",
       "get_sub_group_local_id", true},
      {"OpenCLCommonBuiltins", "clamp", "GraphicsCommonBuiltins", "clamp", true},
      {"OpenCLCommonBuiltins", "degrees", "GraphicsCommonBuiltins", "degrees", true},
      {"OpenCLCommonBuiltins", "max", "GraphicsCommonBuiltins", "max", true},
      {"OpenCLCommonBuiltins", "min", "GraphicsCommonBuiltins", "min", true},
      {"OpenCLCommonBuiltins", "radians", "GraphicsCommonBuiltins", "radians", true},
      {"OpenCLCommonBuiltins", "sign", "GraphicsCommonBuiltins", "sign", true},
      {"OpenCLCommonBuiltins", "step", "GraphicsCommonBuiltins", "step", true},
      {"OpenCLCommonBuiltins", "smoothstep", "VulkanSmoothstepBuiltins", "smoothstep", true},
      {"OpenCLCommonBuiltins", "sub_group_ballot_bit_extract", "GLSLSubgroupBuiltins",
       "VEM::subgroup_ballot_bitextract", true},
      {"OpenCLCommonBuiltins", "sub_group_shuffle_down", "GLSLSubgroupBuiltins",
       "VEM::subgroup_shuffle_xor", true},
      {"OpenCLCommonBuiltins",
       "/^sub_group_(non_uniform_)?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)",
       "GLSLSubgroupBuiltins",
       "/^VEM::subgroup_?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)", true},
      {"OpenCLCommonBuiltins", "sub_group_rotate", "OpenCLCommonBuiltins",
       "sub_group_clustered_rotate", true},
      {"OpenCLGeometricBuiltins", "dot", "GraphicsGeometricBuiltins", "dot", true},
      {"GraphicsGeometricBuiltins", "length", "GraphicsGeometricBuiltins", "length_native", true},
      {"OpenCLAtomicBuiltins", "/atomi?c?_add", "GraphicsAtomicBuiltins", "atomicAdd", true},
      {"OpenCLAtomicBuiltins", "/atomi?c?_inc", "GraphicsAtomicBuiltins", "atomicCounterIncrement",
       true},
      {"OpenCLAtomicBuiltins", "/atomi?c?_cmpxchg", "GraphicsAtomicBuiltins", "atomicCompSwap",
       true},
      {"OpenCLRelationalBuiltins", "isinf", "GLSLRelationalBuiltins", "isinf", true},
      {"GLSLRelationalBuiltins", "any", "VulkanRelationalBuiltins", "any", true},
      {"GraphicsTextureBuiltins", "/^(l:)?sparseTexture", "GraphicsTextureBuiltins", "texture",
       true},
      {"GraphicsTextureBuiltins", "/^(l:)?sparseTexelFetch", "GraphicsTextureBuiltins",
       "/^(l:)?texelFetch", true},
      {"GraphicsImageBuiltins", "/^(l:)?imageLoad", "GraphicsImageBuiltins",
       "/^(l:)?sparseImageLoad", true},
      {"GraphicsMatrixBuiltins", "layoutStd430", "GraphicsMatrixBuiltins", "layoutPacked", true},
      {"OpenCLPipeBuiltins", "__work_group_commit_write_pipe", "OpenCLPipeBuiltins",
       "__commit_read_pipe", true},
      {"OpenCLAsTypeBuiltins", "/^as_(u)?char2", "OpenCLAsTypeBuiltins", "as_float", true},
      // Namesakes with handlers of their own.
      {"OpenCLCommonBuiltins", "mix", "GraphicsCommonBuiltins", "mix", false},
      {"OpenCLGeometricBuiltins", "cross", "GraphicsGeometricBuiltins", "cross", false},
      {"OpenCLGeometricBuiltins", "distance", "GraphicsGeometricBuiltins", "distance", false},
      {"OpenCLGeometricBuiltins", "length", "GraphicsGeometricBuiltins", "length", false},
      {"OpenCLRelationalBuiltins", "any", "GLSLRelationalBuiltins", "any", false},
      {"OpenCLRelationalBuiltins", "all", "GLSLRelationalBuiltins", "all", false},
      {"OpenCLRelationalBuiltins", "isnan", "VulkanRelationalBuiltins", "isnan", false},
      {"OpenCLRelationalBuiltins", "isinf", "VulkanRelationalBuiltins", "isinf", false},
      {"OpenCLCommonBuiltins", "smoothstep", "GLSLSubgroupBuiltins", "smoothstep", false},
      {"GraphicsMatrixBuiltins", "fadd", "GraphicsMatrixBuiltins", "fsub", false},
      {"GraphicsMatrixBuiltins", "compare", "GraphicsMatrixBuiltins", "compareneq", false},
      {"OpenCLCommonBuiltins", "get_num_sub_groups", "OpenCLCommonBuiltins",
       "get_enqueued_num_sub_groups", false},
  };
  // Handlers are compared by their identifiers, not by the functions behind them, so two handlers
  // with the same function would still count as different.
  for (const Row &R : Rows)
    EXPECT_EQ(entry(R.GroupA, R.NameA).handler() == entry(R.GroupB, R.NameB).handler(), R.Same)
        << R.GroupA << " " << R.NameA << " / " << R.GroupB << " " << R.NameB;
}

// One row of BuiltinHandlers.def per handler: each serves some entry, and
// an entry is pending exactly when its handler has no function.
TEST(BuiltinHandlerRegistry, HandlerRows) {
  ArrayRef<BuiltinHandlerInfo> Infos = getBuiltinHandlerInfos();
  // One counter per handler, indexed by the handler's numeric value.
  std::vector<unsigned> Uses(Infos.size());
  size_t Pending = 0;
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : registry().groups())
    for (const BuiltinHandlerEntry &E : G->entries()) {
      // This has to come before the counter is touched: a value beyond the table would write
      // outside Uses.
      ASSERT_LT(static_cast<unsigned>(E.handler()), Infos.size()) << E.name().str();
      ++Uses[static_cast<unsigned>(E.handler())];
      // The function an entry reports must be the one in its handler's row, so entries that share
      // a handler share its function.
      EXPECT_EQ(E.function(), getBuiltinHandlerInfo(E.handler()).Function) << E.name().str();
      // isPending() adds 1 for an entry whose handler has no function yet; the sum is expected to
      // be 0 at the end.
      Pending += E.isPending();
    }
  std::set<std::string> Names;
  for (size_t I = 0; I < Infos.size(); ++I) {
    // A handler that no entry refers to any more is reported by name, so taking out the last entry
    // that uses it means taking out its row as well.
    EXPECT_NE(Uses[I], 0u) << Infos[I].Name << " serves no entry";
    // insert() reports false in second when the name is already there, which is how duplicates
    // show up.
    EXPECT_TRUE(Names.insert(Infos[I].Name).second) << Infos[I].Name;
    StringRef Owner(Infos[I].Owner);
    // The closed set of owners catches a misspelt one. It is static, so it is built on the first
    // pass and used again for the other rows; a new family has to be added here.
    static const std::set<std::string> Families = {
        "integer",   "dot-product", "geometric",     "common",     "work-item", "barrier",
        "sub-group", "atomic",      "vector-memory", "async-copy", "texture",   "math"};
    EXPECT_TRUE(Families.count(Owner.str())) << Owner.str();
  }
  // 303 handlers serve 467 entries, so many of them serve several. The number changes with each
  // handler row added or removed.
  EXPECT_EQ(Infos.size(), 303u);
  // Every entry has its body.
  EXPECT_EQ(Pending, 0u);
}

TEST(BuiltinHandlerRegistry, PlainAndPatternMatching) {
  BuiltinHandlerEntry Plain({"transpose", nullptr});
  BuiltinHandlerEntry Pattern({"/^(l:)?tex", nullptr});
  // The bracket is left open on purpose: an expression that does not compile must still give an
  // entry that can be built and asked, and that matches nothing.
  BuiltinHandlerEntry Broken({"/(unclosed", nullptr});
  struct Row {
    // A reference to one of the three entries above, which outlive the rows.
    const BuiltinHandlerEntry &Entry;
    const char *Identifier;
    bool Matches;
  } Rows[] = {
      {Plain, "transpose", true},   {Plain, "l:transpose", true}, {Plain, "l:l:transpose", false},
      {Plain, "transposed", false}, {Plain, "transpos", false},   {Plain, "L:transpose", false},
      {Pattern, "texture", true},   {Pattern, "l:texture", true}, {Pattern, "l:l:texture", false},
      {Pattern, "my_tex", false},   {Broken, "(unclosed", false}, {Broken, "", false},
  };
  // A plain name allows for one "l:" in lower case and otherwise compares the whole text, so
  // "l:l:transpose" and "transposed" both fail. The pattern gets its optional mark from its own
  // "(l:)?". The Broken row with "(unclosed" shows that a faulty expression is not compared as
  // plain text instead.
  for (const Row &R : Rows)
    EXPECT_EQ(R.Entry.matches(R.Identifier), R.Matches) << R.Identifier;
  EXPECT_FALSE(Broken.pattern()->isValid());
}

// What a pattern's matches must hold, tested before the expression is.
TEST(BuiltinHandlerRegistry, LiteralsAheadOfThePattern) {
  using Anchor = BuiltinHandlerEntry::Anchor;
  struct Row {
    const char *Name;
    // Where a match has to begin: anywhere for None, at the first character for Start, and for
    // StartAfterRelaxedMark at the first character or just behind one "l:". Only the optional form
    // "^(l:)?" gives the last; "/^(l:)tex" counts as Start with an empty prefix.
    Anchor Anchoring;
    // Prefix is the literal text a match must begin with, Required a literal it must contain
    // somewhere. A character that may be absent does not count: in "/^vstore_burst*" the star lets
    // the t drop out, so both are "vstore_burs". In "/^as_(u)?char16" the group ends the prefix at
    // "as_", while the longer "char16" becomes the required text.
    const char *Prefix, *Required;
  } Rows[] = {
      {"/^vstore_burst*", Anchor::Start, "vstore_burs", "vstore_burs"},
      {"/^vstorea?_half[0-9]*(_rt[ezpn])?", Anchor::Start, "vstore", "vstore"},
      {"/^vloada?(_half)?[0-9]*", Anchor::Start, "vload", "vload"},
      {"/atomi?c?_cmpxchg", Anchor::None, "", "_cmpxchg"},
      {"/__write_pipe*", Anchor::None, "", "__write_pip"},
      {"/^(l:)?sparseTexelFetchOffset", Anchor::StartAfterRelaxedMark, "sparseTexelFetchOffset",
       "sparseTexelFetchOffset"},
      {"/^as_(u)?char16", Anchor::Start, "as_", "char16"},
      {"/^VEM::subgroup_?(clustered_)?(any|all)", Anchor::Start, "VEM::subgroup", "VEM::subgroup"},
      {"/^get_sub_group_(eq|ge)_mask", Anchor::Start, "get_sub_group_", "get_sub_group_"},
      {"/a{2,3}bc", Anchor::None, "", "bc"},
      {"/x[]ab]yz", Anchor::None, "", "yz"},
      {"/x[^]ab]yz", Anchor::None, "", "yz"},
      {"/tex|img", Anchor::None, "", ""},
      {"/te\\.x", Anchor::None, "", ""},
      {"/x[[:alpha:]]long", Anchor::None, "", ""},
      {"/(tex)", Anchor::None, "", ""},
      {"/^(l:)tex", Anchor::Start, "", "tex"},
      {"/*x", Anchor::None, "", "x"},
      {"/x*", Anchor::None, "", ""},
      {"/a.c", Anchor::None, "", "a"},
      {"/", Anchor::None, "", ""},
  };
  // The longest literal run is required, and the first one on a tie: "/atomi?c?_cmpxchg" gives
  // "_cmpxchg" over "atom", and "/a.c" gives "a". A "]" that comes first in a bracket belongs to
  // the set, so "/x[]ab]yz" closes at the second one and leaves "yz". Alternatives, escapes and
  // character classes give an empty text, as does a literal inside a group: too little is
  // harmless, while a text that some match lacks would turn that match down.
  for (const Row &R : Rows) {
    BuiltinHandlerEntry E({R.Name, nullptr});
    EXPECT_EQ(E.anchor(), R.Anchoring) << R.Name;
    EXPECT_EQ(E.prefix(), R.Prefix) << R.Name;
    EXPECT_EQ(E.requiredText(), R.Required) << R.Name;
  }
  // May is false when the literals alone rule an identifier out. For "/^as_(u)?int4", "as_uint"
  // has the prefix but lacks "int4", and "bas_int4" has "int4" but the wrong beginning. For
  // "/atomi?c?_add" the runs "atom" and "_add" are equally long, so the first is required and
  // "my_add" is turned down.
  struct MayRow {
    const char *Name, *Identifier;
    bool May;
  } MayRows[] = {
      {"/^(l:)?texelFetch", "texelFetch", true},   {"/^(l:)?texelFetch", "l:texelFetch", true},
      {"/^(l:)?texelFetch", "xtexelFetch", false}, {"/^(l:)?texelFetch", "l:l:texelFetch", false},
      {"/^as_(u)?int4", "as_uint4", true},         {"/^as_(u)?int4", "as_uint", false},
      {"/^as_(u)?int4", "bas_int4", false},        {"/atomi?c?_add", "x_atomic_add", true},
      {"/atomi?c?_add", "my_add", false},
  };
  for (const MayRow &R : MayRows) {
    BuiltinHandlerEntry E({R.Name, nullptr});
    // True does not promise a match; it says that the expression still has to be tried.
    EXPECT_EQ(E.mayMatch(R.Identifier), R.May) << R.Name << " " << R.Identifier;
  }
}

// The literal test never turns down what the expression takes, and the
// index gives the answer of the entry-by-entry search, for every row, every
// plain name with and without "l:", and variations of each.
TEST(BuiltinHandlerRegistry, IndexAndLiteralsKeepFirstMatch) {
  std::vector<std::string> Identifiers;
  for (const LookupRow &R : LookupRows)
    Identifiers.push_back(R.Identifier);
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : registry().groups())
    for (const BuiltinHandlerEntry &E : G->entries())
      Identifiers.push_back(E.isPattern() ? E.name().drop_front().str() : E.name().str());
  // The size is fixed before the loop, which appends to the same vector and would otherwise go on
  // over its own variants without end.
  const size_t Base = Identifiers.size();
  for (size_t I = 0; I < Base; ++I) {
    // This must be a copy: push_back below may move the vector's storage, and a reference into it
    // would dangle.
    const std::string Id = Identifiers[I];
    // Seven variants for each identifier. They add one or two marks, put text before or behind,
    // and cut the name: "sqrt" also gives "qrt" and "sq". The empty identifier is handled apart
    // because substr(1) on an empty string throws.
    for (std::string Variant :
         {"l:" + Id, "x" + Id, Id + "x", "__" + Id, Id.empty() ? Id : Id.substr(1),
          Id.substr(0, Id.size() / 2), "l:l:" + Id})
      Identifiers.push_back(Variant);
  }
  // The check runs one way. A literal test that lets a non-match through costs time, but one that
  // turns a match down would change which entry is found.
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : registry().groups())
    for (const BuiltinHandlerEntry &E : G->entries())
      if (E.isPattern())
        for (const std::string &Id : Identifiers)
          if (E.pattern()->match(Id)) {
            EXPECT_TRUE(E.mayMatch(Id)) << E.name().str() << " turns down " << Id;
          }
  for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan})
    for (const std::string &Id : Identifiers) {
      // The entry-by-entry search sets the standard, and the index must agree with it, also where
      // neither finds anything.
      BuiltinHandlerMatch Linear = findBuiltinHandler(registry().list(Kind), Id);
      BuiltinHandlerMatch Indexed = registry().tables().find(Kind, Id);
      // Group and Position are compared besides the entry because where() and its expected texts
      // are built from those two.
      EXPECT_EQ(Linear.Entry, Indexed.Entry) << "API " << Kind << ": " << Id;
      EXPECT_EQ(Linear.Group, Indexed.Group) << "API " << Kind << ": " << Id;
      EXPECT_EQ(Linear.Position, Indexed.Position) << "API " << Kind << ": " << Id;
    }
  EXPECT_FALSE(registry().tables().find(API_None, "sqrt"));
}

TEST(BuiltinHandlerRegistry, PrintsListsGroupsAndEntries) {
  std::string Text;
  // The stream writes into Text, and Out refers to that same storage, so Text has to live until
  // the last check and nothing may be printed after Out is taken.
  raw_string_ostream OS(Text);
  registry().print(OS);
  StringRef Out(OS.str());
  // The header figures repeat those of GroupsAndListsInTheirOrder, so a change in the number of
  // entries has to be made in both tests.
  EXPECT_TRUE(Out.startswith("list OpenCL (API kind 1): 9 groups, 283 entries\n"));
  EXPECT_TRUE(Out.contains("list Vulkan (API kind 3): 10 groups, 154 entries\n"));
  EXPECT_TRUE(
      Out.contains("group OpenCLMemoryBuiltins: 12 entries\n"
                   "  0 \"/^vstore_burst*\" -> CL_vstore_burst, bound, owner vector-memory\n"));
  // The graphics integer group has this name at position 1, so a line with 3 must come from
  // another group.
  EXPECT_TRUE(Out.contains("  3 \"VEM::AddSat\" -> CL_add_sat, bound, owner integer\n"));
  // Counts the indented lines: 467 entries, each printed once under its group, and the groups
  // named under each list, 9 + 10 + 10 = 29, which makes 496. Printing the entries again under
  // each list would raise the count.
  EXPECT_EQ(Out.count("\n  "), 467u + 9 + 10 + 10);
}

} // namespace
