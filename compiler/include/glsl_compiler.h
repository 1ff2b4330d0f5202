/*
 * Public interface of the GLSL compiler of libpxwriter_mivo: the compiler
 * context record that the driver owns and fills, the cacheable GLSL
 * intermediate, the entry points that create and end a compiler context, and
 * the two exported description tables.
 */
#ifndef GLSL_COMPILER_H
#define GLSL_COMPILER_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define GLSL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define GLSL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define GLSL_EXPORT __attribute__((visibility("default")))

struct GLSLCompilerState;

/* printf-style callbacks: user word, format, arguments. */
typedef void (*GLSLMessageCallback)(void *user, const char *format, va_list args);
typedef void (*GLSLDumpCallback)(void *user, const char *format, ...);

/* Default precisions (0 none, 1 lowp, 2 mediump, 3 highp). */
enum {
  GLSL_DEFAULT_PRECISION_VERTEX_FLOAT = 0,
  GLSL_DEFAULT_PRECISION_VERTEX_INT = 1,
  GLSL_DEFAULT_PRECISION_VERTEX_SAMPLER = 2,
  GLSL_DEFAULT_PRECISION_FRAGMENT_FLOAT = 3,
  GLSL_DEFAULT_PRECISION_FRAGMENT_INT = 4,
  GLSL_DEFAULT_PRECISION_FRAGMENT_SAMPLER = 5,
  GLSL_DEFAULT_PRECISION_ATOMIC_COUNTER = 6,
  GLSL_DEFAULT_PRECISION_COUNT = 7
};

/* Built-in precision words (0: the built-in default applies). */
enum {
  GLSL_BUILTIN_PRECISION_FIXED_FUNCTION = 0,
  GLSL_BUILTIN_PRECISION_INT = 1,
  GLSL_BUILTIN_PRECISION_ATTRIBUTE = 2,
  GLSL_BUILTIN_PRECISION_VARYING = 3,
  GLSL_BUILTIN_PRECISION_FRAGMENT_OUTPUT = 4,
  GLSL_BUILTIN_PRECISION_POSITION = 5,
  GLSL_BUILTIN_PRECISION_POINT_SIZE = 6,
  GLSL_BUILTIN_PRECISION_POINT_COORD = 7,
  GLSL_BUILTIN_PRECISION_DEPTH_RANGE = 8,
  GLSL_BUILTIN_PRECISION_SAMPLE_POSITION = 9,
  GLSL_BUILTIN_PRECISION_COUNT = 10
};

/* Words of the built-in limits record that other code reads by number. */
enum {
  GLSL_LIMIT_MAX_VERTEX_ATTRIBS = 0,
  GLSL_LIMIT_MAX_DRAW_BUFFERS = 2,
  GLSL_LIMIT_MIN_PROGRAM_TEXEL_OFFSET = 11,
  GLSL_LIMIT_MAX_PROGRAM_TEXEL_OFFSET = 12,
  GLSL_LIMIT_MAX_CLIP_DISTANCES = 15,
  GLSL_LIMIT_MAX_TEXTURE_COORDS = 17,
  GLSL_LIMIT_MAX_COMBINED_ATOMIC_COUNTERS = 33,
  GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS = 41,
  GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS = 61,
  GLSL_LIMIT_MAX_PATCH_VERTICES = 80,
  GLSL_LIMIT_SUBGROUP_SIZE = 83,
  GLSL_LIMIT_GEOMETRY_INPUT_VERTICES = 94,
  GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X = 97,
  GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y = 98,
  GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z = 99,
  GLSL_LIMIT_WORD_COUNT = 100
};

/* Layout values that the compiler records per stage (reset by each compile). */
typedef struct GLSLStageLayoutValues {
  int32_t viewCount;                /* num_views, -1 undeclared */
  uint32_t geometryInputPrimitive;  /* 0 = not declared */
  uint32_t geometryOutputPrimitive; /* 0 = not declared */
  uint32_t geometryInputVertexCount;
  int32_t geometryMaxVertices; /* all ones = not declared */
  uint32_t geometryInvocations;
  uint32_t tessControlInputVertexCount;
  uint32_t tessControlOutputVertexCount;
  uint32_t tessControlVertices;
  uint8_t tessControlVerticesDeclared;
  uint8_t tessEvalPointMode;
  uint8_t reservedBytes[2];
  uint32_t tessEvalPrimitiveMode;
  uint32_t tessEvalSpacing;
  uint32_t tessEvalVertexOrder;
  uint32_t reservedWords[7];
} GLSLStageLayoutValues;

#define GLSL_DRIVER_WORD_COUNT 64

/* Settings of the driver that the front end reads from driverWords: limits
 * that the built-in limits record does not hold, and precisions the driver
 * forces (0 = none, else 1 lowp, 2 mediump, 3 highp). The compile entry
 * fills them; the words from GLSL_DRIVER_SETTING_COUNT on stay reserved. */
enum {
  GLSL_DRIVER_MAX_UNIFORM_LOCATIONS = 0,
  GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS = 1,
  GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS = 2,
  GLSL_DRIVER_FORCED_PRECISION = 3, /* every declaration */
  /* by type class */
  GLSL_DRIVER_FORCED_PRECISION_FLOAT = 4, /* float scalars, vectors, matrices */
  GLSL_DRIVER_FORCED_PRECISION_INT = 5,   /* int and uint */
  GLSL_DRIVER_FORCED_PRECISION_SAMPLER = 6,
  GLSL_DRIVER_FORCED_PRECISION_IMAGE = 7,
  /* by storage class */
  GLSL_DRIVER_FORCED_PRECISION_INPUTS = 8,
  GLSL_DRIVER_FORCED_PRECISION_OUTPUTS = 9,
  GLSL_DRIVER_FORCED_PRECISION_FRAGMENT_INOUT = 10,
  GLSL_DRIVER_FORCED_PRECISION_UNIFORMS = 11,
  GLSL_DRIVER_FORCED_PRECISION_BUFFERS = 12,
  GLSL_DRIVER_FORCED_PRECISION_SHARED = 13,
  GLSL_DRIVER_FORCED_PRECISION_NO_STORAGE = 14,
  /* forced on a redeclared built-in */
  GLSL_DRIVER_REDECLARED_PRECISION_POSITION = 15,
  GLSL_DRIVER_REDECLARED_PRECISION_POINT_SIZE = 16,
  GLSL_DRIVER_REDECLARED_PRECISION_FRAGMENT = 17, /* gl_FragCoord, gl_FragDepth, gl_LastFragData */
  GLSL_DRIVER_REDECLARED_PRECISION_COLOURS = 18,
  /* layout limits */
  GLSL_DRIVER_MAX_GEOMETRY_INVOCATIONS = 19,
  GLSL_DRIVER_MAX_VERTEX_STREAMS = 20,
  GLSL_DRIVER_MAX_VIEWS = 21,
  GLSL_DRIVER_SETTING_COUNT = 22
};

