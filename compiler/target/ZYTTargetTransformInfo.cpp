/*
 * Answers the questions LLVM's passes ask about instruction costs, divergence, unrolling,
 * addressing modes and inlining on this target. The public hooks share the helpers arithmeticCost,
 * compareCost, castCost and callCost, which scale a small base cost by words() or int64Factor().
 * The option sizeAwareCosts chooses between two models: a mostly flat one, and one that counts
 * 32-bit words. It is read through a pointer into the target machine at each query, so a road has
 * to set it before the passes run.
 */
#include "target/ZYTTargetTransformInfo.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace pxc {

// The data layout comes from the function's module, not from the machine, so type sizes follow the
// module being compiled. The option pointers refer into the machine, which must outlive this
// object.
ZYTTTIImpl::ZYTTTIImpl(ZYTTargetMachine *TM, const Function &F)
    : BaseT(TM, F.getParent()->getDataLayout()), TM(TM), Options(&TM->Options),
      CompileOptions(&TM->getCompileOptions()), Fn(&F) {}

const TargetSubtargetInfo *ZYTTTIImpl::getST() const { return TM->getSubtargetImpl(*Fn); }

const TargetLoweringBase *ZYTTTIImpl::getTLI() const { return TM->getTargetLowering(); }

// Size of a type in 32-bit words, rounded up and at least 1. In size-aware mode <3 x i32> gives 3,
// i64 gives 2 and i8 gives 1. Void, unsized, scalable and zero-sized types give 1, and so does any
// type in the flat mode, so callers can multiply by the result without checking the mode.
unsigned ZYTTTIImpl::words(Type *T) const {
  if (!CompileOptions->sizeAwareCosts || !T || !T->isSized())
    return 1;
  TypeSize Bits = getDataLayout().getTypeSizeInBits(T);
  if (Bits.isScalable())
    return 1;
  uint64_t Words = divideCeil(Bits.getFixedSize(), 32);
  return Words == 0 ? 1 : static_cast<unsigned>(std::min<uint64_t>(Words, UINT32_MAX));
}

// The flat model's counterpart of words(): only a scalar i64 counts double, while <2 x i64> gives
// 1. In size-aware mode the factor is 1, since words() already counts an i64 as two.
unsigned ZYTTTIImpl::int64Factor(Type *T) const {
  if (CompileOptions->sizeAwareCosts)
    return 1;
  return (T && T->isIntegerTy(64)) ? 2 : 1;
}

InstructionCost ZYTTTIImpl::arithmeticCost(unsigned Opcode, Type *Ty,
                                           TTI::OperandValueKind DivisorKind) const {
  InstructionCost Base = 1;
  switch (Opcode) {
  case Instruction::UDiv:
  case Instruction::SDiv:
    // A divisor known to be constant or uniform keeps the base cost of 1, and so do elements
    // narrower than 32 bits. An i64 division by an arbitrary value costs 4 * 2 = 8 in both modes;
    // for <4 x i32> it is 4 in the flat mode and 16 in the size-aware one.
    if (DivisorKind == TTI::OK_AnyValue && Ty->getScalarSizeInBits() >= 32)
      Base = 4;
    break;
  case Instruction::FDiv:
    // Only scalar float divisions are raised to 4, and only while unsafe math is off; other
    // floating-point types keep the base of 1.
    if (Ty->isFloatTy() && !Options->UnsafeFPMath)
      Base = 4;
    break;
  default:
    break;
  }
  if (CompileOptions->sizeAwareCosts)
    return Base * words(Ty);
  return Base * int64Factor(Ty);
}

// These predicates also hold when an operand is NaN.
static bool isUnorderedPredicate(CmpInst::Predicate P) {
  switch (P) {
  case CmpInst::FCMP_UNO:
  case CmpInst::FCMP_UEQ:
  case CmpInst::FCMP_UGT:
  case CmpInst::FCMP_UGE:
  case CmpInst::FCMP_ULT:
  case CmpInst::FCMP_ULE:
  case CmpInst::FCMP_UNE:
    return true;
  default:
    return false;
  }
}

