//===- SpvAtomicHandlers.cpp - Atomics and barriers -----------------------===//
#include "spirv/translate/SpvAtomicHandlers.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvLogicalUses.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

#include <optional>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Turns SPIR-V atomics, barriers, pointer compares and differences, and lifetime markers into LLVM
// IR through the translator's builder. Ordinary atomics enter at translateAtomicInstruction, which
// maps the pointer's storage class to a semantics bit, picks the texel or the native path, and
// puts barriers around the result where they are needed. Both paths read the same operand slots: 0
// is the pointer, 1 the scope, 2 the semantics, and 3 onward the data. Handlers return null when
// an operand has no value, and go through T.fail when the instruction has no translation. No state
// is kept here between instructions.
enum : uint32_t {
  AtomicLoad = 227,
  AtomicStore = 228,
  AtomicExchange = 229,
  AtomicCompareExchange = 230,
  AtomicCompareExchangeWeak = 231,
  AtomicIIncrement = 232,
  AtomicIDecrement = 233,
  AtomicIAdd = 234,
  AtomicISub = 235,
  AtomicSMin = 236,
  AtomicUMin = 237,
  AtomicSMax = 238,
  AtomicUMax = 239,
  AtomicAnd = 240,
  AtomicOr = 241,
  AtomicXor = 242,
  OpControlBarrierValue = 224,
  OpAtomicFlagTestAndSetValue = 318,
  OpPtrEqualValue = 401,
  OpLifetimeStartValue = 256,
};

constexpr uint32_t SemanticsAcquire = 0x2;
constexpr uint32_t SemanticsRelease = 0x4;
constexpr uint32_t SemanticsAcquireRelease = 0x8;
constexpr uint32_t SemanticsSequentiallyConsistent = 0x10;
// Mask of the storage-class bits 6 to 12. It covers each bit getOwnSemanticsBit can return, so
// masking with it strips the ordering bits and leaves just the memory that the semantics name.
constexpr uint32_t SemanticsStorageClasses = 0x1fc0;
// Release, AcquireRelease and SequentiallyConsistent together (0x4 | 0x8 | 0x10): the orderings
// that make earlier writes visible, and so may need a barrier before the atomic.
constexpr uint32_t SemanticsReleasing = 0x1c;
// Acquire, AcquireRelease and SequentiallyConsistent together (0x2 | 0x8 | 0x10): the orderings
// that may need a barrier after the atomic.
constexpr uint32_t SemanticsAcquiring = 0x1a;
constexpr uint32_t ScopeInvocation = 4;
constexpr unsigned BarrierSet = 11;
constexpr unsigned TessBarrierSet = 2;
constexpr unsigned AtomicCallSet = 1;
constexpr int32_t AtomicDecorationVolatile = 21;
constexpr int32_t AtomicDecorationCoherent = 23;

// The semantics bit of the memory a pointer of StorageClass touches.
std::optional<uint32_t> getOwnSemanticsBit(uint32_t StorageClass) {
  switch (StorageClass) {
  case spvtr::ScUniformConstant:
  case spvtr::ScUniform:
  case spvtr::ScStorageBuffer:
  case spvtr::ScPhysicalStorageBuffer:
    return 0x40;
  case spvtr::ScOutput:
    return 0x1000;
  case spvtr::ScWorkgroup:
    return 0x100;
  case spvtr::ScCrossWorkgroup:
    return 0x200;
  case 10: // AtomicCounter
    return 0x400;
  case spvtr::ScImage:
    return 0x800;
  default:
    // An empty result means atomics are not translated for this class; translateAtomicInstruction
    // reports it as a failure.
    return std::nullopt;
  }
}