/* Settings of the driver that the IR generation reads, in the driver words
 * after the front end's (one byte settings take a word each). */
enum {
  GLSL_DRIVER_CALL_MODE = 22,           /* 2: user functions are never inlined */
  GLSL_DRIVER_CALL_COUNT = 23,          /* sizes the inliner's call budget */
  GLSL_DRIVER_MAX_PARAMETER_SLOTS = 24, /* 32-bit slots of a function's parameters */
  GLSL_DRIVER_TEXTURE_OFFSET_MIN = 25,  /* constant texel offsets are clamped */
  GLSL_DRIVER_TEXTURE_OFFSET_MAX = 26,  /* to [MIN, MAX]: 0 and 0 drop them */
  GLSL_DRIVER_SUBGROUP_INVOCATION_MODE = 27,
  GLSL_DRIVER_MAX_CLIP_PLANES = 28, /* user planes gl_ClipVertex is clipped by */
  GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT = 29,
  GLSL_DRIVER_GEOMETRY_OUTPUT_VERTEX_LIMIT = 30,
  GLSL_DRIVER_OUTPUT_PRIMITIVE = 31, /* layout id of the drawn primitive kind */
  GLSL_DRIVER_OUTPUT_PATCH_SIZE = 32,
  GLSL_DRIVER_TESS_POINT_MODE = 33,              /* a byte */
  GLSL_DRIVER_OMIT_DEFAULT_TESS_POINT_SIZE = 34, /* a byte */
  GLSL_DRIVER_TESS_CONTROL_OUTPUT_VERTICES = 35,
  GLSL_DRIVER_CODEGEN_SETTING_END = 36
};

/* The most source bytes one compile accepts: the lengths of the strings of
 * all its units added up. A larger request fails before anything is scanned,
 * with a message in the log. Real shaders are a few hundred kilobytes at
 * most; the limit bounds the memory a compile may take (up to about 320
 * bytes per source byte for dense statements, so about 320 MiB). */
#define GLSL_MAX_SOURCE_BYTES (1u << 20)

/* The compiler context; owned and filled by the driver.
 *
 * The driver zero-fills the record (memset, calloc or "= {0}") before its
 * first GLSLInitCompiler, then sets the fields it uses. GLSLInitCompiler
 * ends the context that a record still holds (initialised set and state
 * not null), so it reads those two fields before it writes them: a record
 * that was never zero-filled may look like a live context and have a
 * garbage state freed. After GLSLShutDownCompiler, or a GLSLInitCompiler
 * that failed, the record may be initialised again as it is. */
typedef struct GLSLCompilerData {
  uint8_t initialised; /* set by a successful GLSLInitCompiler */
  uint8_t reservedHeader[3];
  /* Built-in resource block: the default precisions, two words, then the
   * built-in precision words from its tenth word on. */
  int32_t defaultPrecisions[GLSL_DEFAULT_PRECISION_COUNT];
  uint32_t reservedResourceWords[2];
  uint32_t builtInPrecisions[GLSL_BUILTIN_PRECISION_COUNT];
  int32_t builtInLimits[GLSL_LIMIT_WORD_COUNT];
  GLSLStageLayoutValues layout;
  uint32_t driverWords[GLSL_DRIVER_WORD_COUNT]; /* driver-side settings of the compile entry */
  struct GLSLCompilerState *state;              /* set by GLSLInitCompiler, cleared at shut-down */
  uint32_t deprecationVersion;
  uint32_t languageProfile; /* 0 desktop GLSL, 1 GLSL ES */
  uint8_t compatibility;    /* "#version ... compatibility" seen */
  uint8_t reservedFlags[3];
  uint32_t desktopVersionRange[2]; /* lowest, highest; 0 = no bound */
  uint32_t reservedWord;
  uint64_t disabledExtensions[2];     /* extensions the driver does not offer */
  uint8_t implicitConversionOverride; /* implicit conversions from version 110 */
  uint8_t reservedBytes[7];
  GLSLMessageCallback backEndMessageCallback;
  GLSLDumpCallback dumpCallback;
  void *dumpUserData;
  GLSLMessageCallback alternateMessageCallback;
  void *alternateUserData;
  uint32_t optionFlags; /* bit 0: second back-end allocation pair */
  uint32_t reservedTail;
} GLSLCompilerData;

#define GLSL_OPTION_SECOND_ALLOCATOR 0x1u
/* Bits of optionFlags that the IR generation reads. */
#define GLSL_OPTION_ALLOW_OUTPUT_PACKING 0x8u
#define GLSL_OPTION_RELAXED_OUTPUT 0x10u   /* fragment outputs at medium precision */
#define GLSL_OPTION_PRECISE_LENGTH 0x20u   /* length() at high precision */
#define GLSL_OPTION_PLAIN_NORMALIZE 0x40u  /* normalize() kept plain but for vec3 */
#define GLSL_OPTION_PRIVATE_ALLOCAS 0x800u /* every local in an alloca */
#define GLSL_OPTION_NO_NANS 0x1000u
#define GLSL_OPTION_NO_INFS 0x2000u
#define GLSL_OPTION_FRAGMENT_SIZE_FROM_CALL 0x4000u

GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, defaultPrecisions) == 4, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, builtInPrecisions) == 40, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, builtInLimits) == 80, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, layout) == 480, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(sizeof(GLSLStageLayoutValues) == 80, "GLSLStageLayoutValues layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, driverWords) == 560, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, state) == 816, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, deprecationVersion) == 824,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, languageProfile) == 828, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, compatibility) == 832, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, desktopVersionRange) == 836,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, disabledExtensions) == 848,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, implicitConversionOverride) == 864,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, backEndMessageCallback) == 872,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, dumpCallback) == 880, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, alternateMessageCallback) == 896,
                   "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompilerData, optionFlags) == 912, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(sizeof(GLSLCompilerData) == 920, "GLSLCompilerData layout");
GLSL_STATIC_ASSERT(GLSL_DRIVER_CODEGEN_SETTING_END <= GLSL_DRIVER_WORD_COUNT,
                   "driver settings fit the driver words");

/* One token of a serialised intermediate. */
typedef struct GLSLIntermediateToken {
  uint32_t code;
  char *text;
} GLSLIntermediateToken;
GLSL_STATIC_ASSERT(sizeof(GLSLIntermediateToken) == 16, "GLSLIntermediateToken layout");

/* A block of the string arena that holds the token texts. */
struct GLSLIntermediateTextBlock;

/* The cacheable form of a compiled GLSL module, exchanged with the driver by
 * byte layout. A record read from a shader binary is raw (buffer holds the
 * serialised bytes) until it is decoded into tokens; nothing makes a decoded
 * record raw again. A shader binary stores the token part only. */
typedef struct GLSLIntermediate {
  void *buffer;                  /* 0: raw serialised bytes, null once decoded */
  uint32_t bufferLength;         /* 8: bytes of buffer */
  uint32_t languageVersion;      /* 12: the header word */
  uint64_t enabledExtensions[2]; /* bit n of the set: bit n % 64 of word n / 64 */
  uint64_t warnExtensions[2];
  uint32_t snapshotCount;
  uint32_t reserved1;
  uint64_t (*snapshots)[2]; /* enabled set at each #extension */
  uint32_t tokenCount;
  uint32_t reserved2;
  GLSLIntermediateToken *tokens;
  struct GLSLIntermediateTextBlock *textArena; /* newest block; chained */
  uint64_t moduleSize;
  uint8_t *moduleBytes;
} GLSLIntermediate;

GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, buffer) == 0, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, bufferLength) == 8, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, languageVersion) == 12, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, enabledExtensions) == 16, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, warnExtensions) == 32, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, snapshotCount) == 48, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, snapshots) == 56, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, tokenCount) == 64, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, tokens) == 72, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, textArena) == 80, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, moduleSize) == 88, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(offsetof(GLSLIntermediate, moduleBytes) == 96, "GLSLIntermediate layout");
GLSL_STATIC_ASSERT(sizeof(GLSLIntermediate) == 104, "GLSLIntermediate layout");

/* An entry of the tessellation-evaluation output-name list. */
typedef struct GLSLOutputName {
  char *name;      /* malloc'd copy; freed by whoever frees the list */
  uint32_t number; /* 1-based */
  uint32_t size;   /* 4 */
} GLSLOutputName;
GLSL_STATIC_ASSERT(sizeof(GLSLOutputName) == 16, "GLSLOutputName layout");

/* Most entries of the output-name list; further names are not listed. */
#define GLSL_MAX_OUTPUT_NAMES 64

/* The driver's fragment epilogue (null in the state: none): code the
 * program runs after main's body, spliced in by the compile entry. The
 * first list runs right after main's label, the second is called at the
 * end of main and stays where the driver keeps it. */
typedef struct GLSLFragmentEpilogue {
  uint64_t backEndValue;    /* 0: handed on to the back end */
  uint8_t readsFramebuffer; /* 8: second flag word 0x8000000 */
  uint8_t sampleCoverage;   /* 9: second flag word 0x4000000 */
  uint8_t blendSampleMask;  /* 10: declare gl_QZMBlendSampleMask */
  uint8_t reserved11;
  uint32_t sampleMaskRegister;    /* 12: the blend sample mask's register */
  struct PolyvexInst *firstList;  /* 16 */
  struct PolyvexInst *secondList; /* 24 */
  uint32_t extraRegisterCount;    /* 32: output registers the epilogue adds */
  uint32_t reserved36;
  const uint32_t *extraRegisterBits; /* 40: (extraRegisterCount + 31) / 32 words */
  uint32_t extraOutputWordCount;     /* 48 */
  uint32_t reserved52;
  const uint32_t *extraOutputWords; /* 56: output-location words of the epilogue */
  uint32_t sampleMode;              /* 64: the back end's sample words */
  uint32_t sampleCount;             /* 68 */
} GLSLFragmentEpilogue;
GLSL_STATIC_ASSERT(offsetof(GLSLFragmentEpilogue, firstList) == 16, "GLSLFragmentEpilogue layout");
GLSL_STATIC_ASSERT(offsetof(GLSLFragmentEpilogue, sampleMode) == 64, "GLSLFragmentEpilogue layout");
GLSL_STATIC_ASSERT(sizeof(GLSLFragmentEpilogue) == 72, "GLSLFragmentEpilogue layout");

/* The driver's vertex-input redirection (null in the state: none). The
 * named inputs are read from the registers the driver fills; the vertex,
 * instance and primitive ids come from fixed input registers. */
typedef struct VupRedirectInfo {
  void *prologInstructions; /* placed in front of the program by the driver */
  uint32_t attributeCount;  /* entries of the two arrays */
  const char *const *attributeNames;
  const uint32_t *attributeSlots; /* slot of each named input (its sort key) */
  uint32_t registerCount;         /* input registers the redirection occupies */
  uint32_t backEndWords[4];       /* handed on to the back end */
  uint32_t vertexIdInput;
  uint32_t instanceIdInput;
  uint32_t primitiveIdInput;
} VupRedirectInfo;

/* One shader and its options, as the driver hands it to the compile entry.
 * The offsets are shared with the graphics driver. The front end reads its
 * own fields (offsets 8-34, the sources and the input-name list); the
 * compile entry copies the options of GLSL_REQUEST_OPTIONS into the
 * compiler state at every call; the program builders read the driver
 * records (224-240) and the fragment and tessellation fields (364-400).
 * Table records are the driver's: the state points at them, nothing copies
 * or frees them. */
