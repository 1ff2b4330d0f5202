//===- CompilerState.h - Front-end state of a GLSL compiler context -------===//
//
// The front end's state of one GLSL compiler context, hung off the driver's
// GLSLCompilerData by GLSLInitCompiler.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstdint>

struct KLDPolyvexContext;
struct VupRedirectInfo;

namespace pxc {
struct GLSLInfoLog;

// A macro of a tool's command line: Name defined as Value ("1" when Value
// is null), or removed when Undefine is set.
struct GLSLCommandLineMacro {
  const char *name;
  const char *value;
  bool undefine;
};

// Records of the request tables that the compile entry copies into the
// state for the IR generation's context set-up (names are the state's own
// copies).
struct ImageFormatOverride {
  char *name;
  uint32_t formatId;
};
struct ConstantTextureData {
  char *name;
  uint32_t texel[4];
  uint8_t channelMask;
  uint32_t comparison;
  uint8_t clamp;
};
struct AutoPLSMapping {
  char *name;
  uint32_t word;
  uint32_t format;
};
struct FragmentInputSubstitution {
  char *name;
  uint32_t kind;
  char *sourceName;
  uint32_t swizzle;
  uint32_t count;
  void *data;
};
struct BlendStateInfo {
  void *integratedBlend;
  uint32_t outputCount;
  const void *targetFormats;
  uint8_t placeConstant;
  uint32_t constantLimit;
};
struct OutputLocation {
  char *name;
  uint32_t location;
};
// One pixel-local-storage slot of a fragment shader.
struct PixelLocalSlot {
  uint32_t kind;
  uint64_t maskA;
  uint64_t maskB;
  uint32_t registerNumber;
};
constexpr unsigned kPixelLocalSlotCount = 16;
// The driver's words a declaration of the built-ins reads besides the
// stage, version, profile and extensions: the precision words and limits
// of the compiler data, and the request options that declare built-ins.
struct BuiltInDriverWords {
  uint32_t precisions[GLSL_BUILTIN_PRECISION_COUNT];
  int32_t limits[GLSL_LIMIT_WORD_COUNT];
  uint8_t transformFeedbackPointSize;
  uint8_t passPrimitiveId;
};
// One render target of a fragment shader as the back end takes it: kind
// (1: its words live in registers), size in components, first register
// and further components.
struct RenderTargetWords {
  uint32_t kind;
  uint32_t size;
  uint32_t base;
  uint32_t extra;
};
constexpr unsigned kRenderTargetListSize = 8;
// The stage-fact bytes the module driver copies out of its fact word.
constexpr unsigned kStageFactCount = 6;
} // namespace pxc

struct GLSLCompilerState {
  pxc::SymbolTableList *tables;   // every table of this context
  pxc::SymbolTable *builtInTable; // cached "Built-in state" table, or null
  uint32_t builtInStage;          // the shader kind builtInTable was declared for
  // What else builtInTable was declared for: the language version, the
  // API, profile and deprecation version, the enabled extensions.
  uint32_t builtInVersion;
  uint32_t builtInProfile;
  pxc::GLSLExtensionSet builtInExtensions;
  pxc::BuiltInDriverWords builtInDriverWords;
  // The names builtInTable's declaration asked the tokens about, with the
  // answers (owned; the form of DeclareBuiltInSymbols): it serves only
  // tokens that answer alike.
  char *builtInNameAnswers;
  uint32_t builtInNameAnswerBytes;
  // A compile changed a built-in's declaration (a redeclaration, an
  // invariant or precise statement): the next compile declares them anew.
  uint8_t builtInTableChanged;
  pxc::SymbolId positionSymbolId; // gl_Position (tracked output)
  pxc::SymbolId workGroupSizeSymbolId;
  pxc::SymbolIdList builtInIds; // built-ins the compile used
  KLDPolyvexContext *backEndContext;
  pxc::GLSLInfoLog *infoLog; // log of the running compile
  char *moduleText;
  const char *entryName;
  uint8_t requestByte;
  uint32_t preprocessedShaderKind; // the kind of the request being preprocessed
  GLSLCompilerData *owner;

