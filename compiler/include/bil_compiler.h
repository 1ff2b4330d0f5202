/*===- bil_compiler.h - Vulkan SPIR-V records and entry points --*- C -*-===//
//
// The records the Vulkan driver shares with the compiler's SPIR-V road, laid
// out byte for byte as the driver writes them, and the plain entry points of
// that road. Fields the compiler neither reads nor writes are reserved
// bytes: they are the driver's.
//
// Everything the compiler reads here comes from the driver or from an
// application's shader; every lookup through these records is bounded and
// fails cleanly (see SpvCompileContext).
//
//===----------------------------------------------------------------------===*/
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define BIL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define BIL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define BIL_COMPILER_EXPORT __attribute__((visibility("default")))

/* ---- Stream record ------------------------------------------------------ */

/* One SPIR-V module handed to the compiler (40 bytes). */
typedef struct BILStream {
  const uint32_t *words;          /* 0: host byte order */
  uint64_t wordCount;             /* 8: only the low 32 bits are read */
  const void *specializationInfo; /* 16: laid out as VkSpecializationInfo, or null */
  const char *entryPointName;     /* 24: zero-terminated, or null */
  uint32_t stage;                 /* 32: 0-11, see executionModelForStage */
  uint32_t reserved36;
} BILStream;
BIL_STATIC_ASSERT(sizeof(BILStream) == 40, "stream record");
BIL_STATIC_ASSERT(offsetof(BILStream, wordCount) == 8 && offsetof(BILStream, stage) == 32,
                  "stream record fields");

/* Specialisation values of one stream, laid out as VkSpecializationInfo
   (32 bytes) and VkSpecializationMapEntry (16 bytes) on a 64-bit target. */
typedef struct BilSpecializationMapEntry {
  uint32_t constantId; /* 0: the SpecId */
  uint32_t offset;     /* 4: of the value in the data block */
  uint64_t size;       /* 8: of the value in bytes */
} BilSpecializationMapEntry;
BIL_STATIC_ASSERT(sizeof(BilSpecializationMapEntry) == 16 &&
                      offsetof(BilSpecializationMapEntry, size) == 8,
                  "specialisation map entry");

typedef struct BilSpecializationInfo {
  uint32_t entryCount; /* 0 */
  uint32_t reserved4;
  const BilSpecializationMapEntry *entries; /* 8 */
  uint64_t dataSize;                        /* 16 */
  const void *data;                         /* 24 */
} BilSpecializationInfo;
BIL_STATIC_ASSERT(sizeof(BilSpecializationInfo) == 32 &&
                      offsetof(BilSpecializationInfo, entries) == 8 &&
                      offsetof(BilSpecializationInfo, dataSize) == 16 &&
                      offsetof(BilSpecializationInfo, data) == 24,
                  "specialisation information");

/* ---- Descriptor layout ---------------------------------------------------- */

/* Binding-table columns: 0 vertex and tessellation control (and geometry
   without tessellation), 1 tessellation evaluation (and geometry with it),
   2 fragment, 3 compute. */
#define BIL_DESCRIPTOR_COLUMNS 4
/* A column block indexes the first record of each set in 40 bytes. */
#define BIL_MAX_DESCRIPTOR_SETS 10

/* Descriptor types compared, in Vulkan's numbering. */
enum {
  BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER = 1,
  BIL_DESCRIPTOR_STORAGE_IMAGE = 3,
  BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER = 8
};

/* One descriptor of a column's table (28 bytes). */
typedef struct BilDescriptorRecord {
  uint32_t reserved0;
  uint32_t bindingId; /* 4 */
  uint32_t reserved8;
  uint32_t set; /* 12 */
  uint8_t flag; /* 16 */
  uint8_t reserved17[7];
  uint32_t bankBase; /* 24: base register of the descriptor's bank */
} BilDescriptorRecord;
BIL_STATIC_ASSERT(sizeof(BilDescriptorRecord) == 28, "descriptor record");
BIL_STATIC_ASSERT(offsetof(BilDescriptorRecord, set) == 12 &&
                      offsetof(BilDescriptorRecord, flag) == 16 &&
                      offsetof(BilDescriptorRecord, bankBase) == 24,
                  "descriptor record fields");

