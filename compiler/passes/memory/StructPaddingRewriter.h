//===- StructPaddingRewriter.h - Which structures can lose their padding --===//
//
// The unit of a type is the access size its leaves share: for an array or
// vector its element's, for a structure that of member 0 when every member
// has it (else 0), for a scalar its size when that is at most 4 bytes or not
// a multiple of 4, else 4. A structure of unit 0 (mixed) whose later
// members of another unit (its padding members) are all multiples of the
// first member's unit, and not of a wider unit, can be rewritten: each
// padding member becomes integers of that unit, the layout unchanged.
//
// The rewriter keeps one entry per mixed structure or array type met, with
// the objects and casts that use it; the pass moves those onto the
// rewritten types.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueHandle.h"

#include <set>

namespace llvm {
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

struct PaddedStructInfo {
  bool rewritable = false;
  std::set<unsigned> padding; // member indices, structures only
  // Base objects and values recorded for the type, and the casts of
  // pointers to it.
  llvm::SmallVector<llvm::WeakVH, 4> objects;
  llvm::SmallVector<llvm::WeakVH, 4> bitcasts;
};

enum PaddingClass : unsigned {
  PC_Uniform = 0,
  PC_Mixed = 1, // cannot be rewritten
  PC_Rewritable = 2,
};

class StructPaddingRewriter {
public:
  explicit StructPaddingRewriter(const llvm::Module &M) : Sizes(M) {}

  unsigned getUniformUnitSize(llvm::Type *T) const;
  PaddingClass classify(llvm::Type *T);
  // True when S has no entry, or when Index is one of its padding members.
  bool isPaddingMember(llvm::Type *S, unsigned Index) const;
  // Walks Indices from T (the first selects within T); true at the first
  // structure level where isPaddingMember answers true.
  bool pathTouchesPadding(llvm::Type *T, llvm::ArrayRef<unsigned> Indices) const;
  // Adds V (a pointer: its base object, which the caller found) to T's
  // objects unless some entry has it already.
  void recordUse(llvm::Value *V, llvm::Type *T);
  // Adds a cast whose result points to T to T's casts.
  void recordBitcast(llvm::Value *Cast, llvm::Type *T);
  // Clears T's entry (and that of its element, for an array or vector).
  void markUnrewritable(llvm::Type *T);
  // Drops the entries that cannot be rewritten, arrays of such entries
  // included; false when none is left.
  bool keepRewritable();
  // Whether T has an entry after keepRewritable.
  bool isRemaining(llvm::Type *T) const { return Candidates.count(T) != 0; }
  // T with the remaining structure entries in it (T itself, or the element
  // of an array or vector) rewritten; T itself when there is none.
  llvm::Type *getRewrittenType(llvm::Type *T);

  llvm::MapVector<llvm::Type *, PaddedStructInfo> &candidates() { return Candidates; }
  const TypeSizeInfo &sizes() const { return Sizes; }

private:
  bool stillRewritable(llvm::Type *T) const;

  TypeSizeInfo Sizes;
  llvm::MapVector<llvm::Type *, PaddedStructInfo> Candidates;
  llvm::DenseMap<llvm::Type *, bool> MixedMemo;
  llvm::SmallPtrSet<llvm::Value *, 32> Recorded;
  llvm::DenseMap<llvm::Type *, llvm::Type *> Rewritten;
};

} // namespace pxc