// Tests the strongest ordering first, so extra bits never weaken the result. Storage-class bits
// are ignored: 0x48 gives AcquireRelease. With no ordering bit the access is still atomic, hence
// Monotonic and not NotAtomic.
AtomicOrdering getOrdering(uint32_t Semantics) {
  if (Semantics & SemanticsSequentiallyConsistent)
    return AtomicOrdering::SequentiallyConsistent;
  if (Semantics & SemanticsAcquireRelease)
    return AtomicOrdering::AcquireRelease;
  if (Semantics & SemanticsRelease)
    return AtomicOrdering::Release;
  if (Semantics & SemanticsAcquire)
    return AtomicOrdering::Acquire;
  return AtomicOrdering::Monotonic;
}

// A cmpxchg may not fail with release semantics: invalid Unequal semantics
// keep only their acquiring half.
AtomicOrdering clampFailureOrdering(AtomicOrdering Ordering) {
  if (Ordering == AtomicOrdering::Release)
    return AtomicOrdering::Monotonic;
  if (Ordering == AtomicOrdering::AcquireRelease)
    return AtomicOrdering::Acquire;
  return Ordering;
}

// Reads the raw operand word. A slot past the end gives 0, which as semantics means no ordering
// and no storage class.
uint32_t getConstantOperand(const SpvInstruction *Inst, uint32_t Slot) {
  return Slot < Inst->getOperandCount() ? Inst->getOperand(Slot).getUintValue() : 0;
}

// Scopes and semantics are ids of constants, so the translated value is tried first. The raw
// operand word is used only when that value is missing or is not a ConstantInt.
uint32_t getConstantValue(SpvToLlvmTranslator &T, const SpvInstruction *Inst, uint32_t Slot) {
  auto *Constant = dyn_cast_or_null<ConstantInt>(getOperandValue(T, Inst, Slot));
  return Constant ? static_cast<uint32_t>(Constant->getZExtValue())
                  : getConstantOperand(Inst, Slot);
}

uint32_t getStorageClassOf(const SpvObject *Pointer) {
  auto *Type = spvDynCast<SpvTypePointer>(getSpvValueType(Pointer));
  // ~0u matches no case in getOwnSemanticsBit, so an object without a pointer type ends in the
  // same reported failure as an unsupported class.
  return Type ? Type->getStorageClass() : ~0u;
}

// The variable a texel pointer was made from, through its first operands.
SpvVariable *findRootVariable(SpvObject *Pointer) {
  // The depth limit makes the walk end even if the operands form a cycle. Reaching it, or an
  // object that is neither variable nor instruction, gives null, and the caller then adds no
  // decoration suffix.
  for (uint32_t Depth = 0; Pointer && Depth < 64; ++Depth) {
    if (auto *Variable = spvDynCast<SpvVariable>(Pointer))
      return Variable;
    auto *Inst = spvDynCast<SpvInstruction>(Pointer);
    Pointer = Inst ? getOperandObject(Inst, 0) : nullptr;
  }
  return nullptr;
}

