//===- BodyVariable.cpp - Stack variables of built-in bodies --------------===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// The alloca is created at the builder's current position and then moved to the entry block, so a
// variable declared inside a loop body still takes stack space once per call. The builder must
// already stand in a block of the function.
BuiltinVariable::BuiltinVariable(BuiltinGenerator &G, StringRef Name, Type *T, bool IsSigned)
    : Gen(&G), Signed(IsSigned) {
  auto &IRB = G.builder();
  const DataLayout &DL = G.module().getDataLayout();
  Slot =
      IRB.Insert(new AllocaInst(T, DL.getAllocaAddrSpace(), nullptr, DL.getPrefTypeAlign(T)), Name);
  // Every slot lives in the entry block, after the allocas already there.
  BasicBlock &Entry = G.function().getEntryBlock();
  // The slot goes before the first instruction that is no alloca. If the entry block holds only
  // allocas there is no such instruction, and the slot moves to the front unless it is there
  // already.
  Instruction *Before = nullptr;
  for (Instruction &I : Entry)
    if (&I != Slot && !isa<AllocaInst>(I)) {
      Before = &I;
      break;
    }
  if (Before)
    Slot->moveBefore(Before);
  else if (&Entry.front() != Slot)
    Slot->moveBefore(&Entry.front());
  // The marker stays where the builder stands, not in the entry block, so the lifetime begins at
  // the point of declaration.
  IRB.CreateLifetimeStart(Slot);
  // An aggregate starts out as a cached undef, so a body that fills it element by element in the
  // entry block extends that value instead of first loading an unwritten slot. In another block
  // the first read loads.
  if (T->isStructTy() || T->isArrayTy()) {
    CachedValue = UndefValue::get(T);
    CachedBlock = &Entry;
  }
}

// The C++ scope of the variable decides where the lifetime ends: in the block the builder stands
// in at destruction.
BuiltinVariable::~BuiltinVariable() {
  auto &IRB = Gen->builder();
  BasicBlock *BB = IRB.GetInsertBlock();
  if (!BB)
    return;
  // Nothing may follow a terminator, so after a return or a break the marker has to go in front of
  // it.
  if (Instruction *Term = BB->getTerminator())
    IRB.SetInsertPoint(Term);
  IRB.CreateLifetimeEnd(Slot);
  // The builder is left at the end of the block, wherever in it it stood before.
  IRB.SetInsertPoint(BB);
}

Type *BuiltinVariable::getType() const { return Slot->getAllocatedType(); }

Value *BuiltinVariable::getValue() const {
  auto &IRB = Gen->builder();
  // A value cached in one block need not dominate another, nor be the latest on every path to it,
  // so the cache counts only in its own block. Writes straight to the slot, as through column(),
  // do not refresh it.
  if (!NoCache && CachedValue && CachedBlock == IRB.GetInsertBlock())
    return CachedValue;
  Type *T = getType();
  Value *L = IRB.CreateAlignedLoad(T, Slot, Gen->module().getDataLayout().getABITypeAlign(T));
  if (!NoCache) {
    CachedValue = L;
    CachedBlock = IRB.GetInsertBlock();
  }
  return L;
}

void BuiltinVariable::storeAndCache(Value *V) {
  auto &IRB = Gen->builder();
  IRB.CreateAlignedStore(V, Slot, Gen->module().getDataLayout().getABITypeAlign(getType()));
  CachedValue = V;
  CachedBlock = IRB.GetInsertBlock();
}

BuiltinVariable &BuiltinVariable::operator=(const BuiltinOperand &X) {
  storeAndCache(X.toValueLike(BuiltinValue(Gen, Signed, UndefValue::get(getType()))).getValue());
  return *this;
}

BuiltinVariable &BuiltinVariable::assign(const BuiltinVariable &Other) {
  // Copy assignment is deleted, so copying goes through a read: the value is taken over and the
  // two slots stay separate.
  return *this = BuiltinOperand(Other.read());
}
BuiltinVariable &BuiltinVariable::assignInt(int32_t I) {
  return *this = BuiltinOperand::fromInt(I);
}
BuiltinVariable &BuiltinVariable::assignUInt(uint32_t U) { return *this = BuiltinOperand(U); }

