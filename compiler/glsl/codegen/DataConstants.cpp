//===- DataConstants.cpp - Constants of translated types from front-end data //
#include "glsl/codegen/DataConstants.h"

#include "glsl/codegen/LayoutTypes.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

uint32_t readWord(const void *Data, uint32_t Index) {
  uint32_t Word;
  std::memcpy(&Word, static_cast<const char *>(Data) + 4 * uint64_t(Index), sizeof(Word));
  return Word;
}

Constant *floatFromData(Type *T, const void *Data, uint32_t Index) {
  uint32_t Bits = readWord(Data, Index);
  float F;
  std::memcpy(&F, &Bits, sizeof(F));
  APFloat Value(F);
  if (!T->isFloatTy()) {
    bool LosesInfo = false;
    Value.convert(T->getFltSemantics(), APFloat::rmNearestTiesToEven, &LosesInfo);
  }
  return ConstantFP::get(T->getContext(), Value);
}

Constant *doubleFromData(Type *T, const void *Data, uint32_t Index) {
  uint64_t Bits = uint64_t(readWord(Data, Index)) | uint64_t(readWord(Data, Index + 1)) << 32;
  return ConstantFP::get(T->getContext(), APFloat(APFloat::IEEEdouble(), APInt(64, Bits)));
}

Constant *integerFromData(IntegerType *T, const void *Data, uint32_t Index, bool AsBool) {
  uint32_t Word = readWord(Data, Index);
  if (AsBool && Word)
    Word = ~0u;
  return ConstantInt::get(T, APInt(32, Word).sextOrTrunc(T->getBitWidth()));
}

} // namespace

Constant *constantFromData(Type *T, const void *Data, uint32_t Index, bool AsBool) {
  if (!T || !Data)
    return nullptr;
  if (T->isFloatTy() || T->isHalfTy())
    return floatFromData(T, Data, Index);
  if (T->isDoubleTy())
    return doubleFromData(T, Data, Index);
  if (auto *IT = dyn_cast<IntegerType>(T))
    return integerFromData(IT, Data, Index, AsBool);
  if (T->isPointerTy())
    return constantFromData(getPointerElementType(T), Data, 0, AsBool);
  if (auto *ST = dyn_cast<StructType>(T)) {
    SmallVector<Constant *, 8> Elements;
    for (Type *E : ST->elements()) {
      if (isAnyPaddingType(E)) {
        Elements.push_back(UndefValue::get(E));
        continue;
      }
      Constant *C = constantFromData(E, Data, Index, AsBool);
      if (!C)
        return nullptr;
      Elements.push_back(C);
      Index += dataWordCount(E);
    }
    return ConstantStruct::get(ST, Elements);
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    Type *E = AT->getElementType();
    uint32_t Words = dataWordCount(E);
    SmallVector<Constant *, 8> Elements;
    for (uint64_t K = 0; K < AT->getNumElements(); ++K) {
      Constant *C = constantFromData(E, Data, Index + uint32_t(K) * Words, AsBool);
      if (!C)
        return nullptr;
      Elements.push_back(C);
    }
    return ConstantArray::get(AT, Elements);
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Type *E = VT->getElementType();
    // A double component takes two words, every other one word.
    uint32_t Words = dataWordCount(E);
    SmallVector<Constant *, 4> Elements;
    for (unsigned K = 0; K < VT->getNumElements(); ++K) {
      Constant *C = constantFromData(E, Data, Index + K * Words, AsBool);
      if (!C)
        return nullptr;
      Elements.push_back(C);
    }
    return ConstantVector::get(Elements);
  }
  return nullptr;
}

uint32_t dataWordCount(Type *T) {
  if (!T)
    return 0;
  if (T->isDoubleTy())
    return 2;
  if (T->isIntegerTy() || T->isFloatingPointTy())
    return 1;
  if (auto *AT = dyn_cast<ArrayType>(T))
    return uint32_t(AT->getNumElements()) * dataWordCount(AT->getElementType());
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements() * dataWordCount(VT->getElementType());
  if (auto *ST = dyn_cast<StructType>(T)) {
    if (isPaddingStruct(ST))
      return 1;
    if (isDoublePaddingStruct(ST))
      return 2;
    uint32_t Words = 0;
    for (Type *E : ST->elements())
      if (!isAnyPaddingType(E))
        Words += dataWordCount(E);
    return Words;
  }
  return 0;
}

} // namespace pxc
