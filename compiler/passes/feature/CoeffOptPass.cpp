//===- CoeffOptPass.cpp - Coefficient copies into kernel-start tasks ------===//
#include "passes/feature/CoeffOptPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/IRQueries.h"

#include "target/Utils/PassReporting.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Local.h"

#include <deque>

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral BarrierIdentifier("barrier");

unsigned addressSpaceOrNone(const Value *V) {
  return V->getType()->isPointerTy() ? V->getType()->getPointerAddressSpace() : ~0u;
}

bool isAsyncCopy(const Value *V) { return getZYTIntrinsicID(V) == ZYTIntrinsic::asynccopy; }

StringRef calleeIdentifier(const Function &Callee) { return demangleBuiltinName(Callee.getName()); }

bool isBarrierCall(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && calleeIdentifier(*Callee) == BarrierIdentifier;
}

// A read of memory that the kernel may have written before V: local and
// private memory always, global memory after a global write.
bool readsChangeableMemory(unsigned AddressSpace, const Instruction *Access) {
  if (AddressSpace == addrspace::Constant)
    return false;
  if (AddressSpace == addrspace::Global)
    return mayFollowGlobalWrite(Access);
  return true;
}

// The call of the entry block that fences the start of the kernel, or null
// when the scan meets something it cannot see through first.
CallBase *findSplitPoint(Function &F, const CallGraphInfo &CallGraph) {
  SmallVector<Function *, 2> Barriers;
  for (Function &G : F.getParent()->functions())
    if (calleeIdentifier(G) == BarrierIdentifier)
      Barriers.push_back(&G);

  for (Instruction &I : F.getEntryBlock()) {
    auto *Call = dyn_cast<CallBase>(&I);
    if (!Call || isa<DbgInfoIntrinsic>(Call))
      continue;
    Function *Callee = Call->getCalledFunction();
    if (!Callee)
      return nullptr;
    StringRef Identifier = calleeIdentifier(*Callee);
    if (Identifier == BarrierIdentifier) {
      // A fence of other memory than local memory orders more than the
      // copies.
      auto *Flags = Call->arg_size() > 0 ? dyn_cast<ConstantInt>(Call->getArgOperand(0)) : nullptr;
      if (Flags && !Flags->isOne())
        return nullptr;
      return Call;
    }
    if (Identifier.size() > CoefficientUpdateTaskPrefix.size() - 1 &&
        Identifier.startswith(CoefficientUpdateTaskPrefix))
      continue;
    for (Function *Barrier : Barriers)
      if (isUsedWithinCallTree(CallGraph, Barrier, Callee))
        return Call;
  }
  return nullptr;
}

bool isOwnTaskCall(const CallBase &Call, const Function &F) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && (Callee == getCoefficientUpdateTask(&F) ||
                    Callee->getName() == (CoefficientUpdateTaskPrefix + F.getName()).str());
}

bool operandsAreKernelStartInvariant(const CallBase &Copy) {
  for (unsigned I = 0; I < 3; ++I) {
    Value *Operand = Copy.getArgOperand(I);
    if (isa<Instruction>(Operand) && !isKernelStartInvariant(Operand))
      return false;
  }
  return true;
}

bool isQualifyingCopy(const CallBase &Call) {
  return isAsyncCopy(&Call) && Call.arg_size() >= 3 &&
         addressSpaceOrNone(Call.getArgOperand(0)) == addrspace::Local &&
         addressSpaceOrNone(Call.getArgOperand(1)) != addrspace::Local &&
         !readsChangeableMemory(addressSpaceOrNone(Call.getArgOperand(1)), &Call) &&
         operandsAreKernelStartInvariant(Call);
}

// Whether running the copies before I instead of after it could change
// what I or the copies see: I writes memory, or reads local memory.
bool isOrderingHazard(const Instruction &I) {
  if (isa<DbgInfoIntrinsic>(I))
    return false;
  if (auto *Load = dyn_cast<LoadInst>(&I))
    return Load->getPointerAddressSpace() == addrspace::Local;
  return I.mayWriteToMemory() || I.mayThrow();
}

struct Collection {
  SmallVector<CallBase *, 5> Copies;
  SmallPtrSet<Instruction *, 8> Blocking;
};

