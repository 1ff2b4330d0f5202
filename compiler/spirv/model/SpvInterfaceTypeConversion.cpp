// Interface types rebuilt for the hardware, and the values that move
// between the old and new forms: transform-feedback offsets apart from
// memory offsets, scalars widened to 32 bits with the copies that convert
// them, and constants carried over to a rebuilt type.

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <memory>

namespace pxc {
namespace type_conversion {
namespace {

// Rebuilds interface types recursively and converts values and constants to the rebuilt form. The
// two type rewrites share one walker: each handles its own scalars or decorations and passes
// itself to the walker, which calls it again on the element types. An unchanged type comes back as
// the same object, so pointer comparison shows whether anything was rebuilt. Copying between an
// old and a new variable breaks the type into leaves, then loads, converts and stores each leaf at
// the same index path on both sides.
enum : uint32_t { OpFConvert = 115 };

using TypeRebuild = SpvType *(SpvType::*)();

std::vector<std::string> memberNamesOf(const SpvTypeStruct &Struct) {
  std::vector<std::string> Names = Struct.getMemberNames();
  // Pads a short name list with empty strings, so that there is one name for each member.
  Names.resize(Struct.getMemberCount());
  return Names;
}

// Type rebuilt with Rebuild applied to its element types; a struct's
// member decorations pass through Decorate. Itself when nothing changed.
SpvType *rebuildElements(SpvType *Type, TypeRebuild Rebuild, bool (*Decorate)(SpvDecorationMap &)) {
  // Rebuild is the public method that called this helper, so each level of nesting passes through
  // both. The default case ends the recursion at types without elements.
  switch (Type->getKind()) {
  case SpvObjectKind::TypeVector: {
    SpvType *Component = (Type->getSubType(0)->*Rebuild)();
    return Component == Type->getSubType(0)
               ? Type
               : SpvType::getVectorOf(Type->getElementCount(), Component);
  }
  case SpvObjectKind::TypeMatrix: {
    SpvType *Column = (Type->getSubType(0)->*Rebuild)();
    return Column == Type->getSubType(0)
               ? Type
               : SpvType::getMatrixOf(Type->getElementCount(), Column, Type->getDecorations());
  }
  case SpvObjectKind::TypeArray: {
    SpvType *Element = Type->getSubType(0);
    // An array without an element type has nothing to rebuild and is returned as it is.
    SpvType *New = Element ? (Element->*Rebuild)() : Element;
    if (New == Element)
      return Type;
    // Reuses the length constant of the old array rather than a plain number, and keeps the
    // array's own decorations.
    return SpvType::getArrayOfLength(
        spvDynCast<SpvConstant>(static_cast<SpvTypeArray *>(Type)->getLength()), New,
        Type->getDecorations());
  }
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(Type);
    bool Changed = false;
    std::vector<SpvObject *> Members;
    std::vector<SpvDecorationMap> Decorations;
    for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I) {
      SpvType *Member = Struct->getSubType(I);
      // One member without a type leaves the whole struct unchanged, even if earlier members were
      // already rebuilt.
      if (!Member)
        return Type;
      SpvType *New = (Member->*Rebuild)();
      Changed |= New != Member;
      Members.push_back(New);
      Decorations.push_back(Struct->getMemberDecorations(I));
      // Decorate edits the copy just pushed, so the original struct keeps its decorations. Its
      // result counts as a change on its own: a struct of two floats with offsets 0 and 4 has no
      // member type to rebuild, yet moving the offsets still requires a new struct.
      if (Decorate)
        Changed |= Decorate(Decorations.back());
    }
    if (!Changed)
      return Type;
    return Type->getModule()->getStructType(Members, memberNamesOf(*Struct), Decorations,
                                            Type->getDecorations());
  }
  default:
    return Type;
  }
}

bool moveOffsetToXfbOffset(SpvDecorationMap &Decorations) {
  SpvOperandList *Offset = Decorations.findOperands(SpvDecoration::Offset);
  if (!Offset)
    return false;
  // Copied by value because Offset points into the map, and erasing the key would leave it
  // dangling.
  SpvOperandList Operands = *Offset;
  Decorations.eraseKey(SpvDecoration::Offset);
  Decorations.set(SpvDecoration::PrivateXfbOffset, Operands);
  // A second pass over the same decorations finds no Offset and returns false, so withXfbOffsets
  // gives back an already converted type unchanged.
  return true;
}

// The leaves of Type below matrices, arrays and structs (vectors are
// leaves), each with the element indices that reach it.
void collectConvertedLeaves(SpvType *Type, std::vector<uint32_t> &Path,
                            std::vector<std::vector<uint32_t>> &Leaves) {
  // A null type counts as a leaf, which copyConvertedFrom later skips. For struct { float a;
  // float2 b[2]; } the leaves are {0}, {1,0} and {1,1}. A plain scalar or vector gives one empty
  // path.
  SpvObjectKind Kind = Type ? Type->getKind() : SpvObjectKind::TypeVoid;
  if (Kind != SpvObjectKind::TypeMatrix && Kind != SpvObjectKind::TypeArray &&
      Kind != SpvObjectKind::TypeStruct) {
    Leaves.push_back(Path);
    return;
  }
  for (uint32_t I = 0, E = Type->getElementCount(); I < E; ++I) {
    Path.push_back(I);
    collectConvertedLeaves(Type->getElementType(I), Path, Leaves);
    // Path is shared by the whole recursion, so each index must be removed before the next sibling
    // is visited.
    Path.pop_back();
  }
}

SpvType *leafType(SpvType *Type, const std::vector<uint32_t> &Path) {
  // Once a step yields null the remaining steps keep it null, so a path that does not fit the type
  // ends in null instead of a crash.
  for (uint32_t Index : Path)
    Type = Type ? Type->getElementType(Index) : nullptr;
  return Type;
}

SpvObject *leafPointer(SpvInstruction *Anchor, SpvVariable &Variable, SpvType *Leaf,
                       const std::vector<uint32_t> &Path) {
  // An empty path means that the variable itself is the leaf, so no access chain is needed.
  if (Path.empty())
    return &Variable;
  SpvModule &M = *Anchor->getModule();
  SpvOperandList Operands{SpvOperand(&Variable)};
  for (uint32_t Index : Path)
    Operands.emplace_back(M.getUintConstant(Index));
  return SpvInstruction::insertBefore(
      Anchor,
      M.createInstruction(SpvOpAccessChain, SpvType::getPointerTo(Leaf, Variable.getStorageClass()),
                          Operands));
}

uint32_t conversionOpcode(const SpvType &Target) {
  const SpvType *Scalar = &Target;
  if (Target.getKind() == SpvObjectKind::TypeVector)
    Scalar = Target.getSubType(0);
  // The target alone decides, which works because widening keeps both the scalar kind and the
  // signedness. Sign matters here: the 16-bit value 0xFFFF becomes -1 through SConvert but 65535
  // through UConvert.
  if (Scalar->getKind() == SpvObjectKind::TypeFloat)
    return OpFConvert;
  const auto *Int = spvDynCast<SpvTypeInt>(Scalar);
  return Int && Int->isSigned() ? SpvOpSConvert : SpvOpUConvert;
}

} // namespace
} // namespace type_conversion

