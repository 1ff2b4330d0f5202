/*
 * Rewrites accesses that view a memory object through another register layout into accesses of the
 * object's own registers. trackPointer records a root at offset zero and queues the uses that need
 * work; processWorklist walks on from each of them through casts, element pointers, phis, selects
 * and calls, while Offsets keeps how far each pointer lies from its base, in bytes and, on a
 * register boundary, in registers. Loads and stores below a reinterpreting cast are planned by
 * planAccess and rebuilt. Replaced instructions are only queued for removal, so finish has to run
 * after the last worklist is drained.
 */
#include "passes/memory/PointerCastLowering.h"

#include "passes/memory/NewLowerPointerCastsPass.h"
#include "passes/memory/PointerUseReplacement.h"
#include "passes/memory/RegisterAccess.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/NameUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/KnownBits.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace pxc {

namespace {

// Compared with demangled names here, and mangled again in rewriteLoad for each new function type.
constexpr StringLiteral ConstantBufferIndex("VEM::ConstantBufferIndex");

// Only a declaration counts: a function with a body under the same name is an ordinary callee,
// which rewriteCall may clone.
bool isConstantBufferIndex(const Function *F) {
  return F && F->isDeclaration() && demangleBuiltinName(F->getName()) == ConstantBufferIndex;
}

// The integer V at type Ty (sign-extended, as offsets combine), before
// InsertPt.
Value *offsetAs(Value *V, Type *Ty, Instruction *InsertPt) {
  if (V->getType() == Ty)
    return V;
  // Sign extension keeps a negative offset negative: -4 in 32 bits stays -4 in 64, where zero
  // extension would give 4294967292.
  IRBuilder<> B(InsertPt);
  return B.CreateSExtOrTrunc(V, Ty);
}

// I scaled by Size, named when a new multiply is made.
Value *scaled(Value *I, uint64_t Size, const char *Name, Instruction *InsertPt) {
  if (Size == 1)
    return I;
  Value *V = combineOffsets(Instruction::Mul, I, ConstantInt::get(I->getType(), Size), InsertPt);
  if (auto *Inst = dyn_cast<Instruction>(V); Inst && !Inst->hasName())
    Inst->setName(Name);
  return V;
}

} // namespace

// A vector of pointers is no PointerType and gives false, as does a constant-space pointer without
// a known base object. The generic case tests for equality, so a pointer that may be private or
// something else is not a candidate.
bool needsPointerLowering(Value *V, ModuleMemoryInfo &Memory) {
  auto *PT = dyn_cast<PointerType>(V->getType());
  if (!PT)
    return false;
  unsigned AS = PT->getAddressSpace();
  if (AS == addrspace::Constant) {
    Value *Base = Memory.getBaseObject(V);
    return Base && !Memory.isUsedBeyondPrintf(Base);
  }
  if (AS == addrspace::Generic)
    return (Memory.getPointerSpaces(V) & 7) == PSF_Private;
  return addrspace::isAccessedByRegisters(AS);
}

// Walks forward from Start, pairing each use with the pointee type it is expected to see. Casts,
// phis and selects hand that type on unchanged, so a cast alone is no reason to lower; only an
// access, element pointer or parameter that disagrees with it is. An element pointer replaces the
// expected type by its result element type.
bool useNeedsLowering(Use &Start, Type *Expected, ModuleMemoryInfo &Memory,
                      const TypeSizeInfo &Sizes) {
  SmallVector<std::pair<Use *, Type *>, 16> Work{{&Start, Expected}};
  // Loops of phis would otherwise be walked for ever.
  SmallPtrSet<const Use *, 16> Seen{&Start};
  auto PushUses = [&](Value *V, Type *T) {
    for (Use &U : V->uses())
      if (Seen.insert(&U).second)
        Work.push_back({&U, T});
  };
  while (!Work.empty()) {
    auto [U, T] = Work.pop_back_val();
    User *R = U->getUser();
    // Constant expressions are not followed; rewriteUse likewise acts on instructions only.
    if (isa<Constant>(R))
      continue;
    if (isa<PHINode>(R) || isa<SelectInst>(R) || isa<BitCastInst>(R) || isa<AddrSpaceCastInst>(R)) {
      PushUses(R, T);
    } else if (auto *Load = dyn_cast<LoadInst>(R)) {
      if (!isRegisterCompatible(Load->getType(), T, Sizes))
        return true;
      // From here on the expected type is the loaded pointer's own pointee, no longer T.
      if (Load->getType()->isPointerTy() && needsPointerLowering(Load, Memory))
        PushUses(Load, getPointerElementType(Load->getType()));
    } else if (auto *Store = dyn_cast<StoreInst>(R)) {
      // Only the pointer operand makes a store an access of the object. Where the pointer is
      // itself the stored value, its pointee is not touched.
      if (U->getOperandNo() == StoreInst::getPointerOperandIndex() &&
          !isRegisterCompatible(Store->getValueOperand()->getType(), T, Sizes))
        return true;
    } else if (auto *GEP = dyn_cast<GetElementPtrInst>(R)) {
      if (!isRegisterCompatible(GEP->getSourceElementType(), T, Sizes))
        return true;
      PushUses(GEP, GEP->getResultElementType());
    } else if (auto *CmpXchg = dyn_cast<AtomicCmpXchgInst>(R)) {
      if (!isRegisterCompatible(CmpXchg->getNewValOperand()->getType(), T, Sizes))
        return true;
    } else if (auto *RMW = dyn_cast<AtomicRMWInst>(R)) {
      if (!isRegisterCompatible(RMW->getValOperand()->getType(), T, Sizes))
        return true;
    } else if (auto *Call = dyn_cast<CallBase>(R)) {
      Function *Callee = Call->getCalledFunction();
      if (!Callee || !Call->isArgOperand(U))
        return false;
      unsigned ArgNo = Call->getArgOperandNo(U);
      // A declaration has no body to clone. Only the pointer argument of the constant buffer read
      // goes on to the type check, because rewriteLoad can rebuild that call.
      if (Callee->isDeclaration() && !(isConstantBufferIndex(Callee) && ArgNo == 1))
        return false;
      if (ArgNo >= Callee->getFunctionType()->getNumParams())
        return false;
      Type *Param = getPointerElementType(Callee->getFunctionType()->getParamType(ArgNo));
      if (Param && !isRegisterCompatible(Param, T, Sizes))
        return true;
    }
  }
  return false;
}

