//===- DoubleValues.cpp - Whether a module computes with doubles ----------===//
#include "glsl/codegen/DoubleValues.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Looks at each instruction's result and operands and stops at the first double; a vector counts
// through its scalar type, while a pointer to a double does not count.
bool isDouble(const Type *T) { return T->getScalarType()->isDoubleTy(); }

} // namespace

bool computesWithDoubles(const Module &M) {
  for (const Function &F : M)
    for (const Instruction &I : instructions(F)) {
      if (isDouble(I.getType()))
        return true;
      // A store has a void result, so its double shows only here.
      for (const Value *Operand : I.operands())
        if (isDouble(Operand->getType()))
          return true;
    }
  return false;
}

} // namespace pxc
