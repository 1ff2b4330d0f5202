//===- compute_program.h - The program record of a compile ------*- C -*-===//
//
// The record that receives what the Polyvex writer writes: the ComputeKernel
// records of a program (one per kernel, in the order the writer hands them
// out) and the OpenCL program-scope data with its relocations.
//
// The writer never allocates or frees a ComputeProgram. It allocates the
// record array and the program-scope tables inside it, and these belong to
// the program's owner: the caller of the OpenCL entry points, the GLSL
// translation result, or the SPIR-V compile's stack descriptor. Every
// pointer field owns a block of the process heap.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define COMPUTE_PROGRAM_EXPORT __attribute__((visibility("default")))

// One program-scope global of an OpenCL program (24 bytes). The same record
// names the globals a recompile keeps (the target machine's
// programGlobalNames), where only name is read.
typedef struct ProgramGlobal {
  char *name;         // +0 the global's name (heap copy)
  uint32_t size;      // +8 bytes of the value type
  uint32_t alignment; // +12 bytes
  uint32_t offset;    // +16 byte offset of the value in globalData
  uint32_t reserved20;
} ProgramGlobal;

KLD_CHECK_SIZE(ProgramGlobal, 24);
KLD_CHECK_OFFSET(ProgramGlobal, name, 0);
KLD_CHECK_OFFSET(ProgramGlobal, size, 8);
KLD_CHECK_OFFSET(ProgramGlobal, alignment, 12);
KLD_CHECK_OFFSET(ProgramGlobal, offset, 16);

typedef struct ComputeProgram {
  uint8_t reserved0[8];
  uint32_t kernelCount;    // +8 records handed out (or skipped) so far
  uint32_t kernelCapacity; // +12 records in the kernels array
  ComputeKernel *kernels;  // +16 the record array, zero-filled when allocated
  uint8_t reserved24[28];
  uint32_t globalCount;     // +52 program-scope globals (OpenCL)
  ProgramGlobal *globals;   // +56 globalCount entries
  uint32_t globalDataSize;  // +64 bytes of globalData
  uint32_t relocationCount; // +68 pointer slots in globalData
  uint8_t *globalData;      // +72 the program-scope data block
  // +80 byte offsets of the pointer-sized slots in globalData that hold an
  // offset into the block; whoever loads the block adds its address to each.
  uint32_t *relocations;
  // +88 when not zero, finalisation maps the work-group-constant registers;
  // the writer leaves it 0.
  uint32_t workGroupConstants;
  uint32_t reserved92;
} ComputeProgram;

KLD_CHECK_OFFSET(ComputeProgram, kernelCount, 8);
KLD_CHECK_OFFSET(ComputeProgram, kernelCapacity, 12);
KLD_CHECK_OFFSET(ComputeProgram, kernels, 16);
KLD_CHECK_OFFSET(ComputeProgram, globalCount, 52);
KLD_CHECK_OFFSET(ComputeProgram, globals, 56);
KLD_CHECK_OFFSET(ComputeProgram, globalDataSize, 64);
KLD_CHECK_OFFSET(ComputeProgram, relocationCount, 68);
KLD_CHECK_OFFSET(ComputeProgram, globalData, 72);
KLD_CHECK_OFFSET(ComputeProgram, relocations, 80);
KLD_CHECK_OFFSET(ComputeProgram, workGroupConstants, 88);

// Releases one graphics record and the record itself: its instructions,
// tables and strings, and, when the back end produced code for it, the
// compiled program through KLDCleanupPolyvexHw with context (which may be
// null). The record must be a block of its own from the process heap. For
// graphics records only: OpenCL records hold counts where graphics records
// hold pointers, and their owner releases them. Null does nothing.
COMPUTE_PROGRAM_EXPORT void GLSLFreeComputeKernel(void *context, ComputeKernel *kernel);

#ifdef __cplusplus
}
#endif