  // Per-compile values filled by the compile entry and the compile driver.
  uint32_t languageVersion;
  pxc::GLSLExtensionSet enabledExtensions;
  pxc::GLSLExtensionSet usedExtensions;
  pxc::GLSLExtensionSet warnExtensions;
  uint8_t localSizeDeclared[3];
  uint32_t localSize[3];
  uint8_t earlyFragmentTests;
  // A request option (copied by the compile entry): struct variants made
  // for vertex outputs may be shared by later declarations.
  uint8_t shareOutputStructVariants;
  // A request option: vertex outputs of structs with members of several
  // interpolation classes are not split into a second variable.
  uint8_t keepVertexOutputsWhole;
  // A request option: every member counts as full precision when the
  // interpolation classes of a struct's members are compared, as on the
  // desktop, so lowp and mediump members split no struct.
  uint8_t fullPrecisionInterpolation;
  // Request options for the built-ins: declare the point size that
  // transform feedback records, and hand the primitive id on through the
  // tessellation stages.
  uint8_t transformFeedbackPointSize;
  uint8_t passPrimitiveId;
  uint8_t intermediateSupplied;
  GLSLIntermediate *intermediate;
  uint8_t sourceInfoAvailable;
  uint32_t sourceInfoRequested;
  uint8_t discardUsed;
  uint8_t switchedToESByVersion100;
  uint8_t plsWrittenFirst;
  uint8_t plsWritten;
  uint8_t bufferWritten;
  uint8_t primitiveIdRead;
  uint8_t preciseOutput;
  uint32_t blendSupportMask;
  // One bit per fragment output location (0 without one) declared
  // layout(yuv).
  uint32_t yuvOutputMask;
  uint32_t conservativeDepthMode;
  uint32_t admittedFeatureWord;
  uint8_t computeSubgroupMarks[2];
  // When set, the driver hands each compile's parse tree, printed by
  // DumpParseTree, to this callback (a debugging aid of the tools).
  void (*parseTreeDump)(void *User, const char *Text);
  void *parseTreeDumpUser;
  // Aids of the preprocessing tool: macros defined or removed before each
  // unit's first line, as a command line's -D and -U give them, and a dump
  // of the preprocessed source that keeps the source's lines (blank lines
  // for removed ones, #line where many were removed) instead of the
  // compact form.
  const pxc::GLSLCommandLineMacro *commandLineMacros;
  uint32_t commandLineMacroCount;
  uint8_t dumpKeepsLines;
  // When set, MarkVariableUses adds the nodes it visits here, so that a
  // test can see each subtree walked once (null outside tests).
  uint64_t *useMarkingVisits;