/* A column's block of the layout (96 bytes). */
typedef struct BilDescriptorColumn {
  const uint32_t *dynamicList; /* 0: indices into records */
  uint8_t reserved8[32];
  uint32_t dynamicCount; /* 40 */
  uint32_t reserved44;
  const BilDescriptorRecord *records;        /* 48 */
  uint32_t setBase[BIL_MAX_DESCRIPTOR_SETS]; /* 56: first record of each set */
} BilDescriptorColumn;
BIL_STATIC_ASSERT(sizeof(BilDescriptorColumn) == 96, "descriptor column");
BIL_STATIC_ASSERT(offsetof(BilDescriptorColumn, dynamicCount) == 40 &&
                      offsetof(BilDescriptorColumn, records) == 48 &&
                      offsetof(BilDescriptorColumn, setBase) == 56,
                  "descriptor column fields");

typedef struct BilSamplerConversion {
  uint8_t reserved0[60];
  uint32_t model; /* 60: 0-4 */
} BilSamplerConversion;
BIL_STATIC_ASSERT(offsetof(BilSamplerConversion, model) == 60, "sampler conversion");

typedef struct BilImmutableSampler {
  uint8_t reserved0[56];
  const BilSamplerConversion *conversion; /* 56, or null */
} BilImmutableSampler;
BIL_STATIC_ASSERT(offsetof(BilImmutableSampler, conversion) == 56, "immutable sampler");

/* Where one binding sits in one column. */
typedef struct BilBindingColumn {
  uint32_t slot;          /* hardware slot */
  uint32_t recordIndex;   /* descriptor record, from the set's base */
  uint32_t secondarySlot; /* also the z-slice offset */
  uint32_t reserved12;
} BilBindingColumn;

/* One binding of a set (136 bytes). */
typedef struct BilBindingEntry {
  uint32_t type; /* 0 */
  uint8_t reserved4[8];
  uint32_t bindingId; /* 12 */
  uint8_t reserved16[12];
  uint8_t noDescriptors; /* 28: an unsized binding */
  uint8_t reserved29[3];
  uint32_t count; /* 32 */
  uint8_t reserved36[20];
  BilBindingColumn columns[BIL_DESCRIPTOR_COLUMNS];    /* 56 */
  const BilImmutableSampler *const *immutableSamplers; /* 120, or null */
  uint8_t reserved128[8];
} BilBindingEntry;
BIL_STATIC_ASSERT(sizeof(BilBindingEntry) == 136, "binding entry");
BIL_STATIC_ASSERT(offsetof(BilBindingEntry, bindingId) == 12 &&
                      offsetof(BilBindingEntry, noDescriptors) == 28 &&
                      offsetof(BilBindingEntry, count) == 32 &&
                      offsetof(BilBindingEntry, columns) == 56 &&
                      offsetof(BilBindingEntry, immutableSamplers) == 120,
                  "binding entry fields");

/* The bindings of a set. Without bindingNumbers, binding n is entry n. */
typedef struct BilBindingList {
  uint8_t reserved0[56];
  uint32_t count; /* 56 */
  uint32_t reserved60;
  const BilBindingEntry *entries; /* 64 */
  const uint32_t *bindingNumbers; /* 72: ascending, or null */
} BilBindingList;
BIL_STATIC_ASSERT(offsetof(BilBindingList, count) == 56 &&
                      offsetof(BilBindingList, entries) == 64 &&
                      offsetof(BilBindingList, bindingNumbers) == 72,
                  "binding list fields");

/* A binding moved to another set and binding (24 bytes). */
typedef struct BilRemapEntry {
  uint32_t sourceBinding; /* 0: entries ascend by it */
  uint32_t newSet;        /* 4 */
  uint32_t newBinding;    /* 8 */
  uint32_t reserved12;
  const BilBindingEntry *binding; /* 16 */
} BilRemapEntry;
BIL_STATIC_ASSERT(sizeof(BilRemapEntry) == 24, "remap entry");

typedef struct BilRemapList {
  const BilRemapEntry *entries;
  uint32_t count;
  uint32_t reserved12;
} BilRemapList;

/* One descriptor set (216 bytes). */
typedef struct BilSetRecord {
  const BilBindingList *bindings; /* 0 */
  uint8_t reserved8[144];
  BilRemapList remaps[BIL_DESCRIPTOR_COLUMNS]; /* 152 */
} BilSetRecord;
BIL_STATIC_ASSERT(sizeof(BilSetRecord) == 216, "set record");
BIL_STATIC_ASSERT(offsetof(BilSetRecord, remaps) == 152, "set record fields");

