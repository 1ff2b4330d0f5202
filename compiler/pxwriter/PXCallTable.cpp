//===- PXCallTable.cpp - Callees classified once --------------------------===//

#include "pxwriter/PXCallTable.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/core/BuiltinSignature.h"

#include "llvm/IR/Function.h"

using namespace llvm;

namespace pxc {

namespace {

// The two keys and two matches a row names (PXCallTable.def).
constexpr bool Whole = true, Ident = false;
constexpr bool Prefix = false, Exact = true;

constexpr PXCallRow CallRows[] = {
#define PX_CALL(Kind, Text, Key, Match, A, B) {Text, PXCallKind::Kind, Key, Match, false, A, B},
#define PX_CL_CALL(Kind, Text, Key, Match, A, B) {Text, PXCallKind::Kind, Key, Match, true, A, B},
#include "pxwriter/PXCallTable.def"
};

bool rowMatches(const PXCallRow &Row, StringRef Name, StringRef Identifier) {
  StringRef Key = Row.wholeName ? Name : Identifier;
  return Row.exact ? Key == Row.text : Key.startswith(Row.text);
}

// h (but not Dh), t, j and m are the codes of unsigned integers.
bool lastParameterIsUnsigned(StringRef Mangled) {
  if (Mangled.endswith("Dh"))
    return false;
  return Mangled.endswith("h") || Mangled.endswith("t") || Mangled.endswith("j") ||
         Mangled.endswith("m");
}

// The suffixes of convert_<type>[_sat][_<rounding>], read from the name
// with its parameter codes.
void decodeConvert(StringRef Name, PXCallClass &Class) {
  StringRef Suffixes = Name.size() > 8 ? Name.substr(8) : StringRef();
  Class.convertToUnsigned = Suffixes.startswith("u");
  Class.convertSaturates = Suffixes.contains("_sat");
  if (Suffixes.contains("_rtz"))
    Class.convertRounding = PXRound_TowardZero;
  else if (Suffixes.contains("_rte"))
    Class.convertRounding = PXRound_NearestEven;
  else if (Suffixes.contains("_rtp"))
    Class.convertRounding = PXRound_Up;
  else if (Suffixes.contains("_rtn"))
    Class.convertRounding = PXRound_Down;
}

} // namespace

PXCallClass PXCallTable::classifyName(StringRef MangledName) {
  PXCallClass Class;
  StringRef Name = demangleBuiltinName(MangledName, /*WholeRest=*/true);
  Class.identifier = demangleBuiltinName(MangledName);
  Class.unsignedLastParameter = lastParameterIsUnsigned(MangledName);
  for (const PXCallRow &Row : CallRows)
    if (rowMatches(Row, Name, Class.identifier)) {
      Class.row = &Row;
      Class.kind = Row.kind;
      break;
    }
  if (Class.kind == PXCallKind::Convert)
    decodeConvert(Name, Class);
  // Only named structs need the module, and their signedness does not.
  if (Class.kind == PXCallKind::SubgroupScan)
    Class.signedFirstParameter = BuiltinSignature(nullptr, MangledName).isParamSigned(0);
  return Class;
}

PXCallClass PXCallTable::classify(const Function &Callee) {
  if (!Callee.isDeclaration())
    return {};
  auto [It, Inserted] = classes.try_emplace(&Callee);
  if (Inserted)
    It->second = classifyName(Callee.getName());
  return It->second;
}

ZYTIntrinsic PXCallTable::intrinsicOf(const Function &Callee) {
  auto [It, Inserted] = intrinsics.try_emplace(&Callee);
  if (Inserted)
    It->second = getZYTIntrinsicID(&Callee);
  return It->second;
}

} // namespace pxc
