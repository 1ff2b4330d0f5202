#include "passes/memory/MemOptPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "passes/memory/FunctionMemoryInfo.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/MemOptState.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Open store groups of the block being scanned, by base object in the
// order the objects were first met.
class OpenStoreGroups {
public:
  OpenStoreGroups(AAResults &AA, MemOptPass::GroupList &Closed) : AA(AA), closed(Closed) {}

  void add(Value *Base, StoreInst *S) { open[Base].push_back({Base, S}); }

  void closeAll() {
    for (auto &Entry : open)
      closed.push_back(std::move(Entry.second));
    open.clear();
  }

  // Closes the groups, other than Except's, whose object Loc may touch.
  // Every store of a group lies in the group's base object, so one query
  // per group answers for all of them.
  void closeAliasing(const MemoryLocation &Loc, Value *Except) {
    if (open.empty())
      return;
    MapVector<Value *, MemOptPass::AccessGroup> Kept;
    for (auto &Entry : open) {
      Value *Base = Entry.first;
      if (Base != Except &&
          AA.alias(MemoryLocation::getBeforeOrAfter(Base), Loc) != AliasResult::NoAlias)
        closed.push_back(std::move(Entry.second));
      else
        Kept.insert({Base, std::move(Entry.second)});
    }
    open = std::move(Kept);
  }

private:
  AAResults &AA;
  MemOptPass::GroupList &closed;
  MapVector<Value *, MemOptPass::AccessGroup> open;
};

bool ordersMoreThanMonotonic(const Instruction &I) {
  if (auto *L = dyn_cast<LoadInst>(&I))
    return isStrongerThanMonotonic(L->getOrdering());
  if (auto *S = dyn_cast<StoreInst>(&I))
    return isStrongerThanMonotonic(S->getOrdering());
  if (auto *RMW = dyn_cast<AtomicRMWInst>(&I))
    return isStrongerThanMonotonic(RMW->getOrdering());
  if (auto *CX = dyn_cast<AtomicCmpXchgInst>(&I))
    return isStrongerThanMonotonic(CX->getSuccessOrdering()) ||
           isStrongerThanMonotonic(CX->getFailureOrdering());
  return isa<FenceInst>(I);
}

// Image built-ins touch image memory only, never the buffers merged here.
bool isImageBuiltinCall(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && Callee->isDeclaration() &&
         demangleBuiltinName(Callee->getName()).contains("_image");
}

bool isWordStore(const StoreInst &S) {
  Type *T = S.getValueOperand()->getType();
  return S.isSimple() && S.getPointerAddressSpace() == 1 && (T->isIntegerTy(32) || T->isFloatTy());
}

} // namespace

void MemOptPass::collectBlockAccesses(MemOptState &State, BasicBlock &BB, BlockAccesses &Out) {
  ModuleMemoryInfo &Memory = *State.getMemoryInfo();
  MemorySSA &MSSA = *State.getMemorySSA();
  OpenStoreGroups Open(*State.getAliasResults(), Out.storeGroups);

  for (Instruction &I : BB) {
    if (!I.mayReadOrWriteMemory())
      continue;
    if (auto *Call = dyn_cast<CallBase>(&I)) {
      if (!isImageBuiltinCall(*Call))
        Open.closeAll();
      continue;
    }
    // A store merged at the last store of its group moves the earlier ones
    // down to it: nothing that may read or write their memory, and no
    // ordering stronger than monotonic, may stand between them.
    auto *Store = dyn_cast<StoreInst>(&I);
    Value *StoreBase = nullptr;
    if (Store && isWordStore(*Store))
      StoreBase = Memory.getBaseObject(Store->getPointerOperand());
    if (ordersMoreThanMonotonic(I)) {
      Open.closeAll();
    } else if (Optional<MemoryLocation> Loc = MemoryLocation::getOrNone(&I)) {
      Open.closeAliasing(*Loc, StoreBase);
    } else {
      Open.closeAll();
    }

    if (StoreBase) {
      Open.add(StoreBase, Store);
      continue;
    }
    auto *Load = dyn_cast<LoadInst>(&I);
    if (!Load || !Load->isSimple())
      continue;
    unsigned AS = Load->getPointerAddressSpace();
    if (AS == 0 || AS == 4 || AS > 5)
      continue;
    auto *Access = dyn_cast_or_null<MemoryUseOrDef>(MSSA.getMemoryAccess(Load));
    if (!Access)
      continue; // unreachable code
    Value *Base = Memory.getBaseObject(Load->getPointerOperand());
    Out.loads[Base].push_back({Base, Load, Access->getDefiningAccess()});
  }
  Open.closeAll();
}

void MemOptPass::splitLoadGroups(BlockAccesses &Block, GroupList &Local, GroupList &Global,
                                 GroupList &Constant) {
  for (auto &Entry : Block.loads) {
    if (Entry.second.size() < 2)
      continue;
    MapVector<MemoryAccess *, SmallVector<LoadAccess, 8>> ByWrite;
    for (const LoadAccess &A : Entry.second)
      ByWrite[A.definingAccess].push_back(A);
    for (auto &Part : ByWrite) {
      if (Part.second.size() < 2)
        continue;
      AccessGroup InLocal, InGlobal, InConstant;
      for (const LoadAccess &A : Part.second) {
        unsigned AS = A.load->getPointerAddressSpace();
        AccessGroup &To = AS == 3 ? InLocal : AS == 2 ? InConstant : InGlobal;
        To.push_back({A.base, A.load});
      }
      Local.push_back(std::move(InLocal));
      Global.push_back(std::move(InGlobal));
      Constant.push_back(std::move(InConstant));
    }
  }
}

PreservedAnalyses MemOptPass::run(Function &F, FunctionAnalysisManager &AM) {
  Module &M = *F.getParent();
  // Both pipelines see only modules of a client API.
  if (!enabled || F.isDeclaration())
    return PreservedAnalyses::all();
  FunctionMemoryInfo Facts(F, AM);
  if (!Facts.memory())
    return PreservedAnalyses::all();
  ModuleMemoryInfo &Memory = *Facts.memory();
  TypeSizeInfo Sizes(M);
  auto &AA = AM.getResult<AAManager>(F);
  auto &DT = AM.getResult<DominatorTreeAnalysis>(F);
  MemorySSA &MSSA = AM.getResult<MemorySSAAnalysis>(F).getMSSA();

  bool Changed = false;
  {
    MemOptState State(Sizes, DT, AA, MSSA, Memory);
    // Every MemorySSA question is asked before the first merge erases an
    // access it describes.
    std::vector<BlockAccesses> Blocks;
    Blocks.reserve(F.size());
    for (BasicBlock &BB : F) {
      Blocks.emplace_back();
      collectBlockAccesses(State, BB, Blocks.back());
    }
    for (BlockAccesses &Block : Blocks) {
      GroupList Local, Global, Constant;
      splitLoadGroups(Block, Local, Global, Constant);
      mergeLoadBursts(State, Global);
      mergeLoadBursts(State, Local);
      mergeLoadBursts(State, Constant);
      mergeStoreBursts(State, Block.storeGroups);
      State.flushQueues();
    }
    State.flushQueues();
    Changed = State.changed;
  }

  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<LoopAnalysis>();
  return PA;
}

} // namespace pxc
