// Instruction patterns the math bodies' IR tests count.
#pragma once

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

namespace pxc::mathtest {

inline unsigned countIf(llvm::Function &F, llvm::function_ref<bool(llvm::Instruction &)> P) {
  unsigned N = 0;
  for (llvm::Instruction &I : llvm::instructions(F))
    N += P(I);
  return N;
}

inline bool isNaNTest(llvm::Instruction &I) {
  auto *C = llvm::dyn_cast<llvm::FCmpInst>(&I);
  return C && C->getPredicate() == llvm::FCmpInst::FCMP_UNO;
}

// The float exponent-field test of isFinite: an and with 0x7f800000.
inline bool isFieldTest(llvm::Instruction &I) {
  auto *C = I.getOpcode() == llvm::Instruction::And
                ? llvm::dyn_cast<llvm::ConstantInt>(I.getOperand(1))
                : nullptr;
  return C && C->getZExtValue() == 0x7f800000u;
}

} // namespace pxc::mathtest
