//===- kld_polyvex.h - Interface of the shader-core back end ----*- C -*-===//
//
// Public interface of the shader-core back end, libzyt_mivo: its contexts,
// the records through which the compiler hands it a translated kernel
// (ComputeKernel with its tables, PolyvexInst with its operand blocks) and
// the calls the compiler makes of it.
//
// The records are a binary interface: every field sits at a fixed byte
// offset (little-endian, 64-bit pointers), checked below. A record starts
// zero-filled; a field nobody sets stays 0. Every pointer field owns a block
// of the process heap (malloc/calloc, released with free).
//
// This tree builds a stand-in of the back end (platform/zyt_mivo) that
// accepts the same calls, so that every compile road runs end to end here.
// The stand-in also exports a few KLDStandIn* functions for tests.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define KLD_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KLD_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define KLD_EXPORT __attribute__((visibility("default")))

// Checks that a field sits at its interface offset.
#define KLD_CHECK_OFFSET(type, field, offset)                                                      \
  KLD_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " at +" #offset)
#define KLD_CHECK_SIZE(type, size) KLD_STATIC_ASSERT(sizeof(type) == (size), #type " size")

//===----------------------------------------------------------------------===//
// Contexts
//===----------------------------------------------------------------------===//

// Callbacks a caller hands to the back end with its context.
typedef void *(*KLDAllocCallback)(size_t size); // zero-filled block
typedef void (*KLDFreeCallback)(void *block);
typedef void (*KLDMessageCallback)(void *user, const char *format, va_list args);

typedef struct KLDPolyvexContext KLDPolyvexContext;

// Creates a back-end context. The context's own memory comes from alloc and
// goes back through release. Returns null when it cannot be created.
KLD_EXPORT KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t flags, KLDAllocCallback alloc,
                                                      KLDFreeCallback release, void *user,
                                                      KLDMessageCallback message, void *reserved0,
                                                      void *reserved1, void *reserved2);

// Destroys a context made by KLDPolyvexCreateContext. Returns 0 on success
// and -1 for a null, unknown or already destroyed context (nothing freed).
KLD_EXPORT int KLDPolyvexDestroyContext(KLDPolyvexContext *context);

//===----------------------------------------------------------------------===//
// Instruction records
//===----------------------------------------------------------------------===//

// One operand of a PolyvexInst (44 bytes).
typedef struct PolyvexOperand {
  uint32_t regNumber; // +0  register of this record's part of the operand
  uint32_t regKind;   // +4  register file
  uint32_t dataType;  // +8  data-type code
  // +12 three bits per lane, lane 0 lowest; in a destination the low byte
  // holds the write mask instead (bit i: component i written).
  uint16_t swizzle;
  // +14 destination: the instruction's destination modifiers (low byte);
  // first source: 0x08 and 0x20 from the instruction's two source flags.
  uint8_t flags;
  uint8_t reserved15;
  uint32_t indexKind; // +16 6 when addressed through an index register, else 0
  uint32_t reserved20;
  uint32_t indexRegister; // +24 register number of the index operand, else 0
  uint8_t reserved28[4];
  uint32_t bank;       // +32 bank of a banked register
  uint32_t indexScale; // +36 multiplier of the index register's value (1 for most)
  // +40 zero; in the destination block these bytes are the instruction's
  // precise flag and its neighbours (PolyvexInst::precise).
  uint8_t reserved40[4];
} PolyvexOperand;

#define POLYVEX_MAX_SOURCES 19

// The back end's instruction record (992 bytes). The records of one kernel
// are one array, linked through next and prev in array order.
typedef struct PolyvexInst PolyvexInst;
struct PolyvexInst {
  union {
    struct {
      uint32_t opcode;     // +0
      PolyvexOperand dest; // +4 destination
    };
    struct {
      uint8_t reservedDest[44];
      // +44, inside the destination block: 1 when the result must not be
      // fused or contracted. Set it after the destination block is written.
      uint8_t precise;
      uint8_t reserved45[3];
    };
  };
  PolyvexOperand dest2;                    // +48 second destination
  PolyvexOperand src[POLYVEX_MAX_SOURCES]; // +92 sources in slot order; empty slots zero
  uint32_t auxiliaryWord;                  // +928
  uint32_t reserved932;
  PolyvexInst *next; // +936 null for the last record
  PolyvexInst *prev; // +944 null for the first record
  // +952 memory-order and memory-scope bits (0x10-0x2000) ORed with the other
  // instruction flags; the two sets never overlap.
  uint32_t flagWord;
  uint32_t flags2;      // +956 0x1 sparse access, 0x2 min/max filter
  uint32_t line;        // +960 source line
  uint32_t scopeNumber; // +964 debug record of the innermost scope, 0 when none
  uint8_t reserved968[8];
  const void *scope;     // +976 source scope
  const void *inlinedAt; // +984 inlined-at location
};

KLD_CHECK_SIZE(PolyvexOperand, 44);
KLD_CHECK_OFFSET(PolyvexOperand, regNumber, 0);
KLD_CHECK_OFFSET(PolyvexOperand, regKind, 4);
KLD_CHECK_OFFSET(PolyvexOperand, dataType, 8);
KLD_CHECK_OFFSET(PolyvexOperand, swizzle, 12);
KLD_CHECK_OFFSET(PolyvexOperand, flags, 14);
KLD_CHECK_OFFSET(PolyvexOperand, indexKind, 16);
KLD_CHECK_OFFSET(PolyvexOperand, indexRegister, 24);
KLD_CHECK_OFFSET(PolyvexOperand, bank, 32);
KLD_CHECK_OFFSET(PolyvexOperand, indexScale, 36);
KLD_CHECK_OFFSET(PolyvexOperand, reserved40, 40);

KLD_CHECK_SIZE(PolyvexInst, 992);
KLD_CHECK_OFFSET(PolyvexInst, opcode, 0);
KLD_CHECK_OFFSET(PolyvexInst, dest, 4);
KLD_CHECK_OFFSET(PolyvexInst, precise, 44);
KLD_CHECK_OFFSET(PolyvexInst, dest2, 48);
KLD_CHECK_OFFSET(PolyvexInst, src, 92);
KLD_CHECK_OFFSET(PolyvexInst, auxiliaryWord, 928);
KLD_CHECK_OFFSET(PolyvexInst, next, 936);
KLD_CHECK_OFFSET(PolyvexInst, prev, 944);
KLD_CHECK_OFFSET(PolyvexInst, flagWord, 952);
KLD_CHECK_OFFSET(PolyvexInst, flags2, 956);
KLD_CHECK_OFFSET(PolyvexInst, line, 960);
KLD_CHECK_OFFSET(PolyvexInst, scopeNumber, 964);
KLD_CHECK_OFFSET(PolyvexInst, scope, 976);
KLD_CHECK_OFFSET(PolyvexInst, inlinedAt, 984);

