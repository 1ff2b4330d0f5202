//===- CoefficientUpdateTasks.cpp - Companion functions run at kernel start ===//
#include "target/Utils/CoefficientUpdateTasks.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Pairs a function with its companion task through named metadata, which the lookup trusts rather
// than the task's name. Creation looks there first, so asking again for the same function reuses
// its task instead of adding a second one and a second call.
bool isCoefficientUpdateTask(const Function *F) {
  return F && F->getName().startswith(CoefficientUpdateTaskPrefix);
}

Function *getCoefficientUpdateTask(const Function *F) {
  const Module *M = F ? F->getParent() : nullptr;
  const NamedMDNode *Tasks = M ? M->getNamedMetadata(CoefficientUpdateTasksMetadata) : nullptr;
  if (!Tasks)
    return nullptr;
  // A pair whose task operand gives no function is passed over, and the search goes on.
  for (const MDNode *Pair : Tasks->operands())
    if (getFunctionOperand(Pair, 0) == F)
      if (Function *Task = getFunctionOperand(Pair, 1))
        return Task;
  return nullptr;
}

// The block task code is inserted into, made when a task came without body.
static Instruction *getTaskInsertionPoint(Function *Task) {
  if (Task->empty()) {
    BasicBlock *Entry = BasicBlock::Create(Task->getContext(), "entry", Task);
    Type *RetTy = Task->getReturnType();
    if (RetTy->isVoidTy())
      ReturnInst::Create(Task->getContext(), Entry);
    else
      ReturnInst::Create(Task->getContext(), UndefValue::get(RetTy), Entry);
  }
  BasicBlock &Entry = Task->getEntryBlock();
  // Code placed before the terminator of an existing body runs after all the rest of its entry
  // block.
  if (Instruction *Term = Entry.getTerminator())
    return Term;
  return ReturnInst::Create(
      Task->getContext(),
      Task->getReturnType()->isVoidTy() ? nullptr : UndefValue::get(Task->getReturnType()), &Entry);
}

Instruction *createCoefficientUpdateTask(ValueToValueMapTy &Map, Function *F) {
  // On this path Map is left untouched: only a newly made task has its parameters mapped.
  if (Function *Existing = getCoefficientUpdateTask(F))
    return getTaskInsertionPoint(Existing);

  Module &M = *F->getParent();
  LLVMContext &Ctx = F->getContext();
  // The same function type lets F's own arguments be passed on unchanged. LLVM may add a suffix if
  // the name is taken.
  Function *Task = Function::Create(F->getFunctionType(), F->getLinkage(),
                                    CoefficientUpdateTaskPrefix + F->getName(), M);
  Instruction *Ret = getTaskInsertionPoint(Task);
  M.getOrInsertNamedMetadata(CoefficientUpdateTasksMetadata)
      ->addOperand(MDNode::get(Ctx, {ValueAsMetadata::get(F), ValueAsMetadata::get(Task)}));

  SmallVector<Value *, 8> Args;
  for (Argument &Param : F->args()) {
    Argument *TaskParam = Task->getArg(Param.getArgNo());
    Map[&Param] = TaskParam;
    TaskParam->setName(Param.getName());
    Args.push_back(&Param);
  }
  // A declaration still gets a task and a pair, but has no body to call it from.
  if (!F->empty()) {
    BasicBlock &Entry = F->getEntryBlock();
    CallInst::Create(Task, Args, "", &*Entry.getFirstInsertionPt());
  }
  // Keeps the inliner from folding the task back into F.
  Task->addFnAttr(Attribute::NoInline);
  return Ret;
}

} // namespace pxc
