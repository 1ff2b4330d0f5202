#include "passes/memory/KLDGlobalMergePass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Whether some use of V does more than hand V (or the same address under
// another pointer type) to printf: tables only printed stay as they are.
// The memory facts' isUsedBeyondPrintf lets plain reads pass as well, which
// would keep every table out of the merge.
bool isUsedOutsidePrintf(const Value *V) {
  for (const User *U : V->users()) {
    if (const auto *Call = dyn_cast<CallBase>(U)) {
      const Function *Callee = Call->getCalledFunction();
      StringRef Name = Callee ? demangleBuiltinName(Callee->getName()) : StringRef();
      if (Name == "printf" || Name == "__rsDebug")
        continue;
      return true;
    }
    const auto *Op = dyn_cast<Operator>(U);
    bool SameAddress = Op && (Op->getOpcode() == Instruction::BitCast ||
                              Op->getOpcode() == Instruction::AddrSpaceCast ||
                              (isa<GEPOperator>(Op) && cast<GEPOperator>(Op)->hasAllZeroIndices()));
    if (!SameAddress || isUsedOutsidePrintf(U))
      return true;
  }
  return false;
}

bool isString(const Constant *Init) {
  auto *Data = dyn_cast<ConstantDataArray>(Init);
  return Data && Data->getElementType()->isIntegerTy(8);
}

// The alignment accesses of G may rely on: its own, else its type's.
Align alignmentOf(const GlobalVariable &G, const DataLayout &DL) {
  return G.getAlign().getValueOr(DL.getABITypeAlign(G.getValueType()));
}

bool isMergeCandidate(GlobalVariable &G, const DataLayout &DL) {
  if (G.getAddressSpace() != addrspace::Constant || !G.isConstant() || !G.hasInitializer() ||
      isString(G.getInitializer()) || !isUsedOutsidePrintf(&G))
    return false;
  // A member sits at an offset aligned for its type only; a table aligned
  // beyond that stays on its own.
  return alignmentOf(G, DL) <= DL.getABITypeAlign(G.getValueType());
}

// One merged global for Group, whose members take the uses of the tables.
void mergeGroup(Module &M, ArrayRef<GlobalVariable *> Group) {
  const DataLayout &DL = M.getDataLayout();
  SmallVector<Type *, 8> Types;
  SmallVector<Constant *, 8> Inits;
  Align Alignment(1);
  for (GlobalVariable *G : Group) {
    Inits.push_back(G->getInitializer());
    Types.push_back(G->getInitializer()->getType());
    Alignment = std::max(Alignment, alignmentOf(*G, DL));
  }
  StructType *Layout = StructType::create(M.getContext());
  Layout->setBody(Types, /*isPacked=*/false);
  auto *Merged = new GlobalVariable(M, Layout, /*isConstant=*/true, GlobalValue::InternalLinkage,
                                    ConstantStruct::get(Layout, Inits), "MergedGlobal", nullptr,
                                    GlobalValue::NotThreadLocal, addrspace::Constant,
                                    /*isExternallyInitialized=*/false);
  Merged->setAlignment(Alignment);
  Type *I32 = Type::getInt32Ty(M.getContext());
  for (unsigned I = 0; I < Group.size(); ++I) {
    Constant *Indices[] = {ConstantInt::get(I32, 0), ConstantInt::get(I32, I)};
    Group[I]->replaceAllUsesWith(ConstantExpr::getInBoundsGetElementPtr(Layout, Merged, Indices));
  }
}

} // namespace

PreservedAnalyses KLDGlobalMergePass::run(Module &M, ModuleAnalysisManager &) {
  const DataLayout &DL = M.getDataLayout();

  std::vector<GlobalVariable *> Candidates;
  for (GlobalVariable &G : M.globals())
    if (isMergeCandidate(G, DL))
      Candidates.push_back(&G);
  // Groups of one base scalar type, members in module order.
  std::stable_sort(Candidates.begin(), Candidates.end(), compareByBaseScalarType);

  bool Merged = false;
  for (size_t Begin = 0; Begin < Candidates.size();) {
    Type *Scalar = getBaseScalarType(Candidates[Begin]->getValueType());
    size_t End = Begin + 1;
    while (End < Candidates.size() && getBaseScalarType(Candidates[End]->getValueType()) == Scalar)
      ++End;
    if (End - Begin > 1) {
      mergeGroup(M, makeArrayRef(Candidates).slice(Begin, End - Begin));
      Merged = true;
    }
    Begin = End;
  }
  if (!Merged)
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
