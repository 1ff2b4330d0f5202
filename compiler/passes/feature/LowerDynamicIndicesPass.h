//===- LowerDynamicIndicesPass.h - Vector lanes chosen at run time --------===//
//
// The shader core names vector lanes in the instruction. A lane chosen at
// run time goes through memory instead: the vector is stored into a stack
// slot (a constant vector sits in constant memory), and the lane is read
// or written through an element pointer. Calls of the OpenCL shuffle and
// shuffle2 built-ins with constant masks become plain vector shuffles.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class AllocaInst;
class Constant;
class FixedVectorType;
class Instruction;
class Value;
} // namespace llvm

namespace pxc {

class LowerDynamicIndicesPass : public llvm::PassInfoMixin<LowerDynamicIndicesPass> {
public:
  static llvm::StringRef name() { return "LowerDynamicIndicesPass"; }
  // Preserves the CFG analyses, the dominator tree and APIInfoAnalysis when
  // something was lowered, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
  // True when the function had something to lower.
  static bool runOnFunction(llvm::Function &F);
};

// A new "LowerDynIndexAlloca" stack slot of type T before InsertBefore.
llvm::AllocaInst *createDynIndexAlloca(llvm::Instruction *InsertBefore, llvm::FixedVectorType *T);
// The element pointer (0, Index) of Pointer, before InsertBefore.
llvm::Value *createElementGep(llvm::Value *Pointer, llvm::Value *Index,
                              llvm::Instruction *InsertBefore);
// C (a constant data array or vector) as a vector of i32 of the same
// length: i32 elements as they are, undef as undef, others by their low
// 32 bits.
llvm::Constant *toInt32ConstantVector(llvm::Constant *C);

} // namespace pxc
