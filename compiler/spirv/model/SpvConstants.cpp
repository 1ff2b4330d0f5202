/*
 * Implements the constants of a SPIR-V module as nodes that hold their result type and any
 * operands by pointer, and keep a use record linked to each such target that is tracked. Replacing
 * an object goes through those records: replaceUse reads the record's role, and for list entries
 * its index, to find the pointer to change. isEqual and hashStructure build on each other from
 * base to derived class and give the key by which equal constants are made unique. Both must
 * therefore cover the same fields, and a change to an element or operand list has to be announced
 * with noteUniquingKeyChanged.
 */
#include "spirv/model/SpvConstants.h"

#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvValueBits.h"

#include <cstring>

using namespace llvm;

namespace pxc {

// --- Base -----------------------------------------------------------------------------

SpvConstant::SpvConstant(SpvObjectKind Kind, SpvObject *ResultType, bool Specialisation)
    : SpvObject(Kind), ResultType(ResultType), Specialisation(Specialisation) {
  attachUses();
}

// A copy takes the source's type pointer but links its own TypeUse, so the original and the clone
// can be repointed or destroyed independently.
SpvConstant::SpvConstant(const SpvConstant &Source)
    : SpvObject(Source), ResultType(Source.ResultType), Specialisation(Source.Specialisation) {
  attachUses();
}

// Runs after the derived destructors, so elements and operands are already gone when the constant
// is unregistered. The getters' stack templates come through here as well as adopted constants.
SpvConstant::~SpvConstant() {
  detachUse(TypeUse, ResultType);
  unregisterFromModule();
}

void SpvConstant::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::ConstantType)
    setType(New);
  else
    SpvObject::replaceUse(U, New);
}

// A constant without a result type links nothing for it. The constructors call this before any
// derived member exists, so classes with operand lists must link those themselves.
void SpvConstant::attachUses() {
  if (ResultType)
    ResultType->linkUse(TypeUse);
  SpvObject::attachUses();
}

bool SpvConstant::isEqual(const SpvObject &Other) const {
  if (!SpvObject::isEqual(Other))
    return false;
  // The cast relies on the base comparison having rejected objects of another kind.
  const auto &O = static_cast<const SpvConstant &>(Other);
  return ResultType == O.ResultType && Specialisation == O.Specialisation;
}

// Types are hashed by address, as isEqual compares them, so the value is only meaningful within
// one run.
size_t SpvConstant::hashStructure() const {
  return hash_combine(static_cast<uint32_t>(getKind()), ResultType, Specialisation);
}

// --- Bool -----------------------------------------------------------------------------

SpvConstantBool::SpvConstantBool(SpvObject *ResultType, bool Value, bool Specialisation)
    : SpvConstant(SpvObjectKind::ConstantBool, ResultType, Specialisation), Value(Value) {}

SpvConstantBool::SpvConstantBool(const SpvConstantBool &Source)
    : SpvConstant(Source), Value(Source.Value) {}

SpvConstantBool::~SpvConstantBool() = default;

bool SpvConstantBool::isEqual(const SpvObject &Other) const {
  return SpvConstant::isEqual(Other) && Value == static_cast<const SpvConstantBool &>(Other).Value;
}

size_t SpvConstantBool::hashStructure() const {
  return hash_combine(SpvConstant::hashStructure(), Value);
}

// Widens a half to single precision first: bits 0x3C00 become 0x3F800000, which is 1.0. Any other
// type, or none, has its low 32 bits read as a single.
float getValueAsFloat(const SpvConstantFloat &Constant) {
  const auto *Type = spvDynCast<SpvTypeFloat>(Constant.getType());
  uint32_t Bits = Type && Type->getValue() == 16
                      ? halfToFloatBits(static_cast<uint16_t>(Constant.getBits()))
                      : static_cast<uint32_t>(Constant.getBits());
  float Value;
  std::memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

// --- Composite ------------------------------------------------------------------------

SpvConstantComposite::SpvConstantComposite(SpvObject *ResultType, bool Specialisation)
    : SpvConstant(SpvObjectKind::ConstantComposite, ResultType, Specialisation) {}

// The element records are not copied; setElements creates and links new ones that name this
// composite as their user.
SpvConstantComposite::SpvConstantComposite(const SpvConstantComposite &Source)
    : SpvConstant(Source) {
  setElements(Source.Elements);
}

SpvConstantComposite::~SpvConstantComposite() {
  for (size_t I = 0; I < Elements.size(); ++I)
    detachUse(*ElementUses[I], Elements[I]);
}

void SpvConstantComposite::setElements(ArrayRef<SpvObject *> NewElements) {
  // The old links must go while Elements still says which object each record hangs on.
  for (size_t I = 0; I < Elements.size(); ++I)
    if (Elements[I])
      Elements[I]->unlinkUse(*ElementUses[I]);
  growIndexedUses(ElementUses, SpvUseRole::CompositeElement, this, NewElements.size());
  // A caller may pass this composite's own list, and a vector must not be assigned from its own
  // storage.
  if (NewElements.data() != Elements.data())
    Elements.assign(NewElements.begin(), NewElements.end());
  for (size_t I = 0; I < Elements.size(); ++I)
    if (Elements[I])
      Elements[I]->linkUse(*ElementUses[I]);
  noteUniquingKeyChanged();
}

// An index past the end is ignored.
void SpvConstantComposite::setElement(uint32_t Index, SpvObject *NewElement) {
  if (Index < Elements.size())
    repoint(*ElementUses[Index], Elements[Index], NewElement);
}

// Each position has its own record, so for elements (A, A, B) a replacement through record 0
// changes the first A and leaves the second.
void SpvConstantComposite::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::CompositeElement)
    setElement(static_cast<uint32_t>(U.getIndex()), New);
  else
    SpvConstant::replaceUse(U, New);
}