// Ty is the type of the operands, not the i1 result. An unordered float comparison costs 4, or 1
// when the nnan flag rules NaNs out.
InstructionCost ZYTTTIImpl::compareCost(unsigned Opcode, Type *Ty, CmpInst::Predicate Pred,
                                        bool NoNaNs) const {
  InstructionCost Base = 1;
  if (Opcode == Instruction::FCmp && isUnorderedPredicate(Pred) && !NoNaNs)
    Base = 4;
  if (CompileOptions->sizeAwareCosts)
    return Base * words(Ty);
  return Base * int64Factor(Ty);
}

InstructionCost ZYTTTIImpl::castCost(unsigned Opcode, Type *Dst, Type *Src) const {
  const DataLayout &DL = getDataLayout();
  const bool SizeAware = CompileOptions->sizeAwareCosts;
  switch (Opcode) {
  case Instruction::Trunc: {
    TypeSize DstBits = DL.getTypeSizeInBits(Dst);
    // The test takes the total width, so a truncation to <4 x i8> counts as a legal 32-bit integer
    // and is free, like one from i64 to i32.
    if (!DstBits.isScalable() && DL.isLegalInteger(DstBits.getFixedSize()))
      return 0;
    if (!SizeAware)
      return 1;
    // Catches vectors whose total width is not a legal integer: <4 x i64> to <4 x i32> yields 128
    // bits, yet is free here.
    if (Src->getScalarType()->isIntegerTy(64) && Dst->getScalarType()->isIntegerTy(32))
      return 0;
    return words(Dst);
  }
  case Instruction::SExt:
    if (SizeAware)
      return words(Dst);
    return Dst->isIntegerTy(64) ? 2 : 1;
  // Free when the integer is legal and wide enough for the whole pointer. With 64-bit pointers a
  // cast to i64 costs 0, while one to i32 falls through to words(Dst).
  case Instruction::PtrToInt: {
    unsigned DstBits = Dst->getScalarSizeInBits();
    if (DL.isLegalInteger(DstBits) && DstBits >= DL.getPointerTypeSizeInBits(Src))
      return 0;
    break;
  }
  // The mirror of PtrToInt: free when the integer is legal and no wider than the pointer.
  case Instruction::IntToPtr: {
    unsigned SrcBits = Src->getScalarSizeInBits();
    if (DL.isLegalInteger(SrcBits) && SrcBits <= DL.getPointerTypeSizeInBits(Dst))
      return 0;
    break;
  }
  case Instruction::BitCast:
    return 0;
  default:
    break;
  }
  return words(Dst);
}

InstructionCost ZYTTTIImpl::getGEPCost(Type *, const Value *, ArrayRef<const Value *> Operands,
                                       TTI::TargetCostKind) {
  // Operands holds the indices without the base pointer. Constant indices add nothing, but the
  // result is at least 1: indices (0, 3) cost 1, two variable ones cost 2.
  if (!CompileOptions->sizeAwareCosts || Operands.empty())
    return 1;
  unsigned Variable = 0;
  for (const Value *Index : Operands)
    if (!isa<Constant>(Index))
      ++Variable;
  return std::max(Variable, 1u);
}

// Memory in these address spaces is off the core (global, local, constant
// buffers and the graphics descriptor spaces) and costs a transfer.
static bool isCostlyAddressSpace(unsigned AS) {
  switch (AS) {
  case 1:
  case 3:
  case 4:
  case 5:
  case 11:
  case 33:
    return true;
  default:
    return false;
  }
}

static bool startsWithAny(StringRef Name, std::initializer_list<StringRef> Prefixes) {
  for (StringRef P : Prefixes)
    if (Name.startswith(P))
      return true;
  return false;
}

