// Not a test: scripts/bench-builtin-lookup.sh runs it. Times the search of a
// list for every name the list holds (one identifier per plain entry, a few
// per pattern) and for names that are no built-in: entry by entry, and
// through the list's index as the lowering pass searches; against one
// hash-map lookup of the same identifiers. Prints the three per kind of name
// with the ratios to the hash-map lookup.
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinsWriterPass.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Identifiers that patterns take, of every list (each list uses those it
// has patterns for; the rest are names it has no entry for).
const char *const PatternIdentifiers[] = {"sparseTexelsResident",
                                          "l:sparseTexelFetchOffset",
                                          "sparseTexelFetch",
                                          "sparseTextureGatherOffset",
                                          "sparseTextureGather",
                                          "sparseTextureGradOffset",
                                          "sparseTextureGrad",
                                          "sparseTextureLodOffset",
                                          "l:sparseTextureLod",
                                          "sparseTextureOffset",
                                          "sparseTexture",
                                          "texelFetchOffset",
                                          "l:texelFetch",
                                          "imageLoad",
                                          "l:imageStore",
                                          "imageAtomicAdd",
                                          "sparseImageLoad",
                                          "__write_pipe_2",
                                          "__read_pipe_4",
                                          "__work_group_reserve_write_pipe",
                                          "__work_group_reserve_read_pipe",
                                          "__sub_group_reserve_write_pipe",
                                          "__sub_group_reserve_read_pipe",
                                          "__get_pipe_max_packets_ro",
                                          "__get_pipe_num_packets_wo",
                                          "is_valid_reserve_id",
                                          "as_uchar2",
                                          "as_char3",
                                          "as_uchar4",
                                          "as_char8",
                                          "as_char16",
                                          "as_uchar",
                                          "as_short2",
                                          "as_ushort3",
                                          "as_short4",
                                          "as_short8",
                                          "as_ushort16",
                                          "as_short",
                                          "as_int2",
                                          "as_uint3",
                                          "as_int4",
                                          "as_uint8",
                                          "as_int16",
                                          "as_uint",
                                          "as_long2",
                                          "as_ulong3",
                                          "as_long4",
                                          "as_long8",
                                          "as_ulong16",
                                          "as_long",
                                          "atomic_add",
                                          "atom_sub",
                                          "atomic_and",
                                          "atomic_max",
                                          "atom_min",
                                          "atomic_or",
                                          "atomic_xchg",
                                          "atom_xor",
                                          "atomic_dec",
                                          "atomic_inc",
                                          "atomic_cmpxchg",
                                          "vstore_burst",
                                          "vload_burst",
                                          "vstore_half4_rtz",
                                          "vstore8",
                                          "vloada_half4",
                                          "get_sub_group_lt_mask",
                                          "sub_group_reduce_add",
                                          "sub_group_non_uniform_scan_inclusive_max",
                                          "VEM::subgroup_reduce_add",
                                          "VEM::subgroup_clustered_all"};

// Functions of the user's program and names without mangling.
const char *const OtherIdentifiers[] = {
    "main",         "compute_tile",  "reduce_rows",      "scale_vector", "helper",
    "my_sqrt",      "filter3x3",     "accumulate",       "prefix_sum",   "blend",
    "luminance",    "pack_rgba",     "unpack_rgba",      "lerp_color",   "glsl_main",
    "shade",        "sample_shadow", "transform_vertex", "apply_fog",    "tone_map",
    "hash32",       "rng_next",      "bitonic_step",     "radix_pass",   "histogram_bin",
    "convolve_row", "convolve_col",  "matmul_tile",      "softmax",      "relu"};

// One printed row: its label and the names that are timed for it. main() first collects bare
// identifiers here and later rewrites them in place as mangled names.
struct Case {
  const char *What;
  std::vector<std::string> Identifiers;
};

// Gives the mean time of one Lookup call, taken from the fastest of five trials. A trial walks Ids
// Repeats times, so 200 repeats over 30 names are 6000 calls, and a trial of 0.6 ms means 100 ns
// per lookup. Ids should hold at least one name: with none the quotient below is infinity or NaN,
// std::min keeps its first argument, and the result stays 1e30.
double secondsPerLookup(const std::vector<std::string> &Ids, unsigned Repeats,
                        function_ref<bool(StringRef)> Lookup) {
  using Clock = std::chrono::steady_clock;
  // Larger than any real timing, so the first trial replaces it.
  double Best = 1e30;
  for (unsigned Trial = 0; Trial < 5; ++Trial) {
    // Counts the hits, so that the result of each Lookup call is used for something.
    unsigned Found = 0;
    Clock::time_point Start = Clock::now();
    // Repeating the walk makes the measured span long compared with one tick of the clock and with
    // the cost of reading it twice.
    for (unsigned R = 0; R < Repeats; ++R)
      for (const std::string &Id : Ids)
        Found += Lookup(Id);
    double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    // Tested after the clock has been read, so the test is not part of the measured time. Without
    // some use of Found the compiler could drop lookups it can see to have no effect.
    if (Found == ~0u) // keeps the loop
      outs() << "";
    // The minimum is kept and not the average, because interruptions by other work can only make a
    // trial slower.
    Best = std::min(Best, Seconds / (double(Repeats) * Ids.size()));
  }
  return Best;
}

} // namespace

