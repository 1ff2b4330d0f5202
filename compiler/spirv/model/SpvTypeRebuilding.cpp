// Types rebuilt from others: with a sub-type replaced, with bools as ints,
// with explicit layout. Every result is the module's unique type. Kinds
// these do not rebuild (functions, images and the like) are reported on
// the compile's error channel and come back unchanged.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {
namespace {

// Rebuilds types from the inside out: sub-types are converted first, then the enclosing type is
// requested again through the getters with its names, lengths and decorations carried over.
// Replacement runs as a mutual recursion of replaceType and replaceSubTypes, and the bool
// conversion is built on it. The layout conversion recurses by itself and fills in only the
// offsets and strides that are absent. The two functions at the end find the type an access chain
// arrives at, starting from the pointee.
SpvType *reportNotRebuilt(SpvType *Type, const char *What) {
  const SpvModule *M = Type->getModule();
  if (const SpvCompileContext *Context = M ? M->getCompileContext() : nullptr)
    Context->fail(llvm::Twine("internal error: cannot ") + What + " type '" + Type->getName() +
                  "' of kind " + llvm::Twine(static_cast<uint32_t>(Type->getKind())));
  return Type;
}

// Adding 15 and clearing the low four bits gives the next multiple of 16: 20 becomes 32, and 16
// stays 16.
uint32_t roundUpTo16(uint32_t Value) { return (Value + 15) & ~15u; }

std::vector<std::string> memberNamesOf(const SpvTypeStruct &Struct) {
  std::vector<std::string> Names = Struct.getMemberNames();
  // The name list may be shorter than the member list; padding it with empty names gives each
  // member an entry at its own index.
  Names.resize(Struct.getMemberCount());
  return Names;
}

std::vector<SpvDecorationMap> memberDecorationsOf(const SpvTypeStruct &Struct) {
  std::vector<SpvDecorationMap> Maps;
  for (uint32_t I = 0, E = Struct.getMemberCount(); I < E; ++I)
    Maps.push_back(Struct.getMemberDecorations(I));
  return Maps;
}

} // namespace

SpvType *SpvModule::getStructType(llvm::ArrayRef<SpvObject *> Members,
                                  llvm::ArrayRef<std::string> MemberNames,
                                  llvm::ArrayRef<SpvDecorationMap> MemberDecorations,
                                  const SpvDecorationMap &Decorations) {
  SpvTypeStruct Template(Members);
  // The decorations must be on the template before the lookup, since a type added to the module is
  // a clone of it.
  for (const SpvDecorationEntry &Entry : Decorations)
    Template.setDecoration(Entry.first, Entry.second);
  // The shorter of the two lists decides: surplus maps are ignored, and members without a map stay
  // undecorated.
  for (uint32_t I = 0; I < Template.getMemberCount() && I < MemberDecorations.size(); ++I)
    Template.getMemberDecorations(I) = MemberDecorations[I];
  Template.getMemberNames().assign(MemberNames.begin(), MemberNames.end());
  return findOrAddType(Template);
}

SpvType *SpvType::getArrayOf(SpvType *Element, uint32_t Length,
                             const SpvDecorationMap &Decorations) {
  if (!Element || !Element->getModule())
    return nullptr;
  return getArrayOfLength(Element->getModule()->getUintConstant(Length), Element, Decorations);
}

// The comparison comes first, so a pointer type that is itself From is replaced. Other pointers
// are left alone together with their pointees, which also ends the recursion on types that refer
// to themselves through a pointer.
SpvType *SpvType::replaceType(SpvType *From, SpvType *To) {
  if (this == From)
    return To;
  if (getKind() == SpvObjectKind::TypePointer)
    return this;
  return replaceSubTypes(From, To);
}

// Called directly on a pointer, this does replace within the pointee, unlike replaceType; the
// pointer case below serves that call.
SpvType *SpvType::replaceSubTypes(SpvType *From, SpvType *To) {
  std::vector<SpvObject *> Subs;
  bool Changed = false;
  for (uint32_t I = 0, E = getSubTypeCount(); I < E; ++I) {
    SpvType *Sub = getSubType(I);
    SpvType *New = Sub ? Sub->replaceType(From, To) : nullptr;
    Changed |= New != Sub;
    Subs.push_back(New);
  }
  // Returning the same object lets the enclosing level see that nothing changed, so no needless
  // types are requested from the module.
  if (!Changed)
    return this;
  switch (getKind()) {
  case SpvObjectKind::TypeVector:
    return getVectorOf(getElementCount(), static_cast<SpvType *>(Subs[0]));
  case SpvObjectKind::TypeMatrix:
    return getMatrixOf(getElementCount(), static_cast<SpvType *>(Subs[0]), getDecorations());
  case SpvObjectKind::TypeArray:
    // The length object itself is passed on rather than its value, so the new array shares the old
    // one's constant.
    return getArrayOfLength(spvDynCast<SpvConstant>(static_cast<SpvTypeArray *>(this)->getLength()),
                            static_cast<SpvType *>(Subs[0]), getDecorations());
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(this);
    return getModule()->getStructType(Subs, memberNamesOf(*Struct), memberDecorationsOf(*Struct),
                                      getDecorations());
  }
  case SpvObjectKind::TypePointer:
    return getPointerTo(static_cast<SpvType *>(Subs[0]),
                        static_cast<SpvTypePointer *>(this)->getStorageClass());
  default:
    return reportNotRebuilt(this, "replace a sub-type of");
  }
}