// What the back end knows of an opcode. The compiler reads the two leading
// words only.
typedef struct PolyvexInstDesc {
  uint32_t destinations; // 0 none, 1, or 2 for opcodes that write a second destination
  uint32_t sources;
} PolyvexInstDesc;

KLD_CHECK_OFFSET(PolyvexInstDesc, destinations, 0);
KLD_CHECK_OFFSET(PolyvexInstDesc, sources, 4);

// The description of an opcode; never null (an opcode the back end does not
// know gets a default description). variant is 0 for every caller so far.
KLD_EXPORT const PolyvexInstDesc *KLDPolyvexGetInputInstDesc(uint32_t opcode, uint32_t variant);

//===----------------------------------------------------------------------===//
// Kernel records
//===----------------------------------------------------------------------===//

// One OpenCL kernel argument (80 bytes).
typedef struct KernelArgInfo {
  uint32_t regNumber;      // +0 register of the argument's operand (used arguments)
  uint32_t componentCount; // +4 component count of that operand
  uint32_t size;           // +8 bytes
  uint32_t count;          // +12 dwords of a vector or __local pointee; images 8; else 1
  uint8_t isPointer;       // +16 data pointers and pipes (kind 9)
  uint8_t isByVal;         // +17 pointer with the byval attribute
  uint8_t isUsed;          // +18 the argument has a use (and a register)
  uint8_t reserved19[5];
  // +24 0/1 1D image (1: buffer), 2 1D array, 3 2D, 4 2D array, 5 3D,
  // 6 sampler, 7 clk_event_t, 8 queue_t, 9 anything else.
  int32_t kind;
  int32_t addressQualifier; // +28
  uint32_t accessQualifier; // +32 4512 read_only ... 4515 other; 0 unknown
  uint32_t reserved36;
  uint64_t typeQualifiers; // +40 1 const, 2 restrict, 4 volatile, 8 pipe
  char *typeName;          // +48
  char *argName;           // +56
  uint8_t reserved64[16];
} KernelArgInfo;

KLD_CHECK_SIZE(KernelArgInfo, 80);
KLD_CHECK_OFFSET(KernelArgInfo, regNumber, 0);
KLD_CHECK_OFFSET(KernelArgInfo, componentCount, 4);
KLD_CHECK_OFFSET(KernelArgInfo, size, 8);
KLD_CHECK_OFFSET(KernelArgInfo, count, 12);
KLD_CHECK_OFFSET(KernelArgInfo, isPointer, 16);
KLD_CHECK_OFFSET(KernelArgInfo, isByVal, 17);
KLD_CHECK_OFFSET(KernelArgInfo, isUsed, 18);
KLD_CHECK_OFFSET(KernelArgInfo, kind, 24);
KLD_CHECK_OFFSET(KernelArgInfo, addressQualifier, 28);
KLD_CHECK_OFFSET(KernelArgInfo, accessQualifier, 32);
KLD_CHECK_OFFSET(KernelArgInfo, typeQualifiers, 40);
KLD_CHECK_OFFSET(KernelArgInfo, typeName, 48);
KLD_CHECK_OFFSET(KernelArgInfo, argName, 56);

// One resource of a graphics kernel (80 bytes).
typedef struct ResourceInfo {
  uint8_t reserved0[24];
  char *name;         // +24 source name of the global variable
  uint32_t bank;      // +32
  uint32_t regKind;   // +36
  uint32_t regNumber; // +40
  uint32_t reserved44;
  uint32_t arrayLength;           // +48 element count of an array, else 0
  uint32_t componentsPerElement;  // +52
  uint32_t componentsPerElement2; // +56 the same value
  uint32_t startSlot;             // +60
  uint8_t reserved64[8];
  uint32_t bank2; // +72 the same as bank
  uint32_t reserved76;
} ResourceInfo;

KLD_CHECK_SIZE(ResourceInfo, 80);
KLD_CHECK_OFFSET(ResourceInfo, name, 24);
KLD_CHECK_OFFSET(ResourceInfo, bank, 32);
KLD_CHECK_OFFSET(ResourceInfo, regKind, 36);
KLD_CHECK_OFFSET(ResourceInfo, regNumber, 40);
KLD_CHECK_OFFSET(ResourceInfo, arrayLength, 48);
KLD_CHECK_OFFSET(ResourceInfo, componentsPerElement, 52);
KLD_CHECK_OFFSET(ResourceInfo, componentsPerElement2, 56);
KLD_CHECK_OFFSET(ResourceInfo, startSlot, 60);
KLD_CHECK_OFFSET(ResourceInfo, bank2, 72);

// Entry 0 is the function's own private memory, entry i >= 1 private block i.
typedef struct PrivateBlock {
  uint32_t index;
  uint32_t dwords;
} PrivateBlock;

KLD_CHECK_SIZE(PrivateBlock, 8);
KLD_CHECK_OFFSET(PrivateBlock, index, 0);
KLD_CHECK_OFFSET(PrivateBlock, dwords, 4);

typedef struct LocalBlock {
  uint32_t index;        // +0
  uint32_t dwords;       // +4 0xFFFFFFFF in entry 0 when the size is dynamic
  int32_t offset;        // +8 dword offset, -1 when the back end places the block
  uint8_t dynamicMarker; // +12
  uint8_t zeroInit;      // +13 the initializer is all zero
  uint8_t reserved14[2];
} LocalBlock;

KLD_CHECK_SIZE(LocalBlock, 16);
KLD_CHECK_OFFSET(LocalBlock, index, 0);
KLD_CHECK_OFFSET(LocalBlock, dwords, 4);
KLD_CHECK_OFFSET(LocalBlock, offset, 8);
KLD_CHECK_OFFSET(LocalBlock, dynamicMarker, 12);
KLD_CHECK_OFFSET(LocalBlock, zeroInit, 13);