// Builds a call to a built-in whose name is put together from the operation and the decorations of
// the image variable. Args and Types must grow in step, since callBuiltin gets both and mangles
// the name. The argument order is pointer, data, scope, semantics.
Value *emitTexelAtomic(SpvToLlvmTranslator &T, SpvInstruction *Inst, Value *Pointer) {
  const uint32_t Opcode = Inst->getOpcode();
  SpvObject *PointerObject = getOperandObject(Inst, 0);
  auto *Texel = spvDynCast<SpvType>(getSpvPointeeOf(PointerObject));
  Type *TexelType = Texel ? T.translateType(Texel) : nullptr;
  if (!TexelType)
    return nullptr;
  std::string Name = "VEM::Texel";
  std::vector<Value *> Args{Pointer};
  std::vector<SpvType *> Types{getSpvValueType(PointerObject)};
  // Pushes even a null value; each caller must return on false so that the incomplete list never
  // reaches callBuiltin.
  auto addOperand = [&](uint32_t Slot) {
    Value *V = getOperandValue(T, Inst, Slot);
    Args.push_back(V);
    Types.push_back(getSpvValueType(getOperandObject(Inst, Slot)));
    return V != nullptr;
  };
  auto addConstant = [&](uint64_t Value) {
    Args.push_back(ConstantInt::get(TexelType, Value));
    Types.push_back(Texel);
  };
  switch (Opcode) {
  case AtomicLoad:
    Name += "AtomicOr";
    // A load is done as an OR with 0, which returns the texel's value and leaves it unchanged.
    addConstant(0);
    break;
  case AtomicStore:
    Name += "Store";
    if (!addOperand(3))
      return nullptr;
    break;
  case AtomicExchange:
    Name += "AtomicExchange";
    if (!addOperand(3))
      return nullptr;
    break;
  case AtomicCompareExchange:
  case AtomicCompareExchangeWeak:
    Name += "AtomicCompSwap";
    // The built-in takes the comparator (slot 5) before the new value (slot 4), the reverse of the
    // SPIR-V operand order. Slot 3 holds the Unequal semantics and is not passed on.
    if (!addOperand(5) || !addOperand(4))
      return nullptr;
    break;
  case AtomicIIncrement:
    Name += "AtomicAdd";
    addConstant(1);
    break;
  case AtomicIDecrement:
    Name += "AtomicSub";
    addConstant(1);
    break;
  default: {
    // Indexed by distance from AtomicIAdd, so the order must follow opcodes 234 to 242:
    // AtomicUMax, 239, picks entry 5, "AtomicMax". Signed and unsigned forms share a word; only
    // the SPIR-V types passed along can tell them apart.
    static const char *const Words[] = {"AtomicAdd", "AtomicSub", "AtomicMin",
                                        "AtomicMin", "AtomicMax", "AtomicMax",
                                        "AtomicAnd", "AtomicOr",  "AtomicXor"};
    Name += Words[Opcode - AtomicIAdd];
    if (!addOperand(3))
      return nullptr;
    break;
  }
  }
  // Coherent is appended before Volatile, so an add on a variable with both becomes
  // "VEM::TexelAtomicAddCoherentVolatile".
  if (SpvVariable *Root = findRootVariable(PointerObject)) {
    if (Root->getDecorations().count(AtomicDecorationCoherent))
      Name += "Coherent";
    if (Root->getDecorations().count(AtomicDecorationVolatile))
      Name += "Volatile";
  }
  if (!addOperand(1) || !addOperand(2))
    return nullptr;
  Type *Result = Opcode == AtomicStore ? T.getBuilder().getVoidTy() : TexelType;
  return T.callBuiltin(Name, Args, Types, Result, AtomicCallSet, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

AtomicRMWInst::BinOp getRMWOperation(uint32_t Opcode) {
  switch (Opcode) {
  case AtomicExchange:
    return AtomicRMWInst::Xchg;
  case AtomicIIncrement:
  case AtomicIAdd:
    return AtomicRMWInst::Add;
  case AtomicIDecrement:
  case AtomicISub:
    return AtomicRMWInst::Sub;
  case AtomicAnd:
    return AtomicRMWInst::And;
  case AtomicOr:
    return AtomicRMWInst::Or;
  case AtomicXor:
    return AtomicRMWInst::Xor;
  case AtomicSMax:
    return AtomicRMWInst::Max;
  case AtomicSMin:
    return AtomicRMWInst::Min;
  case AtomicUMax:
    return AtomicRMWInst::UMax;
  case AtomicUMin:
    return AtomicRMWInst::UMin;
  default:
    // Marks an opcode without a read-modify-write form; emitNativeAtomic turns it into a reported
    // failure.
    return AtomicRMWInst::BAD_BINOP;
  }
}

// Emits an LLVM atomic load, store, cmpxchg or atomicrmw. The value returned is the memory's old
// content, except for a store, where the instruction itself is returned so that the caller sees a
// non-null result.
Value *emitNativeAtomic(SpvToLlvmTranslator &T, SpvInstruction *Inst, Value *Pointer,
                        uint32_t Scope, uint32_t Semantics) {
  const uint32_t Opcode = Inst->getOpcode();
  SpvObject *PointerObject = getOperandObject(Inst, 0);
  Type *Pointee = Pointer->getType()->getPointerElementType();
  const Align Alignment = T.getLlvmModule()->getDataLayout().getABITypeAlign(Pointee);
  const SyncScope::ID Sync = SpvToLlvmTranslator::getSyncScope(T.getContext(), Scope);
  const AtomicOrdering Ordering = getOrdering(Semantics);
  SpvIRBuilder &B = T.getBuilder();
  if (Opcode == AtomicLoad) {
    // The load is created as a plain one and made atomic afterwards. The alignment is then set to
    // the pointee's ABI alignment, replacing what loadWithAccess chose.
    LoadInst *Load = T.loadWithAccess(Pointee, Pointer, SpvAccessRecord(), PointerObject);
    Load->setAtomic(Ordering, Sync);
    Load->setAlignment(Alignment);
    return Load;
  }
  if (Opcode == AtomicStore) {
    Value *V = getOperandValue(T, Inst, 3);
    if (!V)
      return nullptr;
    StoreInst *Store = T.storeWithAccess(V, Pointer, SpvAccessRecord(), PointerObject);
    Store->setAtomic(Ordering, Sync);
    Store->setAlignment(Alignment);
    return Store;
  }
  if (Opcode == AtomicCompareExchange || Opcode == AtomicCompareExchangeWeak) {
    Value *NewValue = getOperandValue(T, Inst, 4);
    Value *Comparator = getOperandValue(T, Inst, 5);
    if (!NewValue || !Comparator)
      return nullptr;
    // Slot 3 holds the Unequal semantics here, not a data operand as in the other atomics. LLVM
    // rejects a releasing failure ordering, hence the clamp.
    const AtomicOrdering Failure = clampFailureOrdering(getOrdering(getConstantValue(T, Inst, 3)));
    AtomicCmpXchgInst *Exchange = B.CreateAtomicCmpXchg(
        Pointer, Comparator, NewValue, MaybeAlign(Alignment), Ordering, Failure, Sync);
    T.annotateAliasing(Exchange, PointerObject);
    // LLVM's cmpxchg yields a pair of old value and success flag, while SPIR-V expects only the
    // old value, which is element 0.
    return B.CreateExtractValue(Exchange, 0);
  }
  const AtomicRMWInst::BinOp Operation = getRMWOperation(Opcode);
  // Increment and decrement have no value operand, so slot 3 must not be read for them; they
  // become an add or subtract of 1.
  Value *V = Opcode == AtomicIIncrement || Opcode == AtomicIDecrement ? ConstantInt::get(Pointee, 1)
                                                                      : getOperandValue(T, Inst, 3);
  if (!V || Operation == AtomicRMWInst::BAD_BINOP)
    return V ? T.fail("Internal error: the SPIR-V translator has no atomic for opcode " +
                      Twine(Opcode) + ".")
             : nullptr;
  AtomicRMWInst *RMW =
      B.CreateAtomicRMW(Operation, Pointer, V, MaybeAlign(Alignment), Ordering, Sync);
  T.annotateAliasing(RMW, PointerObject);
  return RMW;
}

} // namespace

// The parameters run in the opposite order to the built-in's arguments. All three are uint32_t, so
// the compiler will not notice a swapped pair.
CallInst *emitSpvBarrier(SpvToLlvmTranslator &T, uint32_t Semantics, uint32_t MemoryScope,
                         uint32_t ExecutionScope) {
  SpvIRBuilder &B = T.getBuilder();
  SpvType *Uint = T.getSpvModule().getIntType(32, false);
  return T.callBuiltin("VEM::SPVBarrier",
                       {B.getInt32(ExecutionScope), B.getInt32(MemoryScope), B.getInt32(Semantics)},
                       {Uint, Uint, Uint}, B.getVoidTy(), BarrierSet, /*Mangle=*/true,
                       /*Relaxed=*/false);
}

Value *translateBarrierInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  if (Inst->getOpcode() == OpControlBarrierValue) {
    // The tessellation control barrier takes no arguments, so the instruction's scopes and
    // semantics are dropped in that stage.
    if (T.getSpvModule().getExecutionModel() == spvtr::ModelTessControl)
      return T.callBuiltin("VEM::TessBarrier", {}, {}, T.getBuilder().getVoidTy(), TessBarrierSet,
                           /*Mangle=*/false, /*Relaxed=*/false);
    return emitSpvBarrier(T, getConstantValue(T, Inst, 2), getConstantValue(T, Inst, 1),
                          getConstantValue(T, Inst, 0));
  }
  // A memory barrier has no execution scope operand, so its slots sit one lower than those of a
  // control barrier. Invocation scope means that no other invocation is waited for.
  return emitSpvBarrier(T, getConstantValue(T, Inst, 1), getConstantValue(T, Inst, 0),
                        ScopeInvocation);
}

