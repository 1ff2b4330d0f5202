//===- GLSLPipeline.cpp - The GLSL road's last pipeline -------------------===//
#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/Pipelines.h"
#include "target/ZYTTargetMachine.h"

#include "passes/feature/LeanAlwaysInlinerPass.h"
#include "llvm/Transforms/Scalar/DCE.h"
#include "llvm/Transforms/Scalar/InstSimplifyPass.h"
#include "llvm/Transforms/Scalar/SROA.h"

using namespace llvm;

namespace pxc {

namespace {

// The writer, whose list of kernels left without a record the road reads
// after the run (the pass manager runs its own copy of a pass), and which
// shows the module to the road's observer first.
class ReportingWriterPass : public PXWriterPass {
public:
  ReportingWriterPass(ZYTTargetMachine &TM, const GLSLFinishingOptions &Options)
      : PXWriterPass(TM), Unwritten(Options.unwrittenKernels), BeforeWriter(Options.beforeWriter) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &AM) {
    if (BeforeWriter)
      BeforeWriter(M);
    PreservedAnalyses Result = PXWriterPass::run(M, AM);
    if (Unwritten)
      *Unwritten = getUnwrittenKernels();
    return Result;
  }

private:
  std::vector<PXUnwrittenKernel> *Unwritten;
  std::function<void(Module &)> BeforeWriter;
};

} // namespace

ModulePassManager buildGLSLContextSetupPipeline(GLSLContextSetup *Setup) {
  ModulePassManager MPM;
  MPM.addPass(glslCompilerInitContextPass(Setup));
  return MPM;
}

ModulePassManager buildGLSLFinishingPipeline(ZYTTargetMachine &TM,
                                             const GLSLFinishingOptions &Options) {
  namespace PR = GLSLPassRequest;
  auto Asked = [&](GLSLPassRequests Bit) { return (Options.requests & Bit) != 0; };
  ModulePassManager MPM;
  if (Asked(PR::AlwaysInline))
    MPM.addPass(LeanAlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
  if (Asked(PR::RemoveDeadFunctions))
    MPM.addPass(RemoveDeadFunctionsPass());
  // The adaptor stays even when it holds no pass.
  FunctionPassManager FPM;
  if (Asked(PR::ScalarReplacement))
    FPM.addPass(SROAPass());
  if (Asked(PR::DeadCode))
    FPM.addPass(DCEPass());
  if (Asked(PR::SimplifyInstructions))
    FPM.addPass(InstSimplifyPass());
  if (Asked(PR::UnifyExits))
    FPM.addPass(UnifyFunctionExitNodesWrapperPass());
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  if (Asked(PR::BreakConstantExpressions))
    MPM.addPass(BreakConstExprPass());
  if (Options.propagateSamplerIndices)
    MPM.addPass(SamplerIndexPropagationPass());
  // The process-wide options are set once by every PipelineSetup.
  MPM.addPass(FoldStaticOffsetsPass());
  // LLVM's passes leave constructs the writer does not take (freeze in the
  // emulated double bodies among them), as on the other roads.
  MPM.addPass(createModuleToFunctionPassAdaptor(PXWriterPreparePass()));
  MPM.addPass(ReportingWriterPass(TM, Options));
  MPM.addPass(GlobalInfoUpdatePass(Options.builtinRecords));
  return MPM;
}

} // namespace pxc
