//===- OptimiseGenericPointerCastsPass.h - Generic casts onto real memory -===//
//
// A cast of a concrete pointer to the generic address space hides where the
// memory lives, and the writer's generic pointer carries no run-time space.
// Where the memory facts show that the generic pointer can only ever reach
// one kind of memory, its users are rebuilt on the concrete pointer and the
// cast goes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class AddrSpaceCastInst;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;

// Whether V, and every pointer of V's address space derived from it, reaches
// exactly one kind of memory, comparisons included (their other operand
// counts too unless it is null). A derived pointer returned by a call that
// is used further gives false.
bool isSingleMemoryClass(llvm::Value *V, ModuleMemoryInfo &Memory);

// Rewrites around one cast K of P to the generic address space: casts of K
// back to P's type take P; when K reaches one kind of memory, every user of
// K is rebuilt on P and K is erased; when P is a global, its (and K's)
// equality comparisons with null fold.
void optimiseGenericCast(llvm::AddrSpaceCastInst *K, ModuleMemoryInfo &Memory);

class OptimiseGenericPointerCastsPass
    : public llvm::PassInfoMixin<OptimiseGenericPointerCastsPass> {
public:
  static llvm::StringRef name() { return "OptimiseGenericPointerCastsPass"; }
  // Reports every analysis preserved: the control flow never changes and
  // the rebuilt accesses touch the same memory.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