PointerCastLowering::PointerCastLowering(Module &M, ModuleMemoryInfo &Memory, APIKind Kind)
    : M(M), DL(M.getDataLayout()), Memory(Memory), Kind(Kind), Sizes(M) {
  Offsets.max_load_factor(1.0f);
}

// Sets V to zero in both units, and the offsets of derived pointers add up from there. Uses that
// lead to no mismatched access are not queued and keep their code. rewriteCall also calls this,
// for the parameter of a new clone, while processWorklist is still running.
void PointerCastLowering::trackPointer(Value *V) {
  Tracked = true;
  IntegerType *I32 = Type::getInt32Ty(M.getContext());
  Offsets[V] = {ConstantInt::get(I32, 0), ConstantInt::get(I32, 0)};
  Type *Pointee = getPointerElementType(V->getType());
  for (Use &U : V->uses())
    if (useNeedsLowering(U, Pointee, Memory, Sizes))
      Worklist.push_back(&U);
}

void PointerCastLowering::processWorklist() {
  // Rewriting a call may track a clone's parameter, which appends to Worklist in the middle of
  // this loop. The index, with the size read afresh each round, takes those uses in too; an
  // iterator could dangle when the list grows.
  for (size_t I = 0; I < Worklist.size(); ++I)
    rewriteUse(*Worklist[I], false);
  Worklist.clear();
}

// A use list can only be walked forwards, so the uses are gathered first and pushed in reverse.
// Popping Pending from the back then visits them in use-list order.
void PointerCastLowering::followUses(Value *V, bool Reinterpreted) {
  SmallVector<Use *, 8> Uses;
  for (Use &U : V->uses())
    Uses.push_back(&U);
  for (auto It = Uses.rbegin(); It != Uses.rend(); ++It)
    Pending.push_back({*It, Reinterpreted});
}

// Depth-first walk from one use. Reinterpreted tells whether a cast on the path has changed the
// register layout; once set, it stays set for everything below. Loads, stores and calls are
// rewritten only under it, while without it the walk just carries offsets along.
void PointerCastLowering::rewriteUse(Use &Start, bool StartReinterpreted) {
  Pending.push_back({&Start, StartReinterpreted});
  while (!Pending.empty()) {
    auto [U, Reinterpreted] = Pending.pop_back_val();
    // A use can be reached from more than one tracked pointer, or again round a cycle. Only the
    // first visit counts, which also makes the walk end.
    if (!Processed.insert(U).second)
      continue;
    auto *I = dyn_cast<Instruction>(U->getUser());
    if (!I)
      continue;
    if (auto *Load = dyn_cast<LoadInst>(I)) {
      Value *Pointer = Load->getPointerOperand();
      Value *Loaded = Reinterpreted ? rewriteLoad(*Load, 0) : Load;
      followLoadedPointer(Loaded, Pointer, Reinterpreted);
    } else if (auto *Store = dyn_cast<StoreInst>(I)) {
      if (Reinterpreted && U->getOperandNo() == StoreInst::getPointerOperandIndex())
        rewriteStore(*Store);
    } else if (isa<GetElementPtrInst>(I)) {
      rewriteGEP(*U, Reinterpreted);
    } else if (auto *Cast = dyn_cast<BitCastInst>(I)) {
      auto It = Offsets.find(Cast->getOperand(0));
      if (It == Offsets.end())
        continue;
      Offsets[Cast] = It->second;
      Type *From = getPointerElementType(Cast->getSrcTy());
      Type *To = getPointerElementType(Cast->getDestTy());
      // A bitcast moves nothing, so the offsets carry over as they are. The uses below are marked
      // when the two pointees differ in register layout or when either of them is unknown.
      bool Compatible = From && To && isRegisterCompatible(From, To, Sizes);
      followUses(Cast, Reinterpreted || !Compatible);
    } else if (isa<AddrSpaceCastInst>(I)) {
      auto It = Offsets.find(I->getOperand(0));
      if (It == Offsets.end())
        continue;
      Offsets[I] = It->second;
      // Marked even if the pointee type is the same, so that the accesses below are rebuilt on the
      // base object's address.
      followUses(I, true);
    } else if (isa<PHINode>(I)) {
      rewritePhi(*U, Reinterpreted);
    } else if (isa<SelectInst>(I)) {
      rewriteSelect(*U, Reinterpreted);
    } else if (isa<CallBase>(I) && Reinterpreted) {
      rewriteCall(*U);
    }
  }
}

