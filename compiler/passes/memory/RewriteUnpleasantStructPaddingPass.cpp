/*
 * Replaces structure types that contain padding members with rewritten types, across stack
 * objects, globals and function parameters. A scan over the module first records the uses of each
 * candidate type and rules out those with a use that could not be converted; keepRewritable then
 * settles which types remain. Only after that does the rewrite start, with allocas and bitcasts,
 * then globals, then functions. At each step moveUses carries the users of an old pointer over to
 * the new one. Nothing is changed when no type remains.
 */
#include "passes/memory/RewriteUnpleasantStructPaddingPass.h"

#include "llvmcompat/TypedPointers.h"
#include "passes/memory/PointerUseReplacement.h"
#include "passes/memory/StripCasts.h"
#include "passes/memory/StructPaddingRewriter.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <utility>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

bool isAggregate(Type *T) { return T->isStructTy() || T->isArrayTy(); }

// Feeds the rewriter with uses and refusals. One refusal anywhere in the module is meant to hold
// for the type as a whole, so the scan has to cover all functions and globals before
// keepRewritable is asked.
class PaddingScan {
public:
  PaddingScan(StructPaddingRewriter &Rewriter, ModuleMemoryInfo &Memory)
      : Rewriter(Rewriter), Memory(Memory) {}

  void scan(Instruction &I);
  void checkGlobal(GlobalVariable &G);

private:
  bool isRewritable(Type *T) { return isAggregate(T) && Rewriter.classify(T) == PC_Rewritable; }
  void recordPointer(Value *P, Type *T);
  void refuseWholeValue(Type *T);

  StructPaddingRewriter &Rewriter;
  ModuleMemoryInfo &Memory;
};

// Records P's base object under T. A pointer without one base, or one into
// an object of another type (bytes cast to the structure), cannot be
// followed to every object the new type would need: T stays as it is.
void PaddingScan::recordPointer(Value *P, Type *T) {
  Value *Base = Memory.getBaseObject(P);
  if (!Base) {
    Rewriter.markUnrewritable(T);
    return;
  }
  // An alloca must hold T itself or a single array of T: [4 x T] passes, [2 x [4 x T]] does not.
  // Other bases, such as globals and arguments, are recorded without this test.
  if (auto *Alloca = dyn_cast<AllocaInst>(Base)) {
    Type *Allocated = Alloca->getAllocatedType();
    auto *Array = dyn_cast<ArrayType>(Allocated);
    if (Allocated != T && !(Array && Array->getElementType() == T)) {
      Rewriter.markUnrewritable(T);
      return;
    }
  }
  Rewriter.recordUse(Base, T);
}

// A whole structure loaded, stored, passed or returned would change its
// type under its users.
void PaddingScan::refuseWholeValue(Type *T) {
  // Arrays are peeled one level at a time, so a loaded [4 x S] refuses both the array type and S.
  // The walk ends at a structure without looking at its members, and scalars do not enter the
  // loop.
  while (isAggregate(T) || T->isVectorTy()) {
    if (Rewriter.classify(T) != PC_Uniform)
      Rewriter.markUnrewritable(T);
    if (auto *Array = dyn_cast<ArrayType>(T))
      T = Array->getElementType();
    else
      break;
  }
}