typedef struct LargeConstant {
  uint32_t slot;
  uint32_t size; // bytes
  uint8_t *data; // heap copy of the constant's bytes
} LargeConstant;

KLD_CHECK_SIZE(LargeConstant, 16);
KLD_CHECK_OFFSET(LargeConstant, slot, 0);
KLD_CHECK_OFFSET(LargeConstant, size, 4);
KLD_CHECK_OFFSET(LargeConstant, data, 8);

typedef struct RayObject {
  uint32_t index;
  uint32_t dwords;
  uint32_t kind;
} RayObject;

KLD_CHECK_SIZE(RayObject, 12);
KLD_CHECK_OFFSET(RayObject, index, 0);
KLD_CHECK_OFFSET(RayObject, dwords, 4);
KLD_CHECK_OFFSET(RayObject, kind, 8);

// The ranges of one input bank: rangeCount pairs {first slot, end slot}.
// The groups of a record all point into one allocation.
typedef struct InputRangeGroup {
  uint8_t reserved0[8];
  uint32_t rangeCount; // +8
  uint32_t reserved12;
  uint32_t *ranges; // +16 null when the bank has none
  uint8_t reserved24[32];
} InputRangeGroup;

KLD_CHECK_SIZE(InputRangeGroup, 56);
KLD_CHECK_OFFSET(InputRangeGroup, rangeCount, 8);
KLD_CHECK_OFFSET(InputRangeGroup, ranges, 16);

// One input the compiled program reads (16 bytes).
typedef struct PolyvexHwInputRecord {
  uint32_t kind; // +0 0: an interface input (register file 23)
  uint32_t reserved4;
  uint32_t registerNumber; // +8 the component read (register x 4 + lane)
  uint32_t reserved12;
} PolyvexHwInputRecord;

KLD_CHECK_SIZE(PolyvexHwInputRecord, 16);
KLD_CHECK_OFFSET(PolyvexHwInputRecord, registerNumber, 8);

#define KLD_HW_OUTPUT_REGISTERS 60

// The back end's compiled program (3424 bytes), written by its compile call
// and released by KLDCleanupPolyvexHw. Its inner layout is the back end's;
// the compiler reads or writes the fields named here. The OpenCL form fills
// code and description only.
typedef struct PolyvexHwProgram {
  uint32_t featureFlags; // +0 GLSL form: bit 0, the code needs program flag 0x8
  uint8_t reserved4[64];
  uint32_t inputRecordCount; // +68 GLSL form: records at inputRecords
  uint8_t reserved72[344];
  // +416 GLSL form: hardware register of each output register, -1 when the
  // code drops it.
  int32_t outputTable[KLD_HW_OUTPUT_REGISTERS];
  uint8_t reserved656[784];
  uint8_t texCoordRestricted; // +1440 written by the compiler
  uint8_t reserved1441[3];
  // +1444 geometry: the output table of the streams, in use when +2468 is 1.
  int32_t geometryOutputTable[KLD_HW_OUTPUT_REGISTERS];
  uint8_t reserved1684[784];
  uint8_t geometryTableInUse; // +2468
  uint8_t reserved2469[867];
  // +3336 GLSL form: the input records (inputRecordCount of them). They lie
  // inside the description's block and go with it.
  PolyvexHwInputRecord *inputRecords;
  uint8_t reserved3344[8];
  void *code;        // +3352 non-null once code was produced
  void *description; // +3360 the program description
  uint8_t reserved3368[56];
} PolyvexHwProgram;

KLD_CHECK_SIZE(PolyvexHwProgram, 3424);
KLD_CHECK_OFFSET(PolyvexHwProgram, featureFlags, 0);
KLD_CHECK_OFFSET(PolyvexHwProgram, inputRecordCount, 68);
KLD_CHECK_OFFSET(PolyvexHwProgram, outputTable, 416);
KLD_CHECK_OFFSET(PolyvexHwProgram, texCoordRestricted, 1440);
KLD_CHECK_OFFSET(PolyvexHwProgram, geometryOutputTable, 1444);
KLD_CHECK_OFFSET(PolyvexHwProgram, geometryTableInUse, 2468);
KLD_CHECK_OFFSET(PolyvexHwProgram, inputRecords, 3336);
KLD_CHECK_OFFSET(PolyvexHwProgram, code, 3352);
KLD_CHECK_OFFSET(PolyvexHwProgram, description, 3360);

// Debug records of a kernel: a malloc'd head cell points to the first
// record; every record and attribute is malloc'd.
typedef struct PolyvexDebugAttribute PolyvexDebugAttribute;
struct PolyvexDebugAttribute {
  PolyvexDebugAttribute *next; // +0
  uint32_t code;               // +8 attribute code
  uint32_t form;               // +12 0 string (owned copy), anything else: not owned
  uint32_t locationFlag;       // +16
  uint32_t reserved20;
  union {
    char *string; // +24 form 0
    uint32_t word;
    uint8_t bytes[96];
  } value;
};

typedef struct PolyvexDebugDie PolyvexDebugDie;
struct PolyvexDebugDie {
  PolyvexDebugDie *next; // +0
  uint32_t number;       // +8
  uint32_t parentNumber; // +12
  uint32_t tag;          // +16
  uint32_t reserved20;
  PolyvexDebugAttribute *attributes; // +24
};

KLD_CHECK_SIZE(PolyvexDebugAttribute, 120);
KLD_CHECK_OFFSET(PolyvexDebugAttribute, next, 0);
KLD_CHECK_OFFSET(PolyvexDebugAttribute, code, 8);
KLD_CHECK_OFFSET(PolyvexDebugAttribute, form, 12);
KLD_CHECK_OFFSET(PolyvexDebugAttribute, locationFlag, 16);
KLD_CHECK_OFFSET(PolyvexDebugAttribute, value, 24);
KLD_CHECK_SIZE(PolyvexDebugDie, 32);
KLD_CHECK_OFFSET(PolyvexDebugDie, next, 0);
KLD_CHECK_OFFSET(PolyvexDebugDie, number, 8);
KLD_CHECK_OFFSET(PolyvexDebugDie, parentNumber, 12);
KLD_CHECK_OFFSET(PolyvexDebugDie, tag, 16);
KLD_CHECK_OFFSET(PolyvexDebugDie, attributes, 24);

