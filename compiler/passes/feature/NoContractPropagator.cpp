//===- NoContractPropagator.cpp - Exact arithmetic behind a value ---------===//
#include "passes/feature/NoContractPropagator.h"

#include "target/Transforms/PrecisionInfo.h"
#include "target/Transforms/PrecisionInserter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// LLVM's fast-math bits that allow reassociation (1) and contraction (32).
constexpr uint32_t ReassociateAndContract = 1u | 32u;

void pushAll(ValueWorklist &Work, iterator_range<User::op_iterator> Operands) {
  for (Value *Operand : Operands)
    Work.push(Operand);
}

} // namespace

bool ValueWorklist::push(Value *V) {
  // A value found in Seen is refused, which keeps cycles through phis and loops from queueing it
  // again.
  if (!Seen.insert(V).second)
    return false;
  Pending.push_back(V);
  return true;
}

// Follows the address forward from Base through derived pointers and into called functions, and
// queues in Work each value stored through it. The order of stores and loads plays no part.
void collectStoredValues(Value *Base, ValueWorklist &Work) {
  SmallVector<Use *, 16> Uses;
  // Uses are tracked rather than users because one store can hold the pointer both as its value
  // and as its address, and only the operand number tells them apart.
  SmallPtrSet<Use *, 16> Seen;
  auto AddUsesOf = [&](Value *V) {
    for (Use &U : V->uses())
      if (Seen.insert(&U).second)
        Uses.push_back(&U);
  };
  AddUsesOf(Base);
  while (!Uses.empty()) {
    Use *U = Uses.pop_back_val();
    User *Usr = U->getUser();
    // What a load yields is no longer the address, so the walk ends here.
    if (isa<LoadInst>(Usr))
      continue;
    if (auto *Store = dyn_cast<StoreInst>(Usr)) {
      // A store of the pointer itself writes nothing through it.
      if (U->getOperandNo() == StoreInst::getPointerOperandIndex())
        Work.push(Store->getValueOperand());
      continue;
    }
    if (auto *Call = dyn_cast<CallBase>(Usr)) {
      Function *Callee = Call->getCalledFunction();
      // Indirect calls and operands that are not call arguments, such as the callee itself, are
      // not followed.
      if (!Callee || !Call->isArgOperand(U))
        continue;
      unsigned ArgNo = Call->getArgOperandNo(U);
      // A variadic call can pass more arguments than the callee has formal parameters; the extra
      // ones have no Argument to follow.
      if (ArgNo < Callee->arg_size())
        AddUsesOf(Callee->getArg(ArgNo));
      continue;
    }
    // Any other user, such as a GEP or cast, may yield a derived address, so its own uses are
    // walked as well.
    AddUsesOf(Usr);
  }
}

void NoContractPropagator::makeExact(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  if (!I || !isa<FPMathOperator>(I))
    return;
  PrecisionInfo Info = getPrecisionInfo(I);
  // Only the two bits are cleared and the rest stay: flags of 127 become 94.
  uint32_t Flags = Info.fastMathFlags & ~ReassociateAndContract;
  // Medium precision alone is reason enough to rewrite; with neither it nor the two bits present,
  // Changed stays as it was.
  if (!Info.mediumPrecision && Flags == Info.fastMathFlags)
    return;
  PrecisionInserter::applyPrecision(Flags, /*MediumPrecision=*/false, I);
  Changed = true;
}

