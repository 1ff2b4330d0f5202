/*
 * Builds, compares and hashes the SPIR-V type objects and maintains the use records that tie a
 * type to the objects it refers to. A constructor fills the fields, creates any per-slot records
 * and then calls attachUses; destruction detaches those records and unregisters the type.
 * Comparison has two levels: isEquivalent covers kind, decorations and scalar fields, and isEqual
 * adds identity of the sub-type pointers. hashStructure mixes in nothing that isEqual ignores, so
 * equal types hash alike. When a referenced object is replaced, replaceUse finds the slot to
 * re-point from the record's role and index.
 */
#include "spirv/model/SpvTypes.h"

#include "spirv/model/SpvConstants.h"

using namespace llvm;

namespace pxc {

// --- Root type ------------------------------------------------------------------

bool SpvType::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  // Overrides call this first and then static_cast Other to their own class; the cast is valid
  // only because the kinds were found equal here.
  if (getKind() != Other.getKind())
    return false;
  return IgnoreLayout ? getDecorations().matchesIgnoringLayout(Other.getDecorations())
                      : getDecorations().matches(Other.getDecorations());
}

bool SpvType::isEqual(const SpvObject &Other) const {
  const auto *OtherType = spvDynCast<SpvType>(&Other);
  // The call is virtual, so the class's own scalar fields are compared here too. Overrides of
  // isEqual need to add only the sub-type pointers.
  return OtherType && isEquivalent(*OtherType, false);
}

// Two distinct TypeInt objects give false even with the same width and sign, since other kinds
// rely on identity alone. Two distinct arrays with the same length object, element and decorations
// give true.
bool SpvType::equals(const SpvType &Other) const {
  if (this == &Other)
    return true;
  if (getKind() == SpvObjectKind::TypeArray || getKind() == SpvObjectKind::TypeStruct)
    return isEqual(Other);
  return false;
}

size_t SpvType::hashStructure() const { return hash_value(static_cast<uint32_t>(getKind())); }

// --- Forward pointer and int --------------------------------------------------------

SpvTypeForwardPointer::SpvTypeForwardPointer(uint32_t StorageClass)
    : SpvType(SpvObjectKind::TypeForwardPointer), StorageClass(StorageClass) {
  // Called from the leaf constructor because a virtual call made in SpvType's constructor would
  // reach only SpvType::attachUses, not the overrides that link sub-types.
  attachUses();
}

SpvTypeForwardPointer::SpvTypeForwardPointer(const SpvTypeForwardPointer &Source)
    : SpvType(Source), StorageClass(Source.StorageClass) {
  attachUses();
}

// Unregistering belongs in the leaf destructor: the class's fields and virtual overrides still
// work here, and no longer do once ~SpvType runs.
SpvTypeForwardPointer::~SpvTypeForwardPointer() { unregisterFromModule(); }

SpvTypeInt::SpvTypeInt(uint32_t Width, bool Signed)
    : SpvType(SpvObjectKind::TypeInt), Width(Width), Signed(Signed) {
  attachUses();
}

SpvTypeInt::SpvTypeInt(const SpvTypeInt &Source)
    : SpvType(Source), Width(Source.Width), Signed(Source.Signed) {
  attachUses();
}

SpvTypeInt::~SpvTypeInt() { unregisterFromModule(); }

bool SpvTypeInt::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  if (!SpvType::isEquivalent(Other, IgnoreLayout))
    return false;
  const auto &O = static_cast<const SpvTypeInt &>(Other);
  return Width == O.Width && Signed == O.Signed;
}

size_t SpvTypeInt::hashStructure() const {
  return hash_combine(SpvType::hashStructure(), Width, Signed);
}

// --- Array --------------------------------------------------------------------------

SpvTypeArray::SpvTypeArray(SpvObject *Length, SpvObject *Element)
    : SpvType(SpvObjectKind::TypeArray), Length(Length), Element(Element) {
  attachUses();
}

SpvTypeArray::SpvTypeArray(const SpvTypeArray &Source)
    : SpvType(Source), Length(Source.Length), Element(Source.Element) {
  // The copy shares Length and Element with Source but has its own two records, which name the
  // copy as user and must be linked separately.
  attachUses();
}

SpvTypeArray::~SpvTypeArray() {
  detachUse(ElementUse, Element);
  detachUse(LengthUse, Length);
  unregisterFromModule();
}

// The record's index tells the two slots apart: 1 is ElementUse and 0 is LengthUse, as their
// initializers set them. Any other role goes to the base class.
void SpvTypeArray::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() != SpvUseRole::ArrayPart)
    SpvType::replaceUse(U, New);
  else if (U.getIndex() == 1)
    setSubType(0, New);
  else
    setLength(New);
}

void SpvTypeArray::attachUses() {
  if (Element)
    Element->linkUse(ElementUse);
  // A runtime array has no length object, so there is nothing to link.
  if (Length)
    Length->linkUse(LengthUse);
  SpvType::attachUses();
}

