//===- BuiltinHandlerRegistry.cpp - Which handler defines which built-in --===//
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// A handler whose body has not landed yet.
constexpr BuiltinHandlerFn PENDING = nullptr;

// One row per BUILTIN_HANDLER line, in the order of the .def file. getBuiltinHandlerInfo indexes
// this array with the numeric value of a BuiltinHandlerId, so rows and enumerators must keep the
// same order; the assertion below compares only their number.
constexpr BuiltinHandlerInfo HandlerInfos[] = {
#define BUILTIN_HANDLER(ID, OWNER, FUNCTION) {#ID, OWNER, FUNCTION},
#include "builtins/core/BuiltinHandlers.def"
};
static_assert(std::size(HandlerInfos) == size_t(BuiltinHandlerId::NumHandlers),
              "handler table out of step");

// The groups, by their place in BuiltinHandlerGroups.def.
enum GroupIndex : unsigned {
// Group indexes, counts and names are expanded from the same BUILTIN_GROUP lines, so one index
// serves all three, and GI_Groups ends up as the number of groups.
#define BUILTIN_GROUP(GROUP, COUNT) GI_##GROUP,
#include "builtins/core/BuiltinHandlerGroups.def"
  GI_Groups
};

constexpr size_t GroupCounts[] = {
#define BUILTIN_GROUP(GROUP, COUNT) COUNT,
#include "builtins/core/BuiltinHandlerGroups.def"
};

constexpr const char *GroupNames[] = {
#define BUILTIN_GROUP(GROUP, COUNT) #GROUP,
#include "builtins/core/BuiltinHandlerGroups.def"
};

struct EntryRow {
  GroupIndex Group;
  const char *Name;
  BuiltinHandlerId Handler;
};

// One flat array for all groups. The registry's constructor cuts it into groups by GroupCounts
// alone and does not look at the Group field, which is why the order is checked at compile time.
constexpr EntryRow EntryRows[] = {
#define BUILTIN_ENTRY(GROUP, NAME, HANDLER) {GI_##GROUP, NAME, BuiltinHandlerId::HANDLER},
#include "builtins/core/BuiltinHandlerGroups.def"
};

struct ListRow {
  APIKind Kind;
  GroupIndex Group;
};

// BUILTIN_LIST pastes "List" onto its API argument, and these constants turn the pasted name into
// an API kind.
constexpr APIKind OpenCLList = API_OpenCL;
constexpr APIKind GLSLList = API_GLSL;
constexpr APIKind VulkanList = API_Vulkan;

// The order of these rows matters: the registry appends groups to each list in this order, and
// lookup takes the first match.
constexpr ListRow ListRows[] = {
#define BUILTIN_LIST(API, GROUP) {API##List, GI_##GROUP},
#include "builtins/core/BuiltinHandlerGroups.def"
};

// The rows of one group come together and in group order, and each group
// has the number of entries it announces.
constexpr bool rowsAreInGroupOrder() {
  // Row runs on across groups. With counts 2 and 3, rows 0-1 must belong to group 0 and rows 2-4
  // to group 1, and Row must end at 5, so surplus rows fail as well as missing ones.
  size_t Row = 0;
  for (unsigned G = 0; G < GI_Groups; ++G)
    for (size_t I = 0; I < GroupCounts[G]; ++I, ++Row)
      if (Row >= std::size(EntryRows) || EntryRows[Row].Group != G)
        return false;
  return Row == std::size(EntryRows);
}
static_assert(rowsAreInGroupOrder(), "BuiltinHandlerGroups.def: counts or group order wrong");
// Adding or removing an entry means changing this number as well as the COUNT of its group.
static_assert(std::size(EntryRows) == 467, "the registry holds 467 entries");

} // namespace

ArrayRef<BuiltinHandlerInfo> getBuiltinHandlerInfos() { return HandlerInfos; }

// Id is not range-checked; it must be below NumHandlers.
const BuiltinHandlerInfo &getBuiltinHandlerInfo(BuiltinHandlerId Id) {
  return HandlerInfos[static_cast<unsigned>(Id)];
}