#define COMPUTE_KERNEL_WORK_ITEM_SLOTS 9
#define COMPUTE_KERNEL_INPUT_BANKS 42

// One translated kernel or shader entry point (6096 bytes). Where a field
// has an OpenCL and a graphics meaning, a union holds both; OpenCL fields are
// written for API kind 1 only, graphics fields for kinds 2 and 3.
typedef struct ComputeKernel {
  char *name;     // +0 source name of the function
  char *linkName; // +8 its full name
  union {         // +16
    uint32_t entryCount;
    uint32_t argCount;      // OpenCL: kernel arguments
    uint32_t resourceCount; // graphics: resource entries
  };
  uint32_t reserved20;
  union { // +24 entryCount entries
    void *entries;
    KernelArgInfo *args;     // OpenCL
    ResourceInfo *resources; // graphics
  };
  // +32 slot (register x 4 + component) of each work-item value register,
  // -1 when absent: local id x, y, z; work-group id x, y, z; three more.
  int16_t workItemSlots[COMPUTE_KERNEL_WORK_ITEM_SLOTS];
  uint8_t usesGlobalAtomics; // +50 OpenCL
  uint8_t reserved51[5];
  uint32_t constDwordCount; // +56 constant-register slots, a multiple of 4
  uint32_t reserved60;
  uint32_t *constMask;        // +64 (constDwordCount + 31) / 32 words
  uint32_t *constData;        // +72 constDwordCount words
  PolyvexHwProgram hwProgram; // +80 .. +3503
  uint32_t *samplerSources;   // +3504 OpenCL; the allocation continues with samplerSlots
  uint32_t auxBindingCount;   // +3512
  uint32_t samplerCount;      // +3516
  uint8_t hwWorkGroupIds;     // +3520
  uint8_t usesSubgroups;      // +3521
  uint8_t reserved3522[2];
  uint32_t reqdWorkGroupSize[3]; // +3524 OpenCL; 0 when not given
  void *bindings;                // +3536 written by the compile entry points
  uint32_t bindingCountA;        // +3544
  uint32_t bindingCountB;        // +3548
  uint32_t argLocalBase;         // +3552
  uint32_t fixedBindingCount;    // +3556 OpenCL
  int32_t barrierCounterSlot;    // +3560 -1 when none
  uint8_t hasBarrierCounter;     // +3564
  uint8_t reserved3565[3];
  char *compileLog;       // +3568 written by the compile entry points
  union {                 // +3576
    char **printfFormats; // OpenCL: format of printf id i + 1 at index i
    struct {
      uint32_t outputSlotCount; // graphics: end slot of the last output
      uint32_t outputMaskWords; // +3580 graphics: (outputSlotCount + 31) / 32
    };
  };
  union {                       // +3584
    uint32_t printfFormatCount; // OpenCL
    uint32_t *outputMask;       // graphics: one bit per output slot written
  };
  LargeConstant *largeConstants; // +3592 OpenCL
  uint32_t largeConstantCount;   // +3600 OpenCL
  union {                        // +3604
    char vecTypeHint[16];        // OpenCL: "float4", "uint", ...; empty when absent
    struct {
      uint32_t reserved3604;
      uint32_t entryReturnIndex; // +3608 graphics: record after the entry's return
      uint32_t reserved3612[2];
    };
  };
  uint32_t workGroupSizeHint[3]; // +3620 OpenCL
  uint8_t isEntryPoint;          // +3632 OpenCL
  uint8_t reserved3633[3];
  uint8_t usedIds; // +3636 OpenCL: work-item query bits
  uint8_t reserved3637[3];
  PolyvexInst *insts;                                           // +3640
  InputRangeGroup inputRangeGroups[COMPUTE_KERNEL_INPUT_BANKS]; // +3648, one per input bank
  PrivateBlock *privateBlocks; // +6000 privateBlockCount + 1 entries
  uint32_t *samplerSlots;      // +6008 OpenCL, inside the samplerSources allocation
  uint32_t privateBlockCount;  // +6016
  uint32_t localBlockCount;    // +6020
  LocalBlock *localBlocks;     // +6024
  uint32_t localDwords;        // +6032
  uint32_t globalDataBaseSlot; // +6036 OpenCL
  RayObject *rayObjects;       // +6040 graphics
  uint32_t rayObjectCount;     // +6048 graphics
  uint32_t reserved6052;
  uint32_t rayRangeCount; // +6056 graphics
  uint32_t reserved6060;
  uint32_t *rayRanges;      // +6064 graphics: rayRangeCount pairs {first, end}
  void *debugInfo;          // +6072 head cell of the debug records, or null
  int32_t idBufferIndex;    // +6080 -1 when none
  uint32_t groupIdSlots[3]; // +6084 0xFFFFFFFF when absent
} ComputeKernel;

