//===- MarkupUsedIdsPass.cpp - Which work-item queries a kernel reaches ---===//
#include "passes/feature/MarkupUsedIdsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <array>

using namespace llvm;

namespace pxc {
namespace {

// NamePrefix is compared with the mangled function name, and Mark is the metadata kind set on the
// kernel. Two rows may share a mark, as both local size queries do.
struct QueryKind {
  const char *NamePrefix;
  const char *Mark;
};

// Tested in this order; a function takes the first kind it matches.
constexpr std::array<QueryKind, 9> QueryKinds = {{
    {"_Z12get_local_id", "uses_local_id"},
    {"_Z13get_global_id", "uses_global_id"},
    {"_Z12get_group_id", "uses_work_id"},
    {"_Z14get_local_size", "uses_local_size"},
    {"_Z23get_enqueued_local_size", "uses_local_size"},
    {"_Z15get_global_size", "uses_global_size"},
    {"_Z17get_global_offset", "uses_global_offset"},
    {"_Z12get_work_dim", "uses_work_dim"},
    {"_Z20get_global_linear_idv", "uses_linear_id"},
}};
constexpr const char *SubgroupMark = "uses_subgroup_functions";

struct QueryFunctions {
  // Per kind, the last matching function in module order.
  std::array<Function *, QueryKinds.size()> ByKind{};
  // Every matching declaration is kept here, unlike the single function held per kind.
  SmallVector<Function *, 8> Subgroup;
};

QueryFunctions classifyFunctions(Module &M) {
  QueryFunctions Found;
  for (Function &F : M) {
    StringRef Name = F.getName();
    // The digits in a prefix are the length of the whole name, so "_Z12get_local_id" matches
    // "_Z12get_local_idj" but not a longer name such as "_Z19get_local_linear_id".
    auto Kind =
        find_if(QueryKinds, [&](const QueryKind &K) { return Name.startswith(K.NamePrefix); });
    // A kind may match a defined function too, whereas the subgroup test accepts declarations
    // only.
    if (Kind != QueryKinds.end())
      Found.ByKind[Kind - QueryKinds.begin()] = &F;
    else if (F.isDeclaration() && Name.contains("sub_group"))
      Found.Subgroup.push_back(&F);
  }
  return Found;
}

} // namespace

bool markupUsedIds(Module &M, const APIInfo &API, const CallGraphInfo &CallGraph) {
  QueryFunctions Found = classifyFunctions(M);
  LLVMContext &Ctx = M.getContext();
  MDNode *Set = nullptr;
  auto mark = [&](Function *Kernel, StringRef Mark) {
    // One node holding i32 1 is built at the first mark and shared by all later ones; a null Set
    // therefore means that nothing was marked.
    if (!Set)
      Set = MDNode::get(Ctx, ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), 1)));
    // Setting the same kind again replaces the node, so a kernel reaching several functions with
    // one mark still carries it once.
    Kernel->setMetadata(Mark, Set);
  };
  for (Function *Kernel : API.entryPoints) {
    for (size_t K = 0; K != QueryKinds.size(); ++K)
      if (Function *Q = Found.ByKind[K]; Q && callGraphReaches(CallGraph, Q, Kernel))
        mark(Kernel, QueryKinds[K].Mark);
    for (Function *Q : Found.Subgroup)
      if (callGraphReaches(CallGraph, Q, Kernel))
        mark(Kernel, SubgroupMark);
  }
  // This is also true when the kernels already carried the same marks.
  return Set != nullptr;
}

PreservedAnalyses MarkupUsedIdsPass::run(Module &M, ModuleAnalysisManager &AM) {
  bool Changed =
      markupUsedIds(M, AM.getResult<APIInfoAnalysis>(M), AM.getResult<CallGraphInfoAnalysis>(M));
  return preservedCFGAPIInfoAndCallGraphUnlessChanged(Changed);
}

} // namespace pxc
