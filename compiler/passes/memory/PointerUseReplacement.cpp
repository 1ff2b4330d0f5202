/*
 * Rebuilds the users of one pointer on another, one level of the address computation at a time.
 * run starts with the direct users; a rebuilt user whose result is a pointer of a new type goes
 * through follow, which records it in Map and queues old and new value as a pair, and run drains
 * that queue. A user whose result type stays the same ends the chain in replaceWith. Replaced
 * instructions go to Handled and keep their operands, so no instruction is erased during the walk;
 * collectAndEraseValues does that afterwards.
 */
#include "passes/memory/PointerUseReplacement.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/NameUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/raw_ostream.h"

#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// A cast whose only user is this call carries a pointer the writer spills
// to constant memory by its old type: it must keep that type.
constexpr StringLiteral SpillToConstantPrefix("_Z21::VEM:spillToConstant");

// The code here is written to go on after a report: the user at fault is skipped and the next one
// is taken.
void reportInternalError(LLVMContext &Ctx, const Twine &What) {
  reportCompileError(Ctx, "Internal compiler error: " + What);
}

template <typename T> std::string describe(const T *V) {
  std::string Text;
  raw_string_ostream OS(Text);
  V->print(OS);
  return OS.str();
}

// A WeakVH turns null when its value is deleted and does not follow replaceAllUsesWith, so null
// here means that the instruction is gone.
Instruction *liveInstruction(const WeakVH &VH) {
  return cast_or_null<Instruction>(static_cast<Value *>(VH));
}

// V as a value of pointer type To: V itself, a constant cast, or a cast
// instruction before InsertBefore.
Value *castPointer(Value *V, Type *To, Instruction *InsertBefore) {
  // When the types differ, a constant becomes a constant expression, which has no position, so
  // InsertBefore may be null for constants. Any other V needs a real instruction to insert before.
  if (V->getType() == To)
    return V;
  if (auto *C = dyn_cast<Constant>(V))
    return ConstantExpr::getPointerBitCastOrAddrSpaceCast(C, To);
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(V, To, "", InsertBefore);
}

// New as a pointer to Pointee in New's own address space.
Value *pointerTo(Value *New, Type *Pointee, Instruction *InsertBefore) {
  return castPointer(New, PointerType::get(Pointee, New->getType()->getPointerAddressSpace()),
                     InsertBefore);
}

// rebuildCall gives these callees a declaration for the new pointer types instead of casting the
// pointer back. The vload and vstore tests match prefixes, so vload4 and vstore4 both count.
bool isRebuiltCallee(StringRef Identifier) {
  return Identifier == "printf" || Identifier == "__rsDebug" || Identifier.startswith("vload") ||
         Identifier.startswith("vstore");
}

class PointerUseReplacer {
public:
  // Instructions already in the caller's list count as done, because HandledSet starts from it.
  // Handled and Map are references, so the caller finds the results in its own containers.
  PointerUseReplacer(SmallVectorImpl<Instruction *> &Handled, PointerReplacementMap &Map)
      : Handled(Handled), HandledSet(Handled.begin(), Handled.end()), Map(Map) {}

  void run(Value *Old, Value *New, const PointerUserCallback &OnUser);

private:
  struct Pair {
    Value *Old, *New;
  };

  // Queueing instead of recursing keeps the call stack flat on long chains. The Map entry lets
  // counterpart find the new value while the pair is still waiting.
  void follow(Value *Old, Value *New) {
    Map[Old] = New;
    Pairs.push_back({Old, New});
  }
  void replaceUsers(Value *Old, Value *New, const PointerUserCallback *OnUser);
  void rebuildConstant(ConstantExpr *CE, Value *Old, Value *New,
                       SmallVectorImpl<Instruction *> &Stack);
  void materialise(ConstantExpr *CE, SmallVectorImpl<Instruction *> &Stack);
  void rebuild(Instruction *U, Value *Old, Value *New);
  void rebuildCast(CastInst *Cast, Value *New);
  void rebuildPhi(PHINode *Phi, Value *Old, Value *New);
  void rebuildCall(CallBase *Call, Value *Old, Value *New);
  void destroyDeadConstants();

