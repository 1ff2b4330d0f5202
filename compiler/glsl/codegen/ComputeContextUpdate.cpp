//===- ComputeContextUpdate.cpp - Context set-up of compute shaders -------===//
//
// Fixes the work-group size for the writer: the size queries become
// constants and "GLSL.API.work_group_size" records it. Small work groups
// may first be rewritten, when the driver allows it, into one of two forms:
//   - reshaping: the shader runs in 8 x 8 x 1 groups and the global
//     invocation id is recomputed from them;
//   - accumulation: each invocation loops over 256 consecutive global ids
//     in x, summing its additive atomics privately and applying each once
//     at the end.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Built-in ids the forms depend on.
constexpr uint32_t WorkGroupIdBuiltin = 118;
constexpr uint32_t LocalInvocationIdBuiltin = 119;
constexpr uint32_t LocalInvocationIndexBuiltin = 121;
constexpr uint32_t WorkitemsTotalSizeBuiltin = 122;

// computeLoopKinds and stageOptionFlags bits.
constexpr uint32_t ReshapingForm = 0x1;
constexpr uint32_t AccumulationForm = 0x2;

// The module-flag fact that lets additive atomics be accumulated.
constexpr uint32_t AccumulableAtomicsFact = 0x1000;

constexpr uint32_t ReshapingRequests = 0x7c;
constexpr uint32_t AccumulationRequests = 0x6c;
// Global ids one invocation of the accumulation form covers.
constexpr uint32_t AccumulatedIds = 256;
// Invocations in x of a group of the accumulation form.
constexpr uint32_t AccumulationGroupWidth = 32;
constexpr uint32_t ReshapedSide = 8;

constexpr const char *GroupIdIntrinsic = "llvm.zyt.ugetgroupid";
constexpr const char *LocalIdIntrinsic = "llvm.zyt.ugetlocalid";
constexpr const char *LocalSizeQuery = "VEM::GetLocalWorkgroupSize";

// The shader's local size in one dimension; 1 where none was declared.
uint32_t localSize(const GLSLCompilerState *State, unsigned Dimension) {
  return State->localSizeDeclared[Dimension] ? State->localSize[Dimension] : 1;
}

bool usesGroupShape(const TranslatedSymbolInfo &Info) {
  for (uint32_t Builtin :
       {WorkGroupIdBuiltin, LocalInvocationIdBuiltin, LocalInvocationIndexBuiltin}) {
    FullySpecifiedType *Symbol = nullptr;
    if (Info.findByBuiltinId(Builtin, &Symbol) && Symbol &&
        (Symbol->usageFlags & (UF_Assigned | UF_Read | UF_Written)))
      return true;
  }
  return false;
}

bool usesSharedMemory(const Module &M) {
  for (const GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == 3 && !G.use_empty())
      return true;
  return false;
}

// Whether a constant index of Address selects the component, or the index
// is y of the loaded invocation id.
bool isAccumulableIndex(Value *Index, Value *InvocationId) {
  if (isa<ConstantInt>(Index))
    return true;
  auto *Extract = dyn_cast<ExtractElementInst>(Index);
  if (!Extract)
    return false;
  auto *Component = dyn_cast<ConstantInt>(Extract->getIndexOperand());
  auto *Load = dyn_cast<LoadInst>(Extract->getVectorOperand());
  return Component && Component->getZExtValue() == 1 && Load &&
         Load->getPointerOperand() == InvocationId;
}

struct AtomicAnalysis {
  SmallVector<ReturnInst *, 4> returns;
  SmallVector<AtomicRMWInst *, 4> atomics;
};

bool isAdditive(const AtomicRMWInst &RMW) {
  switch (RMW.getOperation()) {
  case AtomicRMWInst::Add:
  case AtomicRMWInst::Sub:
  case AtomicRMWInst::FAdd:
  case AtomicRMWInst::FSub:
    return true;
  default:
    return false;
  }
}