typedef struct GLSLShaderRequest {
  GLSLCompilerData *compilerData;    /* 0 */
  uint32_t unitCount;                /* 8: source units of the one stage */
  uint32_t parseFlags;               /* 12: copied into the parse context */
  const uint32_t *stringCounts;      /* 16: strings of each unit */
  const char *const *const *strings; /* 24: source strings of each unit */
  uint8_t wholeProgramChecks;        /* 32: run the checks that need the whole program */
  uint8_t requestByte;               /* 33: copied into the state */
  uint8_t sampleShadingRequested;    /* 34: result flag bit 20 */
  uint8_t reserved35[13];
  uint32_t shaderKind; /* 48: 0 vertex, 1 fragment, 2 compute, 3 geometry,
                          4 tessellation control, 5 evaluation */
  uint8_t reserved52[2];
  uint8_t compileOnly; /* 54: check only, stop after the front end */
  uint8_t reserved55[7];
  uint8_t countOutputSlots;             /* 62: the compile counts the output slots */
  uint8_t fullPrecisionInterpolation;   /* 63 */
  uint32_t outputSlotCount;             /* 64: the driver's count (without 62) */
  uint32_t filterEmulationSamplerCount; /* 68 */
  char **filterEmulationSamplers;       /* 72 */
  uint32_t outputNameCount;             /* 80 */
  uint32_t reserved84;
  GLSLOutputName *outputNames;       /* 88 */
  uint32_t imageFormatOverrideCount; /* 96 */
  uint32_t reserved100;
  void *imageFormatOverrides;          /* 104: {char *name; u32 format} */
  uint32_t targetLimitWord;            /* 112: the unroll threshold over 10 */
  uint8_t shareOutputStructVariants;   /* 116 */
  uint8_t keepVertexOutputsWhole;      /* 117 */
  uint8_t outputNamesRequested;        /* 118: build the output-name list */
  uint8_t transformFeedbackPointSize;  /* 119 */
  uint8_t passPrimitiveId;             /* 120 */
  uint8_t bypassIntermediate;          /* 121 */
  uint8_t bypassIntermediateCompanion; /* 122 */
  uint8_t samplerIndexPropagation;     /* 123 */
  uint32_t sampleShadingValue;         /* 124 */
  uint8_t filterEmulationAll;          /* 128 */
  uint8_t classifyTextureCoordinates;  /* 129 */
  uint8_t foldVertexOutputs;           /* 130 */
  uint8_t capturePointSize;            /* 131 */
  uint8_t selectPointSizeByEnable;     /* 132 */
  uint8_t reserved133[12];
  uint8_t sampleShadingEnable; /* 145 */
  uint8_t reserved146[2];
  uint32_t constantTexDataCount; /* 148 */
  void *constantTexData;         /* 152 */
  uint32_t autoPLSMappingCount;  /* 160 */
  uint32_t reserved164;
  void *autoPLSMappings;            /* 168 */
  uint32_t screenSpaceSamplerCount; /* 176 */
  uint32_t reserved180;
  char **screenSpaceSamplers; /* 184 */
  /* 192: GLSL_DRIVER_SETTING_COUNT words for driverWords, or null (the
   * compiler data's words stay as the driver set them). */
  const uint32_t *driverSettings;
  uint8_t reserved200[24];
  const void *outputRemapping;  /* 224: the driver's vertex-input remapping */
  VupRedirectInfo *vupRedirect; /* 232: the driver's vertex prologue */
  const void *fragmentEpilogue; /* 240: the driver's fragment epilogue */
  uint8_t reserved248[8];
  uint32_t fragmentInputSubstitutionCount; /* 256 */
  uint32_t reserved260;
  void *fragmentInputSubstitutions; /* 264 */
  uint32_t outputLocationCount;     /* 272 */
  uint32_t reserved276;
  void *outputLocations; /* 280: {char *name; u32 location} */
  uint8_t reserved288[4];
  uint32_t fragCoordAdjust; /* 292 */
  uint8_t reserved296[4];
  uint32_t debugInformation; /* 300: generate source-level debug information */
  uint8_t reserved304[8];
  uint8_t intermediateSupplied; /* 312: compile from an intermediate */
  uint8_t reserved313[7];
  GLSLIntermediate *intermediate; /* 320: read only when 312 is set */
  uint32_t stageOptionFlags;      /* 328 */
  uint8_t reserved332[4];
  uint8_t stageOutputsToMemory; /* 336 */
  uint8_t reserved337[7];
  uint8_t widenSampler2DCodes; /* 344: 2D sampler codes 1 become 2 */
  uint8_t keepOutputOrder;     /* 345 */
  uint8_t reserved346[6];
  void *blendState;           /* 352 */
  uint8_t forwardPrimitiveId; /* 360 */
  uint8_t reserved361[3];
  uint32_t passThroughControlPoints;  /* 364: tessellation control */
  uint32_t passThroughValuesPerPoint; /* 368: vec4 values per control point */
  uint8_t reserved372[4];
  uint8_t restrictTexCoordInputs; /* 376: fragment */
  uint8_t reserved377[3];
  uint32_t texCoordInputCount;         /* 380 */
  const void *texCoordInputs;          /* 384: 16-byte records */
  const void *nextStageInterfaceTable; /* 392: a GLSLInterfaceTable */
  const void *texCoordRestrictionOff;  /* 400: non-null turns 376 off */
} GLSLShaderRequest;

/* The request options the compile entry copies into the compiler state at
 * every call, before the front end runs: X(request field, state field).
 * The driver settings (offset 192) go to GLSLCompilerData::driverWords. */
#define GLSL_REQUEST_OPTIONS(X)                                                                    \
  X(countOutputSlots, countOutputSlots)                                                            \
  X(fullPrecisionInterpolation, fullPrecisionInterpolation)                                        \
  X(outputSlotCount, outputSlotCount)                                                              \
  X(filterEmulationSamplerCount, filterEmulationSamplerCount)                                      \
  X(filterEmulationSamplers, filterEmulationSamplers)                                              \
  X(imageFormatOverrideCount, imageFormatOverrideCount)                                            \
  X(imageFormatOverrides, imageFormatOverrides)                                                    \
  X(targetLimitWord, targetLimitWord)                                                              \
  X(shareOutputStructVariants, shareOutputStructVariants)                                          \
  X(keepVertexOutputsWhole, keepVertexOutputsWhole)                                                \
  X(transformFeedbackPointSize, transformFeedbackPointSize)                                        \
  X(passPrimitiveId, passPrimitiveId)                                                              \
  X(bypassIntermediate, bypassIntermediate)                                                        \
  X(bypassIntermediateCompanion, bypassIntermediateCompanion)                                      \
  X(samplerIndexPropagation, samplerIndexPropagation)                                              \
  X(sampleShadingValue, sampleShadingValue)                                                        \
  X(filterEmulationAll, filterEmulationAll)                                                        \
  X(classifyTextureCoordinates, classifyTextureCoordinates)                                        \
  X(foldVertexOutputs, foldVertexOutputs)                                                          \
  X(capturePointSize, capturePointSize)                                                            \
  X(selectPointSizeByEnable, selectPointSizeByEnable)                                              \
  X(sampleShadingEnable, sampleShadingEnable)                                                      \
  X(constantTexDataCount, constantTexDataCount)                                                    \
  X(constantTexData, constantTexData)                                                              \
  X(autoPLSMappingCount, autoPLSMappingCount)                                                      \
  X(autoPLSMappings, autoPLSMappings)                                                              \
  X(screenSpaceSamplerCount, screenSpaceSamplerCount)                                              \
  X(screenSpaceSamplers, screenSpaceSamplers)                                                      \
  X(outputRemapping, outputRemapping)                                                              \
  X(vupRedirect, vupRedirect)                                                                      \
  X(fragmentEpilogue, fragmentEpilogue)                                                            \
  X(fragmentInputSubstitutionCount, fragmentInputSubstitutionCount)                                \
  X(fragmentInputSubstitutions, fragmentInputSubstitutions)                                        \
  X(outputLocationCount, outputLocationCount)                                                      \
  X(outputLocations, outputLocations)                                                              \
  X(fragCoordAdjust, fragCoordAdjust)                                                              \
  X(stageOptionFlags, stageOptionFlags)                                                            \
  X(stageOutputsToMemory, stageOutputsToMemory)                                                    \
  X(widenSampler2DCodes, widenSampler2DCodes)                                                      \
  X(keepOutputOrder, keepOutputOrder)                                                              \
  X(blendState, blendState)                                                                        \
  X(forwardPrimitiveId, forwardPrimitiveId)