  // An instruction can be reached through two old pointers, such as a select between them. It must
  // be listed once, and replaceUsers skips whatever is in HandledSet.
  void handle(Instruction *I) {
    if (HandledSet.insert(I).second)
      Handled.push_back(I);
  }
  // R takes U's place: name, metadata and uses.
  void replaceWith(Instruction *U, Instruction *R) {
    // R must have U's type, otherwise the uses stay on U and an error is reported. U remains in
    // its block with its operands until the caller erases it.
    R->takeName(U);
    copyInstructionMetadata(U, R);
    replaceUsesOfSameType(U, R);
    handle(U);
  }
  // The other operand of a select, phi entry or comparison, as a value of
  // New's type. Null stays null: a cast of the null of one address space
  // into another need not be null.
  Value *counterpart(Value *V, Type *Ty, Instruction *InsertBefore) {
    if (isa<ConstantPointerNull>(V))
      return ConstantPointerNull::get(cast<PointerType>(Ty));
    // A partner that has already moved is taken from Map and usually needs no cast. One that has
    // not moved gets a cast of its old value; if the partner is rebuilt later, that cast is one of
    // its users and is rebuilt too.
    auto It = Map.find(V);
    return castPointer(It != Map.end() ? It->second : V, Ty, InsertBefore);
  }
  void unsupported(Value *U, const Twine &Why) {
    reportInternalError(U->getContext(),
                        "cannot move the pointer use of " + describe(U) + ": " + Why);
  }

  SmallVectorImpl<Instruction *> &Handled;
  SmallPtrSet<Instruction *, 32> HandledSet;
  PointerReplacementMap &Map;
  // Derived pointers whose users still have to be rebuilt, taken last in, first out.
  SmallVector<Pair, 16> Pairs;
  // Old constant expressions to destroy once unused. The weak handles turn null when an expression
  // goes away.
  SmallVector<WeakVH, 16> RebuiltConstants;
};

void PointerUseReplacer::run(Value *Old, Value *New, const PointerUserCallback &OnUser) {
  Map[Old] = New;
  replaceUsers(Old, New, OnUser ? &OnUser : nullptr);
  // Each pair may queue more. A loop still comes to an end: the phi leads to its element pointer,
  // whose user is the same phi, and that is in HandledSet by then.
  while (!Pairs.empty()) {
    Pair P = Pairs.pop_back_val();
    replaceUsers(P.Old, P.New, nullptr);
  }
  destroyDeadConstants();
}

void PointerUseReplacer::replaceUsers(Value *Old, Value *New, const PointerUserCallback *OnUser) {
  // The users are copied first because rebuilding changes Old's use list. A user that holds Old
  // twice, such as a comparison of Old with itself, is listed twice there but taken once, as one
  // rebuild covers both operands.
  SmallVector<User *, 16> Users;
  SmallPtrSet<User *, 16> Seen;
  for (User *U : Old->users())
    if (Seen.insert(U).second)
      Users.push_back(U);

  SmallVector<Instruction *, 16> Stack;
  for (User *U : Users) {
    if (OnUser)
      (*OnUser)(U);
    // New may itself be computed from Old, for example as a cast of it. Rebuilding it on itself
    // would make it its own operand.
    if (U == New)
      continue;
    // Constant expressions are dealt with at once while instructions wait on Stack, so the copies
    // that materialise pushes are rebuilt by the same loop below.
    if (auto *CE = dyn_cast<ConstantExpr>(U)) {
      rebuildConstant(CE, Old, New, Stack);
    } else if (auto *I = dyn_cast<Instruction>(U)) {
      Stack.push_back(I);
    } else {
      unsupported(U, "not an instruction or a constant expression");
    }
  }
  while (!Stack.empty()) {
    Instruction *I = Stack.pop_back_val();
    // Rebuilt already through another pointer of the chain; its operands
    // stay until it is erased.
    if (HandledSet.count(I))
      continue;
    rebuild(I, Old, New);
  }
}

