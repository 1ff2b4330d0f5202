//===- GlobalOrder.cpp - The order of a module's global variables ---------===//
#include "glsl/codegen/GlobalOrder.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeClassRanks.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/GlobalVariable.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace llvm;

namespace pxc {
namespace {

// Turns each global into a key and orders globals by comparing keys field by field.
// makeGlobalOrderKey returns early once only the position can decide, leaving the later fields at
// their defaults so that they compare equal. locateVertexInputs then rewrites the location of
// ordinary vertex inputs in keys already made, so it belongs between making the keys and sorting
// by them.
constexpr uint32_t BlendConstColor = 187; // gl_QZMBlendConstColor
constexpr uint32_t GSInputMap = 173;      // gl_QZMGSInputMap
constexpr unsigned OutputAddressSpace = 13;
constexpr unsigned ImmediateAddressSpace = 14;

const TranslatedSymbol *findRecord(const TranslatedSymbolInfo &Info, StringRef Name) {
  StringRef Key = decodeLengthPrefixedName(Name);
  if (const TranslatedSymbol *Record = Info.find(Key.str()))
    return Record;
  auto It = Info.otherRecords.find(Name.str());
  return It == Info.otherRecords.end() ? nullptr : It->second.get();
}

// Id 0, a program variable, falls into class 1 together with the ordinary built-ins.
uint8_t builtinClassOf(uint32_t BuiltinId) {
  if (BuiltinId == bivar::Position || BuiltinId == bivar::GeometryPosition ||
      BuiltinId == BlendConstColor)
    return 0;
  return BuiltinId == GSInputMap ? 2 : 1;
}

// Geometry inputs: gl_PointSize after the other built-ins, program inputs
// last. Elsewhere program variables come before built-ins.
uint32_t builtinRankOf(uint32_t Storage, uint32_t BuiltinId) {
  if (Storage == GSQ_GeometryIn)
    return BuiltinId == 0 ? 2 : BuiltinId == bivar::PointSize ? 1 : 0;
  return BuiltinId == 0 ? 0 : 1;
}

// The order of the fields is their precedence, so moving one changes the sort. The tuple refers to
// K's members and must not outlive the key.
auto asTuple(const GlobalOrderKey &K) {
  return std::tie(K.group, K.builtinClass, K.unlocated, K.location, K.builtinRank, K.builtinId,
                  K.typeRank, K.fewerDimensions, K.position);
}

} // namespace

GlobalOrderKey makeGlobalOrderKey(const TranslatedSymbolInfo &Info,
                                  const GlobalOrderElement &Element) {
  GlobalOrderKey Key{};
  Key.position = Element.position;
  Key.group = 1;
  Key.builtinClass = 1;
  Key.unlocated = 1;
  const TranslatedSymbol *Record =
      Element.variable ? findRecord(Info, Element.variable->getName()) : nullptr;
  // Inside the first and last groups, and the first and last built-in
  // classes, only the position decides.
  if (Record && (Record->flags & TSF_InternalContainer)) {
    Key.group = 2;
    return Key;
  }
  if (Record && (Record->flags & TSF_Internal)) {
    Key.group = 0;
    return Key;
  }
  // A global without a symbol counts as a program variable of no type.
  const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
  uint32_t BuiltinId = Symbol ? Symbol->builtinId : 0;
  Key.builtinClass = builtinClassOf(BuiltinId);
  if (Key.builtinClass != 1)
    return Key;
  QualifiedType Type{};
  if (Symbol)
    Type = Symbol->type;
  if (const LayoutEntry *Location =
          FindEntryByKey(LQ_Location, Type.layoutEntryCount, Type.layoutEntries, true)) {
    Key.unlocated = 0;
    Key.location = Location->value;
  }
  Key.builtinRank = builtinRankOf(Type.storageQualifier, BuiltinId);
  Key.builtinId = static_cast<int32_t>(BuiltinId);
  unsigned AddressSpace = Element.variable ? Element.variable->getAddressSpace() : 0;
  // In other address spaces both fields stay 0, so type and dimensions do not decide there.
  if (AddressSpace == OutputAddressSpace || AddressSpace == ImmediateAddressSpace) {
    Key.typeRank = globalOrderRank(Type.typeSpecifier);
    // The complement makes more dimensions the smaller number: 0 gives 0xFFFFFFFF and 2 gives
    // 0xFFFFFFFD, so the two-dimensional array sorts first.
    Key.fewerDimensions = ~Type.arrayDimensionCount;
  }
  return Key;
}

void locateVertexInputs(const TranslatedSymbolInfo &Info, const std::vector<PlacedVariable> &Inputs,
                        std::vector<std::pair<GlobalOrderKey, GlobalOrderElement>> &Keyed) {
  std::map<uint32_t, uint32_t> LocationOf; // by symbol id
  for (const PlacedVariable &I : Inputs)
    LocationOf[I.symbolId] = I.location;
  for (auto &[Key, Element] : Keyed) {
    // Globals of the outer groups and classes keep their keys, since a location would override the
    // position that orders them.
    if (Key.group != 1 || Key.builtinClass != 1 || !Element.variable)
      continue;
    const TranslatedSymbol *Record = findRecord(Info, Element.variable->getName());
    const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
    if (!Symbol || Symbol->builtinId || Symbol->type.storageQualifier != GSQ_VertexIn)
      continue;
    const auto Location = LocationOf.find(Record->symbolId);
    if (Location == LocationOf.end())
      continue;
    Key.unlocated = 0;
    // The key's location is signed, so a larger unsigned value is capped; converted as it is, it
    // would turn negative and sort first.
    Key.location = int32_t(std::min<uint32_t>(Location->second, INT32_MAX));
  }
}

bool precedesGlobal(const GlobalOrderKey &A, const GlobalOrderKey &B) {
  return asTuple(A) < asTuple(B);
}

// Both keys are made afresh here, so locations set by locateVertexInputs have no effect; where
// those matter, compare the stored keys.
bool precedesGlobal(const TranslatedSymbolInfo &Info, const GlobalOrderElement &A,
                    const GlobalOrderElement &B) {
  return precedesGlobal(makeGlobalOrderKey(Info, A), makeGlobalOrderKey(Info, B));
}

} // namespace pxc
