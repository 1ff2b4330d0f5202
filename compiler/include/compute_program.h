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

  // The OpenCL build driver's fields. The caller owns the bitcode and the
  // log and frees both with free().
  uint8_t *bitcode;             // +96 the stored module's LLVM bitcode
  uint32_t bitcodeSize;         // +104 bytes of bitcode
  char kindTag[4];              // +108 "BOBJ", "BLIB" or "BEXE", not NUL-terminated
  char *log;                    // +112 the build log, NUL-terminated
  uint32_t openclVersion;       // +120 major * 100 + minor * 10 of -cl-std
  uint32_t optionWordA;         // +124 back-end compile flags
  uint32_t optionWordB;         // +128 further back-end compile flags
  uint32_t optionWordC;         // +132 read by kernel finalisation
  uint32_t deviceFlags;         // +136 copy of the request's device flags
  uint32_t memoryTransferFlags; // +140 the request's flags after option parsing
  uint32_t tempRegisters;       // +144 -num-temp-regs
  uint32_t sharedRegisters;     // +148 -num-shared-regs
  uint32_t unrollThreshold;     // +152 -unroll-threshold
  // +156 bit 0: optimisation disabled; bit 1: debug information; bit 2: the
  // request's flags0 bit 7.
  uint8_t programBits;
  uint8_t reserved157[3];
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
KLD_CHECK_OFFSET(ComputeProgram, bitcode, 96);
KLD_CHECK_OFFSET(ComputeProgram, bitcodeSize, 104);
KLD_CHECK_OFFSET(ComputeProgram, kindTag, 108);
KLD_CHECK_OFFSET(ComputeProgram, log, 112);
KLD_CHECK_OFFSET(ComputeProgram, openclVersion, 120);
KLD_CHECK_OFFSET(ComputeProgram, optionWordA, 124);
KLD_CHECK_OFFSET(ComputeProgram, optionWordB, 128);
KLD_CHECK_OFFSET(ComputeProgram, optionWordC, 132);
KLD_CHECK_OFFSET(ComputeProgram, deviceFlags, 136);
KLD_CHECK_OFFSET(ComputeProgram, memoryTransferFlags, 140);
KLD_CHECK_OFFSET(ComputeProgram, tempRegisters, 144);
KLD_CHECK_OFFSET(ComputeProgram, sharedRegisters, 148);
KLD_CHECK_OFFSET(ComputeProgram, unrollThreshold, 152);
KLD_CHECK_OFFSET(ComputeProgram, programBits, 156);
KLD_CHECK_SIZE(ComputeProgram, 160);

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
