//===- SpvTypes.h - Type classes of the SPIR-V module model ----*- C++ -*-===//
//
// Types are unique per module: a new one is built as a template, matched
// against the module's own (SpvModule::findOrAddType) and cloned only when
// none is equal, so identity of type pointers is type equality.
//
// Every type answers the same sub-type and element operations, so generic
// code can walk type trees without knowing the class. A class without
// sub-types or elements answers 0 or null: callers that may meet any type
// ask getSubTypeCount or isComposite first.
//
// References to sub-types are held as objects: while a module is read, a
// reference may name a forward-reference placeholder that is re-pointed to
// the type once it is defined; getSubType answers null for it meanwhile.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include "llvm/ADT/Hashing.h"

#include <memory>
#include <string>
#include <vector>

namespace pxc {

class SpvConstant;
class SpvInstruction;
struct SpvUsageNode;

class SpvType : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return isTypeKind(O->getKind()); }

  virtual uint32_t getSubTypeCount() const { return 0; }
  virtual SpvType *getSubType(uint32_t Index) const { return nullptr; }
  virtual void setSubType(uint32_t Index, SpvObject *NewType) {}
  virtual bool isComposite() const { return false; }
  virtual uint32_t getElementCount() const { return 0; }
  virtual SpvType *getElementType(uint32_t Index) const { return nullptr; }
  virtual void setElementType(uint32_t Index, SpvObject *NewType) {}
  // Shallow structural test: kind, decorations (layout ones left out when
  // IgnoreLayout) and the class's scalar fields; sub-types are the caller's.
  virtual bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const;
  // isEquivalent without ignoring layout, and the very same sub-types.
  bool isEqual(const SpvObject &Other) const override;
  // Same object, or for arrays and structs equal by isEqual.
  bool equals(const SpvType &Other) const;
  // Hash of what isEqual compares, decorations left out (they may change
  // without the module hearing of it; isEqual still compares them).
  virtual size_t hashStructure() const;

  // --- Unique types of the module of the first argument ---------------------
  static SpvType *getVectorOf(uint32_t Count, SpvType *Component);
  static SpvType *getMatrixOf(uint32_t Count, SpvType *Column, const SpvDecorationMap &Decorations);
  // No length constant gives the runtime array.
  static SpvType *getArrayOfLength(SpvConstant *Length, SpvType *Element,
                                   const SpvDecorationMap &Decorations);
  static SpvType *getImageTypeFor(SpvType *Sampled, uint32_t Dim, uint32_t Depth, bool Arrayed,
                                  bool Multisampled, uint32_t SampledMode, uint32_t Format,
                                  uint32_t Access);
  static SpvType *getSampledImageType(const SpvObject &InModule, SpvType *Image);
  static SpvType *getPointerTo(SpvType *Pointee, uint32_t StorageClass);
  // The module of Return is the one asked.
  static SpvType *getFunctionType(SpvObject *Return, llvm::ArrayRef<SpvObject *> Parameters);
  // Value converted to the integer type Target: Value itself when it has
  // that type, else a new conversion instruction before Anchor.
  static SpvObject *getConversionOpcode(SpvInstruction *Anchor, SpvType *Target, SpvObject *Value);

  // --- Layout -------------------------------------------------------------
  // Scalar layout: explicit Offset, ArrayStride and MatrixStride win, and
  // nothing is rounded up to 16 bytes. A type without a layout (void,
  // image, function...) or a size beyond 32 bits answers 0 and reports the
  // failure on the compile's error channel.
  uint32_t getSizeInBytes() const;
  // A 20-byte bounded pointer has alignment 20: code forming an llvm::Align
  // from an alignment must use 4 for it.
  uint32_t getAlignment() const;
  uint32_t getMemberSize(uint32_t Index) const;
  uint32_t getMemberAlignment(uint32_t Index) const;
  uint32_t getMemberOffset(uint32_t Index) const;
  uint32_t getStride() const;
  // Bytes up to the end of the last member, without trailing padding.
  uint32_t getUnpaddedSize() const;
  // The innermost non-array type; Count becomes the product of the array
  // lengths, 0 for no array and -1 when a level is a runtime array.
  const SpvType *stripArrays(int32_t &Count) const;
  // The module's 16-bit float for a relaxed 32-bit float, else this type.
  SpvType *getRelaxedType(bool Relaxed) const;
  // Grows Offset by the packed size of the type, relaxed members at 16 bits.
  void accumulatePackedSize(bool Relaxed, uint32_t &Offset) const;
  bool hasRowMajor() const;
  // Sampler, image, sampled image, or an array of them.
  bool isOpaqueOrArrayOfOpaque() const;

  // --- Shape queries -----------------------------------------------------------
  // Whether some sub-type, at any depth, is a matrix or an array; the type
  // itself is not tested. Pointers are not followed: a struct that points
  // to itself must not send the walk round for ever.
  bool findMatrixOrArrayMember() const;
  // Decoration D on the type, on a member of a struct, or on any sub-type
  // at any depth; pointers are not followed.
  bool hasDecorationDeep(int32_t D) const;
  // The element count of the second type field: the column type of a
  // matrix, the pointee of a pointer.
  uint32_t getRowCount() const;
  // The scalar type of a matrix's columns.
  SpvType *getMatrixComponentType() const;
  // Crosses at most one array level to a struct. IsArray tells whether a
  // level was crossed; Length becomes that array's length constant unless
  // it is a runtime array, which keeps the caller's value.
  bool getStructThroughArray(bool &IsArray, SpvObject *&Length, SpvType *&Struct) const;
  // An image itself, or the image of a sampled image; null for other kinds.
  SpvType *getImageType() const;
  // Sampler, image or sampled image.
  bool isOpaque() const;
  bool isHostShareable() const;
  // The type that the literal indices in operand slots [First, Last) of
  // Inst select, each step taking a composite's element or any other
  // type's pointee; null when an index leaves the type.
  SpvType *getCompositeElementType(const SpvInstruction &Inst, uint32_t First, uint32_t Last) const;
  // The member that constant Index selects of a struct, element 0 of other
  // composites, the pointee of anything else; null when nothing is there.
  SpvType *getIndexedType(const SpvObject *Index) const;

  // --- Interface locations -----------------------------------------------------
  // Four-component locations the type occupies, counted in 64 bits and
  // saturated, so that no shader's array lengths make it wrap.
  uint64_t getLocationCount() const;
  // A new usage tree mirroring the type; the caller destroys it.
  SpvUsageNode *buildUsageTree() const;

  // --- Unique constants of this type ----------------------------------------
  SpvConstant *getBoolConstant(bool Value);
  SpvConstant *getIntConstant(uint64_t Value);
  // Stored in the type's own width: half bits for 16, double bits for 64.
  SpvConstant *getFloatConstant(double Value);
  SpvConstant *getConstantComposite(llvm::ArrayRef<SpvObject *> Elements);
  // V in every scalar; null for a type without scalars (pointer, image...).
  SpvConstant *getConstantOfValue(int32_t V);
  // The null pointer for a pointer type, else getConstantOfValue(0).
  SpvConstant *getNullValue();

  // --- Rebuilt types (unique in this type's module) ---------------------------
  // The array of Length elements; the length is the 32-bit unsigned constant.
  static SpvType *getArrayOf(SpvType *Element, uint32_t Length,
                             const SpvDecorationMap &Decorations);
  // To when this is From; a pointer stays as it is; else replaceSubTypes.
  SpvType *replaceType(SpvType *From, SpvType *To);
  // This type with every sub-type S replaced by S->replaceType(From, To);
  // itself when nothing changed. Only data types are rebuilt: any other
  // kind with a changed sub-type is reported and comes back unchanged.
  SpvType *replaceSubTypes(SpvType *From, SpvType *To);
  // Bools become 32-bit unsigned ints, except behind pointers.
  SpvType *withBoolsAsUint();
  // Struct members get Offsets, arrays ArrayStride and matrices
  // MatrixStride where missing, every part aligned to 16 bytes.
  SpvType *withExplicitLayout();
  // Offsets of struct members, at any depth, become transform-feedback
  // offsets (XfbOffset); itself when there are none.
  SpvType *withXfbOffsets();
  // Integers and floats narrower than 32 bits, at any depth, become 32
  // bits wide (same signedness); itself when there are none.
  SpvType *widenedToDWords();

