//===- ConstantBytes.cpp - Constants of a type from recorded bytes --------===//
#include "target/Utils/ConstantBytes.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

#include <cstring>

using namespace llvm;

namespace pxc {

// Rebuilds constants by recursion: arrays and vectors are taken apart down to numbers, each read
// at a cursor shared by all levels. Elements are read back to back without padding, so three
// floats take 12 bytes.
Constant *readScalarConstant(Type *T, ByteCursor &Cursor) {
  if (!T || !(T->isIntegerTy() || T->isFloatingPointTy()))
    return nullptr;
  unsigned Bits = T->getPrimitiveSizeInBits().getFixedSize();
  if (Bits != 8 && Bits != 16 && Bits != 32 && Bits != 64)
    return nullptr;
  uint64_t Size = Bits / 8;
  // Testing offset against end first keeps the unsigned subtraction from wrapping. With end 10 and
  // offset 8, two bytes remain, too few for an i32.
  if (!Cursor.bytes || Cursor.offset > Cursor.end || Cursor.end - Cursor.offset < Size)
    return nullptr;
  uint64_t Word = 0;
  std::memcpy(&Word, Cursor.bytes + Cursor.offset, Size);
  Cursor.offset += Size;
  APInt Pattern(Bits, Word);
  if (T->isIntegerTy())
    return ConstantInt::get(T->getContext(), Pattern);
  // The bits are reinterpreted, not converted: 0x3F800000 read as a float gives 1.0.
  return ConstantFP::get(T->getContext(), APFloat(T->getFltSemantics(), Pattern));
}

Constant *buildValueForType(Type *T, ByteCursor &Cursor) {
  if (!T)
    return nullptr;
  if (T->isIntegerTy() || T->isFloatingPointTy())
    return readScalarConstant(T, Cursor);
  // A scalable vector has no element count to read.
  auto *AT = dyn_cast<ArrayType>(T);
  auto *VT = dyn_cast<FixedVectorType>(T);
  if (!AT && !VT)
    return nullptr;
  Type *ElementType = AT ? AT->getElementType() : VT->getElementType();
  uint64_t Count = AT ? AT->getNumElements() : VT->getNumElements();
  uint64_t Start = Cursor.offset;
  SmallVector<Constant *, 16> Elements;
  for (uint64_t I = 0; I != Count; ++I) {
    Constant *E = buildValueForType(ElementType, Cursor);
    if (!E) {
      // Elements before the failing one have already moved the cursor, so it goes back to the
      // start of this aggregate.
      Cursor.offset = Start;
      return nullptr;
    }
    Elements.push_back(E);
  }
  if (AT)
    return ConstantArray::get(AT, Elements);
  return ConstantVector::get(Elements);
}

} // namespace pxc