// Whether every atomic of the module is an additive one of main whose
// result is unused and whose address the accumulation form can rebuild.
bool analyseAtomics(Module &M, Function *Main, Value *InvocationId, AtomicAnalysis &Out) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (BasicBlock &BB : F)
      for (Instruction &I : BB) {
        // Only main's returns become the loop's latch.
        if (auto *Ret = dyn_cast<ReturnInst>(&I)) {
          if (&F == Main)
            Out.returns.push_back(Ret);
        } else if (auto *RMW = dyn_cast<AtomicRMWInst>(&I)) {
          if (!isAdditive(*RMW) || &F != Main)
            return false;
          Out.atomics.push_back(RMW);
        } else if (isa<AtomicCmpXchgInst>(I))
          return false;
      }
  }
  if (Out.atomics.empty())
    return false;
  for (AtomicRMWInst *RMW : Out.atomics) {
    if (!RMW->use_empty())
      return false;
    Value *Address = RMW->getPointerOperand();
    if (auto *GEP = dyn_cast<GetElementPtrInst>(Address)) {
      for (Value *Index : GEP->indices())
        if (!isAccumulableIndex(Index, InvocationId))
          return false;
      Address = GEP->getPointerOperand();
    }
    // The address is rebuilt in the exit block: what it starts from must
    // be available there.
    if (auto *Base = dyn_cast<Instruction>(Address))
      if (Base->getParent() != &Main->getEntryBlock() || !isa<AllocaInst>(Base))
        return false;
  }
  return true;
}

// The last call, in use-list order, of the declaration Name with the
// constant argument Component; null when there is none.
CallInst *findIdCall(Module &M, Function *Main, StringRef Name, uint64_t Component) {
  Function *F = M.getFunction(Name);
  if (!F)
    return nullptr;
  CallInst *Found = nullptr;
  for (User *U : F->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledFunction() != F || Call->arg_size() != 1 ||
        Call->getFunction() != Main)
      continue;
    auto *Arg = dyn_cast<ConstantInt>(Call->getArgOperand(0));
    if (Arg && Arg->getZExtValue() == Component)
      Found = Call;
  }
  return Found;
}

FunctionCallee idIntrinsic(Module &M, StringRef Name) {
  Type *I32 = Type::getInt32Ty(M.getContext());
  return M.getOrInsertFunction(Name, FunctionType::get(I32, {I32}, false));
}

CallInst *makeIdCall(Module &M, GLSLIRBuilder &Builder, StringRef Name, uint32_t Component) {
  return Builder.CreateCall(idIntrinsic(M, Name), {Builder.getInt32(Component)});
}

// Erases every store among the users of V.
void eraseStoresTo(Value *V) {
  RecursiveValueEraser Eraser;
  SmallVector<Instruction *, 8> Stores;
  for (User *U : V->users())
    if (auto *Store = dyn_cast<StoreInst>(U))
      Stores.push_back(Store);
  for (Instruction *Store : Stores)
    Eraser.insert(Store);
}

class ComputeFormBuilder {
public:
  ComputeFormBuilder(ComputeContextUpdate &Update, Module &M, CallInst *Anchor)
      : Update(Update), M(M), Builder(Update.getBuilder(M.getContext())), Anchor(Anchor),
        Main(Update.moduleFlags->mainFunction) {}

  void buildReshaping(uint32_t Sizes[3]);
  void buildAccumulation(GlobalVariable *Total, const AtomicAnalysis &Atomics);

private:
  ComputeContextUpdate &Update;
  Module &M;
  GLSLIRBuilder &Builder;
  CallInst *Anchor;
  Function *Main;
};

