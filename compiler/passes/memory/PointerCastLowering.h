//===- PointerCastLowering.h - State of one run of the pointer-cast lowering ===//
//
// Follows each candidate object (global, pointer argument, alloca) through
// its element pointers, casts, phis and selects, keeping for every pointer
// its offset from the object in bytes and, where it falls on a register
// boundary, in registers; rewrites the reinterpreted loads, stores,
// buffer-index calls and calls it reaches. Replaced instructions stay in
// place until finish(), so offsets looked up for them stay valid.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueHandle.h"

#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace llvm {
class CallBase;
class DataLayout;
class Function;
class Instruction;
class IntegerType;
class Module;
class PHINode;
class SelectInst;
class StoreInst;
class Type;
class Use;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;

// A pointer's offset from its object: in bytes, and in registers when it
// falls on a register boundary (else null).
struct PointerOffsets {
  llvm::Value *bytes = nullptr;
  llvm::Value *regs = nullptr;
};

class PointerCastLowering {
public:
  PointerCastLowering(llvm::Module &M, ModuleMemoryInfo &Memory, APIKind Kind);

  // Enters V at offset 0 and queues its uses that reach a reinterpreting
  // access.
  void trackPointer(llvm::Value *V);
  // Rewrites everything the queued uses reach.
  void processWorklist();
  // Erases what the rewrites replaced.
  void finish();
  bool trackedAny() const { return Tracked; }

private:
  // What an access of one type at one pointer needs.
  struct Access {
    llvm::Value *base = nullptr;
    bool mixedBase = false;
    unsigned width = 0; // w, of the base
    llvm::IntegerType *registerInt = nullptr;
    llvm::Type *element = nullptr; // the access's register element type
    uint64_t elementSize = 0, size = 0;
    llvm::Value *offset = nullptr;
    bool inBytes = false;
    llvm::Value *byteOffset = nullptr;
    bool dynamic = false;
    unsigned position = 0;
  };
  struct MergeState {
    llvm::Instruction *bytes = nullptr;
    llvm::Instruction *regs = nullptr;
    bool regsDropped = false;
    bool reinterpreted = false;
    unsigned visits = 0;
  };

  void rewriteUse(llvm::Use &U, bool Reinterpreted);
  void followUses(llvm::Value *V, bool Reinterpreted);
  void followLoadedPointer(llvm::Value *Loaded, llvm::Value *Pointer, bool Reinterpreted);
  void rewriteGEP(llvm::Use &U, bool Reinterpreted);
  void rewritePhi(llvm::Use &U, bool Reinterpreted);
  void rewriteSelect(llvm::Use &U, bool Reinterpreted);
  void rewriteCall(llvm::Use &U);
  void rewriteStore(llvm::StoreInst &Store);
  // The new value of a load or of a buffer-index call whose operand
  // PointerIndex is the pointer; the access itself when it stays.
  llvm::Value *rewriteLoad(llvm::Instruction &I, unsigned PointerIndex);

  bool planAccess(llvm::Value *Pointer, llvm::Type *Ty, Access &A);
  llvm::Type *registersType(const Access &A, unsigned Count) const;
  llvm::Value *produceValue(llvm::SmallVectorImpl<llvm::Value *> &Elements, const Access &A,
                            llvm::Type *Ty, llvm::Instruction *InsertPt);
  void storeNarrow(llvm::StoreInst &Store, const Access &A, llvm::Value *Address);
  void storeRegisters(llvm::StoreInst &Store, const Access &A, llvm::Value *Address);
  void eraseCreated(llvm::Value *V, llvm::Value *Keep);
  void forgetIfDead(llvm::Value *V) { MaybeDead.emplace_back(V); }

  llvm::Module &M;
  const llvm::DataLayout &DL;
  ModuleMemoryInfo &Memory;
  APIKind Kind;
  TypeSizeInfo Sizes;
  RecursiveValueEraser Eraser;

  llvm::DenseSet<const llvm::Use *> Processed;
  std::unordered_map<const llvm::Value *, PointerOffsets> Offsets;
  llvm::DenseMap<const llvm::Instruction *, MergeState> Merges;
  std::map<std::tuple<llvm::Function *, unsigned, llvm::Type *>, llvm::Function *> Clones;
  llvm::SmallVector<llvm::Use *, 32> Worklist;
  llvm::SmallVector<std::pair<llvm::Use *, bool>, 32> Pending;
  // Pointers and offset merges that may be left without users.
  llvm::SmallVector<llvm::WeakVH, 32> MaybeDead;
  bool Tracked = false;
};

} // namespace pxc
