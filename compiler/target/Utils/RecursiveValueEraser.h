//===- RecursiveValueEraser.h - Erase values with their dead users --------===//
//
// Deletes queued values together with everything that uses them and every
// instruction or constant expression that only they kept alive.
//
// Values are erased in the order they were queued (users and dead operands
// are appended behind), so a pass's output does not depend on pointer
// values. The queue holds value handles: a queued value that disappears
// before its turn (an instruction inside an erased function, a constant
// expression rebuilt when its operand was replaced) simply drops out, and a
// new value that happens to reuse a freed address is never mistaken for a
// queued one.
//
// Deletable are instructions, constant expressions, functions and other
// global values, and standalone arguments (placeholders that belong to no
// function). Other values (basic blocks, plain constants, arguments of a
// function) are ignored when queued.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/IR/ValueMap.h"

#include <cstddef>
#include <deque>
#include <functional>

namespace llvm {
class Value;
}

namespace pxc {

class RecursiveValueEraser {
public:
  using Callback = std::function<void(llvm::Value *)>;

  explicit RecursiveValueEraser(size_t BucketHint = 0, Callback OnErase = nullptr);
  ~RecursiveValueEraser();
  RecursiveValueEraser(const RecursiveValueEraser &) = delete;
  RecursiveValueEraser &operator=(const RecursiveValueEraser &) = delete;

  // Queues V; a value already queued stays queued once.
  void insert(llvm::Value *V);
  // Erases everything queued and whatever that leaves dead; returns the
  // number of values erased.
  size_t drain();

  bool empty() const { return Pending.empty(); }

private:
  // The map is only a membership test: it must not follow a queued value
  // into its replacement (that may be a plain constant), and it forgets a
  // value when the value is deleted.
  struct NoFollowConfig : llvm::ValueMapConfig<llvm::Value *> {
    enum { FollowRAUW = false };
  };

  void queueUsers(llvm::Value *V);
  void eraseOne(llvm::Value *V);

  std::deque<llvm::WeakVH> Order;
  llvm::ValueMap<llvm::Value *, char, NoFollowConfig> Pending;
  Callback OnErase;
};

// Whether the eraser can delete V (see above).
bool isErasableValue(const llvm::Value *V);

} // namespace pxc
