//===- PointerUseReplacement.h - Moving a pointer's uses onto another -----===//
//
// Moves every use of one pointer onto another pointer of possibly another
// type or address space by rebuilding the users for the new pointer (loads,
// stores, atomics, element pointers, casts, selects, phis, comparisons,
// returns and calls), rather than by inserting one cast back to the old
// type, which the writer could not translate. Chains of derived pointers
// follow: a whole address computation ends up based on the new pointer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallVector.h"

#include <functional>
#include <map>

namespace llvm {
class Instruction;
class Value;
} // namespace llvm

namespace pxc {

// Called with each user of the old pointer before it is rebuilt.
using PointerUserCallback = std::function<void(llvm::Value *)>;
// Old values and what stands for them on the new pointer.
using PointerReplacementMap = std::map<llvm::Value *, llvm::Value *>;

// Rebuilds every user of Old on New. Every rebuilt or visited instruction
// is appended to Handled once; the caller erases those left without uses
// (rebuilt users keep their operands until then). Map receives Old -> New
// and each derived pair. Only the top-level users are passed to OnUser.
//
// An ordinary call that takes Old receives New (cast back to Old's type
// when the types differ). A null beside Old in a select, phi or comparison
// becomes the null of New's type. A user of a kind that cannot be rebuilt fails the
// compile with an internal error and keeps its use of Old. The walk keeps
// its own work lists, so chains of any depth are fine.
void replacePointerUses(llvm::Value *Old, llvm::Value *New,
                        llvm::SmallVectorImpl<llvm::Instruction *> &Handled,
                        PointerReplacementMap &Map, const PointerUserCallback &OnUser);

// replacePointerUses with fresh lists, then erases every rebuilt
// instruction left without uses and whatever that leaves dead (Old itself
// when it is an instruction), OnErase seeing each erased value. Rebuilt instructions that only keep
// each other alive (a phi and the element pointer of its loop) go too.
void collectAndEraseValues(llvm::Value *Old, llvm::Value *New,
                           const RecursiveValueEraser::Callback &OnErase);

// Old->replaceAllUsesWith(New) when the types agree. Stock LLVM without
// assertions corrupts the IR silently on a mismatch: that fails the compile
// with an internal error instead (and traps in checked builds). False when
// nothing was replaced.
bool replaceUsesOfSameType(llvm::Value *Old, llvm::Value *New);

} // namespace pxc