// The qualifying copies before the split point and the instructions there
// that keep the barrier. A copy is taken only while nothing before it may
// write memory or read local memory, since the task runs ahead of all that.
Collection collectCopies(Function &F, CallBase *SplitPoint) {
  Collection Result;
  bool Hazard = false;
  for (Instruction &I : F.getEntryBlock()) {
    if (&I == SplitPoint)
      break;
    if (auto *Call = dyn_cast<CallBase>(&I)) {
      if (isa<DbgInfoIntrinsic>(Call) || isOwnTaskCall(*Call, F))
        continue;
      if (!Hazard && isQualifyingCopy(*Call)) {
        Result.Copies.push_back(Call);
        continue;
      }
      if (Call->mayWriteToMemory() || Call->mayThrow())
        Result.Blocking.insert(Call);
    } else if (isa<StoreInst>(I) || isa<AtomicCmpXchgInst>(I) || isa<AtomicRMWInst>(I)) {
      Result.Blocking.insert(&I);
    }
    Hazard |= isOrderingHazard(I);
  }
  return Result;
}

// Enters every value Copy's operands reach (constants and other copies
// excepted) in Map, without a copy yet.
void enterOperandClosure(CallBase *Copy, ValueToValueMapTy &Map) {
  std::deque<Value *> Queue(Copy->op_begin(), Copy->op_end());
  SmallPtrSet<Value *, 16> Seen;
  while (!Queue.empty()) {
    Value *V = Queue.front();
    Queue.pop_front();
    if (isa<Constant>(V) || isa<BasicBlock>(V) || !Seen.insert(V).second)
      continue;
    if (Map.count(V) || isAsyncCopy(V))
      continue;
    Map[V] = nullptr;
    if (auto *I = dyn_cast<Instruction>(V))
      Queue.insert(Queue.end(), I->op_begin(), I->op_end());
  }
}

bool hasPendingEntry(ValueToValueMapTy &Map, Value *V) {
  auto It = Map.find(V);
  return It != Map.end() && !It->second;
}

// Moves Copy into the task with the computations it needs.
void moveCopyToTask(CallBase *Copy, Instruction *TaskPoint, ValueToValueMapTy &Map) {
  enterOperandClosure(Copy, Map);
  for (Instruction &I : *Copy->getParent()) {
    if (&I == Copy)
      break;
    if (!hasPendingEntry(Map, &I))
      continue;
    Instruction *Clone = I.clone();
    Clone->setName(I.getName());
    // The task is a function of its own: the kernel's locations would
    // point into the wrong subprogram.
    Clone->setDebugLoc(DebugLoc());
    Clone->insertBefore(TaskPoint);
    Map[&I] = Clone;
    remapOperands(Clone, Map);
  }
  remapOperands(Copy, Map);
  Copy->replaceAllUsesWith(Constant::getNullValue(Copy->getType()));
  Copy->setDebugLoc(DebugLoc());
  Copy->moveBefore(TaskPoint);
}

// Deletes the kernel's mapped instructions before the split point that
// moving the copies left without uses.
void eraseDeadCopiedInstructions(BasicBlock &Entry, CallBase *SplitPoint, ValueToValueMapTy &Map) {
  bool Erased = true;
  while (Erased) {
    Erased = false;
    for (Instruction &I : Entry) {
      if (&I == SplitPoint)
        break;
      if (Map.count(&I) && isInstructionTriviallyDead(&I)) {
        RecursivelyDeleteTriviallyDeadInstructions(&I);
        Erased = true;
        break;
      }
    }
  }
}

CallBase *findTaskCall(Function &F, Function &Task) {
  for (User *U : Task.users())
    if (auto *Call = dyn_cast<CallBase>(U))
      if (Call->getFunction() == &F && Call->getCalledFunction() == &Task)
        return Call;
  return nullptr;
}

// Task parameters the task does not use get a zero at the call (kernel
// parameters may be noundef, so undef would be undefined behaviour), unless
// the argument is a local pointer that more code shares.
void clearUnusedTaskArguments(Function &F) {
  Function *Task = getCoefficientUpdateTask(&F);
  CallBase *Call = Task ? findTaskCall(F, *Task) : nullptr;
  if (!Call)
    return;
  for (Argument &Param : Task->args()) {
    unsigned No = Param.getArgNo();
    if (No >= Call->arg_size())
      break;
    Value *Arg = Call->getArgOperand(No);
    bool SharedLocal = addressSpaceOrNone(&Param) == addrspace::Local && Arg->hasNUsesOrMore(2);
    if (SharedLocal || !Param.use_empty())
      continue;
    Call->setArgOperand(No, Constant::getNullValue(Param.getType()));
  }
}