/* The pipeline's descriptor layout. Sets at or beyond setCount, and beyond
   BIL_MAX_DESCRIPTOR_SETS, are never read. */
typedef struct BilDescriptorLayout {
  uint8_t reserved0[64];
  BilDescriptorColumn columns[BIL_DESCRIPTOR_COLUMNS]; /* 64 + 96 c */
  uint32_t setCount;                                   /* 448 */
  uint8_t reserved452[20];
  BilSetRecord sets[BIL_MAX_DESCRIPTOR_SETS]; /* 472 + 216 s */
} BilDescriptorLayout;
BIL_STATIC_ASSERT(offsetof(BilDescriptorLayout, columns) == 64 &&
                      offsetof(BilDescriptorLayout, setCount) == 448 &&
                      offsetof(BilDescriptorLayout, sets) == 472,
                  "descriptor layout fields");

/* ---- Compile request --------------------------------------------------------- */

typedef void *(*BILAllocateCallback)(void *userData, size_t size);

typedef struct BILColorAttachment {
  uint32_t inputAttachmentIndex;
  uint32_t formatClass; /* 2: an integer format */
} BILColorAttachment;

/* Input component tables: 35 words of eight 4-bit component masks, entry n
   for input location n (only 0-277 are used). */
#define BIL_COMPONENT_TABLE_WORDS 35
#define BIL_COMPONENT_TABLE_LOCATIONS 280
enum {
  BIL_COMPONENTS_FRAGMENT = 0,
  BIL_COMPONENTS_GEOMETRY = 1,
  BIL_COMPONENTS_TESS_EVAL_VERTEX = 2,
  BIL_COMPONENTS_TESS_EVAL_PATCH = 3,
  BIL_COMPONENTS_TESS_CONTROL = 4,
  BIL_COMPONENT_TABLES = 5
};

/* What the driver asks of one compile (904 bytes). */
typedef struct BILCompileRequest {
  const BilDescriptorLayout *descriptorLayout; /* 0 */
  void *allocUserData;                         /* 8 */
  BILAllocateCallback allocate;                /* 16 */
  uint8_t boundedStorageBufferPointers;        /* 24 */
  uint8_t imageBoundsChecks;                   /* 25: "rewrite image queries" */
  uint8_t zSliceMode;                          /* 26 */
  uint8_t zSliceVariant;                       /* 27 */
  uint8_t imageWriteMode;                      /* 28 */
  uint8_t preserveSignedZeroInfNan;            /* 29 */
  uint8_t indirectDescriptorArrays;            /* 30 */
  uint8_t reserved31;
  uint32_t stageMask;          /* 32: bit n, execution model n */
  uint32_t subgroupSize;       /* 36 */
  uint32_t defaultSamplerWord; /* 40: the point sampler index */
  uint8_t frontFacing;         /* 44 */
  uint8_t interface16Bit;      /* 45 */
  uint8_t primitiveIdVarying;  /* 46 */
  uint8_t reserved47;
  uint32_t dualSourceOffset; /* 48 */
  uint8_t viewIndex;         /* 52: multiview */
  uint8_t reserved53[3];
  uint32_t sampleCount;           /* 56 */
  uint32_t coverageMaskFilter;    /* 60: the sample mask */
  uint32_t topology;              /* 64: 0 points */
  uint8_t forceSampleRateShading; /* 68 */
  uint8_t reserved69[3];
  uint32_t depthAttachmentIndex;          /* 72 */
  uint32_t stencilAttachmentIndex;        /* 76 */
  uint32_t tileAttachmentIndex;           /* 80 */
  uint32_t inputAttachmentCount;          /* 84 */
  BILColorAttachment colorAttachments[8]; /* 88 */
  uint8_t viewportIndexInput;             /* 152 */
  uint8_t reserved153[3];
  uint32_t componentTables[BIL_COMPONENT_TABLES][BIL_COMPONENT_TABLE_WORDS]; /* 156 */
  uint32_t tessellationWord;                                                 /* 856 */
  uint8_t tessellationWordSet;                                               /* 860 */
  uint8_t pointMode;                                                         /* 861 */
  uint8_t reserved862[2];
  uint32_t patchVertexCount; /* 864 */
  uint8_t patchVerticesIn;   /* 868 */
  uint8_t reserved869[3];
  uint32_t colorAttachmentCount;  /* 872 */
  uint32_t depthAttachmentFormat; /* 876 */
  void *extra0;                   /* 880 */
  uint8_t targetOptions;          /* 888 */
  uint8_t reserved889[7];
  void *extra1; /* 896 */
} BILCompileRequest;
BIL_STATIC_ASSERT(sizeof(BILCompileRequest) == 904, "compile request");
BIL_STATIC_ASSERT(offsetof(BILCompileRequest, boundedStorageBufferPointers) == 24 &&
                      offsetof(BILCompileRequest, stageMask) == 32 &&
                      offsetof(BILCompileRequest, frontFacing) == 44 &&
                      offsetof(BILCompileRequest, dualSourceOffset) == 48 &&
                      offsetof(BILCompileRequest, sampleCount) == 56 &&
                      offsetof(BILCompileRequest, forceSampleRateShading) == 68 &&
                      offsetof(BILCompileRequest, depthAttachmentIndex) == 72 &&
                      offsetof(BILCompileRequest, colorAttachments) == 88 &&
                      offsetof(BILCompileRequest, viewportIndexInput) == 152 &&
                      offsetof(BILCompileRequest, componentTables) == 156 &&
                      offsetof(BILCompileRequest, tessellationWord) == 856 &&
                      offsetof(BILCompileRequest, patchVertexCount) == 864 &&
                      offsetof(BILCompileRequest, colorAttachmentCount) == 872 &&
                      offsetof(BILCompileRequest, extra0) == 880 &&
                      offsetof(BILCompileRequest, targetOptions) == 888 &&
                      offsetof(BILCompileRequest, extra1) == 896,
                  "compile request fields");