void ComputeFormBuilder::buildReshaping(uint32_t Sizes[3]) {
  *Update.passRequests |= ReshapingRequests;
  Sizes[0] = Sizes[1] = ReshapedSide;
  Sizes[2] = 1;
  Value *InvocationId = Anchor->getArgOperand(1);

  CallInst *Local[2] = {findIdCall(M, Main, LocalIdIntrinsic, 0),
                        findIdCall(M, Main, LocalIdIntrinsic, 1)};
  CallInst *Group[2] = {findIdCall(M, Main, GroupIdIntrinsic, 0),
                        findIdCall(M, Main, GroupIdIntrinsic, 1)};
  // Every query the rewrite needs exists before the split point.
  for (uint32_t C : {0u, 1u})
    if (!Local[C]) {
      Builder.SetInsertPoint(Anchor);
      Local[C] = makeIdCall(M, Builder, LocalIdIntrinsic, C);
    }
  for (uint32_t C : {0u, 1u}) {
    if (!Group[C]) {
      Builder.SetInsertPoint(Local[0]);
      Group[C] = makeIdCall(M, Builder, GroupIdIntrinsic, C);
    } else if (Group[C]->getParent() != Local[0]->getParent() || !Group[C]->comesBefore(Local[0])) {
      // A query already ahead of the local id keeps its place (and uses).
      Group[C]->moveBefore(Local[0]);
    }
  }
  // The queries must lie in main's entry block for the split.
  BasicBlock *Entry = &Main->getEntryBlock();
  if (Local[0]->getParent() != Entry) {
    Local[0]->moveBefore(Entry->getTerminator());
    for (CallInst *G : Group)
      if (G->getParent() != Entry)
        G->moveBefore(Local[0]);
  }
  Entry->splitBasicBlock(Local[0], "continue");
  Update.noteBlocksChanged();

  Builder.SetInsertPoint(Entry->getTerminator());
  CallInst *LX = makeIdCall(M, Builder, LocalIdIntrinsic, 0);
  CallInst *LY = makeIdCall(M, Builder, LocalIdIntrinsic, 1);
  Value *X = Builder.CreateAdd(Builder.CreateMul(Group[0], Builder.getInt32(ReshapedSide)), LX);
  Value *Y = Builder.CreateAdd(Builder.CreateMul(Group[1], Builder.getInt32(ReshapedSide)), LY);
  auto *IdsType = FixedVectorType::get(Builder.getInt32Ty(), 3);
  Value *Ids = UndefValue::get(IdsType);
  Ids = Builder.CreateInsertElement(Ids, X, uint64_t(0));
  Ids = Builder.CreateInsertElement(Ids, Y, uint64_t(1));
  Ids = Builder.CreateInsertElement(Ids, Builder.getInt32(0), uint64_t(2));

  Local[0]->replaceAllUsesWith(LX);
  Local[1]->replaceAllUsesWith(LY);
  Local[0]->eraseFromParent();
  if (Local[1] != Local[0])
    Local[1]->eraseFromParent();

  auto *Old = dyn_cast<AllocaInst>(InvocationId);
  if (!Old)
    return;
  Builder.SetInsertPoint(Old);
  AllocaInst *New = Builder.CreateAlloca(Old->getAllocatedType());
  Builder.SetInsertPoint(Entry->getTerminator());
  Builder.CreateStore(Ids, New);
  eraseStoresTo(Old);
  Old->replaceAllUsesWith(New);
  New->takeName(Old);
  Old->eraseFromParent();
}