void PointerUseReplacer::rebuildConstant(ConstantExpr *CE, Value *Old, Value *New,
                                         SmallVectorImpl<Instruction *> &Stack) {
  auto *NewConstant = dyn_cast<Constant>(New);
  if (!NewConstant) {
    // An expression cannot hold an instruction: its instruction users get
    // an instruction of their own, rebuilt like any other user.
    materialise(CE, Stack);
    return;
  }
  Constant *Rebuilt = nullptr;
  if (CE->getOpcode() == Instruction::GetElementPtr && CE->getOperand(0) == Old) {
    auto *GEP = cast<GEPOperator>(CE);
    Type *Source = GEP->getSourceElementType();
    SmallVector<Constant *, 4> Indices;
    for (Use &Index : drop_begin(CE->operands()))
      Indices.push_back(cast<Constant>(Index.get()));
    auto *Base = cast<Constant>(pointerTo(NewConstant, Source, nullptr));
    Rebuilt = ConstantExpr::getInBoundsGetElementPtr(Source, Base, Indices);
  } else if (CE->getOpcode() == Instruction::BitCast) {
    // The pointee of the old cast is kept and its address space replaced: with New in space 2, a
    // cast to an i8 pointer in space 1 becomes one to an i8 pointer in space 2.
    Type *To = CE->getType();
    if (To->isPointerTy())
      To = PointerType::get(getPointerElementType(To), New->getType()->getPointerAddressSpace());
    Rebuilt = ConstantExpr::getPointerBitCastOrAddrSpaceCast(NewConstant, To);
  } else {
    unsupported(CE, "a constant expression of this kind");
    return;
  }
  // The users of CE are not touched here; follow queues CE as an old pointer in its own right. CE
  // must outlive that pair, so its destruction waits until run has drained the queue.
  RebuiltConstants.push_back(CE);
  follow(CE, Rebuilt);
}

void PointerUseReplacer::materialise(ConstantExpr *CE, SmallVectorImpl<Instruction *> &Stack) {
  // The uses are gathered first because setting one takes it off CE's list. Each user gets its own
  // copy, placed so that it dominates that use.
  SmallVector<Use *, 8> Uses;
  for (Use &U : CE->uses())
    Uses.push_back(&U);
  for (Use *U : Uses) {
    if (U->get() != CE)
      continue; // set together with an earlier entry of the same phi block
    auto *User = dyn_cast<Instruction>(U->getUser());
    if (!User) {
      unsupported(U->getUser(), "a constant user of a pointer moved onto an instruction");
      continue;
    }
    Instruction *Inst = CE->getAsInstruction();
    if (auto *Phi = dyn_cast<PHINode>(User)) {
      // No ordinary instruction may stand before a phi, so the copy goes to the end of the
      // incoming block. Entries for the same block must hold the same value, so they are switched
      // together: two entries from one switch block share one copy, and the second use is then
      // skipped by the check above.
      BasicBlock *From = Phi->getIncomingBlock(*U);
      Inst->insertBefore(From->getTerminator());
      for (unsigned I = 0, E = Phi->getNumIncomingValues(); I != E; ++I)
        if (Phi->getIncomingBlock(I) == From && Phi->getIncomingValue(I) == CE)
          Phi->setIncomingValue(I, Inst);
    } else {
      Inst->insertBefore(User);
      U->set(Inst);
    }
    Stack.push_back(Inst);
  }
  RebuiltConstants.push_back(CE);
}

