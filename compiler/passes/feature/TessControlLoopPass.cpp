//===- TessControlLoopPass.cpp - Loops of tessellation-control shaders ----===//
#include "passes/feature/TessControlLoopPass.h"

#include "llvmcompat/CompileErrors.h"
#include "target/Analysis/APIInfo.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/IteratedDominanceFrontier.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr char BarrierName[] = "VEM::TessBarrier";
constexpr char InvocationIdName[] = "VEM::InvocationId";
constexpr char CounterName[] = "VEM::LocalInvocationId";
constexpr char PatchSizeMDName[] = "SPV.API.output_patch_size";
constexpr unsigned InvocationIdDecoration = 128;
// Stands for a block without a partition; real partition numbers are indices into Partitions.
constexpr unsigned Undecided = ~0u;

// A region of blocks between barriers that becomes one loop over the invocations. It needs exactly
// one Entry and one Exit, since the counter is reset at the one and advanced at the other.
struct BarrierPartition {
  SmallVector<BasicBlock *, 4> Blocks;
  // Invocation-dependent values of other partitions used here, and phis
  // here that take such values from other partitions.
  SmallSetVector<Value *, 8> LiveIns;
  // (slot owner, value defined here to store into its slot).
  SmallVector<std::pair<Value *, Value *>, 8> LiveOuts;
  // The function's entry block, or the block entered from another partition. Once the loop is
  // built it lies in front of it and keeps its phis.
  BasicBlock *Entry = nullptr;
  // The block that returns or branches to another partition. It moves to the loop header when
  // Entry and Exit were the same block.
  BasicBlock *Exit = nullptr;
};

// The output vertex count of the module's patches, or 0 when the module
// gives none the target accepts.
unsigned readOutputPatchSize(const Module &M) {
  const NamedMDNode *Node = M.getNamedMetadata(PatchSizeMDName);
  const MDString *Text =
      Node && Node->getNumOperands() ? getStringOperand(Node->getOperand(0), 0) : nullptr;
  unsigned N = 0;
  // Text that reads "0" gives the same result as missing or malformed text, and the caller rejects
  // all of them alike.
  if (!Text || !parseDecimalU32(Text->getString(), N) || N > MaxOutputPatchSize)
    return 0;
  return N;
}

// i1 values (and vectors of them) are held as i32 in their slots.
Type *slotElementType(Type *Ty) {
  // The store into a slot zero-extends and the reload truncates, so <4 x i1> travels as <4 x i32>.
  Type *I32 = Type::getInt32Ty(Ty->getContext());
  if (Ty->isIntegerTy(1))
    return I32;
  if (auto *VecTy = dyn_cast<FixedVectorType>(Ty))
    if (VecTy->getElementType()->isIntegerTy(1))
      return FixedVectorType::get(I32, VecTy->getNumElements());
  return Ty;
}

// Turns the code for one invocation into code that runs all N of them. The function is cut at its
// barriers into partitions, and each partition becomes a loop from 0 to N - 1, so all invocations
// finish one partition before any starts the next. Invocation-dependent values that cross a
// partition border go through slots, arrays with one element per invocation, and stack variables
// are widened in the same way. An object serves a single run, whose phases depend on the state
// left by the earlier ones.
class TessControlLoops {
public:
  TessControlLoops(Function &F, APIInfo &Info, DominatorTree &DT, unsigned N)
      : F(F), Info(Info), DT(DT), N(N), Ctx(F.getContext()) {}