void ComputeFormBuilder::buildAccumulation(GlobalVariable *Total, const AtomicAnalysis &Atomics) {
  *Update.passRequests |= AccumulationRequests;
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  Value *InvocationId = Anchor->getArgOperand(1);
  auto *IdsType = FixedVectorType::get(I32, 3);
  Update.noteBlocksChanged();

  BasicBlock *Exit = BasicBlock::Create(Ctx, "new-exit", Main);
  ReturnInst *ExitRet = ReturnInst::Create(Ctx, Exit);
  eraseStoresTo(InvocationId);

  Builder.SetInsertPoint(Anchor);
  AllocaInst *Gidx = Builder.CreateAlloca(I32, nullptr, "gidxID");
  CallInst *GX = makeIdCall(M, Builder, GroupIdIntrinsic, 0);
  CallInst *GY = makeIdCall(M, Builder, GroupIdIntrinsic, 1);
  CallInst *GZ = makeIdCall(M, Builder, GroupIdIntrinsic, 2);
  CallInst *LX = makeIdCall(M, Builder, LocalIdIntrinsic, 0);
  Value *TotalX =
      Builder.CreateExtractElement(Builder.CreateLoad(Total->getValueType(), Total), uint64_t(0));
  Value *Start = Builder.CreateMul(
      Builder.CreateAdd(Builder.CreateMul(GX, Builder.getInt32(AccumulationGroupWidth)), LX),
      Builder.getInt32(AccumulatedIds));
  // The unsigned minimum (as a compare and select, which the writer
  // translates): ids past the total are not run.
  Value *Last = Builder.CreateAdd(Builder.getInt32(AccumulatedIds), Start);
  Value *End = Builder.CreateSelect(Builder.CreateICmpULT(Last, TotalX), Last, TotalX);
  Builder.CreateStore(Start, Gidx);
  Value *Ids = UndefValue::get(IdsType);
  Ids = Builder.CreateInsertElement(Ids, GY, uint64_t(1));
  Ids = Builder.CreateInsertElement(Ids, GZ, uint64_t(2));
  Builder.CreateStore(Ids, InvocationId);

  BasicBlock *Cond = Anchor->getParent()->splitBasicBlock(Anchor, "main-loop-cond");
  BasicBlock *Body = Cond->splitBasicBlock(Anchor, "main-loop-body");
  Cond->getTerminator()->eraseFromParent();
  Builder.SetInsertPoint(Cond);
  Value *I = Builder.CreateLoad(I32, Gidx);
  Builder.CreateCondBr(Builder.CreateICmpUGE(I, End), Exit, Body);

  for (ReturnInst *Ret : Atomics.returns) {
    BasicBlock *BB = Ret->getParent();
    Ret->eraseFromParent();
    Builder.SetInsertPoint(BB);
    Value *Next = Builder.CreateAdd(Builder.CreateLoad(I32, Gidx), Builder.getInt32(1));
    Builder.CreateStore(Next, Gidx);
    Builder.CreateBr(Cond);
  }

  Builder.SetInsertPoint(Anchor);
  Value *Current = Builder.CreateLoad(IdsType, InvocationId);
  Current = Builder.CreateInsertElement(Current, Builder.CreateLoad(I32, Gidx), uint64_t(0));
  Builder.CreateStore(Current, InvocationId);

  BasicBlock &Entry = Main->getEntryBlock();
  for (AtomicRMWInst *RMW : Atomics.atomics) {
    Type *T = RMW->getValOperand()->getType();
    bool Float = T->isFloatingPointTy();
    Builder.SetInsertPoint(&*Entry.getFirstInsertionPt());
    AllocaInst *Sum = Builder.CreateAlloca(T, nullptr, "accumlation");
    Builder.CreateStore(Constant::getNullValue(T), Sum);

    Builder.SetInsertPoint(RMW);
    Value *Loaded = Builder.CreateLoad(T, Sum);
    Value *Added = Float ? Builder.CreateFAdd(Loaded, RMW->getValOperand())
                         : Builder.CreateAdd(Loaded, RMW->getValOperand());
    Builder.CreateStore(Added, Sum);

    // Each atomic keeps its own location: its address is rebuilt in the
    // exit block on the y of the invocation id, the one index that varies.
    Value *Address = RMW->getPointerOperand();
    Builder.SetInsertPoint(ExitRet);
    if (auto *GEP = dyn_cast<GetElementPtrInst>(Address)) {
      auto *Copy = cast<GetElementPtrInst>(GEP->clone());
      Copy->insertBefore(ExitRet);
      Builder.SetInsertPoint(Copy);
      for (Use &Index : Copy->indices())
        if (!isa<ConstantInt>(Index.get()))
          Index.set(
              Builder.CreateExtractElement(Builder.CreateLoad(IdsType, InvocationId), uint64_t(1)));
      Address = Copy;
      Builder.SetInsertPoint(ExitRet);
    } else if (auto *AddressInst = dyn_cast<Instruction>(Address)) {
      auto *Copy = AddressInst->clone();
      Copy->insertBefore(ExitRet);
      Address = Copy;
    }
    Value *Accumulated = Builder.CreateLoad(T, Sum);
    RMW->moveBefore(ExitRet);
    RMW->setOperand(AtomicRMWInst::getPointerOperandIndex(), Address);
    RMW->setOperand(1, Accumulated);
  }
}

} // namespace

void ComputeContextUpdate::finishStage(Module &M) {
  if (samplesTextures)
    defineSamplerQueries(M);
}

