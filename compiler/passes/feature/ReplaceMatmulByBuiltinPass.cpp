//===- ReplaceMatmulByBuiltinPass.cpp - Interleaved dot products ----------===//
#include "passes/feature/ReplaceMatmulByBuiltinPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral FmaName("_Z3fmafff");
constexpr StringLiteral InterleavedDotPrefix("__builtin_VEM_interleavedDotF");
constexpr unsigned MaxPairs = 16;

using CallSet = SmallPtrSet<CallBase *, 32>;

// P without bit casts and address-space casts. Unlike stripPointerCasts it
// keeps element addresses whose indices are all zero: they are the
// addresses of first elements, which the distances count from.
Value *stripCasts(Value *P) {
  while (isa<BitCastOperator>(P) || isa<AddrSpaceCastOperator>(P))
    P = cast<Operator>(P)->getOperand(0);
  return P;
}

// The value, extensions looked through once.
Value *stripExtension(Value *V) {
  if (isa<ZExtInst>(V) || isa<SExtInst>(V))
    return cast<Instruction>(V)->getOperand(0);
  return V;
}

bool isAdd(const Value *V) {
  auto *Op = dyn_cast<BinaryOperator>(V);
  return Op && Op->getOpcode() == Instruction::Add;
}

// Walks V, an addition chain, adding its constants to Sum; Found tells
// whether Root is one of its terms.
bool sumAddChainConstants(Value *Root, Value *V, bool &Found, int64_t &Sum) {
  if (V == Root) {
    Found = true;
    return true;
  }
  if (!isAdd(V))
    return false;
  auto *Add = cast<BinaryOperator>(V);
  while (true) {
    Value *First = Add->getOperand(0);
    if (auto *C = dyn_cast<ConstantInt>(First))
      Sum += C->getSExtValue();
    else if (!sumAddChainConstants(Root, First, Found, Sum))
      return false;
    Value *Second = Add->getOperand(1);
    if (auto *C = dyn_cast<ConstantInt>(Second)) {
      Sum += C->getSExtValue();
      return true;
    }
    if (Second == Root) {
      Found = true;
      return true;
    }
    if (!isAdd(Second))
      return false;
    Add = cast<BinaryOperator>(Second);
  }
}

// How many elements Gx's last index lies after Gb's; false when the two
// addresses differ otherwise or the distance is not known.
bool lastIndexDistance(GetElementPtrInst *Gb, GetElementPtrInst *Gx, int64_t &Steps) {
  unsigned N = Gb->getNumOperands();
  if (N < 2 || Gx->getNumOperands() != N ||
      stripCasts(Gb->getPointerOperand()) != stripCasts(Gx->getPointerOperand()) ||
      Gb->getSourceElementType() != Gx->getSourceElementType())
    return false;
  for (unsigned I = 1; I + 1 < N; ++I)
    if (Gb->getOperand(I) != Gx->getOperand(I))
      return false;
  Value *Ib = Gb->getOperand(N - 1), *Ix = Gx->getOperand(N - 1);
  if (auto *Cb = dyn_cast<ConstantInt>(Ib)) {
    auto *Cx = dyn_cast<ConstantInt>(Ix);
    if (!Cx)
      return false;
    Steps = Cx->getSExtValue() - Cb->getSExtValue();
    return true;
  }
  Ib = stripExtension(Ib);
  Ix = stripExtension(Ix);
  if (Ix == Ib) {
    Steps = 0;
    return true;
  }
  auto *IxI = dyn_cast<Instruction>(Ix);
  if (IxI && !is_contained(IxI->operands(), Ib)) {
    // Two offsets from one base: (i + kb) and (i + kx).
    if (!isAdd(Ib) || !isAdd(Ix))
      return false;
    auto *Ab = cast<BinaryOperator>(Ib), *Ax = cast<BinaryOperator>(Ix);
    auto *Kb = dyn_cast<ConstantInt>(Ab->getOperand(1));
    auto *Kx = dyn_cast<ConstantInt>(Ax->getOperand(1));
    if (Ab->getOperand(0) != Ax->getOperand(0) || !Kb || !Kx)
      return false;
    Steps = Kx->getSExtValue() - Kb->getSExtValue();
    return true;
  }
  bool Found = false;
  int64_t Sum = 0;
  if (!sumAddChainConstants(Ib, Ix, Found, Sum) || !Found)
    return false;
  Steps = Sum;
  return true;
}