// The task's insertion point; a task from an earlier run gets its
// parameters entered in Map as a new one does.
Instruction *prepareTask(Function &F, ValueToValueMapTy &Map) {
  if (Function *Existing = getCoefficientUpdateTask(&F))
    for (Argument &Param : F.args())
      if (Param.getArgNo() < Existing->arg_size())
        Map[&Param] = Existing->getArg(Param.getArgNo());
  return createCoefficientUpdateTask(Map, &F);
}

} // namespace

bool isKernelStartInvariant(Value *V) {
  auto *Start = dyn_cast<Instruction>(V);
  if (!Start)
    return true;
  std::deque<Instruction *> Queue{Start};
  SmallPtrSet<Instruction *, 16> Visited{Start};
  while (!Queue.empty()) {
    Instruction *I = Queue.front();
    Queue.pop_front();
    if (auto *Load = dyn_cast<LoadInst>(I)) {
      if (readsChangeableMemory(Load->getPointerAddressSpace(), Load))
        return false;
    } else if (getZYTIntrinsicID(I) == ZYTIntrinsic::burstload) {
      if (readsChangeableMemory(addressSpaceOrNone(cast<CallBase>(I)->getArgOperand(0)), I))
        return false;
    } else if (isa<AllocaInst>(I) || isa<PHINode>(I)) {
      // A stack slot of the kernel is not the task's; a phi lies past the
      // kernel's start.
      return false;
    } else if (auto *Call = dyn_cast<CallBase>(I)) {
      // Other calls are recomputed only when they neither touch memory nor
      // have effects of their own.
      if (Call->mayReadOrWriteMemory() || Call->mayHaveSideEffects())
        return false;
    } else if (I->isAtomic() || isa<FenceInst>(I) || I->mayWriteToMemory()) {
      return false;
    }
    for (Value *Operand : I->operands())
      if (auto *OperandI = dyn_cast<Instruction>(Operand))
        if (Visited.insert(OperandI).second)
          Queue.push_back(OperandI);
  }
  return true;
}

bool CoeffOptPass::hoistCopies(Function &F, const CallGraphInfo &CallGraph, bool Force) {
  if (F.isDeclaration())
    return false;
  ValueToValueMapTy Map;
  if (Force)
    prepareTask(F, Map);

  CallBase *SplitPoint = findSplitPoint(F, CallGraph);
  Collection Found;
  if (SplitPoint)
    Found = collectCopies(F, SplitPoint);
  if (!SplitPoint || Found.Copies.empty()) {
    if (Force)
      clearUnusedTaskArguments(F);
    return Force;
  }

  bool EraseBarrier = isBarrierCall(*SplitPoint) && Found.Blocking.empty();
  Instruction *TaskPoint = prepareTask(F, Map);
  for (CallBase *Copy : Found.Copies) {
    moveCopyToTask(Copy, TaskPoint, Map);
    eraseDeadCopiedInstructions(F.getEntryBlock(), SplitPoint, Map);
  }
  if (EraseBarrier) {
    SplitPoint->dropAllReferences();
    SplitPoint->eraseFromParent();
  }
  clearUnusedTaskArguments(F);
  return true;
}

bool CoeffOptPass::runOnFunction(Function &F, const CallGraphInfo &CallGraph, const APIInfo &Info,
                                 bool Force) {
  if (Info.getStage() != Stage_GLCompute)
    return false;
  unsigned Invocations = Info.getWorkGroupInvocations(&F);
  if (Invocations >= 1 && Invocations <= 128 && !Force)
    return false;
  return hoistCopies(F, CallGraph, Force);
}

PreservedAnalyses CoeffOptPass::run(Module &M, ModuleAnalysisManager &AM) {
  const APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  const CallGraphInfo &CallGraph = AM.getResult<CallGraphInfoAnalysis>(M);
  // Copies: a body may add the task, which the analyses do not know.
  SmallVector<Function *, 8> Kernels(Info.entryPoints.begin(), Info.entryPoints.end());
  Kernels.append(Info.enqueuedKernels.begin(), Info.enqueuedKernels.end());
  bool Changed = false;
  for (Function *F : Kernels)
    Changed |= runOnFunction(*F, CallGraph, Info, Force);
  return preservedCFGAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