#define GLSL_REQUEST_OFFSET(field, offset)                                                         \
  GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, field) == offset, "GLSLShaderRequest layout");
GLSL_REQUEST_OFFSET(unitCount, 8)
GLSL_REQUEST_OFFSET(stringCounts, 16)
GLSL_REQUEST_OFFSET(wholeProgramChecks, 32)
GLSL_REQUEST_OFFSET(shaderKind, 48)
GLSL_REQUEST_OFFSET(compileOnly, 54)
GLSL_REQUEST_OFFSET(countOutputSlots, 62)
GLSL_REQUEST_OFFSET(fullPrecisionInterpolation, 63)
GLSL_REQUEST_OFFSET(outputSlotCount, 64)
GLSL_REQUEST_OFFSET(filterEmulationSamplerCount, 68)
GLSL_REQUEST_OFFSET(filterEmulationSamplers, 72)
GLSL_REQUEST_OFFSET(outputNameCount, 80)
GLSL_REQUEST_OFFSET(outputNames, 88)
GLSL_REQUEST_OFFSET(imageFormatOverrideCount, 96)
GLSL_REQUEST_OFFSET(imageFormatOverrides, 104)
GLSL_REQUEST_OFFSET(targetLimitWord, 112)
GLSL_REQUEST_OFFSET(shareOutputStructVariants, 116)
GLSL_REQUEST_OFFSET(keepVertexOutputsWhole, 117)
GLSL_REQUEST_OFFSET(outputNamesRequested, 118)
GLSL_REQUEST_OFFSET(transformFeedbackPointSize, 119)
GLSL_REQUEST_OFFSET(passPrimitiveId, 120)
GLSL_REQUEST_OFFSET(bypassIntermediate, 121)
GLSL_REQUEST_OFFSET(bypassIntermediateCompanion, 122)
GLSL_REQUEST_OFFSET(samplerIndexPropagation, 123)
GLSL_REQUEST_OFFSET(sampleShadingValue, 124)
GLSL_REQUEST_OFFSET(filterEmulationAll, 128)
GLSL_REQUEST_OFFSET(classifyTextureCoordinates, 129)
GLSL_REQUEST_OFFSET(foldVertexOutputs, 130)
GLSL_REQUEST_OFFSET(sampleShadingEnable, 145)
GLSL_REQUEST_OFFSET(constantTexDataCount, 148)
GLSL_REQUEST_OFFSET(constantTexData, 152)
GLSL_REQUEST_OFFSET(autoPLSMappingCount, 160)
GLSL_REQUEST_OFFSET(autoPLSMappings, 168)
GLSL_REQUEST_OFFSET(screenSpaceSamplerCount, 176)
GLSL_REQUEST_OFFSET(screenSpaceSamplers, 184)
GLSL_REQUEST_OFFSET(driverSettings, 192)
GLSL_REQUEST_OFFSET(outputRemapping, 224)
GLSL_REQUEST_OFFSET(vupRedirect, 232)
GLSL_REQUEST_OFFSET(fragmentEpilogue, 240)
GLSL_REQUEST_OFFSET(fragmentInputSubstitutionCount, 256)
GLSL_REQUEST_OFFSET(fragmentInputSubstitutions, 264)
GLSL_REQUEST_OFFSET(outputLocationCount, 272)
GLSL_REQUEST_OFFSET(outputLocations, 280)
GLSL_REQUEST_OFFSET(fragCoordAdjust, 292)
GLSL_REQUEST_OFFSET(debugInformation, 300)
GLSL_REQUEST_OFFSET(intermediateSupplied, 312)
GLSL_REQUEST_OFFSET(intermediate, 320)
GLSL_REQUEST_OFFSET(stageOptionFlags, 328)
GLSL_REQUEST_OFFSET(stageOutputsToMemory, 336)
GLSL_REQUEST_OFFSET(widenSampler2DCodes, 344)
GLSL_REQUEST_OFFSET(keepOutputOrder, 345)
GLSL_REQUEST_OFFSET(blendState, 352)
GLSL_REQUEST_OFFSET(forwardPrimitiveId, 360)
GLSL_REQUEST_OFFSET(passThroughControlPoints, 364)
GLSL_REQUEST_OFFSET(passThroughValuesPerPoint, 368)
GLSL_REQUEST_OFFSET(restrictTexCoordInputs, 376)
GLSL_REQUEST_OFFSET(texCoordInputCount, 380)
GLSL_REQUEST_OFFSET(texCoordInputs, 384)
GLSL_REQUEST_OFFSET(nextStageInterfaceTable, 392)
GLSL_REQUEST_OFFSET(texCoordRestrictionOff, 400)
GLSL_STATIC_ASSERT(sizeof(GLSLShaderRequest) == 408, "GLSLShaderRequest layout");

struct PolyvexHwCompileInput;
struct PolyvexHwProgram;
struct PolyvexInst;

/* The argument of GLSLCompileToPolyvex. */
typedef struct GLSLCompileRequest {
  uint32_t compileFlags; /* 0: bit 0 stops before the back end; the initial program flags */
  uint32_t reserved4;
  /* 8: where the back end's compile input is; needed unless bit 0 of 0 */
  struct PolyvexHwCompileInput **backEndInput;
  GLSLShaderRequest *shader; /* 16 */
  uint32_t reportFlags;      /* 24: bit 0 diagnostic entries, bit 1 performance estimate */
  uint32_t reserved28;
} GLSLCompileRequest;
GLSL_STATIC_ASSERT(offsetof(GLSLCompileRequest, backEndInput) == 8, "GLSLCompileRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompileRequest, shader) == 16, "GLSLCompileRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompileRequest, reportFlags) == 24, "GLSLCompileRequest layout");
GLSL_STATIC_ASSERT(sizeof(GLSLCompileRequest) == 32, "GLSLCompileRequest layout");

#define GLSL_COMPILE_NO_HARDWARE_CODE 0x1u
#define GLSL_REPORT_DIAGNOSTICS 0x1u
#define GLSL_REPORT_PERFORMANCE_ESTIMATE 0x2u

