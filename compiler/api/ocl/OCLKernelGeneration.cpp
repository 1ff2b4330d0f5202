//===- OCLKernelGeneration.cpp - Kernel records of an executable ----------===//
#include "api/ocl/OCLKernelGeneration.h"

#include "api/ocl/OCLKernelFinalisation.h"
#include "api/ocl/OCLOptions.h"
#include "llvmcompat/CompileErrors.h"
#include "passes/feature/RecompilePass.h"
#include "pxwriter/PXWriterPass.h"
#include "pxwriter/PXWriterPreparePass.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/Pipeline/Pipelines.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/IR/Module.h"
#include "llvm/Target/TargetOptions.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// Compiles an OpenCL module into the kernel records of the request's program and gathers what went
// wrong as log lines. generateKernels turns the request and the parsed options into target machine
// settings, runs the OpenCL pipeline up to the writer, then runs the writer itself so that it can
// be questioned afterwards. The program pointer travels on the target machine, together with
// finaliseFromWriter as the callback that finalises a record. Success is judged at the end from
// the error channel and the records, not from a pass result.
constexpr uint32_t DefaultUnrollThreshold = 850;
constexpr uint32_t PragmaUnrollCap = 350;

int finaliseFromWriter(ComputeProgram *Program, uint32_t Index) {
  return finaliseKernel(Program, Index);
}

// An empty Line returns first and leaves Log untouched. A line break is added only where Line does
// not bring its own, so messages from different sources stay one per line.
void appendGenerationLine(std::string &Log, const std::string &Line) {
  if (Line.empty())
    return;
  Log += Line;
  if (Log.back() != '\n')
    Log += '\n';
}

} // namespace

ZYTCompileOptions openCLCompileOptions(const OCLBuildRequest &Request, const OCLOptions &Options) {
  ZYTCompileOptions C;
  C.disableOptimisations = Options.OptDisabled;
  C.coefficientOptimisation = Request.flags1 & 0x01;
  C.localMemoryTailFlag = Request.flags0 & OCL_FLAGS0_PROGRAM_BIT2;
  C.kernelSetupFlag = Request.flags0 & OCL_FLAGS0_MACHINE_OPT4;
  C.coefficientUpdate = Request.flags0 & OCL_FLAGS0_MACHINE_OPT3;
  C.nonUniformWorkGroups = !Options.UniformWorkGroupSize;
  C.emitDebugInfo = Options.Debug;
  C.pointers32 = Request.flags1 & OCL_FLAGS1_32BIT_DEVICE;
  C.emulateDoublePrecision = Request.flags2 & OCL_FLAGS2_FP64;
  C.sizeAwareCosts = true;
  // Zero or less means unset. Unset gives 850 for full and 350 for partial unrolling, 200 gives
  // 200 for both, and 1000 gives 1000 and 350, because the cap holds for partial unrolling
  // whatever was asked.
  uint32_t Unroll = Options.UnrollThreshold > 0 ? uint32_t(Options.UnrollThreshold) : 0;
  C.unrollThreshold = Unroll ? Unroll : DefaultUnrollThreshold;
  C.partialUnrollThreshold = Unroll ? std::min(Unroll, PragmaUnrollCap) : PragmaUnrollCap;
  C.inlineThreshold = 45;
  C.localMemoryAlignmentDwords = uint32_t(std::max(Options.LocalMemoryAlignment, 1));
  return C;
}

TargetOptions openCLTargetOptions(const OCLOptions &Options, bool MadDisabled) {
  TargetOptions T;
  T.UnsafeFPMath = Options.UnsafeMath;
  T.NoInfsFPMath = Options.FiniteMathNoInfs;
  T.NoNaNsFPMath = Options.FiniteMathNoNaNs;
  // Strict forbids fusing a multiply and an add that the source did not ask to fuse; Fast allows
  // it, which drops the rounding between the two.
  T.AllowFPOpFusion = MadDisabled ? FPOpFusion::Strict : FPOpFusion::Fast;
  return T;
}

