// The registry's name patterns against POSIX regexec (llvm::Regex, which the
// registry used to compile at load): the same answer for every pattern of
// the registry over every name the registry knows and a list of real
// built-in identifiers, and for a table of expressions of the subset.
#include "builtins/core/BuiltinNamePattern.h"
#include "builtins/core/BuiltinHandlerRegistry.h"

#include "llvm/Support/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Identifiers as the lowering pass takes them out of mangled names.
const char *const RealIdentifiers[] = {
    "vstore_half4_rtz",
    "vstorea_half2_rte",
    "vstore_half16_rtn",
    "vstore_half_rtp",
    "vstore_halfx",
    "vstore3",
    "vstore16",
    "vstore_burst",
    "vstore_burst_global",
    "vload_burst16",
    "vloada_half8",
    "vload_half3",
    "vload16",
    "vload",
    "atom_add",
    "atomic_add",
    "atomic_fetch_add_explicit",
    "atomic_cmpxchg",
    "atom_cmpxchg",
    "atomic_compare_exchange_strong",
    "atomic_xchg",
    "atomic_xor",
    "atomic_work_item_fence",
    "atomic_init",
    "atomic_load",
    "atomic_store",
    "__my_atomic_add_helper",
    "as_uchar4",
    "as_char",
    "as_ushort16",
    "as_int",
    "as_uint3",
    "as_long8",
    "as_ulong",
    "as_float4",
    "as_double2",
    "as_half",
    "bas_int4",
    "__write_pipe_2",
    "__write_pipe_4_bl",
    "__read_pipe_2",
    "__read_pipe_4_bl",
    "__reserve_read_pipe",
    "__commit_write_pipe",
    "__work_group_reserve_write_pipe",
    "__work_group_commit_read_pipe",
    "__sub_group_reserve_read_pipe",
    "__get_pipe_max_packets_ro",
    "__get_pipe_num_packets_wo",
    "is_valid_reserve_id",
    "get_sub_group_eq_mask",
    "get_sub_group_gt_mask",
    "get_sub_group_mask",
    "get_sub_group_size",
    "sub_group_reduce_add",
    "sub_group_non_uniform_reduce_logical_xor",
    "sub_group_clustered_reduce_max",
    "sub_group_non_uniform_clustered_scan_inclusive_max",
    "sub_group_scan_exclusive_min",
    "sub_group_any",
    "sub_group_all",
    "sub_group_broadcast",
    "sub_group_ballot",
    "sub_group_shuffle",
    "sub_group_barrier",
    "VEM::subgroup_reduce_add",
    "VEM::subgroupclustered_any",
    "VEM::subgroup_clustered_scan_max",
    "VEM::subgroupAll",
    "VEM::subgroup_elect",
    "VEM::AddSat",
    "texture",
    "l:texture",
    "textureLod",
    "l:textureGradOffset",
    "texelFetch",
    "l:texelFetch",
    "texelFetchOffset",
    "l:l:texelFetch",
    "xtexelFetch",
    "sparseTexelsResident",
    "sparseTexelFetchOffset",
    "l:sparseTexelFetch",
    "sparseTextureGatherOffsetARB",
    "sparseTextureGatherOffsets",
    "sparseTextureGradOffsetClamp",
    "sparseTextureLodOffset",
    "sparseTextureClampARB",
    "imageLoad",
    "l:imageLoadCoherentVolatile",
    "imageStore",
    "imageAtomicAdd",
    "imageAtomicCompSwap",
    "l:imageSize",
    "sparseImageLoad",
    "sparseImageLoadARB",
    "sqrt",
    "l:sqrt",
    "native_sqrt",
    "half_sqrt",
    "isnan",
    "smoothstep",
    "transpose",
    "l:transpose",
    "matrixCompMult",
    "",
    "l:",
    "_",
    "0",
    "vstore_half[0-9]",
    "^as_int",
    "a.b",
};

// Every name a pattern could be tried on: the real identifiers, each entry
// of the registry (a pattern's own text included), and variations of each.
std::vector<std::string> identifiers() {
  // The fixed list contains awkward entries on purpose: the empty string, "l:" alone, and texts
  // with characters that are special in an expression.
  std::vector<std::string> Out(std::begin(RealIdentifiers), std::end(RealIdentifiers));
  // A pattern entry's name has one leading character that is not part of the expression, so
  // drop_front() removes it here and in the registry test below.
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : getBuiltinHandlerRegistry().groups())
    for (const BuiltinHandlerEntry &E : G->entries())
      Out.push_back(E.isPattern() ? E.name().drop_front().str() : E.name().str());
  // Taken before the loop, which appends to Out: testing against Out.size() instead would make
  // variants of variants and never end.
  const size_t Base = Out.size();
  for (size_t I = 0; I < Base; ++I) {
    // A copy and not a reference, since push_back may reallocate Out and leave a reference
    // dangling.
    const std::string Id = Out[I];
    // Nine variants per name, so Out ends up ten times as long as Base. "vload" gives, among
    // others, "xvload", "load", "vl" and "vloa", which miss or hit depending on a pattern's
    // anchors. The guard before substr(1) is needed because the call throws on an empty string.
    for (std::string Variant :
         {"l:" + Id, "x" + Id, Id + "x", Id + "_rte", "__" + Id, Id.empty() ? Id : Id.substr(1),
          Id.substr(0, Id.size() / 2), Id.substr(0, Id.size() ? Id.size() - 1 : 0), "l:l:" + Id})
      Out.push_back(Variant);
  }
  // Duplicates are left in, for example "l:sqrt" from the fixed list and again as a variant of
  // "sqrt". They cost time but do not change the outcome.
  return Out;
}