void PaddingScan::scan(Instruction &I) {
  if (auto *GEP = dyn_cast<GetElementPtrInst>(&I)) {
    Type *T = GEP->getSourceElementType();
    if (!isRewritable(T))
      return;
    Type *Level = T;
    // The first index steps over whole objects and selects no member, so the walk starts at the
    // second.
    for (auto Index = GEP->idx_begin() + 1; Index != GEP->idx_end(); ++Index) {
      if (auto *S = dyn_cast<StructType>(Level)) {
        // LLVM requires constant indices into a structure, which is what the cast relies on.
        unsigned Member = cast<ConstantInt>(*Index)->getZExtValue();
        if (Rewriter.isPaddingMember(S, Member)) {
          // S may be nested inside T. Both are refused, since the access reads the padding of S
          // through the layout of T.
          Rewriter.markUnrewritable(T);
          Rewriter.markUnrewritable(S);
          return;
        }
        Level = S->getElementType(Member);
      } else if (auto *Array = dyn_cast<ArrayType>(Level)) {
        Level = Array->getElementType();
      } else if (auto *Vector = dyn_cast<VectorType>(Level)) {
        Level = Vector->getElementType();
      }
    }
    recordPointer(GEP, T);
  } else if (auto *Cast = dyn_cast<BitCastInst>(&I)) {
    Type *From = getPointerElementType(Cast->getSrcTy());
    Type *To = getPointerElementType(Cast->getDestTy());
    // Both sides of the cast matter: the source type needs its object followed, and the
    // destination type needs the cast itself retyped. If the object is an alloca of some other
    // type, recordPointer refuses the destination type.
    if (From && isRewritable(From))
      recordPointer(Cast, From);
    if (To && isRewritable(To)) {
      Rewriter.recordBitcast(Cast, To);
      recordPointer(Cast, To);
    }
  } else if (auto *Extract = dyn_cast<ExtractValueInst>(&I)) {
    // The indices apply to the aggregate operand.
    Type *T = Extract->getAggregateOperand()->getType();
    if (isRewritable(T)) {
      if (Rewriter.pathTouchesPadding(T, Extract->getIndices()))
        Rewriter.markUnrewritable(T);
      else
        Rewriter.recordUse(Extract, T);
    }
  } else if (auto *Insert = dyn_cast<InsertValueInst>(&I)) {
    Type *T = Insert->getType();
    if (isRewritable(T)) {
      if (Rewriter.pathTouchesPadding(T, Insert->getIndices()))
        Rewriter.markUnrewritable(T);
      else
        Rewriter.recordUse(Insert, T);
    }
  } else if (auto *Load = dyn_cast<LoadInst>(&I)) {
    refuseWholeValue(Load->getType());
  } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
    refuseWholeValue(Store->getValueOperand()->getType());
  } else if (auto *Call = dyn_cast<CallBase>(&I)) {
    refuseWholeValue(Call->getType());
    for (Value *Arg : Call->args())
      refuseWholeValue(Arg->getType());
  } else if (auto *Ret = dyn_cast<ReturnInst>(&I); Ret && Ret->getReturnValue()) {
    refuseWholeValue(Ret->getReturnValue()->getType());
  }
}

// Accepts an initialized global only if the whole initializer, or each padding member of it, is
// undef, since rewriteGlobals discards the padding values. A zeroinitializer is not a
// ConstantStruct and is refused, which lets rewriteGlobals cast the initializer without a test.
void PaddingScan::checkGlobal(GlobalVariable &G) {
  Type *T = G.getValueType();
  if (G.isDeclaration() || !T->isStructTy() || !isRewritable(T) ||
      isa<UndefValue>(G.getInitializer()))
    return;
  auto *Init = dyn_cast<ConstantStruct>(G.getInitializer());
  bool PaddingUndef = Init != nullptr;
  for (unsigned I = 0; Init && I < Init->getNumOperands(); ++I)
    if (Rewriter.isPaddingMember(T, I) && !isa<UndefValue>(Init->getOperand(I)))
      PaddingUndef = false;
  if (!PaddingUndef)
    Rewriter.markUnrewritable(T);
}

// Gives the type-carrying parameter attributes of the retyped parameters
// their new pointee.
AttributeList retypeParamAttributes(AttributeList Attrs, FunctionType *NewTy, LLVMContext &Ctx) {
  // With typed pointers the type named by byval, sret or byref must equal the parameter's pointee,
  // or the verifier rejects the function. Parameters that are not pointers are passed over.
  for (unsigned I = 0; I < NewTy->getNumParams(); ++I) {
    Type *Pointee = getPointerElementType(NewTy->getParamType(I));
    if (!Pointee)
      continue;
    if (Attrs.hasParamAttr(I, Attribute::ByVal))
      Attrs = Attrs.removeParamAttribute(Ctx, I, Attribute::ByVal)
                  .addParamAttribute(Ctx, I, Attribute::getWithByValType(Ctx, Pointee));
    if (Attrs.hasParamAttr(I, Attribute::StructRet))
      Attrs = Attrs.removeParamAttribute(Ctx, I, Attribute::StructRet)
                  .addParamAttribute(Ctx, I, Attribute::getWithStructRetType(Ctx, Pointee));
    if (Attrs.hasParamAttr(I, Attribute::ByRef))
      Attrs = Attrs.removeParamAttribute(Ctx, I, Attribute::ByRef)
                  .addParamAttribute(Ctx, I, Attribute::getWithByRefType(Ctx, Pointee));
  }
  return Attrs;
}