  // The IR generation's part. Requests of the compile entry: a supplied
  // intermediate is not read (and 2D sampler and image pairs of function
  // parameters take their 3D-slice forms); a byte of the compile entry
  // the program information reports back; sampler indices may be
  // propagated; the target's limit word (the unroll threshold over 10).
  uint8_t bypassIntermediate;
  uint8_t bypassIntermediateCompanion;
  uint8_t samplerIndexPropagation;
  uint32_t targetLimitWord;
  // Facts of the built module, written by the module driver.
  uint8_t stageFacts[pxc::kStageFactCount];
  // The tessellation-evaluation input map and the control point size.
  uint32_t tessEvalInputMapCount;
  uint16_t *tessEvalInputMap;
  uint32_t tessInputControlPointSize;
  // Pixel local storage of a fragment shader.
  uint32_t plsInputWordCount;
  uint32_t plsOutputWordCount;
  pxc::PixelLocalSlot plsInputSlots[pxc::kPixelLocalSlotCount];
  pxc::PixelLocalSlot plsOutputSlots[pxc::kPixelLocalSlotCount];
  // Tables and options of the compile request.
  uint32_t filterEmulationSamplerCount;
  char **filterEmulationSamplers;
  uint8_t filterEmulationAll;
  uint32_t imageFormatOverrideCount;
  pxc::ImageFormatOverride *imageFormatOverrides;
  uint8_t classifyTextureCoordinates;
  uint32_t constantTexDataCount;
  pxc::ConstantTextureData *constantTexData;
  uint32_t autoPLSMappingCount;
  pxc::AutoPLSMapping *autoPLSMappings;
  uint32_t screenSpaceSamplerCount;
  char **screenSpaceSamplers;
  uint8_t sampleShadingEnable;
  uint32_t sampleShadingValue;
  uint32_t fragmentInputSubstitutionCount;
  pxc::FragmentInputSubstitution *fragmentInputSubstitutions;
  uint32_t fragCoordAdjust;
  pxc::BlendStateInfo *blendState;
  VupRedirectInfo *vupRedirect;
  uint8_t stageOutputsToMemory;
  uint8_t keepOutputOrder;
  uint32_t outputLocationCount;
  pxc::OutputLocation *outputLocations;
  uint8_t forwardPrimitiveId;
  uint8_t foldVertexOutputs;
  uint8_t capturePointSize;
  uint8_t selectPointSizeByEnable;
  uint32_t stageOptionFlags;
  // Request options the program builders read (copied by the compile
  // entry): the compile counts the output slots itself, or takes the
  // driver's count; the driver's vertex-input remapping and fragment
  // epilogue records; 2D sampler codes are widened to 3D ones.
  uint8_t countOutputSlots;
  uint32_t outputSlotCount;
  const void *outputRemapping;
  const void *fragmentEpilogue;
  uint8_t widenSampler2DCodes;
  // Written by the program builders for the compile entry, cleared by
  // every compile: program-flag bits ORed in after a hardware compile
  // (0x80-0x2000, 0x800000, 0x1000000), the compute word behind 0x40000
  // and 0x80000, the compute shared-memory flag and the fragment register
  // count over 4.
  uint32_t hardwareProgramFlags;
  uint32_t computeFlagWord;
  uint8_t sharedMemoryUsed;
  uint32_t fragmentRegisterQuads;
  // Also written for the back-end hand-off and cleared by every compile: a
  // fragment shader's two render-target lists (the IR generation's), the
  // per-sample facts of its inputs and the sample-rate exponent (0: none).
  uint32_t renderTargetCounts[2];
  pxc::RenderTargetWords renderTargets[2][pxc::kRenderTargetListSize];
  uint8_t forcePerSample;
  uint8_t perSampleOverride;
  uint32_t sampleRateExponent;
  // Written by the IR generation; zeroed by every compile.
  uint32_t nextOutputLocation;
  uint32_t computeLoopKinds;
  uint8_t positionFactFlag;
  uint8_t writesGlobalMemory;
  uint8_t packOutput;
};

namespace pxc {

// The state's log (null when there is no state or no running compile).
inline GLSLInfoLog *StateInfoLog(GLSLCompilerState *State) {
  return State ? State->infoLog : nullptr;
}
// The deprecation version of the state's compiler data (0 without one).
inline uint32_t StateDeprecationVersion(const GLSLCompilerState *State) {
  return State && State->owner ? State->owner->deprecationVersion : 0;
}
// The extensions the driver switched off (none without compiler data).
inline GLSLExtensionSet StateSwitchedOffExtensions(const GLSLCompilerState *State) {
  GLSLExtensionSet Set = {{0, 0}};
  if (State && State->owner) {
    Set.words[0] = State->owner->disabledExtensions[0];
    Set.words[1] = State->owner->disabledExtensions[1];
  }
  return Set;
}
// Counts an internal error in the state's log; returns 0.
int ReportInternalErrorZero(GLSLCompilerState *State);
// Counts a failed allocation in the state's log (CountOutOfMemory); returns 0.
int ReportOutOfMemoryZero(GLSLCompilerState *State);

// Debug output of the front end: goes to the driver's debug channel, never
// to the host's standard output.
void FrontEndDebugMessage(const char *Format, ...) __attribute__((format(printf, 1, 2)));

// The layout values a compile of the shader kind starts from: nothing
// declared, with the kind's defaults (geometry: 3 input vertices, one
// invocation; tessellation: 32 input and output vertices).
void ResetStageLayoutValues(GLSLStageLayoutValues *Layout, uint32_t ShaderKind);

// Removes the cached built-in table from the table list and destroys it.
uint32_t DestroyBuiltInSymbolTable(GLSLCompilerData *Data);

// Language versions.
// The zero-terminated list of supported desktop versions, highest first.
const uint32_t *SupportedLanguageVersions();
bool GetDefaultLanguageVersion(uint32_t LanguageApi, uint32_t *VersionOut);
bool IsLanguageVersionSupported(uint32_t LanguageApi, const uint32_t DesktopRange[2],
                                uint32_t Version);
// Clears enabled and used; for a version the API knows enables the
// always-on extension and returns true.
bool InitExtensionState(uint32_t LanguageApi, uint32_t Version, GLSLExtensionSet *Enabled,
                        GLSLExtensionSet *Used);

} // namespace pxc