/* Every field a query slot reads, at the offset the driver writes it. */
BIL_STATIC_ASSERT(offsetof(BILCompileRequest, allocUserData) == 8 &&
                      offsetof(BILCompileRequest, allocate) == 16 &&
                      offsetof(BILCompileRequest, imageBoundsChecks) == 25 &&
                      offsetof(BILCompileRequest, zSliceMode) == 26 &&
                      offsetof(BILCompileRequest, zSliceVariant) == 27 &&
                      offsetof(BILCompileRequest, imageWriteMode) == 28 &&
                      offsetof(BILCompileRequest, preserveSignedZeroInfNan) == 29 &&
                      offsetof(BILCompileRequest, indirectDescriptorArrays) == 30 &&
                      offsetof(BILCompileRequest, subgroupSize) == 36 &&
                      offsetof(BILCompileRequest, defaultSamplerWord) == 40 &&
                      offsetof(BILCompileRequest, primitiveIdVarying) == 46 &&
                      offsetof(BILCompileRequest, viewIndex) == 52 &&
                      offsetof(BILCompileRequest, coverageMaskFilter) == 60 &&
                      offsetof(BILCompileRequest, topology) == 64 &&
                      offsetof(BILCompileRequest, stencilAttachmentIndex) == 76 &&
                      offsetof(BILCompileRequest, tileAttachmentIndex) == 80 &&
                      offsetof(BILCompileRequest, inputAttachmentCount) == 84 &&
                      offsetof(BILCompileRequest, pointMode) == 861 &&
                      offsetof(BILCompileRequest, patchVerticesIn) == 868 &&
                      offsetof(BILCompileRequest, depthAttachmentFormat) == 876,
                  "compile request query fields");

/* ---- Compiled program -------------------------------------------------------- */

/* The list of lists that BILDestroy releases: a head, outer nodes, inner
   nodes with a buffer each. */
typedef struct BilInnerNode {
  struct BilInnerNode *next; /* 0 */
  uint8_t reserved8[4];
  uint32_t borrowed; /* 12: the buffer is not the compiler's */
  uint8_t reserved16[8];
  void *buffer; /* 24 */
} BilInnerNode;
BIL_STATIC_ASSERT(offsetof(BilInnerNode, borrowed) == 12 && offsetof(BilInnerNode, buffer) == 24,
                  "inner node");

typedef struct BilOuterNode {
  struct BilOuterNode *next; /* 0 */
  uint8_t reserved8[16];
  BilInnerNode *first; /* 24 */
} BilOuterNode;
BIL_STATIC_ASSERT(offsetof(BilOuterNode, first) == 24, "outer node");