void PointerUseReplacer::rebuild(Instruction *U, Value *Old, Value *New) {
  Type *NewTy = New->getType();
  if (auto *P2I = dyn_cast<PtrToIntInst>(U)) {
    replaceWith(U, CastInst::CreatePointerCast(New, P2I->getType(), "", U));
  } else if (auto *Store = dyn_cast<StoreInst>(U)) {
    // The stored value must keep its type, so New is cast back when Old itself is stored, while
    // the address moves to New's space. A store has no result to hand on, so it is just marked as
    // handled and stands beside the new one until erased.
    Value *Val = Store->getValueOperand(), *Ptr = Store->getPointerOperand();
    if (Val == Old)
      Val = castPointer(New, Old->getType(), U);
    if (Ptr == Old)
      Ptr = pointerTo(New, Val->getType(), U);
    auto *NewStore = new StoreInst(Val, Ptr, Store->isVolatile(), Store->getAlign(),
                                   Store->getOrdering(), Store->getSyncScopeID(), U);
    copyInstructionMetadata(Store, NewStore);
    handle(Store);
  } else if (auto *Ret = dyn_cast<ReturnInst>(U)) {
    // A block has one terminator: the return takes the cast in place.
    Ret->setOperand(0, castPointer(New, Old->getType(), Ret));
  } else if (auto *Load = dyn_cast<LoadInst>(U)) {
    // The loaded type does not change, so the chain ends here. Even a loaded pointer comes from
    // memory and is not derived from New.
    auto *NewLoad =
        new LoadInst(Load->getType(), pointerTo(New, Load->getType(), U), "", Load->isVolatile(),
                     Load->getAlign(), Load->getOrdering(), Load->getSyncScopeID(), U);
    replaceWith(U, NewLoad);
  } else if (auto *CmpXchg = dyn_cast<AtomicCmpXchgInst>(U)) {
    // The result type of a compare-exchange follows from its value operands. Casting New back to
    // Old's type there keeps the result type, which replaceWith needs.
    Value *Cmp = CmpXchg->getCompareOperand(), *Val = CmpXchg->getNewValOperand();
    if (Cmp == Old)
      Cmp = castPointer(New, Old->getType(), U);
    if (Val == Old)
      Val = castPointer(New, Old->getType(), U);
    Value *Ptr = CmpXchg->getPointerOperand();
    if (Ptr == Old)
      Ptr = pointerTo(New, Val->getType(), U);
    const DataLayout &DL = U->getModule()->getDataLayout();
    auto *NewXchg = new AtomicCmpXchgInst(
        Ptr, Cmp, Val, DL.getABITypeAlign(Val->getType()), CmpXchg->getSuccessOrdering(),
        CmpXchg->getFailureOrdering(), CmpXchg->getSyncScopeID(), U);
    NewXchg->setVolatile(CmpXchg->isVolatile());
    NewXchg->setWeak(CmpXchg->isWeak());
    replaceWith(U, NewXchg);
  } else if (auto *RMW = dyn_cast<AtomicRMWInst>(U)) {
    if (RMW->getPointerOperand() != Old)
      return unsupported(U, "the pointer is the operand, not the address");
    // The result has the type of this operand, which stays as it is, so the uses can be handed
    // over directly.
    Value *Val = RMW->getValOperand();
    const DataLayout &DL = U->getModule()->getDataLayout();
    auto *NewRMW = new AtomicRMWInst(RMW->getOperation(), pointerTo(New, Val->getType(), U), Val,
                                     DL.getABITypeAlign(Val->getType()), RMW->getOrdering(),
                                     RMW->getSyncScopeID(), U);
    NewRMW->setVolatile(RMW->isVolatile());
    replaceWith(U, NewRMW);
  } else if (auto *GEP = dyn_cast<GetElementPtrInst>(U)) {
    if (GEP->getPointerOperand() != Old)
      return unsupported(U, "the pointer is an index");
    Type *Source = GEP->getSourceElementType();
    SmallVector<Value *, 4> Indices(GEP->indices());
    auto *NewGEP = GetElementPtrInst::Create(Source, pointerTo(New, Source, U), Indices, "", U);
    NewGEP->setIsInBounds(GEP->isInBounds());
    // The source element type is kept, so the result type changes just with the address space. If
    // New differs from Old in pointee alone, the types agree and the chain stops here; if it moves
    // from space 1 to space 2, the users of the element pointer have to follow.
    if (NewGEP->getType() == GEP->getType()) {
      replaceWith(U, NewGEP);
      return;
    }
    NewGEP->takeName(GEP);
    copyInstructionMetadata(GEP, NewGEP);
    handle(GEP);
    follow(GEP, NewGEP);
  } else if (auto *Cmp = dyn_cast<ICmpInst>(U)) {
    // The operands must agree on New's type, but the result of the comparison does not depend on
    // it, so the chain ends here.
    auto Other = [&](Value *V) { return V == Old ? New : counterpart(V, NewTy, U); };
    Value *L = Other(Cmp->getOperand(0)), *R = Other(Cmp->getOperand(1));
    replaceWith(U, new ICmpInst(U, Cmp->getPredicate(), L, R));
  } else if (isa<BitCastInst>(U) || isa<AddrSpaceCastInst>(U)) {
    rebuildCast(cast<CastInst>(U), New);
  } else if (auto *Select = dyn_cast<SelectInst>(U)) {
    if (Select->getCondition() == Old)
      return unsupported(U, "the pointer is the condition");
    // The result takes New's type, so the users of the select are queued rather than replaced at
    // once. If the other arm is moved later, the old select is met again and skipped as handled.
    Value *T = Select->getTrueValue(), *F = Select->getFalseValue();
    T = T == Old ? New : counterpart(T, NewTy, U);
    F = F == Old ? New : counterpart(F, NewTy, U);
    auto *NewSelect = SelectInst::Create(Select->getCondition(), T, F, "", U);
    NewSelect->takeName(Select);
    copyInstructionMetadata(Select, NewSelect);
    handle(Select);
    follow(Select, NewSelect);
  } else if (auto *Phi = dyn_cast<PHINode>(U)) {
    rebuildPhi(Phi, Old, New);
  } else if (auto *Call = dyn_cast<CallBase>(U)) {
    rebuildCall(Call, Old, New);
  } else {
    unsupported(U, "an instruction of this kind");
  }
}

