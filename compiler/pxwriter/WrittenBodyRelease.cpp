//===- WrittenBodyRelease.cpp - Bodies no kernel still to write needs -----===//
//
// Once an OpenCL kernel is in its record, its body and those of the helpers
// only it calls are of no further use to the writer: the record holds the
// translation, and the build destroys the module right after the writer.
// Releasing them as the kernels are written, for a caller that destroys the
// module next, keeps the module from adding its whole size to the records'
// peak.
//
// A body goes only when nothing still reaches its function: the function is
// used by nothing (a helper's last call was in a body released before it),
// and it is no kernel still to be written. The memoised facts about the
// released values go with them, so that a value made later at the same
// address starts afresh. With debug information nothing is released: the
// debug builder keeps values of earlier kernels in its tables.
//
//===----------------------------------------------------------------------===//
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryState.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

void PXKernelRecordWriter::releaseWrittenBodies(Function &Kernel) {
  PXKernelState &S = kernelState();
  if (!S.inputs.releaseWrittenBodies || writer.getAPIKind() != API_OpenCL || S.inputs.debugHooks)
    return;
  const APIInfo &Info = getAPIInfo();
  std::map<const Value *, uint8_t> &Addressable = getMemoryState().dwordAddressable;
  ModuleMemoryInfo &Memory = writer.getMemoryInfo();
  auto Forget = [&](const Value *V) {
    Memory.forgetValue(V);
    Addressable.erase(V);
  };
  SmallVector<Function *, 16> Work{&Kernel};
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    if (F->isDeclaration() || !F->use_empty())
      continue;
    if (Info.kernels.count(F) && !S.written.count(F))
      continue;
    // The callees are known before the calls go; each is looked at after
    // every body that called it is gone.
    SmallSetVector<Function *, 8> Callees;
    for (Instruction &I : instructions(*F)) {
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Function *Callee = Call->getCalledFunction())
          Callees.insert(Callee);
      Forget(&I);
    }
    for (Argument &A : F->args())
      Forget(&A);
    for (BasicBlock &BB : *F)
      BB.dropAllReferences();
    while (!F->empty())
      F->begin()->eraseFromParent();
    Work.append(Callees.begin(), Callees.end());
  }
}

} // namespace pxc