InstructionCost ZYTTTIImpl::callCost(const CallBase &Call) const {
  Type *CallTy = Call.getType();
  const Function *Callee = dyn_cast<Function>(Call.getCalledOperand()->stripPointerCasts());
  // An indirect call, or a call through a pointer cast, is priced by its result type alone. Past
  // this point the callee is named directly.
  if (!Callee || Callee != Call.getCalledOperand())
    return words(CallTy);
  StringRef Name = Callee->getName();
  // These names lack the "llvm." prefix that isIntrinsic looks for, so they must be matched before
  // that test, which would charge them as ordinary calls.
  if (startsWithAny(Name,
                    {"::VEM:GetGlobalOffset", "::VEM:GetLocalSize", "::VEM:GetEnqueuedLocalSize"}))
    return 0;
  if (!Callee->isIntrinsic())
    return words(CallTy);
  switch (lookupZYTIntrinsic(Name)) {
  case ZYTIntrinsic::burstload:
    return 4 * words(CallTy);
  case ZYTIntrinsic::burststore:
    return CompileOptions->sizeAwareCosts ? InstructionCost(words(CallTy)) : InstructionCost(4);
  case ZYTIntrinsic::ugetgroupid:
  case ZYTIntrinsic::ugetlocalid:
    return 0;
  // Costs the words moved, times 4 unless the destination is in address space 1. Copying 16
  // elements of i32 is 64 bytes or 16 words, so it costs 16 into address space 1 and 64 elsewhere.
  // With a count that is not constant, one element's words stand in, but at least 4, which gives 4
  // or 16 for i32.
  case ZYTIntrinsic::asynccopy: {
    if (Call.arg_size() < 3)
      return words(CallTy);
    Type *DstTy = Call.getArgOperand(0)->getType();
    Type *Elem = getPointerElementType(DstTy);
    uint64_t Bytes = (Elem && Elem->isSized()) ? getDataLayout().getTypeStoreSize(Elem) : 0;
    uint64_t Count;
    if (const auto *N = dyn_cast<ConstantInt>(Call.getArgOperand(2)))
      Count = divideCeil(SaturatingMultiply(Bytes, N->getLimitedValue()), 4);
    else
      Count = std::max<uint64_t>(divideCeil(Bytes, 4), 4);
    uint64_t Factor = getPointerAddressSpace(DstTy) == 1 ? 1 : 4;
    uint64_t Cost = SaturatingMultiply(Count, Factor);
    // InstructionCost holds a signed 64-bit value, so the unsigned product is clamped before the
    // cast.
    return InstructionCost(static_cast<int64_t>(std::min<uint64_t>(Cost, INT64_MAX)));
  }
  default:
    return words(CallTy);
  }
}

