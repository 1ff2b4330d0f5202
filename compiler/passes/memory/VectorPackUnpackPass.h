//===- VectorPackUnpackPass.h - Memory accesses in scalars and words ------===//
//
// The writer handles scalars and whole 32-bit words. Per basic block, this
// pass splits loads and stores of structures and of arrays of narrow
// elements into accesses of their members, unpacks conversions of bytes
// and shorts packed in words, rewrites vector accesses of global-like
// memory as word accesses (DwordPacking.h), and expands bitcasts that
// change the element width into shifts, truncations, extensions and ors.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {
class LoadInst;
class StoreInst;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;

class VectorPackUnpackPass : public llvm::PassInfoMixin<VectorPackUnpackPass> {
public:
  static llvm::StringRef name() { return "VectorPackUnpackPass"; }
  // Preserves the CFG analyses and APIInfoAnalysis when something was
  // rewritten, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
  // True when something was rewritten.
  static bool rewriteFunction(llvm::Function &F, ModuleMemoryInfo &Memory);
};

// The value of the aggregate AggregateType at Pointer, loaded member by
// member before Replaced (whose volatility, alignment and metadata the
// member loads take).
llvm::Value *explodeAggregateLoad(llvm::Type *AggregateType, llvm::Value *Pointer, bool Volatile,
                                  llvm::LoadInst *Replaced, llvm::IRBuilder<> &Builder);
// Stores Aggregate at Pointer member by member before Replaced.
void expandAggregateStore(llvm::Value *Aggregate, llvm::Value *Pointer, bool Volatile,
                          llvm::StoreInst *Replaced, llvm::IRBuilder<> &Builder);

} // namespace pxc
