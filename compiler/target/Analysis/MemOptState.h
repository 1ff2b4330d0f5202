//===- MemOptState.h - Working state of memory-access merging -------------===//
//
// What the pointer utilities need of the memory-access merging pass: its
// type sizes, the data layout, the dominator tree of the function being
// merged, and its GEP builder, which reuses the GEPs it made before instead
// of making equal ones again.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class DataLayout;
class DominatorTree;
class GetElementPtrInst;
class Value;
} // namespace llvm

namespace pxc {

class MemOptState {
public:
  MemOptState(const TypeSizeInfo &TSI, llvm::DominatorTree &DT) : TSI(TSI), DT(DT) {}

  const TypeSizeInfo &getTypeSizeInfo() const { return TSI; }
  const llvm::DataLayout &getDataLayout() const { return TSI.getDataLayout(); }
  llvm::DominatorTree &getDominatorTree() const { return DT; }

  // A GEP on G's base pointer and source element type with Indices: one this
  // state made earlier when it can serve at G's place, else a new one just
  // before G, remembered for later requests.
  llvm::Value *getOrCreateGEP(llvm::GetElementPtrInst *G, llvm::ArrayRef<llvm::Value *> Indices);

private:
  const TypeSizeInfo &TSI;
  llvm::DominatorTree &DT;
  // GEPs made so far, by base pointer (looked up only, never iterated).
  llvm::DenseMap<llvm::Value *, llvm::SmallVector<llvm::GetElementPtrInst *, 4>> MadeGEPs;
};

} // namespace pxc
