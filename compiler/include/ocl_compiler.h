//===- ocl_compiler.h - OpenCL entry points of the compiler -----*- C -*-===//
//
// The request record the OpenCL runtime hands to every OpenCL entry point,
// and the three entries that compile, build and link a program. The caller
// owns the request, the ComputeProgram it names and everything the entries
// store there (bitcode and log are malloc'd; the caller frees them).
//
// Statuses: 0 success; 2 kernel generation failed; 3 the OpenCL C compile
// failed, or a link has no inputs; 6 an option error; 7 an input cannot be
// read, linked or imported.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "compute_program.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OCL_COMPILER_EXPORT __attribute__((visibility("default")))

enum {
  OCL_STATUS_SUCCESS = 0,
  OCL_STATUS_KERNEL_GENERATION_FAILED = 2,
  OCL_STATUS_COMPILE_FAILED = 3,
  OCL_STATUS_INVALID_OPTIONS = 6,
  OCL_STATUS_INVALID_INPUT = 7
};

// Bits of OCLBuildRequest::flags0.
enum {
  OCL_FLAGS0_SPIRV = 0x01,         // the source is SPIR-V
  OCL_FLAGS0_DEBUG = 0x02,         // debug information; option word A bit 4
  OCL_FLAGS0_DEBUG_ALT = 0x04,     // debug information
  OCL_FLAGS0_MACHINE_OPT3 = 0x08,  // target-machine option
  OCL_FLAGS0_MACHINE_OPT4 = 0x10,  // target-machine option
  OCL_FLAGS0_OPTION_A_BIT5 = 0x40, // option word A bit 5
  OCL_FLAGS0_PROGRAM_BIT2 = 0x80   // program bit 2 and a target-machine option
};

// Bits of OCLBuildRequest::flags1.
enum {
  OCL_FLAGS1_NON_UNIFORM_WORK_GROUPS = 0x04, // OpenCL 1.x may use non-uniform groups
  OCL_FLAGS1_OPT_DISABLED = 0x08,            // optimisation disabled by default
  OCL_FLAGS1_32BIT_DEVICE = 0x20,            // triple "zyt" instead of "zyt64"
  OCL_FLAGS1_OPTION_A_BIT4 = 0x40,           // option word A bit 4
  OCL_FLAGS1_OPTION_B_BIT11 = 0x80           // option word B bit 11
};

// Bits of OCLBuildRequest::flags2.
enum { OCL_FLAGS2_FP64 = 0x02 };

// One specialisation constant of a SPIR-V input.
typedef struct OCLSpecConstant {
  uint32_t id;
  uint64_t value;
} OCLSpecConstant;

typedef struct OCLBuildRequest {
  uint32_t defaultSharedRegisters; // default of -num-shared-regs
  uint32_t defaultTempRegisters;   // default of -num-temp-regs
  uint32_t deviceFlags;            // copied to the program record
  uint32_t memoryTransferFlags;    // the -dma-* options OR their bits in
  uint8_t flags0;
  uint8_t flags1;
  uint8_t flags2;
  uint8_t builtinOption;          // handed unchanged to the OpenCL pipeline
  uint32_t headerCount;           // embedded headers of an OpenCL C compile
  const char *const *headerNames; // include name of each header (may be null)
  const char *const *headerTexts; // text of each header, NUL after its size
  const uint32_t *headerSizes;    // bytes of each header text
  // Compile and build: the OpenCL C text (NUL after its size), SPIR bitcode
  // or SPIR-V words. Link: an array of sourceSize ComputeProgram pointers.
  const void *source;
  uint32_t specConstantCount;
  const OCLSpecConstant *specConstants;
  uint32_t sourceSize;     // bytes of the source; link: number of inputs
  const char *options;     // the option string; null means none
  ComputeProgram *program; // receives the result
} OCLBuildRequest;

// Compiles to a "BOBJ" (or "BLIB" with -create-library).
OCL_COMPILER_EXPORT int OCLCompileProgram(OCLBuildRequest *request);
// Compiles and generates the kernels: "BEXE" (or "BLIB" without kernels).
OCL_COMPILER_EXPORT int OCLBuildProgram(OCLBuildRequest *request);
// Links the input programs' bitcode, then as OCLBuildProgram.
OCL_COMPILER_EXPORT int OCLLinkProgram(OCLBuildRequest *request);

// One entry of a kernel's input map (ComputeKernel.bindings): where a
// hardware input of the compiled kernel comes from.
typedef struct OCLInputMapEntry {
  uint32_t kind;     // 1 argument word, 2 literal, 10 built-in value, ...
  uint32_t index;    // 0xFFFFFFFF when what it names does not exist
  uint32_t subIndex; // the word within an argument, or the value range
  uint32_t flag;
} OCLInputMapEntry;

// Compiles kernel `index` of an executable program with the back end and
// builds its input map (bindings, bindingCountA leading entries and
// bindingCountB further ones). Returns 0, or 2 when the back end cannot be
// reached or its compile fails (then the kernel's compileLog says why when
// the device flags ask for it).
OCL_COMPILER_EXPORT int OCLFinaliseKernel(ComputeProgram *program, uint32_t index);

// What the runtime knows of one kernel argument at a launch (32 bytes).
typedef struct OCLRecompileArg {
  const void *data;   // +0 the argument's bytes (kinds 1 and 5)
  uint32_t size;      // +8 bytes
  uint8_t known;      // +12
  uint8_t specialise; // +13
  uint8_t reserved14[2];
  uint32_t imageWidth;  // +16
  uint32_t imageHeight; // +20
  uint32_t kind;        // +24 1 value, 2 buffer, 3 image, 4 local, 5 constant
  uint32_t reserved28;
} OCLRecompileArg;

// The launch a kernel is specialised for.
typedef struct OCLRecompileInfo {
  const OCLRecompileArg *args; // by argument number
  uint32_t workDim;
  uint8_t globalSizeKnown;      // globalSize and globalOffset hold
  uint8_t globalMetadataWanted; // attach the global-size metadata
  uint8_t reserved6[2];
  uint64_t workGroupSize[3];
  uint64_t globalSize[3];
  uint64_t globalOffset[3];
  const char *kernelName;
  uint32_t globalCount;         // program-scope globals to keep
  const ProgramGlobal *globals; // only each name is read
} OCLRecompileInfo;

// Rebuilds the kernels of the executable in request->program from its
// stored bitcode, with `info->kernelName` the only kernel, specialised for
// the launch; finalises kernel 0 when it has no code yet. Returns 0 or 2.
OCL_COMPILER_EXPORT int OCLRecompileKernel(OCLBuildRequest *request, const OCLRecompileInfo *info);

// One specialisation constant a SPIR-V module declares (8 bytes).
typedef struct OCLSpecConstInfo {
  uint32_t id;   // its SpecId
  uint32_t size; // bytes of its type
} OCLSpecConstInfo;

// Lists the specialisation constants of the SPIR-V module in
// [words, words + size), in the order the module declares them. *entries
// receives a calloc'd array (null when there are none) that the caller
// releases with OCLFreeSPIRVSpecConstInfo, *count its length. Always
// returns 0: input that cannot be read gives count 0.
OCL_COMPILER_EXPORT int OCLGetSPIRVSpecConstInfo(const void *words, uint32_t size,
                                                 OCLSpecConstInfo **entries, uint32_t *count);
OCL_COMPILER_EXPORT void OCLFreeSPIRVSpecConstInfo(OCLSpecConstInfo *entries);

#ifdef __cplusplus
}
#endif