bool SpvTypeArray::isEqual(const SpvObject &Other) const {
  if (!SpvType::isEqual(Other))
    return false;
  const auto &O = static_cast<const SpvTypeArray &>(Other);
  return Length == O.Length && Element == O.Element;
}

// Length and Element are hashed as pointers, so re-pointing either one changes the hash of the
// array.
size_t SpvTypeArray::hashStructure() const {
  return hash_combine(SpvType::hashStructure(), Length, Element);
}

// Zero does not prove a runtime array: a length object that is not an SpvConstantInt also gives 0,
// while isComposite still answers true for it.
uint32_t SpvTypeArray::getElementCount() const {
  const auto *Constant = spvDynCast<SpvConstantInt>(Length);
  return Constant ? static_cast<uint32_t>(Constant->getBits()) : 0;
}

// --- Struct -------------------------------------------------------------------------

SpvTypeStruct::SpvTypeStruct(ArrayRef<SpvObject *> Members)
    : SpvType(SpvObjectKind::TypeStruct), Members(Members.begin(), Members.end()),
      MemberDecorations(Members.size()) {
  // attachUses dereferences MemberUses[I] for each non-null member, so the records must exist
  // before it runs.
  growIndexedUses(MemberUses, SpvUseRole::StructMember, this, Members.size());
  attachUses();
}

SpvTypeStruct::SpvTypeStruct(const SpvTypeStruct &Source)
    : SpvType(Source), Members(Source.Members), MemberNames(Source.MemberNames),
      MemberDecorations(Source.MemberDecorations) {
  growIndexedUses(MemberUses, SpvUseRole::StructMember, this, Members.size());
  attachUses();
}

SpvTypeStruct::~SpvTypeStruct() {
  for (size_t I = 0; I < Members.size(); ++I)
    detachUse(*MemberUses[I], Members[I]);
  unregisterFromModule();
}

// Each member slot has its own record. In a struct that uses one type for members 0 and 1,
// replacing the use with index 1 leaves member 0 alone.
void SpvTypeStruct::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::StructMember)
    setSubType(static_cast<uint32_t>(U.getIndex()), New);
  else
    SpvType::replaceUse(U, New);
}

void SpvTypeStruct::attachUses() {
  for (size_t I = 0; I < Members.size(); ++I)
    if (Members[I])
      Members[I]->linkUse(*MemberUses[I]);
  SpvType::attachUses();
}

SpvType *SpvTypeStruct::getSubType(uint32_t Index) const {
  return Index < Members.size() ? spvDynCast<SpvType>(Members[Index]) : nullptr;
}

// An index at or past the member count is ignored without a report.
void SpvTypeStruct::setSubType(uint32_t Index, SpvObject *NewType) {
  if (Index < Members.size())
    repoint(*MemberUses[Index], Members[Index], NewType);
}

bool SpvTypeStruct::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  if (!SpvType::isEquivalent(Other, IgnoreLayout))
    return false;
  const auto &O = static_cast<const SpvTypeStruct &>(Other);
  // The loop below indexes both decoration lists by this struct's member count, so the counts must
  // agree first.
  if (Members.size() != O.Members.size())
    return false;
  // Member decorations count in full whatever the flag: two structs that
  // differ only in member offsets never stand for each other.
  for (size_t I = 0; I < Members.size(); ++I)
    if (!MemberDecorations[I].matches(O.MemberDecorations[I]))
      return false;
  // Member types and names have not been looked at: a struct of one int and a struct of one float
  // are equivalent if their decorations match.
  return true;
}

// Members are compared as pointers, in order. Member names take no part here or in the hash, so
// structs that differ only in names are equal.
bool SpvTypeStruct::isEqual(const SpvObject &Other) const {
  return SpvType::isEqual(Other) && Members == static_cast<const SpvTypeStruct &>(Other).Members;
}

size_t SpvTypeStruct::hashStructure() const {
  return hash_combine(SpvType::hashStructure(), hash_combine_range(Members.begin(), Members.end()));
}

// --- Image, sampled image and pointer ----------------------------------------------------

SpvTypeImage::SpvTypeImage(SpvObject *SampledType, const Properties &Props)
    : SpvOneSubType(SpvObjectKind::TypeImage, SampledType), Props(Props) {
  // SpvOneSubType's constructors store the sub-type without linking it, yet its destructor
  // detaches the record, so each leaf constructor has to make this call.
  attachUses();
}

SpvTypeImage::SpvTypeImage(const SpvTypeImage &Source)
    : SpvOneSubType(Source), Props(Source.Props) {
  attachUses();
}

// Here the type unregisters first and ~SpvOneSubType detaches the sub-type afterwards, the reverse
// of the order in arrays, structs and function types.
SpvTypeImage::~SpvTypeImage() { unregisterFromModule(); }

bool SpvTypeImage::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  return SpvType::isEquivalent(Other, IgnoreLayout) &&
         Props == static_cast<const SpvTypeImage &>(Other).Props;
}