// Continues the walk through a pointer that was itself read from memory. It takes over the offsets
// recorded for the address it was read from; without such a record, or when it is no candidate,
// the walk ends here.
void PointerCastLowering::followLoadedPointer(Value *Loaded, Value *Pointer, bool Reinterpreted) {
  if (!Loaded->getType()->isPointerTy() || !needsPointerLowering(Loaded, Memory))
    return;
  auto It = Offsets.find(Pointer);
  if (It == Offsets.end())
    return;
  Offsets[Loaded] = It->second;
  followUses(Loaded, Reinterpreted);
}

// Finds the new pointer's distance from its base object by adding each index in turn to the
// offsets of the GEP's pointer; the GEP itself is not changed. Starting from zero with 4-byte
// registers, indices 0 and 2 into [4 x i16] give byte 4 and register 1. Indices 0 and 3 give byte
// 6, which is no multiple of 4, so only the byte offset is kept.
void PointerCastLowering::rewriteGEP(Use &U, bool Reinterpreted) {
  auto *GEP = cast<GetElementPtrInst>(U.getUser());
  if (U.getOperandNo() != GetElementPtrInst::getPointerOperandIndex())
    return;
  auto Known = Offsets.find(GEP->getPointerOperand());
  Value *Base = Memory.getBaseObject(GEP->getPointerOperand());
  if (Known == Offsets.end() || !Base)
    return;
  Type *BaseElement = getPointerElementType(Base->getType());
  bool Mixed = false;
  Type *RegisterElement = BaseElement ? getRegisterElementType(BaseElement, Sizes, Mixed) : nullptr;
  if (!RegisterElement)
    return;
  const uint64_t W = getRegisterWidth(RegisterElement, Sizes);

  Value *Bytes = Known->second.bytes, *Regs = Known->second.regs;
  if (!Bytes)
    return;
  // Adds a constant step (register offsets only while on a boundary).
  auto AddConstant = [&](int64_t Step, bool Packed) {
    if (Step == 0)
      return;
    Bytes = combineOffsets(Instruction::Add, Bytes, ConstantInt::get(Bytes->getType(), Step), GEP);
    // A dropped register offset does not come back: two steps of 2 bytes reach byte 4 with the
    // byte offset alone. The width is made signed so that negative steps divide properly: -8 bytes
    // with 4-byte registers is -2 registers, where unsigned division would give a huge number.
    if (Regs && !Packed && Step % static_cast<int64_t>(W) == 0)
      Regs = combineOffsets(Instruction::Add, Regs,
                            ConstantInt::get(Regs->getType(), Step / static_cast<int64_t>(W)), GEP);
    else
      Regs = nullptr;
  };
  Type *T = GEP->getSourceElementType();
  bool First = true;
  for (Use &Index : GEP->indices()) {
    Value *Idx = Index.get();
    // The first index steps over whole source elements, even if these are structs; only later ones
    // pick a member. The cast to ConstantInt relies on the IR rule that struct indices are
    // constant.
    if (!First && T->isStructTy()) {
      auto *ST = cast<StructType>(T);
      unsigned Member = static_cast<unsigned>(cast<ConstantInt>(Idx)->getZExtValue());
      AddConstant(static_cast<int64_t>(DL.getStructLayout(ST)->getElementOffset(Member)),
                  ST->isPacked());
      T = ST->getElementType(Member);
      continue;
    }
    Type *Element = First ? T
                          : (isa<ArrayType>(T) ? T->getArrayElementType()
                                               : cast<VectorType>(T)->getElementType());
    uint64_t E = Sizes.getAllocSize(Element);
    if (auto *C = dyn_cast<ConstantInt>(Idx)) {
      AddConstant(C->getSExtValue() * static_cast<int64_t>(E), false);
    } else {
      // With 16-byte elements and 4-byte registers, index i adds i * 16 bytes and i * 4 registers.
      // With 2-byte elements there is no whole number of registers per step, so only the bytes go
      // on.
      Bytes = combineOffsets(Instruction::Add, Bytes, scaled(Idx, E, "OffsetInBytes", GEP), GEP);
      if (Regs && E % W == 0)
        Regs = combineOffsets(Instruction::Add, Regs, scaled(Idx, E / W, "OffsetInRegs", GEP), GEP);
      else
        Regs = nullptr;
    }
    T = Element;
    First = false;
  }
  Offsets[GEP] = {Bytes, Regs};
  followUses(GEP, Reinterpreted);
}

// Runs once per incoming use. The first visit creates a parallel phi for the bytes, and one for
// the registers if that arm has a register offset; each visit then adds its own arm. The pointer
// phi gets its offsets, and its uses are followed, only when the byte phi has as many arms as the
// pointer phi. If some arm never gets an offset, that point is not reached and finish removes the
// partial phis.
void PointerCastLowering::rewritePhi(Use &U, bool Reinterpreted) {
  auto *Phi = cast<PHINode>(U.getUser());
  auto Known = Offsets.find(U.get());
  if (Known == Offsets.end() || !Known->second.bytes)
    return;
  const PointerOffsets Incoming = Known->second;
  BasicBlock *From = Phi->getIncomingBlock(U);
  MergeState &S = Merges[Phi];
  if (!S.bytes) {
    S.bytes = PHINode::Create(Incoming.bytes->getType(), Phi->getNumIncomingValues(), "", Phi);
    forgetIfDead(S.bytes);
    if (Incoming.regs) {
      S.regs = PHINode::Create(Incoming.regs->getType(), Phi->getNumIncomingValues(), "", Phi);
      forgetIfDead(S.regs);
    } else {
      S.regsDropped = true;
    }
  }
  // One reinterpreted arm is enough to have everything below the phi rewritten, whichever arm
  // arrives last.
  S.reinterpreted |= Reinterpreted;
  auto *BytesPhi = cast<PHINode>(S.bytes);
  // A phi operand must be available at the end of its incoming block, so a conversion goes before
  // that block's terminator and not next to the phi. The first arm to arrive fixes the type.
  BytesPhi->addIncoming(offsetAs(Incoming.bytes, BytesPhi->getType(), From->getTerminator()), From);
  if (!S.regsDropped && Incoming.regs) {
    auto *RegsPhi = cast<PHINode>(S.regs);
    RegsPhi->addIncoming(offsetAs(Incoming.regs, RegsPhi->getType(), From->getTerminator()), From);
  } else {
    // One arm off a register boundary spoils the register offset of the whole merge; the byte phi
    // still describes it.
    S.regsDropped = true;
  }
  if (BytesPhi->getNumIncomingValues() != Phi->getNumIncomingValues())
    return;
  Offsets[Phi] = {BytesPhi, S.regsDropped ? nullptr : S.regs};
  followUses(Phi, S.reinterpreted);
}

