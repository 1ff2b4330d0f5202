//===- PXCallArguments.cpp - Arguments of graphics pseudo-calls -----------===//

#include "pxwriter/PXCallArguments.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelMemory.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// An indirect call has no called function, so it yields an empty name and the error messages can
// still be built.
StringRef calleeName(const CallInst &CI) {
  const Function *F = CI.getCalledFunction();
  return F ? F->getName() : StringRef();
}

} // namespace

// Accepts a null V; on false, Value is left as the caller set it.
bool readConstantValue(const Value *V, uint64_t &Value) {
  const auto *C = dyn_cast_or_null<ConstantInt>(V);
  if (!C)
    return false;
  // An i32 -1 becomes 0xFFFFFFFFFFFFFFFF, and an i1 true also becomes all ones; constants wider
  // than 64 bits keep only their low 64.
  Value = C->getValue().sextOrTrunc(64).getZExtValue();
  return true;
}

bool readConstantArgument(const CallInst &CI, unsigned Index, uint64_t &Value) {
  // The bounds test must come first, since getCallArgOperand may not be asked for an index past
  // the end.
  return Index < CI.arg_size() && readConstantValue(CI.getArgOperand(Index), Value);
}

bool requireArguments(PXFunctionWriter &Writer, CallInst &CI, unsigned Count) {
  if (CI.arg_size() >= Count)
    return true;
  Writer.reportMemoryError("the call of \"" + calleeName(CI) + "\" has " + Twine(CI.arg_size()) +
                               " arguments, fewer than " + Twine(Count),
                           &CI);
  return false;
}

uint32_t clampToWord(uint64_t Value) {
  auto Signed = static_cast<int64_t>(Value);
  // The second test undoes the sign extension: -5 passes and gives 0xFFFFFFFB, while 0x100000000
  // fails both tests and saturates.
  if (Value <= UINT32_MAX || (Signed < 0 && Signed >= INT32_MIN))
    return static_cast<uint32_t>(Value);
  return 0xFFFFFFFFu;
}

uint32_t constantWordArgument(PXFunctionWriter &Writer, CallInst &CI, unsigned Index) {
  uint64_t Value = 0;
  // An Index past the last argument fails here too, with the same message.
  if (!readConstantArgument(CI, Index, Value)) {
    Writer.reportMemoryError("argument " + Twine(Index) + " of the call of \"" + calleeName(CI) +
                                 "\" is no constant",
                             &CI);
    return 0;
  }
  return clampToWord(Value);
}

const PXOperand *callVariableOperand(PXFunctionWriter &Writer, CallInst &CI, Value *V) {
  Value *Base = V ? Writer.getMemoryInfo().getBaseObject(V) : nullptr;
  // When the analysis finds no base object, the pointer without its casts is looked up instead.
  if (!Base && V)
    Base = V->stripPointerCasts();
  // A null V ends in the same error as a variable without an operand.
  const PXOperand *Op = Base ? Writer.kernelMemory().findGlobalOperand(Base) : nullptr;
  if (!Op)
    Writer.reportMemoryError(
        "the variable read by the call of \"" + calleeName(CI) + "\" has no registers", &CI);
  return Op;
}

} // namespace pxc
