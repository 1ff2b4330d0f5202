//===- PXLimitations.cpp - Constructs not supported yet -------------------===//
//
// A construct the writer has no translation for yet is a limitation of the
// compiler, not a fault in it nor in the source: the kernel gets no record
// and the build log says what is missing and where, in the source's terms
// (a built-in's name and parameter types rather than its mangled name,
// the file and line of the construct when the module carries them).
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "target/Utils/LimitationText.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <string>

using namespace llvm;

namespace pxc {

void PXFunctionWriter::reportLimitation(const Twine &Construct, const Instruction &I) {
  const Function *F = I.getFunction();
  const Function *K = getCurrentKernel();
  std::string Where = "kernel " + (K ? K->getName() : F ? F->getName() : "?").str();
  if (F && K && K != F)
    Where = (F->getName() + " of " + Where).str();
  records().markKernelUnwritable(sourcePositionOf(I) + Construct + " is not supported yet (in " +
                                     Where + ")",
                                 /*Limitation=*/true);
}

void PXFunctionWriter::rejectBuiltinCall(CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  reportLimitation(Callee ? readableBuiltinName(Callee->getName()) : "an indirect call", CI);
}

} // namespace pxc
