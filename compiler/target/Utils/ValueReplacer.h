//===- ValueReplacer.h - Batched replacement of values --------------------===//
//
// A pass queues (old, new) pairs while it walks the IR and applies them in
// one step afterwards, so that the walk never sees half-replaced code.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Utils/RecursiveValueEraser.h"

#include <utility>
#include <vector>

namespace llvm {
class Value;
}

namespace pxc {

class ValueReplacer {
public:
  explicit ValueReplacer(bool EraseAll = false, RecursiveValueEraser::Callback OnErase = nullptr)
      : eraseAll(EraseAll), OnErase(std::move(OnErase)) {}

  void add(llvm::Value *Old, llvm::Value *New) { Pairs.emplace_back(Old, New); }
  void reserve(size_t N) { Pairs.reserve(N); }
  size_t size() const { return Pairs.size(); }

  // Collapses chains (a->b, b->c sends a to c), replaces every use of each
  // old value by its new value (metadata copied between instructions, the
  // name handed over to an unnamed new value), then erases the old values:
  // all of them with eraseAll, otherwise the instructions left trivially
  // dead. A pair whose values end up equal (a cycle a->b, b->a) is dropped.
  // A pair of values of different types is not applied and is reported as an
  // error of the compile. The queue is empty afterwards.
  void apply();

  // Erase every replaced value, not only those that became trivially dead.
  bool eraseAll;

private:
  std::vector<std::pair<llvm::Value *, llvm::Value *>> Pairs;
  RecursiveValueEraser::Callback OnErase;
};

} // namespace pxc