  void run() {
    findBarriers();
    splitBarrierBlocks();
    formPartitions();
    // The checks that can fail come before any loop is built. By then the barrier blocks have
    // already been split, so the function may have changed even when run gives up.
    if (!collectPartitionBlocks())
      return;
    findDependentValues();
    if (!findCrossings())
      return;
    // Gathered before the loops are built, so that the counter and the slots, which are allocas as
    // well, are not widened per invocation.
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *Alloca = dyn_cast<AllocaInst>(&I))
          StackVariables.push_back(Alloca);
    // Partition 0 has to come first. The walk starts at the function's entry block, so that block
    // is in partition 0, and building its loop creates the counter and all the slots that later
    // partitions use.
    for (unsigned P = 0; P < Partitions.size(); ++P)
      buildPartitionLoop(P);
    // Needs the counter, and so has to follow the loops.
    giveInvocationsTheirStackVariables();
    RecursiveValueEraser Eraser;
    for (AllocaInst *Alloca : StackVariables)
      Eraser.insert(Alloca);
    // The loop borders now do the waiting, so the calls themselves can go.
    for (CallInst *Barrier : Barriers)
      Eraser.insert(Barrier);
    // A phi that took its value across a barrier reads its slot now; a
    // phi that is itself the value a slot keeps still serves its own
    // partition.
    for (BarrierPartition &Part : Partitions)
      for (auto &LiveOut : Part.LiveOuts)
        if (LiveOut.first != LiveOut.second && isa<PHINode>(LiveOut.first))
          Eraser.insert(LiveOut.first);
    Eraser.drain();
  }

  // Builds the loop of partition P over the invocations.
  void buildPartitionLoop(unsigned P);

private:
  void fail(const Twine &What) { reportCompileError(Ctx, "Internal error: " + What + "."); }

  void findBarriers();
  void splitBarrierBlocks();
  void formPartitions();
  unsigned choosePartition(BasicBlock *BB);
  bool collectPartitionBlocks();
  void findDependentValues();
  bool findCrossings();
  AllocaInst *getSlot(Value *Key);
  // Gives Undecided for unreachable blocks. The map describes the blocks before buildPartitionLoop
  // splits them and is not updated there.
  unsigned partitionOf(BasicBlock *BB) const {
    auto Known = PartitionOf.find(BB);
    return Known == PartitionOf.end() ? Undecided : Known->second;
  }
  void replaceInvocationIndex();
  void giveInvocationsTheirStackVariables();

  Function &F;
  APIInfo &Info;
  DominatorTree &DT;
  unsigned N;
  LLVMContext &Ctx;

  SmallVector<CallInst *, 4> Barriers;
  // After splitBarrierBlocks, the blocks whose last instruction before the terminator is a barrier
  // call.
  SmallPtrSet<BasicBlock *, 4> BarrierBlocks;
  // The iterated dominance frontier of the barrier blocks: where a path through a barrier meets
  // another path.
  SmallPtrSet<BasicBlock *, 8> MergeBlocks;
  DenseMap<BasicBlock *, unsigned> PartitionOf;
  SmallVector<BarrierPartition, 4> Partitions;
  GlobalVariable *InvocationIndex = nullptr;
  // Instructions of F that can differ between invocations because they derive from the invocation
  // index.
  SetVector<Value *> Dependent;
  SmallVector<AllocaInst *, 8> StackVariables;
  // The number of the invocation being run, held in memory so that code in any partition can load
  // it.
  AllocaInst *Counter = nullptr;
  // Maps a value or phi that crosses a border to its array of N elements.
  MapVector<Value *, AllocaInst *> Slots;
};

void TessControlLoops::findBarriers() {
  Function *Barrier = F.getParent()->getFunction(BarrierName);
  // With no barrier in the module both block sets stay empty, and the reachable blocks all fall
  // into partition 0.
  if (!Barrier)
    return;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (auto *Call = dyn_cast<CallInst>(&I))
        if (Call->getCalledFunction() == Barrier) {
          Barriers.push_back(Call);
          BarrierBlocks.insert(&BB);
        }
  SmallVector<BasicBlock *, 8> Merges;
  ForwardIDFCalculator IDF(DT);
  IDF.setDefiningBlocks(BarrierBlocks);
  SmallPtrSet<BasicBlock *, 32> AllBlocks;
  for (BasicBlock &BB : F)
    AllBlocks.insert(&BB);
  // The calculator skips blocks outside its live-in set; passing all blocks gives the full
  // frontier.
  IDF.setLiveInBlocks(AllBlocks);
  IDF.calculate(Merges);
  MergeBlocks.insert(Merges.begin(), Merges.end());
}

// Cuts right after each call, so a barrier lies on the edge between two blocks. With two barriers
// in one block, the first cut moves the second into the lower half, which is why the parent is
// read again for each call.
void TessControlLoops::splitBarrierBlocks() {
  for (CallInst *Barrier : Barriers) {
    BasicBlock *Upper = Barrier->getParent();
    BasicBlock *Lower =
        SplitBlock(Upper, Barrier->getNextNode(), &DT, nullptr, nullptr, "afterBarrier");
    // choosePartition looks at merge blocks as predecessors, and the lower half is now the one
    // that leads to the old successors.
    if (MergeBlocks.erase(Upper))
      MergeBlocks.insert(Lower);
  }
  // The calls now end their blocks.
  BarrierBlocks.clear();
  for (CallInst *Barrier : Barriers)
    BarrierBlocks.insert(Barrier->getParent());
}

