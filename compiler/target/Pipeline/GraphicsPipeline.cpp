//===- GraphicsPipeline.cpp - Pipeline of GLSL and Vulkan modules ---------===//
#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineGroups.h"
#include "target/Pipeline/Pipelines.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/ZYTTargetMachine.h"

#include "builtins/core/BuiltinsWriterPass.h"

#include "passes/feature/LeanAlwaysInlinerPass.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/CodeGen/UnreachableBlockElim.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Transforms/IPO/ArgumentPromotion.h"
#include "llvm/Transforms/IPO/DeadArgumentElimination.h"
#include "llvm/Transforms/IPO/FunctionAttrs.h"
#include "llvm/Transforms/IPO/GlobalOpt.h"
#include "llvm/Transforms/IPO/SCCP.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar/ADCE.h"
#include "llvm/Transforms/Scalar/DeadStoreElimination.h"
#include "llvm/Transforms/Scalar/EarlyCSE.h"
#include "llvm/Transforms/Scalar/GVN.h"
#include "llvm/Transforms/Scalar/IndVarSimplify.h"
#include "llvm/Transforms/Scalar/InstSimplifyPass.h"
#include "llvm/Transforms/Scalar/LICM.h"
#include "llvm/Transforms/Scalar/LoopDeletion.h"
#include "llvm/Transforms/Scalar/LoopRotation.h"
#include "llvm/Transforms/Scalar/LoopUnrollPass.h"
#include "llvm/Transforms/Scalar/Reassociate.h"
#include "llvm/Transforms/Scalar/SCCP.h"
#include "llvm/Transforms/Scalar/SROA.h"
#include "llvm/Transforms/Scalar/Sink.h"
#include "llvm/Transforms/Utils/Mem2Reg.h"
#include "llvm/Transforms/Utils/UnifyFunctionExitNodes.h"

using namespace llvm;