typedef struct BilListHead {
  BilOuterNode *first;
} BilListHead;

/* A record the caller allocates (40 bytes); its two arrays are the
   compiler's. */
typedef struct BilAuxRecord {
  uint8_t reserved0[8];
  void *array8; /* 8 */
  uint8_t reserved16[8];
  void *array24; /* 24 */
  uint8_t reserved32[8];
} BilAuxRecord;
BIL_STATIC_ASSERT(sizeof(BilAuxRecord) == 40, "auxiliary record");

/* A register range {first, end}, also a bank's {lowest, highest} pair. */
typedef struct BilRegisterRange {
  uint32_t first;
  uint32_t end;
} BilRegisterRange;

/* A list of register ranges; the pairs come from the allocation callback. */
typedef struct BilRangeList {
  uint32_t count;
  BilRegisterRange *ranges; /* 8 */
} BilRangeList;
BIL_STATIC_ASSERT(sizeof(BilRangeList) == 16, "range list");

/* A system value the driver feeds: present byte, register. */
typedef struct BilSystemValue {
  uint8_t present;
  uint32_t reg; /* 4 */
} BilSystemValue;
BIL_STATIC_ASSERT(sizeof(BilSystemValue) == 8, "system value");

/* The register bank records (56 bytes). */
typedef struct BilRegisterBank {
  uint32_t base;
  int32_t size;             /* 4: -1 unknown */
  uint32_t rangeCount;      /* 8: 0 while the bank is unused */
  BilRegisterRange *ranges; /* 16 */
  uint8_t *flags;           /* 24 */
  uint8_t reserved32[24];
} BilRegisterBank;
BIL_STATIC_ASSERT(sizeof(BilRegisterBank) == 56 && offsetof(BilRegisterBank, ranges) == 16,
                  "register bank");

/* One 32-bit interface component of a stage input or output (44 bytes). */
typedef struct BilInterfaceEntry {
  uint32_t sourceId;       /* the variable it was split from, or its own */
  int32_t location;        /* 4: -1 when none */
  uint8_t valid;           /* 8: always 1 */
  uint32_t reg;            /* 12 */
  uint32_t component;      /* 16 */
  uint32_t componentCount; /* 20: of the vector it belongs to */
  int32_t xfbBuffer;       /* 24: -1 when none */
  int32_t xfbOffset;       /* 28: -1 when none */
  int32_t xfbStride;       /* 32: -1 when none */
  uint32_t stream;         /* 36 */
  uint32_t isOutput;       /* 40 */
} BilInterfaceEntry;
BIL_STATIC_ASSERT(sizeof(BilInterfaceEntry) == 44 && offsetof(BilInterfaceEntry, reg) == 12 &&
                      offsetof(BilInterfaceEntry, isOutput) == 40,
                  "interface entry");

#define BIL_REGISTER_BANKS 40
#define BIL_SYSTEM_VALUES 19
#define BIL_INTERFACE_REGISTERS 256
#define BIL_INTERFACE_ENTRIES 512
#define BIL_INTERFACE_SLOTS 1112 /* 278 locations of 4 components */

/* System values, by index into systemValues. */
enum {
  BIL_SV_VERTEX_INDEX = 0,
  BIL_SV_INSTANCE_INDEX = 1,
  BIL_SV_BASE_INSTANCE = 2,
  BIL_SV_BASE_VERTEX = 3,
  BIL_SV_DRAW_INDEX = 4,
  BIL_SV_PRIVATE_5589 = 5,
  BIL_SV_PRIVATE_5600 = 6,
  BIL_SV_PRIMITIVE_ID_INPUT = 7, /* private 5597 */
  BIL_SV_WORKGROUP_COUNT = 14,
  BIL_SV_PRIVATE_5599 = 18
};

/* The compiled program returned to the driver (48400 bytes), allocated
   through the request's callback; the driver reads it by offset. Only the
   members the compiler writes or frees are named so far. */
