//===- BuiltinHandlerRegistry.h - Which handler defines which built-in ----===//
//
// For each client API, an ordered list of groups of entries says which
// called built-ins the compiler can give a body to and which handler writes
// it. An entry is a plain name, compared with a built-in's whole identifier
// (a leading "l:", the mark of a call at relaxed precision, set aside), or a
// pattern, a POSIX extended expression of BuiltinNamePattern's subset after
// a leading "/", searched anywhere in the identifier, "l:" included. The
// first entry of the list that matches wins.
//
// The registry of the program (BuiltinHandlerGroups.def) is built once, on
// first use, with every pattern checked then (and none compiled: patterns
// are matched from their text); afterwards it is only read,
// by any number of threads without locks. A lookup goes through the list's
// index: a hash of the plain names, then only the patterns that come before
// the identifier's plain entry, each first tested for the literal text its
// matches must hold. Entries name their handler by an
// identifier of BuiltinHandlers.def; a handler whose function has not landed
// is pending, and a built-in that resolves to it stays declared.
//
// Tests build groups and tables of their own with handlers of their own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinContext.h"
#include "builtins/core/BuiltinNamePattern.h"
#include "target/Analysis/APIKind.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace pxc {

// The handler identifiers of BuiltinHandlers.def.
enum class BuiltinHandlerId : unsigned {
#define BUILTIN_HANDLER(ID, OWNER, FUNCTION) ID,
#include "builtins/core/BuiltinHandlers.def"
  NumHandlers
};

struct BuiltinHandlerInfo {
  // The identifier, as written in BuiltinHandlers.def.
  const char *Name;
  // The number of the work that gives the handler its body.
  const char *Owner;
  // Null while the handler is pending.
  BuiltinHandlerFn Function;
};

// Every handler, indexed by BuiltinHandlerId.
llvm::ArrayRef<BuiltinHandlerInfo> getBuiltinHandlerInfos();
const BuiltinHandlerInfo &getBuiltinHandlerInfo(BuiltinHandlerId Id);

// What an entry is built from.
struct BuiltinHandlerRow {
  // A plain name, or "/" and a pattern. The text is not copied.
  const char *Name;
  // Null: the entry is pending.
  BuiltinHandlerFn Function;
  // The registry's identifier of the handler; tests may leave it.
  BuiltinHandlerId Handler = BuiltinHandlerId::NumHandlers;
};

// One entry of a group.
class BuiltinHandlerEntry {
public:
  // A pattern is checked here; one outside the supported subset never
  // matches (pattern()->isValid() tells).
  explicit BuiltinHandlerEntry(const BuiltinHandlerRow &Row);

  // The name as listed, with the "/" of a pattern.
  llvm::StringRef name() const { return {Name, Length}; }
  bool isPattern() const { return Length != 0 && Name[0] == '/'; }
  // The pattern; null for a plain entry.
  const BuiltinNamePattern *pattern() const { return Pattern ? &*Pattern : nullptr; }
  BuiltinHandlerFn function() const { return Function; }
  bool isPending() const { return Function == nullptr; }
  BuiltinHandlerId handler() const { return Handler; }

  // Whether the entry matches a built-in's identifier.
  bool matches(llvm::StringRef Identifier) const;
  // The same, with Plain being Identifier without a leading "l:".
  bool matches(llvm::StringRef Identifier, llvm::StringRef Plain) const {
    if (!isPattern())
      return Plain == name();
    return mayMatch(Identifier) && Pattern->match(Identifier);
  }

  // Where the pattern is anchored.
  enum class Anchor : uint8_t {
    None,
    // At the start of the identifier ("^").
    Start,
    // At the start, or after a leading "l:" ("^(l:)?").
    StartAfterRelaxedMark,
  };
  Anchor anchor() const { return Anchoring; }
  // The literal text an anchored match begins with (after "l:" if any).
  llvm::StringRef prefix() const { return Prefix; }
  // The longest literal text every match holds somewhere.
  llvm::StringRef requiredText() const { return Required; }
  // False when the identifier lacks the prefix or the required text, so
  // that the pattern cannot match it: a cheap test ahead of the
  // expression's.
  bool mayMatch(llvm::StringRef Identifier) const {
    switch (Anchoring) {
    case Anchor::None:
      break;
    case Anchor::Start:
      if (!Identifier.startswith(Prefix))
        return false;
      break;
    case Anchor::StartAfterRelaxedMark:
      if (!Identifier.startswith(Prefix) &&
          !(Identifier.startswith("l:") && Identifier.drop_front(2).startswith(Prefix)))
        return false;
      break;
    }
    return Required.empty() || Identifier.contains(Required);
  }

private:
  const char *Name;
  size_t Length;
  BuiltinHandlerFn Function;
  BuiltinHandlerId Handler;
  Anchor Anchoring = Anchor::None;
  llvm::StringRef Prefix;
  llvm::StringRef Required;
  std::optional<BuiltinNamePattern> Pattern;
};

