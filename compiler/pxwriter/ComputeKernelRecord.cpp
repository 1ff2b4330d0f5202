//===- ComputeKernelRecord.cpp - Release of a graphics kernel record ------===//
//
// GLSLFreeComputeKernel releases one graphics ComputeKernel: every block the
// record still holds (a caller that moved a table out left its field null),
// the back end's compiled program, and the record itself. The GLSL road's
// program record holds its kernels in one array, released in place.
//
// Only pointers are freed. The record's OpenCL words that share offsets with
// graphics pointers are never touched: in particular the word at +3600 is
// largeConstantCount, and in a graphics record its upper half is
// entryReturnIndex, so it is no pointer in either kind of record.
//
//===----------------------------------------------------------------------===//
#include "pxwriter/KernelRecordRelease.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include <cstdlib>

namespace pxc {

void releaseGraphicsKernelBlocks(void *Context, ComputeKernel *Kernel) {
  free(Kernel->insts);
  free(Kernel->constMask);
  free(Kernel->privateBlocks);
  if (Kernel->hwProgram.code)
    KLDCleanupPolyvexHw(static_cast<KLDPolyvexContext *>(Context), &Kernel->hwProgram);
  if (Kernel->resources)
    for (uint32_t I = 0; I < Kernel->resourceCount; ++I)
      free(Kernel->resources[I].name);
  pxc::releaseInputRanges(*Kernel);
  free(Kernel->entries);
  free(Kernel->name);
  free(Kernel->linkName);
  free(Kernel->constData);
  free(Kernel->samplerSources);
  free(Kernel->localBlocks);
  pxc::releaseKernelDebugRecords(Kernel->debugInfo);
  free(Kernel->outputMask);
  // Blocks the record owns as well: the ray tables the writer fills for
  // graphics kernels and what the compile entry points add after the
  // back end's compile.
  free(Kernel->rayObjects);
  free(Kernel->rayRanges);
  free(Kernel->bindings);
  free(Kernel->compileLog);
}

void releaseGraphicsProgramRecords(void *Context, ComputeProgram &Program) {
  for (uint32_t I = 0; Program.kernels && I < Program.kernelCount; ++I)
    releaseGraphicsKernelBlocks(Context, &Program.kernels[I]);
  free(Program.kernels);
  Program.kernels = nullptr;
  Program.kernelCount = Program.kernelCapacity = 0;
}

} // namespace pxc

extern "C" void GLSLFreeComputeKernel(void *Context, ComputeKernel *Kernel) {
  if (!Kernel)
    return;
  pxc::releaseGraphicsKernelBlocks(Context, Kernel);
  free(Kernel);
}
