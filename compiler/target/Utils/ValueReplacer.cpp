//===- ValueReplacer.cpp - Batched replacement of values ------------------===//
#include "target/Utils/ValueReplacer.h"

#include "llvmcompat/CompileErrors.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace pxc {

// Applies the queued pairs in three stages: chains are collapsed, uses are moved to the new
// values, and the old values are erased. Erasing comes last because the eraser also deletes
// whatever still uses an erased value.
void ValueReplacer::apply() {
  for (size_t P = 0; P < Pairs.size(); ++P) {
    for (size_t Q = P + 1; Q < Pairs.size(); ++Q) {
      // Handles both queue orders: (a, b), (b, c) changes the first pair to (a, c), and (b, c),
      // (a, b) changes the second.
      if (Pairs[Q].first == Pairs[P].second)
        Pairs[P].second = Pairs[Q].second;
      else if (Pairs[Q].second == Pairs[P].first)
        Pairs[Q].second = Pairs[P].second;
    }
  }

  RecursiveValueEraser Eraser(Pairs.size(), OnErase);
  std::vector<Value *> Replaced;
  Replaced.reserve(Pairs.size());
  for (auto &[Old, New] : Pairs) {
    if (!Old || !New || Old == New)
      continue; // nothing to do, or a cycle that collapsed onto itself
    if (Old->getType() != New->getType()) {
      reportCompileError(Old->getContext(),
                         "Internal error: a value cannot be replaced by one of another type.");
      continue;
    }
    auto *OldI = dyn_cast<Instruction>(Old);
    if (auto *NewI = dyn_cast<Instruction>(New); OldI && NewI)
      copyInstructionMetadata(OldI, NewI);
    Old->replaceAllUsesWith(New);
    // Plain constants cannot hold a name; global values can.
    if (!New->hasName() && Old->hasName() && (!isa<Constant>(New) || isa<GlobalValue>(New)))
      New->takeName(Old);
    // Asked only after the uses have moved, since an instruction with uses is not trivially dead.
    if (!eraseAll && OldI && isInstructionTriviallyDead(OldI))
      Eraser.insert(OldI);
    Replaced.push_back(Old);
  }
  if (eraseAll)
    for (Value *Old : Replaced)
      Eraser.insert(Old);
  Pairs.clear();
  Eraser.drain();
}

} // namespace pxc
