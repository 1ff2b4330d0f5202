//===- SpvConstants.h - Constant classes of the SPIR-V model ---*- C++ -*-===//
//
// Constants are unique per module like types: a getter builds a template on
// the stack, SpvModule::findOrAddConstant returns the module's equal
// constant or adopts a clone, and the template is destroyed again. Equality
// compares the result type and the elements by identity, so it relies on
// types and element constants being unique already.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include "llvm/ADT/Hashing.h"

#include <memory>
#include <vector>

namespace pxc {

class SpvType;

class SpvConstant : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return isConstantKind(O->getKind()); }
  ~SpvConstant() override;

  SpvObject *getType() const override { return ResultType; }
  void setType(SpvObject *NewType) { repoint(TypeUse, ResultType, NewType); }
  const SpvUse &getTypeUse() const { return TypeUse; }
  bool isSpecialisation() const { return Specialisation; }
  // Makes a specialisation constant a plain one with its current value.
  void clearSpecialisation() {
    Specialisation = false;
    noteUniquingKeyChanged();
  }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;
  // Kind, decorations, the same result type object and specialisation flag.
  bool isEqual(const SpvObject &Other) const override;
  // Hash of what isEqual compares, decorations left out.
  virtual size_t hashStructure() const;
  // This constant as a constant of NewType, a type of the same shape
  // (laid out or widened differently): composite elements are converted
  // to NewType's elements in turn. The module's unique constant; this one
  // stays as it is.
  SpvConstant *withType(SpvType *NewType);

protected:
  // A constant in no module; value fields are the caller's to set.
  SpvConstant(SpvObjectKind Kind, SpvObject *ResultType, bool Specialisation);
  SpvConstant(const SpvConstant &Source);

private:
  SpvObject *ResultType;
  SpvUse TypeUse{SpvUseRole::ConstantType, this};
  bool Specialisation;
};

class SpvConstantBool final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::ConstantBool; }
  SpvConstantBool(SpvObject *ResultType, bool Value, bool Specialisation = false);
  SpvConstantBool(const SpvConstantBool &Source);
  ~SpvConstantBool() override;
  SpvObject *clone() const override { return new SpvConstantBool(*this); }
  bool isEqual(const SpvObject &Other) const override;
  size_t hashStructure() const override;
  bool getValue() const { return Value; }
  void setValue(bool NewValue) {
    Value = NewValue;
    noteUniquingKeyChanged();
  }

private:
  bool Value;
};

// Integer and float constants: 64 value bits. A 32-bit or narrower value
// sits in the low bits (a half float's 16 bits, a single float's 32).
template <SpvObjectKind K> class SpvBitsConstant final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == K; }
  SpvBitsConstant(SpvObject *ResultType, uint64_t Bits, bool Specialisation = false)
      : SpvConstant(K, ResultType, Specialisation), Bits(Bits) {}
  SpvBitsConstant(const SpvBitsConstant &Source) : SpvConstant(Source), Bits(Source.Bits) {}
  ~SpvBitsConstant() override = default;
  SpvObject *clone() const override { return new SpvBitsConstant(*this); }
  bool isEqual(const SpvObject &Other) const override {
    return SpvConstant::isEqual(Other) && Bits == static_cast<const SpvBitsConstant &>(Other).Bits;
  }
  size_t hashStructure() const override {
    return llvm::hash_combine(SpvConstant::hashStructure(), Bits);
  }
  uint64_t getBits() const { return Bits; }
  void setBits(uint64_t NewBits) {
    Bits = NewBits;
    this->noteUniquingKeyChanged();
  }

private:
  uint64_t Bits;
};

using SpvConstantInt = SpvBitsConstant<SpvObjectKind::ConstantInt>;
using SpvConstantFloat = SpvBitsConstant<SpvObjectKind::ConstantFloat>;

// The value of a float constant as a single-precision float: a 16-bit type
// widens its half bits, any other reads the low 32 bits.
float getValueAsFloat(const SpvConstantFloat &Constant);

class SpvConstantComposite final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) {
    return O->getKind() == SpvObjectKind::ConstantComposite;
  }
  SpvConstantComposite(SpvObject *ResultType, bool Specialisation = false);
  SpvConstantComposite(const SpvConstantComposite &Source);
  ~SpvConstantComposite() override;
  SpvObject *clone() const override { return new SpvConstantComposite(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  bool isEqual(const SpvObject &Other) const override;
  size_t hashStructure() const override;

  llvm::ArrayRef<SpvObject *> getElements() const { return Elements; }
  // Replaces the elements, keeping one record per element; records beyond
  // the new count stay unlinked until the composite goes.
  void setElements(llvm::ArrayRef<SpvObject *> NewElements);
  void setElement(uint32_t Index, SpvObject *NewElement);
  size_t getElementRecordCount() const { return ElementUses.size(); }
  const SpvUse &getElementUse(uint32_t Index) const { return *ElementUses[Index]; }

private:
  std::vector<SpvObject *> Elements;
  std::vector<std::unique_ptr<SpvCompositeElementUse>> ElementUses;
};

class SpvConstantSampler final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::ConstantSampler; }
  SpvConstantSampler(SpvObject *ResultType, uint32_t AddressingMode, uint32_t Normalised,
                     uint32_t FilterMode);
  SpvConstantSampler(const SpvConstantSampler &Source);
  ~SpvConstantSampler() override;
  SpvObject *clone() const override { return new SpvConstantSampler(*this); }
  bool isEqual(const SpvObject &Other) const override;
  size_t hashStructure() const override;
  uint32_t getAddressingMode() const { return AddressingMode; }
  uint32_t getNormalised() const { return Normalised; }
  uint32_t getFilterMode() const { return FilterMode; }

private:
  uint32_t AddressingMode;
  uint32_t Normalised;
  uint32_t FilterMode;
};

// OpConstantNull and OpUndef: no fields.
template <SpvObjectKind K> class SpvValuelessConstant final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == K; }
  explicit SpvValuelessConstant(SpvObject *ResultType, bool Specialisation = false)
      : SpvConstant(K, ResultType, Specialisation) {}
  SpvValuelessConstant(const SpvValuelessConstant &Source) : SpvConstant(Source) {}
  ~SpvValuelessConstant() override = default;
  SpvObject *clone() const override { return new SpvValuelessConstant(*this); }
};

using SpvConstantNull = SpvValuelessConstant<SpvObjectKind::ConstantNull>;
using SpvUndef = SpvValuelessConstant<SpvObjectKind::Undef>;

class SpvSpecConstantOp final : public SpvConstant {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::SpecConstantOp; }
  SpvSpecConstantOp(SpvObject *ResultType, uint32_t Opcode);
  SpvSpecConstantOp(const SpvSpecConstantOp &Source);
  ~SpvSpecConstantOp() override;
  SpvObject *clone() const override { return new SpvSpecConstantOp(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  bool isEqual(const SpvObject &Other) const override;
  size_t hashStructure() const override;
  uint32_t getOpcode() const { return Opcode; }
  const SpvOperandList &getOperands() const { return Operands; }
  // Replaces the operands; those naming kinds 21-36 get records.
  void setOperands(llvm::ArrayRef<SpvOperand> NewOperands);

private:
  void releaseRecords();
  uint32_t Opcode;
  SpvOperandList Operands;
};

} // namespace pxc
