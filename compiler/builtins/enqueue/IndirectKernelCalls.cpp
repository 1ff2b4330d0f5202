//===- IndirectKernelCalls.cpp - Calls through function pointers ----------===//
#include "builtins/enqueue/IndirectKernelCalls.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace pxc {
namespace {

// V without casts, instruction or constant expression, down to the first
// value of type Want (or as far as casts go).
Value *stripCastsTo(Value *V, Type *Want) {
  while (V->getType() != Want) {
    if (auto *C = dyn_cast<CastInst>(V))
      V = C->getOperand(0);
    else if (auto *CE = dyn_cast<ConstantExpr>(V); CE && CE->isCast())
      V = CE->getOperand(0);
    else
      break;
  }
  return V;
}

// The identifier carried by a constant such as inttoptr (i64 k to T*).
const ConstantInt *identifierOperand(Value *V) {
  auto *CE = dyn_cast<ConstantExpr>(V);
  if (!CE || CE->getNumOperands() == 0)
    return nullptr;
  return dyn_cast<ConstantInt>(CE->getOperand(0));
}

// The function of a constant read where a call's callee came from: an
// identifier the table knows, or a function left as it is.
Function *functionOfConstant(const KernelIdTable &Table, Constant *C) {
  Value *Stripped = C->stripPointerCasts();
  if (auto *F = dyn_cast<Function>(Stripped))
    return F;
  if (const ConstantInt *K = identifierOperand(Stripped))
    return K->getValue().getActiveBits() <= 64 ? Table.functionWithId(K->getZExtValue()) : nullptr;
  return nullptr;
}

// Whether LLVM's cast-opcode rule has a cast from Src to Dst (it has none
// between floating point and pointers, nor between unequal vectors).
bool hasCastOpcode(Type *Src, Type *Dst) {
  if (CastInst::isBitCastable(Src, Dst))
    return true;
  auto *SV = dyn_cast<FixedVectorType>(Src);
  auto *DV = dyn_cast<FixedVectorType>(Dst);
  if (SV || DV) {
    if (!SV || !DV || SV->getNumElements() != DV->getNumElements())
      return false;
    Src = SV->getElementType();
    Dst = DV->getElementType();
  }
  bool SrcFP = Src->isFloatingPointTy(), DstFP = Dst->isFloatingPointTy();
  bool SrcPtr = Src->isPointerTy(), DstPtr = Dst->isPointerTy();
  if (!(Src->isIntegerTy() || SrcFP || SrcPtr) || !(Dst->isIntegerTy() || DstFP || DstPtr))
    return false;
  return !((SrcFP && DstPtr) || (SrcPtr && DstFP));
}

// Arg converted to Ty before Before, or null when no conversion exists.
// Casts made on the way are appended to Made.
Value *adjustArgument(Value *Arg, Type *Ty, Instruction *Before,
                      SmallVectorImpl<Instruction *> &Made) {
  if (Arg->getType() == Ty)
    return Arg;
  Value *Stripped = stripCastsTo(Arg, Ty);
  if (Stripped->getType() == Ty)
    return Stripped;
  const DataLayout &DL = Before->getModule()->getDataLayout();
  Instruction *Cast = nullptr;
  if (CastInst::isBitOrNoopPointerCastable(Arg->getType(), Ty, DL))
    Cast = CastInst::CreateBitOrPointerCast(Arg, Ty, "AdjustedArg", Before);
  else if (hasCastOpcode(Arg->getType(), Ty))
    Cast = CastInst::Create(CastInst::getCastOpcode(Arg, false, Ty, false), Arg, Ty, "AdjustedArg",
                            Before);
  if (Cast)
    Made.push_back(Cast);
  return Cast;
}

// A call of the function the constant callee names, with the arguments
// converted to its parameters; null when the identifier names nothing or
// an argument does not convert.
CallInst *callKnownIdentifier(const KernelIdTable &Table, CallBase &Call) {
  const ConstantInt *K = identifierOperand(Call.getCalledOperand());
  if (!K || K->getValue().getActiveBits() > 64)
    return nullptr;
  Function *Target = Table.functionWithId(K->getZExtValue());
  if (!Target || Target->arg_size() != Call.arg_size() || Target->isVarArg())
    return nullptr;
  SmallVector<Instruction *, 4> Made;
  SmallVector<Value *, 8> Args;
  for (unsigned I = 0; I < Call.arg_size(); ++I) {
    Value *Arg = adjustArgument(Call.getArgOperand(I), Target->getArg(I)->getType(), &Call, Made);
    if (!Arg) {
      for (Instruction *Cast : reverse(Made))
        Cast->eraseFromParent();
      return nullptr;
    }
    Args.push_back(Arg);
  }
  if (Target->getReturnType() != Call.getType()) {
    for (Instruction *Cast : reverse(Made))
      Cast->eraseFromParent();
    return nullptr;
  }
  auto *New = CallInst::Create(Target->getFunctionType(), Target, Args, "", &Call);
  if (!New->getType()->isVoidTy())
    New->setName("AdjustedArgumentCall");
  return New;
}

// V without bit-casts and address-space casts (a zero-index getelementptr
// stays: it names the table's first element).
Value *stripPointerCastsOnly(Value *V) {
  while (isa<BitCastOperator>(V) || isa<AddrSpaceCastOperator>(V))
    V = cast<Operator>(V)->getOperand(0);
  return V;
}

// The stored constant a table read yields: the element of a constant
// global's initializer, or the first constant stored into that slot of a
// stack array.
Constant *tableEntry(Value *Callee) {
  auto *Load = dyn_cast<LoadInst>(stripPointerCastsOnly(Callee));
  if (!Load)
    return nullptr;
  auto *GEP = dyn_cast<GEPOperator>(stripPointerCastsOnly(Load->getPointerOperand()));
  if (!GEP || GEP->getNumIndices() == 0)
    return nullptr;
  auto *Last = dyn_cast<ConstantInt>(GEP->getOperand(GEP->getNumOperands() - 1));
  if (!Last)
    return nullptr;
  Value *Base = stripPointerCastsOnly(GEP->getPointerOperand());
  if (auto *GV = dyn_cast<GlobalVariable>(Base)) {
    if (!GV->hasInitializer() || !GV->isConstant())
      return nullptr;
    return GV->getInitializer()->getAggregateElement(Last);
  }
  auto *Slot = dyn_cast<AllocaInst>(Base);
  if (!Slot)
    return nullptr;
  for (User *U : Slot->users()) {
    auto *Elem = dyn_cast<GEPOperator>(U);
    if (!Elem || Elem->getNumIndices() == 0 || Elem->getOperand(Elem->getNumOperands() - 1) != Last)
      continue;
    for (User *EU : Elem->users()) {
      Value *Through = EU;
      if (auto *Cast = dyn_cast<BitCastOperator>(EU))
        if (Cast->hasOneUse())
          Through = *Cast->user_begin();
      auto *Store = dyn_cast<StoreInst>(Through);
      if (!Store || Store->getValueOperand() == Through)
        continue;
      if (auto *C = dyn_cast<ConstantExpr>(Store->getValueOperand()))
        return C;
      if (auto *F = dyn_cast<Function>(Store->getValueOperand()))
        return F;
    }
  }
  return nullptr;
}

// The dispatch function for calls of type FT: a switch on the identifier
// over every identified function of that type, any other value unreachable.
Function *dispatchFunction(IndirectCallLoweringState &State, FunctionType *FT) {
  KernelIdTable &Table = State.Table;
  SmallVector<Type *, 8> Params{Table.IdType};
  Params.append(FT->param_begin(), FT->param_end());
  auto *DispatchTy = FunctionType::get(FT->getReturnType(), Params, FT->isVarArg());
  for (Function *F : Table.DispatchFunctions)
    if (F->getFunctionType() == DispatchTy)
      return F;

  LLVMContext &Ctx = FT->getContext();
  Function *D =
      Function::Create(DispatchTy, GlobalValue::PrivateLinkage, "VEM::IndirectCallDispatch");
  D->addFnAttr(Attribute::AlwaysInline);
  auto *Entry = BasicBlock::Create(Ctx, "", D);
  auto *Default = BasicBlock::Create(Ctx, "", D);
  new UnreachableInst(Ctx, Default);
  SwitchInst *Switch = SwitchInst::Create(D->getArg(0), Default, 0, Entry);
  for (size_t Pos = 0; Pos < Table.Ids.size(); ++Pos) {
    Function *Target = Table.Ids[Pos];
    if (Target->getFunctionType() != FT)
      continue;
    auto *Case = BasicBlock::Create(Ctx, Target->getName(), D, Default);
    SmallVector<Value *, 8> Args;
    for (unsigned I = 1; I < D->arg_size(); ++I)
      Args.push_back(D->getArg(I));
    auto *Call = CallInst::Create(FT, Target, Args, "", Case);
    Call->setCallingConv(Target->getCallingConv());
    ReturnInst::Create(Ctx, FT->getReturnType()->isVoidTy() ? nullptr : Call, Case);
    Switch->addCase(ConstantInt::get(Table.IdType, Pos + 1), Case);
  }
  Table.DispatchFunctions.push_back(D);
  State.Created.push_back(D);
  return D;
}

bool isKernelQuery(StringRef Name) {
  return Name == "__get_kernel_work_group_size_impl" ||
         Name == "__get_kernel_preferred_work_group_size_multiple_impl";
}

} // namespace

