//===- PXWriterSeams.cpp - Translations the writer does not have yet ------===//
//
// Each of these fails the compile with an internal error that names what
// reached it, so a module that needs one is refused visibly instead of
// being written wrong.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

StringRef calleeNameOf(const CallInst &CI) {
  const Function *F = CI.getCalledFunction();
  return F ? F->getName() : StringRef("an unknown function");
}

} // namespace

bool PXFunctionWriter::translateGraphicsCall(CallInst &CI) {
  reportUnsupported("the graphics call of " + calleeNameOf(CI), CI);
  return true;
}

void PXFunctionWriter::translateGraphicsIOCall(CallInst &CI) {
  reportUnsupported("the graphics input/output call of " + calleeNameOf(CI), CI);
}

} // namespace pxc
