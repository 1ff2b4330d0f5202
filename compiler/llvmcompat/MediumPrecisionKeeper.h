//===- MediumPrecisionKeeper.h - Keep the "mediumPrecision" mark ----------===//
//
// Stands in for what a patched LLVM would do with the instruction metadata
// kind "mediumPrecision": copy it to an instruction that replaces a marked
// one, and keep it on a merged instruction only when both carried it. Stock
// LLVM 14 drops metadata kinds it does not know when it merges instructions
// (GVN, CSE, hoisting) and does not copy them to the new instructions its
// combiners build.
//
// The keeper watches every pass through the pass instrumentation: before a
// pass it takes a tracking handle on each instruction of the unit the pass
// runs on, with whether it carried the mark; after the pass, each handle
// that LLVM's replace-all-uses moved to another instruction tells which
// instruction took the old one's place. An instruction that replaced or
// absorbed others gets the mark when every instruction it stands for carried
// it, and one that existed before the pass gets back a mark the pass dropped
// (LICM's hoisting). An instruction that absorbed an unmarked twin (a
// merge: the same opcode over the same operands) loses its mark.
// Instructions a pass rewires by hand, without replacing uses, are not
// followed; a count of those losses per pass can be asked for. Otherwise
// the keeper never adds or takes a mark, and passes can be left out (the
// compiler's own precision passes set and clear marks themselves).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class PassInstrumentationCallbacks;
} // namespace llvm

namespace pxc {

class MediumPrecisionKeeper {
public:
  // ShouldTrack(pass name) says whether to follow a pass; all by default.
  explicit MediumPrecisionKeeper(std::function<bool(llvm::StringRef)> ShouldTrack = nullptr);
  ~MediumPrecisionKeeper();

  // The callbacks share the keeper's state, so they stay valid when the
  // callbacks object outlives the keeper.
  void registerCallbacks(llvm::PassInstrumentationCallbacks &PIC);

  // Number of marks added so far (for tests and statistics).
  unsigned marksAdded() const;
  // Number of marks taken off instructions that absorbed an unmarked one.
  unsigned marksRemoved() const;

  // Counts, per pass, the marked floating-point instructions a pass erased
  // after rewiring their users to an unmarked instruction by hand (the
  // replacements the keeper cannot follow). Off by default: it takes a
  // handle on one use of every marked instruction.
  void setCountLostMarks(bool Count);
  // The counts by pass name, in name order; passes without losses absent.
  std::vector<std::pair<std::string, unsigned>> lostMarksByPass() const;

private:
  struct State;
  std::shared_ptr<State> S;
};

} // namespace pxc