protected:
  explicit SpvType(SpvObjectKind Kind) : SpvObject(Kind) {}
  SpvType(const SpvType &Source) : SpvObject(Source) {}
};

// A type class without fields of its own.
template <SpvObjectKind K> class SpvFieldlessType final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == K; }
  SpvFieldlessType() : SpvType(K) { attachUses(); }
  SpvFieldlessType(const SpvFieldlessType &Source) : SpvType(Source) { attachUses(); }
  ~SpvFieldlessType() override { unregisterFromModule(); }
  SpvObject *clone() const override { return new SpvFieldlessType(*this); }
};

using SpvTypeVoid = SpvFieldlessType<SpvObjectKind::TypeVoid>;
using SpvTypeBool = SpvFieldlessType<SpvObjectKind::TypeBool>;
using SpvTypeSampler = SpvFieldlessType<SpvObjectKind::TypeSampler>;
using SpvTypeReserveId = SpvFieldlessType<SpvObjectKind::TypeReserveId>;
using SpvTypeQueue = SpvFieldlessType<SpvObjectKind::TypeQueue>;
using SpvTypeAccelerationStructure = SpvFieldlessType<SpvObjectKind::TypeAccelerationStructure>;
using SpvTypeRayQuery = SpvFieldlessType<SpvObjectKind::TypeRayQuery>;

