//===- IndirectKernelCalls.cpp - Calls through function pointers ----------===//
#include "builtins/enqueue/IndirectKernelCalls.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/enqueue/EnqueuedKernelWrapper.h"
#include "builtins/enqueue/KernelEnqueueBody.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Utils/FinishedBodies.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/Sequence.h"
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
// global's initializer, or the one constant stored into that element of a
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
  // A stack slot counts only when every use of the array is a constant
  // element address and that very element is stored exactly once; any
  // other use could write it.
  auto SameElement = [&](GEPOperator *Elem) {
    if (Elem->getNumOperands() != GEP->getNumOperands())
      return false;
    for (unsigned I = 1; I < Elem->getNumOperands(); ++I)
      if (Elem->getOperand(I) != GEP->getOperand(I))
        return false;
    return true;
  };
  Value *Stored = nullptr;
  unsigned Stores = 0;
  for (User *U : Slot->users()) {
    auto *Elem = dyn_cast<GEPOperator>(U);
    if (!Elem || !Elem->hasAllConstantIndices())
      return nullptr;
    if (!SameElement(Elem))
      continue;
    for (User *EU : Elem->users()) {
      Value *Through = EU;
      if (auto *Cast = dyn_cast<BitCastOperator>(EU)) {
        if (!Cast->hasOneUse())
          return nullptr;
        Through = *Cast->user_begin();
      }
      if (isa<LoadInst>(Through))
        continue;
      auto *Store = dyn_cast<StoreInst>(Through);
      if (!Store || Store->getValueOperand() == Through || Store->getValueOperand() == EU)
        return nullptr;
      Stored = Store->getValueOperand();
      ++Stores;
    }
  }
  if (Stores != 1)
    return nullptr;
  if (auto *C = dyn_cast<ConstantExpr>(Stored))
    return C;
  return dyn_cast<Function>(Stored);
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

// Whether A and B do the same: arguments, blocks and instructions paired in
// order, each operand pair identical or paired before. SeedA and SeedB, when
// given, count as paired from the start.
bool structurallyEqual(Function *A, Function *B, const Value *SeedA = nullptr,
                       const Value *SeedB = nullptr) {
  if (A == B)
    return true;
  if (A->getFunctionType() != B->getFunctionType() || A->size() != B->size() ||
      A->isDeclaration() || B->isDeclaration())
    return false;
  DenseMap<const Value *, const Value *> Paired;
  if (SeedA)
    Paired[SeedA] = SeedB;
  for (auto [X, Y] : zip(A->args(), B->args()))
    Paired[&X] = &Y;
  for (auto [BA, BB] : zip(*A, *B))
    Paired[&BA] = &BB;
  for (auto [BA, BB] : zip(*A, *B)) {
    if (BA.size() != BB.size())
      return false;
    for (auto [IA, IB] : zip(BA, BB)) {
      // The same operation covers what lies outside the operands too: the
      // predicate, indices, masks, memory flags and call attributes.
      if (!IA.isSameOperationAs(&IB))
        return false;
      if (auto *PA = dyn_cast<PHINode>(&IA)) {
        auto *PB = cast<PHINode>(&IB);
        for (unsigned K = 0; K < PA->getNumIncomingValues(); ++K)
          if (Paired.lookup(PA->getIncomingBlock(K)) != PB->getIncomingBlock(K))
            return false;
      }
      for (unsigned K = 0; K < IA.getNumOperands(); ++K) {
        const Value *OA = IA.getOperand(K), *OB = IB.getOperand(K);
        auto It = Paired.find(OA);
        if (OA != OB && (It == Paired.end() || It->second != OB))
          return false;
      }
      Paired[&IA] = &IB;
    }
  }
  return true;
}

// The block literal an enqueue operand points to: a stack slot of the
// parent (followed through a slot holding its address) or the constant
// global of a block without captures.
Value *findBlockLiteral(Value *V) {
  for (unsigned Steps = 0; Steps < 8; ++Steps) {
    V = stripPointerCastsOnly(V);
    if (isa<AllocaInst>(V) || isa<GlobalVariable>(V))
      return V;
    auto *Load = dyn_cast<LoadInst>(V);
    if (!Load)
      return nullptr;
    Value *Slot = stripPointerCastsOnly(Load->getPointerOperand());
    Value *Stored = nullptr;
    for (User *U : Slot->users())
      if (auto *Store = dyn_cast<StoreInst>(U); Store && Store->getPointerOperand() == Slot)
        Stored = Store->getValueOperand();
    if (!Stored)
      return nullptr;
    V = Stored;
  }
  return nullptr;
}

