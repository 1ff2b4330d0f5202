//===- OpenCLPipeline.cpp - Pipeline of OpenCL executables ----------------===//
#include "passes/feature/InstCombineUnlessUnchangedPass.h"
#include "passes/feature/LeanAlwaysInlinerPass.h"
#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineGroups.h"
#include "target/Pipeline/Pipelines.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/IR/Operator.h"
#include "llvm/Transforms/IPO/ArgumentPromotion.h"
#include "llvm/Transforms/IPO/ConstantMerge.h"
#include "llvm/Transforms/IPO/DeadArgumentElimination.h"
#include "llvm/Transforms/IPO/FunctionAttrs.h"
#include "llvm/Transforms/IPO/GlobalDCE.h"
#include "llvm/Transforms/IPO/GlobalOpt.h"
#include "llvm/Transforms/IPO/SCCP.h"
#include "llvm/Transforms/IPO/StripDeadPrototypes.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar/ADCE.h"
#include "llvm/Transforms/Scalar/BDCE.h"
#include "llvm/Transforms/Scalar/CorrelatedValuePropagation.h"
#include "llvm/Transforms/Scalar/DeadStoreElimination.h"
#include "llvm/Transforms/Scalar/EarlyCSE.h"
#include "llvm/Transforms/Scalar/GVN.h"
#include "llvm/Transforms/Scalar/IndVarSimplify.h"
#include "llvm/Transforms/Scalar/LICM.h"
#include "llvm/Transforms/Scalar/LoopDeletion.h"
#include "llvm/Transforms/Scalar/LoopIdiomRecognize.h"
#include "llvm/Transforms/Scalar/LoopRotation.h"
#include "llvm/Transforms/Scalar/LoopUnrollPass.h"
#include "llvm/Transforms/Scalar/MemCpyOptimizer.h"
#include "llvm/Transforms/Scalar/Reassociate.h"
#include "llvm/Transforms/Scalar/SCCP.h"
#include "llvm/Transforms/Scalar/SROA.h"
#include "llvm/Transforms/Scalar/SeparateConstOffsetFromGEP.h"
#include "llvm/Transforms/Scalar/TailRecursionElimination.h"
#include "llvm/Transforms/Utils/LoopSimplify.h"
#include "llvm/Transforms/Utils/Mem2Reg.h"

using namespace llvm;

