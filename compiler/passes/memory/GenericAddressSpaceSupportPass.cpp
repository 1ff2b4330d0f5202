/*
 * Redirects calls that pass generic-space pointers to variants of the callee that take the
 * pointers in their actual address spaces. Volatile pointer accesses through generic types are
 * made plain first; then the functions with generic parameters are visited, and each call whose
 * arguments trace back to objects in known spaces gets a variant. A variant obtains its body by
 * inlining the original, so the calls in that body become new calls for functions visited later to
 * resolve. The original stays for calls that do not resolve. One ModuleMemoryInfo supplies the
 * base objects throughout the run.
 */
#include "passes/memory/GenericAddressSpaceSupportPass.h"

#include "llvmcompat/TypedPointers.h"
#include "passes/memory/OptimiseGenericPointerCastsPass.h"
#include "passes/memory/RegisterAccess.h"
#include "passes/memory/StripCasts.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <functional>
#include <map>
#include <queue>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

using SpaceSignature = std::vector<unsigned>;

// Looks at the outermost type only; a vector of generic pointers or a pointer to a generic pointer
// does not count.
bool isGenericPointer(Type *T) {
  auto *Ptr = dyn_cast<PointerType>(T);
  return Ptr && Ptr->getAddressSpace() == addrspace::Generic;
}

// Whether the generic space occurs along T: T itself, what it points to,
// and so on while that is again a pointer.
bool reachesGenericSpace(Type *T) {
  while (auto *Ptr = dyn_cast<PointerType>(T)) {
    if (Ptr->getAddressSpace() == addrspace::Generic)
      return true;
    T = getPointerElementType(Ptr);
  }
  return false;
}

// Volatile pointer loads and stores through generic types are made plain.
bool dropGenericPointerVolatility(Function &F) {
  bool Changed = false;
  for (Instruction &I : instructions(F)) {
    if (auto *Load = dyn_cast<LoadInst>(&I)) {
      // Only accesses that move a pointer value qualify: a volatile load of an integer through a
      // generic pointer stays volatile.
      if (Load->isVolatile() && Load->getType()->isPointerTy() &&
          reachesGenericSpace(Load->getPointerOperandType())) {
        Load->setVolatile(false);
        Changed = true;
      }
    } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
      if (Store->isVolatile() && Store->getValueOperand()->getType()->isPointerTy() &&
          reachesGenericSpace(Store->getPointerOperandType())) {
        Store->setVolatile(false);
        Changed = true;
      }
    }
  }
  return Changed;
}

// A function without uses has no call to redirect, and a declaration has no body to inline into a
// variant.
bool needsVariants(Function &F, const APIInfo &Info) {
  if (F.use_empty() || F.isDeclaration() || Info.isEntryPoint(&F))
    return false;
  for (Argument &A : F.args())
    if (isGenericPointer(A.getType()))
      return true;
  return false;
}

// The defined functions in an order where a caller comes before the
// functions it calls (ties, and the members of a call cycle, in module
// order), so that calls made inside a caller's variants are resolved when
// their callee's turn comes.
std::vector<Function *> callersFirst(Module &M) {
  // A topological sort that counts the unplaced callers of each function. With module order C, B,
  // A, where A calls B and B calls C, the counts are 1, 1, 0 and the result is A, B, C.
  DenseMap<Function *, unsigned> Index;
  std::vector<Function *> Functions;
  for (Function &F : M)
    if (!F.isDeclaration()) {
      Index[&F] = Functions.size();
      Functions.push_back(&F);
    }
  std::vector<std::vector<unsigned>> Callees(Functions.size());
  std::vector<unsigned> Callers(Functions.size(), 0);
  for (unsigned I = 0; I < Functions.size(); ++I) {
    // Counts a caller once per callee however many call sites it has, to match the single
    // decrement when that caller is placed. Self-calls are skipped too, since a function waiting
    // for itself would never reach zero.
    SmallPtrSet<Function *, 8> Seen;
    for (Instruction &Inst : instructions(*Functions[I])) {
      auto *Call = dyn_cast<CallBase>(&Inst);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      auto It = Callee ? Index.find(Callee) : Index.end();
      if (It == Index.end() || Callee == Functions[I] || !Seen.insert(Callee).second)
        continue;
      Callees[I].push_back(It->second);
      ++Callers[It->second];
    }
  }
  // A min-heap of module indices, so among the functions that are ready the earliest in the module
  // comes out first.
  std::priority_queue<unsigned, std::vector<unsigned>, std::greater<unsigned>> Ready;
  for (unsigned I = 0; I < Functions.size(); ++I)
    if (!Callers[I])
      Ready.push(I);
  std::vector<bool> Placed(Functions.size(), false);
  std::vector<Function *> Order;
  // Only moves forward, because a placed function never becomes unplaced.
  unsigned NextUnplaced = 0;
  while (Order.size() < Functions.size()) {
    if (Ready.empty()) {
      // A call cycle: enter it at its first function in module order.
      while (Placed[NextUnplaced])
        ++NextUnplaced;
      Callers[NextUnplaced] = 0;
      Ready.push(NextUnplaced);
    }
    unsigned I = Ready.top();
    Ready.pop();
    if (Placed[I])
      continue;
    Placed[I] = true;
    Order.push_back(Functions[I]);
    for (unsigned Callee : Callees[I])
      if (!Placed[Callee] && Callers[Callee] && --Callers[Callee] == 0)
        Ready.push(Callee);
  }
  return Order;
}

