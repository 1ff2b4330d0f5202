//===- ZYTTargetTransformInfo.h - Cost model and divergence of the core ---===//
//
// Answers LLVM's IR passes what operations cost on the shader core, which
// values diverge between the lanes of a thread group, how far to unroll and
// whether inlining is allowed. Two modes, chosen per compile by
// ZYTCompileOptions::sizeAwareCosts: without it most operations cost 1 and
// scalar i64 costs double; with it costs scale with the 32-bit words a value
// occupies and memory costs depend on the address space.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/ZYTCompileOptions.h"

#include "llvm/CodeGen/BasicTTIImpl.h"

namespace pxc {

class ZYTTargetMachine;
class ZYTSubtarget;
class MinimalTargetLowering;

// LLVM's base is a CRTP class: it casts itself to ZYTTTIImpl and calls methods by name, so most of
// the methods here replace the base's by hiding them, without virtual dispatch. A signature that
// drifts from what the callers pass is caught at compile time only where a call no longer fits or
// where override is written. The constant answers below are the same in both cost modes.
class ZYTTTIImpl final : public llvm::BasicTTIImplBase<ZYTTTIImpl> {
  using BaseT = llvm::BasicTTIImplBase<ZYTTTIImpl>;
  using TTI = llvm::TargetTransformInfo;
  // The base casts itself to this class, and friendship lets its code reach the private members
  // too.
  friend BaseT;

public:
  ZYTTTIImpl(ZYTTargetMachine *TM, const llvm::Function &F);

  // What BasicTTIImplBase's generic rules reach through.
  const llvm::TargetSubtargetInfo *getST() const;
  const llvm::TargetLoweringBase *getTLI() const;

  llvm::InstructionCost getGEPCost(llvm::Type *PointeeType, const llvm::Value *Ptr,
                                   llvm::ArrayRef<const llvm::Value *> Operands,
                                   TTI::TargetCostKind CostKind);
  // Operands can differ from U's own operand list, because a pass may ask what U would cost after
  // simplification. A price that depends on an operand has to come from the list, not from U.
  llvm::InstructionCost getUserCost(const llvm::User *U,
                                    llvm::ArrayRef<const llvm::Value *> Operands,
                                    TTI::TargetCostKind CostKind);
  // JTSize is a second result: callers read it after the call, so it needs a value on every path,
  // 0 when no jump table is expected.
  unsigned getEstimatedNumberOfCaseClusters(const llvm::SwitchInst &SI, unsigned &JTSize,
                                            llvm::ProfileSummaryInfo *PSI,
                                            llvm::BlockFrequencyInfo *BFI);

  // Lanes can take different sides of a branch. LLVM's divergence analysis gives up at once when
  // this is false and would then treat values as uniform; jump threading holds back when it is
  // true.
  bool hasBranchDivergence() { return true; }
  // Selects the older propagation inside LLVM's legacy divergence analysis; isSourceOfDivergence
  // and isAlwaysUniform serve either one.
  bool useGPUDivergenceAnalysis() { return false; }
  // Names the seeds from which divergence spreads to users and through branches. A per-lane value
  // missed here would be taken as uniform and could lead to wrong code; a uniform value named by
  // mistake only loses optimizations.
  bool isSourceOfDivergence(const llvm::Value *V);
  // Exempts no value, so a result with a divergent operand counts as divergent even if the
  // operation makes it equal in the lanes. That costs precision, not correctness.
  bool isAlwaysUniform(const llvm::Value *) { return false; }
  // Keeps LLVM's code metrics from counting direct calls as real calls, which would hold back
  // unrolling of loops that contain them.
  bool isLoweredToCall(const llvm::Function *) { return false; }
  // Keeps switches from being turned into loads from a constant table in memory.
  bool shouldBuildLookupTables() { return false; }

  // UP arrives filled with the unroller's defaults, so a field left alone keeps its default.
  void getUnrollingPreferences(llvm::Loop *L, llvm::ScalarEvolution &SE,
                               TTI::UnrollingPreferences &UP, llvm::OptimizationRemarkEmitter *ORE);