// Gives BB the partition of its visited predecessors, or opens a new one. A new one is needed
// after a barrier or a merge block, when the predecessors disagree, and for the function's entry,
// which has none. If A ends in a barrier and leads to B, which leads to C, then A gets 0, B gets 1
// and C, with B as its one predecessor, shares 1.
unsigned TessControlLoops::choosePartition(BasicBlock *BB) {
  unsigned Shared = Undecided;
  bool Split = false, AnyVisited = false;
  for (BasicBlock *Pred : predecessors(BB)) {
    if (BarrierBlocks.count(Pred) || MergeBlocks.count(Pred))
      Split = true;
    auto Known = PartitionOf.find(Pred);
    // A block's edge to itself and predecessors not walked yet say nothing about its partition.
    if (Pred == BB || Known == PartitionOf.end())
      continue;
    if (AnyVisited && Known->second != Shared)
      Split = true;
    Shared = Known->second;
    AnyVisited = true;
  }
  if (!Split && AnyVisited)
    return Shared;
  Partitions.emplace_back();
  return Partitions.size() - 1;
}

// A block is normally walked once all its predecessors have a partition, so that choosePartition
// sees every one of them. Blocks that cannot be reached get no partition.
void TessControlLoops::formPartitions() {
  SmallVector<BasicBlock *, 16> Stack{&F.getEntryBlock()};
  for (;;) {
    while (!Stack.empty()) {
      BasicBlock *BB = Stack.pop_back_val();
      // A block can be pushed again, for instance a loop header when its latch has been walked;
      // its first partition stands.
      if (PartitionOf.count(BB))
        continue;
      unsigned P = choosePartition(BB);
      PartitionOf[BB] = P;
      for (BasicBlock *Succ : successors(BB))
        if (all_of(predecessors(Succ), [&](BasicBlock *Pred) { return PartitionOf.count(Pred); }))
          Stack.push_back(Succ);
    }
    // A loop header reached through a back edge not walked yet.
    auto Next = find_if(F, [&](BasicBlock &BB) {
      return !PartitionOf.count(&BB) &&
             any_of(predecessors(&BB), [&](BasicBlock *Pred) { return PartitionOf.count(Pred); });
    });
    if (Next == F.end())
      return;
    Stack.push_back(&*Next);
  }
}

// Fills in the blocks, Entry and Exit of the partitions and reports an error for a shape that a
// single loop cannot hold. Edges from or to unreachable blocks do not count.
bool TessControlLoops::collectPartitionBlocks() {
  for (BasicBlock &BB : F) {
    auto Known = PartitionOf.find(&BB);
    if (Known == PartitionOf.end())
      continue;
    unsigned P = Known->second;
    BarrierPartition &Part = Partitions[P];
    Part.Blocks.push_back(&BB);
    auto InOther = [&](BasicBlock *Other) {
      auto It = PartitionOf.find(Other);
      return It != PartitionOf.end() && It->second != P;
    };
    if (&BB == &F.getEntryBlock() || any_of(predecessors(&BB), InOther)) {
      if (Part.Entry) {
        fail("a barrier partition of a tessellation-control shader has several entries");
        return false;
      }
      Part.Entry = &BB;
    }
    if (isa<ReturnInst>(BB.getTerminator()) || any_of(successors(&BB), InOther)) {
      // Only one block can close the partition's loop.
      if (Part.Exit) {
        fail("a barrier partition of a tessellation-control shader has several exits");
        return false;
      }
      Part.Exit = &BB;
    }
  }
  // A partition that ends in an endless loop, for example, neither returns nor leads to another
  // partition.
  for (BarrierPartition &Part : Partitions)
    if (!Part.Entry || !Part.Exit) {
      fail("a barrier partition of a tessellation-control shader has no exit");
      return false;
    }
  return true;
}