InstructionCost ZYTTTIImpl::getUserCost(const User *U, ArrayRef<const Value *> Operands,
                                        TTI::TargetCostKind) {
  const auto *I = dyn_cast<Instruction>(U);
  if (!I)
    return 1;
  const bool SizeAware = CompileOptions->sizeAwareCosts;
  unsigned Opcode = I->getOpcode();

  // The flat mode charges 1 here even for a division, while getArithmeticInstrCost may answer 4 or
  // 8 for the same instruction. The size-aware mode passes OK_AnyValue, so a constant divisor
  // earns no discount on this path.
  if (Instruction::isUnaryOp(Opcode) || Instruction::isBinaryOp(Opcode)) {
    if (!SizeAware)
      return 1;
    return arithmeticCost(Opcode, I->getType(), TTI::OK_AnyValue);
  }

  switch (Opcode) {
  case Instruction::PHI:
    return 0;
  case Instruction::InsertElement:
    return 1;
  case Instruction::Load: {
    const auto *Load = cast<LoadInst>(I);
    unsigned AS = getPointerAddressSpace(Load->getPointerOperandType());
    // Loading <4 x i32> from address space 1 costs 4 * 4 = 16; a load from address space 0 is
    // free.
    if (SizeAware)
      return isCostlyAddressSpace(AS) ? 4 * words(Load->getType()) : 0;
    // This test must come first: the next one, AS <= 3, would otherwise make address space 1 free.
    // It is left with 0, 2 and 3, and higher spaces such as 5 or 33 cost 1.
    if (AS == 1 || AS == 4)
      return 4;
    if (AS <= 3)
      return 0;
    return 1;
  }
  case Instruction::Store: {
    if (!SizeAware)
      return 1;
    unsigned AS = getPointerAddressSpace(cast<StoreInst>(I)->getPointerOperandType());
    return isCostlyAddressSpace(AS) ? 1 : 4;
  }
  case Instruction::GetElementPtr: {
    if (!SizeAware)
      return 1;
    unsigned Variable = 0;
    // Here Operands starts with the base pointer, unlike in getGEPCost, so it is dropped before
    // counting and the list must not be empty.
    for (const Value *Op : Operands.drop_front())
      if (!isa<Constant>(Op))
        ++Variable;
    return std::max(Variable, 1u);
  }
  case Instruction::Trunc:
  case Instruction::SExt:
  case Instruction::BitCast:
    return castCost(Opcode, I->getType(), I->getOperand(0)->getType());
  case Instruction::ICmp:
  case Instruction::FCmp: {
    const auto *Cmp = cast<CmpInst>(I);
    bool NoNaNs = isa<FPMathOperator>(I) && I->hasNoNaNs();
    return compareCost(Opcode, Cmp->getOperand(0)->getType(), Cmp->getPredicate(), NoNaNs);
  }
  case Instruction::ShuffleVector: {
    if (!SizeAware)
      return 1;
    ArrayRef<int> Mask = cast<ShuffleVectorInst>(I)->getShuffleMask();
    // A mask of zeros repeats lane 0 and is free. An undefined lane is -1 in the mask, so a splat
    // with such lanes is charged by size.
    if (llvm::all_of(Mask, [](int M) { return M == 0; }))
      return 0;
    return words(I->getType());
  }
  case Instruction::Call:
    return callCost(*cast<CallBase>(I));
  default:
    return SizeAware ? words(I->getType()) : 1;
  }
}

unsigned ZYTTTIImpl::getEstimatedNumberOfCaseClusters(const SwitchInst &SI, unsigned &JTSize,
                                                      ProfileSummaryInfo *, BlockFrequencyInfo *) {
  // A jump table size of 0 reports that no table is built, so each case counts as its own cluster;
  // the default destination is not counted.
  JTSize = 0;
  return SI.getNumCases();
}

// Work-item and group queries whose answers are the same for every lane.
static bool isUniformQuery(StringRef Identifier) {
  return Identifier == "::VEM:GetWorkDim" || Identifier == "::VEM:GetActualLocalSize" ||
         Identifier == "::VEM:GetEnqueuedLocalSize" || Identifier == "::VEM:GetGlobalOffset" ||
         Identifier == "::VEM:GetNumGroups" || Identifier.startswith("VEM::GetSSBOBaseAddress");
}

// Lists intrinsics that add no divergence of their own; their results still diverge when an
// operand does. Whatever is not listed, such as ugetlocalid, counts as divergent, so a new
// intrinsic starts out on the conservative side.
static bool isUniformZYTIntrinsic(ZYTIntrinsic ID) {
  switch (ID) {
  case ZYTIntrinsic::addh:
  case ZYTIntrinsic::addl:
  case ZYTIntrinsic::atan:
  case ZYTIntrinsic::cross:
  case ZYTIntrinsic::dFdx:
  case ZYTIntrinsic::dFdy:
  case ZYTIntrinsic::dot:
  case ZYTIntrinsic::doth:
  case ZYTIntrinsic::frac:
  case ZYTIntrinsic::ftb:
  case ZYTIntrinsic::madh:
  case ZYTIntrinsic::madl:
  case ZYTIntrinsic::madsat:
  case ZYTIntrinsic::max:
  case ZYTIntrinsic::min:
  case ZYTIntrinsic::mulh:
  case ZYTIntrinsic::mull:
  case ZYTIntrinsic::recip:
  case ZYTIntrinsic::rotate:
  case ZYTIntrinsic::rsqrt:
  case ZYTIntrinsic::subh:
  case ZYTIntrinsic::subl:
  case ZYTIntrinsic::uaddh:
  case ZYTIntrinsic::uaddl:
  case ZYTIntrinsic::ugetgroupid:
  case ZYTIntrinsic::umadh:
  case ZYTIntrinsic::umadl:
  case ZYTIntrinsic::umadsat:
  case ZYTIntrinsic::umax:
  case ZYTIntrinsic::umin:
  case ZYTIntrinsic::umulh:
  case ZYTIntrinsic::umull:
  case ZYTIntrinsic::usubh:
  case ZYTIntrinsic::usubl:
    return true;
  default:
    return false;
  }
}

