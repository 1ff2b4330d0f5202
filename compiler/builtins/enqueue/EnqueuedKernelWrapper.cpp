//===- EnqueuedKernelWrapper.cpp - The child kernel of a block ------------===//
#include "builtins/enqueue/EnqueuedKernelWrapper.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;

namespace pxc {
namespace {

// The first header field of a block literal past its header.
constexpr unsigned FirstCapture = 3;

// The type a parameter is used as: the result of its first cast, else its
// own type.
Type *usedType(Argument &A) {
  // The first cast in use-list order decides, so the type found depends on that order when the
  // body casts a parameter to several types.
  for (User *U : A.users())
    if (auto *Cast = dyn_cast<CastInst>(U))
      return Cast->getType();
  return A.getType();
}

bool isLocalPointer(Type *T) { return T->isPointerTy() && T->getPointerAddressSpace() == 3; }

} // namespace

// Null stands for a value that is neither a stack slot nor a global, or whose type is not a
// structure; callers then give up on the enqueue.
StructType *blockLiteralType(Value *Literal) {
  if (auto *Slot = dyn_cast<AllocaInst>(Literal))
    return dyn_cast<StructType>(Slot->getAllocatedType());
  if (auto *GV = dyn_cast<GlobalVariable>(Literal))
    return dyn_cast<StructType>(GV->getValueType());
  return nullptr;
}

Value *storedCapture(Value *Literal, unsigned Field) {
  // A global literal has no stores to search: its captures are the elements of its initializer.
  if (auto *GV = dyn_cast<GlobalVariable>(Literal))
    return GV->hasInitializer() ? GV->getInitializer()->getAggregateElement(Field) : nullptr;
  for (User *U : Literal->users()) {
    auto *GEP = dyn_cast<GEPOperator>(U);
    // Operand 0 is the pointer, 1 the leading index and 2 the field, so an address with fewer than
    // three operands names no field.
    if (!GEP || GEP->getNumOperands() < 3)
      continue;
    auto *Index = dyn_cast<ConstantInt>(GEP->getOperand(2));
    if (!Index || Index->getZExtValue() != Field)
      continue;
    for (User *GU : GEP->users())
      if (auto *Store = dyn_cast<StoreInst>(GU); Store && Store->getPointerOperand() == GEP)
        return Store->getValueOperand();
  }
  return nullptr;
}

Function *createEnqueuedKernelWrapper(CallInst *EnqueueCall, Value *Literal, Function *Invoke) {
  Module &M = *EnqueueCall->getModule();
  LLVMContext &Ctx = M.getContext();
  StructType *LiteralTy = blockLiteralType(Literal);
  // Checked before anything is created, so a null result leaves the module unchanged. The invoke
  // function needs a first parameter because that is the literal's pointer.
  if (!LiteralTy || Invoke->arg_empty() || Invoke->isDeclaration())
    return nullptr;

  SmallVector<Type *, 8> Params;
  // The stored value's type wins over the field's, and lowerEnqueue compares its captures with
  // these parameter types when it looks for a wrapper to share. A literal of five fields gives two
  // captures, from fields 3 and 4.
  for (unsigned Field = FirstCapture; Field < LiteralTy->getNumElements(); ++Field) {
    Value *Stored = storedCapture(Literal, Field);
    Params.push_back(Stored ? Stored->getType() : LiteralTy->getElementType(Field));
  }
  const unsigned Captures = Params.size();
  for (Argument &A : drop_begin(Invoke->args()))
    Params.push_back(usedType(A));

  auto *Wrapper = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), Params, false),
                                   GlobalValue::ExternalLinkage, 0, "::VEM::EnqueuedKernel", &M);
  auto *Entry = BasicBlock::Create(Ctx, "entry", Wrapper);
  IRBuilder<> B(Entry);
  Value *CallContext = B.CreateAlloca(LiteralTy, nullptr, "CallContext");
  for (Argument &A : Wrapper->args()) {
    // Parameter 0 belongs to field 3. With five fields, parameter 2 would be field 5, past the
    // end: it is an invoke parameter, not a capture.
    unsigned Field = A.getArgNo() + FirstCapture;
    if (isLocalPointer(A.getType()) || Field >= LiteralTy->getNumElements())
      continue;
    Value *Slot = B.CreateInBoundsGEP(LiteralTy, CallContext, {B.getInt32(0), B.getInt32(Field)});
    if (A.getType() == LiteralTy->getElementType(Field))
      B.CreateStore(&A, Slot);
  }

  ValueToValueMapTy VMap;
  // The invoke function may expect another pointee type or address space than the stack slot has.
  VMap[Invoke->getArg(0)] =
      B.CreatePointerBitCastOrAddrSpaceCast(CallContext, Invoke->getArg(0)->getType());
  VMap[Invoke] = Wrapper;
  const bool Varargs = EnqueueCall->getCalledFunction() &&
                       EnqueueCall->getCalledFunction()->getName().contains("_varargs");
  for (Argument &A : drop_begin(Invoke->args())) {
    // Invoke argument 0 has no counterpart, hence the minus one: with two captures, argument 1 is
    // wrapper parameter 2.
    Argument *W = Wrapper->getArg(Captures + A.getArgNo() - 1);
    if (Varargs && isLocalPointer(A.getType()) && !A.use_empty())
      VMap[&A] = B.CreatePointerBitCastOrAddrSpaceCast(W, A.getType());
    else
      VMap[&A] = UndefValue::get(A.getType()); // never read, or not a form blocks take
  }

  SmallVector<ReturnInst *, 4> Returns;
  // Cloning requires a mapping for each invoke argument, even unread ones.
  CloneFunctionInto(Wrapper, Invoke, VMap, CloneFunctionChangeType::GlobalChanges, Returns);
  // The copied blocks follow "entry", which has no terminator until this branch.
  B.CreateBr(cast<BasicBlock>(VMap[&Invoke->getEntryBlock()]));
  // After the clone, which sets the attributes from the invoke function.
  if (Varargs)
    for (unsigned I = Captures; I < Wrapper->arg_size(); ++I)
      Wrapper->addParamAttr(I, Attribute::NoAlias);
  // The clone also copies the invoke function's calling convention, so this has to come after it.
  Wrapper->setCallingConv(CallingConv::C);
  return Wrapper;
}

} // namespace pxc
