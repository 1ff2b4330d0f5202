//===- OCLKernelRecompile.cpp - A kernel specialised for a launch ---------===//
//
// The program's kernels are generated again from its stored bitcode, into
// a scratch record first: only a generation that succeeds replaces the
// records the caller holds, so a failed recompile leaves the old kernels
// usable.
//
//===----------------------------------------------------------------------===//
#include "api/ocl/OCLBuildDriver.h"
#include "api/ocl/OCLBuildLog.h"
#include "api/ocl/OCLCrashRecovery.h"
#include "api/ocl/OCLKernelFinalisation.h"
#include "api/ocl/OCLKernelGeneration.h"
#include "api/ocl/OCLOptions.h"
#include "api/ocl/OCLProgramRelease.h"
#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstring>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// The writer's part of a program record moves from From to To.
void moveWriterOutput(ComputeProgram &From, ComputeProgram &To) {
  To.kernelCount = From.kernelCount;
  To.kernelCapacity = From.kernelCapacity;
  To.kernels = From.kernels;
  To.globalCount = From.globalCount;
  To.globals = From.globals;
  To.globalDataSize = From.globalDataSize;
  To.relocationCount = From.relocationCount;
  To.globalData = From.globalData;
  To.relocations = From.relocations;
  To.workGroupConstants = From.workGroupConstants;
}

int recompileKernel(OCLBuildRequest *Request, const OCLRecompileInfo *Info) {
  if (!Request || !Request->program || !Info)
    return OCL_STATUS_KERNEL_GENERATION_FAILED;
  ComputeProgram &Program = *Request->program;
  OCLBuildLog Log(&Program.log);
  auto OwnedContext = std::make_unique<LLVMContext>();
  LLVMContext &Context = *OwnedContext;
  auto OwnedChannel = std::make_unique<CompileErrorChannel>(Context);
  // The reader's message is not the caller's concern here.
  char *Discarded = nullptr;
  std::unique_ptr<Module> M;
  std::string Crash;
  bool Read;
  {
    OCLBuildLog ReaderLog(&Discarded);
    Read = runRecoverable(
        [&] {
          M = parseModuleBitcode(Context, ReaderLog, Program.bitcode,
                                 Program.bitcode ? Program.bitcodeSize : 0);
        },
        Crash);
  }
  free(Discarded);
  if (!Read) {
    // Half made: dropped, never destroyed or reused.
    (void)M.release();
    (void)OwnedChannel.release();
    (void)OwnedContext.release();
    Log.set(Crash);
    return OCL_STATUS_KERNEL_GENERATION_FAILED;
  }
  if (!M)
    return OCL_STATUS_KERNEL_GENERATION_FAILED;

  // An invalid option does not stop a recompile.
  OCLOptions Options;
  Options.parse(*Request);
  bool MadDisabled = !Options.MadEnabled || M->getNamedMetadata("vem.disablefpcontract");
  recordProgramOptions(Program, *Request, Options, MadDisabled);

  ComputeProgram Scratch = Program;
  Scratch.kernelCount = Scratch.kernelCapacity = 0;
  Scratch.kernels = nullptr;
  Scratch.globalCount = Scratch.globalDataSize = Scratch.relocationCount = 0;
  Scratch.globals = nullptr;
  Scratch.globalData = nullptr;
  Scratch.relocations = nullptr;
  Scratch.workGroupConstants = 0;
  OCLBuildRequest ScratchRequest = *Request;
  ScratchRequest.program = &Scratch;

  std::string Messages;
  bool Generated = generateKernels(*M, ScratchRequest, Options, MadDisabled, Info, Messages);
  if (!Generated) {
    releaseProgramRecords(Scratch);
    Log.set(Messages);
    return OCL_STATUS_KERNEL_GENERATION_FAILED;
  }
  releaseProgramRecords(Program);
  moveWriterOutput(Scratch, Program);
  if (!Messages.empty())
    Log.set(Messages);
  if (Program.kernelCount && !Program.kernels[0].hwProgram.code &&
      finaliseKernel(&Program, 0) != OCL_STATUS_SUCCESS)
    return OCL_STATUS_KERNEL_GENERATION_FAILED;
  return OCL_STATUS_SUCCESS;
}

} // namespace
} // namespace ocl
} // namespace pxc

extern "C" int OCLRecompileKernel(OCLBuildRequest *request, const OCLRecompileInfo *info) {
  return pxc::ocl::recompileKernel(request, info);
}