namespace {

// What a pattern's matches are known to hold: where it is anchored, the
// literal text an anchored match begins with, and the longest literal text
// outside groups and brackets that is not under a quantifier. A pattern with
// an alternative outside parentheses, or an escape, promises nothing.
struct PatternLiterals {
  BuiltinHandlerEntry::Anchor Anchoring = BuiltinHandlerEntry::Anchor::None;
  StringRef Prefix, Required;
};

PatternLiterals findPatternLiterals(StringRef Pattern) {
  using Anchor = BuiltinHandlerEntry::Anchor;
  PatternLiterals Out;
  unsigned Depth = 0;
  for (char C : Pattern) {
    Depth += C == '(';
    // An unmatched ")" leaves the depth at zero instead of wrapping the unsigned counter.
    Depth -= C == ')' && Depth;
    if ((C == '|' && !Depth) || C == '\\')
      return Out;
  }
  // Character classes inside brackets are not followed.
  for (StringRef Class : {"[[", "[:", "[=", "[."})
    if (Pattern.contains(Class))
      return Out;
  // The anchor is removed from Pattern, so the first run below starts where the literal text does.
  // "^(l:)?ab" gives StartAfterRelaxedMark and the prefix "ab".
  if (Pattern.consume_front("^"))
    Out.Anchoring = Pattern.consume_front("(l:)?") ? Anchor::StartAfterRelaxedMark : Anchor::Start;

  // Literal runs at the top level, each ended by a character with a
  // meaning; a quantifier takes the run's last character away.
  bool First = true;
  size_t RunStart = 0;
  // In "^ab+c" the "+" ends the run "ab", which is cut to "a" and becomes both Prefix and
  // Required; the later "c" is no longer than that and changes nothing. Only the first run can be
  // the prefix, because whatever follows it may sit at a varying distance. A run is empty when a
  // quantifier follows a group or bracket, so there is no character to drop.
  auto EndRun = [&](size_t End, bool Quantified) {
    StringRef Run = Pattern.slice(RunStart, End);
    if (Quantified && !Run.empty())
      Run = Run.drop_back();
    if (First && Out.Anchoring != Anchor::None)
      Out.Prefix = Run;
    First = false;
    if (Run.size() > Out.Required.size())
      Out.Required = Run;
  };
  Depth = 0;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    const char C = Pattern[I];
    // Text in a group may be optional or one of several alternatives, so none of it counts.
    // RunStart moves along, and the next run begins just after the closing parenthesis.
    if (Depth) {
      Depth += C == '(';
      Depth -= C == ')';
      RunStart = I + 1;
      continue;
    }
    if (!StringRef(".[]()*+?{}|^$").contains(C))
      continue;
    EndRun(I, StringRef("*+?{").contains(C));
    Depth += C == '(';
    // Repeat counts are skipped so that their digits are not taken for literal text. Without a
    // closing brace, find returns npos, and the minimum ends the loop at the pattern's end.
    if (C == '{')
      I = std::min(Pattern.find('}', I), Pattern.size());
    if (C == '[') {
      // A "]" right after "[" or "[^" belongs to the bracket.
      size_t Close = I + 1;
      Close += Close < Pattern.size() && Pattern[Close] == '^';
      Close += Close < Pattern.size() && Pattern[Close] == ']';
      I = std::min(Pattern.find(']', Close), Pattern.size());
    }
    RunStart = I + 1;
  }
  EndRun(Pattern.size(), false);
  return Out;
}

} // namespace

// The first character of a pattern's name only marks it as one and is dropped before the regex is
// built. Prefix and Required are slices of the row's name, not copies, so that text must outlive
// the entry.
BuiltinHandlerEntry::BuiltinHandlerEntry(const BuiltinHandlerRow &Row)
    : Name(Row.Name), Length(StringRef(Row.Name).size()), Function(Row.Function),
      Handler(Row.Handler) {
  if (!isPattern())
    return;
  Pattern.emplace(name().drop_front());
  PatternLiterals Literals = findPatternLiterals(name().drop_front());
  Anchoring = Literals.Anchoring;
  Prefix = Literals.Prefix;
  Required = Literals.Required;
}

bool BuiltinHandlerEntry::matches(StringRef Identifier) const {
  StringRef Plain = Identifier;
  Plain.consume_front("l:");
  return matches(Identifier, Plain);
}

BuiltinHandlerGroup::BuiltinHandlerGroup(StringRef Name, ArrayRef<BuiltinHandlerRow> Rows)
    : Name(Name) {
  Entries.reserve(Rows.size());
  for (const BuiltinHandlerRow &Row : Rows)
    Entries.emplace_back(Row);
}

// A linear search in list order, then row order within a group: the first entry that matches wins,
// even if a later one is more specific.
BuiltinHandlerMatch findBuiltinHandler(BuiltinHandlerList List, StringRef Identifier) {
  StringRef Plain = Identifier;
  Plain.consume_front("l:");
  for (const BuiltinHandlerGroup *Group : List) {
    ArrayRef<BuiltinHandlerEntry> Entries = Group->entries();
    for (unsigned I = 0, E = Entries.size(); I != E; ++I)
      if (Entries[I].matches(Identifier, Plain))
        return {Group, I, &Entries[I]};
  }
  return {};
}

// Order counts on across groups instead of restarting, so a slot's number is its priority in the
// whole list. Slots keep pointers to groups and entries, which must outlive the index.
BuiltinHandlerIndex::BuiltinHandlerIndex(BuiltinHandlerList List) {
  unsigned Order = 0;
  for (const BuiltinHandlerGroup *Group : List) {
    ArrayRef<BuiltinHandlerEntry> Entries = Group->entries();
    for (unsigned I = 0, E = Entries.size(); I != E; ++I, ++Order) {
      const Slot S{Order, {Group, I, &Entries[I]}};
      if (Entries[I].isPattern())
        Patterns.push_back(S);
      else
        Plain.try_emplace(Entries[I].name(), S); // the first entry of a name
    }
  }
}

