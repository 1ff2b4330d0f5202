//===- FunctionCloning.cpp - Copies of functions and remapped operands ----===//
#include "target/Utils/FunctionCloning.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;

namespace pxc {
namespace {

// Whether copying F needs more than new values for its own arguments, blocks
// and instructions: debug information (subprograms are copied, locations
// remapped), block addresses, metadata that wraps local values, and the
// function's extra operands. LLVM's cloner copies those.
bool needsLLVMCloner(const Function &F) {
  if (F.isDeclaration() || F.getSubprogram() || F.hasPersonalityFn() || F.hasPrefixData() ||
      F.hasPrologueData())
    return true;
  for (const BasicBlock &BB : F) {
    if (BB.hasAddressTaken())
      return true;
    for (const Instruction &I : BB) {
      if (I.getDebugLoc() || isa<DbgInfoIntrinsic>(I))
        return true;
      for (const Use &Op : I.operands())
        if (const auto *MV = dyn_cast<MetadataAsValue>(Op.get()))
          if (isa<LocalAsMetadata>(MV->getMetadata()) || isa<DIArgList>(MV->getMetadata()))
            return true;
    }
  }
  return false;
}

// The copy LLVM's CloneFunction makes of a function that needsLLVMCloner
// declines, without its value map of tracking handles and a mapper per
// instruction: the same names, attributes, metadata, instructions and use
// lists. The mapper sets an unmapped operand to itself again; the copy's uses
// are the newest of each value either way, in the same order, so that is
// left out.
Function *copyPlainFunction(Function &F) {
  Function *Copy = Function::Create(F.getFunctionType(), F.getLinkage(), F.getAddressSpace(),
                                    F.getName(), F.getParent());
  unsigned Size = F.arg_size();
  for (const BasicBlock &BB : F)
    Size += 1 + unsigned(BB.size());
  DenseMap<const Value *, Value *> Map;
  Map.reserve(Size);
  for (unsigned A = 0; A < F.arg_size(); ++A) {
    Argument *Old = F.getArg(A), *New = Copy->getArg(A);
    New->setName(Old->getName());
    Map[Old] = New;
  }
  // The whole attribute list too: every argument is kept.
  Copy->copyAttributesFrom(&F);

  for (const BasicBlock &BB : F) {
    BasicBlock *NewBB = BasicBlock::Create(BB.getContext(), "", Copy);
    if (BB.hasName())
      NewBB->setName(BB.getName());
    for (const Instruction &I : BB) {
      Instruction *NewI = I.clone();
      if (I.hasName())
        NewI->setName(I.getName());
      NewBB->getInstList().push_back(NewI);
      Map[&I] = NewI;
    }
    Map[&BB] = NewBB;
  }

  SmallVector<std::pair<unsigned, MDNode *>, 4> MDs;
  F.getAllMetadata(MDs);
  for (auto &[Kind, Node] : MDs)
    Copy->addMetadata(Kind, *Node);

  for (BasicBlock &BB : *Copy)
    for (Instruction &I : BB) {
      for (Use &Op : I.operands()) {
        auto It = Map.find(Op.get());
        if (It != Map.end())
          Op.set(It->second);
      }
      if (auto *Phi = dyn_cast<PHINode>(&I))
        for (unsigned In = 0, E = Phi->getNumIncomingValues(); In != E; ++In)
          Phi->setIncomingBlock(In, cast<BasicBlock>(Map.lookup(Phi->getIncomingBlock(In))));
    }
  return Copy;
}

} // namespace

Function *cloneFunctionWithSuffix(Function *F, StringRef Suffix) {
  Function *Clone;
  if (needsLLVMCloner(*F)) {
    ValueToValueMapTy Map;
    Clone = CloneFunction(F, Map);
  } else {
    Clone = copyPlainFunction(*F);
  }
  Clone->setName(F->getName() + Suffix);
  return Clone;
}

void remapOperands(Instruction *I, const ValueToValueMapTy &Map) {
  for (unsigned Op = 0, E = I->getNumOperands(); Op != E; ++Op) {
    auto It = Map.find(I->getOperand(Op));
    if (It != Map.end() && It->second)
      I->setOperand(Op, It->second);
  }
}

} // namespace pxc