// One candidate pair of chains.
struct InterleavedDotCollector {
  SmallVector<CallBase *, 8> Spine, Partners;
  SmallVector<Value *, 8> Shared;
  // The local multiplicands of the spine and the partners, for the check
  // that nothing writes local memory while they are read.
  SmallVector<Value *, 16> LocalOperands;
  unsigned PairCount = 0;
  CallBase *FirstSpine = nullptr;
  DotOperandInfo FirstShared, FirstLocal;
  CallBase *LastPartner = nullptr;

  bool visit(CallBase *C, CallSet &Visited, const DataLayout &DL);
  // Calls of pairs already replaced, which no other pair may take.
  const CallSet &Replaced;
  explicit InterleavedDotCollector(const CallSet &Replaced) : Replaced(Replaced) {}
  bool complete() const {
    return PairCount > 1 && PairCount == Spine.size() && PairCount == Partners.size();
  }
};

bool InterleavedDotCollector::visit(CallBase *C, CallSet &Visited, const DataLayout &DL) {
  if (PairCount == MaxPairs || !Visited.insert(C).second)
    return false;
  DotOperandInfo Ops[2];
  if (!analyseDotOperand(C->getArgOperand(0), Ops[0]) ||
      !analyseDotOperand(C->getArgOperand(1), Ops[1]) || Ops[0].notLocal == Ops[1].notLocal)
    return false;
  unsigned SharedNo = Ops[0].notLocal ? 0 : 1;
  Value *S = C->getArgOperand(SharedNo);
  const DotOperandInfo &SharedInfo = Ops[SharedNo], &LocalInfo = Ops[1 - SharedNo];
  if (FirstSpine && (!getOperandDistance(FirstShared, SharedInfo, PairCount, DL) ||
                     !getOperandDistance(FirstLocal, LocalInfo, 2 * PairCount, DL)))
    return false;
  Spine.push_back(C);
  bool End = isFmaChainEnd(C);

  for (Use &U : S->uses()) {
    auto *F = dyn_cast<CallBase>(U.getUser());
    if (F == C || U.getOperandNo() >= 2 || !F || !isFmaCall(*F) || Replaced.count(F))
      continue;
    if (LastPartner && F->getArgOperand(2) != LastPartner)
      continue;
    if (isFmaChainEnd(F) != End)
      continue;
    Value *Other = F->getArgOperand(U.getOperandNo() == 0 ? 1 : 0);
    DotOperandInfo OtherInfo;
    if (!analyseDotOperand(Other, OtherInfo) || !getOperandDistance(LocalInfo, OtherInfo, 1, DL))
      continue;
    Visited.insert(F);
    Partners.push_back(F);
    if (!FirstSpine) {
      FirstSpine = C;
      FirstShared = SharedInfo;
      FirstLocal = LocalInfo;
    }
    LastPartner = F;
    ++PairCount;
    Shared.push_back(S);
    LocalOperands.push_back(C->getArgOperand(1 - SharedNo));
    LocalOperands.push_back(Other);
    if (End)
      return true;
    return visit(cast<CallBase>(C->user_back()), Visited, DL);
  }
  return false;
}

// The load a local multiplicand was read by.
LoadInst *findLoad(Value *V) {
  while (auto *Extract = dyn_cast<ExtractElementInst>(V))
    V = Extract->getVectorOperand();
  return dyn_cast<LoadInst>(V);
}

bool mayWriteLocalMemory(const Instruction &I) {
  auto PointsOutsideLocal = [](const Value *P) {
    unsigned AS = P->getType()->getPointerAddressSpace();
    return AS != addrspace::Local && AS != addrspace::Generic;
  };
  if (auto *Call = dyn_cast<CallBase>(&I))
    return !isFmaCall(*Call) && (Call->mayWriteToMemory() || Call->isConvergent());
  if (auto *Store = dyn_cast<StoreInst>(&I))
    return !PointsOutsideLocal(Store->getPointerOperand());
  if (auto *RMW = dyn_cast<AtomicRMWInst>(&I))
    return !PointsOutsideLocal(RMW->getPointerOperand());
  if (auto *Xchg = dyn_cast<AtomicCmpXchgInst>(&I))
    return !PointsOutsideLocal(Xchg->getPointerOperand());
  return I.mayWriteToMemory();
}