// Applies the settled types. Forget is called before an instruction is erased, so that the memory
// information does not keep a pointer to it.
class PaddingRewrite {
public:
  PaddingRewrite(Module &M, StructPaddingRewriter &Rewriter, ModuleMemoryInfo &Memory)
      : M(M), Rewriter(Rewriter), Forget([&Memory](Value *V) { forgetErasedPointer(Memory, V); }) {}

  void rewriteObjects();
  void rewriteGlobals();
  // True when a function was recreated.
  bool rewriteFunctions();

private:
  // Leaves a type that is not a pointer, or whose pointee is not rewritten, as it is, so callers
  // can compare the result with the input to see whether anything changed.
  Type *rewrittenPointer(Type *PtrTy) {
    Type *Pointee = getPointerElementType(PtrTy);
    Type *New = Pointee ? Rewriter.getRewrittenType(Pointee) : Pointee;
    return New == Pointee ? PtrTy : PointerType::get(New, PtrTy->getPointerAddressSpace());
  }
  void recreateFunction(Function &Old, FunctionType *NewTy);
  void moveUses(Value *Old, Value *New);

  Module &M;
  StructPaddingRewriter &Rewriter;
  RecursiveValueEraser::Callback Forget;
};

// Moves every use of Old onto New, whose pointee is Old's rewritten. The
// element pointers into the structure are rebuilt on the new type (the
// members they select keep their types and offsets); every other user is
// rebuilt by the pointer-use rewriter.
void PaddingRewrite::moveUses(Value *Old, Value *New) {
  Type *OldPointee = getPointerElementType(Old->getType());
  Type *NewPointee = getPointerElementType(New->getType());
  // Rebuilding one user may erase others (and Old itself, once the eraser
  // finds it dead), so every handle is checked before use.
  SmallVector<WeakVH, 8> Users(Old->users().begin(), Old->users().end());
  WeakVH OldHandle(Old);
  for (WeakVH &Handle : Users) {
    // GEPOperator matches both instructions and constant expressions, as a global can be indexed
    // by either.
    auto *GEP = dyn_cast_or_null<GEPOperator>(static_cast<Value *>(Handle));
    if (!GEP || GEP->getPointerOperand() != Old || GEP->getSourceElementType() != OldPointee)
      continue;
    SmallVector<Value *, 4> Indices(GEP->indices());
    Value *Moved;
    if (auto *Inst = dyn_cast<GetElementPtrInst>(GEP)) {
      auto *NewGEP = GetElementPtrInst::Create(NewPointee, New, Indices, "", Inst);
      NewGEP->setIsInBounds(Inst->isInBounds());
      NewGEP->setDebugLoc(Inst->getDebugLoc());
      NewGEP->takeName(Inst);
      Moved = NewGEP;
    } else if (auto *Base = dyn_cast<Constant>(New)) {
      SmallVector<Constant *, 4> ConstIndices;
      for (Value *Index : Indices)
        ConstIndices.push_back(cast<Constant>(Index));
      Moved = ConstantExpr::getGetElementPtr(NewPointee, Base, ConstIndices, GEP->isInBounds());
    } else {
      // A constant element pointer cannot be built on a New that is not constant; it is left to
      // collectAndEraseValues below.
      continue;
    }
    // The selected member is itself of a rewritten type, so its users need the same treatment one
    // level down. When the type is unchanged, swapping the pointer is enough.
    if (Moved->getType() != GEP->getType()) {
      moveUses(GEP, Moved); // erases the old element pointer too
      continue;
    }
    GEP->replaceAllUsesWith(Moved);
    if (auto *Inst = dyn_cast<Instruction>(GEP)) {
      Forget(Inst);
      Inst->eraseFromParent();
    }
  }
  // A nested rebuild may already have erased Old, and then nothing is left to move.
  if (!OldHandle)
    return;
  collectAndEraseValues(Old, New, Forget);
  // Checked once more because the call above can erase Old. Arguments and globals are not
  // instructions; their callers remove them.
  if (auto *Inst = dyn_cast_or_null<Instruction>(static_cast<Value *>(OldHandle));
      Inst && Inst->use_empty()) {
    Forget(Inst);
    Inst->eraseFromParent();
  }
}

