//===- BuiltinHandlerRegistry.cpp - Which handler defines which built-in --===//
#include "builtins/core/BuiltinHandlerRegistry.h"

#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// A handler whose body has not landed yet.
constexpr BuiltinHandlerFn PENDING = nullptr;

constexpr BuiltinHandlerInfo HandlerInfos[] = {
#define BUILTIN_HANDLER(ID, OWNER, FUNCTION) {#ID, OWNER, FUNCTION},
#include "builtins/core/BuiltinHandlers.def"
};
static_assert(std::size(HandlerInfos) == size_t(BuiltinHandlerId::NumHandlers),
              "handler table out of step");

// The groups, by their place in BuiltinHandlerGroups.def.
enum GroupIndex : unsigned {
#define BUILTIN_GROUP(GROUP, COUNT) GROUP##Index,
#include "builtins/core/BuiltinHandlerGroups.def"
  NumGroups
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

constexpr EntryRow EntryRows[] = {
#define BUILTIN_ENTRY(GROUP, NAME, HANDLER) {GROUP##Index, NAME, BuiltinHandlerId::HANDLER},
#include "builtins/core/BuiltinHandlerGroups.def"
};

struct ListRow {
  APIKind Kind;
  GroupIndex Group;
};

constexpr APIKind OpenCLList = API_OpenCL;
constexpr APIKind GLSLList = API_GLSL;
constexpr APIKind VulkanList = API_Vulkan;

constexpr ListRow ListRows[] = {
#define BUILTIN_LIST(API, GROUP) {API##List, GROUP##Index},
#include "builtins/core/BuiltinHandlerGroups.def"
};

// The rows of one group come together and in group order, and each group
// has the number of entries it announces.
constexpr bool rowsAreInGroupOrder() {
  size_t Row = 0;
  for (unsigned G = 0; G < NumGroups; ++G)
    for (size_t I = 0; I < GroupCounts[G]; ++I, ++Row)
      if (Row >= std::size(EntryRows) || EntryRows[Row].Group != G)
        return false;
  return Row == std::size(EntryRows);
}
static_assert(rowsAreInGroupOrder(), "BuiltinHandlerGroups.def: counts or group order wrong");
static_assert(std::size(EntryRows) == 458, "the registry holds 458 entries");

} // namespace

ArrayRef<BuiltinHandlerInfo> getBuiltinHandlerInfos() { return HandlerInfos; }

const BuiltinHandlerInfo &getBuiltinHandlerInfo(BuiltinHandlerId Id) {
  return HandlerInfos[static_cast<unsigned>(Id)];
}

BuiltinHandlerEntry::BuiltinHandlerEntry(const BuiltinHandlerRow &Row)
    : Name(Row.Name), Length(StringRef(Row.Name).size()), Function(Row.Function),
      Handler(Row.Handler) {
  if (isPattern())
    Pattern = std::make_unique<Regex>(name().drop_front(), Regex::NoFlags);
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

void BuiltinHandlerGroup::releasePatterns() {
  for (BuiltinHandlerEntry &Entry : llvm::reverse(Entries))
    Entry.releasePattern();
}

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

BuiltinHandlerRegistry::BuiltinHandlerRegistry() {
  Groups.reserve(NumGroups);
  size_t Row = 0;
  std::vector<BuiltinHandlerRow> Rows;
  for (unsigned G = 0; G < NumGroups; ++G) {
    Rows.clear();
    for (size_t I = 0; I < GroupCounts[G]; ++I, ++Row) {
      const EntryRow &Entry = EntryRows[Row];
      Rows.push_back({Entry.Name, getBuiltinHandlerInfo(Entry.Handler).Function, Entry.Handler});
    }
    Groups.push_back(std::make_unique<BuiltinHandlerGroup>(GroupNames[G], Rows));
  }
  for (const ListRow &L : ListRows)
    Tables.Lists[L.Kind].push_back(Groups[L.Group].get());
}

BuiltinHandlerRegistry::~BuiltinHandlerRegistry() {
  for (std::unique_ptr<BuiltinHandlerGroup> &Group : llvm::reverse(Groups))
    Group->releasePatterns();
}

const BuiltinHandlerGroup *BuiltinHandlerRegistry::findGroup(StringRef Name) const {
  for (const std::unique_ptr<BuiltinHandlerGroup> &Group : Groups)
    if (Group->name() == Name)
      return Group.get();
  return nullptr;
}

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
  static const BuiltinHandlerRegistry Registry;
  return Registry;
}

} // namespace pxc