/* Kinds of a diagnostic entry. */
enum { GLSL_DIAGNOSTIC_ERROR = 0, GLSL_DIAGNOSTIC_WARNING = 1, GLSL_DIAGNOSTIC_PERFORMANCE = 2 };
#define GLSL_MAX_DIAGNOSTICS 100

typedef struct GLSLDiagnosticEntry {
  char *text; /* malloc'd */
  uint32_t kind;
  uint32_t reserved;
} GLSLDiagnosticEntry;
GLSL_STATIC_ASSERT(sizeof(GLSLDiagnosticEntry) == 16, "GLSLDiagnosticEntry layout");

/* An output slot of a compiled program, in ascending key order. */
typedef struct GLSLOutputSlot {
  uint32_t count;         /* 0: registers of the slot (4 components for the position) */
  uint32_t firstRegister; /* 4 */
  uint16_t writeMask;     /* 8 */
  uint16_t usedMask;      /* 10 */
  uint32_t registerCode;  /* 12 */
  uint32_t key;           /* 16: location + 1; 0 for the position */
} GLSLOutputSlot;
GLSL_STATIC_ASSERT(offsetof(GLSLOutputSlot, registerCode) == 12, "GLSLOutputSlot layout");
GLSL_STATIC_ASSERT(sizeof(GLSLOutputSlot) == 20, "GLSLOutputSlot layout");

/* A layout qualifier of an interface entry. */
typedef struct GLSLLayoutItem {
  uint8_t set;
  uint8_t reserved[3];
  uint32_t identifier; /* row of the layout-qualifier table */
  uint32_t value;
} GLSLLayoutItem;
GLSL_STATIC_ASSERT(sizeof(GLSLLayoutItem) == 12, "GLSLLayoutItem layout");

struct GLSLInterfaceBlock;

/* Entry flags. */
#define GLSL_ENTRY_INACTIVE 0x1u
#define GLSL_ENTRY_SYMBOL_FLAG_400 0x2u
#define GLSL_ENTRY_STRUCT_OUTPUT 0x4u
#define GLSL_ENTRY_VERTEX_OUTPUT 0x8u
#define GLSL_ENTRY_UNREAD_INPUT 0x10u
#define GLSL_ENTRY_NON_FLOAT_INPUT 0x40u

/* One active interface variable (or a member of one) as the driver binds it. */
typedef struct GLSLInterfaceEntry {
  char *name;     /* 0: as the application sees it */
  char *typeName; /* 8: structure or block type name, or null */
  uint8_t flags;  /* 16: GLSL_ENTRY_* */
  uint8_t reserved17[3];
  uint32_t typeSpecifier;  /* 20 */
  uint32_t storage;        /* 24: row of apszGLSLStorageQualifierFullDescTable */
  uint32_t precision;      /* 28: qualifier word of the symbol's type */
  uint32_t symbolWord;     /* 32 */
  uint32_t qualifierFlags; /* 36 */
  uint32_t layoutCount;    /* 40 */
  uint32_t reserved44;
  GLSLLayoutItem *layouts;          /* 48: null when none is set */
  struct GLSLInterfaceBlock *block; /* 56: of a block member */
  uint32_t dimensionCount;          /* 64 */
  uint32_t reserved68;
  uint32_t *dimensions;               /* 72 */
  int32_t outermostSize;              /* 80: 1 not an array, -1 unsized */
  uint32_t elementCount;              /* 84 */
  uint32_t typeWords[2];              /* 88: varyings: matrix columns, column registers */
  uint32_t bufferArrayStride;         /* 96: 1 unless a buffer member */
  uint32_t bufferArraySize;           /* 100 */
  uint32_t registerClass;             /* 104: 2 samplers and images, 1 others, 0 none */
  uint32_t firstRegister;             /* 108: the sampler slot of samplers and images */
  uint32_t registerStride;            /* 112 */
  uint32_t componentMask;             /* 116 */
  int32_t hwRegister;                 /* 120: -1 dropped */
  uint32_t memberCount;               /* 124 */
  struct GLSLInterfaceEntry *members; /* 128 */
  uint32_t wordCount;                 /* 136 */
  uint32_t reserved140;
  uint32_t *words; /* 144 */
  uint8_t reserved152[16];
  uint32_t symbolWordA; /* 168 */
  uint32_t builtIn;     /* 172 */
  uint32_t symbolWordB; /* 176 */
  uint32_t reserved180;
  uint32_t symbolWordC; /* 184 */
  uint32_t reserved188;
  char *symbolText;     /* 192 */
  uint32_t symbolWordD; /* 200 */
  uint32_t reserved204;
} GLSLInterfaceEntry;
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, flags) == 16, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, layouts) == 48, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, outermostSize) == 80, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, registerClass) == 104, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, hwRegister) == 120, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, members) == 128, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, words) == 144, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, symbolWordA) == 168, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, symbolWordC) == 184, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, symbolText) == 192, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceEntry, symbolWordD) == 200, "GLSLInterfaceEntry layout");
GLSL_STATIC_ASSERT(sizeof(GLSLInterfaceEntry) == 208, "GLSLInterfaceEntry layout");

/* A uniform or buffer block of an interface table (linked). */
typedef struct GLSLInterfaceBlock {
  uint8_t shared; /* 0: the entry belongs to another block */
  uint8_t reserved1[3];
  uint32_t arraySize;        /* 4 */
  uint32_t elementCount;     /* 8 */
  int32_t active;            /* 12 */
  GLSLInterfaceEntry *entry; /* 16 */
  int32_t firstBinding;      /* 24 */
  uint8_t arrayed;           /* 28 */
  uint8_t reserved29[3];
  uint32_t bufferWord; /* 32 */
  uint32_t reserved36;
  struct GLSLInterfaceBlock *next; /* 40 */
} GLSLInterfaceBlock;
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceBlock, entry) == 16, "GLSLInterfaceBlock layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceBlock, arrayed) == 28, "GLSLInterfaceBlock layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceBlock, bufferWord) == 32, "GLSLInterfaceBlock layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceBlock, next) == 40, "GLSLInterfaceBlock layout");
GLSL_STATIC_ASSERT(sizeof(GLSLInterfaceBlock) == 48, "GLSLInterfaceBlock layout");