class BuiltinHandlerGroup {
public:
  // Builds the entries in place, in row order.
  BuiltinHandlerGroup(llvm::StringRef Name, llvm::ArrayRef<BuiltinHandlerRow> Rows);
  BuiltinHandlerGroup(const BuiltinHandlerGroup &) = delete;
  BuiltinHandlerGroup &operator=(const BuiltinHandlerGroup &) = delete;

  llvm::StringRef name() const { return Name; }
  llvm::ArrayRef<BuiltinHandlerEntry> entries() const { return Entries; }
  size_t size() const { return Entries.size(); }

private:
  llvm::StringRef Name;
  std::vector<BuiltinHandlerEntry> Entries;
};

// The groups searched for one API, in lookup order.
using BuiltinHandlerList = llvm::ArrayRef<const BuiltinHandlerGroup *>;

// The first entry of a list that matches an identifier.
struct BuiltinHandlerMatch {
  const BuiltinHandlerGroup *Group = nullptr;
  // The entry's position in its group.
  unsigned Position = 0;
  const BuiltinHandlerEntry *Entry = nullptr;

  explicit operator bool() const { return Entry != nullptr; }
};

// Tries every entry of the list in order.
BuiltinHandlerMatch findBuiltinHandler(BuiltinHandlerList List, llvm::StringRef Identifier);

// The same answer as findBuiltinHandler, sooner: the plain names of the list
// are hashed, and only the patterns that come before an identifier's first
// plain entry are tried.
class BuiltinHandlerIndex {
public:
  explicit BuiltinHandlerIndex(BuiltinHandlerList List);
  BuiltinHandlerMatch find(llvm::StringRef Identifier) const;

private:
  struct Slot {
    // The entry's place in the whole list.
    unsigned Order;
    BuiltinHandlerMatch Match;
  };
  std::vector<Slot> Patterns;
  llvm::StringMap<Slot> Plain;
};

// A list for each API kind, with its index; kind 0 (no API) has an empty
// one. The groups must outlive the tables.
class BuiltinHandlerTables {
public:
  BuiltinHandlerTables();
  ~BuiltinHandlerTables();
  BuiltinHandlerTables(const BuiltinHandlerTables &) = delete;
  BuiltinHandlerTables &operator=(const BuiltinHandlerTables &) = delete;

  void setList(APIKind Kind, std::vector<const BuiltinHandlerGroup *> Groups);
  BuiltinHandlerList list(APIKind Kind) const {
    return Kind < Lists.size() ? BuiltinHandlerList(Lists[Kind]) : BuiltinHandlerList();
  }
  // The first entry of Kind's list that matches Identifier.
  BuiltinHandlerMatch find(APIKind Kind, llvm::StringRef Identifier) const {
    return Kind < Indexes.size() && Indexes[Kind] ? Indexes[Kind]->find(Identifier)
                                                  : BuiltinHandlerMatch();
  }

private:
  std::array<std::vector<const BuiltinHandlerGroup *>, 4> Lists;
  std::array<std::unique_ptr<BuiltinHandlerIndex>, 4> Indexes;
};

// The registry of the program: the 21 groups of BuiltinHandlerGroups.def,
// built in that order, and the OpenCL, GLSL and Vulkan lists.
class BuiltinHandlerRegistry {
public:
  BuiltinHandlerRegistry();
  BuiltinHandlerRegistry(const BuiltinHandlerRegistry &) = delete;
  BuiltinHandlerRegistry &operator=(const BuiltinHandlerRegistry &) = delete;

  const BuiltinHandlerTables &tables() const { return Tables; }
  BuiltinHandlerList list(APIKind Kind) const { return Tables.list(Kind); }
  // Every group, in the order they were built.
  llvm::ArrayRef<std::unique_ptr<BuiltinHandlerGroup>> groups() const { return Groups; }
  // The group called Name, or null.
  const BuiltinHandlerGroup *findGroup(llvm::StringRef Name) const;

  // Lists, then groups with their entries in order: the handler, whether it
  // is bound or pending, and its owner.
  void print(llvm::raw_ostream &OS) const;

private:
  std::vector<std::unique_ptr<BuiltinHandlerGroup>> Groups;
  BuiltinHandlerTables Tables;
};

// The program's registry, built on the first call (thread-safe) and
// destroyed when the library is unloaded.
const BuiltinHandlerRegistry &getBuiltinHandlerRegistry();

} // namespace pxc
