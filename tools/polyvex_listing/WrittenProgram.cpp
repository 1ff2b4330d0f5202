//===- WrittenProgram.cpp - Own what the writer puts into a program -------===//
#include "WrittenProgram.h"

#include "kld_polyvex.h"
#include "pxwriter/KernelRecordRelease.h"

#include <cstdlib>

namespace pxc::listing {

namespace {

// The blocks both kinds of record hold at the same places.
void releaseSharedTables(ComputeKernel &K) {
  // Freeing null does nothing, so zero records and tables that were not written need no test here.
  std::free(K.name);
  std::free(K.linkName);
  std::free(K.insts);
  std::free(K.constMask);
  std::free(K.constData);
  std::free(K.samplerSources);
  std::free(K.privateBlocks);
  std::free(K.localBlocks);
  std::free(K.rayObjects);
  std::free(K.rayRanges);
  pxc::releaseKernelDebugRecords(K.debugInfo);
  // The groups' ranges are one block, the first non-null pointer.
  for (const InputRangeGroup &Group : K.inputRangeGroups)
    if (Group.ranges) {
      // Later groups point into this same block, so the loop must stop after one free.
      std::free(Group.ranges);
      break;
    }
}

// The strings go before the arrays that hold their pointers; the other order would read freed
// memory.
void releaseOpenCLTables(ComputeKernel &K) {
  if (K.args)
    for (uint32_t I = 0; I < K.argCount; ++I) {
      std::free(K.args[I].typeName);
      std::free(K.args[I].argName);
    }
  std::free(K.args);
  if (K.printfFormats)
    for (uint32_t I = 0; I < K.printfFormatCount; ++I)
      std::free(K.printfFormats[I]);
  std::free(K.printfFormats);
  if (K.largeConstants)
    for (uint32_t I = 0; I < K.largeConstantCount; ++I)
      std::free(K.largeConstants[I].data);
  std::free(K.largeConstants);
}

// The flavour must be right here: the same offsets hold other tables in an OpenCL record.
void releaseGraphicsTables(ComputeKernel &K) {
  if (K.resources)
    for (uint32_t I = 0; I < K.resourceCount; ++I)
      std::free(K.resources[I].name);
  std::free(K.resources);
  std::free(K.outputMask);
}

} // namespace

void releaseWrittenProgram(ComputeProgram &P, RecordFlavour Flavour) {
  // Walks the whole capacity rather than kernelCount, so tables in records past the count are
  // released too.
  if (P.kernels)
    for (uint32_t I = 0; I < P.kernelCapacity; ++I) {
      releaseSharedTables(P.kernels[I]);
      if (Flavour == RecordFlavour::OpenCL)
        releaseOpenCLTables(P.kernels[I]);
      else
        releaseGraphicsTables(P.kernels[I]);
    }
  releaseProgramBlocks(P);
}

// Without a flavour the tables specific to one kind of record cannot be told apart, so they are
// not freed.
void releaseWrittenProgram(ComputeProgram &P) {
  if (P.kernels)
    for (uint32_t I = 0; I < P.kernelCapacity; ++I)
      releaseSharedTables(P.kernels[I]);
  releaseProgramBlocks(P);
}

// Must come after the per-record releases, since it frees the array they walk.
void releaseProgramBlocks(ComputeProgram &P) {
  std::free(P.kernels);
  if (P.globals)
    for (uint32_t I = 0; I < P.globalCount; ++I)
      std::free(P.globals[I].name);
  std::free(P.globals);
  std::free(P.globalData);
  std::free(P.relocations);
  // Pointers and counts are cleared together, so a second release finds nothing to walk and frees
  // only null.
  P.kernels = nullptr;
  P.kernelCount = P.kernelCapacity = 0;
  P.globals = nullptr;
  P.globalCount = 0;
  P.globalData = nullptr;
  P.globalDataSize = 0;
  P.relocations = nullptr;
  P.relocationCount = 0;
}

} // namespace pxc::listing