// The sizes stored into elements 0 to Count - 1 of the array Sizes points
// into, or an empty list when one is missing.
SmallVector<Value *, 4> localMemorySizes(Value *Sizes, unsigned Count) {
  SmallVector<Value *, 4> Found(Count, nullptr);
  Value *Base = Sizes;
  if (auto *GEP = dyn_cast<GEPOperator>(Sizes))
    Base = GEP->getPointerOperand();
  for (User *U : Base->users()) {
    if (auto *Store = dyn_cast<StoreInst>(U); Store && Store->getPointerOperand() == Base) {
      if (Count > 0 && !Found[0])
        Found[0] = Store->getValueOperand();
      continue;
    }
    auto *GEP = dyn_cast<GEPOperator>(U);
    if (!GEP || GEP->getNumOperands() < 2)
      continue;
    auto *Index = dyn_cast<ConstantInt>(GEP->getOperand(GEP->getNumOperands() - 1));
    if (!Index || Index->getZExtValue() >= Count)
      continue;
    for (User *GU : GEP->users())
      if (auto *Store = dyn_cast<StoreInst>(GU); Store && Store->getPointerOperand() == GEP)
        if (!Found[Index->getZExtValue()])
          Found[Index->getZExtValue()] = Store->getValueOperand();
  }
  if (is_contained(Found, nullptr))
    return {};
  return Found;
}

// A runtime function met first with another type is called through a cast
// of its address, which the writer takes for an indirect call. In a
// finished body no InstCombine mends that: such calls name the function and
// cast their pointer arguments instead.
void callCastCalleesDirectly(Function &F) {
  SmallVector<CallInst *, 4> Calls;
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I);
        Call && !Call->getCalledFunction() &&
        isa<Function>(Call->getCalledOperand()->stripPointerCasts()))
      Calls.push_back(Call);
  for (CallInst *Call : Calls) {
    auto *Callee = cast<Function>(Call->getCalledOperand()->stripPointerCasts());
    FunctionType *FT = Callee->getFunctionType();
    if (FT->isVarArg() || FT->getNumParams() != Call->arg_size() ||
        FT->getReturnType() != Call->getType() ||
        any_of(seq(0u, FT->getNumParams()), [&](unsigned I) {
          return !CastInst::isBitCastable(Call->getArgOperand(I)->getType(), FT->getParamType(I));
        }))
      continue;
    IRBuilder<> B(Call);
    SmallVector<Value *, 4> Args;
    for (unsigned I = 0; I < FT->getNumParams(); ++I)
      Args.push_back(B.CreateBitCast(Call->getArgOperand(I), FT->getParamType(I)));
    CallInst *Direct = B.CreateCall(FT, Callee, Args);
    Direct->setCallingConv(Call->getCallingConv());
    Direct->setAttributes(Call->getAttributes());
    Direct->takeName(Call);
    Call->replaceAllUsesWith(Direct);
    Call->eraseFromParent();
  }
}

// The "::VEM:KernelEnqueue" function of type FT with Count local-memory
// sizes, its body generated when it is new.
Function *kernelEnqueuer(IndirectCallLoweringState &State, Module &M, FunctionType *FT,
                         unsigned Count) {
  for (auto [F, N] : State.Table.KernelEnqueuers)
    if (F->getFunctionType() == FT && N == Count)
      return F;
  Function *F = Function::Create(FT, GlobalValue::InternalLinkage, "::VEM:KernelEnqueue", M);
  F->addFnAttr(Attribute::NoUnwind);
  // The range is the caller's own copy, which the enqueue code completes.
  for (Argument &A : F->args())
    if (A.getType()->isPointerTy()) {
      A.addAttr(Attribute::NoCapture);
      if (A.getArgNo() != 2)
        A.addAttr(Attribute::ReadOnly);
    }
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, M);
  defineControlBufferFunctions(RT, State.Table.API);
  KernelEnqueueBuiltin G(BuiltinContext{*F, State.Table.API, 0, 0, 0, 0, 0}, RT,
                         F->arg_size() - Count);
  G.generate();
  G.finish();
  callCastCalleesDirectly(*F);
  // The enqueue code is final as written: each kernel calls its own copy,
  // and LLVM's passes leave it and the control-buffer bodies alone.
  markFinishedBody(*F);
  for (FunctionCallee Body : {RT.CBUF_GetBufferSpace, RT.CBUF_WriteCtrlStream})
    if (auto *BodyFn = dyn_cast<Function>(Body.getCallee())) {
      // The control-stream body calls runtime functions too: mend its cast
      // handles once, before the mark keeps InstCombine away.
      if (!BodyFn->isDeclaration() && !hasFinishedBody(*BodyFn))
        callCastCalleesDirectly(*BodyFn);
      BodyFn->addFnAttr(FinishedBodyAttr);
    }
  State.Table.KernelEnqueuers.push_back({F, Count});
  return F;
}

