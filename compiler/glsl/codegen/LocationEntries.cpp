//===- LocationEntries.cpp - Location entries given to unlocated variables ===//
#include "glsl/codegen/LocationEntries.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {
constexpr const char *LocationLayoutCode = "7";
} // namespace

void addLocationEntry(NamedMDNode *Node, uint32_t Location) {
  if (!Node || !Node->getNumOperands())
    return;
  MDNode *Operand = Node->getOperand(0);
  if (Operand->getNumOperands() < 3)
    return;
  LLVMContext &C = Node->getParent()->getContext();
  SmallVector<Metadata *, 8> Entries;
  if (auto *Old = dyn_cast_or_null<MDNode>(Operand->getOperand(2).get()))
    Entries.append(Old->op_begin(), Old->op_end());
  Metadata *Entry[] = {MDString::get(C, LocationLayoutCode),
                       MDString::get(C, std::to_string(Location)), MDString::get(C, "1")};
  Entries.push_back(MDTuple::get(C, Entry));
  Metadata *Operands[] = {Operand->getOperand(0).get(), Operand->getOperand(1).get(),
                          MDTuple::get(C, Entries)};
  Node->setOperand(0, MDTuple::get(C, Operands));
}

} // namespace pxc
