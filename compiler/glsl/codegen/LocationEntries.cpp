//===- LocationEntries.cpp - Location entries given to unlocated variables ===//
#include "glsl/codegen/LocationEntries.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <map>
#include <string>

using namespace llvm;

namespace pxc {

namespace {
// Chooses locations for top-level variables and writes locations into metadata. Placement gathers
// one entry per symbol id, lets a redirection override the declared location, then has
// AssignAttributeLocations settle all the shapes together. Writing an entry is a separate step
// that shares no state with placement and rebuilds the first operand of the node it is given.
constexpr const char *LocationLayoutCode = "7";
} // namespace

void addLocationEntry(NamedMDNode *Node, uint32_t Location, bool First) {
  if (!Node || !Node->getNumOperands())
    return;
  MDNode *Operand = Node->getOperand(0);
  // Operand 2 is the place of the layout entries, so a shorter tuple is left as it is.
  if (Operand->getNumOperands() < 3)
    return;
  LLVMContext &C = Node->getParent()->getContext();
  SmallVector<Metadata *, 8> Entries;
  // A null operand 2 leaves the list empty, and the new entry becomes the only one.
  if (auto *Old = dyn_cast_or_null<MDNode>(Operand->getOperand(2).get()))
    Entries.append(Old->op_begin(), Old->op_end());
  // Numbers are stored as decimal text: location 5 becomes {"7", "5", "1"}.
  Metadata *Entry[] = {MDString::get(C, LocationLayoutCode),
                       MDString::get(C, std::to_string(Location)), MDString::get(C, "1")};
  Entries.insert(First ? Entries.begin() : Entries.end(), MDTuple::get(C, Entry));
  // Uniqued tuples may be shared with other users, so a new tuple replaces the operand instead of
  // the old one being edited.
  Metadata *Operands[] = {Operand->getOperand(0).get(), Operand->getOperand(1).get(),
                          MDTuple::get(C, Entries)};
  Node->setOperand(0, MDTuple::get(C, Operands));
}

std::vector<PlacedVariable>
placeVariablesByLocation(const TranslatedSymbolInfo &Info,
                         function_ref<bool(const TranslatedSymbol &)> Takes,
                         const VupRedirectInfo *Redirect) {
  // The ordered map merges the records of one symbol and yields ascending ids, which fixes the
  // order in which shapes reach the assignment.
  std::map<uint32_t, PlacedVariable> ById;
  for (const auto &[Key, Record] : Info.variableRecords) {
    const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
    if (!Symbol || Symbol->builtinId || Record->depth != 0 || !Takes(*Record))
      continue;
    // The key pointer refers to the key inside variableRecords, so the result is valid only while
    // that record stays there.
    auto [It, Added] = ById.insert(
        {Record->symbolId, PlacedVariable{Record->symbolId, Symbol, &Key, {}, 0, false}});
    if (!Added && Key.size() < It->second.key->size())
      It->second.key = &Key;
  }
  std::vector<PlacedVariable> Placed;
  std::vector<AttributeShape> Shapes;
  for (auto &[Id, V] : ById) {
    V.shape = AttributeShapeOf(Info.symbolTable, V.symbol->type);
    // A negative slot means no redirection, and the declared location stands.
    const int32_t Slot =
        RedirectedAttributeLocation(Redirect, SymTabGetSymbolName(Info.symbolTable, Id));
    if (Slot >= 0) {
      V.shape.declared = Slot;
      V.redirected = true;
    }
    // Copied after the override, so the assignment sees the redirected slot; Shapes and Placed
    // stay parallel, index for index.
    Shapes.push_back(V.shape);
    Placed.push_back(V);
  }
  const std::vector<uint32_t> Locations = AssignAttributeLocations(Shapes);
  for (size_t I = 0; I < Placed.size(); ++I)
    Placed[I].location = Locations[I];
  return Placed;
}

} // namespace pxc