// A type class whose only field is one 32-bit number.
template <SpvObjectKind K> class SpvScalarFieldType final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == K; }
  explicit SpvScalarFieldType(uint32_t Value) : SpvType(K), Value(Value) { attachUses(); }
  SpvScalarFieldType(const SpvScalarFieldType &Source) : SpvType(Source), Value(Source.Value) {
    attachUses();
  }
  ~SpvScalarFieldType() override { unregisterFromModule(); }
  SpvObject *clone() const override { return new SpvScalarFieldType(*this); }
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override {
    return SpvType::isEquivalent(Other, IgnoreLayout) &&
           Value == static_cast<const SpvScalarFieldType &>(Other).Value;
  }
  size_t hashStructure() const override {
    return llvm::hash_combine(SpvType::hashStructure(), Value);
  }
  uint32_t getValue() const { return Value; }

private:
  uint32_t Value;
};

// Width in bits.
using SpvTypeFloat = SpvScalarFieldType<SpvObjectKind::TypeFloat>;
// The storage class; a forward pointer compares as the root does.
using SpvTypePipe = SpvScalarFieldType<SpvObjectKind::TypePipe>;
// 1 for OpTypeDeviceEvent.
using SpvTypeEvent = SpvScalarFieldType<SpvObjectKind::TypeEvent>;

class SpvTypeForwardPointer final : public SpvType {
public:
  static bool classof(const SpvObject *O) {
    return O->getKind() == SpvObjectKind::TypeForwardPointer;
  }
  explicit SpvTypeForwardPointer(uint32_t StorageClass);
  SpvTypeForwardPointer(const SpvTypeForwardPointer &Source);
  ~SpvTypeForwardPointer() override;
  SpvObject *clone() const override { return new SpvTypeForwardPointer(*this); }
  uint32_t getStorageClass() const { return StorageClass; }

private:
  uint32_t StorageClass;
};

class SpvTypeInt final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypeInt; }
  SpvTypeInt(uint32_t Width, bool Signed);
  SpvTypeInt(const SpvTypeInt &Source);
  ~SpvTypeInt() override;
  SpvObject *clone() const override { return new SpvTypeInt(*this); }
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override;
  size_t hashStructure() const override;
  uint32_t getWidth() const { return Width; }
  bool isSigned() const { return Signed; }

private:
  uint32_t Width;
  bool Signed;
};

// A type with one sub-type, held with its embedded record: vector, matrix,
// image, sampled image and pointer. The index of the sub-type slots plays
// no part.
template <SpvUseRole Role> class SpvOneSubType : public SpvType {
public:
  void replaceUse(SpvUse &U, SpvObject *New) override {
    if (U.getRole() == Role)
      setSubType(0, New);
    else
      SpvType::replaceUse(U, New);
  }
  void attachUses() override {
    if (Sub)
      Sub->linkUse(SubUse);
    SpvType::attachUses();
  }
  // isEquivalent, and the very same sub-type.
  bool isEqual(const SpvObject &Other) const override {
    return SpvType::isEqual(Other) && Sub == static_cast<const SpvOneSubType &>(Other).Sub;
  }
  size_t hashStructure() const override {
    return llvm::hash_combine(SpvType::hashStructure(), Sub);
  }
  uint32_t getSubTypeCount() const override { return 1; }
  SpvType *getSubType(uint32_t) const override { return spvDynCast<SpvType>(Sub); }
  void setSubType(uint32_t, SpvObject *NewType) override { repoint(SubUse, Sub, NewType); }
  SpvObject *getSubTypeReference() const { return Sub; }
  const SpvUse &getSubTypeUse() const { return SubUse; }

protected:
  SpvOneSubType(SpvObjectKind Kind, SpvObject *Sub) : SpvType(Kind), Sub(Sub) {}
  SpvOneSubType(const SpvOneSubType &Source) : SpvType(Source), Sub(Source.Sub) {}
  ~SpvOneSubType() override { detachUse(SubUse, Sub); }

private:
  SpvObject *Sub;
  SpvUse SubUse{Role, this};
};