class GenericCallResolver {
public:
  GenericCallResolver(Module &M, ModuleMemoryInfo &Memory) : M(M), Memory(Memory) {}

  // Redirects the resolvable calls of F to its variants; true on a change.
  bool resolveCalls(Function &F);

private:
  Function *makeVariant(Function &F, const SpaceSignature &Signature);

  Module &M;
  ModuleMemoryInfo &Memory;
};

// Calls that agree on the spaces share a variant: if two calls pass a pointer of space 1 and one
// passes space 3, two variants are made.
bool GenericCallResolver::resolveCalls(Function &F) {
  std::vector<bool> Unused;
  for (Argument &A : F.args())
    Unused.push_back(A.use_empty());

  // Taken as a snapshot because makeVariant adds a call of F and inlines it away, which changes
  // the user list. Uses of F as a mere argument are left out.
  SmallVector<CallInst *, 8> Calls;
  for (User *U : F.users())
    if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledOperand() == &F)
      Calls.push_back(Call);

  bool Changed = false;
  std::map<SpaceSignature, Function *> Variants;
  // The old calls are only queued here and go when apply runs after the loop. The callback lets
  // Memory drop what it holds on a pointer that is being erased.
  ValueReplacer Replacer(/*EraseAll=*/true, [this](Value *V) { forgetErasedPointer(Memory, V); });
  for (CallInst *Call : Calls) {
    SpaceSignature Signature;
    bool Resolvable = true;
    for (unsigned I = 0, E = Call->arg_size(); I < E; ++I) {
      Value *Arg = Call->getArgOperand(I);
      if (!isGenericPointer(Arg->getType()) || isa<UndefValue>(Arg))
        continue;
      if (Unused[I]) {
        // The parameter is never read; clang marks parameters noundef, so
        // a null pointer stands in rather than undef.
        if (!isa<ConstantPointerNull>(Arg)) {
          Call->setArgOperand(I, ConstantPointerNull::get(cast<PointerType>(Arg->getType())));
          Changed = true;
        }
        continue;
      }
      Value *Base = Memory.getBaseObject(Arg);
      if (!Base || Base->getType()->getPointerAddressSpace() == addrspace::Generic) {
        // The loop carries on after a failure so that later unused arguments still get their null
        // pointer.
        Resolvable = false;
        continue;
      }
      Signature.push_back(Base->getType()->getPointerAddressSpace());
    }
    if (!Resolvable || Signature.empty())
      continue;

    Function *&Variant = Variants[Signature];
    if (!Variant)
      Variant = makeVariant(F, Signature);
    SmallVector<Value *, 8> Args;
    FunctionType *VariantTy = Variant->getFunctionType();
    // The variant has the same parameters in the same order, only with other pointer spaces, so
    // arguments convert one by one and the attributes below can be copied by index.
    for (unsigned I = 0, E = Call->arg_size(); I < E; ++I)
      Args.push_back(stripCastsToType(Call->getArgOperand(I), VariantTy->getParamType(I), Call));
    SmallVector<OperandBundleDef, 1> Bundles;
    Call->getOperandBundlesAsDefs(Bundles);
    CallInst *NewCall = CallInst::Create(VariantTy, Variant, Args, Bundles, "", Call);
    NewCall->setCallingConv(Call->getCallingConv());
    NewCall->setAttributes(Call->getAttributes());
    NewCall->setDebugLoc(Call->getDebugLoc());
    Replacer.add(Call, NewCall);
    Changed = true;
  }
  Replacer.apply();
  return Changed;
}