// Gives the earliest match without trying every entry. If the plain name has order 7 and patterns
// have orders 3 and 9, pattern 3 is tried, pattern 9 stops the loop and the plain entry is
// returned. Without a plain entry, Before is the largest unsigned value and all patterns get their
// turn. The early break relies on Patterns being in ascending order, as the constructor fills it.
BuiltinHandlerMatch BuiltinHandlerIndex::find(StringRef Identifier) const {
  StringRef Name = Identifier;
  Name.consume_front("l:");
  auto It = Plain.find(Name);
  const unsigned Before = It == Plain.end() ? ~0u : It->second.Order;
  for (const Slot &S : Patterns) {
    if (S.Order > Before)
      break;
    if (S.Match.Entry->matches(Identifier, Name))
      return S.Match;
  }
  return It == Plain.end() ? BuiltinHandlerMatch() : It->second.Match;
}

BuiltinHandlerTables::BuiltinHandlerTables() = default;
BuiltinHandlerTables::~BuiltinHandlerTables() = default;

// Stores the list before building the index from it, so both describe the same groups; a kind
// beyond the array is ignored.
void BuiltinHandlerTables::setList(APIKind Kind, std::vector<const BuiltinHandlerGroup *> Groups) {
  if (Kind >= Lists.size())
    return;
  Lists[Kind] = std::move(Groups);
  Indexes[Kind] = std::make_unique<BuiltinHandlerIndex>(Lists[Kind]);
}

// Groups are built first, then the lists that point to them, then the indexes. Each group has its
// own heap allocation, so the raw pointers in the lists do not depend on where the Groups vector
// keeps its elements.
BuiltinHandlerRegistry::BuiltinHandlerRegistry() {
  Groups.reserve(GI_Groups);
  size_t Row = 0;
  std::vector<BuiltinHandlerRow> Rows;
  for (unsigned G = 0; G < GI_Groups; ++G) {
    Rows.clear();
    for (size_t I = 0; I < GroupCounts[G]; ++I, ++Row) {
      const EntryRow &Entry = EntryRows[Row];
      Rows.push_back({Entry.Name, getBuiltinHandlerInfo(Entry.Handler).Function, Entry.Handler});
    }
    Groups.push_back(std::make_unique<BuiltinHandlerGroup>(GroupNames[G], Rows));
  }
  std::array<std::vector<const BuiltinHandlerGroup *>, 4> Lists;
  for (const ListRow &L : ListRows)
    Lists[L.Kind].push_back(Groups[L.Group].get());
  // setList indexes a list at once, so this has to wait until every ListRows row has been added.
  for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan})
    Tables.setList(Kind, std::move(Lists[Kind]));
}

const BuiltinHandlerGroup *BuiltinHandlerRegistry::findGroup(StringRef Name) const {
  for (const std::unique_ptr<BuiltinHandlerGroup> &Group : Groups)
    if (Group->name() == Name)
      return Group.get();
  return nullptr;
}

// Prints the lists with their groups in search order, then each group's entries once, however many
// lists share it. A shared group counts towards the entry total of each of its lists.
void BuiltinHandlerRegistry::print(raw_ostream &OS) const {
  static const char *const ListNames[] = {nullptr, "OpenCL", "GLSL", "Vulkan"};
  for (unsigned Kind = API_OpenCL; Kind <= API_Vulkan; ++Kind) {
    BuiltinHandlerList List = Tables.list(static_cast<APIKind>(Kind));
    size_t Entries = 0;
    for (const BuiltinHandlerGroup *Group : List)
      Entries += Group->size();
    OS << "list " << ListNames[Kind] << " (API kind " << Kind << "): " << List.size() << " groups, "
       << Entries << " entries\n";
    for (const BuiltinHandlerGroup *Group : List)
      OS << "  " << Group->name() << "\n";
  }
  for (const std::unique_ptr<BuiltinHandlerGroup> &Group : Groups) {
    OS << "group " << Group->name() << ": " << Group->size() << " entries\n";
    ArrayRef<BuiltinHandlerEntry> Entries = Group->entries();
    for (unsigned I = 0, E = Entries.size(); I != E; ++I) {
      const BuiltinHandlerEntry &Entry = Entries[I];
      const BuiltinHandlerInfo &Info = getBuiltinHandlerInfo(Entry.handler());
      OS << "  " << I << " \"" << Entry.name() << "\" -> " << Info.Name << ", "
         << (Entry.isPending() ? "pending" : "bound") << ", owner " << Info.Owner << "\n";
    }
  }
}

const BuiltinHandlerRegistry &getBuiltinHandlerRegistry() {
  // Built on the first call, with initialisation that C++ makes thread-safe, and shared by all
  // callers as const.
  static const BuiltinHandlerRegistry Registry;
  return Registry;
}

} // namespace pxc