// The "::VEM:GetKernelID" function for wrappers of type T.
Function *kernelIdFunction(IndirectCallLoweringState &State, Type *WrapperPtr) {
  for (Function *F : State.Table.GetKernelIdFunctions)
    if (F->getFunctionType()->getParamType(0) == WrapperPtr)
      return F;
  auto *FT = FunctionType::get(Type::getInt32Ty(WrapperPtr->getContext()), {WrapperPtr}, false);
  Function *F = Function::Create(FT, GlobalValue::ExternalLinkage, "::VEM:GetKernelID");
  F->addFnAttr(Attribute::NoUnwind);
  F->addFnAttr(Attribute::ReadNone);
  State.Table.GetKernelIdFunctions.push_back(F);
  State.Selectors.push_back(F);
  return F;
}

// Copies the call's range into "range_copy", which the enqueue code
// completes, and calls Enqueuer with it.
Value *emitEnqueueResult(CallInst &Call, Function *Enqueuer, SmallVectorImpl<Value *> &Args) {
  Function &F = *Call.getFunction();
  auto *NdTy = cast<StructType>(getPointerElementType(Args[2]->getType()));
  IRBuilder<> Entry(&*F.getEntryBlock().getFirstInsertionPt());
  // The whole record is copied in before any field is read, so the copy
  // needs no default of its own (a dead store DSE would pay for per kernel).
  AllocaInst *Copy = Entry.CreateAlloca(NdTy, nullptr, "range_copy");

  IRBuilder<> B(&Call);
  B.CreateStore(B.CreateLoad(NdTy, Args[2], "source_range"), Copy);
  Args[2] = Copy;
  return B.CreateCall(Enqueuer, Args, "EnqueueResult");
}