// Names only where divergence starts; LLVM's analysis carries it on to the users. Arguments of a
// SPIR_KERNEL function are the same for all lanes, while those of other functions may differ per
// lane. Loads start divergence only in address spaces 0 and 4; elsewhere a load diverges through
// its pointer.
bool ZYTTTIImpl::isSourceOfDivergence(const Value *V) {
  if (const auto *Arg = dyn_cast<Argument>(V))
    return Arg->getParent()->getCallingConv() != CallingConv::SPIR_KERNEL;
  const auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return false;
  if (const auto *Load = dyn_cast<LoadInst>(I)) {
    unsigned AS = getPointerAddressSpace(Load->getPointerOperandType());
    return AS == 0 || AS == 4;
  }
  // Lanes that hit the same address are served one after another, so each may read back a
  // different old value.
  if (isa<AtomicRMWInst>(I) || isa<AtomicCmpXchgInst>(I))
    return true;
  const auto *Call = dyn_cast<CallBase>(I);
  if (!Call)
    return false;
  const auto *Callee = dyn_cast_or_null<Function>(Call->getCalledOperand());
  // An indirect call or one through a cast has no known callee here, so it is taken as divergent.
  if (!Callee)
    return true;
  if (isa<CallInst>(Call) && Callee->isIntrinsic())
    return !isUniformZYTIntrinsic(lookupZYTIntrinsic(Callee->getName()));
  return !isUniformQuery(demangleBuiltinName(Callee->getName()));
}

void ZYTTTIImpl::getUnrollingPreferences(Loop *L, ScalarEvolution &, TTI::UnrollingPreferences &UP,
                                         OptimizationRemarkEmitter *) {
  UP.Threshold = CompileOptions->unrollThreshold;
  UP.PartialThreshold = CompileOptions->partialUnrollThreshold;
  if (!CompileOptions->sizeAwareCosts || !L)
    return;
  // Counts conditional and unconditional branches in all blocks of the loop, nested loops
  // included. With 2, 3, or 4 and more branches the partial threshold becomes 250, 150 or 80,
  // replacing the option's value; with fewer the option stands.
  unsigned Branches = 0;
  for (const BasicBlock *BB : L->blocks())
    for (const Instruction &I : *BB)
      if (isa<BranchInst>(I))
        ++Branches;
  if (Branches >= 4)
    UP.PartialThreshold = 80;
  else if (Branches == 3)
    UP.PartialThreshold = 150;
  else if (Branches == 2)
    UP.PartialThreshold = 250;
}

// At most two parts may be added: base + 8 or base + index is legal, base + index + 8 is not.
// Scale 2 is legal only alone, as index * 2; other scales, negative ones included, are refused.
// The offset must lie between -(2^32 - 1) and 2^32 - 2.
bool ZYTTTIImpl::isLegalAddressingMode(Type *, GlobalValue *, int64_t BaseOffset, bool HasBaseReg,
                                       int64_t Scale, unsigned, Instruction *) {
  if (BaseOffset < -4294967295LL || BaseOffset > 4294967294LL)
    return false;
  switch (Scale) {
  case 0:
    return true;
  case 1:
    return !(HasBaseReg && BaseOffset != 0);
  case 2:
    return !HasBaseReg && BaseOffset == 0;
  default:
    return false;
  }
}

