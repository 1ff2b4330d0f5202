//===- BuiltinElementRef.cpp - References to elements of values -----------===//
//
// A reference is a root (a value, a variable, or a pointer) and a path of
// indices. Through a pointer, reads and writes go to memory; otherwise all
// indices but the last are literals, the last may be a value when it indexes
// a vector, and a write into a variable writes the whole variable back.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

Value *BuiltinElementRef::root() const { return Var ? Var->getValue() : Base; }

Type *BuiltinElementRef::getType() const {
  Type *T = root()->getType();
  for (const BuiltinOperand &I : Indices) {
    if (T->isPointerTy()) {
      T = getPointerElementType(T);
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      T = VT->getElementType();
    } else if (auto *ST = dyn_cast<StructType>(T)) {
      unsigned K = static_cast<unsigned>(I.getIndex());
      if (K >= ST->getNumElements())
        return nullptr;
      T = ST->getElementType(K);
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      T = AT->getElementType();
    } else {
      return nullptr;
    }
    if (!T)
      return nullptr;
  }
  return T;
}

// The literal indices of all but the last step.
static SmallVector<unsigned, 4> innerIndices(ArrayRef<BuiltinOperand> Indices) {
  SmallVector<unsigned, 4> R;
  for (const BuiltinOperand &I : Indices.drop_back())
    R.push_back(static_cast<unsigned>(I.getIndex()));
  return R;
}

static SmallVector<unsigned, 4> allIndices(ArrayRef<BuiltinOperand> Indices) {
  SmallVector<unsigned, 4> R;
  for (const BuiltinOperand &I : Indices)
    R.push_back(static_cast<unsigned>(I.getIndex()));
  return R;
}

Value *BuiltinElementRef::innerVector(Value *Root) const {
  Value *Inner = Root;
  if (Indices.size() > 1)
    Inner = Gen->builder().CreateExtractValue(Root, innerIndices(Indices));
  return Inner->getType()->isVectorTy() ? Inner : nullptr;
}

Value *BuiltinElementRef::getValue() const {
  auto &IRB = Gen->builder();
  Value *R = root();
  if (R->getType()->isPointerTy())
    return IRB.CreateLoad(getType(), address().getValue());
  if (Value *Vec = innerVector(R))
    return IRB.CreateExtractElement(Vec, Indices.back().get(IRB.getInt32Ty(), false));
  return IRB.CreateExtractValue(R, allIndices(Indices));
}

void BuiltinElementRef::writeBack(Value *Aggregate) {
  if (Var)
    *Var = BuiltinOperand(BuiltinValue(Gen, Signed, Aggregate));
}

BuiltinElementRef &BuiltinElementRef::operator=(const BuiltinOperand &X) {
  auto &IRB = Gen->builder();
  Value *R = root();
  Type *ElemT = getType();
  Value *Elem = X.get(ElemT, false);
  if (R->getType()->isPointerTy()) {
    IRB.CreateStore(Elem, address().getValue());
    return *this;
  }
  if (Value *Vec = innerVector(R)) {
    Value *NewVec = IRB.CreateInsertElement(Vec, Elem, Indices.back().get(IRB.getInt32Ty(), false));
    if (Indices.size() > 1)
      NewVec = IRB.CreateInsertValue(R, NewVec, innerIndices(Indices));
    writeBack(NewVec);
    return *this;
  }
  writeBack(IRB.CreateInsertValue(R, Elem, allIndices(Indices)));
  return *this;
}

BuiltinElementRef &BuiltinElementRef::assign(const BuiltinElementRef &Other) {
  return *this = BuiltinOperand(Other.read());
}

BuiltinValue BuiltinElementRef::address() const {
  auto &IRB = Gen->builder();
  Value *R = root();
  SmallVector<Value *, 4> Idx;
  for (const BuiltinOperand &I : Indices)
    Idx.push_back(I.get(IRB.getInt32Ty(), false));
  Type *Pointee = getPointerElementType(R->getType());
  if (!Pointee) {
    Gen->reportInternalError("the address of an element of a value that is no pointer");
    return BuiltinValue(Gen, Signed, UndefValue::get(PointerType::get(IRB.getInt8Ty(), 0)));
  }
  return BuiltinValue(Gen, Signed, IRB.CreateInBoundsGEP(Pointee, R, Idx));
}

BuiltinElementRef BuiltinElementRef::operator[](const BuiltinOperand &Index) const {
  BuiltinElementRef R = *this;
  R.Indices.push_back(Index);
  return R;
}

} // namespace pxc