// Works like rewritePhi, except that both arms of the new selects start as zero placeholders and
// are filled in when their use is visited. A select has its full operand count from the start, so
// visits tells when both arms are known; until then the placeholders must not be read as offsets.
void PointerCastLowering::rewriteSelect(Use &U, bool Reinterpreted) {
  auto *Select = cast<SelectInst>(U.getUser());
  if (U.getOperandNo() == 0 || !Memory.getBaseObject(Select))
    return;
  auto Known = Offsets.find(U.get());
  if (Known == Offsets.end() || !Known->second.bytes)
    return;
  const PointerOffsets Incoming = Known->second;
  MergeState &S = Merges[Select];
  IRBuilder<> B(Select);
  if (!S.bytes) {
    Value *Zero = Constant::getNullValue(Incoming.bytes->getType());
    S.bytes = cast<Instruction>(B.Insert(SelectInst::Create(Select->getCondition(), Zero, Zero)));
    forgetIfDead(S.bytes);
    if (Incoming.regs) {
      Value *RegZero = Constant::getNullValue(Incoming.regs->getType());
      S.regs =
          cast<Instruction>(B.Insert(SelectInst::Create(Select->getCondition(), RegZero, RegZero)));
      forgetIfDead(S.regs);
    } else {
      S.regsDropped = true;
    }
  }
  S.reinterpreted |= Reinterpreted;
  unsigned Arm = U.getOperandNo();
  // Any conversion goes before the new select, which uses it and stands ahead of the pointer
  // select.
  S.bytes->setOperand(Arm, offsetAs(Incoming.bytes, S.bytes->getType(), S.bytes));
  if (!S.regsDropped && Incoming.regs)
    S.regs->setOperand(Arm, offsetAs(Incoming.regs, S.regs->getType(), S.regs));
  else
    S.regsDropped = true;
  if (++S.visits < 2)
    return;
  Offsets[Select] = {S.bytes, S.regsDropped ? nullptr : S.regs};
  followUses(Select, S.reinterpreted);
}

// Works out which registers of the base object an access of type Ty through Pointer touches; false
// means that the access stays as it is. Reading an i16 at constant byte 6 of an object with 4-byte
// registers gives width 4, elementSize 2 and position 1, the second half of register 1. Position
// counts elements of the access, not bytes.
bool PointerCastLowering::planAccess(Value *Pointer, Type *Ty, Access &A) {
  A.base = Memory.getBaseObject(Pointer);
  if (!A.base || !A.base->getType()->isPointerTy())
    return false;
  Type *BaseElement = getPointerElementType(A.base->getType());
  if (!BaseElement || !BaseElement->isSized())
    return false;
  Type *BaseRegister = getRegisterElementType(BaseElement, Sizes, A.mixedBase);
  bool MixedAccess = false;
  A.element = getRegisterElementType(Ty, Sizes, MixedAccess);
  if (!BaseRegister || !A.element || MixedAccess)
    return false;
  A.width = getRegisterWidth(BaseRegister, Sizes);
  A.registerInt = getRegisterIntegerType(BaseRegister, Sizes);
  A.elementSize = Sizes.getAllocSize(A.element);
  A.size = Sizes.getAllocSize(Ty);

  auto Known = Offsets.find(Pointer);
  if (Known == Offsets.end())
    return false;
  A.byteOffset = Known->second.bytes;
  // A mixed struct has no single register width, so a count of registers would not locate a
  // member; its accesses go by bytes.
  if (Known->second.regs && !A.mixedBase) {
    A.offset = Known->second.regs;
    A.inBytes = false;
  } else if (A.byteOffset) {
    A.offset = A.byteOffset;
    A.inBytes = true;
  } else {
    return false;
  }
  // Inside a mixed struct only constant offsets find their member.
  if (A.mixedBase && !isa<ConstantInt>(A.byteOffset))
    return false;

  // Only elements narrower than a register have a position inside it. The part is fixed at compile
  // time if the low bits of the offset are known, even for a variable offset: i * 4 + 2 with
  // 4-byte registers ends in binary 10 for every i, so a 2-byte element is at position 1. The mask
  // relies on the width being a power of two.
  if (A.elementSize < A.width && A.inBytes) {
    KnownBits Bits = computeKnownBits(A.byteOffset, DL);
    APInt Mask(Bits.getBitWidth(), A.width - 1);
    if (((Bits.Zero | Bits.One) & Mask) == Mask)
      A.position = static_cast<unsigned>((Bits.One & Mask).getZExtValue() / A.elementSize);
    else
      A.dynamic = true;
  }
  // The element index of a wider value comes from the arithmetic that
  // formed its byte offset; anything else (a phi of offsets) stays.
  if (A.dynamic && A.elementSize > 1 && !isa<BinaryOperator>(A.byteOffset))
    return false;
  // One register holds the value only when it is narrower than it (and an
  // aggregate is taken as its 16 bits).
  bool Aggregate = Ty->isAggregateType() || Ty->isVectorTy();
  if (A.dynamic && (A.size >= A.width || (Aggregate && A.size != 2)))
    return false;
  return true;
}