// Walks backwards from the queued values to what they were computed from, making each exact on the
// way. Formal arguments end the walk and are gathered in Reached, leaving the caller to continue
// at the call site. Values of a kind not listed end it too.
void NoContractPropagator::propagate(ValueWorklist &Work, ArgumentSet &Reached) {
  while (!Work.empty()) {
    Value *V = Work.pop();
    makeExact(V);

    if (auto *Arg = dyn_cast<Argument>(V)) {
      Reached.insert(Arg);
    } else if (isa<GlobalVariable>(V) || isa<AllocaInst>(V)) {
      // Reached through the pointer of a load: the loaded value depends on whatever was stored in
      // this memory.
      collectStoredValues(V, Work);
    } else if (auto *Expr = dyn_cast<ConstantExpr>(V)) {
      if (Expr->getOpcode() == Instruction::GetElementPtr)
        Work.push(Expr->getOperand(0));
    } else if (isa<UnaryOperator>(V) || isa<BinaryOperator>(V) || isa<CmpInst>(V) ||
               isa<CastInst>(V)) {
      pushAll(Work, cast<User>(V)->operands());
    } else if (auto *Br = dyn_cast<BranchInst>(V)) {
      // Terminators get here from the phi case below; an unconditional branch decides nothing.
      if (Br->isConditional())
        Work.push(Br->getCondition());
    } else if (auto *Switch = dyn_cast<SwitchInst>(V)) {
      Work.push(Switch->getCondition());
    } else if (auto *GEP = dyn_cast<GetElementPtrInst>(V)) {
      // Only the base pointer is followed, to find the memory behind it; the indices are not.
      Work.push(GEP->getPointerOperand());
    } else if (auto *Load = dyn_cast<LoadInst>(V)) {
      Work.push(Load->getPointerOperand());
    } else if (auto *Extract = dyn_cast<ExtractValueInst>(V)) {
      Work.push(Extract->getAggregateOperand());
    } else if (auto *Phi = dyn_cast<PHINode>(V)) {
      pushAll(Work, Phi->incoming_values());
      // The branches that choose the incoming value decide the result too.
      for (BasicBlock *From : Phi->blocks())
        Work.push(From->getTerminator());
    } else if (auto *Select = dyn_cast<SelectInst>(V)) {
      pushAll(Work, Select->operands());
    } else if (auto *Extract = dyn_cast<ExtractElementInst>(V)) {
      Work.push(Extract->getVectorOperand());
    } else if (auto *Insert = dyn_cast<InsertElementInst>(V)) {
      Work.push(Insert->getOperand(0));
      Work.push(Insert->getOperand(1));
    } else if (isa<ShuffleVectorInst>(V) || isa<InsertValueInst>(V)) {
      Work.push(cast<User>(V)->getOperand(0));
      Work.push(cast<User>(V)->getOperand(1));
    } else if (auto *Call = dyn_cast<CallBase>(V)) {
      Function *Callee = Call->getCalledFunction();
      if (Callee && Callee->isIntrinsic()) {
        // The operands include the intrinsic function itself, which matches no case and drops out.
        pushAll(Work, Call->operands());
      } else if (!Callee || Callee->isDeclaration()) {
        pushAll(Work, Call->args());
      } else {
        // For a defined callee only the actual arguments whose formals reach its return value are
        // queued. Asking for the summary also makes the arithmetic inside the callee exact.
        for (Argument *Formal : getFunctionSummary(*Callee))
          Work.push(Call->getArgOperand(Formal->getArgNo()));
      }
    }
  }
}

// Finds which arguments of F its return values depend on, making the instructions behind them
// exact. The walk runs once per function; later requests return the stored set.
const ArgumentSet &NoContractPropagator::getFunctionSummary(Function &F) {
  auto Known = Summaries.find(&F);
  if (Known != Summaries.end())
    return Known->second;
  // An empty entry first: a recursive call met on the way reads it instead
  // of summarising F again without end.
  Summaries.insert({&F, ArgumentSet()});
  ValueWorklist Work;
  for (BasicBlock &BB : F)
    if (auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator()))
      if (Value *Returned = Ret->getReturnValue())
        Work.push(Returned);
  ArgumentSet Reached;
  propagate(Work, Reached);
  // Looked up again because propagate may have added summaries of other functions to the map in
  // the meantime.
  ArgumentSet &Summary = Summaries.find(&F)->second;
  Summary = std::move(Reached);
  return Summary;
}

} // namespace pxc