// The LLVM ordering or texel built-in handles the atomic's own memory; barriers cover any other
// storage class the semantics name. A Workgroup atomic (own bit 0x100) with semantics 0x148 also
// names 0x40, so it gets a barrier on both sides; with 0x108 it gets none.
Value *translateAtomicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Opcode = Inst->getOpcode();
  SpvObject *PointerObject = getOperandObject(Inst, 0);
  Value *Pointer = getOperandValue(T, Inst, 0);
  if (!Pointer || !Pointer->getType()->isPointerTy())
    return nullptr;
  const uint32_t StorageClass = getStorageClassOf(PointerObject);
  const std::optional<uint32_t> Own = getOwnSemanticsBit(StorageClass);
  if (!Own)
    return T.fail("The SPIR-V translator cannot translate an atomic on storage class " +
                  Twine(StorageClass) + ".");
  const uint32_t Scope = getConstantValue(T, Inst, 1);
  const uint32_t Semantics = getConstantValue(T, Inst, 2);
  const bool OtherMemory = (Semantics & SemanticsStorageClasses & ~*Own) != 0;
  // The releasing barrier must come before the atomic, so that earlier writes to the other memory
  // are visible once the atomic's result is. A load releases nothing and skips it.
  if (Opcode != AtomicLoad && (Semantics & SemanticsReleasing) && OtherMemory)
    emitSpvBarrier(T, Semantics | *Own, Scope, ScopeInvocation);
  Value *Result = StorageClass == spvtr::ScImage
                      ? emitTexelAtomic(T, Inst, Pointer)
                      : emitNativeAtomic(T, Inst, Pointer, Scope, Semantics);
  if (!Result)
    return nullptr;
  // The acquiring barrier must follow the atomic, to keep later accesses to the other memory
  // behind it. A store acquires nothing and skips it.
  if (Opcode != AtomicStore && (Semantics & SemanticsAcquiring) && OtherMemory)
    emitSpvBarrier(T, Semantics | *Own, Scope, ScopeInvocation);
  return Result;
}