typedef struct BilProgram {
  uint8_t bankFlagSource;
  uint8_t reserved1[3];
  BilRegisterRange bankRanges[BIL_REGISTER_BANKS]; /* 4 */
  uint8_t reserved324[16];
  BilSystemValue systemValues[BIL_SYSTEM_VALUES]; /* 340 */
  uint8_t reserved492[4];
  uint32_t flagsA; /* 496 */
  uint32_t flagsB; /* 500 */
  uint32_t reserved504;
  uint32_t programKind; /* 508: stage code */
  uint32_t fixed512;    /* 512: 1 */
  uint32_t fixed516;    /* 516: 1 */
  uint8_t reserved520[8];
  uint32_t fixed528;      /* 528: 704 graphics, 2048 compute and ray tracing */
  uint32_t array536Count; /* 532 */
  void *array536;         /* 536 */
  uint32_t array552Count; /* 544 */
  uint8_t reserved548[4];
  void *array552;          /* 552 */
  uint32_t kernelWords[4]; /* 560 */
  uint32_t fixed576;       /* 576: 254 */
  uint8_t reserved580[68];
  BilRangeList outputRanges;     /* 648 */
  BilRangeList inputRanges;      /* 664 */
  uint32_t streamOutputMask0[8]; /* 680 */
  uint8_t reserved712[16];
  uint16_t registerFlags[BIL_INTERFACE_REGISTERS]; /* 728 */
  uint32_t invariantOutputMask[8];                 /* 1240 */
  int32_t fixed1272;                               /* -1 */
  int32_t fixed1276;                               /* -1 */
  uint32_t fixed1280;                              /* 8 */
  uint32_t reserved1284;
  uint32_t geometryInputVertices;   /* 1288 */
  uint8_t streamUsed[4];            /* 1292 */
  uint32_t streamOutputMasks[3][8]; /* 1296: streams 1-3 */
  uint32_t noStreamInstructions;    /* 1392: 0 when the shader has some */
  uint32_t reserved1396;
  BilRegisterBank banks[BIL_REGISTER_BANKS]; /* 1400 */
  uint8_t reserved3640[112];
  int32_t followedByGeometry; /* 3752: -1 for such a tessellation evaluation shader */
  uint8_t reserved3756[28];
  BilListHead *lists;           /* 3784 */
  uint32_t *tessellationRecord; /* 3792: 11 words */
  BilRangeList bufferRanges;    /* 3800 */
  uint8_t reserved3816[8];
  BilAuxRecord *aux; /* 3824 */
  char *programName; /* 3832 */
  uint8_t reserved3840[8];
  void *instructions;               /* 3848: one malloc'd block */
  uint32_t instructionCount;        /* 3856 */
  uint32_t writtenInstructionCount; /* 3860 */
  uint32_t constantWordCount;       /* 3864 */
  uint8_t reserved3868[4];
  void *array3872;                /* 3872 */
  void *array3880;                /* 3880 */
  uint32_t constantWordCountCopy; /* 3888 */
  uint8_t reserved3892[4];
  BilInterfaceEntry entries[BIL_INTERFACE_ENTRIES]; /* 3896 */
  uint32_t entryCount;                              /* 26424 */
  uint8_t reserved26428[4];
  BilInterfaceEntry *inputByLocation[BIL_INTERFACE_SLOTS];      /* 26432 */
  BilInterfaceEntry *inputByRegister[BIL_INTERFACE_REGISTERS];  /* 35328 */
  BilInterfaceEntry *outputByLocation[BIL_INTERFACE_SLOTS];     /* 37376 */
  BilInterfaceEntry *outputByRegister[BIL_INTERFACE_REGISTERS]; /* 46272 */
  uint32_t workgroupSize[3];                                    /* 48320 */
  uint32_t geometryInputPrimitive;                              /* 48332 */
  uint32_t geometryOutputPrimitive;                             /* 48336 */
  uint32_t geometryOutputVertices;                              /* 48340 */
  uint32_t geometryInvocations;                                 /* 48344 */
  uint32_t geometryOutputVertexWords;                           /* 48348 */
  uint32_t tessellationOutputVertices;                          /* 48352 */
  uint8_t tessellationPointMode;                                /* 48356 */
  uint8_t reserved48357[3];
  uint32_t tessellationPrimitive;        /* 48360 */
  uint32_t tessellationVertexOrder;      /* 48364 */
  uint32_t tessellationSpacing;          /* 48368 */
  uint32_t tessControlOutputVertexWords; /* 48372 */
  uint8_t usesSubgroups;                 /* 48376 */
  uint8_t readsBuiltIn5585;              /* 48377 */
  uint8_t reserved48378;
  uint8_t sampleRateShading;   /* 48379 */
  uint8_t readsSampleIdentity; /* 48380 */
  uint8_t earlyFragmentTests;  /* 48381 */
  uint8_t hasSideEffects;      /* 48382 */
  uint8_t writes2DOrCubeImage; /* 48383 */
  uint8_t canDiscard;          /* 48384 */
  uint8_t usesAtomics;         /* 48385 */
  uint8_t reserved48386[2];
  uint32_t inputAttachmentMask; /* 48388 */
  char *sourceText;             /* 48392 */
} BilProgram;
BIL_STATIC_ASSERT(sizeof(BilProgram) == 48400, "program record");
BIL_STATIC_ASSERT(offsetof(BilProgram, array536Count) == 532 &&
                      offsetof(BilProgram, array536) == 536 &&
                      offsetof(BilProgram, array552Count) == 544 &&
                      offsetof(BilProgram, array552) == 552 &&
                      offsetof(BilProgram, lists) == 3784 && offsetof(BilProgram, aux) == 3824 &&
                      offsetof(BilProgram, instructions) == 3848 &&
                      offsetof(BilProgram, instructionCount) == 3856 &&
                      offsetof(BilProgram, array3872) == 3872 &&
                      offsetof(BilProgram, array3880) == 3880,
                  "program record fields");
