//===- WorkGroupSizeQueries.cpp - Queries bounded by the required size ----===//
#include "passes/feature/WorkGroupSizeQueries.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Local ids with no required size stay below this.
constexpr uint64_t DefaultLocalIdBound = 1024;

// The sizes the kernels reaching a call allow.
struct ReachingSize {
  // No required size is known: the default bounds hold.
  bool Unknown = false;
  // Every reaching kernel requires this size; constants may replace queries.
  bool Fixed = false;
  // The largest size of each dimension among the reaching kernels.
  WorkGroupSize Widest{{0, 0, 0}};

  uint64_t widestOfAll() const { return *std::max_element(Widest.begin(), Widest.end()); }
};

// For each function, the entry points that are it or reach it, in entry
// point order: one walk of the call graph per entry point instead of one
// per entry point and calling function. Looked up, never iterated.
using ReachingEntries = DenseMap<const Function *, SmallVector<Function *, 4>>;

ReachingEntries findReachingEntries(const APIInfo &Info, const CallGraphInfo &CallGraph) {
  ReachingEntries Reaching;
  for (Function *Entry : Info.entryPoints) {
    Reaching[Entry].push_back(Entry);
    for (Function *Reached : CallGraph.getReachableFunctions(Entry))
      if (Reached != Entry)
        Reaching[Reached].push_back(Entry);
  }
  return Reaching;
}

ReachingSize findReachingSize(const Function *Caller, const APIInfo &Info,
                              const ReachingEntries &Reaching) {
  ReachingSize R;
  bool First = true;
  WorkGroupSize FirstSize{};
  auto Entries = Reaching.find(Caller);
  for (Function *Entry : Entries == Reaching.end() ? ArrayRef<Function *>() : Entries->second) {
    WorkGroupSize Size{};
    Info.getWorkGroupSize(Entry, Size[0], Size[1], Size[2]);
    if (Size[0] == 0) {
      R.Unknown = true;
      return R;
    }
    for (unsigned D = 0; D < 3; ++D)
      R.Widest[D] = std::max(R.Widest[D], Size[D]);
    if (First)
      FirstSize = Size;
    R.Fixed = First || (R.Fixed && Size == FirstSize);
    First = false;
  }
  R.Unknown = First;
  return R;
}

SmallVector<CallInst *, 8> directCalls(Function &F) {
  SmallVector<CallInst *, 8> Calls;
  for (User *U : F.users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Call->getCalledOperand() == &F && Call->arg_size() >= 1)
        Calls.push_back(Call);
  return Calls;
}

void setRangeIfValid(CallInst *Call, uint64_t Low, uint64_t High) {
  if (Call->getType()->isIntegerTy() && Low < High)
    setRangeMetadata(Call, Low, High);
}

// A dimension out of 0..2 asks for what OpenCL defines there: local id 0,
// local size 1.
constexpr unsigned DimensionCount = 3;

} // namespace

void setRangeMetadata(Instruction *I, uint64_t Low, uint64_t High) {
  auto *T = cast<IntegerType>(I->getType());
  MDBuilder MDB(I->getContext());
  I->setMetadata(LLVMContext::MD_range,
                 MDB.createRange(APInt(T->getBitWidth(), Low), APInt(T->getBitWidth(), High)));
}

// Hands every direct call of the query named Name, with the sizes of the
// kernels that reach it, to Rewrite, then applies what it queued.
template <typename RewriteFn>
static bool rewriteQueryCalls(Module &M, const APIInfo &Info, const CallGraphInfo &CallGraph,
                              StringRef Name, RewriteFn Rewrite) {
  Function *Query = M.getFunction(Name);
  if (!Query || Query->use_empty())
    return false;
  const ReachingEntries Reaching = findReachingEntries(Info, CallGraph);
  ValueReplacer Replacements(/*EraseAll=*/true);
  for (CallInst *Call : directCalls(*Query))
    Rewrite(Call, findReachingSize(Call->getFunction(), Info, Reaching), Replacements);
  Replacements.apply();
  return true;
}

bool boundLocalIdQueries(Module &M, const APIInfo &Info, const CallGraphInfo &CallGraph,
                         StringRef Name) {
  return rewriteQueryCalls(
      M, Info, CallGraph, Name,
      [](CallInst *Call, const ReachingSize &Size, ValueReplacer &Replacements) {
        if (Size.Unknown)
          return setRangeIfValid(Call, 0, DefaultLocalIdBound);
        auto *Dimension = dyn_cast<ConstantInt>(Call->getArgOperand(0));
        if (!Dimension)
          return setRangeIfValid(Call, 0, Size.widestOfAll());
        uint64_t D = Dimension->getZExtValue();
        if (D >= DimensionCount || (Size.Fixed && Size.Widest[D] == 1))
          Replacements.add(Call, Constant::getNullValue(Call->getType()));
        else
          setRangeIfValid(Call, 0, Size.Widest[D]);
      });
}

// (X, Y, Z, 1) indexed by the dimension clamped to 3: no lane out of range,
// and 1 for the dimensions past the third.
static Value *readSizeTable(CallInst *Call, const WorkGroupSize &Sizes) {
  IRBuilder<> B(Call);
  Type *T = Call->getType();
  Constant *Table =
      ConstantVector::get({ConstantInt::get(T, Sizes[0]), ConstantInt::get(T, Sizes[1]),
                           ConstantInt::get(T, Sizes[2]), ConstantInt::get(T, 1)});
  Value *D = Call->getArgOperand(0);
  Value *Last = ConstantInt::get(D->getType(), DimensionCount);
  Value *Lane = B.CreateSelect(B.CreateICmpULT(D, Last), D, Last);
  return B.CreateExtractElement(Table, Lane, "GetLocalSize");
}

bool expandEnqueuedLocalSizeQueries(Module &M, const APIInfo &Info, const CallGraphInfo &CallGraph,
                                    StringRef Name) {
  return rewriteQueryCalls(
      M, Info, CallGraph, Name,
      [](CallInst *Call, const ReachingSize &Size, ValueReplacer &Replacements) {
        Type *T = Call->getType();
        auto *Dimension = dyn_cast<ConstantInt>(Call->getArgOperand(0));
        if (!Size.Unknown && Dimension && Dimension->getZExtValue() >= DimensionCount)
          return Replacements.add(Call, ConstantInt::get(T, 1));
        if (Size.Unknown || !Size.Fixed || !T->isIntegerTy()) {
          uint64_t Widest = Size.Unknown ? DefaultLocalIdBound
                            : Dimension  ? Size.Widest[Dimension->getZExtValue()]
                                         : Size.widestOfAll();
          return setRangeIfValid(Call, 1, Widest + 1);
        }
        if (Dimension)
          return Replacements.add(Call,
                                  ConstantInt::get(T, Size.Widest[Dimension->getZExtValue()]));
        Replacements.add(Call, readSizeTable(Call, Size.Widest));
      });
}

} // namespace pxc
