//===- MemOptState.h - Working state of memory-access merging -------------===//
//
// What the burst merging of word loads and stores keeps for one run over
// one function: type sizes, the data layout, the analyses it asks, the
// queues of replaced and erased accesses, and its GEP builder, which reuses
// the GEPs and casts it found or made before instead of making equal ones
// again. The pointer utilities use the sizes, the dominator tree and the
// GEP builder alone.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"

namespace llvm {
class AAResults;
class DataLayout;
class DominatorTree;
class GetElementPtrInst;
class Instruction;
class MemorySSA;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;

class MemOptState {
public:
  // The pointer utilities' state: sizes and dominator tree only.
  MemOptState(const TypeSizeInfo &TSI, llvm::DominatorTree &DT);
  // The merging pass's state. Memory, when given, forgets every value the
  // erasers and the replacer delete.
  MemOptState(const TypeSizeInfo &TSI, llvm::DominatorTree &DT, llvm::AAResults &AA,
              llvm::MemorySSA &MSSA, ModuleMemoryInfo &Memory);
  MemOptState(const MemOptState &) = delete;
  MemOptState &operator=(const MemOptState &) = delete;

  const TypeSizeInfo &getTypeSizeInfo() const { return TSI; }
  const llvm::DataLayout &getDataLayout() const { return TSI.getDataLayout(); }
  llvm::DominatorTree &getDominatorTree() const { return DT; }
  llvm::AAResults *getAliasResults() const { return AA; }
  llvm::MemorySSA *getMemorySSA() const { return MSSA; }
  ModuleMemoryInfo *getMemoryInfo() const { return Memory; }

  // A pointer of G's type, usable at G, equal to G's pointer operand indexed
  // with Indices alone: a GEP found or made earlier (on the same pointer,
  // with the same indices, in G's function, available at G), else a new
  // "ExtractedOffsets" GEP just before G; cast to G's type when needed
  // through a cast found or made earlier, else a new "BitCastUsedGep" (on a
  // GEP that was there before) or "BitCastBurstGep" (on a new one) cast.
  llvm::Value *getOrCreateGEP(llvm::GetElementPtrInst *G, llvm::ArrayRef<llvm::Value *> Indices);

  // Applies the replacer, then erases the queued loads and stores.
  void flushQueues();

  // Set by every change to the function.
  bool changed = false;
  // Stores replaced by burst stores.
  RecursiveValueEraser storeEraser;
  // Loads replaced by an earlier load of the same word, and loads without
  // uses.
  RecursiveValueEraser loadEraser;
  // (load, word taken from a burst load).
  ValueReplacer replacer;

private:
  llvm::Value *castForUse(llvm::Value *Q, llvm::GetElementPtrInst *G, const char *Name);
  // Drops a deleted value from the GEP and cast caches.
  void forgetErased(llvm::Value *V);

  const TypeSizeInfo &TSI;
  llvm::DominatorTree &DT;
  llvm::AAResults *AA = nullptr;
  llvm::MemorySSA *MSSA = nullptr;
  ModuleMemoryInfo *Memory = nullptr;
  // GEPs found or made, by their pointer operand; casts of them to other
  // pointer types, by GEP (looked up only, never iterated).
  llvm::DenseMap<llvm::Value *, llvm::SmallVector<llvm::GetElementPtrInst *, 4>> gepCache;
  llvm::DenseMap<llvm::Value *, llvm::SmallVector<llvm::Instruction *, 2>> castCache;
};

// A bitcast, or an address-space cast when the address spaces differ, of
// the pointer V to Ty, inserted before InsertBefore (V itself when it has
// that type).
llvm::Value *createPointerCastBefore(llvm::Value *V, llvm::Type *Ty, const llvm::Twine &Name,
                                     llvm::Instruction *InsertBefore);

} // namespace pxc
