#include "target/Analysis/MemOptState.h"

#include "target/Analysis/PointerUtils.h"

#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

Value *MemOptState::getOrCreateGEP(GetElementPtrInst *G, ArrayRef<Value *> Indices) {
  Value *Base = G->getPointerOperand();
  Type *SourceType = G->getSourceElementType();
  auto &Made = MadeGEPs[Base];
  for (GetElementPtrInst *Old : Made) {
    if (Old->getSourceElementType() != SourceType || Old->getNumIndices() != Indices.size() ||
        !std::equal(Indices.begin(), Indices.end(), Old->idx_begin()))
      continue;
    if (ensureDominates(Old, G, DT))
      return Old;
  }
  auto *New = GetElementPtrInst::Create(SourceType, Base, Indices, G->getName() + ".base", G);
  Made.push_back(New);
  return New;
}

} // namespace pxc