Type *PointerCastLowering::registersType(const Access &A, unsigned Count) const {
  if (Count == 1)
    return A.registerInt;
  Type *Register = A.registerInt;
  // GLSL register arrays hold one-member packed structs.
  if (Kind == API_GLSL)
    Register = StructType::get(M.getContext(), {A.registerInt}, /*isPacked=*/true);
  return ArrayType::get(Register, Count);
}

// V may be a constant, which cannot be erased, or the object itself, which Keep protects.
void PointerCastLowering::eraseCreated(Value *V, Value *Keep) {
  if (V != Keep && isa<Instruction>(V))
    Eraser.insert(V);
}

Value *PointerCastLowering::produceValue(SmallVectorImpl<Value *> &Elements, const Access &A,
                                         Type *Ty, Instruction *InsertPt) {
  SmallVector<Value *, 16> Regrouped;
  repackElements(Elements, nullptr, Regrouped, A.element, InsertPt, {}, false, Sizes);
  size_t Drop = std::min<size_t>(A.position, Regrouped.size());
  for (size_t I = 0; I != Drop; ++I)
    eraseCreated(Regrouped[I], nullptr);
  Regrouped.erase(Regrouped.begin(), Regrouped.begin() + Drop);
  Value *Result = buildFromElements(Ty, Regrouped, Sizes.keepsThreeElementVectors(), InsertPt);
  for (Value *Left : Regrouped)
    eraseCreated(Left, nullptr);
  return Result;
}

Value *PointerCastLowering::rewriteLoad(Instruction &I, unsigned PointerIndex) {
  Value *Pointer = I.getOperand(PointerIndex);
  Type *Ty = I.getType();
  Access A;
  if (!planAccess(Pointer, Ty, A))
    return &I;
  auto *PtrTy = cast<PointerType>(Pointer->getType());
  Value *Address =
      getRegisterAddress(A.base, A.offset, A.inBytes, PtrTy->getAddressSpace(), &I, Sizes);
  // Keeps the access and swaps only its address for the register address, cast to the old pointer
  // type. This is enough when the access already fits the object's registers.
  auto CastBack = [&]() -> Value * {
    I.setOperand(PointerIndex, CastInst::CreatePointerBitCastOrAddrSpaceCast(
                                   Address, PtrTy, "BufferCompatibleCastBack", &I));
    forgetIfDead(Pointer);
    return &I;
  };

  SmallVector<Value *, 16> Elements;
  auto *Load = dyn_cast<LoadInst>(&I);
  if (A.mixedBase) {
    auto *GEP = dyn_cast<GetElementPtrInst>(Address);
    if (GEP && Sizes.getAllocSize(GEP->getResultElementType()) == A.elementSize)
      return CastBack();
    eraseCreated(Address, A.base);
    // A constant buffer call is not split into members; it stays as it was.
    if (!Load)
      return &I;
    StructElementPointers Members = buildStructElementPointers(
        A.base, Ty, cast<ConstantInt>(A.byteOffset)->getZExtValue(), &I, Sizes);
    for (Value *Member : Members.pointers) {
      auto *Part = new LoadInst(getPointerElementType(Member->getType()), Member, "SrcStructLoaded",
                                Load->isVolatile(),
                                DL.getABITypeAlign(getPointerElementType(Member->getType())), &I);
      copyInstructionMetadata(&I, Part);
      // A range describes values of the old type and does not fit a load of another one.
      Part->setMetadata(LLVMContext::MD_range, nullptr);
      flattenToElements(Part, Elements, Sizes.keepsThreeElementVectors(), &I);
    }
    A.position = Members.position;
  } else {
    if (A.width == getRegisterWidth(A.element, Sizes))
      return CastBack();
    // Rounds up to the number of registers touched, counted from the one holding the first byte.
    // Four i16 at position 1 with 4-byte registers give (4 + 2 + 8 - 1) / 4 = 3, as bytes 2 to 9
    // reach into a third register. A dynamic access is narrower than a register, so it gives 1.
    unsigned Count = static_cast<unsigned>(
        (A.width + (A.dynamic ? 0 : A.position) * A.elementSize + A.size - 1) / A.width);
    Type *RegistersTy = registersType(A, Count);
    Value *Source = Address;
    // Starting from the source of the address cast avoids a cast of a cast; the bypassed one is
    // queued for removal.
    if (auto *Cast = dyn_cast<BitCastInst>(Address)) {
      Source = Cast->getOperand(0);
      Eraser.insert(Cast);
    }
    Value *Typed = CastInst::CreatePointerBitCastOrAddrSpaceCast(
        Source, PointerType::get(RegistersTy, PtrTy->getAddressSpace()), "LoadArrBitcast", &I);
    Instruction *Loaded;
    if (Load) {
      // The address is on a register boundary, not necessarily on one of the whole array, so the
      // load claims one register's alignment only.
      Loaded = new LoadInst(RegistersTy, Typed, "SrcArrLoaded", Load->isVolatile(),
                            DL.getABITypeAlign(A.registerInt), &I);
    } else {
      auto &Call = cast<CallBase>(I);
      auto *FTy = FunctionType::get(
          RegistersTy,
          {Call.getArgOperand(0)->getType(), Typed->getType(), Call.getArgOperand(2)->getType()},
          false);
      std::string Name = mangleNameForFunctionType(ConstantBufferIndex, FTy);
      Function *Callee = M.getFunction(Name);
      if (!Callee) {
        Callee = Function::Create(FTy, GlobalValue::ExternalLinkage, Name, M);
        Callee->setAttributes(Call.getCalledFunction()->getAttributes());
      }
      // A function that already has this name but another type cannot take these arguments, so the
      // old call stays and only the new cast is dropped.
      if (Callee->getFunctionType() != FTy) {
        Eraser.insert(Typed);
        return &I;
      }
      Loaded = CallInst::Create(FTy, Callee, {Call.getArgOperand(0), Typed, Call.getArgOperand(2)},
                                "SrcArrLoaded", &I);
    }
    copyInstructionMetadata(&I, Loaded);
    Loaded->setMetadata(LLVMContext::MD_range, nullptr);
    // The part is picked from the single loaded register at run time, so the regrouping by
    // A.position is skipped.
    if (A.dynamic) {
      Value *Result = extractAtDynamicOffset(Loaded, Ty, A.byteOffset, &I, Sizes);
      replaceUsesOfSameType(&I, Result);
      Eraser.insert(&I);
      return Result;
    }
    flattenToElements(Loaded, Elements, Sizes.keepsThreeElementVectors(), &I);
  }
  Value *Result = produceValue(Elements, A, Ty, &I);
  replaceUsesOfSameType(&I, Result);
  Eraser.insert(&I);
  return Result;
}

