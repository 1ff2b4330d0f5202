//===- SpvVariable.h - Variables of the SPIR-V module model ----*- C++ -*-===//
#pragma once

#include "spirv/model/SpvObject.h"

namespace pxc {

class SpvFunction;

enum : uint32_t { SpvStorageClassFunction = 7 };

class SpvVariable final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::Variable; }
  // A variable of Function joins the end of its local-variable list.
  SpvVariable(SpvObject *PointerType, uint32_t StorageClass, SpvFunction *Function,
              SpvObject *Initialiser);
  ~SpvVariable() override;
  // A copy in no function and no module, with its own linked records.
  SpvObject *clone() const override { return new SpvVariable(*this); }
  SpvObject *getType() const override { return PointerType; }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;

  void setType(SpvObject *NewType) { repoint(TypeUse, PointerType, NewType); }
  uint32_t getStorageClass() const { return StorageClass; }
  SpvFunction *getFunction() const { return Function; }
  SpvObject *getInitialiser() const { return Initialiser; }
  void setInitialiser(SpvObject *NewInitialiser) {
    repoint(InitialiserUse, Initialiser, NewInitialiser);
  }
  const SpvUse &getTypeUse() const { return TypeUse; }
  const SpvUse &getInitialiserUse() const { return InitialiserUse; }

  // A resource variable whose binding has no descriptors in the driver's
  // layout (never a dynamic uniform buffer).
  bool isAbsentFromLayout() const;

  // Set on a variable whose uses moved to a new variable.
  bool superseded() const { return Superseded; }
  void setSuperseded(bool Value) { Superseded = Value; }
  // The variable this one was split from; itself when it was not split.
  SpvVariable *flattenedFrom() const { return FlattenedFrom; }
  void setFlattenedFrom(SpvVariable *Source) { FlattenedFrom = Source; }
  uint32_t getSplitElementIndex() const { return SplitElementIndex; }
  uint32_t getSplitArrayLength() const { return SplitArrayLength; }
  void setSplitElement(uint32_t Index, uint32_t Length) {
    SplitElementIndex = Index;
    SplitArrayLength = Length;
  }

private:
  friend class SpvFunction;
  SpvVariable(const SpvVariable &Source);

  SpvObject *PointerType;
  SpvIndexedUse TypeUse{SpvUseRole::VariablePart, this, 0, 0};
  uint32_t StorageClass;
  SpvFunction *Function;
  SpvObject *Initialiser;
  SpvIndexedUse InitialiserUse{SpvUseRole::VariablePart, this, 0, 1};
  bool Superseded = false;
  SpvVariable *FlattenedFrom;
  uint32_t SplitElementIndex = 0;
  uint32_t SplitArrayLength = 0;
};

} // namespace pxc
