//===- PXCallServices.cpp - What every call translator uses ---------------===//
//
// The refusal of a call, and the switch over a run-time dimension that the
// work-item queries of the compute and OpenCL calls share.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"

#include "pxwriter/PXCallOpcodes.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

void PXFunctionWriter::rejectCall(CallInst &CI, const Twine &Reason) {
  const Function *F = CI.getFunction();
  records().markKernelUnwritable(Reason + " (in " + (F ? F->getName() : "?") + ")");
}

void PXFunctionWriter::appendDimensionSwitch(Value *Dim, const PXOperand *R,
                                             function_ref<const PXOperand *(uint32_t)> Case) {
  PXInstList &L = list();
  L.appendOp161(operands.componentOrSelf(getOperand(Dim), 0));
  for (uint32_t D = 0; D < 3; ++D) {
    L.appendOp162(operands.getRegisterOperand(D, PXDT_UInt32));
    L.appendMove(Case(D))->destination = R;
    L.appendOp(PXCallOp_EndCase, PXMO_NotAtomic, PXMS_System);
  }
  L.appendOp(PXCallOp_DefaultCase, PXMO_NotAtomic, PXMS_System);
  L.appendMove(Case(3))->destination = R;
  L.appendOp(PXCallOp_EndCase, PXMO_NotAtomic, PXMS_System);
  L.appendOp(PXCallOp_EndSwitch, PXMO_NotAtomic, PXMS_System);
}

} // namespace pxc
