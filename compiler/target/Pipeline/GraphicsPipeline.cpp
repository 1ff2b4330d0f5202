//===- GraphicsPipeline.cpp - Pipeline of GLSL and Vulkan modules ---------===//
#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineGroups.h"
#include "target/Pipeline/Pipelines.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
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
#include "llvm/CodeGen/UnreachableBlockElim.h"

using namespace llvm;

namespace pxc {

uint32_t graphicsBuiltinsFastMathFlags(const TargetOptions &Options,
                                       PipelineFeatureFlags Features) {
  uint32_t Flags = FastMathFlags::AllowReassoc | FastMathFlags::NoSignedZeros |
                   FastMathFlags::AllowReciprocal;
  if (Options.NoNaNsFPMath)
    Flags |= FastMathFlags::NoNaNs;
  if ((Features & PipelineFeature::vulkanModule) && Options.NoInfsFPMath)
    Flags |= FastMathFlags::NoInfs;
  return Flags;
}

bool isFragmentShaderModule(const Module &M) {
  const NamedMDNode *Type = M.getNamedMetadata("glsl.shader_type");
  if (!Type || Type->getNumOperands() == 0)
    return false;
  const MDNode *Node = Type->getOperand(0);
  if (!Node || Node->getNumOperands() == 0)
    return false;
  const auto *Kind = dyn_cast_or_null<MDString>(Node->getOperand(0).get());
  return Kind && Kind->getString() == "Fragment";
}

ModulePassManager buildGraphicsPipeline(ZYTTargetMachine &TM, const Module &M,
                                        PipelineFeatureFlags Features,
                                        const GraphicsPipelineExtension &ExtendPipeline,
                                        bool AddWriter) {
  namespace PF = PipelineFeature;
  auto Has = [Features](PipelineFeatureFlags Bit) { return (Features & Bit) != 0; };
  const ZYTCompileOptions &Options = TM.getCompileOptions();

  ModulePassManager MPM;

  // 1-3: private variables, read-only allocations, early clean-up.
  {
    FunctionPassManager FPM;
    FPM.addPass(InitPrivateVarsPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  if (Has(PF::promoteReadOnlyAllocas))
    MPM.addPass(AllocaPromoteReadOnlyPass());
  if (Has(PF::earlyDeadCodeElimination) || Has(PF::vulkanModule)) {
    FunctionPassManager FPM;
    if (Has(PF::earlyDeadCodeElimination))
      FPM.addPass(ADCEPass());
    if (Has(PF::vulkanModule))
      FPM.addPass(LegaliseTypesPass());
    addFunctionGroup(MPM, std::move(FPM));
  }

  // 4: built-in lowering and inlining.
  if (Has(PF::inlineCalls) || Has(PF::lowerBuiltins) || Has(PF::emulateDoubles)) {
    MPM.addPass(BuiltinsWriterPass(graphicsBuiltinsFastMathFlags(TM.Options, Features),
                                   /*FirstFlag=*/false, /*CoefficientUpdate=*/false,
                                   /*CallerFlag=*/false));
    if (Has(PF::emulateDoubles))
      MPM.addPass(DoubleSupportPass());
    CGSCCPassManager CGPM;
    CGPM.addPass(PostOrderFunctionAttrsPass());
    if (Has(PF::promoteArguments))
      CGPM.addPass(ArgumentPromotionPass(/*MaxElements=*/4));
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(std::move(CGPM)));
    if (Has(PF::inlineCalls)) {
      FunctionPassManager FPM;
      FPM.addPass(ArgCopyPropPass());
      addFunctionGroup(MPM, std::move(FPM));
    }
    MPM.addPass(InlineAnalysisPass());
    MPM.addPass(InlineFunctionsPass());
    MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
    MPM.addPass(RemoveDeadFunctionsPass());
    MPM.addPass(DeadArgumentEliminationPass());
  }

  // 5-6
  {
    FunctionPassManager FPM;
    FPM.addPass(PromotePass());
    if (Has(PF::specialCasePrecision))
      FPM.addPass(SpecialCasePrecisionPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(ForceNoContractPass());

  // 7: tessellation-control loops.
  if (Has(PF::tessControlLoops)) {
    FunctionPassManager FPM;
    FPM.addPass(UnreachableBlockElimPass());
    if (Has(PF::tessControlCleanup)) {
      FPM.addPass(makeSimplifyCFG());
      FPM.addPass(UnifyFunctionExitNodesWrapperPass());
    }
    addFunctionGroup(MPM, std::move(FPM));
    MPM.addPass(TessControlLoopPass());
  }

  // 8-10
  {
    FunctionPassManager FPM;
    FPM.addPass(GVNPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(GlobalOptPass());
  if (Has(PF::interproceduralInline)) {
    MPM.addPass(IPSCCPPass());
    MPM.addPass(makeModuleInliner(Options.inlineThreshold));
  }

  // 11-15
  if (Options.filterEmulation && Has(PF::vulkanModule))
    MPM.addPass(FilterEmulationForVulkanPass());
  MPM.addPass(FoldLoadUniformStaticOffsetsInPhiPass());
  MPM.addPass(RemoveSingleEntryGlobalLoadPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(LegaliseTypesPass());
    FPM.addPass(InstSimplifyPass());
    FPM.addPass(EliminateSpuriousOptsPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(ZYTLLVMIntrinsicLowerPass());

  // 16-18: scalar optimisation.
  if (Has(PF::vulkanModule))
    MPM.addPass(SimplifyGLSLLibFunctionsPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(SROAPass());
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(RepeatedIfRewritePass());
    FPM.addPass(makeSimplifyCFG());
    FPM.addPass(InstCombinePass());
    FPM.addPass(ReassociatePass());
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(GlobalOptPass());

  // 19: loops.
  {
    FunctionPassManager FPM;
    if (Has(PF::optimiseLoops)) {
      FPM.addPass(RequireAnalysisPass<OptimizationRemarkEmitterAnalysis, Function>());
      LoopPassManager Rotate;
      Rotate.addPass(LoopRotatePass(/*EnableHeaderDuplication=*/true));
      Rotate.addPass(LICMPass());
      addLoopGroup(FPM, std::move(Rotate), /*HoldsLICM=*/true);
      FPM.addPass(InstCombinePass());
      FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
      LoopPassManager Simplify;
      Simplify.addPass(IndVarSimplifyPass());
      Simplify.addPass(LoopDeletionPass());
      addLoopGroup(FPM, std::move(Simplify), /*HoldsLICM=*/false);
      // Thresholds come from the target's unrolling preferences.
      FPM.addPass(LoopUnrollPass(LoopUnrollOptions(/*OptLevel=*/2, /*OnlyWhenForced=*/false,
                                                   /*ForgetSCEV=*/false)));
      FPM.addPass(InstSimplifyPass());
    }
    FPM.addPass(SCCPPass());
    addFunctionGroup(MPM, std::move(FPM));
  }

  // 20-21
  MPM.addPass(SimplifyTrigonometricExpressionsPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(RewriteToAsyncCopyPass());
    FPM.addPass(ReplaceLoadsPass());
    FPM.addPass(DSEPass());
    FPM.addPass(ADCEPass());
    FPM.addPass(makeSimplifyCFG());
    if (Has(PF::sinkInstructions))
      FPM.addPass(SinkingPass());
    FPM.addPass(UnifyFunctionExitNodesWrapperPass());
    addFunctionGroup(MPM, std::move(FPM));
  }

  // 22-29: lowering.
  MPM.addPass(BreakConstExprPass());
  if (Has(PF::packSubDwordTypes))
    MPM.addPass(SubDwordPackPass());
  MPM.addPass(NewLowerPointerCastsPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(VectorPackUnpackPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(BreakConstExprPass());
  {
    FunctionPassManager FPM;
    FPM.addPass(LowerDynamicIndicesPass());
    FPM.addPass(GLSLHWErratumWorkAroundPass());
    addFunctionGroup(MPM, std::move(FPM));
  }
  if (Has(PF::vulkanModule) || Has(PF::memoryOptimisation)) {
    FunctionPassManager FPM;
    FPM.addPass(MemOptPass(true));
    addFunctionGroup(MPM, std::move(FPM));
  }
  MPM.addPass(DisambiguatePtrBasePass());

  // 30-34: the end, the writer last of all.
  if (AddWriter)
    MPM.addPass(FoldStaticOffsetsPass());
  if (Has(PF::packSubDwordTypes))
    MPM.addPass(HalfSupportPass());
  if (Options.forceFragmentMediumPrecision && isFragmentShaderModule(M))
    MPM.addPass(ForceMediumPrecisionPass());
  if (ExtendPipeline)
    ExtendPipeline(MPM);
  if (AddWriter)
    MPM.addPass(PXWriterPass(TM));
  return MPM;
}

} // namespace pxc