BIL_STATIC_ASSERT(
    offsetof(BilProgram, bankRanges) == 4 && offsetof(BilProgram, systemValues) == 340 &&
        offsetof(BilProgram, systemValues[7]) == 396 &&
        offsetof(BilProgram, systemValues[14]) == 452 &&
        offsetof(BilProgram, systemValues[18]) == 484 &&
        offsetof(BilProgram, outputRanges) == 648 && offsetof(BilProgram, inputRanges) == 664 &&
        offsetof(BilProgram, streamOutputMask0) == 680 &&
        offsetof(BilProgram, registerFlags) == 728 &&
        offsetof(BilProgram, invariantOutputMask) == 1240 &&
        offsetof(BilProgram, streamOutputMasks) == 1296 && offsetof(BilProgram, banks) == 1400 &&
        offsetof(BilProgram, banks[1].rangeCount) == 1400 + 56 + 8 &&
        offsetof(BilProgram, banks[1].ranges) == 1400 + 56 + 16 &&
        offsetof(BilProgram, entries) == 3896 && offsetof(BilProgram, entryCount) == 26424 &&
        offsetof(BilProgram, inputByLocation) == 26432 &&
        offsetof(BilProgram, inputByRegister) == 35328 &&
        offsetof(BilProgram, outputByLocation) == 37376 &&
        offsetof(BilProgram, outputByRegister) == 46272,
    "program record interface fields");
BIL_STATIC_ASSERT(
    offsetof(BilProgram, flagsA) == 496 && offsetof(BilProgram, flagsB) == 500 &&
        offsetof(BilProgram, programKind) == 508 && offsetof(BilProgram, fixed512) == 512 &&
        offsetof(BilProgram, fixed528) == 528 && offsetof(BilProgram, kernelWords) == 560 &&
        offsetof(BilProgram, fixed576) == 576 && offsetof(BilProgram, fixed1272) == 1272 &&
        offsetof(BilProgram, geometryInputVertices) == 1288 &&
        offsetof(BilProgram, streamUsed) == 1292 &&
        offsetof(BilProgram, noStreamInstructions) == 1392 &&
        offsetof(BilProgram, followedByGeometry) == 3752 &&
        offsetof(BilProgram, tessellationRecord) == 3792 &&
        offsetof(BilProgram, bufferRanges) == 3800 && offsetof(BilProgram, programName) == 3832 &&
        offsetof(BilProgram, writtenInstructionCount) == 3860 &&
        offsetof(BilProgram, constantWordCount) == 3864 &&
        offsetof(BilProgram, constantWordCountCopy) == 3888 &&
        offsetof(BilProgram, workgroupSize) == 48320 &&
        offsetof(BilProgram, tessellationPointMode) == 48356 &&
        offsetof(BilProgram, tessellationPrimitive) == 48360 &&
        offsetof(BilProgram, usesSubgroups) == 48376 &&
        offsetof(BilProgram, sampleRateShading) == 48379 &&
        offsetof(BilProgram, usesAtomics) == 48385 &&
        offsetof(BilProgram, inputAttachmentMask) == 48388 &&
        offsetof(BilProgram, sourceText) == 48392,
    "program record facts");

