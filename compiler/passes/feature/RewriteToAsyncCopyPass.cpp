//===- RewriteToAsyncCopyPass.cpp - Copies into asynchronous copies -------===//
#include "passes/feature/RewriteToAsyncCopyPass.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "passes/feature/LocalIdAddresses.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/IteratedDominanceFrontier.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Turns per-work-item copies from global to local memory into one block copy per group. The pass
// first asks for the group width and stops at 0, then fetches the post-dominator tree and the
// divergence result. matchCopy tests each store against both and records the matches as
// CopyCandidate entries; only when the whole function has been scanned does rewriteCopiesOfGroup
// build the calls, so matching sees unchanged code. The stores are handed to an eraser that is
// drained last.
constexpr unsigned MaxAsyncCopyGroupSize = 128;

// The work-group width X of a kernel whose required size is (X, 1, 1) with
// X at most 128; 0 for every other function.
unsigned oneDimensionalGroupWidth(Function &F) {
  Module &M = *F.getParent();
  APIKind Kind = getAPIKind(M);
  // An OpenCL module counts as compute whatever its stage; GLSL and Vulkan modules only when their
  // stage is compute.
  bool Compute = Kind == API_OpenCL || ((Kind == API_GLSL || Kind == API_Vulkan) &&
                                        getModuleShaderStage(M) == Stage_GLCompute);
  unsigned X = 0, Y = 0, Z = 0;
  if (!Compute || !isEntryFunction(Kind, &F) || !getRequiredWorkGroupSize(Kind, &F, X, Y, Z))
    return 0;
  // A required size of (64, 1, 1) gives 64 and (128, 1, 1) gives 128, while (129, 1, 1) and (64,
  // 2, 1) give 0.
  return X >= 1 && X <= MaxAsyncCopyGroupSize && Y == 1 && Z == 1 ? X : 0;
}

// Whether every work-item runs Block or none does: each branch it depends
// on decides on a uniform condition.
bool isExecutedUniformly(BasicBlock *Block, PostDominatorTree &PDT,
                         const DivergenceInfo &Divergence) {
  // The iterated frontier of the reversed CFG holds the blocks whose branches decide, directly or
  // through other branches, whether Block runs.
  ReverseIDFCalculator IDF(PDT);
  SmallPtrSet<BasicBlock *, 1> Defining{Block};
  IDF.setDefiningBlocks(Defining);
  SmallVector<BasicBlock *, 4> Controlling;
  IDF.calculate(Controlling);
  for (BasicBlock *B : Controlling) {
    Instruction *Term = B->getTerminator();
    // A single successor decides nothing, and getCondition below may not be asked of an
    // unconditional branch.
    if (Term->getNumSuccessors() < 2)
      continue;
    Value *Condition = nullptr;
    if (auto *Branch = dyn_cast<BranchInst>(Term))
      Condition = Branch->getCondition();
    else if (auto *Switch = dyn_cast<SwitchInst>(Term))
      Condition = Switch->getCondition();
    // A terminator other than a branch or switch leaves Condition null and counts as divergent.
    if (!Condition || Divergence.isDivergent(*Condition))
      return false;
  }
  return true;
}

// Nothing between Load and Store may change what Load read.
bool nothingWrittenBetween(LoadInst *Load, StoreInst *Store) {
  if (Load->getParent() != Store->getParent() || !Load->comesBefore(Store))
    return false;
  // The walk relies on the check above: unless Store follows Load in the same block, it would run
  // off the block's end. Reads in between are allowed.
  for (Instruction *I = Load->getNextNode(); I != Store; I = I->getNextNode())
    if (I->mayWriteToMemory())
      return false;
  return true;
}

// For each side, the address and position that matchLocalIdXGep reported, kept to be passed on to
// buildWorkItemZeroGep.
struct CopyCandidate {
  StoreInst *Store;
  GetElementPtrInst *Local, *Global;
  unsigned LocalPosition, GlobalPosition;
};