void PointerUseReplacer::rebuildCast(CastInst *Cast, Value *New) {
  // A cast kept for the spill stays on Old and is entered in neither Handled nor Map.
  if (Cast->hasOneUse()) {
    auto *Call = dyn_cast<CallBase>(Cast->user_back());
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (Callee && Callee->getName().startswith(SpillToConstantPrefix))
      return;
  }
  // This also closes loops. For p = phi(Old, g) with g an element pointer of p, rebuildPhi first
  // puts a cast of the old g on the back edge. Once g is rebuilt on the new phi with the phi's
  // type, that cast has the type of the new g and is replaced by it.
  if (Cast->getType() == New->getType()) {
    if (auto *NewInst = dyn_cast<Instruction>(New))
      copyInstructionMetadata(Cast, NewInst);
    replaceUsesOfSameType(Cast, New);
    handle(Cast);
    Map[Cast] = New;
    return;
  }
  Type *To = Cast->getType();
  // The cast keeps its pointee but takes New's address space, even if it was an address space cast
  // to somewhere else. Its users then follow into New's space.
  if (To->isPointerTy())
    To = PointerType::get(getPointerElementType(To), New->getType()->getPointerAddressSpace());
  auto *NewCast =
      cast<Instruction>(CastInst::CreatePointerBitCastOrAddrSpaceCast(New, To, "", Cast));
  // The cast already led to a pointer in New's space, so its users need no change. Map is set by
  // hand because follow, which would queue them, is not called.
  if (To == Cast->getType()) {
    replaceWith(Cast, NewCast);
    Map[Cast] = NewCast;
    return;
  }
  NewCast->takeName(Cast);
  copyInstructionMetadata(Cast, NewCast);
  handle(Cast);
  follow(Cast, NewCast);
}