/* What BILExtractEntryPoint reads and fills (89 bytes used). */
typedef struct BilExtractRequest {
  BILAllocateCallback alloc;  /* 0: memory for the output words */
  void *userData;             /* 8: handed to alloc */
  const char *entryPointName; /* 16: the wanted entry point, or null */
  uint32_t stage;             /* 24: 0-11, see executionModelForStage */
  uint8_t stripDebugInfo;     /* 28: leave out names, source and lines */
  uint8_t reserved29[3];
  const uint32_t *words; /* 32: the input SPIR-V */
  uint32_t wordCount;    /* 40 */
  uint32_t reserved44;
  uint32_t *outWords;    /* 48: the encoded words, or null */
  uint32_t outWordCount; /* 56 */
  uint32_t reserved60;
  void *extra0;      /* 64: as the compile request's at 880 */
  void *extra1;      /* 72: as the compile request's at 896 */
  uint8_t queryOnly; /* 80: nonzero, nothing is encoded */
  uint8_t reserved81[3];
  uint32_t tessellationPrimitive;   /* 84: 2 quads, 0 isolines, 1 triangles */
  uint8_t hasTessellationPrimitive; /* 88 */
} BilExtractRequest;
BIL_STATIC_ASSERT(offsetof(BilExtractRequest, userData) == 8 &&
                      offsetof(BilExtractRequest, entryPointName) == 16 &&
                      offsetof(BilExtractRequest, stage) == 24 &&
                      offsetof(BilExtractRequest, stripDebugInfo) == 28 &&
                      offsetof(BilExtractRequest, words) == 32 &&
                      offsetof(BilExtractRequest, wordCount) == 40 &&
                      offsetof(BilExtractRequest, outWords) == 48 &&
                      offsetof(BilExtractRequest, outWordCount) == 56 &&
                      offsetof(BilExtractRequest, extra0) == 64 &&
                      offsetof(BilExtractRequest, extra1) == 72 &&
                      offsetof(BilExtractRequest, queryOnly) == 80 &&
                      offsetof(BilExtractRequest, tessellationPrimitive) == 84 &&
                      offsetof(BilExtractRequest, hasTessellationPrimitive) == 88,
                  "extract request fields");

/* ---- Entry points -------------------------------------------------------------- */

/* Stores the process-wide setting: bits 0-7 set, texel buffers are read as
   two-dimensional images 8192 texels wide; bits 8-15 select how relaxed
   precision is marked. A null pointer changes nothing. */
BIL_COMPILER_EXPORT void BILInit(const uint16_t *settings);
/* Nothing to release; the setting stays. */
BIL_COMPILER_EXPORT void BILDeInit(void);
/* Frees what the compiler allocated inside program (not program itself)
   and clears those members, so a second call frees nothing. */
BIL_COMPILER_EXPORT void BILDestroy(BilProgram *program);
/* 1 when the stream's entry point of its name and stage lists a variable
   decorated BuiltIn ViewportIndex, else 0 (also for malformed words). */
BIL_COMPILER_EXPORT uint32_t BILEntryPointUsesViewportIndex(const BILStream *stream);

/* Compiles the stream (copied; its words must stay valid during the call)
   for request. Null when the compile fails. */
BIL_COMPILER_EXPORT BilProgram *BILParseStream(const BILStream *stream, BILCompileRequest *request);
/* As BILParseStream for count streams: the first is the module compiled,
   a second the any-hit shader of an intersection shader. Null for a count
   of 0. */
BIL_COMPILER_EXPORT BilProgram *BILParseStreams(uint32_t count, const BILStream *streams,
                                                BILCompileRequest *request);

/* Reads request->words and returns, in memory from request->alloc, a
   module holding only the entry point of entryPointName and stage (the
   whole module when no name is given and there are several, or none
   matches), with the entry point's tessellation primitive. 1 on success;
   0, with the output fields untouched, when the words do not decode or
   the output cannot be made or stored. */
BIL_COMPILER_EXPORT uint8_t BILExtractEntryPoint(BilExtractRequest *request);

#ifdef __cplusplus
} /* extern "C" */
#endif
