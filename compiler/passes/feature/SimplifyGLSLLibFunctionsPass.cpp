//===- SimplifyGLSLLibFunctionsPass.cpp - Texel fetches at float coordinates =//
#include "passes/feature/SimplifyGLSLLibFunctionsPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/core/TextureSuffixMap.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral SamplePrefix("VEM::Sample");

// Buffers and cube-array images have no float-coordinate fetch.
bool isCandidate(const Function &F) {
  // Argument 0 gives the image type looked up below and argument 1 is the coordinate that
  // rewriteFetch replaces, so a declaration needs both.
  if (!F.isDeclaration() || F.arg_size() < 2)
    return false;
  StringRef Name = demangleBuiltinName(F.getName());
  if (Name.size() < 11 || !Name.startswith(SamplePrefix) ||
      !(Name.contains("texelFetch") || Name.contains("ImageLoad")))
    return false;
  const TextureSuffixEntry *Entry = lookupTextureSuffix(F.getArg(0)->getType());
  // A first argument whose type has no table entry still passes; only an entry that was found can
  // reject the declaration.
  return !Entry || !(Entry->isBuffer || Entry->isCubeArrayImage);
}

// The float that component Component of V was converted from.
Value *findFloatSource(Value *V, uint64_t Component) {
  // Walks the insertelement chain from the last insertion backwards, so the first insertion met at
  // the wanted index is the one in effect. In insert(insert(undef, a, 0), b, 1), component 1 leads
  // straight to b, while component 0 steps over b to reach a. A variable index, or a value that is
  // no instruction such as undef, gives null.
  while (auto *I = dyn_cast<Instruction>(V)) {
    if (isa<FPToSIInst>(I) || isa<FPToUIInst>(I)) {
      Value *Source = I->getOperand(0);
      // Only a scalar float qualifies; a conversion from half or double, or of a whole vector at
      // once, gives null.
      return Source->getType()->isFloatTy() ? Source : nullptr;
    }
    auto *Insert = dyn_cast<InsertElementInst>(I);
    auto *Index = Insert ? dyn_cast<ConstantInt>(Insert->getOperand(2)) : nullptr;
    if (!Index)
      return nullptr;
    if (Index->getValue() == Component) {
      V = Insert->getOperand(1);
      Component = 0;
    } else {
      V = Insert->getOperand(0);
    }
  }
  return nullptr;
}

// The float sources of every component of the coordinate, in order.
bool findFloatSources(Value *Coordinate, SmallVectorImpl<Value *> &Sources) {
  Type *Ty = Coordinate->getType();
  unsigned Count = 1;
  if (auto *Vec = dyn_cast<FixedVectorType>(Ty))
    Count = Vec->getNumElements();
  if (!Ty->getScalarType()->isIntegerTy())
    return false;
  for (unsigned I = 0; I < Count; ++I) {
    Value *Source = findFloatSource(Coordinate, I);
    if (!Source)
      return false;
    Sources.push_back(Source);
  }
  return true;
}

// isCandidate tested the demangled name, but this takes the declaration's full name, so the prefix
// is searched for instead of assumed at position 0. "VEM::Sample.LOD.texelFetch" becomes
// "VEM::Sample.fCoord.NN.LOD.texelFetch": ".NN" is added because it was absent, ".LOD" is not
// repeated.
std::string floatCoordinateName(StringRef Name) {
  size_t At = Name.find(SamplePrefix) + SamplePrefix.size();
  std::string Result = Name.take_front(At).str() + ".fCoord";
  if (!Name.contains(".NN"))
    Result += ".NN";
  if (!Name.contains(".LOD"))
    Result += ".LOD";
  return Result + Name.drop_front(At).str();
}

bool rewriteFetch(CallInst &Call, Function &Declaration) {
  SmallVector<Value *, 4> Sources;
  if (!findFloatSources(Call.getArgOperand(1), Sources))
    return false;
  // New instructions go right before Call, where the float sources are available because the old
  // coordinate was computed from them.
  IRBuilder<> B(&Call);
  Value *Coordinate = Sources.front();
  if (isa<FixedVectorType>(Call.getArgOperand(1)->getType())) {
    Coordinate = UndefValue::get(FixedVectorType::get(B.getFloatTy(), Sources.size()));
    for (unsigned I = 0; I < Sources.size(); ++I)
      Coordinate = B.CreateInsertElement(Coordinate, Sources[I], B.getInt32(I));
  }
  FunctionType *OldTy = Declaration.getFunctionType();
  SmallVector<Type *, 8> Params(OldTy->param_begin(), OldTy->param_end());
  // Only the coordinate's type differs from the old signature, for example <2 x i32> turning into
  // <2 x float>.
  Params[1] = Coordinate->getType();
  auto *NewTy = FunctionType::get(OldTy->getReturnType(), Params, OldTy->isVarArg());
  Module &M = *Declaration.getParent();
  std::string Name = floatCoordinateName(Declaration.getName());
  FunctionCallee Callee = M.getOrInsertFunction(Name, NewTy, Declaration.getAttributes());
  if (Callee.getFunctionType() != NewTy)
    return false;
  SmallVector<Value *, 8> Args(Call.args());
  Args[1] = Coordinate;
  CallInst *NewCall = B.CreateCall(Callee, Args);
  NewCall->setCallingConv(Call.getCallingConv());
  NewCall->takeName(&Call);
  // Call stays in its block without uses; run queues it for erasure.
  Call.replaceAllUsesWith(NewCall);
  return true;
}

} // namespace

PreservedAnalyses SimplifyGLSLLibFunctionsPass::run(Module &M, ModuleAnalysisManager &) {
  // The declarations are gathered first because rewriteFetch can add functions to the module,
  // which must not happen while its function list is being walked.
  SmallVector<Function *, 8> Candidates;
  for (Function &F : M)
    if (isCandidate(F))
      Candidates.push_back(&F);
  bool Changed = false;
  for (Function *Declaration : Candidates) {
    RecursiveValueEraser Eraser;
    SmallVector<CallInst *, 8> Calls;
    // Copied into a list because erasing a call changes the declaration's users. A call that
    // merely passes the declaration as an argument is not taken.
    for (User *U : Declaration->users())
      if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledOperand() == Declaration)
        Calls.push_back(Call);
    for (CallInst *Call : Calls)
      if (rewriteFetch(*Call, *Declaration)) {
        Eraser.insert(Call);
        Changed = true;
      }
    Eraser.drain();
  }
  return preservedCFGAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
