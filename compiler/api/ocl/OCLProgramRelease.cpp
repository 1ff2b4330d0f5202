//===- OCLProgramRelease.cpp - What an OpenCL program record holds --------===//
#include "api/ocl/OCLProgramRelease.h"
#include "pxwriter/KernelRecordRelease.h"

#include <cstdlib>

namespace pxc {
namespace ocl {
namespace {

// Frees the heap blocks of an OpenCL program record from the inside out: the blocks each element
// points to, then the array that holds them. releaseKernelRecord leaves its pointers dangling, so
// it is only fit for a record whose array is freed right after, as releaseProgramRecords does. The
// two program-level functions clear the fields they free, which makes a second call harmless.
void releaseKernelRecord(ComputeKernel &K) {
  for (uint32_t I = 0; K.args && I != K.argCount; ++I) {
    free(K.args[I].typeName);
    free(K.args[I].argName);
  }
  free(K.args);
  free(K.name);
  free(K.linkName);
  free(K.constMask);
  free(K.constData);
  if (K.hwProgram.code)
    KLDCleanupPolyvexHw(nullptr, &K.hwProgram);
  // The sampler slots live in the same block as the sources.
  free(K.samplerSources);
  free(K.bindings);
  free(K.compileLog);
  for (uint32_t I = 0; K.printfFormats && I != K.printfFormatCount; ++I)
    free(K.printfFormats[I]);
  free(K.printfFormats);
  for (uint32_t I = 0; K.largeConstants && I != K.largeConstantCount; ++I)
    free(K.largeConstants[I].data);
  free(K.largeConstants);
  free(K.insts);
  releaseInputRanges(K);
  free(K.privateBlocks);
  free(K.localBlocks);
  releaseKernelDebugRecords(K.debugInfo);
}

} // namespace

// Leaves bitcode and log alone. A recompile depends on that: its scratch record is a shallow copy
// sharing both pointers with the caller's program, and is released through here when generation
// fails.
void releaseProgramRecords(ComputeProgram &P) {
  for (uint32_t I = 0; P.kernels && I != P.kernelCount; ++I)
    releaseKernelRecord(P.kernels[I]);
  free(P.kernels);
  P.kernels = nullptr;
  P.kernelCount = P.kernelCapacity = 0;
  for (uint32_t I = 0; P.globals && I != P.globalCount; ++I)
    free(P.globals[I].name);
  free(P.globals);
  P.globals = nullptr;
  P.globalCount = 0;
  free(P.globalData);
  P.globalData = nullptr;
  P.globalDataSize = 0;
  free(P.relocations);
  P.relocations = nullptr;
  P.relocationCount = 0;
  P.workGroupConstants = 0;
}

void releaseOpenCLProgram(ComputeProgram &P) {
  releaseProgramRecords(P);
  free(P.bitcode);
  P.bitcode = nullptr;
  P.bitcodeSize = 0;
  free(P.log);
  P.log = nullptr;
}

} // namespace ocl
} // namespace pxc