KLD_CHECK_SIZE(ComputeKernel, 6096);
KLD_CHECK_OFFSET(ComputeKernel, name, 0);
KLD_CHECK_OFFSET(ComputeKernel, linkName, 8);
KLD_CHECK_OFFSET(ComputeKernel, entryCount, 16);
KLD_CHECK_OFFSET(ComputeKernel, argCount, 16);
KLD_CHECK_OFFSET(ComputeKernel, resourceCount, 16);
KLD_CHECK_OFFSET(ComputeKernel, entries, 24);
KLD_CHECK_OFFSET(ComputeKernel, args, 24);
KLD_CHECK_OFFSET(ComputeKernel, resources, 24);
KLD_CHECK_OFFSET(ComputeKernel, workItemSlots, 32);
KLD_CHECK_OFFSET(ComputeKernel, usesGlobalAtomics, 50);
KLD_CHECK_OFFSET(ComputeKernel, constDwordCount, 56);
KLD_CHECK_OFFSET(ComputeKernel, constMask, 64);
KLD_CHECK_OFFSET(ComputeKernel, constData, 72);
KLD_CHECK_OFFSET(ComputeKernel, hwProgram, 80);
KLD_CHECK_OFFSET(ComputeKernel, hwProgram.code, 3432);
KLD_CHECK_OFFSET(ComputeKernel, hwProgram.description, 3440);
KLD_CHECK_OFFSET(ComputeKernel, samplerSources, 3504);
KLD_CHECK_OFFSET(ComputeKernel, auxBindingCount, 3512);
KLD_CHECK_OFFSET(ComputeKernel, samplerCount, 3516);
KLD_CHECK_OFFSET(ComputeKernel, hwWorkGroupIds, 3520);
KLD_CHECK_OFFSET(ComputeKernel, usesSubgroups, 3521);
KLD_CHECK_OFFSET(ComputeKernel, reqdWorkGroupSize, 3524);
KLD_CHECK_OFFSET(ComputeKernel, bindings, 3536);
KLD_CHECK_OFFSET(ComputeKernel, bindingCountA, 3544);
KLD_CHECK_OFFSET(ComputeKernel, bindingCountB, 3548);
KLD_CHECK_OFFSET(ComputeKernel, argLocalBase, 3552);
KLD_CHECK_OFFSET(ComputeKernel, fixedBindingCount, 3556);
KLD_CHECK_OFFSET(ComputeKernel, barrierCounterSlot, 3560);
KLD_CHECK_OFFSET(ComputeKernel, hasBarrierCounter, 3564);
KLD_CHECK_OFFSET(ComputeKernel, compileLog, 3568);
KLD_CHECK_OFFSET(ComputeKernel, printfFormats, 3576);
KLD_CHECK_OFFSET(ComputeKernel, outputSlotCount, 3576);
KLD_CHECK_OFFSET(ComputeKernel, outputMaskWords, 3580);
KLD_CHECK_OFFSET(ComputeKernel, printfFormatCount, 3584);
KLD_CHECK_OFFSET(ComputeKernel, outputMask, 3584);
KLD_CHECK_OFFSET(ComputeKernel, largeConstants, 3592);
KLD_CHECK_OFFSET(ComputeKernel, largeConstantCount, 3600);
KLD_CHECK_OFFSET(ComputeKernel, vecTypeHint, 3604);
KLD_CHECK_OFFSET(ComputeKernel, entryReturnIndex, 3608);
KLD_CHECK_OFFSET(ComputeKernel, workGroupSizeHint, 3620);
KLD_CHECK_OFFSET(ComputeKernel, isEntryPoint, 3632);
KLD_CHECK_OFFSET(ComputeKernel, usedIds, 3636);
KLD_CHECK_OFFSET(ComputeKernel, insts, 3640);
KLD_CHECK_OFFSET(ComputeKernel, inputRangeGroups, 3648);
KLD_CHECK_OFFSET(ComputeKernel, privateBlocks, 6000);
KLD_CHECK_OFFSET(ComputeKernel, samplerSlots, 6008);
KLD_CHECK_OFFSET(ComputeKernel, privateBlockCount, 6016);
KLD_CHECK_OFFSET(ComputeKernel, localBlockCount, 6020);
KLD_CHECK_OFFSET(ComputeKernel, localBlocks, 6024);
KLD_CHECK_OFFSET(ComputeKernel, localDwords, 6032);
KLD_CHECK_OFFSET(ComputeKernel, globalDataBaseSlot, 6036);
KLD_CHECK_OFFSET(ComputeKernel, rayObjects, 6040);
KLD_CHECK_OFFSET(ComputeKernel, rayObjectCount, 6048);
KLD_CHECK_OFFSET(ComputeKernel, rayRangeCount, 6056);
KLD_CHECK_OFFSET(ComputeKernel, rayRanges, 6064);
KLD_CHECK_OFFSET(ComputeKernel, debugInfo, 6072);
KLD_CHECK_OFFSET(ComputeKernel, idBufferIndex, 6080);
KLD_CHECK_OFFSET(ComputeKernel, groupIdSlots, 6084);

// Releases the compiled program a record's hwProgram holds (what the back
// end's compile put there) and clears its words. The context may be null.
// A program the back end did not make is left alone.
KLD_EXPORT void KLDCleanupPolyvexHw(KLDPolyvexContext *context, PolyvexHwProgram *program);

//===----------------------------------------------------------------------===//
// Compiling a kernel to hardware code (OpenCL form)
//===----------------------------------------------------------------------===//

// The first word of a compile request names its form. A GLSL request's
// first word always has 0x40001000 set, so the two cannot be confused.
#define KLD_COMPILE_FORM_OPENCL 3u

// How a kernel's buffers reach memory (16 bytes).
typedef struct PolyvexMemoryTransfer {
  uint32_t coherence;   // +0
  uint32_t policy;      // +4
  uint32_t persistence; // +8
  uint8_t load;         // +12
  uint8_t store;        // +13
  uint8_t atomic;       // +14
  uint8_t reserved15;
} PolyvexMemoryTransfer;

KLD_CHECK_SIZE(PolyvexMemoryTransfer, 16);
KLD_CHECK_OFFSET(PolyvexMemoryTransfer, load, 12);

// The OpenCL compile request (zero-filled by the caller, then set).
typedef struct PolyvexOpenCLCompileRequest {
  uint32_t form;                 // +0 KLD_COMPILE_FORM_OPENCL
  uint32_t flags1;               // +4
  uint32_t flags2;               // +8
  uint32_t flags3;               // +12
  uint32_t fixedInputCount;      // +16 leading fixed entries of the input map
  uint32_t sharedRegisters;      // +20
  uint32_t tempRegisters;        // +24 the budget of temporary registers
  uint32_t reqdWorkGroupSize[3]; // +28 0 when not given
  int32_t barrierCounterSlot;    // +40 -1 when none
  uint32_t localDwords;          // +44
  uint32_t privateBlockCount;    // +48
  uint8_t usesSubgroups;         // +52
  uint8_t hwWorkGroupIds;        // +53
  uint8_t reserved54[2];
  uint64_t optimisationMask; // +56 all ones unless optimisation is off
  uint32_t eight;            // +64 the value 8
  uint32_t reserved68;
  const void *debugInfo;                                        // +72 null unless handed over
  const PolyvexMemoryTransfer *memoryTransfer;                  // +80 null when not asked for
  InputRangeGroup inputRangeGroups[COMPUTE_KERNEL_INPUT_BANKS]; // +88 the kernel's block
} PolyvexOpenCLCompileRequest;

KLD_CHECK_OFFSET(PolyvexOpenCLCompileRequest, form, 0);
KLD_CHECK_OFFSET(PolyvexOpenCLCompileRequest, optimisationMask, 56);
KLD_CHECK_OFFSET(PolyvexOpenCLCompileRequest, memoryTransfer, 80);
KLD_CHECK_OFFSET(PolyvexOpenCLCompileRequest, inputRangeGroups, 88);
KLD_CHECK_SIZE(PolyvexOpenCLCompileRequest, 88 + 2352);

