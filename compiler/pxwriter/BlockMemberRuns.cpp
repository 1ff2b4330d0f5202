//===- BlockMemberRuns.cpp - Members of nameless blocks in one run --------===//
#include "pxwriter/BlockMemberRuns.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

BlockMemberRuns::BlockMemberRuns(const Module &M) {
  const NamedMDNode *List = M.getNamedMetadata("GLSL.BlockMemberWords");
  for (unsigned I = 0; List && I < List->getNumOperands(); ++I) {
    const MDNode *Node = List->getOperand(I);
    if (!Node || Node->getNumOperands() != 4)
      continue;
    // The operand turns null once the variable it named is deleted, hence the cast that accepts
    // null.
    auto *Member = dyn_cast_or_null<ConstantAsMetadata>(Node->getOperand(0).get());
    auto *G = Member ? dyn_cast<GlobalVariable>(Member->getValue()) : nullptr;
    const MDString *Key = getStringOperand(Node, 1);
    const MDString *At = getStringOperand(Node, 2);
    const MDString *Span = getStringOperand(Node, 3);
    // Skipped before try_emplace, so a node of the wrong shape does not use up the variable's one
    // entry.
    if (!G || !Key || !At || !Span)
      continue;
    // A variable's first entry is its entry.
    auto [It, Added] = entries.try_emplace(G);
    if (!Added)
      continue;
    // The entry stays empty unless both numbers parse and the word lies inside the block: word 3
    // of 4 is kept, word 4 of 4 is not. The key is not copied, so the table must not outlive the
    // module's LLVMContext.
    unsigned W = 0, N = 0;
    if (parseDecimalU32(At->getString(), W) && parseDecimalU32(Span->getString(), N) && W < N)
      It->second = Entry{Key->getString(), W, N};
  }
}

const BlockMemberRuns::Entry *BlockMemberRuns::find(const GlobalVariable &G) const {
  auto It = entries.find(&G);
  return It != entries.end() && It->second ? &*It->second : nullptr;
}

} // namespace pxc
