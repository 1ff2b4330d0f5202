//===- KernelIdTable.cpp - Kernel identifiers and ndrange stores ----------===//
#include "passes/feature/KernelIdTable.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Numbers functions, writes those numbers into the IR as constants, and emits the stores that fill
// an ndrange record. An identifier flows from idOf through idConstant into replaceWithId, and
// functionWithId maps it back. The identifier type follows the data layout: 8-byte pointers give a
// 64-bit integer. Separately, storeCallContextArgument emits its loads and stores at the point its
// writer holds, and rewriteCallOperand cuts operands loose from their instructions.
KernelIdTable::KernelIdTable(Module &M, const APIInfo *API)
    : API(API), IdType(IntegerType::get(M.getContext(), 8 * M.getDataLayout().getPointerSize(0))) {}

Function *KernelIdTable::functionWithId(uint64_t Id) const {
  if (Id == 0 || Id > Ids.size())
    return nullptr;
  return Ids[Id - 1];
}

// Asking for F, G, then F again gives 1, 2, 1. Identifiers are positions in Ids, so entries must
// not be removed or reordered once a constant has been made from them.
uint64_t KernelIdTable::idOf(Function *F) {
  auto It = find(Ids, F);
  if (It != Ids.end())
    return static_cast<uint64_t>(It - Ids.begin()) + 1;
  Ids.push_back(F);
  return Ids.size();
}

Constant *KernelIdTable::idConstant(Function *F, Type *T) {
  Constant *Id = ConstantInt::get(IdType, idOf(F), /*isSigned=*/false);
  if (T == IdType)
    return Id;
  // T must be a pointer or an integer here; a narrower integer keeps only the low bits.
  return T->isPointerTy() ? ConstantExpr::getIntToPtr(Id, T)
                          : ConstantExpr::getIntegerCast(Id, T, false);
}

void KernelIdTable::replaceWithId(Value *Use, Function *F) {
  // Use itself stays in place, now without users.
  Use->replaceAllUsesWith(idConstant(F, Use->getType()));
}

NdrangeFieldWriter::NdrangeFieldWriter(Value *Dest, Instruction *InsertBefore)
    : Dest(Dest), InsertBefore(InsertBefore) {
  IndexType = Type::getInt32Ty(InsertBefore->getContext());
  Zero = ConstantInt::get(IndexType, 0);
  One = ConstantInt::get(IndexType, 1);
  Two = ConstantInt::get(IndexType, 2);
}

namespace {

// V as a 32-bit size: wider integers are truncated, narrower extended.
Value *asIndex(IRBuilder<> &B, NdrangeFieldWriter &W, Value *V) {
  // Values that are not integers pass through unchanged.
  if (V->getType()->isIntegerTy() && V->getType() != W.IndexType)
    return B.CreateZExtOrTrunc(V, W.IndexType);
  return V;
}

} // namespace

void storeNdrangeArrayElement(NdrangeFieldWriter &W, Value *Src, Value *Dst, Constant *K) {
  Type *ElemTy = getPointerElementType(Src->getType());
  Type *DstElemTy = getPointerElementType(Dst->getType());
  // Tested before the builder is used, so an unknown element type emits nothing.
  if (!ElemTy || !DstElemTy)
    return;
  IRBuilder<> B(W.InsertBefore);
  Value *From = B.CreateGEP(ElemTy, Src, K);
  Value *Size = asIndex(B, W, B.CreateLoad(ElemTy, From));
  B.CreateStore(Size, B.CreateGEP(DstElemTy, Dst, K));
}

void storeCallContextArgument(NdrangeFieldWriter &W, Value *V, unsigned Dims, unsigned Field) {
  Type *RecordTy = getPointerElementType(W.Dest->getType());
  if (!RecordTy)
    return;
  IRBuilder<> B(W.InsertBefore);
  // The indices step to the record itself, then to the field, then to the first element of its
  // array.
  Value *Element = B.CreateGEP(RecordTy, W.Dest, {W.Zero, B.getInt32(Field), W.Zero});
  if (Dims == 2 || Dims == 3) {
    if (!V->getType()->isPointerTy())
      return;
    ConstantInt *Index[] = {W.Zero, W.One, W.Two};
    // With Dims 3 this visits 2, 1, 0.
    for (unsigned I = Dims; I-- > 0;)
      storeNdrangeArrayElement(W, V, Element, Index[I]);
    return;
  }
  B.CreateStore(asIndex(B, W, V), Element);
}

void rewriteCallOperand(Instruction **List, size_t Count, unsigned N) {
  for (Instruction *I : makeArrayRef(List, Count)) {
    if (N >= I->getNumOperands())
      continue;
    // The undefined value keeps the operand's type, so the instruction stays well formed.
    I->setOperand(N, UndefValue::get(I->getOperand(N)->getType()));
    // An undefined noundef argument is undefined behaviour that later
    // passes act on: the argument gives up the promise, here and at the
    // callee's parameter.
    auto *Call = dyn_cast<CallBase>(I);
    // An operand past the arguments, such as the callee, has no parameter attributes.
    if (!Call || N >= Call->arg_size())
      continue;
    Call->removeParamAttr(N, Attribute::NoUndef);
    if (Function *Callee = Call->getCalledFunction())
      if (N < Callee->arg_size())
        Callee->removeParamAttr(N, Attribute::NoUndef);
  }
}

} // namespace pxc