Value *translateAtomicFlagInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Pointer = getOperandValue(T, Inst, 0);
  if (!Pointer)
    return nullptr;
  const uint32_t Scope = getConstantValue(T, Inst, 1);
  const uint32_t Semantics = getConstantValue(T, Inst, 2);
  // This check also guards the subtraction below, which would wrap around for a scope above 4.
  if (Scope > ScopeInvocation)
    return T.fail("The SPIR-V translator cannot translate an atomic flag of scope " + Twine(Scope) +
                  ".");
  // The library counts scopes in the opposite direction: SPIR-V Device, 1, becomes 3, and
  // Invocation, 4, becomes 0.
  const uint32_t LibraryScope = ScopeInvocation - Scope;
  uint32_t Order = 5;
  if (Semantics & SemanticsAcquire)
    Order = 1;
  else if (Semantics & SemanticsRelease)
    Order = 2;
  else if (Semantics & SemanticsAcquireRelease)
    Order = 3;
  else if (Semantics & SemanticsSequentiallyConsistent)
    Order = 4;
  SpvIRBuilder &B = T.getBuilder();
  SpvType *Uint = T.getSpvModule().getIntType(32, false);
  const bool TestAndSet = Inst->getOpcode() == OpAtomicFlagTestAndSetValue;
  return T.callBuiltin(TestAndSet ? "atomic_flag_test_and_set_explicit"
                                  : "atomic_flag_clear_explicit",
                       {Pointer, B.getInt32(Order), B.getInt32(LibraryScope)},
                       {getSpvValueType(getOperandObject(Inst, 0)), Uint, Uint},
                       TestAndSet ? B.getInt1Ty() : B.getVoidTy(), AtomicCallSet,
                       /*Mangle=*/true, /*Relaxed=*/false);
}