// Where the call goes: after the later chain end, in the block that holds
// both chains, with every local read and every use of the chain ends on
// the right side of it and no write to local memory or barrier between the
// first local read and it. Null when the pair cannot be replaced soundly.
Instruction *findPlacement(const InterleavedDotCollector &Pair) {
  BasicBlock *Block = Pair.Spine.front()->getParent();
  for (const SmallVectorImpl<CallBase *> *Chain : {&Pair.Spine, &Pair.Partners})
    for (CallBase *Call : *Chain)
      if (Call->getParent() != Block)
        return nullptr;
  CallBase *SpineEnd = Pair.Spine.back(), *PartnerEnd = Pair.Partners.back();
  Instruction *Last = SpineEnd->comesBefore(PartnerEnd) ? PartnerEnd : SpineEnd;

  Instruction *FirstRead = Last;
  for (Value *Operand : Pair.LocalOperands) {
    LoadInst *Load = findLoad(Operand);
    if (!Load || Load->getParent() != Block)
      return nullptr;
    if (Load->comesBefore(FirstRead))
      FirstRead = Load;
  }
  for (auto It = FirstRead->getIterator(); &*It != Last; ++It)
    if (mayWriteLocalMemory(*It))
      return nullptr;

  for (CallBase *End : {SpineEnd, PartnerEnd})
    for (User *U : End->users()) {
      auto *UserI = cast<Instruction>(U);
      if (UserI->getParent() == Block && !isa<PHINode>(UserI) &&
          (UserI == Last || UserI->comesBefore(Last)))
        return nullptr;
    }
  return Last;
}

Value *localArrayPointer(IRBuilder<> &B, const DotOperandInfo &First) {
  Type *FloatLocalPtr = B.getFloatTy()->getPointerTo(addrspace::Local);
  Value *P = B.CreateBitCast(First.elementAddress, FloatLocalPtr);
  if (First.laneOffset != 0)
    P = B.CreateInBoundsGEP(B.getFloatTy(), P, B.getInt32(First.laneOffset));
  return P;
}

void replacePair(const InterleavedDotCollector &Pair, Instruction *After,
                 RecursiveValueEraser &Eraser) {
  Module &M = *After->getModule();
  LLVMContext &Ctx = M.getContext();
  unsigned N = Pair.PairCount;
  Type *FloatTy = Type::getFloatTy(Ctx);
  auto *SharedTy = FixedVectorType::get(FloatTy, N);
  auto *PairTy = FixedVectorType::get(FloatTy, 2);
  FunctionType *FTy =
      FunctionType::get(PairTy, {SharedTy, FloatTy->getPointerTo(addrspace::Local), PairTy}, false);
  FunctionCallee Dot = M.getOrInsertFunction((InterleavedDotPrefix + Twine(N)).str(), FTy);

  // Stack slots whose contents are never read: only the inserted lanes
  // are. They go to the entry block so that a loop does not grow the stack.
  Function &F = *After->getFunction();
  IRBuilder<> Entry(&*F.getEntryBlock().getFirstInsertionPt());
  AllocaInst *SharedSlot = Entry.CreateAlloca(SharedTy);
  AllocaInst *PairSlot = Entry.CreateAlloca(PairTy);

  IRBuilder<> B(After->getNextNode());
  Value *Shared = B.CreateLoad(SharedTy, SharedSlot);
  Value *Addends = B.CreateLoad(PairTy, PairSlot);
  Addends = B.CreateInsertElement(Addends, Pair.Spine.front()->getArgOperand(2), B.getInt64(0));
  Addends = B.CreateInsertElement(Addends, Pair.Partners.front()->getArgOperand(2), B.getInt64(1));
  for (unsigned I = 0; I < N; ++I)
    Shared = B.CreateInsertElement(Shared, Pair.Shared[I], B.getInt64(I));
  Value *Local = localArrayPointer(B, Pair.FirstLocal);
  Value *Result = B.CreateCall(Dot, {Shared, Local, Addends});
  Pair.Spine.back()->replaceAllUsesWith(B.CreateExtractElement(Result, B.getInt64(0)));
  Pair.Partners.back()->replaceAllUsesWith(B.CreateExtractElement(Result, B.getInt64(1)));
  for (const SmallVectorImpl<CallBase *> *Chain : {&Pair.Spine, &Pair.Partners})
    for (CallBase *Call : *Chain)
      Eraser.insert(Call);
}

} // namespace

bool isFmaCall(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && Callee->getName() == FmaName && Call.arg_size() == 3;
}