/* The interface variables of a compiled program. */
typedef struct GLSLInterfaceTable {
  uint32_t entryCount; /* 0 */
  uint32_t reserved4;
  GLSLInterfaceEntry *entries;  /* 8 */
  uint32_t defaultValueCount;   /* 16: words of each default-value image */
  uint32_t wordCount;           /* 20 */
  uint32_t *words;              /* 24: copy of the resource part's word array */
  uint32_t *defaultValues;      /* 32 */
  uint32_t *defaultValueImage;  /* 40: the second image */
  uint32_t outputLocationCount; /* 48 */
  uint32_t reserved52;
  uint32_t *outputLocations; /* 56 */
  uint32_t blockCount;       /* 64 */
  uint32_t reserved68;
  GLSLInterfaceBlock *blocks; /* 72 */
} GLSLInterfaceTable;
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceTable, defaultValueCount) == 16,
                   "GLSLInterfaceTable layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceTable, defaultValues) == 32, "GLSLInterfaceTable layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceTable, outputLocations) == 56,
                   "GLSLInterfaceTable layout");
GLSL_STATIC_ASSERT(offsetof(GLSLInterfaceTable, blocks) == 72, "GLSLInterfaceTable layout");
GLSL_STATIC_ASSERT(sizeof(GLSLInterfaceTable) == 80, "GLSLInterfaceTable layout");

/* A list of word ranges {first, end} of a constant buffer or resource list. */
typedef struct GLSLRange {
  uint32_t first;
  uint32_t end;
} GLSLRange;
typedef struct GLSLRangeList {
  uint32_t count;
  uint32_t reserved;
  GLSLRange *ranges;
} GLSLRangeList;
GLSL_STATIC_ASSERT(sizeof(GLSLRangeList) == 16, "GLSLRangeList layout");

/* A sampler slot: dimension code (0 1D and buffer, 1 2D, 2 3D, 3 cube) and arrayed. */
typedef struct GLSLSamplerSlot {
  uint32_t dimension;
  uint32_t arrayed;
} GLSLSamplerSlot;

/* A record the assembly appends from the kernel: three words, two bytes 0. */
typedef struct GLSLKernelWordRecord {
  uint32_t words[3];
  uint8_t bytes[2];
  uint8_t reserved[2];
} GLSLKernelWordRecord;
GLSL_STATIC_ASSERT(sizeof(GLSLKernelWordRecord) == 16, "GLSLKernelWordRecord layout");

/* The special-symbol record: a count of special symbols and their words. */
typedef struct GLSLSpecialSymbolRecord {
  uint32_t words[8];
} GLSLSpecialSymbolRecord;

#define GLSL_CONSTANT_BUFFER_COUNT 16
#define GLSL_RESOURCE_LIST_COUNT 5
#define GLSL_PROGRAM_TABLE_WORDS 60

/* The Polyvex program of a compiled program. It owns only hwProgram; its
 * other pointers borrow from the translation and are cleared before
 * GLSLCompileToPolyvex returns. Bit sets are pairs of words. */
typedef struct GLSLPolyvexProgram {
  struct PolyvexInst *instructions;                         /* 0 */
  GLSLRangeList constantRanges[GLSL_CONSTANT_BUFFER_COUNT]; /* 8 */
  uint64_t bufferWords[GLSL_CONSTANT_BUFFER_COUNT];         /* 264 */
  GLSLRangeList resourceLists[GLSL_RESOURCE_LIST_COUNT];    /* 392 */
  uint32_t registerBitCount;                                /* 472 */
  uint32_t reserved476;
  uint32_t *registerBits; /* 480 */
  uint32_t pairCount;     /* 488 */
  uint32_t reserved492;
  GLSLRange *pairs;           /* 496 */
  uint32_t kernelRecordCount; /* 504 */
  uint32_t reserved508;
  GLSLKernelWordRecord *kernelRecords; /* 512 */
  uint32_t kernelWord520;              /* 520 */
  uint32_t kernelWords524[2];          /* 524 */
  uint32_t kernelWord532;              /* 532 */
  uint32_t samplerSlotCount;           /* 536 */
  uint32_t reserved540;
  GLSLSamplerSlot *samplerSlots; /* 544 */
  uint8_t *samplerShadow;        /* 552 */
  uint8_t readsFramebuffer;      /* 560 */
  uint8_t resourceFlag;          /* 561 */
  uint8_t reserved562[2];
  uint32_t inputRegistersUsed[2];                   /* 564: bit l + 1 for register l */
  uint32_t translationWord572;                      /* 572 */
  uint32_t perSampleOutputs[2];                     /* 576: by output-slot key */
  uint32_t translationWord584;                      /* 584 */
  uint32_t attributeInputs[2][2];                   /* 588, 596: register codes 0x2000, 0x4000 */
  uint32_t flatInputs[2];                           /* 604 */
  uint32_t centroidInputs[2];                       /* 612 */
  uint32_t programTable[GLSL_PROGRAM_TABLE_WORDS];  /* 620 */
  uint32_t interpolation[GLSL_PROGRAM_TABLE_WORDS]; /* 860: per input register */
  uint32_t sampleInputs[2];                         /* 1100 */
  uint32_t tessPerVertexInputRegisters;             /* 1108 */
  uint32_t tessPerVertexOutputRegisters;            /* 1112 */
  uint32_t tessPatchConstantRegisters;              /* 1116 */
  GLSLSpecialSymbolRecord specialSymbols;           /* 1120 */
  struct PolyvexHwProgram *hwProgram;               /* 1152 */
  uint32_t sharedMemoryWord;                        /* 1160: compute */
  uint32_t reserved1164;
} GLSLPolyvexProgram;
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, bufferWords) == 264, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, resourceLists) == 392, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, registerBitCount) == 472,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, pairCount) == 488, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, kernelRecordCount) == 504,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, samplerSlotCount) == 536,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, readsFramebuffer) == 560,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, inputRegistersUsed) == 564,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, attributeInputs) == 588,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, centroidInputs) == 612,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, programTable) == 620, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, interpolation) == 860, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, sampleInputs) == 1100, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, specialSymbols) == 1120,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, hwProgram) == 1152, "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLPolyvexProgram, sharedMemoryWord) == 1160,
                   "GLSLPolyvexProgram layout");
GLSL_STATIC_ASSERT(sizeof(GLSLPolyvexProgram) == 1168, "GLSLPolyvexProgram layout");

/* The result of GLSLCompileToPolyvex, also for a failed compile. Freed with
 * GLSLFreeCompiledPolyvexProgram. */