// One hardware input of a compiled program (20 bytes). slot counts from the
// start of the descriptor's section.
typedef struct PolyvexInputDescriptor {
  uint32_t type;     // +0
  uint32_t value;    // +4 the low 16 bits where a register or code is meant
  uint32_t flagWord; // +8
  uint16_t slot;     // +12
  uint16_t reserved14;
  uint32_t reserved16;
} PolyvexInputDescriptor;

KLD_CHECK_SIZE(PolyvexInputDescriptor, 20);
KLD_CHECK_OFFSET(PolyvexInputDescriptor, value, 4);
KLD_CHECK_OFFSET(PolyvexInputDescriptor, flagWord, 8);
KLD_CHECK_OFFSET(PolyvexInputDescriptor, slot, 12);

typedef struct PolyvexInputList {
  uint32_t count;
  uint32_t reserved4;
  PolyvexInputDescriptor *entries; // count descriptors
} PolyvexInputList;

// The lists of a section, in the order their slots follow one another.
// The ranged list is used in the first section only.
enum {
  KLD_LIST_LITERAL = 0,
  KLD_LIST_ARGUMENT = 1,
  KLD_LIST_BUILTIN = 2,
  KLD_LIST_ARGUMENT_BUFFER = 3,
  KLD_LIST_RANGED = 4,
  KLD_LIST_SECOND_LITERAL = 5,
  KLD_LIST_SPECIAL = 6,
  KLD_LIST_COUNT = 7
};

typedef struct PolyvexInputSection {
  uint32_t slotCount; // slots of the section: the descriptors of its lists
  uint32_t reserved4;
  PolyvexInputList lists[KLD_LIST_COUNT];
} PolyvexInputSection;

// A resource of the compiled program (private blocks, in block order).
typedef struct PolyvexHwResource {
  uint32_t size;  // bytes
  uint8_t marked; // the program addresses it
  uint8_t reserved5[3];
} PolyvexHwResource;

// The program description a compile puts at PolyvexHwProgram.description:
// one heap block, the lists and the code inside it.
//
// Which registers the compile lists, by the operands the instruction
// records read (sources, and the index registers of indexed operands); each
// distinct register slot (register x 4 + lane, the lanes the swizzle names)
// gets one descriptor, in order of first use:
//   kind 2, bank 0  (kernel arguments)      first section, argument list
//   kind 2, bank 2  (image arguments)       first section, argument-buffer list
//                   (samplers and other     first section, argument list
//                   arguments of the bank)
//   kind 2, bank 18 (constants)             first section, literal list, type 0
//   kind 2, bank 1                          first section, built-in list
//   kind 23                                 first section, ranged list (value
//                                           the register number)
// The second section holds the special list: type 3 when the records touch
// local memory (kind 20), type 2 when they touch private arrays (kind 14;
// value the number of private-block resources), type 10 when the kernel
// uses global atomics, type 9 when it has a barrier counter.
typedef struct PolyvexHwDescription {
  uint32_t form;     // +0 KLD_COMPILE_FORM_OPENCL
  uint32_t codeSize; // +4 bytes of PolyvexHwProgram.code
  uint32_t instCount;
  uint32_t resourceCount;
  PolyvexHwResource *resources;
  PolyvexInputSection sections[2];
  // GLSL form: the compile input's constant bank, copied into the block,
  // for the driver to load into bank 18 (none: 0 and null).
  uint32_t constantWordCount;
  uint32_t reservedConstants;
  uint32_t *constantMask;  // (constantWordCount + 31) / 32 words
  uint32_t *constantWords; // constantWordCount words
} PolyvexHwDescription;

// The stand-in's hardware code: 32-bit words, KLD_HW_CODE_MAGIC, the record
// count, then per record its opcode, flag word, flags2, auxiliary word,
// precise byte, destination count d and source count s (the opcode's
// description), followed by d + s operands of KLD_HW_CODE_OPERAND_WORDS
// words each: register kind, bank, register number, data type,
// swizzle | flags << 16, index kind, index register, index scale.
#define KLD_HW_CODE_MAGIC 0x43585650u
#define KLD_HW_CODE_RECORD_WORDS 7u
#define KLD_HW_CODE_OPERAND_WORDS 8u

// Compiles one kernel's or shader's records; the request's first word tells
// the form. OpenCL: kernel is the ComputeKernel and request a
// PolyvexOpenCLCompileRequest. GLSL: kernel is a PolyvexOutputDescription
// (or null) and request a PolyvexHwCompileInput. On success (0) the program
// holds the code, a deterministic serialisation of the records, and the
// description. A list the back end cannot take (an unknown opcode, a cycle,
// an operand out of range) or a failed allocation gives a non-zero status, a
// message through the context's callback and the program left empty.
//
// The GLSL form reads the records from insts up to the first return (opcode
// 140) or the list's end, and fills in the program:
// - outputTable: entry r is r when a record writes component r of the
//   output file (register kind 12, register number plus write-mask lane),
//   else -1; a geometry shader gets the same in geometryOutputTable, in use;
// - inputRecords: one record of kind 0 per input component that a source
//   reads, in order of first use, so that inputs the code never reads have
//   none: register file 23 counts components (register number plus the
//   swizzle's lanes), the fragment inputs of file 1 four to a register
//   (4 x register number plus the lane);
// - featureFlags bit 0 when the records hold a discard (opcode 136);
// - the description's constant words and mask: a copy of the input's.
KLD_EXPORT int KLDPolyvexCompileToHw(KLDPolyvexContext *context, const PolyvexInst *insts,
                                     const void *kernel, const void *request,
                                     PolyvexHwProgram *program);

// Makes record an empty instruction; the context may be null.
KLD_EXPORT void KLDPolyvexInitInst(KLDPolyvexContext *context, PolyvexInst *record);

// The pack-format word of an image format: a pixel format of the back end
// and its format class (0 floating-point and normalised, 4 signed integer,
// 5 unsigned integer). Pure and deterministic; the stand-in packs the two
// as (formatClass << 16) | pixelFormat, both taken modulo 2^16, so that
// distinct pairs give distinct words.
KLD_EXPORT uint32_t KLDPolyvexPixToPackFormat(uint32_t pixelFormat, uint32_t formatClass);