  // The address asked about is BaseGV + BaseOffset + base register + Scale * index register.
  // BaseOffset 16 with HasBaseReg and Scale 4 means base + 16 + 4 * index; Scale 0 means no index
  // register.
  bool isLegalAddressingMode(llvm::Type *Ty, llvm::GlobalValue *BaseGV, int64_t BaseOffset,
                             bool HasBaseReg, int64_t Scale, unsigned AddrSpace,
                             llvm::Instruction *I = nullptr);

  llvm::InstructionCost getArithmeticInstrCost(
      unsigned Opcode, llvm::Type *Ty, TTI::TargetCostKind CostKind,
      TTI::OperandValueKind Opd1Info = TTI::OK_AnyValue,
      TTI::OperandValueKind Opd2Info = TTI::OK_AnyValue,
      TTI::OperandValueProperties Opd1PropInfo = TTI::OP_None,
      TTI::OperandValueProperties Opd2PropInfo = TTI::OP_None,
      llvm::ArrayRef<const llvm::Value *> Args = llvm::ArrayRef<const llvm::Value *>(),
      const llvm::Instruction *CxtI = nullptr);
  llvm::InstructionCost getCastInstrCost(unsigned Opcode, llvm::Type *Dst, llvm::Type *Src,
                                         TTI::CastContextHint CCH, TTI::TargetCostKind CostKind,
                                         const llvm::Instruction *I = nullptr);
  llvm::InstructionCost getCmpSelInstrCost(unsigned Opcode, llvm::Type *ValTy, llvm::Type *CondTy,
                                           llvm::CmpInst::Predicate VecPred,
                                           TTI::TargetCostKind CostKind,
                                           const llvm::Instruction *I = nullptr);
  llvm::InstructionCost getShuffleCost(TTI::ShuffleKind Kind, llvm::VectorType *Tp,
                                       llvm::ArrayRef<int> Mask, int Index,
                                       llvm::VectorType *SubTp);
  // Moving lanes in and out of vectors is priced as free, so generic rules that split a vector
  // operation add nothing to the cost of its elements. Declaring one overload hides the base's
  // others of that name, which is why the forms are repeated here.
  llvm::InstructionCost getScalarizationOverhead(llvm::VectorType *, const llvm::APInt &, bool,
                                                 bool) {
    return 0;
  }
  llvm::InstructionCost getScalarizationOverhead(llvm::VectorType *, bool, bool) { return 0; }
  llvm::InstructionCost getScalarizationOverhead(llvm::VectorType *,
                                                 llvm::ArrayRef<const llvm::Value *>,
                                                 llvm::ArrayRef<llvm::Type *>) {
    return 0;
  }
  llvm::InstructionCost getOperandsScalarizationOverhead(llvm::ArrayRef<const llvm::Value *>,
                                                         llvm::ArrayRef<llvm::Type *>) {
    return 0;
  }
  // A flat price, whatever the callee, the types or the cost kind.
  llvm::InstructionCost getCallInstrCost(llvm::Function *, llvm::Type *,
                                         llvm::ArrayRef<llvm::Type *>, TTI::TargetCostKind) {
    return 10;
  }

  bool areInlineCompatible(const llvm::Function *Caller, const llvm::Function *Callee) const;
  // Asked before argument promotion changes the types passed between the two functions; false
  // keeps the signature as it is.
  bool areTypesABICompatible(const llvm::Function *Caller, const llvm::Function *Callee,
                             const llvm::ArrayRef<llvm::Type *> &Types) const;