typedef struct GLSLCompiledProgram {
  uint32_t shaderKind;           /* 0 */
  uint32_t programFlags;         /* 4 */
  uint32_t translationWord;      /* 8 */
  uint8_t success;               /* 12 */
  uint8_t separateShaderObjects; /* 13 */
  uint8_t reserved14[2];
  uint32_t compilerDataWord; /* 16 */
  uint32_t reserved20;
  char *infoLog;          /* 24: null when it could not be allocated */
  uint32_t infoLogLength; /* 32: text length plus one */
  uint32_t reserved36;
  char *stateText;                    /* 40: left by the IR generation */
  GLSLPolyvexProgram *polyvexProgram; /* 48 */
  GLSLIntermediate *intermediate;     /* 56: null when the request supplied one */
  GLSLInterfaceTable *interfaceTable; /* 64 */
  GLSLCompileRequest request;         /* 72 */
  uint32_t outputSlotCount;           /* 104 */
  uint32_t reserved108;
  GLSLOutputSlot *outputSlots;            /* 112 */
  uint32_t sampleRateOutputs[2];          /* 120: fragment */
  GLSLSpecialSymbolRecord specialSymbols; /* 128 */
  uint8_t renderTargetsUsed;              /* 160 */
  uint8_t pixelLocalStorage2;             /* 161 */
  uint8_t declaresPixelLocalStorage;      /* 162 */
  uint8_t reserved163;
  uint32_t renderTargetRegisterEnd; /* 164 */
  uint32_t renderTargetTemporaries; /* 168 */
  uint32_t lastOutputSlot;          /* 172: counted slots minus one */
  uint32_t workGroupSize[3];        /* 176: compute */
  uint32_t geometryInputVertices;   /* 188 */
  uint32_t geometryOutputPrimitive; /* 192: 1 points, 2 line_strip, 3 triangle_strip */
  uint32_t geometryMaxVertices;     /* 196 */
  uint32_t geometryInvocations;     /* 200 */
  uint8_t reserved204[516];
  uint32_t tessPatchConstantWords;   /* 720 */
  uint32_t tessPerVertexOutputWords; /* 724 */
  uint32_t tessOutputVertices;       /* 728 */
  uint32_t tessPrimitiveMode;        /* 732: layout identifiers */
  uint32_t tessSpacing;              /* 736 */
  uint32_t tessVertexOrder;          /* 740 */
  uint8_t tessPointMode;             /* 744 */
  uint8_t workGroupSizeDeclared;     /* 745 */
  uint8_t interfaceFlags[2];         /* 746 */
  uint8_t fragmentShadingRate;       /* 748 */
  uint8_t sharedMemoryUsed;          /* 749 */
  uint8_t reserved750[2];
  int32_t sharedMemoryWord; /* 752: -1 unless compute with 749 */
  uint32_t viewCount;       /* 756: vertex */
  uint8_t computeFlags[2];  /* 760 */
  uint8_t reserved762[2];
  uint32_t fragmentWord764;       /* 764 */
  uint32_t fragmentRegisterQuads; /* 768 */
  uint32_t depthLayout;           /* 772: 0 any, 1 greater, 2 less, 3 unchanged */
  uint32_t fragmentWord776;       /* 776 */
  uint8_t readsFramebuffer;       /* 780 */
  uint8_t stateByte;              /* 781 */
  uint8_t reserved782[2];
  GLSLDiagnosticEntry diagnostics[GLSL_MAX_DIAGNOSTICS]; /* 784 */
  uint32_t errorEntryCount;                              /* 2384 */
  uint32_t warningEntryCount;                            /* 2388 */
  uint32_t diagnosticCount;                              /* 2392 */
  uint32_t reserved2396;
} GLSLCompiledProgram;
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, infoLog) == 24, "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, stateText) == 40, "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, request) == 72, "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, outputSlots) == 112, "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, specialSymbols) == 128,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, workGroupSize) == 176,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, geometryInvocations) == 200,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, tessPatchConstantWords) == 720,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, tessPointMode) == 744,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, sharedMemoryWord) == 752,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, computeFlags) == 760,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, readsFramebuffer) == 780,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, diagnostics) == 784, "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, errorEntryCount) == 2384,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(offsetof(GLSLCompiledProgram, diagnosticCount) == 2392,
                   "GLSLCompiledProgram layout");
GLSL_STATIC_ASSERT(sizeof(GLSLCompiledProgram) == 2400, "GLSLCompiledProgram layout");

/* A row of asGLSLTypeSpecifierInfoTable (32 bytes). */
typedef struct GLSLTypeSpecifierInfo {
  uint8_t components;
  uint8_t columns;
  uint8_t sizeInBytes;
  uint8_t rows;
  uint32_t baseType;
  const char *description;
  const char *keyword;
  uint8_t registerRows;
  uint8_t registerColumns;
  uint8_t takesPrecision;
  uint8_t padding[5];
} GLSLTypeSpecifierInfo;
GLSL_STATIC_ASSERT(sizeof(GLSLTypeSpecifierInfo) == 32, "GLSLTypeSpecifierInfo layout");

#define GLSL_TYPE_SPECIFIER_COUNT 123
#define GLSL_STORAGE_QUALIFIER_COUNT 26

GLSL_EXPORT extern const GLSLTypeSpecifierInfo
    asGLSLTypeSpecifierInfoTable[GLSL_TYPE_SPECIFIER_COUNT];
GLSL_EXPORT extern const char
    *const apszGLSLStorageQualifierFullDescTable[GLSL_STORAGE_QUALIFIER_COUNT];

/* 1 on success, 0 on failure (also when the back-end context cannot be made).
 * The record must be zero-filled before its first call (see GLSLCompilerData);
 * a record that holds a live context has that context ended first. */
GLSL_EXPORT uint32_t GLSLInitCompiler(GLSLCompilerData *data);
/* Ends the context; safe to call again or after a failed init. Returns 1. */
GLSL_EXPORT uint32_t GLSLShutDownCompiler(GLSLCompilerData *data);
/* Stores the zero-terminated list of supported desktop versions; 0 for null. */
GLSL_EXPORT uint32_t GLSLGetSupportedLanguageVersions(const uint32_t **versionsOut);
GLSL_EXPORT void GLSLFreeIntermediate(GLSLIntermediate **intermediate);
GLSL_EXPORT GLSLIntermediate *CopyGLSLIntermediate(const GLSLIntermediate *source);

/* Compiles one shader. Returns the result also for a failed compile
 * (success 0, log filled), and for a request without a shader request, or
 * whose compiler data is missing or never initialised, or whose shader kind
 * is unknown; null only for a null request or when the result cannot be
 * allocated. One compile at a time per GLSLCompilerData. */
GLSL_EXPORT GLSLCompiledProgram *GLSLCompileToPolyvex(GLSLCompileRequest *request);
/* Frees a result of GLSLCompileToPolyvex; null does nothing. */
GLSL_EXPORT void GLSLFreeCompiledPolyvexProgram(GLSLCompilerData *data,
                                                GLSLCompiledProgram *program);
/* Kept for the driver; does nothing. */
GLSL_EXPORT void GLSLDisplayMetrics(GLSLCompilerData *data, GLSLCompiledProgram *program);

#ifdef __cplusplus
}
#endif
#endif
