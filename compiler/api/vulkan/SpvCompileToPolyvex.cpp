#include "api/vulkan/SpvCompileToPolyvex.h"

#include "compute_program.h"
#include "pxwriter/KernelRecordRelease.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/Pipeline/Pipelines.h"
#include "target/ZYTTargetMachine.h"
#include "target/ZYTTargetMachinePool.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/Module.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

enum : int32_t { ModePreserveSignedZeros = 4461 };
enum : uint32_t { OptionDebugLogging = 0x200 };

} // namespace

bool compileSpvModuleToPX(SpvCompileContext &Context, SpvToLlvmTranslator &Translator,
                          std::string &ErrorText) {
  PooledZYTTargetMachine TM = takePooledZYTTargetMachine("zyt64", "VK", ErrorText);
  Module *M = Translator.getLlvmModule();
  if (!TM || !M)
    return false;
  SpvModule &Source = Translator.getSpvModule();
  TM->Options.UnsafeFPMath = false;
  TM->Options.NoInfsFPMath = false;
  TM->Options.NoNaNsFPMath = !Source.findExecutionMode(ModePreserveSignedZeros);

  // The writer allocates its own records, one per entry point, into a
  // program that must start empty; nothing is allocated for it here.
  ComputeProgram Program;
  std::memset(&Program, 0, sizeof(Program));
  TM->outputProgram = &Program;
  std::vector<std::string> Unwritten;
  TM->unwrittenKernelLines = &Unwritten;

  ZYTCompileOptions &Compile = TM->getCompileOptions();
  Compile.emitDebugInfo = !Source.SourceTexts.empty();
  Compile.unrollThreshold = 575;
  Compile.inlineThreshold = 100;
  const BILCompileRequest *Request = Context.getRequest();
  Compile.filterEmulation = Request && Request->targetOptions != 0;

  const uint32_t *Flags = Context.getOptions();
  PipelineSetupOptions SetupOptions;
  SetupOptions.DebugLogging = Flags && (*Flags & OptionDebugLogging);
  SetupOptions.KeepMediumPrecision = graphicsPipelineKeepsPrecisionMarks(*M);
  {
    PipelineSetup Setup(*TM, SetupOptions);
    ModulePassManager MPM =
        buildGraphicsPipeline(*TM, *M, Translator.getPipelineFlags(), {}, /*AddWriter=*/true);
    Setup.run(MPM, *M);
  }
  for (const std::string &Line : Unwritten)
    reportCompileError(M->getContext(), Line);

  ComputeKernel *Kernel = Program.kernels;
  if (Kernel && Program.kernelCapacity > 1) {
    // A module compiled whole writes one record per entry point; the
    // program is the first, and the others' blocks go here. The record
    // array itself goes with the first.
    for (uint32_t I = 1; I < Program.kernelCapacity; ++I)
      releaseGraphicsKernelBlocks(nullptr, &Kernel[I]);
  }
  if (!Kernel)
    return false;
  Context.setKernel(Kernel);
  return !hasCompileErrors(M->getContext());
}

} // namespace pxc