// Vector and matrix: a count of one element type.
template <SpvObjectKind K, SpvUseRole Role>
class SpvCountedType final : public SpvOneSubType<Role> {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == K; }
  SpvCountedType(uint32_t Count, SpvObject *Element)
      : SpvOneSubType<Role>(K, Element), Count(Count) {
    this->attachUses();
  }
  SpvCountedType(const SpvCountedType &Source) : SpvOneSubType<Role>(Source), Count(Source.Count) {
    this->attachUses();
  }
  ~SpvCountedType() override { this->unregisterFromModule(); }
  SpvObject *clone() const override { return new SpvCountedType(*this); }
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override {
    return SpvType::isEquivalent(Other, IgnoreLayout) &&
           Count == static_cast<const SpvCountedType &>(Other).Count;
  }
  size_t hashStructure() const override {
    return llvm::hash_combine(SpvOneSubType<Role>::hashStructure(), Count);
  }
  bool isComposite() const override { return true; }
  uint32_t getElementCount() const override { return Count; }
  SpvType *getElementType(uint32_t Index) const override { return this->getSubType(Index); }
  void setElementType(uint32_t Index, SpvObject *NewType) override {
    this->setSubType(Index, NewType);
  }

private:
  uint32_t Count;
};

using SpvTypeVector = SpvCountedType<SpvObjectKind::TypeVector, SpvUseRole::VectorComponent>;
using SpvTypeMatrix = SpvCountedType<SpvObjectKind::TypeMatrix, SpvUseRole::MatrixColumn>;

class SpvTypeArray final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypeArray; }
  // A null length makes a runtime array.
  SpvTypeArray(SpvObject *Length, SpvObject *Element);
  SpvTypeArray(const SpvTypeArray &Source);
  ~SpvTypeArray() override;
  SpvObject *clone() const override { return new SpvTypeArray(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;
  bool isEqual(const SpvObject &Other) const override;
  size_t hashStructure() const override;
  uint32_t getSubTypeCount() const override { return 1; }
  SpvType *getSubType(uint32_t) const override { return spvDynCast<SpvType>(Element); }
  void setSubType(uint32_t, SpvObject *NewType) override { repoint(ElementUse, Element, NewType); }
  bool isComposite() const override { return Length != nullptr; }
  // The length constant's value; 0 for a runtime array.
  uint32_t getElementCount() const override;
  SpvType *getElementType(uint32_t) const override { return spvDynCast<SpvType>(Element); }
  void setElementType(uint32_t Index, SpvObject *NewType) override { setSubType(Index, NewType); }
  SpvObject *getLength() const { return Length; }
  void setLength(SpvObject *NewLength) { repoint(LengthUse, Length, NewLength); }
  SpvObject *getElementReference() const { return Element; }
  const SpvUse &getLengthUse() const { return LengthUse; }
  const SpvUse &getElementUse() const { return ElementUse; }

private:
  SpvObject *Length;
  SpvArrayTypeUse LengthUse{SpvUseRole::ArrayPart, this, 0, 0};
  SpvObject *Element;
  SpvArrayTypeUse ElementUse{SpvUseRole::ArrayPart, this, 0, 1};
};

class SpvTypeStruct final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypeStruct; }
  explicit SpvTypeStruct(llvm::ArrayRef<SpvObject *> Members);
  SpvTypeStruct(const SpvTypeStruct &Source);
  ~SpvTypeStruct() override;
  SpvObject *clone() const override { return new SpvTypeStruct(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;
  bool isEqual(const SpvObject &Other) const override;
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override;
  size_t hashStructure() const override;
  uint32_t getSubTypeCount() const override { return getMemberCount(); }
  SpvType *getSubType(uint32_t Index) const override;
  void setSubType(uint32_t Index, SpvObject *NewType) override;
  bool isComposite() const override { return true; }
  uint32_t getElementCount() const override { return getMemberCount(); }
  SpvType *getElementType(uint32_t Index) const override { return getSubType(Index); }
  void setElementType(uint32_t Index, SpvObject *NewType) override { setSubType(Index, NewType); }

  uint32_t getMemberCount() const { return static_cast<uint32_t>(Members.size()); }
  llvm::ArrayRef<SpvObject *> getMemberReferences() const { return Members; }
  const SpvUse &getMemberUse(uint32_t Index) const { return *MemberUses[Index]; }
  // May be shorter than the member list: the missing names are empty.
  std::vector<std::string> &getMemberNames() { return MemberNames; }
  const std::vector<std::string> &getMemberNames() const { return MemberNames; }
  // One map per member; member decorations carry no use records.
  SpvDecorationMap &getMemberDecorations(uint32_t Index) { return MemberDecorations[Index]; }
  const SpvDecorationMap &getMemberDecorations(uint32_t Index) const {
    return MemberDecorations[Index];
  }

private:
  std::vector<SpvObject *> Members;
  std::vector<std::unique_ptr<SpvStructMemberUse>> MemberUses;
  std::vector<std::string> MemberNames;
  std::vector<SpvDecorationMap> MemberDecorations;
};

class SpvTypeImage final : public SpvOneSubType<SpvUseRole::ImageSampledType> {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypeImage; }
  struct Properties {
    uint32_t Dim = 0;
    uint32_t Depth = 0;
    bool Arrayed = false;
    bool Multisampled = false;
    uint32_t Sampled = 0;
    uint32_t Format = 0;
    uint32_t Access = 2; // ReadWrite when the instruction names none
    bool operator==(const Properties &O) const {
      return Dim == O.Dim && Depth == O.Depth && Arrayed == O.Arrayed &&
             Multisampled == O.Multisampled && Sampled == O.Sampled && Format == O.Format &&
             Access == O.Access;
    }
  };
  SpvTypeImage(SpvObject *SampledType, const Properties &Props);
  SpvTypeImage(const SpvTypeImage &Source);
  ~SpvTypeImage() override;
  SpvObject *clone() const override { return new SpvTypeImage(*this); }
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override;
  size_t hashStructure() const override;
  const Properties &getProperties() const { return Props; }
  // The GLSL sampler or image type number of this image (a row of the
  // front end's type table, or 136-141 for texel buffers addressed as 2D
  // images); 0, reported, when there is none (a multisampled depth image,
  // a 3D array...).
  uint32_t getGLSLTypeSpecifier() const;

private:
  Properties Props;
};

