//===- NoContractPropagator.h - Exact arithmetic behind a value -----------===//
//
// Walks backwards from values that must be computed as written through
// everything that contributes to them: operands, the conditions that choose
// between values, values stored into memory that is read later, and the
// returned values of called functions. Every floating-point operation it
// reaches loses the "mediumPrecision" mark and its permissions to
// reassociate and contract; its other fast-math flags stay.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Argument;
class Function;
class Value;
} // namespace llvm

namespace pxc {

// Values still to walk; each value enters at most once.
class ValueWorklist {
public:
  // Appends V unless it was ever appended before; tells whether it was.
  bool push(llvm::Value *V);
  bool empty() const { return Pending.empty(); }
  llvm::Value *pop() { return Pending.pop_back_val(); }

private:
  llvm::SmallVector<llvm::Value *, 16> Pending;
  llvm::SmallPtrSet<llvm::Value *, 16> Seen;
};

// The arguments a walk reached, in the order it reached them.
using ArgumentSet = llvm::SmallSetVector<llvm::Argument *, 4>;

class NoContractPropagator {
public:
  // Walks until Work is empty; arguments it reaches go into Reached.
  void propagate(ValueWorklist &Work, ArgumentSet &Reached);

  // The arguments of F whose values flow into its returned values; the
  // first request makes F's return computation exact.
  const ArgumentSet &getFunctionSummary(llvm::Function &F);

  // Whether any operation was changed so far.
  bool changed() const { return Changed; }

private:
  void makeExact(llvm::Value *V);

  llvm::MapVector<llvm::Function *, ArgumentSet> Summaries;
  bool Changed = false;
};

// Pushes every value stored through Base (an alloca or a global variable)
// or through a pointer derived from it, also inside called functions.
void collectStoredValues(llvm::Value *Base, ValueWorklist &Work);

} // namespace pxc
