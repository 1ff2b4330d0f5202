//===- SpvVariable.h - Variables of the SPIR-V module model ----*- C++ -*-===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <string>
#include <utility>
#include <vector>

namespace pxc {

class SpvFunction;
class SpvInstruction;
class SpvLocationIterator;
class SpvType;
struct SpvUsageNode;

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
  // The caller gives the variable a pointer type of the new class too.
  void setStorageClass(uint32_t NewStorageClass) { StorageClass = NewStorageClass; }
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

  // --- Stage interface queries ---------------------------------------------
  // The pointee of the variable's pointer type; null when it has none.
  SpvType *getDataType() const;
  // Whether the variable takes part in the stage's interface: used by an
  // instruction, created by the compiler for one, or, in a tessellation or
  // geometry module, an unused one without Location.
  bool isStageInterface() const;
  bool isStorageBuffer() const;
  // An Output that transform feedback captures (XfbBuffer with an offset,
  // on the variable or on a block member).
  bool isCapturedOutput() const;
  // Patch on the variable, or on member 0 of its block.
  bool isPatch() const;
  bool isTessControlPerVertexOutput() const;
  // An input of a tessellation or geometry stage with one element per
  // vertex of the patch or primitive.
  bool isPerVertexArrayed() const;
  // The input attachments a subpass input covers: the first index in the
  // low half, the count in the high half; index 0xFFFFFFFF and count 0 for
  // anything else.
  uint64_t getInputAttachmentRange() const;
  // Orders a stage's interface: built-ins, then located variables, then
  // the rest, inputs before outputs.
  uint32_t getInterfaceSortKey() const;
  // Whether the next stage of the pipeline reads this output: not when
  // superseded; unused ones only when the compiler made them or a
  // tessellation or geometry stage follows; always when no stage follows;
  // else when the next stage reads a component of one of its leaves.
  bool isActiveInterface() const;
  // The first leaf of the variable's location walk and the end state.
  std::pair<SpvLocationIterator, SpvLocationIterator> getLocationRange() const;

  // --- Interface rewriting ---------------------------------------------------
  // Before every exit point of the module, loads Source and stores the
  // value here; an array is copied element by element.
  void copyFromAtExits(SpvVariable *Source);
  // Makes this a Private variable that is no longer part of the stage
  // interface: out of the built-in index, without BuiltIn and Patch, kept
  // in the extra interface set; Location and Component stay.
  void makePrivate();
  // Every instruction use of this variable now names Replacement, and this
  // one is marked superseded.
  void supersedeBy(SpvVariable *Replacement);
  // Splits this output into a located varying N that takes over its uses
  // and a hardware output H (HardwareBuiltIn, HardwareName) that copies N
  // at the exit points. Returns N, null on failure.
  SpvVariable *splitHardwareOutput(uint32_t HardwareBuiltIn, uint32_t VaryingBuiltIn,
                                   const std::string &HardwareName, uint32_t Location);
  // Before InsertionPoint, copies every leaf of Source (through matrices,
  // arrays and structs; vectors are leaves) into the matching leaf here,
  // converted to this variable's leaf type.
  void copyConvertedFrom(SpvVariable *Source, SpvInstruction *InsertionPoint);

  // The usage tree's root, null until one is set; the variable owns it.
  SpvUsageNode *getUsageTree() const { return UsageTree; }
  void setUsageTree(SpvUsageNode *Root);
  // Marks the whole usage tree of Object when it is a variable with one.
  static void markAllUsed(SpvObject *Object);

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
  SpvUsageNode *UsageTree = nullptr;
};

// Whether some object of Objects carries decoration D itself.
bool anyMemberHasDecoration(const SpvObjectSet &Objects, int32_t D);
// Tessellation control, tessellation evaluation and geometry: stages whose
// inputs (and, for tessellation control, outputs) are arrayed per vertex.
bool isArrayedIoModel(uint32_t ExecutionModel);

// What kind of resource or interface value a variable is.
struct SpvBindingInfo {
  enum : uint32_t {
    None = 0,
    Sampler = 1,
    Image = 2,
    SampledImage = 3,
    Buffer = 4,
    Input = 16,
    Output = 32,
  };
  SpvBindingInfo(void *Pointer, SpvVariable *Variable);
  bool isSamplerOrImage() const { return (Class & 3) != 0; }
  bool isBuffer() const { return (Class & 4) != 0; }
  bool isInputOrOutput() const { return (Class & 48) != 0; }

  uint32_t Class = None;
  void *Pointer;
  SpvVariable *Variable;
};

} // namespace pxc