SpvType *SpvType::withBoolsAsUint() {
  SpvModule *M = getModule();
  if (!M)
    return this;
  if (getKind() == SpvObjectKind::TypeBool)
    return M->getIntType(32, false);
  // This check must precede the call below, because replaceSubTypes would rewrite the pointee of a
  // pointer it is called on.
  if (getKind() == SpvObjectKind::TypePointer)
    return this;
  return replaceSubTypes(M->getBoolType(), M->getIntType(32, false));
}

// Decorations already present are kept. Scalars, vectors and pointers carry no layout of their own
// here and come back unchanged.
SpvType *SpvType::withExplicitLayout() {
  switch (getKind()) {
  case SpvObjectKind::TypeBool:
  case SpvObjectKind::TypeInt:
  case SpvObjectKind::TypeFloat:
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypePointer:
    return this;
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(this);
    std::vector<SpvObject *> Members;
    std::vector<SpvDecorationMap> MemberDecorations;
    uint32_t Offset = 0;
    for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I) {
      SpvType *Member = Struct->getSubType(I);
      if (!Member)
        return reportNotRebuilt(this, "lay out");
      // The member is laid out first because the offset of the next one depends on its size after
      // layout, which added strides can enlarge.
      SpvType *Laid = Member->withExplicitLayout();
      SpvDecorationMap Decorations = Struct->getMemberDecorations(I);
      // Each member starts on a multiple of 16, whatever its natural alignment: two 32-bit floats
      // without offsets land at 0 and 16.
      Offset = roundUpTo16(Offset);
      if (!Decorations.count(SpvDecoration::Offset))
        Decorations.set(SpvDecoration::Offset, {SpvOperand::literal(Offset)});
      Offset += Laid->getSizeInBytes();
      Members.push_back(Laid);
      MemberDecorations.push_back(std::move(Decorations));
    }
    return getModule()->getStructType(Members, memberNamesOf(*Struct), MemberDecorations,
                                      getDecorations());
  }
  case SpvObjectKind::TypeMatrix: {
    SpvDecorationMap Decorations = getDecorations();
    if (!Decorations.count(SpvDecoration::MatrixStride))
      Decorations.set(SpvDecoration::MatrixStride, {SpvOperand::literal(16)});
    return getMatrixOf(getElementCount(), getSubType(0), Decorations);
  }
  case SpvObjectKind::TypeArray: {
    SpvType *Element = getSubType(0);
    if (!Element)
      return reportNotRebuilt(this, "lay out");
    // The stride has to come from the element after layout. A struct of two 32-bit floats grows
    // from 8 to 20 bytes, with its members at 0 and 16, so the array's stride becomes 32.
    SpvType *Laid = Element->withExplicitLayout();
    SpvDecorationMap Decorations = getDecorations();
    if (!Decorations.count(SpvDecoration::ArrayStride))
      Decorations.set(SpvDecoration::ArrayStride,
                      {SpvOperand::literal(roundUpTo16(Laid->getSizeInBytes()))});
    return getArrayOfLength(spvDynCast<SpvConstant>(static_cast<SpvTypeArray *>(this)->getLength()),
                            Laid, Decorations);
  }
  default:
    return reportNotRebuilt(this, "lay out");
  }
}

// Each index goes one level down from the pointee, so an empty list gives the pointee itself. The
// result is null if the value is not a pointer or a step finds no type.
SpvType *getIndexedType(const SpvObject *Pointer, llvm::ArrayRef<SpvObject *> Indexes) {
  const auto *PointerType = Pointer ? spvDynCast<SpvTypePointer>(Pointer->getType()) : nullptr;
  SpvType *Type = PointerType ? PointerType->getSubType(0) : nullptr;
  for (const SpvObject *Index : Indexes) {
    if (!Type)
      return nullptr;
    Type = Type->getIndexedType(Index);
  }
  return Type;
}

// Takes the pointer as the first operand and the rest as its indexes; an empty list gives null
// before the first operand is read.
SpvType *getIndexedTypeFromOperands(llvm::ArrayRef<SpvOperand> Operands) {
  if (Operands.empty())
    return nullptr;
  std::vector<SpvObject *> Indexes;
  for (const SpvOperand &Operand : Operands.drop_front())
    Indexes.push_back(Operand.getObject());
  return getIndexedType(Operands.front().getObject(), Indexes);
}

} // namespace pxc