class SpvTypeSampledImage final : public SpvOneSubType<SpvUseRole::SampledImageImage> {
public:
  static bool classof(const SpvObject *O) {
    return O->getKind() == SpvObjectKind::TypeSampledImage;
  }
  explicit SpvTypeSampledImage(SpvObject *Image);
  SpvTypeSampledImage(const SpvTypeSampledImage &Source);
  ~SpvTypeSampledImage() override;
  SpvObject *clone() const override { return new SpvTypeSampledImage(*this); }
};

class SpvTypePointer final : public SpvOneSubType<SpvUseRole::PointerPointee> {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypePointer; }
  SpvTypePointer(uint32_t StorageClass, SpvObject *Pointee);
  SpvTypePointer(const SpvTypePointer &Source);
  ~SpvTypePointer() override;
  SpvObject *clone() const override { return new SpvTypePointer(*this); }
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override;
  size_t hashStructure() const override;
  uint32_t getStorageClass() const { return StorageClass; }
  // The module's null constant of this type.
  SpvConstant *getConstantNull();

private:
  uint32_t StorageClass;
};

class SpvTypeFunction final : public SpvType {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::TypeFunction; }
  SpvTypeFunction(SpvObject *Return, llvm::ArrayRef<SpvObject *> Parameters);
  SpvTypeFunction(const SpvTypeFunction &Source);
  ~SpvTypeFunction() override;
  SpvObject *clone() const override { return new SpvTypeFunction(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;
  bool isEqual(const SpvObject &Other) const override;
  bool isEquivalent(const SpvType &Other, bool IgnoreLayout) const override;
  size_t hashStructure() const override;
  // The return type (index 0) and the parameter types.
  uint32_t getSubTypeCount() const override { return getParameterCount() + 1; }
  SpvType *getSubType(uint32_t Index) const override;
  void setSubType(uint32_t Index, SpvObject *NewType) override;
  uint32_t getParameterCount() const { return static_cast<uint32_t>(Parameters.size()); }
  SpvObject *getReturnReference() const { return Return; }
  llvm::ArrayRef<SpvObject *> getParameterReferences() const { return Parameters; }
  const SpvUse &getReturnUse() const { return ReturnUse; }
  const SpvUse &getParameterUse(uint32_t Index) const { return *ParameterUses[Index]; }

private:
  SpvObject *Return;
  SpvFunctionTypeUse ReturnUse{SpvUseRole::FunctionTypePart, this, 0, -1};
  std::vector<SpvObject *> Parameters;
  std::vector<std::unique_ptr<SpvFunctionTypeUse>> ParameterUses;
};

} // namespace pxc