//===----------------------------------------------------------------------===//
// Compiling a shader to hardware code (GLSL form)
//===----------------------------------------------------------------------===//

// The bits every GLSL compile input has in its first word.
#define KLD_COMPILE_FORM_GLSL_BITS 0x40001000u

// The stage codes of the compile input (fragment writes none: 0).
enum {
  KLD_STAGE_FRAGMENT = 0,
  KLD_STAGE_VERTEX = 1,
  KLD_STAGE_GEOMETRY = 2,
  KLD_STAGE_COMPUTE = 3,
  KLD_STAGE_TESS_CONTROL = 4,
  KLD_STAGE_TESS_EVALUATION = 5
};

// Constant-buffer ranges of one binding (56 bytes).
typedef struct PolyvexConstantBinding {
  uint32_t mode; // +0 0 ranges given, 1 none
  uint32_t reserved4;
  uint64_t rangeCount;    // +8
  const uint32_t *ranges; // +16 rangeCount pairs {first, end} in 32-bit words
  uint64_t bufferWord;    // +24
  uint8_t reserved32[16];
  uint8_t present; // +48
  uint8_t reserved49[7];
} PolyvexConstantBinding;

KLD_CHECK_SIZE(PolyvexConstantBinding, 56);
KLD_CHECK_OFFSET(PolyvexConstantBinding, rangeCount, 8);
KLD_CHECK_OFFSET(PolyvexConstantBinding, ranges, 16);
KLD_CHECK_OFFSET(PolyvexConstantBinding, bufferWord, 24);
KLD_CHECK_OFFSET(PolyvexConstantBinding, present, 48);

// Bindings 0-15 are the constant buffers; 16 and 17 stay empty; 18 takes
// the program's further entry list 0.
#define KLD_CONSTANT_BINDINGS 19
#define KLD_FURTHER_LIST_BINDING 18

// The tessellation sub-record the driver hands over at +3296 (44 bytes).
typedef struct PolyvexTessellationInfo {
  uint32_t domain;   // +0 evaluation: 0 isolines, 1 triangles, 2 quads
  uint32_t order[6]; // +4 0 to 5
  uint32_t reserved28;
  int32_t patchInput;      // +32
  uint32_t perVertexWords; // +36
  uint32_t patchWords;     // +40
} PolyvexTessellationInfo;

KLD_CHECK_SIZE(PolyvexTessellationInfo, 44);
KLD_CHECK_OFFSET(PolyvexTessellationInfo, patchInput, 32);
KLD_CHECK_OFFSET(PolyvexTessellationInfo, patchWords, 40);

typedef struct KLDRenderTargetSetup KLDRenderTargetSetup;

// The GLSL compile input (3320 bytes): the driver owns it, the compiler
// fills the fields named here, the rest stays as the driver set it.
typedef struct PolyvexHwCompileInput {
  uint32_t flags0; // +0 KLD_COMPILE_FORM_GLSL_BITS always set
  uint32_t flags1; // +4
  uint32_t reserved8;
  uint32_t stage;       // +12 KLD_STAGE_*
  uint32_t sampleMode;  // +16
  uint32_t sampleCount; // +20
  uint8_t reserved24[8];
  uint32_t spillRegister;     // +32
  uint32_t pairCount;         // +36
  const void *pairs;          // +40 8-byte pairs
  uint32_t kernelRecordCount; // +48 compute
  uint32_t reserved52;
  const void *kernelRecords; // +56 16-byte records
  uint32_t kernelWord64;     // +64
  uint8_t kernelWords68[8];  // +68
  uint32_t kernelWord76;     // +76
  // The constant bank (bank 18) the code reads: constantWordCount words,
  // a multiple of 4, and one mask bit per word that holds data. The
  // compiler's arrays live for the compile call only.
  uint32_t constantWordCount; // +80
  uint32_t reserved84;
  const uint32_t *constantMask;  // +88 (constantWordCount + 31) / 32 words
  const uint32_t *constantWords; // +96
  uint8_t reserved104[48];
  uint64_t entryCount;                             // +152
  const void *entries;                             // +160 pairs of u32
  uint64_t stageListCount;                         // +168
  const void *stageList;                           // +176
  uint32_t outputMask[8];                          // +184 stream 0 for geometry
  uint8_t vertexPrologue[16];                      // +216
  uint16_t registerCodes[KLD_HW_OUTPUT_REGISTERS]; // +232
  uint8_t reserved352[392];
  uint32_t secondMask[8]; // +744 per-sample or flat registers
  uint8_t reserved776[8];
  uint32_t eight; // +784 the value 8
  uint32_t reserved788;
  uint32_t geometryInputVertices; // +792
  uint8_t streamMaskPresent[4];   // +796 + stream
  uint32_t streamMasks[3][8];     // +800 streams 1 to 3
  uint8_t reserved896[8];
  PolyvexConstantBinding bindings[KLD_CONSTANT_BINDINGS]; // +904
  uint8_t reserved1968[112];
  uint32_t reserved2080; // +2080 0
  uint8_t reserved2084[1172];
  uint32_t outputSlotsMinusOne;           // +3256
  int32_t fragmentMarker;                 // +3260 fragment: -1
  uint64_t fragmentEpilogue;              // +3264
  KLDRenderTargetSetup *renderTargets[2]; // +3272 first list, +3280 second list
  const void *reserved3288;               // +3288 null
  PolyvexTessellationInfo *tessellation;  // +3296
  uint32_t blockRangePairCount;           // +3304
  uint32_t reserved3308;
  uint32_t *blockRangePairs; // +3312 {first binding, end binding} pairs
} PolyvexHwCompileInput;

