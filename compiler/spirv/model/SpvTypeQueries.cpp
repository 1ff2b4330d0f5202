//===- SpvTypeQueries.cpp - Shape queries of SPIR-V types ------------------===//
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/Support/MathExtras.h"

#include <algorithm>

namespace pxc {

namespace {

// Answers questions about a type's shape by walking down its sub-types, without changing the types
// or the module. Some walks stop at pointers, some step through them, and each method sets its own
// rule for that. Methods that select by index follow the operands of an instruction or an index
// object one level at a time and give null when a step has no type. The location count and the
// usage tree recurse over whole aggregates.
bool isMatrixOrArrayKind(SpvObjectKind K) {
  return K == SpvObjectKind::TypeMatrix || K == SpvObjectKind::TypeArray;
}

// Vector, matrix, array (runtime arrays included) and struct.
bool hasElements(SpvObjectKind K) {
  return K == SpvObjectKind::TypeVector || K == SpvObjectKind::TypeMatrix ||
         K == SpvObjectKind::TypeArray || K == SpvObjectKind::TypeStruct;
}

// 32-bit words of a scalar of bool, int or float type; 1 for a bool.
uint64_t scalarWordsOf(const SpvType &Scalar) {
  uint32_t Bits = 32;
  if (const auto *Int = spvDynCast<SpvTypeInt>(&Scalar))
    Bits = Int->getWidth();
  else if (const auto *Float = spvDynCast<SpvTypeFloat>(&Scalar))
    Bits = Float->getValue();
  // Rounds up to whole words: 16 bits give (2 + 3) / 4 = 1 and 64 bits give (8 + 3) / 4 = 2.
  return (uint64_t(Bits) / 8 + 3) / 4;
}

} // namespace

// Looks only beneath the type itself, so a plain matrix of floats answers false while a struct
// holding one answers true. Stopping at pointers also ends the recursion for a struct that points
// to itself.
bool SpvType::findMatrixOrArrayMember() const {
  if (getKind() == SpvObjectKind::TypePointer)
    return false;
  for (uint32_t I = 0, E = getSubTypeCount(); I < E; ++I) {
    const SpvType *Sub = getSubType(I);
    if (Sub && (isMatrixOrArrayKind(Sub->getKind()) || Sub->findMatrixOrArrayMember()))
      return true;
  }
  return false;
}

bool SpvType::hasDecorationDeep(int32_t D) const {
  if (getDecorations().count(D))
    return true;
  if (const auto *Struct = spvDynCast<SpvTypeStruct>(this))
    for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I)
      if (Struct->getMemberDecorations(I).count(D))
        return true;
  // This comes after the check of the type's own decorations, so a decorated pointer still counts
  // while its pointee does not.
  if (getKind() == SpvObjectKind::TypePointer)
    return false;
  for (uint32_t I = 0, E = getSubTypeCount(); I < E; ++I) {
    const SpvType *Sub = getSubType(I);
    if (Sub && Sub->hasDecorationDeep(D))
      return true;
  }
  return false;
}

uint32_t SpvType::getRowCount() const {
  const SpvType *Second = getSubType(0);
  return Second ? Second->getElementCount() : 0;
}

SpvType *SpvType::getMatrixComponentType() const {
  const SpvType *Column = getSubType(0);
  return Column ? Column->getElementType(0) : nullptr;
}

// Strips arrays and pointers in whatever order they nest, so a pointer to an array of images gives
// the image type.
SpvType *SpvObject::getOpaqueType() const {
  auto *T = spvDynCast<SpvType>(getType());
  while (T &&
         (T->getKind() == SpvObjectKind::TypeArray || T->getKind() == SpvObjectKind::TypePointer))
    T = T->getSubType(0);
  return T && T->isOpaque() ? T : nullptr;
}

// Looks through one array level only, so an array of arrays of structs gives false, yet with
// IsArray set.
bool SpvType::getStructThroughArray(bool &IsArray, SpvObject *&Length, SpvType *&Struct) const {
  IsArray = false;
  Struct = nullptr;
  const SpvType *T = this;
  if (const auto *Array = spvDynCast<SpvTypeArray>(T)) {
    IsArray = true;
    // Length is left untouched when there is no array or the array has no length, so the caller
    // must initialize it.
    if (Array->getLength())
      Length = Array->getLength();
    T = Array->getSubType(0);
  }
  if (!T || T->getKind() != SpvObjectKind::TypeStruct)
    return false;
  Struct = const_cast<SpvType *>(T);
  return true;
}

SpvType *SpvType::getImageType() const {
  if (getKind() == SpvObjectKind::TypeImage)
    return const_cast<SpvType *>(this);
  if (getKind() == SpvObjectKind::TypeSampledImage)
    return getSubType(0);
  return nullptr;
}