// Each compound operator is a read followed by a cached store. Two in a row in one block therefore
// need at most one load while caching is on.
BuiltinVariable &BuiltinVariable::operator+=(const BuiltinOperand &X) { return *this = read() + X; }
BuiltinVariable &BuiltinVariable::operator-=(const BuiltinOperand &X) { return *this = read() - X; }
BuiltinVariable &BuiltinVariable::operator*=(const BuiltinOperand &X) { return *this = read() * X; }
BuiltinVariable &BuiltinVariable::operator&=(const BuiltinOperand &X) { return *this = read() & X; }
BuiltinVariable &BuiltinVariable::operator|=(const BuiltinOperand &X) { return *this = read() | X; }
BuiltinVariable &BuiltinVariable::operator<<=(const BuiltinOperand &X) {
  return *this = read() << X;
}
BuiltinVariable &BuiltinVariable::operator>>=(const BuiltinOperand &X) {
  // For a 32-bit -8 shifted by 1 the signed form gives -4, the unsigned one 0x7FFFFFFC.
  return *this = Signed ? ashr(*Gen, read(), X) : read() >> X;
}

BuiltinValue BuiltinVariable::postDecrement() {
  // V is an SSA value taken before the store, so the result stays the old number: with 3 in the
  // slot, 2 is stored and 3 returned. Zero wraps to all ones.
  Value *V = getValue();
  Constant *One = ConstantInt::get(V->getType(), 1);
  storeAndCache(Gen->builder().CreateSub(V, One));
  return BuiltinValue(Gen, Signed, V);
}

BuiltinElementRef BuiltinVariable::operator[](const BuiltinOperand &Index) {
  return BuiltinElementRef(Gen, Signed, this, nullptr, {Index});
}

// Whether the columns of a matrix type hold their vector in a struct.
static bool columnsAreWrapped(Type *Columns) {
  auto *AT = dyn_cast<ArrayType>(Columns);
  return AT && AT->getElementType()->isStructTy();
}

BuiltinElementRef BuiltinVariable::element(unsigned C) {
  Type *T = getType();
  Type *Columns = T->isStructTy() ? T->getContainedType(0) : T;
  // The path for column 2 is {0, 2, 0} in a struct around an array of wrapped columns, {0, 2} when
  // the columns are bare vectors, and {2, 0} or {2} when the variable is the array itself.
  BuiltinOperandList Idx{BuiltinOperand::fromInt(0), BuiltinOperand(C)};
  if (columnsAreWrapped(Columns))
    Idx.push_back(BuiltinOperand::fromInt(0));
  // A variable holding the array itself has no leading member index.
  if (!T->isStructTy())
    Idx.erase(Idx.begin());
  return BuiltinElementRef(Gen, Signed, this, nullptr, Idx);
}

BuiltinElementRef BuiltinVariable::element2(unsigned C, unsigned R) {
  return element(C)[BuiltinOperand(R)];
}

BuiltinElementRef BuiltinVariable::column(unsigned C) {
  // The leading zero steps through the slot's pointer, as getelementptr requires, so unlike in
  // element() it always stays. The variable must hold the column array itself, not a struct around
  // it.
  BuiltinOperandList Idx{BuiltinOperand::fromInt(0), BuiltinOperand(C)};
  if (columnsAreWrapped(getType()))
    Idx.push_back(BuiltinOperand::fromInt(0));
  return BuiltinElementRef(Gen, Signed, nullptr, Slot, Idx);
}

BuiltinElementRef BuiltinVariable::matrixElement(unsigned C, unsigned R) {
  return column(C)[BuiltinOperand(R)];
}

MatrixShape matrixShape(Type *T) {
  MatrixShape S;
  auto IsColumns = [](Type *X) {
    auto *AT = dyn_cast<ArrayType>(X);
    if (!AT)
      return false;
    Type *E = AT->getElementType();
    if (auto *ST = dyn_cast<StructType>(E))
      E = ST->getNumElements() ? ST->getElementType(0) : nullptr;
    return E && E->isVectorTy();
  };
  // One outer level at most is peeled off. A struct whose first member is an array of 3 columns of
  // 4 floats gives 3 columns and 4 rows; a type that does not match gives zeros and a null element
  // type.
  if (!IsColumns(T)) {
    if (T->getNumContainedTypes() == 0)
      return S;
    T = T->getContainedType(0);
    if (!IsColumns(T))
      return S;
  }
  auto *AT = cast<ArrayType>(T);
  S.Columns = AT->getNumElements();
  Type *Col = AT->getElementType();
  if (Col->isStructTy())
    Col = Col->getContainedType(0);
  auto *VT = cast<FixedVectorType>(Col);
  S.Rows = VT->getNumElements();
  S.ElementType = VT->getElementType();
  return S;
}

} // namespace pxc
