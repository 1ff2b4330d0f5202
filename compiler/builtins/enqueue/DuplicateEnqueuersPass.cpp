//===- DuplicateEnqueuersPass.cpp - Enqueue code per child kernel ---------===//
#include "builtins/enqueue/DuplicateEnqueuersPass.h"
#include "builtins/enqueue/GeneratedEnqueuers.h"

#include "builtins/math/ConstantArgumentClone.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// The index of F's parameter "kernelID" when F has one that is used.
Optional<unsigned> usedKernelIdParameter(const Function &F) {
  for (const Argument &A : F.args())
    if (A.getName() == "kernelID")
      return A.use_empty() ? None : Optional<unsigned>(A.getArgNo());
  return None;
}

// Points each call of E with a constant identifier at E's copy for that
// identifier; true when a call was redirected.
bool specialiseCalls(Function &E) {
  Optional<unsigned> Index = usedKernelIdParameter(E);
  if (!Index || E.use_empty())
    return false;
  SmallVector<CallBase *, 8> Calls;
  for (User *U : E.users())
    if (auto *Call = dyn_cast<CallBase>(U); Call && Call->getCalledOperand() == &E)
      Calls.push_back(Call);
  MapVector<Constant *, Function *> Copies;
  bool Changed = false;
  for (CallBase *Call : Calls) {
    // An identifier known only when the program runs keeps the general code.
    auto *Id = dyn_cast<ConstantInt>(Call->getArgOperand(*Index));
    if (!Id)
      continue;
    Function *&Copy = Copies[Id];
    if (!Copy) {
      Copy = cloneWithConstantArgument(&E, *Index, Id);
      // The copy's parameter is now never read: it may receive undef.
      Copy->removeParamAttr(*Index, Attribute::NoUndef);
    }
    Call->setCalledFunction(Copy->getFunctionType(), Copy);
    Call->setArgOperand(*Index, UndefValue::get(Id->getType()));
    Call->removeParamAttr(*Index, Attribute::NoUndef);
    Changed = true;
  }
  return Changed;
}

} // namespace

PreservedAnalyses DuplicateEnqueuersPass::run(Module &M, ModuleAnalysisManager &) {
  SmallVector<Function *, 4> Enqueuers;
  for (Function &F : M)
    if (isEnqueuerName(F.getName()))
      Enqueuers.push_back(&F);
  bool Changed = false;
  for (Function *E : Enqueuers)
    Changed |= specialiseCalls(*E);
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
