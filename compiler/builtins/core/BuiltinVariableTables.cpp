/*
 * Turns rows listed in .def files into ordered maps and answers lookups over them. Each row array
 * is made by defining a macro that formats one entry and then including the .def file, so the data
 * is fixed at compile time. An accessor builds its map inside a function-local static on the first
 * call, which C++ makes safe when threads race, and hands out the same object from then on. The
 * lookup functions go through these accessors, so no order of calls is needed, and the pointers
 * they return stay good while the maps live.
 */
#include "builtins/core/BuiltinVariableTables.h"

#include <array>
#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

struct NameRow {
  int32_t Number;
  const char *Name;
};

constexpr NameRow NameRows[] = {
#define BUILTIN_VARIABLE_NAME(Number, Name) {Number, Name},
#include "builtins/core/BuiltinVariableNames.def"
};
// Counts rows, not distinct numbers, so the map may be smaller. Adding or removing a row in the
// .def file means changing this number too.
static_assert(std::size(NameRows) == 118, "built-in variable name rows out of step");

struct DeclarationRow {
  int32_t Number;
  GLSLShaderType Type;
  BuiltinDeclaration Declaration;
};

// The Type column is pasted after GLSLShaderType::, so rows must spell an enumerator's name such
// as Any or Vertex.
constexpr DeclarationRow DeclarationRows[] = {
#define BUILTIN_DECLARATION(Number, Type, ArraySize, TypeSpecifier, StorageQualifier, Precision)   \
  {Number, GLSLShaderType::Type, {ArraySize, TypeSpecifier, StorageQualifier, Precision}},
#include "builtins/core/BuiltinVariableAttributes.def"
};
static_assert(std::size(DeclarationRows) == 76, "built-in declaration rows out of step");

struct StageRow {
  GLSLShaderType Type;
  uint32_t Number;
  BuiltinIntrinsicEntry Entry;
};

// StageBuiltinInputs.def mixes two kinds of row and is included twice. Here the sub-group macro
// expands to nothing, and below the stage macro does, so each array picks up only its own kind.
constexpr StageRow StageRows[] = {
#define STAGE_BUILTIN(Type, Number, IntrinsicId, PrivateCopy)                                      \
  {GLSLShaderType::Type, Number, {IntrinsicId, PrivateCopy}},
#define SUBGROUP_BUILTIN(Number, IntrinsicId, PrivateCopy)
#include "builtins/core/StageBuiltinInputs.def"
};

struct SubgroupRow {
  uint32_t Number;
  BuiltinIntrinsicEntry Entry;
};

constexpr SubgroupRow SubgroupRows[] = {
#define STAGE_BUILTIN(Type, Number, IntrinsicId, PrivateCopy)
#define SUBGROUP_BUILTIN(Number, IntrinsicId, PrivateCopy) {Number, {IntrinsicId, PrivateCopy}},
#include "builtins/core/StageBuiltinInputs.def"
};
static_assert(std::size(SubgroupRows) == 7, "sub-group built-in rows out of step");

struct IdRow {
  const char *Name;
  uint32_t Number;
};

constexpr IdRow IdRows[] = {
#define BUILTIN_VARIABLE_ID(Name, Number) {Name, Number},
#include "builtins/core/BuiltinVariableIds.def"
};
static_assert(std::size(IdRows) == 8, "built-in variable id rows out of step");

// std::map::emplace leaves an existing key alone, so the first row of a key
// wins, as the tables require.

BuiltinVariableNameMap buildNames() {
  BuiltinVariableNameMap Map;
  for (const NameRow &Row : NameRows)
    Map.emplace(Row.Number, Row.Name);
  return Map;
}

BuiltinDeclarationMap buildDeclarations() {
  BuiltinDeclarationMap Map;
  for (const DeclarationRow &Row : DeclarationRows)
    Map.emplace(BuiltinDeclarationKey(Row.Number, Row.Type), Row.Declaration);
  return Map;
}

// The six stage tables and the selector over them live and die together.
struct StageTables {
  std::array<StageBuiltinIntrinsics, NumGLSLShaderTypes> PerStage;
  // Holds pointers into PerStage of this same object. A copy would still point at the original's
  // tables, so the object is built in place and passed by reference.
  StageBuiltinInputSelector Selector;

  StageTables() {
    // Stage rows go in before the sub-group rows, so a stage's own entry wins over a sub-group one
    // with the same number. Type is used as an array index: a row must name a real stage, because
    // Any is -1 and would index far outside the array.
    for (const StageRow &Row : StageRows)
      PerStage[static_cast<unsigned>(Row.Type)].emplace(Row.Number, Row.Entry);
    for (unsigned Type = 0; Type != NumGLSLShaderTypes; ++Type) {
      for (const SubgroupRow &Row : SubgroupRows)
        PerStage[Type].emplace(Row.Number, Row.Entry);
      // Only the numbers 0 to 5 are entered, which is why looking up Any finds nothing.
      Selector.emplace(static_cast<GLSLShaderType>(Type), &PerStage[Type]);
    }
  }
};

const StageTables &getStageTables() {
  static const StageTables Tables;
  return Tables;
}

BuiltinVariableIdMap buildIds() {
  BuiltinVariableIdMap Map;
  for (const IdRow &Row : IdRows)
    Map.emplace(Row.Name, Row.Number);
  return Map;
}

} // namespace

const BuiltinVariableNameMap &getBuiltinVariableNames() {
  static const BuiltinVariableNameMap Map = buildNames();
  return Map;
}

const char *lookupBuiltinVariableName(int32_t Number) {
  const BuiltinVariableNameMap &Map = getBuiltinVariableNames();
  auto It = Map.find(Number);
  return It == Map.end() ? nullptr : It->second;
}

const BuiltinDeclarationMap &getBuiltinVariableAttributes() {
  static const BuiltinDeclarationMap Map = buildDeclarations();
  return Map;
}

const BuiltinDeclaration *lookupBuiltinDeclaration(int32_t Number, GLSLShaderType Type) {
  const BuiltinDeclarationMap &Map = getBuiltinVariableAttributes();
  // A miss for a particular stage does not fall back to the Any row; a caller that accepts either
  // has to ask for both.
  auto It = Map.find(BuiltinDeclarationKey(Number, Type));
  return It == Map.end() ? nullptr : &It->second;
}

const StageBuiltinInputSelector &getStageBuiltinInputMaps() { return getStageTables().Selector; }

const StageBuiltinIntrinsics *getStageBuiltinIntrinsics(GLSLShaderType Type) {
  const StageBuiltinInputSelector &Selector = getStageBuiltinInputMaps();
  auto It = Selector.find(Type);
  return It == Selector.end() ? nullptr : It->second;
}

const BuiltinVariableIdMap &getBuiltinVariableIds() {
  static const BuiltinVariableIdMap Map = buildIds();
  return Map;
}

std::optional<uint32_t> lookupBuiltinVariableId(StringRef Name) {
  const BuiltinVariableIdMap &Map = getBuiltinVariableIds();
  // The map's std::less<> comparator lets find take the StringRef directly, without building a
  // std::string, and Name need not end in a null character.
  auto It = Map.find(Name);
  if (It == Map.end())
    return std::nullopt;
  return It->second;
}

} // namespace pxc
