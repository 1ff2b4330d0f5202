//===- MetadataUtils.cpp - Reading and copying metadata -------------------===//
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

#include <cstdint>

using namespace llvm;

namespace pxc {

// Copies attachments between instructions and reads metadata tuples in layers. getOperandOrNull
// absorbs a null node or an index out of range, the typed getters add a check of the operand's
// kind, and findMetadataEntry is built on those getters, so a malformed entry is passed over.
// dropFirstMDOperand reads its node directly and needs a non-null one. The decimal parsers work on
// text alone.
static bool mayCarryTBAA(const Instruction *I) {
  return isa<LoadInst>(I) || isa<StoreInst>(I) || isa<AtomicCmpXchgInst>(I) ||
         isa<AtomicRMWInst>(I) || isa<CallInst>(I) || isa<VAArgInst>(I);
}

void copyInstructionMetadata(const Instruction *From, Instruction *To,
                             ArrayRef<Instruction *> Further) {
  if (!From->hasMetadata())
    return;
  SmallVector<std::pair<unsigned, MDNode *>, 8> Attachments;
  From->getAllMetadata(Attachments);
  auto CopyTo = [&](Instruction *Dest) {
    // A null destination is skipped, To included.
    if (!Dest)
      return;
    for (auto &[Kind, Node] : Attachments) {
      if (Kind == LLVMContext::MD_tbaa && !mayCarryTBAA(Dest))
        continue;
      // Replaces an attachment of the same kind already on Dest; its other kinds stay.
      Dest->setMetadata(Kind, Node);
    }
  };
  CopyTo(To);
  for (Instruction *Dest : Further)
    CopyTo(Dest);
}

MDTuple *dropFirstMDOperand(const MDNode *Node) {
  SmallVector<Metadata *, 8> Rest;
  for (unsigned I = 1, E = Node->getNumOperands(); I < E; ++I)
    Rest.push_back(Node->getOperand(I).get());
  return MDTuple::get(Node->getContext(), Rest);
}

const Metadata *getOperandOrNull(const MDNode *Node, unsigned I) {
  if (!Node || I >= Node->getNumOperands())
    return nullptr;
  // The operand itself can be null in a valid node, hence the null-tolerant casts in the callers.
  return Node->getOperand(I).get();
}

MDString *getStringOperand(const MDNode *Node, unsigned I) {
  return dyn_cast_or_null<MDString>(const_cast<Metadata *>(getOperandOrNull(Node, I)));
}

MDNode *getNodeOperand(const MDNode *Node, unsigned I) {
  return dyn_cast_or_null<MDNode>(const_cast<Metadata *>(getOperandOrNull(Node, I)));
}

Function *getFunctionOperand(const MDNode *Node, unsigned I) {
  auto *VM = dyn_cast_or_null<ValueAsMetadata>(const_cast<Metadata *>(getOperandOrNull(Node, I)));
  // Stripping casts finds a function that is referenced through a pointer cast expression.
  return VM ? dyn_cast<Function>(VM->getValue()->stripPointerCasts()) : nullptr;
}

MDNode *findMetadataEntry(const MDNode *Tuple, StringRef Name) {
  if (!Tuple)
    return nullptr;
  for (unsigned I = 1, E = Tuple->getNumOperands(); I < E; ++I) {
    MDNode *Entry = getNodeOperand(Tuple, I);
    // Entry is null when the operand is no tuple; getStringOperand then gives null and the search
    // goes on.
    if (MDString *Key = getStringOperand(Entry, 0); Key && Key->getString() == Name)
      return Entry;
  }
  return nullptr;
}

bool parseDecimalU32(StringRef Text, unsigned &Value) {
  // 64 bits wide, so 4294967296 parses and is then refused by the range check instead of being cut
  // to 0.
  uint64_t Parsed = 0;
  // getAsInteger with an explicit radix takes digits only: no sign, no
  // prefix, no trailing characters.
  if (Text.empty() || Text.getAsInteger(10, Parsed) || Parsed > UINT32_MAX)
    return false;
  Value = static_cast<unsigned>(Parsed);
  return true;
}

unsigned parseDecimalU32OrZero(StringRef Text) {
  unsigned Value = 0;
  return parseDecimalU32(Text, Value) ? Value : 0;
}

} // namespace pxc