bool generateKernels(Module &M, const OCLBuildRequest &Request, const OCLOptions &Options,
                     bool MadDisabled, const OCLRecompileInfo *Recompile, std::string &Log) {
  ComputeProgram *Program = Request.program;
  if (!Program)
    return false;
  const char *Triple = (Request.flags1 & OCL_FLAGS1_32BIT_DEVICE) ? "zyt" : "zyt64";
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM =
      createZYTTargetMachineFor(Triple, "CL", openCLTargetOptions(Options, MadDisabled), Error);
  if (!TM) {
    appendGenerationLine(Log, Error);
    return false;
  }
  TM->getCompileOptions() = openCLCompileOptions(Request, Options);
  TM->outputProgram = Program;
  TM->finaliseKernel = finaliseFromWriter;
  // The module takes its triple and layout from the machine before any pass runs, so pointer sizes
  // and offsets match those of the chosen 32-bit or 64-bit target.
  M.setTargetTriple(TM->getTargetTriple().str());
  M.setDataLayout(TM->createDataLayout());

  OpenCLPipelineExtension Extension;
  // The lambda keeps a reference to Options and the Recompile pointer; both outlive the pipeline,
  // which is gone at the end of the block below.
  if (Recompile)
    Extension = [Recompile, &Options](ModulePassManager &MPM, ZYTTargetMachine &Machine) {
      Machine.programGlobalNames = Recompile->globals;
      Machine.programGlobalNameCount = Recompile->globalCount;
      MPM.addPass(RecompilePass(Recompile, Options.Recompile));
    };

  CompileErrorChannel *Channel = CompileErrorChannel::get(M.getContext());
  // The channel is found through the context and may already hold messages. With 2 errors before
  // and 3 after, only the one at index 2 is logged and counted against this compile.
  size_t ErrorsBefore = Channel ? Channel->errors().size() : 0;
  size_t WarningsBefore = Channel ? Channel->warnings().size() : 0;
  bool Explained = false;
  {
    // The pipeline's last two steps run here, so that the writer can be
    // asked afterwards which kernels it left unwritten, and why.
    PipelineSetupOptions SetupOptions;
    SetupOptions.KeepMediumPrecision = openCLPipelineKeepsPrecisionMarks(M);
    PipelineSetup Setup(*TM, SetupOptions);
    ModulePassManager MPM =
        buildOpenCLPipeline(*TM, Extension, Request.builtinOption != 0, /*AddWriter=*/false);
    MPM.addPass(createModuleToFunctionPassAdaptor(PXWriterPreparePass()));
    Setup.run(MPM, M);
    // The writer reads two module analyses and no function analysis; what
    // the passes left behind makes room for the records.
    Setup.functionAnalyses().clear();
    PXWriterPass Writer(*TM);
    // The module goes with this call; a written kernel's body is not read
    // again.
    Writer.releaseBodiesAsWritten();
    Writer.run(M, Setup.moduleAnalyses());
    for (const PXUnwrittenKernel &U : Writer.getUnwrittenKernels())
      appendGenerationLine(Log, U.logLine());
    // Kept outside the block because Writer ends with it. Once the writer has given its reasons,
    // the general line per empty record below is left out.
    Explained = !Writer.getUnwrittenKernels().empty();
  }
  if (Channel) {
    for (size_t I = ErrorsBefore; I < Channel->errors().size(); ++I)
      appendGenerationLine(Log, Channel->errors()[I]);
    for (size_t I = WarningsBefore; I < Channel->warnings().size(); ++I)
      appendGenerationLine(Log, Channel->warnings()[I]);
  }
  // A new error fails the compile even if all records have their instructions. In the loop, a null
  // kernel array makes every counted record a missing one, while a count of zero adds no failure.
  bool AllWritten = !Channel || Channel->errors().size() == ErrorsBefore;
  for (uint32_t I = 0; I != Program->kernelCount; ++I) {
    if (Program->kernels && Program->kernels[I].insts)
      continue;
    if (!Explained)
      appendGenerationLine(Log, "Kernel record " + std::to_string(I) + " has no Polyvex program.");
    AllWritten = false;
  }
  return AllWritten;
}

} // namespace ocl
} // namespace pxc