// If the value's registers are as wide as the object's, or a mixed struct has a member of the
// value's size at the address, only the address is replaced. Elements narrower than a register go
// to storeNarrow, since the rest of the register must survive. Wider ones go to storeRegisters,
// which splits them, such as an i64 stored into 16-bit storage.
void PointerCastLowering::rewriteStore(StoreInst &Store) {
  Value *Pointer = Store.getPointerOperand();
  Value *Val = Store.getValueOperand();
  Access A;
  if (!planAccess(Pointer, Val->getType(), A))
    return;
  auto *PtrTy = cast<PointerType>(Pointer->getType());
  Value *Address =
      getRegisterAddress(A.base, A.offset, A.inBytes, PtrTy->getAddressSpace(), &Store, Sizes);
  auto *GEP = dyn_cast<GetElementPtrInst>(Address);
  if (A.width == getRegisterWidth(A.element, Sizes) ||
      (A.mixedBase && GEP && Sizes.getAllocSize(GEP->getResultElementType()) == A.size)) {
    Store.setOperand(StoreInst::getPointerOperandIndex(),
                     CastInst::CreatePointerBitCastOrAddrSpaceCast(
                         Address, PtrTy, "BufferCompatibleCastBack", &Store));
    forgetIfDead(Pointer);
    return;
  }
  if (A.elementSize < A.width)
    storeNarrow(Store, A, Address);
  else
    storeRegisters(Store, A, Address);
}