void ComputeContextUpdate::lowerStageBody(Module &M) {
  uint32_t Sizes[3] = {localSize(state, 0), localSize(state, 1), localSize(state, 2)};
  uint32_t Allowed = state->stageOptionFlags;
  state->stageOptionFlags = 0;
  Function *Main = moduleFlags->mainFunction;

  bool Candidate = Main && Sizes[2] == 1 && moduleResult->barrierCount == 0 &&
                   !usesGroupShape(*symbolInfo) && !usesSharedMemory(M);
  GlobalVariable *Total =
      Candidate ? findResourceGlobal(M, *symbolInfo, WorkitemsTotalSizeBuiltin, nullptr) : nullptr;
  CallInst *Anchor = Total ? findAnchorCall(Total) : nullptr;
  if (Anchor && (Anchor->arg_size() < 2 || Anchor->getFunction() != Main ||
                 !Anchor->getArgOperand(1)->getType()->isPointerTy()))
    Anchor = nullptr;
  uint64_t N = uint64_t(Sizes[0]) * Sizes[1];
  bool SmallGroup = N == 4 || N == 8 || N == 16;
  bool OddGroup = N == 1 || N % AccumulationGroupWidth != 0;
  if (Candidate && (SmallGroup || OddGroup)) {
    AtomicAnalysis Atomics;
    bool Accumulable = Anchor && (moduleFlags->factFlags & AccumulableAtomicsFact) &&
                       analyseAtomics(M, Main, Anchor->getArgOperand(1), Atomics);
    uint32_t Kinds = 0;
    if (SmallGroup)
      Kinds = Accumulable ? AccumulationForm : 0;
    else
      Kinds = Accumulable ? ReshapingForm | AccumulationForm : ReshapingForm;
    if (Kinds) {
      state->computeLoopKinds |= Kinds;
      uint32_t Chosen = Allowed & Kinds;
      ComputeFormBuilder Forms(*this, M, Anchor);
      if (Chosen & AccumulationForm) {
        Forms.buildAccumulation(Total, Atomics);
      } else if (Chosen & ReshapingForm) {
        Chosen &= ~AccumulationForm;
        if (Anchor && Anchor->getArgOperand(1)->getNumUses() >= 2)
          Forms.buildReshaping(Sizes);
      } else {
        Chosen = 0;
      }
      state->stageOptionFlags = Chosen;
    }
  }

  // The size is fixed from here on.
  if (removeBuiltinAnchor(M, *symbolInfo, WorkitemsTotalSizeBuiltin))
    noteModuleChanged();
  foldLocalSizeQueries(M, Sizes);
  recordWorkGroupSize(M, Sizes);
}

void ComputeContextUpdate::foldLocalSizeQueries(Module &M, const uint32_t Sizes[3]) {
  SmallVector<Function *, 2> Queries;
  for (Function &F : M)
    if (F.getName() == LocalSizeQuery || F.getName().startswith(std::string(LocalSizeQuery) + "."))
      Queries.push_back(&F);
  for (Function *F : Queries) {
    ValueReplacer Replacer(/*EraseAll=*/true);
    for (User *U : F->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F || Call->arg_size() != 1)
        continue;
      auto *Component = dyn_cast<ConstantInt>(Call->getArgOperand(0));
      if (!Component || Component->getZExtValue() > 2 || !Call->getType()->isIntegerTy(32)) {
        // A query the writer could not answer either.
        reportContextSetupError(M, state);
        continue;
      }
      Replacer.add(Call, ConstantInt::get(Call->getType(), Sizes[Component->getZExtValue()]));
    }
    Replacer.apply();
    noteModuleChanged();
    if (F->use_empty())
      F->eraseFromParent();
  }
}

void ComputeContextUpdate::recordWorkGroupSize(Module &M, const uint32_t Sizes[3]) {
  LLVMContext &Ctx = M.getContext();
  Metadata *Words[3];
  for (unsigned D = 0; D < 3; ++D)
    Words[D] = MDString::get(Ctx, std::to_string(Sizes[D]));
  MDNode *Tuple = MDNode::get(Ctx, Words);
  NamedMDNode *Named = M.getOrInsertNamedMetadata("GLSL.API.work_group_size");
  if (Named->getNumOperands() > 0)
    Named->setOperand(0, Tuple);
  else
    Named->addOperand(Tuple);
  noteModuleChanged();
}

} // namespace pxc