void PointerUseReplacer::rebuildPhi(PHINode *Phi, Value *Old, Value *New) {
  Type *NewTy = New->getType();
  handle(Phi);
  // Inserting at the old phi keeps the new one among the phis at the head of the block.
  auto *NewPhi = PHINode::Create(NewTy, Phi->getNumIncomingValues(), "", Phi);
  SmallPtrSet<BasicBlock *, 8> Added;
  for (unsigned I = 0, E = Phi->getNumIncomingValues(); I != E; ++I) {
    BasicBlock *From = Phi->getIncomingBlock(I);
    if (!Added.insert(From).second)
      continue;
    Value *V = Phi->getIncomingValue(I);
    // A value derived from Old but not yet rebuilt gets a cast, itself a
    // user of that value: it is rebuilt onto New's chain in its turn.
    Value *In = V == Old ? New : counterpart(V, NewTy, From->getTerminator());
    NewPhi->addIncoming(In, From);
  }
  NewPhi->takeName(Phi);
  copyInstructionMetadata(Phi, NewPhi);
  // Users of the old phi, including one that feeds its own back edge, are moved when this pair is
  // taken from the queue.
  follow(Phi, NewPhi);
}

void PointerUseReplacer::rebuildCall(CallBase *Call, Value *Old, Value *New) {
  Function *Callee = Call->getCalledFunction();
  if (!Callee || Call->getCalledOperand() == Old)
    return unsupported(Call, "a call through a pointer");
  Module &M = *Call->getModule();
  ZYTIntrinsic ID = getZYTIntrinsicID(Callee);
  StringRef Identifier = demangleBuiltinName(Callee->getName());
  bool Rebuilt = ID == ZYTIntrinsic::asynccopy || ID == ZYTIntrinsic::burstload ||
                 (!Callee->isIntrinsic() && isRebuiltCallee(Identifier));
  if (!Rebuilt) {
    // Any other callee takes New in place, cast back to the parameter's
    // type, so that no live use of Old is left.
    for (Use &Arg : Call->args())
      if (Arg.get() == Old)
        Arg.set(castPointer(New, Old->getType(), Call));
    return;
  }

  // Args is a copy, so a refusal below leaves the call as it was. The pointer may be the first
  // argument of a burst load, or either of the first two of an asynchronous copy.
  SmallVector<Value *, 8> Args(Call->args());
  if (ID == ZYTIntrinsic::burstload && Args.size() != 3)
    return unsupported(Call, "a burst load of another shape");
  if (ID == ZYTIntrinsic::asynccopy && Args.size() != 3)
    return unsupported(Call, "an asynchronous copy of another shape");
  for (unsigned I = 0; I != Args.size(); ++I) {
    if (Args[I] != Old)
      continue;
    if ((ID == ZYTIntrinsic::burstload && I != 0) || (ID == ZYTIntrinsic::asynccopy && I == 2))
      return unsupported(Call, "the pointer is not an address operand");
    Args[I] = New;
  }

  // Fixed parameters take the types of the actual arguments. Variadic arguments lie beyond
  // getNumParams, so a printf that receives the pointer as one of them keeps its function type and
  // its callee.
  SmallVector<Type *, 8> Params;
  for (unsigned I = 0, E = Callee->getFunctionType()->getNumParams(); I != E; ++I)
    Params.push_back(Args[I]->getType());
  auto *FTy = FunctionType::get(Call->getType(), Params, Callee->isVarArg());
  Function *NewCallee = Callee;
  if (ID == ZYTIntrinsic::asynccopy) {
    NewCallee = getOrInsertZYTIntrinsic(M, ID, FTy, Params);
  } else if (ID == ZYTIntrinsic::burstload) {
    NewCallee = getOrInsertZYTIntrinsic(M, ID, FTy, {Call->getType(), New->getType()});
  } else if (FTy != Callee->getFunctionType()) {
    // The name encodes the new parameter types, so calls with the same types share one
    // declaration, created on first need with the linkage, attributes and convention of the old
    // callee.
    std::string Name = mangleNameForFunctionType(Identifier, FTy);
    NewCallee = M.getFunction(Name);
    if (!NewCallee) {
      NewCallee = Function::Create(FTy, Callee->getLinkage(), Name, M);
      NewCallee->setAttributes(Callee->getAttributes());
      NewCallee->setCallingConv(Callee->getCallingConv());
    }
  }
  // A function found by name may have been declared with another type, and a call of type FTy to
  // it would not match.
  if (NewCallee->getFunctionType() != FTy)
    return unsupported(Call, "'" + NewCallee->getName() + "' exists with another type");

  CallInst *NewCall = CallInst::Create(FTy, NewCallee, Args, "", Call);
  NewCall->setCallingConv(Call->getCallingConv());
  NewCall->setAttributes(Call->getAttributes());
  if (auto *Plain = dyn_cast<CallInst>(Call))
    NewCall->setTailCallKind(Plain->getTailCallKind());
  replaceWith(Call, NewCall);
}