void lowerIndirectKernelCalls(IndirectCallLoweringState &State, Function &F) {
  SmallVector<CallBase *, 8> IndirectCalls;
  SmallVector<CallBase *, 2> FoldedQueries;
  Constant *QueryResult = nullptr;
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallBase>(&I);
    if (!Call || Call->isInlineAsm())
      continue;
    Function *Callee = Call->getCalledFunction();
    if (!Callee) {
      // A call through a cast of a function is a direct call all the same.
      if (!isa<Function>(Call->getCalledOperand()->stripPointerCasts()))
        IndirectCalls.push_back(Call);
      continue;
    }
    if (!isKernelQuery(demangleBuiltinName(Callee->getName())))
      continue;
    if (!QueryResult)
      QueryResult = ConstantInt::get(Type::getInt32Ty(F.getContext()), 32);
    if (Call->getType() == QueryResult->getType()) {
      Call->replaceAllUsesWith(QueryResult);
      FoldedQueries.push_back(Call);
    }
    Callee->addFnAttr(Attribute::ReadNone);
  }
  // A folded query reads nothing: the writer need not see the call.
  for (CallBase *Call : FoldedQueries)
    Call->eraseFromParent();

  ValueReplacer Replacer(/*EraseAll=*/true);
  KernelIdTable &Table = State.Table;
  for (CallBase *Call : IndirectCalls) {
    if (CallInst *Direct = callKnownIdentifier(Table, *Call)) {
      Replacer.add(Call, Direct);
      continue;
    }
    if (Constant *Entry = tableEntry(Call->getCalledOperand())) {
      if (Function *Target = functionOfConstant(Table, Entry);
          Target && Target->getFunctionType() == Call->getFunctionType()) {
        Value *OldCallee = Call->getCalledOperand();
        Call->setCalledFunction(Target);
        RecursivelyDeleteTriviallyDeadInstructions(OldCallee);
        continue;
      }
    }
    auto *Plain = dyn_cast<CallInst>(Call);
    if (!Plain)
      continue;
    Function *D = dispatchFunction(State, Call->getFunctionType());
    IRBuilder<> B(Call);
    SmallVector<Value *, 8> Args{
        B.CreatePtrToInt(Call->getCalledOperand(), Table.IdType, "indirect_selector")};
    Args.append(Call->arg_begin(), Call->arg_end());
    Replacer.add(Call, B.CreateCall(D->getFunctionType(), D, Args));
  }
  Replacer.apply();
}

} // namespace pxc