namespace pxc {

// Assembles the pass list for graphics modules; nothing runs until the caller runs the returned
// manager. One helper per stage appends to the same ModulePassManager, and the feature bits decide
// which passes it adds. The order of the stages matters: built-ins are lowered and inlined first,
// so that promotion and the global, scalar and loop optimisations see the merged bodies, and the
// lowering for the writer follows once they are done. Small queries beside the builder derive the
// fast-math flags of the built-ins and read the shader kind and precision marks from a module.
uint32_t graphicsBuiltinsFastMathFlags(const TargetOptions &Options,
                                       PipelineFeatureFlags Features) {
  uint32_t Flags =
      FastMathFlags::AllowReassoc | FastMathFlags::NoSignedZeros | FastMathFlags::AllowReciprocal;
  if (Options.NoNaNsFPMath)
    Flags |= FastMathFlags::NoNaNs;
  // Infinities need both the option and a Vulkan module. With both options set but no VulkanModule
  // bit, the result is reassoc, nsz, arcp and nnan, without ninf.
  if ((Features & PipelineFeature::VulkanModule) && Options.NoInfsFPMath)
    Flags |= FastMathFlags::NoInfs;
  return Flags;
}

// Looks only at the first operand of the first "glsl.shader_type" node. Missing or empty metadata,
// or an operand that is no string, gives false, and the comparison is case-sensitive.
bool isFragmentShaderModule(const Module &M) {
  const NamedMDNode *Type = M.getNamedMetadata("glsl.shader_type");
  if (!Type || Type->getNumOperands() == 0)
    return false;
  const MDNode *Node = Type->getOperand(0);
  if (!Node || Node->getNumOperands() == 0)
    return false;
  // A metadata node may hold null operands, hence the cast that accepts null.
  const auto *Kind = dyn_cast_or_null<MDString>(Node->getOperand(0).get());
  return Kind && Kind->getString() == "Fragment";
}

namespace {

namespace PF = PipelineFeature;

// A mask of several bits would match as soon as one of them is set.
bool has(PipelineFeatureFlags Features, PipelineFeatureFlags Bit) { return (Features & Bit) != 0; }

// Private variables, read-only allocations and the early clean-up.
void addEarlyCleanup(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  {
    FunctionPassManager FPM;
    FPM.addPass(InitPrivateVarsPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  if (has(Features, PF::PromoteReadOnlyAllocas))
    MPM.addPass(AllocaPromoteReadOnlyPass());
  // The outer test keeps an empty function group out of the pipeline when neither feature is on.
  if (has(Features, PF::EarlyDeadCodeElimination) || has(Features, PF::VulkanModule)) {
    FunctionPassManager FPM;
    if (has(Features, PF::EarlyDeadCodeElimination))
      FPM.addPass(ADCEPass());
    if (has(Features, PF::VulkanModule))
      FPM.addPass(LegaliseTypesPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
}

// Built-in lowering and inlining.
void addBuiltinLowering(ModulePassManager &MPM, ZYTTargetMachine &TM,
                        PipelineFeatureFlags Features) {
  // Any one of the three features brings in the whole stage. With LowerBuiltins alone, the
  // built-in writer, the attribute inference and the inliner below are all still added;
  // InlineCalls itself only adds the ArgCopyPropPass group.
  if (!has(Features, PF::InlineCalls) && !has(Features, PF::LowerBuiltins) &&
      !has(Features, PF::EmulateDoubles))
    return;
  MPM.addPass(BuiltinsWriterPass(graphicsBuiltinsFastMathFlags(TM.Options, Features),
                                 /*RelaxedPrecision=*/false, /*NonUniformWorkGroups=*/false,
                                 /*GeneratorOption=*/false));
  if (has(Features, PF::EmulateDoubles))
    MPM.addPass(DoubleSupportPass());
  // Post order visits callees before their callers, so attributes inferred for a callee are known
  // by the time a caller is examined.
  CGSCCPassManager CGPM;
  CGPM.addPass(PostOrderFunctionAttrsPass());
  // A pointer argument is replaced by at most four loaded values; one that would need five stays a
  // pointer.
  if (has(Features, PF::PromoteArguments))
    CGPM.addPass(ArgumentPromotionPass(/*MaxElements=*/4));
  MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(std::move(CGPM)));
  if (has(Features, PF::InlineCalls)) {
    FunctionPassManager FPM;
    FPM.addPass(ArgCopyPropPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(InlineAnalysisPass());
  MPM.addPass(InlineFunctionsPass());
  {
    // Bodies about to be inlined get registers for their variables once
    // here. Otherwise every call copies the body's stack slots into the
    // caller, and LLVM's promotion of thousands of slots in one large
    // function takes time quadratic in their number.
    FunctionPassManager FPM;
    FPM.addPass(PromotePass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(LeanAlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
  // Placed after the inliner because a body may lose its last call only there. Dead-argument
  // elimination then has fewer functions left to look at.
  MPM.addPass(RemoveDeadFunctionsPass());
  MPM.addPass(DeadArgumentEliminationPass());
}

// Registers for allocations, the precision of special cases, and no
// contraction of floating-point operations.
void addPromotion(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  FunctionPassManager FPM;
  // The promotion before inlining is missing when the built-in stage returned early, and it could
  // not see slots that inlining brought into a caller. This run covers both cases.
  FPM.addPass(PromotePass());
  if (has(Features, PF::SpecialCasePrecision))
    FPM.addPass(SpecialCasePrecisionPass());
  addFunctionGroup(MPM, std::move(FPM));
  MPM.addPass(ForceNoContractPass());
}

// The loops of tessellation-control shaders.
void addTessControlLoops(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  // TessControlCleanup has no effect on its own: without TessControlLoops the stage ends here.
  if (!has(Features, PF::TessControlLoops))
    return;
  FunctionPassManager FPM;
  FPM.addPass(UnreachableBlockElimPass());
  if (has(Features, PF::TessControlCleanup)) {
    FPM.addPass(makeSimplifyCFG());
    FPM.addPass(UnifyFunctionExitNodesWrapperPass());
  }
  addFunctionGroup(MPM, std::move(FPM));
  MPM.addPass(TessControlLoopPass());
}

// Value numbering, globals and the interprocedural inliner.
void addGlobalOptimisation(ModulePassManager &MPM, PipelineFeatureFlags Features,
                           unsigned InlineThreshold) {
  {
    FunctionPassManager FPM;
    // Value numbering removes redundant loads, which leaves GlobalOpt fewer uses of each global to
    // reason about.
    FPM.addPass(GVNPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(GlobalOptPass());
  if (has(Features, PF::InterproceduralInline)) {
    // Constants are propagated across calls before the inliner, so that it weighs bodies already
    // folded for their known arguments. InlineThreshold matters only on this branch.
    MPM.addPass(IPSCCPPass());
    MPM.addPass(makeModuleInliner(InlineThreshold));
  }
}

// Texture-filter emulation, uniform loads, type legalisation and the
// lowering of LLVM's intrinsics.
void addLegalisation(ModulePassManager &MPM, PipelineFeatureFlags Features,
                     const ZYTCompileOptions &Options) {
  if (Options.filterEmulation && has(Features, PF::VulkanModule))
    MPM.addPass(FilterEmulationForVulkanPass());
  MPM.addPass(FoldLoadUniformStaticOffsetsInPhiPass());
  MPM.addPass(RemoveSingleEntryGlobalLoadPass());
  {
    FunctionPassManager FPM;
    // For a Vulkan module this is the second run, which catches types that passes since the early
    // clean-up have introduced; for other modules it is the first.
    FPM.addPass(LegaliseTypesPass());
    // InstSimplify replaces instructions with existing values or constants and builds no new ones,
    // so it suits the place right after legalisation better than InstCombine, which does build new
    // ones.
    FPM.addPass(InstSimplifyPass());
    FPM.addPass(EliminateSpuriousOptsPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(ZYTLLVMIntrinsicLowerPass());
}

// Scalar optimisation.
void addScalarOptimisation(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  if (has(Features, PF::VulkanModule))
    MPM.addPass(SimplifyGLSLLibFunctionsPass());
  {
    FunctionPassManager FPM;
    // Splitting aggregates into scalars comes first, because the passes after it work on single
    // values rather than on stack slots.
    FPM.addPass(SROAPass());
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(RepeatedIfRewritePass());
    FPM.addPass(makeSimplifyCFG());
    FPM.addPass(InstCombinePass());
    FPM.addPass(ReassociatePass());
    // Reassociation brings equal sums into one form: a + (b + 4) and (a + 4) + b end up alike.
    // Only this second EarlyCSE can then merge them.
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    addFunctionGroup(MPM, std::move(FPM));
  }
  // The scalar group may have removed the last loads or stores of a global, so globals get another
  // look.
  MPM.addPass(GlobalOptPass());
}

// Loops, when asked for, then constant propagation.
void addLoopOptimisation(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  FunctionPassManager FPM;
  if (has(Features, PF::OptimiseLoops)) {
    // Loop passes can only read function analyses that are already cached, so the remark emitter
    // is computed before the first loop group.
    FPM.addPass(RequireAnalysisPass<OptimizationRemarkEmitterAnalysis, Function>());
    LoopPassManager Rotate;
    // Rotation turns "while (c) body" into "if (c) do body while (c)" by copying the header in
    // front of the loop. The body then runs at least once when the loop is entered, which lets
    // LICM hoist more.
    Rotate.addPass(LoopRotatePass(/*EnableHeaderDuplication=*/true));
    Rotate.addPass(LICMPass());
    // Keep the flag in step with the group's contents: LICM relies on MemorySSA, which the passes
    // of the second group do not require.
    addLoopGroup(FPM, std::move(Rotate), /*HoldsLICM=*/true);
    // These two function passes tidy the header copies left by rotation before induction variables
    // are analysed, which is why the loop passes form two groups.
    FPM.addPass(InstCombinePass());
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    LoopPassManager Simplify;
    // Uses after a loop are rewritten to the computed final value, which can leave the loop
    // without a purpose. If i starts at 0 and grows by 2 ten times, a later use becomes 20, and
    // LoopDeletion can drop a loop that does nothing else.
    Simplify.addPass(IndVarSimplifyPass());
    Simplify.addPass(LoopDeletionPass());
    addLoopGroup(FPM, std::move(Simplify), /*HoldsLICM=*/false);
    // Thresholds come from the target's unrolling preferences.
    FPM.addPass(LoopUnrollPass(LoopUnrollOptions(/*OptLevel=*/2, /*OnlyWhenForced=*/false,
                                                 /*ForgetSCEV=*/false)));
    FPM.addPass(InstSimplifyPass());
  }
  // Added even when loops are not optimised, so the group is never empty. After unrolling it also
  // resolves branches whose conditions have become constant.
  FPM.addPass(SCCPPass());
  addFunctionGroup(MPM, std::move(FPM));
}

// Trigonometric expressions, asynchronous copies, loads and dead code.
void addMemoryCleanup(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  MPM.addPass(SimplifyTrigonometricExpressionsPass());
  FunctionPassManager FPM;
  FPM.addPass(RewriteToAsyncCopyPass());
  FPM.addPass(ReplaceLoadsPass());
  // Stores can become dead once the loads that read them are gone. ADCE then removes the
  // computations that fed those stores, and the CFG pass folds blocks left empty.
  FPM.addPass(DSEPass());
  FPM.addPass(ADCEPass());
  FPM.addPass(makeSimplifyCFG());
  if (has(Features, PF::SinkInstructions))
    FPM.addPass(SinkingPass());
  // Stands after the CFG simplification, which may itself change the blocks that return.
  FPM.addPass(UnifyFunctionExitNodesWrapperPass());
  addFunctionGroup(MPM, std::move(FPM));
}

// Lowering to what the writer takes: constant expressions, sub-dword
// packing, pointer casts, vectors, dynamic indices and memory bursts.
void addLowering(ModulePassManager &MPM, PipelineFeatureFlags Features) {
  MPM.addPass(BreakConstExprPass());
  if (has(Features, PF::PackSubDwordTypes))
    MPM.addPass(SubDwordPackPass());
  MPM.addPass(NewLowerPointerCastsPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(VectorPackUnpackPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  // A second run is needed because passes that build casts or address computations on constants
  // can get constant expressions back from LLVM's folding.
  MPM.addPass(BreakConstExprPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(LowerDynamicIndicesPass());
    FPM.addPass(GLSLHWErratumWorkAroundPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  // A Vulkan module gets this pass even when MemoryOptimisation is off.
  if (has(Features, PF::VulkanModule) || has(Features, PF::MemoryOptimisation)) {
    FunctionPassManager FPM;
    FPM.addPass(MemOptPass(true));
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(DisambiguatePtrBasePass());
}

} // namespace

// M is read only while the list is built, for its shader kind. With forceFragmentMediumPrecision
// on, a manager built for a fragment shader therefore does not fit a module of another kind.
ModulePassManager buildGraphicsPipeline(ZYTTargetMachine &TM, const Module &M,
                                        PipelineFeatureFlags Features,
                                        const GraphicsPipelineExtension &ExtendPipeline,
                                        bool AddWriter) {
  const ZYTCompileOptions &Options = TM.getCompileOptions();
  ModulePassManager MPM;
  addEarlyCleanup(MPM, Features);
  addBuiltinLowering(MPM, TM, Features);
  addPromotion(MPM, Features);
  addTessControlLoops(MPM, Features);
  addGlobalOptimisation(MPM, Features, Options.inlineThreshold);
  addLegalisation(MPM, Features, Options);
  addScalarOptimisation(MPM, Features);
  addLoopOptimisation(MPM, Features);
  addMemoryCleanup(MPM, Features);
  addLowering(MPM, Features);

  // The end: the caller's passes, then the writer last of all.
  if (AddWriter)
    MPM.addPass(FoldStaticOffsetsPass());
  // Tied to the same bit as SubDwordPackPass in the lowering stage, so the two are added together
  // or not at all.
  if (has(Features, PF::PackSubDwordTypes))
    MPM.addPass(HalfSupportPass());
  if (Options.forceFragmentMediumPrecision && isFragmentShaderModule(M))
    MPM.addPass(ForceMediumPrecisionPass());
  // An empty callback is skipped. The caller's passes land behind the whole lowering, so what they
  // produce is no longer lowered by the stages above.
  if (ExtendPipeline)
    ExtendPipeline(MPM);
  if (AddWriter) {
    // The preparation directly precedes the writer so that no pass in between can bring back
    // constructs it removed. Without AddWriter both are left out, and the list ends with the
    // caller's passes.
    MPM.addPass(createModuleToFunctionPassAdaptor(PXWriterPreparePass()));
    MPM.addPass(PXWriterPass(TM));
  }
  return MPM;
}

// Stops at the first function that matches. A declaration is judged by its name, for instance an
// identifier beginning with "l:", and a function with a body by its mark; a module without
// functions gives false.
bool graphicsPipelineKeepsPrecisionMarks(const Module &M) {
  for (const Function &F : M) {
    // The built-in writer's own test for a body at relaxed precision.
    if (F.isDeclaration() ? getBuiltinIdentifier(F.getName()).startswith("l:")
                          : hasMediumPrecisionMark(F))
      return true;
  }
  return false;
}

} // namespace pxc