namespace pxc {

// Builds the fast-math word that BuiltinsWriterPass gets below. UnsafeFPMath sets all 32 bits, so
// the two narrower options are not looked at then. Otherwise each option adds its own LLVM flag:
// NoNaNs is 2 and NoInfs is 4, so both together give 6, and neither gives 0.
uint32_t openCLBuiltinsFastMathFlags(const TargetOptions &Options) {
  if (Options.UnsafeFPMath)
    return 0xFFFFFFFFu;
  uint32_t Flags = 0;
  if (Options.NoNaNsFPMath)
    Flags |= FastMathFlags::NoNaNs;
  if (Options.NoInfsFPMath)
    Flags |= FastMathFlags::NoInfs;
  return Flags;
}

namespace {

// The inliner threshold of both middle sections.
constexpr unsigned OpenCLInlineThreshold = 50;

// The middle section without optimisation. By-value arguments are replaced in all functions before
// the inliner looks at any call, the same order as in the optimising section.
void addShortMiddle(ModulePassManager &MPM) {
  FunctionPassManager FPM;
  FPM.addPass(ReplaceByValArgsPass());
  addFunctionGroup(MPM, std::move(FPM));
  MPM.addPass(makeModuleInliner(OpenCLInlineThreshold));
}

// Works from the module inwards and back out: interprocedural constants and arguments first, then
// inlining, then one long function group over the enlarged bodies, and last the globals that
// nothing uses any more.
void addOptimisingMiddle(ModulePassManager &MPM) {
  {
    FunctionPassManager FPM;
    FPM.addPass(ReplaceByValArgsPass());
    FPM.addPass(EliminateSpuriousOptsPass());
    FPM.addPass(LoopSimplifyPass());
    LoopPassManager LPM;
    LPM.addPass(LoopReorderInsertElementsPass());
    // This group holds a pass of the program's own, so it takes the plain adaptor.
    // addLLVMLoopGroup would skip the pass on finished bodies.
    addLoopGroup(FPM, std::move(LPM), /*HoldsLICM=*/false);
    addFunctionGroup(MPM, std::move(FPM));
  }
  // The order matters: when every call of a local function passes 4, IPSCCP puts 4 in place of the
  // parameter inside the callee, and dead-argument elimination can then drop the unused parameter
  // from the function and its calls.
  MPM.addPass(IPSCCPPass());
  MPM.addPass(GlobalOptPass());
  MPM.addPass(DeadArgumentEliminationPass());
  {
    // Folds what the constants above made trivial, so that the inliner weighs the simplified
    // bodies against its threshold.
    FunctionPassManager FPM;
    FPM.addPass(InstCombinePass());
    FPM.addPass(makeSimplifyCFG());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(makeModuleInliner(OpenCLInlineThreshold));
  {
    // Callees come before their callers here, and the attributes of a call-graph component are
    // derived before its pointer arguments are considered. With a limit of 3, a pointer from which
    // four separate parts are loaded stays a pointer.
    CGSCCPassManager CGPM;
    CGPM.addPass(PostOrderFunctionAttrsPass());
    CGPM.addPass(ArgumentPromotionPass(/*MaxElements=*/3));
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(std::move(CGPM)));
  }
  {
    // The group's later InstCombines pass over kernels nothing has changed
    // since the one before.
    auto Trail = std::make_shared<InstCombineTrail>();
    FunctionPassManager FPM;
    // SROA goes first because it turns stack aggregates into SSA values, which the scalar passes
    // after it can reason about without tracking memory.
    FPM.addPass(SROAPass());
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(CorrelatedValuePropagationPass());
    FPM.addPass(makeSimplifyCFG());
    // The four InstCombines of this group share one Trail, and just this one is marked as the
    // first. If another is put ahead of it, the mark has to move there.
    FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/true));
    FPM.addPass(TailCallElimPass());
    FPM.addPass(makeSimplifyCFG());
    FPM.addPass(ReassociatePass());
    LoopPassManager Rotate;
    // Rotation comes before LICM: a rotated loop tests its condition at the bottom, so its body is
    // known to run once the loop is entered, and LICM can hoist more from it.
    Rotate.addPass(LoopRotatePass(/*EnableHeaderDuplication=*/true));
    Rotate.addPass(LICMPass());
    addLLVMLoopGroup(FPM, std::move(Rotate), /*HoldsLICM=*/true);
    FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/false));
    LoopPassManager Simplify;
    // IndVarSimplify can replace a value used after the loop with its computed final value. A loop
    // that was only needed for that value then has no effect left, and LoopDeletion can remove it.
    Simplify.addPass(IndVarSimplifyPass());
    Simplify.addPass(LoopIdiomRecognizePass());
    Simplify.addPass(LoopDeletionPass());
    addLLVMLoopGroup(FPM, std::move(Simplify), /*HoldsLICM=*/false);
    // Thresholds come from the target's unrolling preferences.
    LoopUnrollOptions Unroll(/*OptLevel=*/2, /*OnlyWhenForced=*/false, /*ForgetSCEV=*/false);
    // These settings override the target's preferences. A loop of 4 known iterations can be
    // unrolled whole, but one of 1000 that is too big for that is not unrolled in part. A count
    // known only at run time may be unrolled with a remainder loop, and a mere upper bound on the
    // count is not used.
    Unroll.setPartial(false).setPeeling(true).setRuntime(true).setUpperBound(false);
    FPM.addPass(LoopUnrollPass(Unroll));
    FPM.addPass(makeSimplifyCFG());
    // Unrolling leaves copies of the same loads and expressions side by side; GVN merges those
    // that compute the same value.
    FPM.addPass(GVNPass());
    FPM.addPass(LegaliseTypesPass());
    FPM.addPass(MemCpyOptPass());
    FPM.addPass(SCCPPass());
    FPM.addPass(BDCEPass());
    FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/false));
    FPM.addPass(CorrelatedValuePropagationPass());
    FPM.addPass(DSEPass());
    LoopPassManager Hoist;
    // A second LICM pays off here because a store that DSE has just removed no longer keeps a load
    // of the same memory inside the loop.
    Hoist.addPass(LICMPass());
    addLLVMLoopGroup(FPM, std::move(Hoist), /*HoldsLICM=*/true);
    FPM.addPass(ADCEPass());
    FPM.addPass(makeSimplifyCFG());
    FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/false));
    addFunctionGroup(MPM, std::move(FPM));
  }
  // These run after the function group because inlining and dead-code removal take away the last
  // uses of many functions and globals. ConstantMerge then has only the surviving constants to
  // compare.
  MPM.addPass(StripDeadPrototypesPass());
  MPM.addPass(GlobalDCEPass());
  MPM.addPass(ConstantMergePass());
}