void PaddingRewrite::rewriteObjects() {
  for (auto &[T, Info] : Rewriter.candidates()) {
    for (WeakVH &Object : Info.objects) {
      // The recorded objects can also be globals or arguments, which the two later steps handle. A
      // null handle means the object is already gone, for instance because it was replaced under
      // another candidate type.
      auto *Old = dyn_cast_or_null<AllocaInst>(static_cast<Value *>(Object));
      if (!Old)
        continue;
      Type *NewTy = Rewriter.getRewrittenType(Old->getAllocatedType());
      if (NewTy == Old->getAllocatedType())
        continue;
      auto *New = new AllocaInst(NewTy, Old->getType()->getAddressSpace(), nullptr, Old->getAlign(),
                                 "", Old);
      moveUses(Old, New);
    }
    // Done after the objects, since moving those may already have replaced some of the casts; the
    // handles of erased ones are null and are skipped.
    for (WeakVH &Handle : Info.bitcasts) {
      auto *Old = dyn_cast_or_null<BitCastInst>(static_cast<Value *>(Handle));
      Type *NewTy = Old ? rewrittenPointer(Old->getType()) : nullptr;
      if (!Old || NewTy == Old->getType())
        continue;
      auto *New = new BitCastInst(Old->getOperand(0), NewTy, "", Old);
      moveUses(Old, New);
    }
  }
}

void PaddingRewrite::rewriteGlobals() {
  // Gathered first because the loop below adds globals to the module and erases others.
  std::vector<GlobalVariable *> Globals;
  for (GlobalVariable &G : M.globals())
    if (G.getValueType()->isStructTy() && Rewriter.isRemaining(G.getValueType()))
      Globals.push_back(&G);
  for (GlobalVariable *Old : Globals) {
    auto *S = cast<StructType>(Old->getValueType());
    auto *NewTy = cast<StructType>(Rewriter.getRewrittenType(S));
    Constant *Init = nullptr;
    if (Old->hasInitializer()) {
      if (isa<UndefValue>(Old->getInitializer())) {
        Init = UndefValue::get(NewTy);
      } else {
        auto *OldInit = cast<ConstantStruct>(Old->getInitializer());
        SmallVector<Constant *, 8> Members;
        for (unsigned I = 0; I < NewTy->getNumElements(); ++I)
          Members.push_back(Rewriter.isPaddingMember(S, I)
                                ? UndefValue::get(NewTy->getElementType(I))
                                : OldInit->getOperand(I));
        Init = ConstantStruct::get(NewTy, Members);
      }
    }
    auto *New = new GlobalVariable(M, NewTy, Old->isConstant(), Old->getLinkage(), Init,
                                   Old->getName(), nullptr, Old->getThreadLocalMode(),
                                   Old->getAddressSpace(), /*isExternallyInitialized=*/false);
    New->copyAttributesFrom(Old);
    // copyAttributesFrom brings this flag over from Old, so it has to be cleared again afterwards.
    New->setExternallyInitialized(false);
    New->copyMetadata(Old, 0);
    if (const Comdat *C = Old->getComdat()) {
      Comdat *Same = M.getOrInsertComdat(C->getName());
      Same->setSelectionKind(C->getSelectionKind());
      New->setComdat(Same);
    }
    moveUses(Old, New);
    // Uses that moveUses could not convert see the new global through a cast to the old pointer
    // type.
    if (!Old->use_empty())
      Old->replaceAllUsesWith(ConstantExpr::getPointerCast(New, Old->getType()));
    // Old still held the name when New was created, so New was given a different one until now.
    New->takeName(Old);
    Old->eraseFromParent();
  }
}

