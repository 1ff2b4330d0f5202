/*
 * Moves the reads of qualifying pointer arguments of kernels and coefficient update tasks onto a
 * constant-memory cast of the argument. run first sorts the candidates by whether they may alias
 * another pointer argument, then chooses, and changes the function last, so that the alias queries
 * and load checks see it unmodified. Candidates with no alias are judged one by one, while those
 * with an alias share a single verdict. promote does the rewrite through collectAndEraseValues and
 * keeps the module's memory information in step with what is erased.
 */
#include "passes/memory/PromoteReadOnlyArgsPass.h"

#include "llvmcompat/TypedPointers.h"
#include "passes/memory/FunctionMemoryInfo.h"
#include "passes/memory/PointerUseReplacement.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Unused arguments are left out, as there is nothing to move. A global pointer must be read-only
// and not an opaque type; a private one qualifies when passed by value.
bool isPromotionCandidate(Argument &A, APIKind Kind, ModuleMemoryInfo &Memory) {
  auto *Ptr = dyn_cast<PointerType>(A.getType());
  if (A.use_empty() || !Ptr)
    return false;
  if (Ptr->getAddressSpace() == addrspace::Global)
    return !isOpaqueCLTypePointer(Kind, &A) && Memory.isReadOnlyPointer(&A);
  return Ptr->getAddressSpace() == addrspace::Private && A.hasByValAttr();
}

bool isOnlyLoaded(Argument &A) {
  SmallPtrSet<PHINode *, 8> Visited;
  return isOnlyLoadedThrough(&A, Visited);
}

struct AliasFacts {
  bool aliasesAny = false;
  // May alias an argument that something writes through.
  bool aliasesWritten = false;
};

AliasFacts queryAliases(Argument &A, Function &F, AAResults &AA, ModuleMemoryInfo &Memory) {
  AliasFacts Facts;
  for (Argument &Other : F.args()) {
    if (&Other == &A || !Other.getType()->isPointerTy())
      continue;
    // The locations have no known size and may extend either way from the pointer, so the query
    // covers whole buffers. Anything short of a proven NoAlias counts as an alias. Other pointer
    // arguments count even if they are no candidates themselves.
    if (AA.alias(MemoryLocation::getBeforeOrAfter(&A), MemoryLocation::getBeforeOrAfter(&Other)) ==
        AliasResult::NoAlias)
      continue;
    Facts.aliasesAny = true;
    if (!Memory.isReadOnlyPointer(&Other))
      Facts.aliasesWritten = true;
  }
  return Facts;
}

void promote(Argument &A, Function &F, ModuleMemoryInfo &Memory) {
  Type *Constant = PointerType::get(getPointerElementType(A.getType()), addrspace::Constant);
  // The cast is made on a stand-in first so that moving A's users does not
  // move the cast itself.
  auto *Cast = new AddrSpaceCastInst(UndefValue::get(A.getType()), Constant, "spillToConstant",
                                     &*F.getEntryBlock().getFirstInsertionPt());
  collectAndEraseValues(&A, Cast, [&Memory](Value *V) { forgetErasedPointer(Memory, V); });
  // The argument is connected after its users have moved, which leaves the cast as the way to it.
  Cast->setOperand(0, &A);
  F.addParamAttr(A.getArgNo(), Attribute::NoAlias);
}

} // namespace

PreservedAnalyses PromoteReadOnlyArgsPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  FunctionMemoryInfo Facts(F, AM);
  if (!Facts.api())
    return PreservedAnalyses::all();
  const APIInfo &Info = *Facts.api();
  ModuleMemoryInfo &Memory = *Facts.memory();
  if (!Info.isEntryPoint(&F) && !Info.isEnqueuedKernel(&F) && !isCoefficientUpdateTask(&F))
    return PreservedAnalyses::all();

  AAResults &AA = AM.getResult<AAManager>(F);
  SmallVector<Argument *, 8> Aliasing, Alone;
  bool AliasingPass = true;
  for (Argument &A : F.args()) {
    if (!isPromotionCandidate(A, Info.getKind(), Memory))
      continue;
    AliasFacts Aliases = queryAliases(A, F, AA, Memory);
    if (!Aliases.aliasesAny) {
      Alone.push_back(&A);
      continue;
    }
    Aliasing.push_back(&A);
    // One flag covers all aliasing candidates, not each group. If a and b overlap and are only
    // loaded, but c overlaps a written d, c clears the flag and a and b keep their space too.
    AliasingPass &= !Aliases.aliasesWritten && isOnlyLoaded(A);
  }

  SmallSetVector<Argument *, 16> Promoted;
  // Arguments that may alias each other move together or not at all.
  if (AliasingPass)
    Promoted.insert(Aliasing.begin(), Aliasing.end());
  for (Argument *A : Alone)
    if (isOnlyLoaded(*A))
      Promoted.insert(A);
  for (Argument *A : Promoted)
    promote(*A, F, Memory);

  if (Promoted.empty())
    return PreservedAnalyses::all();
  // Instructions were added, replaced and erased, but no block or branch changed.
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
