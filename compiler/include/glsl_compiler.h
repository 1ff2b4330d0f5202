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
  GLSL_LIMIT_MAX_DRAW_BUFFERS = 2,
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
  GLSL_DRIVER_TEXTURE_OFFSET_MIN = 25,
  GLSL_DRIVER_TEXTURE_OFFSET_MAX = 26,
  GLSL_DRIVER_SUBGROUP_INVOCATION_MODE = 27,
  GLSL_DRIVER_MAX_CLIP_PLANES = 28,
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
 * The offsets are shared with the graphics driver. The front end reads the
 * named fields; the reserved bytes hold options that the compile entry
 * copies into the compiler state. */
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
  uint8_t reserved55[25];
  uint32_t outputNameCount; /* 80 */
  uint32_t reserved84;
  GLSLOutputName *outputNames; /* 88 */
  uint8_t reserved96[22];
  uint8_t outputNamesRequested; /* 118: build the output-name list */
  uint8_t reserved119[181];
  uint32_t debugInformation; /* 300: generate source-level debug information */
  uint8_t reserved304[8];
  uint8_t intermediateSupplied; /* 312: compile from an intermediate */
  uint8_t reserved313[7];
  GLSLIntermediate *intermediate; /* 320: read only when 312 is set */
  uint8_t reserved328[80];
} GLSLShaderRequest;

GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, unitCount) == 8, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, stringCounts) == 16, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, wholeProgramChecks) == 32,
                   "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, shaderKind) == 48, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, compileOnly) == 54, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, outputNameCount) == 80, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, outputNames) == 88, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, outputNamesRequested) == 118,
                   "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, debugInformation) == 300,
                   "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, intermediateSupplied) == 312,
                   "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(offsetof(GLSLShaderRequest, intermediate) == 320, "GLSLShaderRequest layout");
GLSL_STATIC_ASSERT(sizeof(GLSLShaderRequest) == 408, "GLSLShaderRequest layout");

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

#ifdef __cplusplus
}
#endif
#endif