void PointerUseReplacer::destroyDeadConstants() {
  // Expressions can nest, and an inner one is free only after the outer one has gone. If the call
  // argument bitcast(gep(Old)) was moved, the list holds the gep first: pass one skips it and
  // destroys the bitcast, pass two destroys the gep, and pass three finds nothing and ends the
  // loop.
  bool Destroyed = true;
  while (Destroyed) {
    Destroyed = false;
    for (WeakVH &VH : RebuiltConstants) {
      auto *C = cast_or_null<Constant>(static_cast<Value *>(VH));
      if (C && C->use_empty()) {
        C->destroyConstant();
        Destroyed = true;
      }
    }
  }
}

} // namespace

bool replaceUsesOfSameType(Value *Old, Value *New) {
  // Types are unique within a context, so comparing the pointers is enough.
  if (Old->getType() != New->getType()) {
#ifdef MIVO_CHECKED_BUILD
    __builtin_trap();
#endif
    reportInternalError(Old->getContext(), "replacing a value of type " + describe(Old->getType()) +
                                               " by one of type " + describe(New->getType()));
    return false;
  }
  Old->replaceAllUsesWith(New);
  return true;
}

void replacePointerUses(Value *Old, Value *New, SmallVectorImpl<Instruction *> &Handled,
                        PointerReplacementMap &Map, const PointerUserCallback &OnUser) {
  PointerUseReplacer(Handled, Map).run(Old, New, OnUser);
}

void collectAndEraseValues(Value *Old, Value *New, const RecursiveValueEraser::Callback &OnErase) {
  SmallVector<Instruction *, 16> Handled;
  PointerReplacementMap Map;
  // OnErase doubles as the user callback, so it sees each direct user of Old before the rebuild,
  // as well as the values erased later. It must accept a user that stays alive.
  replacePointerUses(Old, New, Handled, Map, OnErase);

  // Erasing one instruction can take others of the list with it. The weak handles show which are
  // left, where raw pointers would dangle.
  std::vector<WeakVH> Left(Handled.begin(), Handled.end());
  {
    // The braces end this eraser's life before the leftovers are examined.
    RecursiveValueEraser Eraser(0, OnErase);
    for (Instruction *I : Handled)
      if (I->use_empty())
        Eraser.insert(I);
  }

  // What is left and only used by other leftovers (a phi and the element
  // pointer of its loop) is dead as well.
  SmallPtrSet<Instruction *, 16> Dead;
  for (WeakVH &VH : Left)
    if (auto *I = liveInstruction(VH))
      Dead.insert(I);
  // Every leftover starts out as dead and is taken off once it has a user outside the set, until
  // nothing changes. A phi P and its element pointer G that use just each other both stay in. If a
  // live store also uses G, the first pass drops G and then P follows, since its user G is no
  // longer in the set.
  bool Shrunk = true;
  while (Shrunk) {
    Shrunk = false;
    for (WeakVH &VH : Left) {
      auto *I = liveInstruction(VH);
      if (!I || !Dead.count(I))
        continue;
      for (User *U : I->users()) {
        auto *UI = dyn_cast<Instruction>(U);
        if (!UI || !Dead.count(UI)) {
          Dead.erase(I);
          Shrunk = true;
          break;
        }
      }
    }
  }
  RecursiveValueEraser Eraser(0, OnErase);
  for (WeakVH &VH : Left)
    if (auto *I = liveInstruction(VH); I && Dead.count(I))
      Eraser.insert(I);
}

} // namespace pxc