  // Hooks that would need a real subtarget or target lowering: they answer
  // with TargetTransformInfoImplBase's neutral values.
  bool isNoopAddrSpaceCast(unsigned, unsigned) const { return false; }
  // With no legal immediate, here or in isLegalICmpImmediate, loop strength reduction assumes such
  // constants need a register.
  bool isLegalAddImmediate(int64_t) { return false; }
  bool isLegalICmpImmediate(int64_t) { return false; }
  llvm::InstructionCost getScalingFactorCost(llvm::Type *Ty, llvm::GlobalValue *BaseGV,
                                             int64_t BaseOffset, bool HasBaseReg, int64_t Scale,
                                             unsigned AddrSpace);
  bool isTruncateFree(llvm::Type *, llvm::Type *) { return false; }
  bool useAA() const { return false; }
  bool isTypeLegal(llvm::Type *) { return false; }
  // Fast is left unwritten, so a caller may read it only after a true answer.
  bool allowsMisalignedMemoryAccesses(llvm::LLVMContext &, unsigned, unsigned, llvm::Align,
                                      bool *Fast) const {
    return false;
  }
  bool haveFastSqrt(llvm::Type *) { return false; }
  llvm::Optional<unsigned> getCacheSize(TTI::CacheLevel Level) const;
  llvm::Optional<unsigned> getCacheAssociativity(TTI::CacheLevel Level) const;
  unsigned getCacheLineSize() const override { return 0; }
  // A distance of 0 keeps LLVM's loop data prefetch pass from running, so the stride and iteration
  // limits below have no effect there.
  unsigned getPrefetchDistance() const override { return 0; }
  unsigned getMinPrefetchStride(unsigned, unsigned, unsigned, bool) const override { return 1; }
  unsigned getMaxPrefetchIterationsAhead() const override { return UINT_MAX; }
  bool enableWritePrefetching() const override { return false; }
  llvm::InstructionCost getExtractWithExtendCost(unsigned, llvm::Type *, llvm::VectorType *,
                                                 unsigned) {
    return 1;
  }
  llvm::InstructionCost getVectorInstrCost(unsigned, llvm::Type *, unsigned) { return 1; }
  // Ignores type, alignment and address space in both cost modes, so a caller of this hook does
  // not see the dependence on address space.
  llvm::InstructionCost getMemoryOpCost(unsigned, llvm::Type *, llvm::MaybeAlign, unsigned,
                                        TTI::TargetCostKind, const llvm::Instruction * = nullptr) {
    return 1;
  }
  llvm::InstructionCost getInterleavedMemoryOpCost(unsigned, llvm::Type *, unsigned,
                                                   llvm::ArrayRef<unsigned>, llvm::Align, unsigned,
                                                   TTI::TargetCostKind, bool = false,
                                                   bool = false) {
    return 1;
  }
  // One unit whatever the lane count: an 8-lane reduction costs 1, not the three halving steps a
  // generic tree would be charged for.
  llvm::InstructionCost getArithmeticReductionCost(unsigned, llvm::VectorType *,
                                                   llvm::Optional<llvm::FastMathFlags>,
                                                   TTI::TargetCostKind) {
    return 1;
  }
  llvm::InstructionCost getMinMaxReductionCost(llvm::VectorType *, llvm::VectorType *, bool,
                                               TTI::TargetCostKind) {
    return 1;
  }
  // Treats each type as fitting one register, however wide, so this is not a word count; words()
  // gives that.
  unsigned getNumberOfParts(llvm::Type *) { return 1; }
  bool isIndexedLoadLegal(TTI::MemIndexedMode, llvm::Type *, const llvm::DataLayout &) const {
    return false;
  }
  bool isIndexedStoreLegal(TTI::MemIndexedMode, llvm::Type *, const llvm::DataLayout &) const {
    return false;
  }

private:
  // The 32-bit words a value of type T occupies (1 without sizeAwareCosts or
  // for types without a size).
  unsigned words(llvm::Type *T) const;
  // 2 for the scalar integer type i64 without sizeAwareCosts, else 1.
  unsigned int64Factor(llvm::Type *T) const;
  // The kind tells a constant divisor from a variable one; dividing by a constant can be lowered
  // without a real divide.
  llvm::InstructionCost arithmeticCost(unsigned Opcode, llvm::Type *Ty,
                                       TTI::OperandValueKind DivisorKind) const;
  // NoNaNs is passed separately because neither the type nor the predicate carries that flag.
  llvm::InstructionCost compareCost(unsigned Opcode, llvm::Type *Ty, llvm::CmpInst::Predicate Pred,
                                    bool NoNaNs) const;
  llvm::InstructionCost castCost(unsigned Opcode, llvm::Type *Dst, llvm::Type *Src) const;
  // Takes the call itself, so the price can depend on callee and arguments, unlike the flat
  // getCallInstrCost.
  llvm::InstructionCost callCost(const llvm::CallBase &Call) const;

  // These are plain pointers and the class declares no destructor: copies share the same objects,
  // which must outlive them.
  ZYTTargetMachine *TM;
  const llvm::TargetOptions *Options;
  const ZYTCompileOptions *CompileOptions;
  const llvm::Function *Fn;
};

} // namespace pxc