void TessControlLoops::findDependentValues() {
  for (GlobalVariable &G : F.getParent()->globals())
    if (G.getName().contains(InvocationIdName)) {
      InvocationIndex = &G;
      break;
    }
  // The name is tried first, then the decoration. If neither finds a global, Dependent stays empty
  // and no value gets a slot.
  if (!InvocationIndex)
    InvocationIndex = Info.findGlobalByDecoration(&F, InvocationIdDecoration);
  if (!InvocationIndex)
    return;
  SmallVector<Value *, 32> Work{InvocationIndex};
  SmallPtrSet<Value *, 32> Seen{InvocationIndex};
  auto Add = [&](Value *V) {
    if (Seen.insert(V).second)
      Work.push_back(V);
  };
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    if (auto *I = dyn_cast<Instruction>(V)) {
      // The global may be used by other functions; their instructions are dropped together with
      // whatever uses them.
      if (I->getFunction() != &F)
        continue;
      Dependent.insert(I);
      // Which way a dependent branch goes differs between invocations.
      if (I->isTerminator())
        for (BasicBlock *Succ : successors(I))
          for (Instruction &Inner : *Succ)
            Add(&Inner);
    }
    // Users that are not instructions, such as constant expressions, are followed too, so an index
    // reached through a cast is still found.
    for (User *U : V->users())
      Add(U);
  }
}

// Pairs the two sides of each crossing: the using partition gets a live-in and the defining
// partition a live-out under the same key, so every live-in has a slot later. A value from
// partition 0 used in 1 and 2 becomes a live-in of both but a single live-out of 0.
bool TessControlLoops::findCrossings() {
  for (BasicBlock &BB : F) {
    auto Home = PartitionOf.find(&BB);
    if (Home == PartitionOf.end())
      continue;
    unsigned P = Home->second;
    for (Instruction &V : BB) {
      if (!Dependent.count(&V))
        continue;
      bool UsedElsewhere = false;
      for (Use &U : V.uses()) {
        auto *UserInst = cast<Instruction>(U.getUser());
        auto Away = PartitionOf.find(UserInst->getParent());
        if (Away == PartitionOf.end() || Away->second == P)
          continue;
        BarrierPartition &Q = Partitions[Away->second];
        auto *Phi = dyn_cast<PHINode>(UserInst);
        // A phi reads its value at the end of the incoming block: from a
        // block of its own partition that is an ordinary use.
        if (Phi && partitionOf(Phi->getIncomingBlock(U)) != Away->second) {
          // The phi's slot replaces it, which would lose the values it
          // takes from its own partition.
          if (any_of(Phi->blocks(),
                     [&](BasicBlock *From) { return partitionOf(From) == Away->second; })) {
            fail("a phi of a tessellation-control shader merges values from both sides of a "
                 "barrier");
            return false;
          }
          // The phi owns the slot. Every partition that feeds it stores its own value there, so
          // the slot holds the value of the path that was taken.
          Q.LiveIns.insert(Phi);
          Partitions[P].LiveOuts.push_back({Phi, &V});
        } else {
          Q.LiveIns.insert(&V);
          UsedElsewhere = true;
        }
      }
      if (UsedElsewhere)
        Partitions[P].LiveOuts.push_back({&V, &V});
    }
  }
  return true;
}

AllocaInst *TessControlLoops::getSlot(Value *Key) {
  auto Known = Slots.find(Key);
  return Known == Slots.end() ? nullptr : Known->second;
}

void TessControlLoops::replaceInvocationIndex() {
  // The index is the counter from now on; only this function's uses can
  // reach the counter.
  SmallVector<Use *, 8> Uses;
  // Setting a use unlinks it from the list being walked, so the uses are collected first.
  for (Use &U : InvocationIndex->uses())
    if (auto *I = dyn_cast<Instruction>(U.getUser()))
      if (I->getFunction() == &F)
        Uses.push_back(&U);
  for (Use *U : Uses) {
    auto *I = cast<Instruction>(U->getUser());
    // A load of the index reads the counter itself.
    if (auto *Load = dyn_cast<LoadInst>(I))
      if (Load->getType() == Counter->getAllocatedType()) {
        U->set(Counter);
        continue;
      }
    Instruction *Before = I;
    // Nothing but phis may stand in front of a phi, so the cast goes to the end of the incoming
    // block, where the value is read.
    if (auto *Phi = dyn_cast<PHINode>(I))
      Before = Phi->getIncomingBlock(*U)->getTerminator();
    U->set(CastInst::CreatePointerBitCastOrAddrSpaceCast(Counter, InvocationIndex->getType(), "",
                                                         Before));
  }
}