bool isFmaChainEnd(const Value *V) {
  if (!V->hasOneUse())
    return true;
  const Use &U = *V->use_begin();
  auto *Call = dyn_cast<CallBase>(U.getUser());
  return !(Call && isFmaCall(*Call) && U.getOperandNo() == 2);
}

bool analyseDotOperand(Value *V, DotOperandInfo &Info) {
  if (auto *Load = dyn_cast<LoadInst>(V)) {
    Type *AddressTy = Load->getPointerOperandType();
    if (auto *Vec = dyn_cast<VectorType>(AddressTy))
      AddressTy = Vec->getElementType();
    unsigned AS = AddressTy->getPointerAddressSpace();
    if (AS != addrspace::Private && AS != addrspace::Global && AS != addrspace::Local)
      return false;
    Info.notLocal = AS != addrspace::Local;
    Info.elementAddress = dyn_cast<GetElementPtrInst>(stripCasts(Load->getPointerOperand()));
    return true;
  }
  if (auto *Extract = dyn_cast<ExtractElementInst>(V)) {
    auto *Lane = dyn_cast<ConstantInt>(Extract->getIndexOperand());
    if (!Lane || !Extract->getVectorOperandType()->getElementType()->isFloatTy())
      return false;
    if (!analyseDotOperand(Extract->getVectorOperand(), Info))
      Info.notLocal = true;
    Info.laneOffset += static_cast<int32_t>(Lane->getSExtValue());
    return true;
  }
  return false;
}

// Distances count words: the last index's distance in elements times the
// element's size, plus the distance of the lanes read.
bool getOperandDistance(const DotOperandInfo &Base, const DotOperandInfo &X, int64_t Words,
                        const DataLayout &DL) {
  int64_t Lanes = int64_t(X.laneOffset) - Base.laneOffset;
  GetElementPtrInst *Gb = Base.elementAddress, *Gx = X.elementAddress;
  if (Gb == Gx)
    return Lanes == Words;
  if (!Gb || !Gx)
    return false;
  // An element address stepping from the other by a constant: p, p + c.
  if (stripCasts(Gx->getPointerOperand()) == Gb && Gx->getNumIndices() == 1)
    if (auto *C = dyn_cast<ConstantInt>(Gx->getOperand(1))) {
      TypeSize Step = DL.getTypeAllocSize(Gx->getSourceElementType());
      if (Step.isScalable() || Step.getFixedSize() % 4 != 0)
        return false;
      return C->getSExtValue() * int64_t(Step.getFixedSize() / 4) + Lanes == Words;
    }
  int64_t Steps = 0;
  if (!lastIndexDistance(Gb, Gx, Steps))
    return false;
  TypeSize Size = DL.getTypeAllocSize(Gx->getResultElementType());
  if (Size.isScalable() || Size.getFixedSize() % 4 != 0)
    return false;
  return Steps * int64_t(Size.getFixedSize() / 4) + Lanes == Words;
}

PreservedAnalyses ReplaceMatmulByBuiltinPass::run(Module &M, ModuleAnalysisManager &) {
  Function *Fma = M.getFunction(FmaName);
  if (!Fma)
    return PreservedAnalyses::all();
  const DataLayout &DL = M.getDataLayout();
  CallSet Visited, Replaced;
  RecursiveValueEraser Eraser;
  bool Changed = false;
  SmallVector<CallBase *, 64> Calls;
  for (User *U : Fma->users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (isFmaCall(*Call) && Call->getCalledFunction() == Fma)
        Calls.push_back(Call);
  // The walk uses a copy of the use list: replacing a pair adds users of
  // the chain ends, not of the fma function, so nothing is missed.
  for (CallBase *C : Calls) {
    if (Visited.count(C))
      continue;
    while (auto *Addend = dyn_cast<CallBase>(C->getArgOperand(2))) {
      if (!isFmaCall(*Addend) || Visited.count(Addend))
        break;
      C = Addend;
    }
    InterleavedDotCollector Pair(Replaced);
    Pair.visit(C, Visited, DL);
    if (!Pair.complete() || !Pair.FirstLocal.elementAddress)
      continue;
    Instruction *After = findPlacement(Pair);
    if (!After)
      continue;
    replacePair(Pair, After, Eraser);
    Replaced.insert(Pair.Spine.begin(), Pair.Spine.end());
    Replaced.insert(Pair.Partners.begin(), Pair.Partners.end());
    Changed = true;
  }
  Eraser.drain();
  return preservedCFGDominatorsAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