// Image stack slots, and the caller's passes after an extra clean-up.
void addEntryCleanup(ModulePassManager &MPM, ZYTTargetMachine &TM,
                     const OpenCLPipelineExtension &ExtendPipeline) {
  MPM.addPass(LowerImageStackSlotsPass());
  if (ExtendPipeline) {
    MPM.addPass(RemoveDeadFunctionsPass());
    MPM.addPass(GlobalOptPass());
    ExtendPipeline(MPM, TM);
  }
  // With an extension this is the second run, for functions the caller's passes left without a
  // use. Without one, the stage is just the image stack slots and this pass.
  MPM.addPass(RemoveDeadFunctionsPass());
}

// Preparation, built-in lowering and inlining.
void addBuiltinLowering(ModulePassManager &MPM, ZYTTargetMachine &TM, bool CallerBuiltinFlag) {
  const ZYTCompileOptions &Options = TM.getCompileOptions();
  {
    FunctionPassManager FPM;
    FPM.addPass(EnforceOCLAlignmentPass());
    FPM.addPass(RemovePointerCastsPass());
    FPM.addPass(PromotePass());
    FPM.addPass(GVNPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(LowerIndirectCallsPass());
  MPM.addPass(NarrowRangeCopiesPass());
  if (!Options.disableOptimisations) {
    MPM.addPass(createModuleToFunctionPassAdaptor(PromoteEnqueueRecordsPass()));
    MPM.addPass(FoldAgreedRangeWordsPass());
  }
  MPM.addPass(DuplicateKernelsPass());
  MPM.addPass(PipeSupportPass());
  MPM.addPass(MarkupUsedIdsPass());
  MPM.addPass(SimplifyOCLLibFunctionsPass());
  MPM.addPass(BuiltinsWriterPass(openCLBuiltinsFastMathFlags(TM.Options),
                                 /*RelaxedPrecision=*/false, Options.nonUniformWorkGroups,
                                 /*GeneratorOption=*/CallerBuiltinFlag));
  if (Options.emulateDoublePrecision)
    MPM.addPass(DoubleSupportPass());
  MPM.addPass(AtomicFuncSupportPass());
  MPM.addPass(UniqueFunctionCallsPass());
  MPM.addPass(GenericAddressSpaceSupportPass());
  MPM.addPass(RemoveDeadFunctionsPass());
  MPM.addPass(ReplaceMatmulByBuiltinPass());
  MPM.addPass(InlineFunctionsPass());
  MPM.addPass(LeanAlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
  // Inlining leaves callees without callers; dropping them here keeps the folding below, and the
  // whole middle section, from working on them.
  MPM.addPass(RemoveDeadFunctionsPass());
  // Each kernel now has its own enqueue code and its helpers' enqueues
  // inlined: the words one kernel's enqueues agree on can move too. This
  // runs before dead-argument elimination renumbers the parameters.
  if (!Options.disableOptimisations)
    MPM.addPass(FoldAgreedRangeWordsPass());
  MPM.addPass(ExpandWorkGroupSizeQueriesPass());
}

// Lowering: intrinsics, addresses, phis, constant expressions, asynchronous
// copies, struct padding, coefficients and pointer casts.
void addLowering(ModulePassManager &MPM, const ZYTCompileOptions &Options, bool Optimise) {
  MPM.addPass(RemoveDeadFunctionsPass());
  MPM.addPass(ZYTLLVMIntrinsicLowerPass());
  {
    FunctionPassManager FPM;
    if (Optimise)
      FPM.addPass(PromotePass());
    FPM.addPass(EliminateSpuriousOptsPass());
    // Splits constant offsets off so that EarlyCSE can share the rest: a[i+1] and a[i+2] become
    // the address of a[i] plus 1 and plus 2, and that address is then computed once.
    FPM.addPass(SeparateConstOffsetFromGEPPass(/*LowerGEP=*/false));
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(OptimisePhisPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(BreakConstExprPass());
  MPM.addPass(AsyncCopyLowerPass());
  MPM.addPass(RewriteUnpleasantStructPaddingPass());
  // A requested coefficient update adds the pass even with optimisation disabled.
  // coefficientOptimisation alone counts only when optimising, so with disableOptimisations set
  // and no update the pass is left out.
  if (Options.coefficientUpdate || (Optimise && Options.coefficientOptimisation))
    MPM.addPass(CoeffOptPass(Options.coefficientUpdate));
  // The module passes above leave no API facts behind; without them each
  // function of the group would gather the whole module's again.
  MPM.addPass(RequireAnalysisPass<APIInfoAnalysis, Module>());
  {
    // Keep this group right behind the required analysis. A module pass put between them that does
    // not preserve the API facts would discard them again.
    FunctionPassManager FPM;
    FPM.addPass(OptimiseGenericPointerCastsPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(NewLowerPointerCastsPass());
  FunctionPassManager FPM;
  FPM.addPass(RewriteToAsyncCopyPass());
  FPM.addPass(VectorPackUnpackPass());
  FPM.addPass(ADCEPass());
  FPM.addPass(makeSimplifyCFG());
  addFunctionGroup(MPM, std::move(FPM));
}

// Memory and the last clean-up, ending in the writer when asked.
void addMemoryAndWriter(ModulePassManager &MPM, ZYTTargetMachine &TM, bool Optimise,
                        bool AddWriter) {
  if (Optimise) {
    MPM.addPass(GlobalPromoteReadOnlyPass());
    FunctionPassManager FPM;
    FPM.addPass(PromoteReadOnlyArgsPass());
    FPM.addPass(MemOptPass(true));
    addFunctionGroup(MPM, std::move(FPM));
    MPM.addPass(KLDGlobalMergePass());
  }
  {
    FunctionPassManager FPM;
    FPM.addPass(DSEPass());
    FPM.addPass(ADCEPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  // Follows the group above because the stores and loads removed there may have been the last uses
  // of a global, which GlobalOpt can then simplify or delete.
  MPM.addPass(GlobalOptPass());
  if (!Optimise) {
    FunctionPassManager FPM;
    FPM.addPass(ADCEPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(DuplicateEnqueuersPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(LowerDynamicIndicesPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  // Repeats the pass from addLowering, since later passes such as GlobalOpt can fold addresses
  // back into constant expressions.
  MPM.addPass(BreakConstExprPass());
  MPM.addPass(HalfSupportPass());
  MPM.addPass(ImageSupportPass());
  // Without the writer the pipeline ends here, and its result is the lowered module itself.
  if (!AddWriter)
    return;
  // The preparation has to finish on all functions before the writer starts, so the two are
  // separate module-level steps. Any new IR pass belongs above them.
  MPM.addPass(createModuleToFunctionPassAdaptor(PXWriterPreparePass()));
  MPM.addPass(PXWriterPass(TM));
}

} // namespace

// Only assembles the passes; nothing runs until the caller runs the returned manager, though
// ExtendPipeline is called during assembly. The stage order is fixed: built-in lowering folds
// range words by parameter position, so it must precede the optimising middle, whose dead-argument
// elimination renumbers parameters. Both middles lead into the same lowering and memory stages,
// which take Optimise to choose their own passes.
ModulePassManager buildOpenCLPipeline(ZYTTargetMachine &TM,
                                      const OpenCLPipelineExtension &ExtendPipeline,
                                      bool CallerBuiltinFlag, bool AddWriter) {
  const ZYTCompileOptions &Options = TM.getCompileOptions();
  const bool Optimise = !Options.disableOptimisations;
  ModulePassManager MPM;
  addEntryCleanup(MPM, TM, ExtendPipeline);
  addBuiltinLowering(MPM, TM, CallerBuiltinFlag);
  if (Optimise)
    addOptimisingMiddle(MPM);
  else
    addShortMiddle(MPM);
  addLowering(MPM, Options, Optimise);
  addMemoryAndWriter(MPM, TM, Optimise, AddWriter);
  return MPM;
}

// One marked function is enough, and the search stops at it. Declarations are looked at too, and a
// module without functions gives false.
bool openCLPipelineKeepsPrecisionMarks(const Module &M) {
  return any_of(M, [](const Function &F) { return hasMediumPrecisionMark(F); });
}

} // namespace pxc