void TessControlLoops::buildPartitionLoop(unsigned P) {
  BarrierPartition &Part = Partitions[P];
  BasicBlock *E = Part.Entry;
  // The entry block keeps its phis and the setup code, which must run once; the rest moves to the
  // header and is repeated. The null tree means that the dominator tree is stale from here on.
  BasicBlock *Header =
      SplitBlock(E, &*E->getFirstInsertionPt(), static_cast<DominatorTree *>(nullptr), nullptr,
                 nullptr, "BarrierPartitionHeader");
  Part.Blocks.push_back(Header);
  // With a single block, the old terminator has moved to the header, which therefore closes the
  // loop.
  if (Part.Exit == E)
    Part.Exit = Header;
  Type *I32 = Type::getInt32Ty(Ctx);

  if (E == &F.getEntryBlock()) {
    IRBuilder<> Entry(E->getTerminator());
    Counter = Entry.CreateAlloca(I32, nullptr, CounterName);
    if (InvocationIndex)
      replaceInvocationIndex();
    // Slots for all partitions are made at once in the function's entry block, which dominates
    // every later use. A phi fed by several partitions appears in several lists but gets one slot.
    // With N = 3, an i1 gets [3 x i32].
    for (BarrierPartition &Other : Partitions)
      for (auto &LiveOut : Other.LiveOuts)
        if (!getSlot(LiveOut.first)) {
          Type *Ty = slotElementType(LiveOut.first->getType());
          Slots[LiveOut.first] = Entry.CreateAlloca(ArrayType::get(Ty, N));
        }
  }

  IRBuilder<> B(E->getTerminator());
  // Stored in front of the loop, so every partition starts again at invocation 0.
  B.CreateStore(B.getInt32(0), Counter);

  // Each live-in value comes from its slot at the head of every iteration.
  SmallPtrSet<BasicBlock *, 8> Inside(Part.Blocks.begin(), Part.Blocks.end());
  DenseMap<Value *, Value *> Reloaded;
  B.SetInsertPoint(&*Header->getFirstInsertionPt());
  for (Value *W : Part.LiveIns) {
    AllocaInst *Slot = getSlot(W);
    Value *Index = B.CreateLoad(I32, Counter);
    Value *Address = B.CreateInBoundsGEP(Slot->getAllocatedType(), Slot, {B.getInt32(0), Index});
    Value *Loaded = B.CreateLoad(slotElementType(W->getType()), Address);
    if (Loaded->getType() != W->getType())
      Loaded = B.CreateTrunc(Loaded, W->getType());
    // Uses in other partitions keep the original value here and are served when their own loop is
    // built. A phi's use belongs to the block it comes from, not to the phi's block.
    W->replaceUsesWithIf(Loaded, [&](Use &U) {
      auto *I = dyn_cast<Instruction>(U.getUser());
      if (auto *Phi = dyn_cast_or_null<PHINode>(I))
        return Inside.count(Phi->getIncomingBlock(U)) != 0;
      return I && Inside.count(I->getParent());
    });
    Reloaded[W] = Loaded;
  }

  BasicBlock *X = Part.Exit;
  // The original terminator moves to the new block and so runs once, after the last iteration. The
  // branch that the split leaves behind gives way to the loop's conditional one.
  BasicBlock *Done = SplitBlock(X, X->getTerminator(), static_cast<DominatorTree *>(nullptr),
                                nullptr, nullptr, "BarrierPartitionExit");
  X->getTerminator()->eraseFromParent();
  B.SetInsertPoint(X);
  Value *Index = B.CreateLoad(I32, Counter);
  for (auto &LiveOut : Part.LiveOuts) {
    Value *Key = LiveOut.first, *V = LiveOut.second;
    // A value reloaded here is already in its slot.
    if (Key == V && Reloaded.count(V))
      continue;
    AllocaInst *Slot = getSlot(Key);
    Value *Address = B.CreateInBoundsGEP(Slot->getAllocatedType(), Slot, {B.getInt32(0), Index});
    Type *SlotTy = slotElementType(Key->getType());
    B.CreateStore(SlotTy != V->getType() ? B.CreateZExt(V, SlotTy) : V, Address);
  }
  Value *Next = B.CreateAdd(Index, B.getInt32(1));
  B.CreateStore(Next, Counter);
  // The test comes after the body, so the body runs at least once, which is right because N is at
  // least 1. With N = 3, Next is 1 and 2 for the repeats and 3 leaves the loop.
  B.CreateCondBr(B.CreateICmpULT(Next, B.getInt32(N)), Header, Done);
}