// A value inside one register: the register is read, the value's bits
// replace their part of it, and the register is written back.
void PointerCastLowering::storeNarrow(StoreInst &Store, const Access &A, Value *Address) {
  IRBuilder<> B(&Store);
  Value *Val = Store.getValueOperand();
  const bool KeepThree = Kind == API_GLSL;
  Value *RegisterPtr = Address;
  IntegerType *RegisterTy = A.registerInt;
  unsigned Position = A.position;
  if (A.mixedBase) {
    // The register is the member holding the offset.
    eraseCreated(Address, A.base);
    StructElementPointers Members = buildStructElementPointers(
        A.base, Val->getType(), cast<ConstantInt>(A.byteOffset)->getZExtValue(), &Store, Sizes);
    // Without exactly one member to hold the value, the original store stays.
    if (Members.pointers.size() != 1)
      return;
    RegisterPtr = Members.pointers[0];
    Position = Members.position;
  }
  Type *RegisterValueTy = getPointerElementType(RegisterPtr->getType());
  // This extra read is volatile whenever the store is, and so is the write at the end.
  LoadInst *Register =
      B.CreateAlignedLoad(RegisterValueTy, RegisterPtr, DL.getABITypeAlign(RegisterValueTy),
                          Store.isVolatile(), "ReconstructionRegister");
  Value *Merged;
  if (A.dynamic) {
    IntegerType *I32 = B.getInt32Ty();
    Value *Offset32 = B.CreateZExtOrTrunc(A.byteOffset, I32);
    Value *PositionBytes;
    if (A.elementSize == 1) {
      PositionBytes = B.CreateURem(Offset32, B.getInt32(A.width));
    } else {
      // The index is reduced to its place in the register and scaled back to bytes: index 3 of
      // 2-byte elements with 4-byte registers gives 3 % 2 = 1, so byte 2.
      Value *Index =
          B.CreateZExtOrTrunc(getElementIndex(A.byteOffset, A.elementSize, I32, &Store), I32);
      PositionBytes = B.CreateMul(
          B.CreateURem(Index, B.getInt32(static_cast<uint32_t>(A.width / A.elementSize))),
          B.getInt32(static_cast<uint32_t>(A.elementSize)));
    }
    // For a byte whose offset is 6 at run time, with 4-byte registers, PositionBytes is 6 % 4 = 2,
    // Bits is 16, Low is 0xff and Mask is 0xff00ffff. The And then clears just the third byte of
    // the register and the Or puts the value there.
    Value *Bits = B.CreateShl(PositionBytes, 3, "OffsetInBits");
    // Sizes from 4 bytes up take the full mask directly; for 8 bytes the other arm would shift by
    // 64, which is undefined.
    uint64_t Low = A.size >= 4 ? 0xffffffffu : (uint64_t(1) << (A.size * 8)) - 1;
    Value *Mask = B.CreateXor(B.CreateShl(B.getInt32(static_cast<uint32_t>(Low)), Bits),
                              B.getInt32(-1), "mask");
    Value *V = Val;
    // Zero extension and shifts work on integers only, so other values are first taken as their
    // bits.
    if (V->getType()->isHalfTy())
      V = B.CreateBitCast(V, B.getInt16Ty());
    else if (!V->getType()->isIntegerTy())
      V = B.CreateBitOrPointerCast(V, B.getIntNTy(static_cast<unsigned>(A.size * 8)));
    V = B.CreateShl(B.CreateZExt(V, I32), Bits);
    Value *Kept = B.CreateAnd(B.CreateZExt(Register, I32), Mask);
    Merged = B.CreateOr(Kept, V);
    // The merge is done in 32 bits, so a narrower register takes back only the low part.
    if (A.width < 4)
      Merged = B.CreateTrunc(Merged, RegisterTy);
  } else {
    SmallVector<Value *, 8> RegisterElements, ValueElements, Parts, Rebuilt;
    flattenToElements(Register, Parts, KeepThree, &Store);
    repackElements(Parts, nullptr, RegisterElements, A.element, &Store, {}, false, Sizes);
    Parts.clear();
    flattenToElements(Val, Parts, KeepThree, &Store);
    repackElements(Parts, nullptr, ValueElements, A.element, &Store, {}, false, Sizes);
    // With the part known, no masks are needed: the register is split into pieces of the value's
    // element type, the value's pieces replace theirs, and the rest go back unchanged. An i16 at
    // position 1 turns [a, b] into [a, new].
    for (size_t I = 0; I != ValueElements.size() && Position + I < RegisterElements.size(); ++I) {
      eraseCreated(RegisterElements[Position + I], nullptr);
      RegisterElements[Position + I] = ValueElements[I];
    }
    repackElements(RegisterElements, nullptr, Rebuilt, RegisterValueTy, &Store, {}, false, Sizes);
    if (Rebuilt.size() != 1)
      return;
    Merged = Rebuilt[0];
  }
  StoreInst *NewStore = B.CreateAlignedStore(
      Merged, RegisterPtr, DL.getABITypeAlign(RegisterValueTy), Store.isVolatile());
  copyInstructionMetadata(&Store, NewStore);
  forgetIfDead(Store.getPointerOperand());
  Eraser.insert(&Store);
}

// A value of whole registers: regrouped into the object's registers and
// written as an array of them (or member by member into a mixed struct).
void PointerCastLowering::storeRegisters(StoreInst &Store, const Access &A, Value *Address) {
  IRBuilder<> B(&Store);
  Value *Val = Store.getValueOperand();
  const bool KeepThree = Kind == API_GLSL;
  SmallVector<Value *, 16> Elements, Registers;
  flattenToElements(Val, Elements, KeepThree, &Store);
  auto Emit = [&](Value *V, Value *Ptr) {
    // An array of registers is stored with the alignment of one register, a single value with that
    // of its own type.
    StoreInst *NewStore = B.CreateAlignedStore(
        V, Ptr, DL.getABITypeAlign(V->getType()->isAggregateType() ? A.registerInt : V->getType()),
        Store.isVolatile());
    copyInstructionMetadata(&Store, NewStore);
  };
  if (A.mixedBase) {
    eraseCreated(Address, A.base);
    StructElementPointers Members = buildStructElementPointers(
        A.base, Val->getType(), cast<ConstantInt>(A.byteOffset)->getZExtValue(), &Store, Sizes);
    SmallVector<Type *, 8> MemberTypes;
    for (Value *Member : Members.pointers)
      MemberTypes.push_back(getPointerElementType(Member->getType()));
    // The member types steer the regrouping, so that each resulting value matches the member
    // pointer of the same index.
    repackElements(Elements, nullptr, Registers, nullptr, &Store, MemberTypes, true, Sizes);
    for (size_t I = 0; I != Registers.size(); ++I)
      Emit(Registers[I], Members.pointers[I]);
  } else {
    // An i64 stored into an object of 16-bit registers becomes four i16, written as one array of
    // four registers. The array's length is simply the number of registers the regrouping gives.
    repackElements(Elements, nullptr, Registers, A.registerInt, &Store, {}, false, Sizes);
    Type *RegistersTy = registersType(A, static_cast<unsigned>(Registers.size()));
    Value *Whole = buildFromElements(RegistersTy, Registers, KeepThree, &Store);
    Value *Target = Address;
    if (auto *Cast = dyn_cast<BitCastInst>(Address); Cast && Cast->use_empty()) {
      Target = Cast->getOperand(0);
      Eraser.insert(Cast);
    }
    auto *TargetTy = PointerType::get(RegistersTy, Target->getType()->getPointerAddressSpace());
    if (Target->getType() != TargetTy)
      Target = B.CreatePointerBitCastOrAddrSpaceCast(Target, TargetTy, "SrcArrBitcast");
    Emit(Whole, Target);
  }
  forgetIfDead(Store.getPointerOperand());
  Eraser.insert(&Store);
}

