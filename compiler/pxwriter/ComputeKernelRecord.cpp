//===- ComputeKernelRecord.cpp - Release of a graphics kernel record ------===//
//
// GLSLFreeComputeKernel releases one graphics ComputeKernel: every block the
// record still holds (a caller that moved a table out left its field null),
// the back end's compiled program, and the record itself.
//
// Only pointers are freed. The record's OpenCL words that share offsets with
// graphics pointers are never touched: in particular the word at +3600 is
// largeConstantCount, and in a graphics record its upper half is
// entryReturnIndex, so it is no pointer in either kind of record.
//
//===----------------------------------------------------------------------===//
#include "compute_program.h"
#include "kld_polyvex.h"

#include <cstdlib>

namespace {

// The debug records: a head cell pointing to the first record, each record
// with its list of attributes, each string attribute (form 0) owning its
// text.
void freeDebugRecords(void *HeadCell) {
  if (!HeadCell)
    return;
  PolyvexDebugDie *Die = *static_cast<PolyvexDebugDie **>(HeadCell);
  while (Die) {
    PolyvexDebugAttribute *Attribute = Die->attributes;
    while (Attribute) {
      PolyvexDebugAttribute *NextAttribute = Attribute->next;
      if (Attribute->form == 0)
        free(Attribute->value.string);
      free(Attribute);
      Attribute = NextAttribute;
    }
    PolyvexDebugDie *NextDie = Die->next;
    free(Die);
    Die = NextDie;
  }
  free(HeadCell);
}

// The groups' range lists are one allocation, the first non-null pointer.
void freeInputRanges(ComputeKernel &Kernel) {
  for (const InputRangeGroup &Group : Kernel.inputRangeGroups) {
    if (Group.ranges) {
      free(Group.ranges);
      return;
    }
  }
}

} // namespace

extern "C" void GLSLFreeComputeKernel(void *Context, ComputeKernel *Kernel) {
  if (!Kernel)
    return;
  free(Kernel->insts);
  free(Kernel->constMask);
  free(Kernel->privateBlocks);
  if (Kernel->hwProgram.code)
    KLDCleanupPolyvexHw(static_cast<KLDPolyvexContext *>(Context), &Kernel->hwProgram);
  if (Kernel->resources)
    for (uint32_t I = 0; I < Kernel->resourceCount; ++I)
      free(Kernel->resources[I].name);
  freeInputRanges(*Kernel);
  free(Kernel->entries);
  free(Kernel->name);
  free(Kernel->linkName);
  free(Kernel->constData);
  free(Kernel->samplerSources);
  free(Kernel->localBlocks);
  freeDebugRecords(Kernel->debugInfo);
  free(Kernel->outputMask);
  // Blocks the record owns as well: the ray tables the writer fills for
  // graphics kernels and what the compile entry points add after the
  // back end's compile.
  free(Kernel->rayObjects);
  free(Kernel->rayRanges);
  free(Kernel->bindings);
  free(Kernel->compileLog);
  free(Kernel);
}