// Compiles Text both ways and compares the answers name by name. No expected result is written
// down anywhere: the answer of llvm::Regex is the expectation.
void expectSameMatches(StringRef Text, const std::vector<std::string> &Names) {
  const BuiltinNamePattern Ours(Text);
  Regex Theirs(Text, Regex::NoFlags);
  std::string Why;
  // Both sides must accept the expression first, since a rejected one matches nothing and could
  // agree on "no match" by accident. A failing ASSERT leaves only this helper, and the caller goes
  // on with its next pattern.
  ASSERT_TRUE(Ours.isValid(Why)) << Text.str() << ": " << Why;
  ASSERT_TRUE(Theirs.isValid()) << Text.str();
  for (const std::string &Name : Names)
    EXPECT_EQ(Ours.match(Name), Theirs.match(Name))
        << "/" << Text.str() << "/ on \"" << Name << "\"";
}

TEST(BuiltinNamePattern, EveryRegistryPatternMatchesAsRegexec) {
  const std::vector<std::string> Names = identifiers();
  // Counted so that the test cannot pass by finding no pattern to compare.
  size_t Patterns = 0;
  for (const std::unique_ptr<BuiltinHandlerGroup> &G : getBuiltinHandlerRegistry().groups())
    for (const BuiltinHandlerEntry &E : G->entries())
      if (E.isPattern()) {
        ++Patterns;
        expectSameMatches(E.name().drop_front(), Names);
      }
  // Pins the number of pattern entries over all groups. Adding or removing one in the registry
  // means changing it here.
  EXPECT_EQ(Patterns, 70u);
}

// Expressions of the subset, each with names that tell its parts apart.
TEST(BuiltinNamePattern, SubsetMatchesAsRegexec) {
  // Names are picked to separate readings of the same text. In "^a|b$" each anchor belongs to one
  // branch only, so "ax" and "xb" match while "xa" and "bx" do not. Without anchors a match may
  // lie anywhere, so "a.c" is found in "xa_cx".
  const struct {
    const char *Pattern;
    std::vector<std::string> Names;
  } Rows[] = {
      {"abc", {"abc", "xabcx", "ab", "abd", "", "aabc"}},
      {"^abc$", {"abc", "abcd", "xabc", ""}},
      {"a.c", {"abc", "a c", "ac", "xa_cx"}},
      {"a\\.c", {"a.c", "abc"}},
      {"a\\(b", {"a(b", "ab"}},
      {"[a-c]x", {"ax", "bx", "cx", "dx", "x", "Ax"}},
      {"[^a-c]x", {"ax", "dx", "x", "_x"}},
      {"x[]ab]y", {"x]y", "xay", "xcy", "xy"}},
      {"x[^]ab]y", {"x]y", "xcy", "xay"}},
      {"x[a-]y", {"xay", "x-y", "xby"}},
      {"ab*c", {"ac", "abc", "abbbc", "abd"}},
      {"ab+c", {"ac", "abc", "abbbc"}},
      {"ab?c", {"ac", "abc", "abbc"}},
      {"ab{2}c", {"abc", "abbc", "abbbc"}},
      {"ab{2,}c", {"abc", "abbc", "abbbbc"}},
      {"ab{1,2}c", {"ac", "abc", "abbc", "abbbc"}},
      {"^a.*z$", {"az", "abcz", "abcza", "za"}},
      {"(ab|cd)e", {"abe", "cde", "ade", "e", "xcdex"}},
      {"^(ab|c)?d", {"abd", "cd", "d", "xd", "ad"}},
      {"^x(a|b(c|d))?y$", {"xy", "xay", "xbcy", "xbdy", "xby", "xacy"}},
      {"a|b", {"a", "b", "c", ""}},
      {"^a|b$", {"ax", "xb", "xa", "bx"}},
      {"^(l:)?tex$", {"tex", "l:tex", "l:l:tex", "ltex"}},
      {"(x[ab]*)?y+", {"y", "xaby", "x", "xyy", "z"}},
      {"a$|^b", {"a", "ba", "ab", "cb"}},
  };
  for (const auto &Row : Rows)
    expectSameMatches(Row.Pattern, Row.Names);
}

// Outside the subset, or no expression at all: invalid, and no match.
TEST(BuiltinNamePattern, OutsideTheSubsetMatchesNothing) {
  // Some rows are malformed, such as an unclosed group, a reversed range "[z-a]" or reversed
  // bounds "{3,2}". Others are forms the subset leaves out: "(ab)*" and "(ab){2}" are refused,
  // although "?" after a group is accepted in the test above.
  const char *const Rows[] = {
      "",       "(unclosed", "a)",    "a|",          "|a",      "()",  "(a|)", "*a",
      "a**",    "a+?",       "(ab)*", "(ab)+",       "(ab){2}", "^*",  "a{",   "a{x}",
      "a{3,2}", "a{256}",    "[abc",  "[[:alpha:]]", "[z-a]",   "a\\", "\\d",  "{1}",
  };
  for (const char *Text : Rows) {
    const BuiltinNamePattern P(Text);
    // New and empty for each row, so text in it afterwards must come from this call of isValid().
    std::string Why;
    EXPECT_FALSE(P.isValid(Why)) << "/" << Text << "/";
    EXPECT_FALSE(Why.empty()) << "/" << Text << "/";
    // Trying the expression on its own text would expose a fallback to plain comparison, and
    // trying it on "a" would expose the use of a half-parsed expression such as "a|" or "a{".
    EXPECT_FALSE(P.match(Text)) << "/" << Text << "/";
    EXPECT_FALSE(P.match("a")) << "/" << Text << "/";
  }
}

} // namespace