InstructionCost ZYTTTIImpl::getArithmeticInstrCost(unsigned Opcode, Type *Ty, TTI::TargetCostKind,
                                                   TTI::OperandValueKind,
                                                   TTI::OperandValueKind Opd2Info,
                                                   TTI::OperandValueProperties,
                                                   TTI::OperandValueProperties,
                                                   ArrayRef<const Value *>, const Instruction *) {
  // Only the second operand's kind is passed on, because the divisor alone affects the cost.
  return arithmeticCost(Opcode, Ty, Opd2Info);
}

InstructionCost ZYTTTIImpl::getCastInstrCost(unsigned Opcode, Type *Dst, Type *Src,
                                             TTI::CastContextHint, TTI::TargetCostKind,
                                             const Instruction *) {
  return castCost(Opcode, Dst, Src);
}

InstructionCost ZYTTTIImpl::getCmpSelInstrCost(unsigned Opcode, Type *ValTy, Type *,
                                               CmpInst::Predicate VecPred, TTI::TargetCostKind,
                                               const Instruction *I) {
  // A select is priced by the value it chooses, not by its condition; a scalar i64 costs 2 in both
  // modes.
  if (Opcode == Instruction::Select)
    return CompileOptions->sizeAwareCosts ? words(ValTy) : int64Factor(ValTy);
  CmpInst::Predicate Pred = VecPred;
  bool NoNaNs = false;
  // When the instruction is at hand, its own predicate replaces the caller's, and only then can
  // the nnan flag lower the cost.
  if (const auto *Cmp = dyn_cast_or_null<CmpInst>(I)) {
    Pred = Cmp->getPredicate();
    NoNaNs = isa<FPMathOperator>(Cmp) && Cmp->hasNoNaNs();
  }
  return compareCost(Opcode, ValTy, Pred, NoNaNs);
}

InstructionCost ZYTTTIImpl::getShuffleCost(TTI::ShuffleKind Kind, VectorType *, ArrayRef<int>, int,
                                           VectorType *) {
  // Broadcasts would need the lowering's answer; the neutral base cost.
  return Kind == TTI::SK_Broadcast ? 1 : 0;
}

// Demands equal attributes rather than a compatible subset. Two functions that both lack an
// attribute compare equal.
static bool haveSameTargetAttributes(const Function *Caller, const Function *Callee) {
  return Caller->getFnAttribute("target-cpu") == Callee->getFnAttribute("target-cpu") &&
         Caller->getFnAttribute("target-features") == Callee->getFnAttribute("target-features");
}

bool ZYTTTIImpl::areInlineCompatible(const Function *Caller, const Function *Callee) const {
  return haveSameTargetAttributes(Caller, Callee);
}

bool ZYTTTIImpl::areTypesABICompatible(const Function *Caller, const Function *Callee,
                                       const ArrayRef<Type *> &) const {
  // The types play no part; the attributes alone decide, as for inlining.
  return haveSameTargetAttributes(Caller, Callee);
}

InstructionCost ZYTTTIImpl::getScalingFactorCost(Type *, GlobalValue *BaseGV, int64_t BaseOffset,
                                                 bool, int64_t Scale, unsigned) {
  // TargetTransformInfoImplBase's guess: the simplest addressing modes are free.
  if (!BaseGV && BaseOffset == 0 && (Scale == 0 || Scale == 1))
    return 0;
  // By this hook's convention a negative cost means that the addressing mode is not supported.
  return -1;
}

// None tells the asking pass that the target gives no cache figures.
Optional<unsigned> ZYTTTIImpl::getCacheSize(TTI::CacheLevel) const { return None; }

Optional<unsigned> ZYTTTIImpl::getCacheAssociativity(TTI::CacheLevel) const { return None; }

} // namespace pxc
