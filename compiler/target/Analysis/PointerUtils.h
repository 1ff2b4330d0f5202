//===- PointerUtils.h - Walks over pointers and integer expressions -------===//
//
// Shared by the memory passes and the writer: the objects a pointer is
// derived from, whether a pointer is only read, moving an address
// computation up to an earlier point, rebuilding an index expression at
// another width, and splitting a pointer into a base and a constant offset
// in 32-bit slots. They may move or create instructions; none deletes any.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <cstdint>

namespace llvm {
class DominatorTree;
class GlobalVariable;
class Instruction;
class PHINode;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class MemOptState;

// Objects found by collectUnderlyingObjects, in the order they were found.
using UnderlyingObjectSet = llvm::SmallSetVector<llvm::Value *, 16>;

// The pointer an element pointer or a pointer cast (instruction or
// constant expression) is computed from; null for any other value.
llvm::Value *derivedPointerSource(llvm::Value *V);

// The index after the first of the step of Pointer's address computation
// that is taken from Object itself (casts looked through), for an array
// the element Pointer reaches into; null when Pointer is Object, is not
// computed from it through element pointers, or that step has one index.
llvm::Value *indexPastObject(const llvm::Value *Pointer, const llvm::Value *Object);

// Adds to Result every object V may be derived from through GEPs, bitcasts,
// address-space casts, selects and PHIs. Visited holds the values already
// walked, so cycles through PHIs end.
void collectUnderlyingObjects(llvm::Value *V, UnderlyingObjectSet &Result,
                              llvm::SmallPtrSetImpl<llvm::Value *> &Visited);

// The single object V is derived from, or null when there are several.
llvm::Value *getUniqueUnderlyingObject(llvm::Value *V);

// Makes I available just before P by moving it (and, first, the operands it
// needs) there. Fails for instructions that touch memory, PHIs, and
// operands that cannot be moved. Without a dominator tree, operands are
// expected in P's block. Changed is set when something moved.
bool hoistInstructionBefore(llvm::Instruction *I, llvm::Instruction *P, llvm::DominatorTree *DT,
                            bool *Changed = nullptr);

// True when A dominates B, or can be hoisted so that it does. Non-instruction
// values dominate everything.
bool ensureDominates(llvm::Value *A, llvm::Instruction *B, llvm::DominatorTree &DT);

// A, when it has B's type and is (or can be made) available at B; else null.
llvm::Value *getReusableValue(llvm::Value *A, llvm::Instruction *B, llvm::DominatorTree &DT);

// True when every use of V (through GEPs) is a load. Counter counts the
// uses walked, up to the first one refused.
bool isOnlyLoadedThroughGEPs(llvm::Value *V, unsigned &Counter);

// True when nothing writes through V or lets its address escape (stores,
// atomics, calls, selects and bitcasts do; comparisons only with null do
// not). Visited holds the PHIs already entered.
bool isOnlyLoadedThrough(llvm::Value *V, llvm::SmallPtrSetImpl<llvm::PHINode *> &Visited);

// Rebuilds the integer expression V at integer (or integer vector) type T:
// constants are converted, add/sub/mul/shl carrying nuw or nsw are rebuilt
// before V without wrap flags, casts from T are looked through. Null when V
// is anything else.
llvm::Value *retypeExpression(llvm::Value *V, llvm::Type *T);

// True when T's leaves (through arrays and structs) are all integer or
// floating-point scalars or vectors.
bool hasOnlyScalarLeaves(llvm::Type *T);

// Strict weak order on globals by the base scalar type of their value type,
// so that sorting brings globals of the same base scalar type together.
// Deterministic across runs (it never compares addresses).
bool compareByBaseScalarType(const llvm::GlobalVariable *A, const llvm::GlobalVariable *B);

// A pointer split into a base and a constant offset in 32-bit slots.
struct SlotOffsetSplit {
  llvm::Value *base = nullptr; // null when the split failed
  int64_t offset = 0;
};

// Splits P into a base pointer and a constant slot offset, building the
// base GEPs it needs through the state's getOrCreateGEP. Fails (null base)
// when a constant byte offset is not a multiple of 4.
SlotOffsetSplit splitConstantGEPOffset(MemOptState &State, llvm::Value *P);

} // namespace pxc