// The parameter types are part of the function's type and cannot be changed in place, so a new
// function takes over attributes, metadata, body, callers and finally the name.
void PaddingRewrite::recreateFunction(Function &Old, FunctionType *NewTy) {
  Function *New = Function::Create(NewTy, Old.getLinkage(), Old.getAddressSpace(), "", &M);
  New->copyAttributesFrom(&Old);
  New->setAttributes(retypeParamAttributes(Old.getAttributes(), NewTy, M.getContext()));
  New->copyMetadata(&Old, 0);
  // Debug information allows a subprogram to be attached to one function only, so the old one has
  // to give it up.
  Old.clearMetadata();
  // Moves the blocks and does not copy them, so pointers to the instructions inside stay valid.
  New->getBasicBlockList().splice(New->end(), Old.getBasicBlockList());
  // The body's uses of a retyped argument are rebuilt on the new pointer,
  // which a plain clone could not do.
  for (auto [OldArg, NewArg] : zip(Old.args(), New->args())) {
    NewArg.takeName(&OldArg);
    if (OldArg.getType() == NewArg.getType())
      OldArg.replaceAllUsesWith(&NewArg);
    else
      moveUses(&OldArg, &NewArg);
  }
  // Calls from elsewhere move to the new function; any other reference
  // (metadata naming an enqueued kernel) sees it through a cast.
  SmallVector<CallInst *, 4> Calls;
  for (User *U : Old.users())
    if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledOperand() == &Old)
      Calls.push_back(Call);
  for (CallInst *Call : Calls) {
    SmallVector<Value *, 8> Args;
    for (unsigned I = 0; I < Call->arg_size(); ++I)
      Args.push_back(stripCastsToType(Call->getArgOperand(I), NewTy->getParamType(I), Call));
    SmallVector<OperandBundleDef, 1> Bundles;
    Call->getOperandBundlesAsDefs(Bundles);
    CallInst *NewCall = CallInst::Create(NewTy, New, Args, Bundles, "", Call);
    NewCall->setCallingConv(Call->getCallingConv());
    // The call site carries its own byval, sret and byref types, which must follow the new
    // parameters too.
    NewCall->setAttributes(retypeParamAttributes(Call->getAttributes(), NewTy, M.getContext()));
    NewCall->setTailCallKind(Call->getTailCallKind());
    NewCall->setDebugLoc(Call->getDebugLoc());
    NewCall->takeName(Call);
    Call->replaceAllUsesWith(NewCall);
    // Taken before the call is erased. The set holds an argument passed twice only once, so a dead
    // cast is not visited again after it has been erased.
    SmallSetVector<Value *, 8> OldArgs(Call->arg_begin(), Call->arg_end());
    Call->eraseFromParent();
    // Casts made only to pass the old argument type go with the old call.
    for (Value *Arg : OldArgs)
      if (auto *Cast = dyn_cast<CastInst>(Arg); Cast && Cast->use_empty()) {
        Forget(Cast);
        Cast->eraseFromParent();
      }
  }
  if (!Old.use_empty())
    Old.replaceAllUsesWith(ConstantExpr::getBitCast(New, Old.getType()));
  New->takeName(&Old);
  Old.eraseFromParent();
}

bool PaddingRewrite::rewriteFunctions() {
  // Collected first, since recreating a function adds to and removes from the list being walked.
  // Declarations and variadic functions keep their types.
  std::vector<std::pair<Function *, FunctionType *>> Retyped;
  for (Function &F : M) {
    if (F.isDeclaration() || F.isVarArg())
      continue;
    SmallVector<Type *, 8> Params;
    bool Changed = false;
    for (Argument &A : F.args()) {
      Type *T = A.getType();
      Type *Pointee = getPointerElementType(T);
      // Only parameters that point directly to a remaining structure count; a pointer to an array
      // of such structures does not cause a retyping.
      if (Pointee && Pointee->isStructTy() && Rewriter.isRemaining(Pointee)) {
        T = rewrittenPointer(T);
        Changed = true;
      }
      Params.push_back(T);
    }
    if (Changed)
      Retyped.emplace_back(&F, FunctionType::get(F.getReturnType(), Params, false));
  }
  for (auto [F, NewTy] : Retyped)
    recreateFunction(*F, NewTy);
  return !Retyped.empty();
}

} // namespace

PreservedAnalyses RewriteUnpleasantStructPaddingPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  ModuleMemoryInfo Memory(M, Info);
  StructPaddingRewriter Rewriter(M);

  PaddingScan Scan(Rewriter, Memory);
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      Scan.scan(I);
  for (GlobalVariable &G : M.globals())
    Scan.checkGlobal(G);
  // Ends the scanning phase. From here on the set of types is fixed, and without any the module is
  // still untouched.
  if (!Rewriter.keepRewritable())
    return PreservedAnalyses::all();

  PaddingRewrite Rewrite(M, Rewriter, Memory);
  Rewrite.rewriteObjects();
  Rewrite.rewriteGlobals();
  bool NewFunctions = Rewrite.rewriteFunctions();

  PreservedAnalyses PA;
  // Instructions are replaced within their blocks, so branches stay as they were. APIInfoAnalysis
  // is kept only if the Function objects it was computed from still exist.
  PA.preserveSet<CFGAnalyses>();
  if (!NewFunctions)
    PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