Value *translatePtrCompareInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  if (!A || !B)
    return nullptr;
  SpvIRBuilder &Builder = T.getBuilder();
  // An icmp needs both operands of one type, so B is brought to A's type, changing address space
  // if necessary.
  if (B->getType() != A->getType())
    B = Builder.CreatePointerBitCastOrAddrSpaceCast(B, A->getType());
  Value *Result = Inst->getOpcode() == OpPtrEqualValue ? Builder.CreateICmpEQ(A, B)
                                                       : Builder.CreateICmpNE(A, B);
  return widenUnlessLogical(T, *Inst, Result);
}

// Gives the distance in elements, not bytes: addresses 0x1010 and 0x1000 with a 4-byte pointee
// give 16 / 4 = 4, and swapped they give -4.
Value *translatePtrDiffInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *A = getOperandValue(T, Inst, 0);
  Value *B = getOperandValue(T, Inst, 1);
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!A || !B || !Result || !A->getType()->isPointerTy())
    return nullptr;
  const DataLayout &Layout = T.getLlvmModule()->getDataLayout();
  SpvIRBuilder &Builder = T.getBuilder();
  Type *Int =
      Builder.getIntNTy(Layout.getPointerSizeInBits(A->getType()->getPointerAddressSpace()));
  Value *IntA = Builder.CreatePtrToInt(A, Int);
  Value *IntB = Builder.CreatePtrToInt(B, Int);
  const uint64_t Size = Layout.getTypeAllocSize(A->getType()->getPointerElementType());
  // The exact division lets LLVM assume there is no remainder; a byte distance that is not a
  // multiple of the element size gives poison. It is signed, as is the extension below, so that
  // negative distances survive.
  Value *Difference =
      Builder.CreateExactSDiv(Builder.CreateSub(IntA, IntB), ConstantInt::get(Int, Size));
  return Builder.CreateSExtOrTrunc(Difference, Result);
}

Value *translateLifetimeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Pointer = getOperandValue(T, Inst, 0);
  if (!Pointer || !Pointer->getType()->isPointerTy())
    return nullptr;
  uint64_t Size = Inst->getOperandCount() > 1 ? Inst->getOperand(1).getLiteral() : 0;
  // A size of 0, or none at all, means the instruction does not give one, so the pointee's size is
  // used. If no pointee type is found either, it stays 0.
  if (!Size)
    if (auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(getOperandObject(Inst, 0))))
      Size = Pointee->getSizeInBytes();
  SpvIRBuilder &B = T.getBuilder();
  Value *Bytes = B.CreatePointerBitCastOrAddrSpaceCast(Pointer, B.getInt8PtrTy(0));
  const Intrinsic::ID ID = Inst->getOpcode() == OpLifetimeStartValue ? Intrinsic::lifetime_start
                                                                     : Intrinsic::lifetime_end;
  // The lifetime intrinsics are overloaded on the pointer type, so the type of the cast pointer is
  // passed to select the declaration.
  return T.callIntrinsic(ID, {Bytes->getType()}, {B.getInt64(Size), Bytes});
}

} // namespace pxc