// Elements are compared by address and in order, so two composites match only if their elements
// are the very same objects.
bool SpvConstantComposite::isEqual(const SpvObject &Other) const {
  return SpvConstant::isEqual(Other) &&
         Elements == static_cast<const SpvConstantComposite &>(Other).Elements;
}

size_t SpvConstantComposite::hashStructure() const {
  return hash_combine(SpvConstant::hashStructure(),
                      hash_combine_range(Elements.begin(), Elements.end()));
}

// --- Sampler --------------------------------------------------------------------------

SpvConstantSampler::SpvConstantSampler(SpvObject *ResultType, uint32_t AddressingMode,
                                       uint32_t Normalised, uint32_t FilterMode)
    : SpvConstant(SpvObjectKind::ConstantSampler, ResultType, false),
      AddressingMode(AddressingMode), Normalised(Normalised), FilterMode(FilterMode) {}

SpvConstantSampler::SpvConstantSampler(const SpvConstantSampler &Source)
    : SpvConstant(Source), AddressingMode(Source.AddressingMode), Normalised(Source.Normalised),
      FilterMode(Source.FilterMode) {}

SpvConstantSampler::~SpvConstantSampler() = default;

bool SpvConstantSampler::isEqual(const SpvObject &Other) const {
  if (!SpvConstant::isEqual(Other))
    return false;
  const auto &O = static_cast<const SpvConstantSampler &>(Other);
  return AddressingMode == O.AddressingMode && Normalised == O.Normalised &&
         FilterMode == O.FilterMode;
}

size_t SpvConstantSampler::hashStructure() const {
  return hash_combine(SpvConstant::hashStructure(), AddressingMode, Normalised, FilterMode);
}

// --- Spec-constant operation ----------------------------------------------------------------

SpvSpecConstantOp::SpvSpecConstantOp(SpvObject *ResultType, uint32_t Opcode)
    : SpvConstant(SpvObjectKind::SpecConstantOp, ResultType, true), Opcode(Opcode) {}

SpvSpecConstantOp::SpvSpecConstantOp(const SpvSpecConstantOp &Source)
    : SpvConstant(Source), Opcode(Source.Opcode) {
  setOperands(Source.Operands);
}

SpvSpecConstantOp::~SpvSpecConstantOp() { releaseRecords(); }

// Each record is detached while its operand still names the target, then freed. Clearing the
// pointer makes a repeated call harmless.
void SpvSpecConstantOp::releaseRecords() {
  for (SpvOperand &Operand : Operands) {
    SpvUse *Record = Operand.getRecord();
    if (!Record)
      continue;
    detachUse(*Record, Operand.getObject());
    delete Record;
    Operand.setRecord(nullptr);
  }
}

void SpvSpecConstantOp::setOperands(ArrayRef<SpvOperand> NewOperands) {
  // Copy first: NewOperands may be this operation's own list.
  SpvOperandList Copy(NewOperands.begin(), NewOperands.end());
  releaseRecords();
  Operands = std::move(Copy);
  // Records carry the operand's position, not a running count: if only operands 0 and 2 are
  // tracked, their records hold indices 0 and 2. The new record replaces any pointer that came
  // along with the copied operand.
  for (size_t I = 0; I < Operands.size(); ++I) {
    if (!isTrackedListOperand(Operands[I]))
      continue;
    auto *Record =
        new SpvSpecConstantOpUse(SpvUseRole::SpecConstantOperand, this, 0, static_cast<int32_t>(I));
    Operands[I].setRecord(Record);
    Operands[I].getObject()->linkUse(*Record);
  }
  noteUniquingKeyChanged();
}

// Swaps one operand and keeps its record if the new target can be tracked, otherwise drops it.
void SpvSpecConstantOp::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() != SpvUseRole::SpecConstantOperand) {
    SpvConstant::replaceUse(U, New);
    return;
  }
  size_t I = static_cast<size_t>(U.getIndex());
  if (I >= Operands.size())
    return;
  SpvOperand &Operand = Operands[I];
  // Fetched before the operand is overwritten below, since the assignment would lose the only
  // pointer to the record.
  SpvUse *Record = Operand.getRecord();
  if (Record && isTrackedListOperand(Operand))
    Operand.getObject()->unlinkUse(*Record);
  Operand = SpvOperand(New);
  if (New && isTrackedListTargetKind(New->getKind())) {
    if (!Record)
      Record = new SpvSpecConstantOpUse(SpvUseRole::SpecConstantOperand, this, 0,
                                        static_cast<int32_t>(I));
    Operand.setRecord(Record);
    New->linkUse(*Record);
  } else {
    // Null or an untracked kind needs no record. If U is this record, it no longer exists on
    // return, so the caller must not touch it again.
    delete Record;
  }
  noteUniquingKeyChanged();
}

bool SpvSpecConstantOp::isEqual(const SpvObject &Other) const {
  if (!SpvConstant::isEqual(Other))
    return false;
  const auto &O = static_cast<const SpvSpecConstantOp &>(Other);
  return Opcode == O.Opcode && Operands == O.Operands;
}

size_t SpvSpecConstantOp::hashStructure() const {
  // Starting from the opcode and count, operands are folded in one after another, so their order
  // affects the hash just as it affects isEqual.
  size_t Hash = hash_combine(SpvConstant::hashStructure(), Opcode, Operands.size());
  for (const SpvOperand &Operand : Operands)
    Hash = hash_combine(Hash, static_cast<uint32_t>(Operand.getKind()), Operand.getObject(),
                        Operand.getLiteral());
  return Hash;
}

} // namespace pxc