SpvType *SpvType::withXfbOffsets() {
  return type_conversion::rebuildElements(this, &SpvType::withXfbOffsets,
                                          type_conversion::moveOffsetToXfbOffset);
}

SpvType *SpvType::widenedToDWords() {
  SpvModule *M = getModule();
  // Only widths below 32 change: a signed 16-bit integer becomes a signed 32-bit one, while a
  // 64-bit integer stays as it is.
  if (const auto *Int = spvDynCast<SpvTypeInt>(this))
    return Int->getWidth() < 32 && M ? M->getIntType(32, Int->isSigned()) : this;
  if (const auto *Float = spvDynCast<SpvTypeFloat>(this))
    return Float->getValue() < 32 && M ? M->getFloatType(32) : this;
  return type_conversion::rebuildElements(this, &SpvType::widenedToDWords, nullptr);
}

// Works on a clone, so other users of this constant keep the old type. The result comes from the
// module's constants and not from the clone, which is destroyed on return.
SpvConstant *SpvConstant::withType(SpvType *NewType) {
  SpvModule *M = getModule();
  if (!NewType || getType() == NewType || !M)
    return this;
  std::unique_ptr<SpvConstant> Copy(static_cast<SpvConstant *>(clone()));
  if (auto *Composite = spvDynCast<SpvConstantComposite>(Copy.get())) {
    std::vector<SpvObject *> Elements(Composite->getElements().begin(),
                                      Composite->getElements().end());
    for (uint32_t I = 0; I < Elements.size(); ++I) {
      // Only nested composites are retyped, each with the matching element type of NewType. Scalar
      // elements keep their own type, as do composites for which NewType has no element type.
      auto *Element = spvDynCast<SpvConstantComposite>(Elements[I]);
      if (Element && NewType->getElementType(I))
        Elements[I] = Element->withType(NewType->getElementType(I));
    }
    Composite->setElements(Elements);
  }
  Copy->setType(NewType);
  return M->findOrAddConstant(*Copy);
}

void SpvVariable::copyConvertedFrom(SpvVariable *Source, SpvInstruction *InsertionPoint) {
  using namespace type_conversion;
  if (!Source || !InsertionPoint || !InsertionPoint->getBlock())
    return;
  std::vector<std::vector<uint32_t>> Leaves;
  std::vector<uint32_t> Path;
  // The paths come from this variable's type and are applied to Source as well, so the two must
  // nest in the same way and differ only in their leaf types.
  collectConvertedLeaves(getDataType(), Path, Leaves);
  for (const std::vector<uint32_t> &Leaf : Leaves) {
    SpvType *To = leafType(getDataType(), Leaf);
    SpvType *From = leafType(Source->getDataType(), Leaf);
    // A leaf that exists on one side only is skipped, and the other leaves are still copied.
    if (!To || !From)
      continue;
    SpvObject *SourcePointer = leafPointer(InsertionPoint, *Source, From, Leaf);
    SpvObject *TargetPointer = leafPointer(InsertionPoint, *this, To, Leaf);
    // With a 16-bit signed member 0 widened to 32 bits, this loads the 16-bit value, the next step
    // sign-extends it, and the store writes 32 bits. All of it lands before InsertionPoint, in the
    // order issued.
    SpvObject *Value = SpvInstruction::insertLoadBefore(InsertionPoint, SourcePointer);
    // A leaf of the same type needs no conversion (none exists for it).
    if (From != To)
      Value = SpvInstruction::insertBefore1(InsertionPoint, conversionOpcode(*To), To,
                                            SpvOperand(Value));
    SpvInstruction::insertStoreBefore(InsertionPoint, SpvOperand(TargetPointer), Value);
  }
}

} // namespace pxc
