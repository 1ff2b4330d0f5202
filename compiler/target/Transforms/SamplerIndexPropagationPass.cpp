//===- SamplerIndexPropagationPass.cpp - "SamplerOffset" of sampling calls ===//
#include "target/Transforms/SamplerIndexPropagationPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <cstdint>

using namespace llvm;

namespace pxc {

static constexpr StringLiteral GetSamplerIndexName("VEM::GetSamplerIndex");
static constexpr StringLiteral SamplePrefix("VEM::Sample.");
static constexpr StringLiteral SamplerOffsetMDName("SamplerOffset");

namespace {
// The flat indices of one global's combined image-samplers.
struct SamplerRange {
  uint64_t base = 0;
  uint64_t count = 0;
};
} // namespace

// Combined image-samplers held by a global of type T: the product of its
// array dimensions.
static uint64_t countElements(Type *T) {
  uint64_t Count = 1;
  for (; auto *AT = dyn_cast<ArrayType>(T); T = AT->getElementType()) {
    Count *= AT->getNumElements();
    if (Count > UINT32_MAX) // no flat index of it would fit 32 bits anyway
      return UINT32_MAX;
  }
  return Count;
}

// The calls of F itself among its users; false when a user is anything else.
template <typename Fn> static bool forEachCallOf(Function &F, Fn &&Visit) {
  for (User *U : F.users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledOperand() != &F)
      return false;
    Visit(Call);
  }
  return true;
}

// The call inserted at index 2 of the aggregate V; null for any other shape.
static CallInst *getSamplerIndexCall(Value *V) {
  auto *Insert = dyn_cast<InsertValueInst>(V);
  if (!Insert || Insert->getNumIndices() != 1 || Insert->getIndices()[0] != 2)
    return nullptr;
  return dyn_cast<CallInst>(Insert->getInsertedValueOperand());
}

PreservedAnalyses SamplerIndexPropagationPass::run(Module &M, ModuleAnalysisManager &) {
  DenseMap<const Value *, SamplerRange> Ranges;
  uint64_t Next = 0;
  for (GlobalVariable &G : M.globals()) {
    if (G.use_empty() || getSamplerImageKind(G.getValueType()) != SIK_SamplerImagePair)
      continue;
    uint64_t Count = countElements(G.getValueType());
    Ranges[&G] = {Next, Count};
    Next += Count;
  }
  if (Ranges.empty())
    return PreservedAnalyses::all();

  DenseMap<const CallInst *, uint32_t> Indices;
  SetVector<CallInst *> SampleCalls;
  for (Function &F : M) {
    if (F.use_empty())
      continue;
    StringRef Name = demangleBuiltinName(F.getName());
    if (Name.startswith(GetSamplerIndexName)) {
      // Calls of anything but F, and other users, simply get no index.
      for (User *U : F.users()) {
        auto *Call = dyn_cast<CallInst>(U);
        if (!Call || Call->getCalledOperand() != &F || Call->arg_size() < 2)
          continue;
        auto *Element = dyn_cast<ConstantInt>(Call->getArgOperand(1));
        auto Range = Ranges.find(Call->getArgOperand(0)->stripPointerCasts());
        if (!Element || Range == Ranges.end())
          continue;
        // An index outside the global would name another global's sampler.
        if (Element->getValue().uge(Range->second.count))
          continue;
        uint64_t Flat = Range->second.base + Element->getZExtValue();
        if (Flat <= UINT32_MAX)
          Indices[Call] = static_cast<uint32_t>(Flat);
      }
    } else if (Name.startswith(SamplePrefix)) {
      if (!forEachCallOf(F, [&](CallInst *Call) { SampleCalls.insert(Call); }))
        return PreservedAnalyses::all();
    }
  }

  // All or nothing: the writer must not mix calls with and without offsets.
  if (SampleCalls.empty())
    return PreservedAnalyses::all();
  SmallVector<uint32_t, 16> Offsets;
  for (CallInst *Call : SampleCalls) {
    CallInst *IndexCall = Call->arg_size() ? getSamplerIndexCall(Call->getArgOperand(0)) : nullptr;
    auto It = IndexCall ? Indices.find(IndexCall) : Indices.end();
    if (It == Indices.end())
      return PreservedAnalyses::all();
    Offsets.push_back(It->second);
  }
  LLVMContext &Ctx = M.getContext();
  for (unsigned I = 0, E = SampleCalls.size(); I != E; ++I)
    SampleCalls[I]->setMetadata(SamplerOffsetMDName,
                                MDNode::get(Ctx, MDString::get(Ctx, std::to_string(Offsets[I]))));
  return PreservedAnalyses::all();
}

} // namespace pxc