// For each list, collects the names in three kinds, rewrites them as mangled names, then times the
// three ways of searching over each kind and over all of them together.
int main() {
  const BuiltinHandlerRegistry &Registry = getBuiltinHandlerRegistry();
  const struct {
    const char *Name;
    APIKind Kind;
  } Lists[] = {{"OpenCL", API_OpenCL}, {"GLSL", API_GLSL}, {"Vulkan", API_Vulkan}};

  outs() << "list     names                   count  linear ns   pass ns   hash ns  linear/hash"
            "  pass/hash\n";
  for (const auto &L : Lists) {
    BuiltinHandlerList List = Registry.list(L.Kind);
    Case Plain{"plain entries", {}}, Patterns{"pattern entries", {}}, Others{"no built-in", {}};
    // Keyed by the bare identifier. StringMap keeps its own copy of a key, so rewriting the
    // collected names further down leaves the map as it is.
    StringMap<const BuiltinHandlerEntry *> Map;
    for (const BuiltinHandlerGroup *G : List)
      for (const BuiltinHandlerEntry &E : G->entries())
        if (!E.isPattern()) {
          // A plain entry's name is itself an identifier to search for. A pattern's text is an
          // expression, so patterns are exercised through the sample identifiers below instead.
          Plain.Identifiers.push_back(E.name().str());
          // try_emplace keeps the first entry when a name occurs twice, whereas the vector takes
          // both, so the printed count can be larger than the number of keys.
          Map.try_emplace(E.name(), &E);
        }
    // Sorts the samples by what this list does with them: a hit on a pattern entry goes to
    // Patterns, anything else to Others. The same sample can thus count as a pattern name for one
    // list and not for another. M is tested before M.Entry is read.
    for (const char *Id : PatternIdentifiers) {
      BuiltinHandlerMatch M = findBuiltinHandler(List, Id);
      (M && M.Entry->isPattern() ? Patterns : Others).Identifiers.push_back(Id);
      // The map gets the identifier and not the pattern's text, since a hash map can only compare
      // whole keys.
      if (M)
        Map.try_emplace(Id, M.Entry);
    }
    // Added without a search. The loop after this one then wraps each name as "_Z", its length,
    // the name and one float parameter: "main" becomes "_Z4mainf" and "l:texelFetch" becomes
    // "_Z12l:texelFetchf".
    for (const char *Id : OtherIdentifiers)
      Others.Identifiers.push_back(Id);
    // The identifiers come out of mangled names, as in a module.
    for (Case *C : {&Plain, &Patterns, &Others})
      for (std::string &Id : C->Identifiers)
        Id = "_Z" + std::to_string(Id.size()) + Id + "f";

    // Has to be filled after the rewrite above, because it copies the strings: filled earlier, it
    // would hold bare identifiers.
    Case All{"all", {}};
    for (Case *C : {&Plain, &Patterns, &Others})
      All.Identifiers.insert(All.Identifiers.end(), C->Identifiers.begin(), C->Identifiers.end());
    for (const Case *C : {&Plain, &Patterns, &Others, &All}) {
      // All three lambdas start from the mangled name and call getBuiltinIdentifier themselves.
      // That cost is therefore in every column, and the columns differ by the search alone.
      double Linear = secondsPerLookup(C->Identifiers, 200, [&](StringRef Name) {
        return bool(findBuiltinHandler(List, getBuiltinIdentifier(Name)));
      });
      // Goes through the registry's tables by the kind of the list, where the linear search is
      // handed the list itself.
      double Pass = secondsPerLookup(C->Identifiers, 200, [&](StringRef Name) {
        return bool(Registry.tables().find(L.Kind, getBuiltinIdentifier(Name)));
      });
      // The baseline of both ratios: one lookup by whole key, with no pattern to try.
      double Hash = secondsPerLookup(C->Identifiers, 200, [&](StringRef Name) {
        StringRef Id = getBuiltinIdentifier(Name);
        Id.consume_front("l:");
        return Map.find(Id) != Map.end();
      });
      // Times are in seconds, hence the factor 1e9 for nanoseconds. A ratio above 1 means slower
      // than the hash map: 300 ns linear against 30 ns hash prints 10.0. The field widths line up
      // with the header printed before the loop, so change both together.
      outs() << format("%-8s %-22s %6zu %10.1f %9.1f %9.1f %12.1f %10.1f\n", L.Name, C->What,
                       C->Identifiers.size(), Linear * 1e9, Pass * 1e9, Hash * 1e9, Linear / Hash,
                       Pass / Hash);
    }
  }
  return 0;
}
