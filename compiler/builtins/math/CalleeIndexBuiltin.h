//===- CalleeIndexBuiltin.h - Bodies mapping a callee to its position -----===//
//
// The indirect-call lowering supplies, for a function whose first argument
// is one of a few known values, a body that returns that value's position
// in the pass-wide list of such values:
//
//   if (x == e0) return index(e0); if (x == e1) return index(e1); unreachable
//
// The lists belong to the caller and must outlive the generator; a value
// missing from allCallees gets the list's size. A first argument that
// matches no listed value reaches the unreachable.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinGenerator.h"

namespace pxc {

class CalleeIndexBuiltin : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  // The body, written on the function's own signature (no element
  // splitting): run through emit, then finish.
  void generate() override;

  // Every value the pass has met, without duplicates, in first-seen order.
  llvm::ArrayRef<llvm::Value *> allCallees;
  // The values passed as first argument at this function's call sites.
  llvm::ArrayRef<llvm::Value *> localCallees;
};

// Writes F's callee-index body: a generator on F (fast-math word 0, no
// options), the two lists, its body and finish.
void writeCalleeIndexBody(llvm::Function &F, const APIInfo *API,
                          llvm::ArrayRef<llvm::Value *> AllCallees,
                          llvm::ArrayRef<llvm::Value *> LocalCallees);

} // namespace pxc