// Replaces an enqueue_kernel call by a call of "::VEM:KernelEnqueue" on the
// block's wrapper kernel; false when the call does not have the expected
// shape.
bool lowerEnqueue(IndirectCallLoweringState &State, CallInst &Call, ValueReplacer &Replacer) {
  Module &M = *Call.getModule();
  KernelIdTable &Table = State.Table;
  Function *Callee = Call.getCalledFunction();
  if (Call.arg_size() < 5 || !getPointerElementType(Call.getArgOperand(2)->getType()))
    return false;
  Type *Op4Elem = getPointerElementType(Call.getArgOperand(4)->getType());
  bool Events = Op4Elem && !Op4Elem->isIntegerTy(8);
  unsigned InvokeOp = Events ? 6 : 3, LiteralOp = Events ? 7 : 4;
  bool Varargs = Callee->getName().contains("_varargs");
  if (Call.arg_size() < LiteralOp + (Varargs ? 3u : 1u))
    return false;

  Value *Literal = findBlockLiteral(Call.getArgOperand(LiteralOp));
  auto *K = dyn_cast<ConstantInt>(stripCastsTo(Call.getArgOperand(InvokeOp), nullptr));
  Function *Invoke =
      K && K->getValue().getActiveBits() <= 64 ? Table.functionWithId(K->getZExtValue()) : nullptr;
  StructType *LiteralTy = Literal ? blockLiteralType(Literal) : nullptr;
  if (!LiteralTy || !Invoke || Invoke->isDeclaration())
    return false;

  SmallVector<Value *, 8> Captures;
  for (unsigned Field = 3; Field < LiteralTy->getNumElements(); ++Field) {
    Value *Stored = storedCapture(Literal, Field);
    Captures.push_back(Stored ? Stored : UndefValue::get(LiteralTy->getElementType(Field)));
  }

  // One wrapper per block function, shared by blocks that do the same with
  // the same literal layout and capture types.
  auto *First = dyn_cast<CallBase>(&Invoke->getEntryBlock().front());
  Function *Key = First && First->getCalledFunction() ? First->getCalledFunction() : Invoke;
  auto SameCaptures = [&](Function *W) {
    if (W->arg_size() < Captures.size())
      return false;
    for (unsigned I = 0; I < Captures.size(); ++I)
      if (Captures[I]->getType() != W->getFunctionType()->getParamType(I))
        return false;
    return true;
  };
  Function *Wrapper = nullptr;
  for (const EnqueuedKernelWrapperEntry &Entry : Table.Wrappers)
    if (Entry.LiteralType == LiteralTy && Entry.Varargs == Varargs && SameCaptures(Entry.Wrapper) &&
        structurallyEqual(Entry.BlockFunction, Key) &&
        structurallyEqual(Entry.Invoke, Invoke, Entry.BlockFunction, Key)) {
      Wrapper = Entry.Wrapper;
      break;
    }
  if (!Wrapper) {
    Wrapper = createEnqueuedKernelWrapper(&Call, Literal, Invoke);
    if (!Wrapper)
      return false;
    State.EnqueuedKernels.push_back(Wrapper);
    Table.Wrappers.push_back({Key, Invoke, LiteralTy, Varargs, Wrapper});
  }

  unsigned Count = 0;
  SmallVector<Value *, 4> Sizes;
  if (Varargs) {
    auto *N = dyn_cast<ConstantInt>(Call.getArgOperand(LiteralOp + 1));
    if (!N || N->getZExtValue() > Wrapper->arg_size())
      return false;
    Count = N->getZExtValue();
    Sizes = localMemorySizes(Call.getArgOperand(LiteralOp + 2), Count);
    if (Sizes.size() != Count)
      return false;
  }

  SmallVector<Type *, 12> Params{Call.getArgOperand(0)->getType(), Call.getArgOperand(1)->getType(),
                                 Call.getArgOperand(2)->getType(),
                                 Type::getInt32Ty(M.getContext())};
  for (Type *T : Wrapper->getFunctionType()->params())
    Params.push_back(T);
  if (Count) {
    Type *SizeTy = getPointerElementType(Call.getArgOperand(LiteralOp + 2)->getType());
    for (unsigned I = Params.size() - Count; I < Params.size(); ++I)
      Params[I] = SizeTy;
  }
  if (Captures.size() + Count != Wrapper->arg_size())
    return false;
  Function *Enqueuer =
      kernelEnqueuer(State, M, FunctionType::get(Call.getType(), Params, false), Count);

  IRBuilder<> B(&Call);
  Function *GetId = kernelIdFunction(State, Wrapper->getType());
  SmallVector<Value *, 12> Args{Constant::getNullValue(Params[0]), Call.getArgOperand(1),
                                Call.getArgOperand(2), B.CreateCall(GetId, {Wrapper}, "KernelID")};
  for (unsigned I = 0; I < Captures.size(); ++I) {
    Value *C = Captures[I];
    Type *T = Params[4 + I];
    Args.push_back(C->getType() == T ? C : B.CreateBitOrPointerCast(C, T));
  }
  Args.append(Sizes.begin(), Sizes.end());
  Replacer.add(&Call, emitEnqueueResult(Call, Enqueuer, Args));
  // The wrapper holds the block kernel's body now, and the built-in has no
  // meaning past this pass.
  State.ToDelete.insert(Invoke);
  State.ToDelete.insert(Callee);
  return true;
}

bool isKernelQuery(StringRef Name) {
  return Name == "__get_kernel_work_group_size_impl" ||
         Name == "__get_kernel_preferred_work_group_size_multiple_impl";
}

} // namespace

void lowerIndirectKernelCalls(IndirectCallLoweringState &State, Function &F) {
  SmallVector<CallBase *, 8> IndirectCalls;
  SmallVector<CallBase *, 2> FoldedQueries;
  SmallVector<CallInst *, 2> EnqueueCalls;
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
    StringRef Name = demangleBuiltinName(Callee->getName());
    if (Name.size() >= 16 && Name.startswith("__enqueue_kernel")) {
      if (auto *Plain = dyn_cast<CallInst>(Call))
        EnqueueCalls.push_back(Plain);
      continue;
    }
    if (!isKernelQuery(Name))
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
  for (CallInst *Call : EnqueueCalls)
    lowerEnqueue(State, *Call, Replacer);
  Replacer.apply();
}

Constant *defaultNdrange(StructType *Nd) {
  SmallVector<Constant *, 10> Fields;
  for (unsigned I = 0; I < Nd->getNumElements(); ++I) {
    Type *T = Nd->getElementType(I);
    auto *AT = dyn_cast<ArrayType>(T);
    if (!AT || I == NdGlobalOffset || I == NdWorkGroupOffset) {
      Fields.push_back(Constant::getNullValue(T));
      continue;
    }
    Constant *One = ConstantInt::get(AT->getElementType(), 1);
    Fields.push_back(ConstantArray::get(AT, SmallVector<Constant *, 3>(AT->getNumElements(), One)));
  }
  return ConstantStruct::get(Nd, Fields);
}

} // namespace pxc
