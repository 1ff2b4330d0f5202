//===- SimplifyTrigonometricExpressionsPass.h - Fewer sin/cos calls -------===//
//
// Offers every fast product of native sine and cosine results to the
// product rewrite, sweep after sweep, until a sweep rewrites nothing.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/PassManager.h"

namespace llvm {
class Function;
class Instruction;
} // namespace llvm

namespace pxc {

// Rewrites one candidate product with the two declarations given (in that
// order); true when it did.
using TrigProductRewrite =
    llvm::function_ref<bool(llvm::Instruction *, llvm::Function *, llvm::Function *)>;

// Drives Rewrite over M's candidates; true when any rewrite succeeded.
bool simplifyTrigonometricProducts(llvm::Module &M, TrigProductRewrite Rewrite);

class SimplifyTrigonometricExpressionsPass
    : public llvm::PassInfoMixin<SimplifyTrigonometricExpressionsPass> {
public:
  static llvm::StringRef name() { return "SimplifyTrigonometricExpressionsPass"; }
  // Nothing preserved after a rewrite, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
