//===- MemOptPass.h - Word loads and stores merged into bursts ------------===//
//
// The shader core reads and writes runs of consecutive 32-bit words in one
// access. Per basic block, this pass gathers the word loads that reach one
// base object with no write between them, and the word stores to global
// memory with no conflicting access between them, and turns each run of
// them at consecutive word offsets into one load or store of an array of
// words. Repeated loads of one word are folded on the way.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <vector>

namespace llvm {
class BasicBlock;
class Instruction;
class LoadInst;
class MemoryAccess;
class Value;
} // namespace llvm

namespace pxc {

class MemOptState;

class MemOptPass : public llvm::PassInfoMixin<MemOptPass> {
public:
  // One access of a group: the base object of its pointer, and the access.
  struct Access {
    llvm::Value *base;
    llvm::Instruction *inst;
  };
  // Accesses of one basic block, in program order.
  using AccessGroup = llvm::SmallVector<Access, 8>;
  using GroupList = std::vector<AccessGroup>;

  // A load seen in a block's scan, with the write it reads from.
  struct LoadAccess {
    llvm::Value *base;
    llvm::LoadInst *load;
    llvm::MemoryAccess *definingAccess;
  };
  struct BlockAccesses {
    // By base object, in the order the objects were first met.
    llvm::MapVector<llvm::Value *, llvm::SmallVector<LoadAccess, 8>> loads;
    GroupList storeGroups;
  };

  explicit MemOptPass(bool Enabled = true) : enabled(Enabled) {}
  static llvm::StringRef name() { return "MemOptPass"; }
  bool isEnabled() const { return enabled; }

  // Preserves the CFG analyses, the dominator tree and the loops when
  // something merged, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);

  // Fills Out with BB's load candidates and closed store groups. Asks
  // MemorySSA, which must still describe the function unchanged.
  static void collectBlockAccesses(MemOptState &State, llvm::BasicBlock &BB, BlockAccesses &Out);
  // Splits one block's loads by the write they read from and by address
  // space (1 and 5, 3, 2); appends one group to each list per split part.
  static void splitLoadGroups(BlockAccesses &Block, GroupList &Local, GroupList &Global,
                              GroupList &Constant);

  // Folds repeated loads, queues loads without uses, and makes burst loads
  // of each group's runs. Leaves the groups empty.
  static void mergeLoadBursts(MemOptState &State, GroupList &Groups);
  // Makes a burst store of each group's runs at the group's last store of
  // the run. Leaves the groups empty.
  static void mergeStoreBursts(MemOptState &State, GroupList &Groups);

private:
  bool enabled;
};

} // namespace pxc
