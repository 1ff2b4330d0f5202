//===- SpvUniquingIndex.h - Find-or-add index of types and constants -*- C++ -*-===//
//
// The module's types (or constants) by a structural hash of what isEqual
// compares. A lookup compares only the candidates of one hash and, when
// several are equal, answers the one that comes first in the module's list:
// the answer of a walk of the whole list, without its quadratic cost on
// large shaders.
//
// An object whose hashed content changes after it was entered (a sub-type
// re-pointed, elements replaced) reports it; it is re-filed before the next
// lookup. Decorations are not hashed, so they may change freely.
//
// Objects are hashed and filed only when the index is first used after
// they were entered: reading or cutting out a module enters every type and
// constant, and often nothing looks one up before the module goes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

#include <cstddef>
#include <vector>

namespace pxc {

class SpvObject;

class SpvUniquingIndex {
public:
  void insert(SpvObject *Object);
  void erase(SpvObject *Object);
  void markStale(SpvObject *Object);
  // The first object of List for which isEqual(Template) holds, or null.
  SpvObject *find(const SpvObject &Template, llvm::ArrayRef<SpvObject *> List);

private:
  void filePending();
  void refreshStale();

  // Entered, in order, and not yet filed.
  std::vector<SpvObject *> Pending;

  llvm::DenseMap<size_t, llvm::SmallVector<SpvObject *, 1>> Buckets;
  llvm::DenseMap<SpvObject *, size_t> HashOf;
  llvm::SmallSetVector<SpvObject *, 4> Stale;
};

// The hash the index files a type or constant under.
size_t hashUniquingKey(const SpvObject &Object);

} // namespace pxc