// Gives each stack variable one copy per invocation and redirects every use to the copy of the
// current one, so values kept in memory survive from one partition to the next.
void TessControlLoops::giveInvocationsTheirStackVariables() {
  const DataLayout &DL = F.getParent()->getDataLayout();
  Instruction *EntryPoint = &*F.getEntryBlock().getFirstInsertionPt();
  Type *I32 = Type::getInt32Ty(Ctx);
  for (AllocaInst *Old : StackVariables) {
    Type *Element = Old->getAllocatedType();
    auto *Count = dyn_cast<ConstantInt>(Old->getArraySize());
    bool IsArray = Old->isArrayAllocation();
    if (IsArray && !Count) {
      reportCompileError(Ctx, msg::DynamicAllocation);
      continue;
    }
    // Four i32 elements with N = 3 become [3 x [4 x i32]]. The extra zero index below then leads
    // to the first element, as the old address did.
    if (IsArray)
      Element = ArrayType::get(Element, Count->getZExtValue());
    ArrayType *PerInvocation = ArrayType::get(Element, N);
    auto *New = new AllocaInst(PerInvocation, Old->getAddressSpace(), nullptr,
                               DL.getPrefTypeAlign(PerInvocation), "", EntryPoint);
    New->takeName(Old);
    SmallVector<Use *, 8> Uses;
    for (Use &U : Old->uses())
      Uses.push_back(&U);
    for (Use *U : Uses) {
      auto *User = cast<Instruction>(U->getUser());
      // Before a phi the address is formed where the value comes from.
      Instruction *Before = User;
      if (auto *Phi = dyn_cast<PHINode>(User))
        Before = Phi->getIncomingBlock(*U)->getTerminator();
      IRBuilder<> B(Before);
      B.SetCurrentDebugLocation(User->getDebugLoc());
      // Loaded anew at each use, because the counter changes with every iteration and uses may lie
      // in different partitions.
      Value *Index = B.CreateLoad(I32, Counter);
      SmallVector<Value *, 3> Indices{B.getInt32(0), Index};
      if (IsArray)
        Indices.push_back(B.getInt32(0));
      Value *Address = B.CreateInBoundsGEP(PerInvocation, New, Indices);
      if (Address->getType() != Old->getType())
        Address = B.CreatePointerCast(Address, Old->getType());
      U->set(Address);
    }
  }
}

} // namespace

// DT has to describe F on entry; it is out of date afterwards. False means that F was not touched.
// True is returned even if run stopped at an error, as blocks may have been split by then.
bool rewriteTessControlLoops(Function &F, APIInfo &Info, DominatorTree &DT) {
  unsigned N = readOutputPatchSize(*F.getParent());
  if (N == 0) {
    reportCompileError(F.getContext(), "The output patch size of a tessellation-control shader "
                                       "must be between 1 and " +
                                           Twine(MaxOutputPatchSize) + ".");
    return false;
  }
  TessControlLoops(F, Info, DT, N).run();
  return true;
}

PreservedAnalyses TessControlLoopPass::run(Module &M, ModuleAnalysisManager &AM) {
  FunctionAnalysisManager &FAM = AM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  bool Changed = false;
  for (Function *Entry : Info.entryPoints) {
    // A declared entry point has no blocks to dominate.
    if (Entry->isDeclaration())
      continue;
    DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(*Entry);
    if (rewriteTessControlLoops(*Entry, Info, DT)) {
      // Its cached analyses describe the function as it was.
      FAM.invalidate(*Entry, PreservedAnalyses::none());
      Changed = true;
    }
  }
  // Nothing counts as changed when every entry point is a declaration or was turned down for its
  // patch size.
  return preservedUnlessChanged(Changed);
}

} // namespace pxc