// Keep this list within what Properties::operator== compares; a field hashed but not compared
// would give equal images different hashes.
size_t SpvTypeImage::hashStructure() const {
  return hash_combine(SpvOneSubType::hashStructure(), Props.Dim, Props.Depth, Props.Arrayed,
                      Props.Multisampled, Props.Sampled, Props.Format, Props.Access);
}

// There is no isEquivalent override because the class adds no scalar field: kind, decorations and
// the image pointer settle equality.
SpvTypeSampledImage::SpvTypeSampledImage(SpvObject *Image)
    : SpvOneSubType(SpvObjectKind::TypeSampledImage, Image) {
  attachUses();
}

SpvTypeSampledImage::SpvTypeSampledImage(const SpvTypeSampledImage &Source)
    : SpvOneSubType(Source) {
  attachUses();
}

SpvTypeSampledImage::~SpvTypeSampledImage() { unregisterFromModule(); }

SpvTypePointer::SpvTypePointer(uint32_t StorageClass, SpvObject *Pointee)
    : SpvOneSubType(SpvObjectKind::TypePointer, Pointee), StorageClass(StorageClass) {
  attachUses();
}

SpvTypePointer::SpvTypePointer(const SpvTypePointer &Source)
    : SpvOneSubType(Source), StorageClass(Source.StorageClass) {
  attachUses();
}

SpvTypePointer::~SpvTypePointer() { unregisterFromModule(); }

// The pointee is not compared, so pointers to different types in one storage class are equivalent
// but not equal.
bool SpvTypePointer::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  return SpvType::isEquivalent(Other, IgnoreLayout) &&
         StorageClass == static_cast<const SpvTypePointer &>(Other).StorageClass;
}

size_t SpvTypePointer::hashStructure() const {
  return hash_combine(SpvOneSubType::hashStructure(), StorageClass);
}

// --- Function type ------------------------------------------------------------------

SpvTypeFunction::SpvTypeFunction(SpvObject *Return, ArrayRef<SpvObject *> Parameters)
    : SpvType(SpvObjectKind::TypeFunction), Return(Return),
      Parameters(Parameters.begin(), Parameters.end()) {
  growIndexedUses(ParameterUses, SpvUseRole::FunctionTypePart, this, Parameters.size());
  attachUses();
}

SpvTypeFunction::SpvTypeFunction(const SpvTypeFunction &Source)
    : SpvType(Source), Return(Source.Return), Parameters(Source.Parameters) {
  growIndexedUses(ParameterUses, SpvUseRole::FunctionTypePart, this, Parameters.size());
  attachUses();
}

SpvTypeFunction::~SpvTypeFunction() {
  detachUse(ReturnUse, Return);
  for (size_t I = 0; I < Parameters.size(); ++I)
    detachUse(*ParameterUses[I], Parameters[I]);
  unregisterFromModule();
}

// Records count parameters from 0 and give the return type -1, while sub-type indices start with
// the return type, hence the added 1. The return record becomes index 0; the third parameter's
// record, 2, becomes index 3, which setSubType maps back to Parameters[2].
void SpvTypeFunction::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::FunctionTypePart)
    setSubType(static_cast<uint32_t>(U.getIndex() + 1), New);
  else
    SpvType::replaceUse(U, New);
}

void SpvTypeFunction::attachUses() {
  if (Return)
    Return->linkUse(ReturnUse);
  for (size_t I = 0; I < Parameters.size(); ++I)
    if (Parameters[I])
      Parameters[I]->linkUse(*ParameterUses[I]);
  SpvType::attachUses();
}

SpvType *SpvTypeFunction::getSubType(uint32_t Index) const {
  if (Index == 0)
    return spvDynCast<SpvType>(Return);
  // The bound is inclusive because parameters start at index 1: with two parameters, 1 and 2 are
  // valid and 3 gives null.
  return Index <= Parameters.size() ? spvDynCast<SpvType>(Parameters[Index - 1]) : nullptr;
}

void SpvTypeFunction::setSubType(uint32_t Index, SpvObject *NewType) {
  if (Index == 0)
    repoint(ReturnUse, Return, NewType);
  else if (Index <= Parameters.size())
    repoint(*ParameterUses[Index - 1], Parameters[Index - 1], NewType);
}

// Only the number of parameters is compared; their types and the return type are left to isEqual.
bool SpvTypeFunction::isEquivalent(const SpvType &Other, bool IgnoreLayout) const {
  return SpvType::isEquivalent(Other, IgnoreLayout) &&
         Parameters.size() == static_cast<const SpvTypeFunction &>(Other).Parameters.size();
}

bool SpvTypeFunction::isEqual(const SpvObject &Other) const {
  if (!SpvType::isEqual(Other))
    return false;
  const auto &O = static_cast<const SpvTypeFunction &>(Other);
  return Return == O.Return && Parameters == O.Parameters;
}

size_t SpvTypeFunction::hashStructure() const {
  return hash_combine(SpvType::hashStructure(), Return,
                      hash_combine_range(Parameters.begin(), Parameters.end()));
}

} // namespace pxc