KLD_CHECK_SIZE(PolyvexHwCompileInput, 3320);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, stage, 12);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, spillRegister, 32);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, pairs, 40);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, kernelRecordCount, 48);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, kernelRecords, 56);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, kernelWord64, 64);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, kernelWords68, 68);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, kernelWord76, 76);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, constantWordCount, 80);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, constantMask, 88);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, constantWords, 96);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, entryCount, 152);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, entries, 160);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, stageListCount, 168);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, stageList, 176);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, outputMask, 184);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, vertexPrologue, 216);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, registerCodes, 232);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, secondMask, 744);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, eight, 784);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, geometryInputVertices, 792);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, streamMaskPresent, 796);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, streamMasks, 800);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, bindings, 904);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, reserved2080, 2080);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, outputSlotsMinusOne, 3256);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, fragmentMarker, 3260);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, fragmentEpilogue, 3264);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, renderTargets, 3272);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, reserved3288, 3288);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, tessellation, 3296);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, blockRangePairCount, 3304);
KLD_CHECK_OFFSET(PolyvexHwCompileInput, blockRangePairs, 3312);

// The third argument of a GLSL compile: which registers the program uses
// and where its outputs go.
typedef struct PolyvexOutputDescription {
  uint32_t registerBitCount; // +0
  uint32_t reserved4;
  const uint32_t *registerBits;    // +8 (registerBitCount + 31) / 32 words
  const uint32_t *outputLocations; // +16 one word per output register, or null
} PolyvexOutputDescription;

KLD_CHECK_SIZE(PolyvexOutputDescription, 24);
KLD_CHECK_OFFSET(PolyvexOutputDescription, registerBits, 8);
KLD_CHECK_OFFSET(PolyvexOutputDescription, outputLocations, 16);

// One render target as the compiler lists it.
typedef struct KLDRenderTargetDesc {
  uint32_t kind;  // 1: the target's words live in registers
  uint32_t size;  // components
  uint32_t base;  // first register
  uint32_t extra; // further components
} KLDRenderTargetDesc;

// One target of a setup (48 bytes).
typedef struct KLDRenderTarget {
  uint8_t reserved0[32];
  uint32_t kind;  // +32
  uint32_t size;  // +36 components
  uint32_t base;  // +40
  uint32_t extra; // +44 extra size
} KLDRenderTarget;

KLD_CHECK_SIZE(KLDRenderTarget, 48);
KLD_CHECK_OFFSET(KLDRenderTarget, kind, 32);
KLD_CHECK_OFFSET(KLDRenderTarget, extra, 44);

struct KLDRenderTargetSetup {
  uint32_t count; // +0
  uint8_t reserved4[12];
  KLDRenderTarget *targets; // +16 count targets
};

KLD_CHECK_OFFSET(KLDRenderTargetSetup, count, 0);
KLD_CHECK_OFFSET(KLDRenderTargetSetup, targets, 16);

// Makes the setup of a fragment shader's render-target list (count targets
// copied from the list). The compiler passes 0, 8, 1, 0 for the four words.
// Returns null when the setup cannot be made.
KLD_EXPORT KLDRenderTargetSetup *
KLDPolyvexCreateRenderTargetSetup(KLDPolyvexContext *context, const KLDRenderTargetDesc *targets,
                                  uint32_t count, uint32_t word0, uint32_t word1, uint32_t word2,
                                  uint32_t word3);
// Releases a setup; null is ignored.
KLD_EXPORT void KLDPolyvexDestroyRenderTargetSetup(KLDPolyvexContext *context,
                                                   KLDRenderTargetSetup *setup);

//===----------------------------------------------------------------------===//
// A compiled program as bytes (shader-binary caches)
//===----------------------------------------------------------------------===//

// Writes program as one self-contained block into destination and returns
// its size; with a null destination only the size. The block starts with a
// magic word and its total length and ends with a checksum of the rest.
KLD_EXPORT uint32_t KLDPolyvexWriteHWBinary(const PolyvexHwProgram *program, void *destination);

// Rebuilds into object (3424 bytes) the program of the block at bytes, of
// which at most available bytes may be read. Returns the bytes consumed; a
// block that fails its checks gives KLD_HW_BINARY_REJECTED, which lies above
// any length a caller stored, and leaves object untouched.
#define KLD_HW_BINARY_REJECTED 0xFFFFFFFFu
KLD_EXPORT uint32_t KLDPolyvexReadHWBinary(KLDPolyvexContext *context, const void *bytes,
                                           uint32_t available, PolyvexHwProgram *object);

//===----------------------------------------------------------------------===//
// Test controls of the stand-in
//===----------------------------------------------------------------------===//

KLD_EXPORT void KLDStandInSetCreateContextFails(int fails);
KLD_EXPORT unsigned KLDStandInLiveContexts(void);
KLD_EXPORT unsigned KLDStandInRejectedDestroys(void);

// Descriptions asked for opcodes the back end does not know.
KLD_EXPORT unsigned KLDStandInUnknownOpcodeQueries(void);
// 1 when the opcode is in the back end's table (no counter is bumped).
KLD_EXPORT int KLDStandInKnowsOpcode(uint32_t opcode);
// Puts a compiled program into program as the back end's compile would;
// returns 0, or -1 when memory runs out (program left unchanged).
KLD_EXPORT int KLDStandInMakeHwProgram(PolyvexHwProgram *program);
// Programs made and not yet released.
KLD_EXPORT unsigned KLDStandInLiveHwPrograms(void);
// Clean-ups of a program the back end did not make.
KLD_EXPORT unsigned KLDStandInRejectedCleanups(void);
// Calls of KLDPolyvexInitInst so far.
KLD_EXPORT unsigned KLDStandInInitInstCalls(void);

// Makes every compile fail (also KLD_STANDIN_FAIL_COMPILE in the
// environment).
KLD_EXPORT void KLDStandInSetCompileFails(int fails);
// Copies of the last OpenCL request a compile received and of its
// memory-transfer record; 0, or -1 when there was none (or no such record).
KLD_EXPORT int KLDStandInLastCompileRequest(PolyvexOpenCLCompileRequest *request);
KLD_EXPORT int KLDStandInLastMemoryTransfer(PolyvexMemoryTransfer *transfer);
// A copy of the last GLSL compile input a compile received; 0, or -1 when
// there was none. Its constant mask and words point at the stand-in's copy
// of them, valid until the next GLSL compile.
KLD_EXPORT int KLDStandInLastGLSLCompileInput(PolyvexHwCompileInput *input);

// Makes render-target setups fail (null) once afterSetups more were made;
// a negative value makes none fail.
KLD_EXPORT void KLDStandInFailRenderTargetSetups(int afterSetups);
// Setups made and not yet destroyed.
KLD_EXPORT unsigned KLDStandInLiveRenderTargetSetups(void);

#ifdef __cplusplus
}
#endif