bool SpvType::isOpaque() const {
  return getKind() == SpvObjectKind::TypeSampler || getKind() == SpvObjectKind::TypeImage ||
         getKind() == SpvObjectKind::TypeSampledImage;
}

bool SpvType::isHostShareable() const {
  switch (getKind()) {
  case SpvObjectKind::TypeBool:
  case SpvObjectKind::TypeInt:
  case SpvObjectKind::TypeFloat:
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix:
    return true;
  case SpvObjectKind::TypePointer: {
    // Physical32 and Physical64.
    uint32_t Addressing = getModule() ? getModule()->AddressingModel : 0;
    // A pointer outside a module has addressing model 0 here and so is not shareable.
    return Addressing == 1 || Addressing == 2;
  }
  case SpvObjectKind::TypeArray: {
    const SpvType *Element = getSubType(0);
    return Element && Element->isHostShareable();
  }
  case SpvObjectKind::TypeStruct:
    for (uint32_t I = 0, E = getSubTypeCount(); I < E; ++I) {
      const SpvType *Member = getSubType(I);
      if (!Member || !Member->isHostShareable())
        return false;
    }
    return true;
  default:
    return false;
  }
}

// Reads the operands from First up to but not including Last as literal indexes. Last is clamped
// to the operand count, so a caller may pass a larger number to mean the rest.
SpvType *SpvType::getCompositeElementType(const SpvInstruction &Inst, uint32_t First,
                                          uint32_t Last) const {
  auto *T = const_cast<SpvType *>(this);
  Last = std::min(Last, Inst.getOperandCount());
  for (uint32_t Slot = First; T && Slot < Last; ++Slot) {
    // A type without elements, such as a pointer, steps to its sub-type and uses up the slot
    // without reading its literal.
    if (!hasElements(T->getKind())) {
      T = T->getSubType(0);
      continue;
    }
    uint32_t Index = Inst.getOperand(Slot).getLiteral();
    if (T->getKind() == SpvObjectKind::TypeStruct && Index >= T->getElementCount())
      return nullptr;
    T = T->getElementType(Index);
  }
  return T;
}

SpvType *SpvType::getIndexedType(const SpvObject *Index) const {
  if (getKind() == SpvObjectKind::TypeStruct) {
    const auto *Constant = spvDynCast<SpvConstantInt>(Index);
    // Struct members differ in type, so the index must be a known constant. The bound is tested
    // before the cast to 32 bits, which could otherwise turn a huge index into a valid one.
    if (!Constant || Constant->getBits() >= getElementCount())
      return nullptr;
    return getElementType(static_cast<uint32_t>(Constant->getBits()));
  }
  if (hasElements(getKind()))
    return getElementType(0);
  return getSubType(0);
}

// Arrays and matrices multiply, structs add up their members, and both saturate instead of
// wrapping. An array of 2 matrices with 4 columns of 32-bit floats takes 2 * 4 = 8 locations.
uint64_t SpvType::getLocationCount() const {
  uint64_t Multiplier = 1;
  const SpvType *T = this;
  while (T && isMatrixOrArrayKind(T->getKind())) {
    Multiplier = llvm::SaturatingMultiply(Multiplier, uint64_t(T->getElementCount()));
    T = T->getElementType(0);
  }
  if (!T)
    return Multiplier;
  if (T->getKind() == SpvObjectKind::TypeStruct) {
    uint64_t Sum = 0;
    for (uint32_t I = 0, E = T->getElementCount(); I < E; ++I)
      if (const SpvType *Member = T->getElementType(I))
        Sum = llvm::SaturatingAdd(Sum, Member->getLocationCount());
    return llvm::SaturatingMultiply(Multiplier, Sum);
  }
  if (T->getKind() == SpvObjectKind::TypeVector) {
    const SpvType *Component = T->getElementType(0);
    uint64_t Words = Component ? scalarWordsOf(*Component) : 1;
    // A location holds four words: three 64-bit components are 6 words, and (6 + 3) / 4 gives 2
    // locations.
    return llvm::SaturatingMultiply(Multiplier, (T->getElementCount() * Words + 3) / 4);
  }
  return Multiplier;
}

SpvUsageNode *SpvType::buildUsageTree() const {
  auto *Node = new SpvUsageNode;
  if (!hasElements(getKind()))
    return Node;
  uint32_t Count = getElementCount();
  // An array of 8 gets 8 children but one of 9 gets a single child, so code walking the tree must
  // map element indexes to child 0 there.
  if (getKind() == SpvObjectKind::TypeArray && (Count > 8 || Count == 0))
    Count = 1; // one child stands for every element
  for (uint32_t I = 0; I < Count; ++I) {
    const SpvType *Element = getElementType(I);
    // A missing element type still gets a leaf, which keeps child positions equal to element
    // indexes.
    Node->Children.push_back(Element ? Element->buildUsageTree() : new SpvUsageNode);
  }
  return Node;
}

} // namespace pxc
