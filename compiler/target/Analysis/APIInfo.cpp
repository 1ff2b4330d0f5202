//===- APIInfo.cpp - Entry points and work-group facts of a module --------===//
#include "target/Analysis/APIInfo.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/SpvDecorations.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>

using namespace llvm;

namespace pxc {

static void collectOpenCLFacts(APIInfo &Info, Module &M) {
  Info.stage = Stage_GLCompute;
  for (GlobalVariable &G : M.globals())
    if (getPointerAddressSpace(G.getType()) == 1) {
      // The size is read before the insertion, so ordinals count from 0. Globals in other address
      // spaces use up no number: spaces 1, 3, 1 give 0, none, 1.
      unsigned Ordinal = static_cast<unsigned>(Info.globalOrdinals.size());
      Info.globalOrdinals.insert({&G, Ordinal});
    }
  if (const NamedMDNode *Enqueued = M.getNamedMetadata(md::EnqueuedKernels))
    for (const MDNode *Entry : Enqueued->operands())
      if (Function *F = getFunctionOperand(Entry, 0))
        Info.enqueuedKernels.insert(F);

  // Kernels are gathered and sorted first because the set keeps insertion order, and
  // findEntryPointCalling answers with the first match in it.
  SmallVector<Function *, 16> Kernels;
  for (Function &F : M)
    if (F.getCallingConv() == CallingConv::SPIR_KERNEL)
      Kernels.push_back(&F);
  // Byte order, a prefix first; stable so unnamed kernels keep module order.
  llvm::stable_sort(
      Kernels, [](const Function *A, const Function *B) { return A->getName() < B->getName(); });
  Info.entryPoints.insert(Kernels.begin(), Kernels.end());

  for (Function *F : Info.entryPoints) {
    unsigned X, Y, Z;
    // A kernel without a required size gets no map entry, which the size queries report as zeros.
    if (getRequiredWorkGroupSize(API_OpenCL, F, X, Y, Z))
      Info.workGroupSizes[F] = {X, Y, Z};
  }
}

static void collectGraphicsFacts(APIInfo &Info, Module &M) {
  Info.stage = getModuleShaderStage(M);
  // The metadata node decides by its mere presence: the main function is looked up only when the
  // node is absent, not when its entries name no function.
  if (const NamedMDNode *Entries = M.getNamedMetadata(md::SpvEntryPoints)) {
    for (const MDNode *Entry : Entries->operands())
      if (Function *F = getFunctionOperand(Entry, 0))
        Info.entryPoints.insert(F);
  } else if (Function *Main = M.getFunction(GLSLMainName)) {
    Info.entryPoints.insert(Main);
  }
  // Reading the front of an empty set is invalid, so this return must stay ahead of it.
  if (Info.entryPoints.empty())
    return;
  // Only the first entry point has its size recorded here; for the others the size queries give
  // zeros.
  Function *First = Info.entryPoints.front();
  unsigned X, Y, Z;
  if (getRequiredWorkGroupSize(Info.kind, First, X, Y, Z))
    Info.workGroupSizes[First] = {X, Y, Z};
}

// The kind picks the collector, which fills the public fields directly. The kernels set is joined
// last because it needs both of the other sets complete.
APIInfo::APIInfo(Module &M) : module(&M), kind(getAPIKind(M)) {
  switch (kind) {
  case API_OpenCL:
    collectOpenCLFacts(*this, M);
    break;
  case API_GLSL:
  case API_Vulkan:
    collectGraphicsFacts(*this, M);
    break;
  case API_None:
    // Every road marks its module before the pipelines run.
    reportCompileError(M.getContext(), msg::NotImplementedForAPI);
    return;
  }
  kernels.insert(entryPoints.begin(), entryPoints.end());
  kernels.insert(enqueuedKernels.begin(), enqueuedKernels.end());
}

bool APIInfo::isEntryPoint(const Function *F) const {
  // The set is keyed by non-const pointers; the cast serves the lookup and nothing is modified
  // through it.
  return entryPoints.count(const_cast<Function *>(F));
}

bool APIInfo::isEnqueuedKernel(const Function *F) const {
  return enqueuedKernels.count(const_cast<Function *>(F));
}

void APIInfo::getWorkGroupSize(const Function *F, unsigned &X, unsigned &Y, unsigned &Z) const {
  auto It = workGroupSizes.find(F);
  if (It == workGroupSizes.end()) {
    X = Y = Z = 0;
    return;
  }
  X = It->second[0];
  Y = It->second[1];
  Z = It->second[2];
}

unsigned APIInfo::getWorkGroupInvocations(const Function *F) const {
  auto It = workGroupSizes.find(F);
  if (It == workGroupSizes.end())
    return 0;
  // Each factor is below 2^32, so each partial product is checked before
  // it could leave 64 bits.
  uint64_t Product = 1;
  // 65535x65537x1 gives 4294967295 and still fits, while 65536x65536x1 gives 2^32 and is refused.
  for (unsigned Factor : It->second) {
    Product *= Factor;
    if (Product > UINT32_MAX) {
      reportCompileError(F->getContext(), "Work-group size too large: " + F->getName() +
                                              " asks for " + Twine(It->second[0]) + "x" +
                                              Twine(It->second[1]) + "x" + Twine(It->second[2]) +
                                              " work-items.");
      return 0;
    }
  }
  return static_cast<unsigned>(Product);
}

// An instruction that is null, or not yet placed in a block and function, belongs to no entry
// point and gives null.
Function *APIInfo::findEntryPointCalling(const Instruction *I,
                                         const CallGraphInfo &CallGraph) const {
  const BasicBlock *BB = I ? I->getParent() : nullptr;
  const Function *G = BB ? BB->getParent() : nullptr;
  if (!G)
    return nullptr;
  // Order outranks identity: if entry A comes before entry B and calls it, an instruction inside B
  // yields A.
  for (Function *E : entryPoints)
    if (E == G || callGraphReaches(CallGraph, G, E))
      return E;
  return nullptr;
}

// A cache miss walks all globals and files each number it meets, so later queries for other
// numbers are answered without a walk. A number that no global has is not filed and costs a full
// walk each time.
GlobalVariable *APIInfo::findGlobalByDecoration(const Function *F, unsigned N) const {
  // Entries are filed without a function: the walk below covers every
  // global of the module whatever F is.
  auto Cached = decorationCache.find({nullptr, N});
  if (Cached != decorationCache.end())
    return Cached->second;
  GlobalVariable *Found = nullptr;
  for (GlobalVariable &G : module->globals()) {
    const NamedMDNode *Node = getSpvDecorationNode(&G);
    const MDNode *Tuple = Node && Node->getNumOperands() ? Node->getOperand(0) : nullptr;
    MDString *Number = getStringOperand(Tuple, 0);
    unsigned V = 0;
    // Zero is treated as no number, so a query for 0 always gives null.
    if (!Number || !parseDecimalU32(Number->getString(), V) || V == 0)
      continue;
    // Assignment lets a later global replace an earlier one with the same number, which keeps the
    // cache in step with Found, where the last one wins too.
    decorationCache[{nullptr, V}] = &G;
    if (V == N)
      Found = &G;
  }
  return Found;
}

static void printFunctionList(raw_ostream &OS, StringRef Title,
                              const SetVector<Function *> &Functions) {
  OS << "  " << Title << ':';
  for (const Function *F : Functions)
    OS << " @" << F->getName();
  OS << '\n';
}

// Output order follows the insertion order of the sets and maps, so it does not depend on pointer
// values.
void APIInfo::print(raw_ostream &OS) const {
  OS << "APIInfo for module '" << module->getModuleIdentifier() << "'\n";
  OS << "  API kind: " << unsigned(kind) << " (" << apiKindToName(kind) << ")\n";
  OS << "  shader stage: " << unsigned(stage) << " (" << shaderStageToName(stage) << ")\n";
  printFunctionList(OS, "entry points", entryPoints);
  printFunctionList(OS, "enqueued kernels", enqueuedKernels);
  printFunctionList(OS, "kernels", kernels);
  for (const Function *F : kernels) {
    auto It = workGroupSizes.find(F);
    if (It == workGroupSizes.end())
      continue;
    // The invocation count comes from the checked product, so printing a size that is too large
    // also reports the compile error and shows 0.
    OS << "  work-group size of @" << F->getName() << ": " << It->second[0] << ' ' << It->second[1]
       << ' ' << It->second[2] << " (" << getWorkGroupInvocations(F) << " invocations)\n";
  }
  for (const auto &[G, Ordinal] : globalOrdinals)
    OS << "  global ordinal of @" << G->getName() << ": " << Ordinal << '\n';
}

PreservedAnalyses APIInfoPrinterPass::run(Module &M, ModuleAnalysisManager &AM) {
  // Takes the cached result if there is one and computes it otherwise.
  AM.getResult<APIInfoAnalysis>(M).print(OS);
  return PreservedAnalyses::all();
}

// The pass is identified by the address of this variable; its value does not matter.
char APIInfoWrapperPass::ID = 0;

APIInfoWrapperPass::APIInfoWrapperPass() : ModulePass(ID) {}
APIInfoWrapperPass::~APIInfoWrapperPass() = default;

// Each run replaces the previous result, so pointers taken from getInfo before it are no longer
// valid. False tells the pass manager that the module was not changed.
bool APIInfoWrapperPass::runOnModule(Module &M) {
  Info = std::make_unique<APIInfo>(M);
  return false;
}

void APIInfoWrapperPass::getAnalysisUsage(AnalysisUsage &AU) const { AU.setPreservesAll(); }

// As with ID above, the address is what identifies the analysis to the new pass manager.
AnalysisKey APIInfoAnalysis::Key;

// The result keeps a pointer to M, so it must not outlive the module.
APIInfoAnalysis::Result APIInfoAnalysis::run(Module &M, ModuleAnalysisManager &) {
  return APIInfo(M);
}

} // namespace pxc

using pxc::APIInfoWrapperPass;
// The macro pastes the class name into a function name, so it needs the unqualified name that the
// using declaration provides. The last two arguments say that the pass looks at more than the
// control-flow graph and that it is an analysis.
INITIALIZE_PASS(APIInfoWrapperPass, "APIInfo", "API Info Pass", false, true)