// Redirects the call to a clone whose parameter points to the object's own element type; the
// callee stays, as other calls may pass it other objects. The argument must be on a register
// boundary, because the clone counts from its parameter as register 0, and the object must not be
// a mixed struct. Otherwise the call is left alone. For declarations, only the constant buffer
// read is handled, as a load.
void PointerCastLowering::rewriteCall(Use &U) {
  auto *Call = cast<CallBase>(U.getUser());
  Function *Callee = Call->getCalledFunction();
  if (!Callee || !Call->isArgOperand(&U))
    return;
  unsigned ArgNo = Call->getArgOperandNo(&U);
  if (Callee->isDeclaration()) {
    if (isConstantBufferIndex(Callee) && ArgNo == 1) {
      Value *Pointer = U.get();
      Value *Loaded = rewriteLoad(*Call, 1);
      followLoadedPointer(Loaded, Pointer, true);
    }
    return;
  }
  Value *Arg = U.get();
  Value *Base = Memory.getBaseObject(Arg);
  auto Known = Offsets.find(Arg);
  if (!Base || Known == Offsets.end() || !Known->second.regs)
    return;
  Type *BaseElement = getPointerElementType(Base->getType());
  bool Mixed = false;
  if (!BaseElement || !getRegisterElementType(BaseElement, Sizes, Mixed) || Mixed)
    return;
  FunctionType *OldTy = Callee->getFunctionType();
  if (ArgNo >= OldTy->getNumParams())
    return;
  unsigned AS = Arg->getType()->getPointerAddressSpace();
  auto *NewArgTy = PointerType::get(BaseElement, AS);
  Value *Address = getRegisterAddress(Base, Known->second.regs, false, AS, Call, Sizes);
  Value *NewArg = CastInst::CreatePointerBitCastOrAddrSpaceCast(Address, NewArgTy,
                                                                "BufferCompatibleCast", Call);

  // Calls with the same callee, argument position and element type share one clone. The address
  // space need not be in the key, since the callee's parameter type already fixes it.
  Function *&Clone = Clones[std::make_tuple(Callee, ArgNo, BaseElement)];
  if (!Clone) {
    SmallVector<Type *, 8> Params(OldTy->param_begin(), OldTy->param_end());
    Params[ArgNo] = NewArgTy;
    auto *NewTy = FunctionType::get(OldTy->getReturnType(), Params, OldTy->isVarArg());
    Clone = Function::Create(NewTy, Callee->getLinkage(), Callee->getAddressSpace(),
                             Callee->getName(), &M);
    // The copied body still expects the old pointer types, so a new entry block casts the pointer
    // parameters back to them. The walk from the tracked parameter then meets its cast first and
    // carries the offsets on from there.
    BasicBlock *Entry = BasicBlock::Create(M.getContext(), "entry", Clone);
    ValueToValueMapTy Map;
    for (Argument &Old : Callee->args()) {
      Argument *New = Clone->getArg(Old.getArgNo());
      New->setName(Old.getName());
      Map[&Old] = Old.getType()->isPointerTy() ? castToPointerType(New, Old.getType(), Entry)
                                               : static_cast<Value *>(New);
    }
    SmallVector<ReturnInst *, 4> Returns;
    CloneFunctionInto(Clone, Callee, Map, CloneFunctionChangeType::GlobalChanges, Returns,
                      "_copied");
    // Added last, because the block it enters exists only once the body has been copied.
    BranchInst::Create(cast<BasicBlock>(Map[&Callee->getEntryBlock()]), Entry);

    // The parameter points at the register the argument addresses: the
    // clone is shared by every such call, so its accesses are relative to
    // the parameter, which starts at offset 0.
    trackPointer(Clone->getArg(ArgNo));
  }
  // The callee and the argument have to change together, as the clone's parameter type no longer
  // accepts the old pointer.
  Call->setCalledFunction(Clone);
  Call->setArgOperand(ArgNo, NewArg);
  forgetIfDead(Arg);
}

void PointerCastLowering::finish() {
  // Offsets nobody read go with the rest (handles first: erasing may free
  // what they point at).
  for (const auto &Entry : Offsets)
    for (Value *Offset : {Entry.second.bytes, Entry.second.regs})
      if (Offset && isa<Instruction>(Offset))
        MaybeDead.emplace_back(Offset);
  // The replaced accesses go first: until they are gone, their pointers and offsets still have
  // uses and would fail the test for dead instructions below.
  Eraser.drain();
  // Pointers whose accesses now go elsewhere, and offset merges nobody
  // read (a phi that never got all its offsets must go, too).
  for (size_t I = 0; I < MaybeDead.size(); ++I) {
    // A handle reads as null once its instruction is erased, so one that was queued twice does no
    // harm.
    auto *Inst = dyn_cast_or_null<Instruction>(static_cast<Value *>(MaybeDead[I]));
    if (!Inst || !isInstructionTriviallyDead(Inst))
      continue;
    // Operands are queued before the erase, while they can still be reached. The loop rereads the
    // size and gets to them later, so a chain of unused element pointers and casts is removed from
    // its end backwards.
    for (Value *Op : Inst->operands())
      if (isa<Instruction>(Op))
        MaybeDead.emplace_back(Op);
    Inst->eraseFromParent();
  }
}

} // namespace pxc