// Builds the specialised function without cloning by hand: it casts the new parameters back to F's
// types, calls F, inlines that call, and then works the generic casts out of the inlined body.
Function *GenericCallResolver::makeVariant(Function &F, const SpaceSignature &Signature) {
  FunctionType *FTy = F.getFunctionType();
  SmallVector<Type *, 8> Params;
  auto NextSpace = Signature.begin();
  for (Argument &A : F.args()) {
    Type *T = A.getType();
    // Each generic parameter that has uses takes the next signature entry: with {1, 3}, a list of
    // generic, i32, generic becomes space 1, i32, space 3. Unused ones stay generic, matching the
    // null passed for them.
    if (isGenericPointer(T) && !A.use_empty())
      T = PointerType::get(getPointerElementType(T), *NextSpace++);
    Params.push_back(T);
  }
  auto *VariantTy = FunctionType::get(FTy->getReturnType(), Params, FTy->isVarArg());
  Function *Variant = Function::Create(VariantTy, F.getLinkage(), F.getName() + "_variant", M);
  Variant->setAttributes(F.getAttributes());
  Variant->setCallingConv(F.getCallingConv());

  BasicBlock *Entry = BasicBlock::Create(M.getContext(), "entry", Variant);
  SmallVector<Value *, 8> Converted;
  for (auto [Old, New] : zip(F.args(), Variant->args())) {
    New.setName(Old.getName());
    Converted.push_back(castToPointerType(&New, Old.getType(), Entry));
  }
  // Created after the casts so that the call and the return are appended behind them in the entry
  // block.
  IRBuilder<> Builder(Entry);
  CallInst *Inlined = Builder.CreateCall(FTy, &F, Converted);
  Inlined->setCallingConv(F.getCallingConv());
  if (FTy->getReturnType()->isVoidTy())
    Builder.CreateRetVoid();
  else
    Builder.CreateRet(Inlined);
  InlineFunctionInfo IFI;
  InlineFunction(*Inlined, IFI);

  // Optimising one cast may delete others, so weak handles are used, which turn null when their
  // value is destroyed. Parameters whose type did not change are no casts and are skipped as well.
  SmallVector<WeakVH, 8> Casts(Converted.begin(), Converted.end());
  for (WeakVH &Handle : Casts) {
    auto *Cast = dyn_cast_or_null<AddrSpaceCastInst>(static_cast<Value *>(Handle));
    Type *T = Cast ? Cast->getType() : nullptr;
    if (T && T->isVectorTy())
      T = cast<VectorType>(T)->getElementType();
    if (T && T->getPointerAddressSpace() == addrspace::Generic)
      optimiseGenericCast(Cast, Memory);
  }
  return Variant;
}

} // namespace

PreservedAnalyses GenericAddressSpaceSupportPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  ModuleMemoryInfo Memory(M, Info);

  bool Changed = false;
  bool AnyCandidate = false;
  // Volatility is dropped in all bodies before any variant is made, so the inlined copies are
  // already plain.
  for (Function &F : M) {
    if (!F.isDeclaration())
      Changed |= dropGenericPointerVolatility(F);
    AnyCandidate |= needsVariants(F, Info);
  }
  if (AnyCandidate) {
    // The list is fixed before the first variant exists, so variants are not candidates
    // themselves; the calls inside them are reached as users of the candidates still to come.
    std::vector<Function *> Candidates;
    for (Function *F : callersFirst(M))
      if (needsVariants(*F, Info))
        Candidates.push_back(F);
    GenericCallResolver Resolver(M, Memory);
    for (Function *F : Candidates)
      Changed |= Resolver.resolveCalls(*F);
  }
  return preservedCFGAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