// Found may be partly filled when the result is false, so the caller starts each store with a
// fresh one.
bool matchCopy(StoreInst *Store, PostDominatorTree &PDT, const DivergenceInfo &Divergence,
               CopyCandidate &Found) {
  if (Store->getPointerAddressSpace() != addrspace::Local || !Store->isSimple())
    return false;
  auto *Load = dyn_cast<LoadInst>(Store->getValueOperand());
  // A load with another use would have to stay after its store is replaced, so one use is
  // required.
  if (!Load || !Load->isSimple() || Load->getPointerAddressSpace() != addrspace::Global ||
      !Load->hasOneUse())
    return false;
  auto *GlobalGEP = dyn_cast<GetElementPtrInst>(Load->getPointerOperand());
  auto *LocalGEP = dyn_cast<GetElementPtrInst>(Store->getPointerOperand());
  if (!GlobalGEP || !LocalGEP ||
      !matchLocalIdXGep(Divergence, GlobalGEP, Found.Global, Found.GlobalPosition) ||
      !matchLocalIdXGep(Divergence, LocalGEP, Found.Local, Found.LocalPosition))
    return false;
  if (!nothingWrittenBetween(Load, Store) ||
      !isExecutedUniformly(Store->getParent(), PDT, Divergence))
    return false;
  Found.Store = Store;
  return true;
}

// The rewrite of a kernel whose group is Width work-items wide.
bool rewriteCopiesOfGroup(Function &F, unsigned Width, PostDominatorTree &PDT,
                          DivergenceInfo &Divergence) {
  SmallVector<CopyCandidate, 4> Copies;
  for (Instruction &I : instructions(F)) {
    CopyCandidate Found{};
    if (auto *Store = dyn_cast<StoreInst>(&I))
      if (matchCopy(Store, PDT, Divergence, Found))
        Copies.push_back(Found);
  }
  if (Copies.empty())
    return false;

  Module &M = *F.getParent();
  Type *I32 = Type::getInt32Ty(F.getContext());
  RecursiveValueEraser Eraser;
  for (CopyCandidate &Copy : Copies) {
    GetElementPtrInst *Dst = buildWorkItemZeroGep(Divergence, Copy.Local, Copy.LocalPosition);
    GetElementPtrInst *Src = buildWorkItemZeroGep(Divergence, Copy.Global, Copy.GlobalPosition);
    FunctionType *FTy = FunctionType::get(I32, {Dst->getType(), Src->getType(), I32}, false);
    Function *AsyncCopy =
        getOrInsertZYTIntrinsic(M, ZYTIntrinsic::asynccopy, FTy, {Dst->getType(), Src->getType()});
    // The call stands at the store, later than the load it replaces; nothingWrittenBetween ensures
    // the source still holds the same data there. With Width 64, one call moves the 64 elements
    // that 64 work-items moved singly.
    CallInst *Call =
        CallInst::Create(AsyncCopy, {Dst, Src, ConstantInt::get(I32, Width)}, "", Copy.Store);
    copyInstructionMetadata(Copy.Store, Call);
    Call->setDebugLoc(Copy.Store->getDebugLoc());
    Eraser.insert(Copy.Store);
  }
  // Drained after the last call is built, because the candidates hold plain pointers to
  // instructions and two copies may share an address.
  Eraser.drain();
  return true;
}

} // namespace

PreservedAnalyses RewriteToAsyncCopyPass::run(Function &F, FunctionAnalysisManager &AM) {
  // Only a kernel of a one-dimensional group can hold such a copy: asked
  // first, as the analyses below cost far more than the question.
  unsigned Width = F.isDeclaration() ? 0 : oneDimensionalGroupWidth(F);
  if (!Width)
    return PreservedAnalyses::all();
  PostDominatorTree &PDT = AM.getResult<PostDominatorTreeAnalysis>(F);
  DivergenceInfo &Divergence = AM.getResult<GPUDivergenceAnalysisWrapper>(F);
  if (!rewriteCopiesOfGroup(F, Width, PDT, Divergence))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
