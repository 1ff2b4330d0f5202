//===- GLSLCompileEntry.cpp - The graphics driver's compile entry ---------===//
//
// GLSLCompileToPolyvex: the request's options into the state, the front end
// and the IR generation, the Polyvex program with its tables, the back
// end, and the log. The result is returned also for a failed compile; the
// translation is released before the call returns, and the program then
// holds no reference into it.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/GLSLCompileLog.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/GLSLProgramRelease.h"

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"

#include "kld_polyvex.h"

#include <cstdlib>
#include <cstring>

using namespace pxc;

namespace {

// The flag bits the program builders leave in the state.
constexpr uint32_t kHardwareProgramFlagMask =
    0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x800000 | 0x1000000;
constexpr uint32_t kInputFlagsLackingCheck = 0x400 | 0x1000 | 0x2000;

enum ShaderKind : uint32_t {
  SK_Vertex = 0,
  SK_Fragment = 1,
  SK_Compute = 2,
  SK_Geometry = 3,
  SK_TessControl = 4,
  SK_TessEvaluation = 5,
};

template <typename To, typename From> void copyOption(To &Destination, From Source) {
  Destination = (To)Source;
}

// Step 2: the request's options and the per-compile results of the state.
void copyRequestOptions(GLSLCompilerState *State, GLSLCompilerData *Data,
                        const GLSLShaderRequest *Request) {
#define GLSL_COPY_OPTION(RequestField, StateField)                                                 \
  copyOption(State->StateField, Request->RequestField);
  GLSL_REQUEST_OPTIONS(GLSL_COPY_OPTION)
#undef GLSL_COPY_OPTION
  if (Request->driverSettings)
    memcpy(Data->driverWords, Request->driverSettings,
           GLSL_DRIVER_SETTING_COUNT * sizeof(uint32_t));
  memset(State->localSizeDeclared, 0, sizeof(State->localSizeDeclared));
  State->localSize[0] = uint32_t(Data->builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X]);
  State->localSize[1] = uint32_t(Data->builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y]);
  State->localSize[2] = uint32_t(Data->builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z]);
  State->hardwareProgramFlags = 0;
  State->computeFlagWord = 0;
  State->sharedMemoryUsed = 0;
  State->fragmentRegisterQuads = 0;
  State->renderTargetCounts[0] = State->renderTargetCounts[1] = 0;
  State->intermediateSupplied = Request->intermediateSupplied;
  if (State->intermediate && State->intermediate != Request->intermediate)
    GLSLFreeIntermediate(&State->intermediate);
  State->intermediate = Request->intermediateSupplied ? Request->intermediate : nullptr;
}

uint32_t geometryInputVertices(uint32_t Primitive) {
  switch (Primitive) {
  case LQ_Points:
    return 1;
  case LQ_Lines:
    return 2;
  case LQ_LinesAdjacency:
    return 4;
  case LQ_Triangles:
    return 3;
  case LQ_TrianglesAdjacency:
    return 6;
  default:
    return 0;
  }
}

uint32_t geometryOutputPrimitive(uint32_t Primitive) {
  switch (Primitive) {
  case LQ_Points:
    return 1;
  case LQ_LineStrip:
    return 2;
  case LQ_TriangleStrip:
    return 3;
  default:
    return 0;
  }
}

// The facts of the shader kind that the driver reads before the hardware
// compile.
void fillKindFacts(const GLSLCompilerState *State, const GLSLCompilerData *Data,
                   const GLSLShaderRequest *Request, GLSLCompiledProgram *Result) {
  const GLSLStageLayoutValues &Layout = Data->layout;
  const GLSLPolyvexProgram *Program = Result->polyvexProgram;
  Result->sharedMemoryWord = -1;
  switch (Request->shaderKind) {
  case SK_Vertex:
    Result->viewCount = Layout.viewCount < 0 ? 1 : uint32_t(Layout.viewCount);
    break;
  case SK_Fragment:
    Result->fragmentRegisterQuads = State->fragmentRegisterQuads;
    Result->depthLayout = State->conservativeDepthMode;
    Result->readsFramebuffer = Program->readsFramebuffer;
    break;
  case SK_Compute:
    for (unsigned D = 0; D < 3; ++D) {
      Result->workGroupSize[D] = State->localSize[D];
      Result->workGroupSizeDeclared |= State->localSizeDeclared[D];
    }
    Result->sharedMemoryUsed = State->sharedMemoryUsed;
    if (State->sharedMemoryUsed)
      Result->sharedMemoryWord = int32_t(Program->sharedMemoryWord);
    break;
  case SK_TessControl: {
    uint32_t PatchConstants = Program->tessPatchConstantRegisters;
    Result->tessPatchConstantWords = 4 * (PatchConstants > 2 ? PatchConstants : 2);
    Result->tessPerVertexOutputWords = 4 * Program->tessPerVertexOutputRegisters;
    Result->tessOutputVertices = Layout.tessControlVertices;
    break;
  }
  case SK_TessEvaluation:
    Result->tessPrimitiveMode = Layout.tessEvalPrimitiveMode;
    Result->tessSpacing = Layout.tessEvalSpacing ? Layout.tessEvalSpacing : LQ_EqualSpacing;
    Result->tessVertexOrder = Layout.tessEvalVertexOrder ? Layout.tessEvalVertexOrder : LQ_Ccw;
    Result->tessPointMode = Layout.tessEvalPointMode;
    break;
  default:
    break;
  }
  if ((Request->shaderKind == SK_Vertex || Request->shaderKind == SK_TessEvaluation) &&
      State->countOutputSlots && State->outputSlotCount)
    Result->lastOutputSlot = State->outputSlotCount - 1;
}

uint32_t firstWord(const void *Record) {
  uint32_t Word = 0;
  if (Record)
    memcpy(&Word, Record, sizeof(Word));
  return Word;
}

// The program flags that depend on the hardware compile.
void addHardwareProgramFlags(const GLSLCompilerState *State, const GLSLShaderRequest *Request,
                             const PolyvexHwCompileInput *Input, GLSLCompiledProgram *Result) {
  uint32_t Flags = Result->programFlags | (State->hardwareProgramFlags & kHardwareProgramFlagMask);
  if ((State->hardwareProgramFlags & kInputFlagsLackingCheck) && !(firstWord(Input) & 0x20))
    Flags |= 0x8000;
  if (Request->shaderKind == SK_Compute) {
    if (State->computeFlagWord & 1)
      Flags |= 0x40000;
    if (State->computeFlagWord & 2)
      Flags |= 0x80000;
  }
  if (!(firstWord(Result->polyvexProgram->hwProgram) & 1))
    Flags &= ~0x8u;
  Result->programFlags = Flags;
}

void dump(const GLSLCompilerData *Data, const char *Text) {
  if (Data->dumpCallback)
    Data->dumpCallback(Data->dumpUserData, "%s", Text);
}

bool logHoldsErrors(const GLSLInfoLog &Log) { return Log.errors || Log.internalErrors; }

// Steps 11 to 14: the program, its tables and the back end. False when the
// compile failed (the result's contents are then released).
bool buildProgram(GLSLCompilerState *State, GLSLCompilerData *Data,
                  const GLSLCompileRequest *Request, GLSLModuleResult *Translation,
                  GLSLInfoLog &Log, GLSLCompiledProgram *Result) {
  GLSLShaderRequest *Shader = Request->shader;
  Result->request = *Request;
  Result->outputSlotCount = 0;
  Result->outputSlots = nullptr;
  bool HardwareCode = !(Result->programFlags & GLSL_COMPILE_NO_HARDWARE_CODE);
  if (HardwareCode && (!Request->backEndInput || !*Request->backEndInput)) {
    CountInternalError(&Log);
    ReleaseCompiledProgramContents(State, Result);
    return false;
  }
  if (Shader->shaderKind == SK_Geometry) {
    const GLSLStageLayoutValues &Layout = Data->layout;
    Result->geometryInputVertices = geometryInputVertices(Layout.geometryInputPrimitive);
    Result->geometryOutputPrimitive = geometryOutputPrimitive(Layout.geometryOutputPrimitive);
    Result->geometryMaxVertices = uint32_t(Layout.geometryMaxVertices);
    Result->geometryInvocations = Layout.geometryInvocations;
  }
  Result->polyvexProgram = AssemblePolyvexProgram(State, Translation, &Result->interfaceTable,
                                                  &Result->outputSlots, &Result->outputSlotCount);
  if (!Result->polyvexProgram || !Result->interfaceTable) {
    CountInternalError(&Log);
    ReleaseCompiledProgramContents(State, Result);
    return false;
  }
  Result->specialSymbols = Result->polyvexProgram->specialSymbols;
  if (logHoldsErrors(Log)) {
    ReleaseCompiledProgramContents(State, Result);
    return false;
  }
  if (Translation && Translation->translation)
    Result->translationWord = Translation->languageWord;
  Result->separateShaderObjects = CheckAndMarkExtension(
      EXT_EXT_separate_shader_objects, State->enabledExtensions, State->usedExtensions);
  Result->pixelLocalStorage2 = CheckAndMarkExtension(
      EXT_EXT_shader_pixel_local_storage2, State->enabledExtensions, State->usedExtensions);
  Result->fragmentShadingRate = CheckAndMarkExtension(
      EXT_EXT_fragment_shading_rate, State->enabledExtensions, State->usedExtensions);
  if (!HardwareCode) {
    ReleasePolyvexProgram(State->backEndContext, Result->polyvexProgram, false);
    return true;
  }
  fillKindFacts(State, Data, Shader, Result);
  dump(Data, "[Dump ZYT Code]\n");
  PolyvexHwCompileInput *Input = *Request->backEndInput;
  if (!CompilePolyvexProgramToHw(State, Shader, AssembledConstantImage(Translation), Input,
                                 Result)) {
    // The hand-off counted why; the program no longer borrows from the
    // translation that step 17 releases.
    ReleaseCompiledProgramContents(State, Result);
    return false;
  }
  addHardwareProgramFlags(State, Shader, Input, Result);
  dump(Data, "[DumpEnd]\n");
  ReleasePolyvexProgram(State->backEndContext, Result->polyvexProgram, false);
  return true;
}

// Step 15: the input-name list the front end built for this call.
void freeOutputNames(GLSLShaderRequest *Shader) {
  for (uint32_t I = 0; I < Shader->outputNameCount && Shader->outputNames; ++I)
    free(Shader->outputNames[I].name);
  free(Shader->outputNames);
  Shader->outputNames = nullptr;
  Shader->outputNameCount = 0;
}

// The answer to a request that cannot start a compile (no shader, no
// compiler data, or data never initialised): a failed result whose log
// says why. Null when even that cannot be allocated.
GLSLCompiledProgram *refuseIncompleteRequest(const GLSLCompileRequest *Request) {
  const GLSLShaderRequest *Shader = Request->shader;
  auto *Result = static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
  if (!Result)
    return nullptr;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  if (!Shader)
    InfoLogAddDiag(&Log, DiagId::RequestWithout, "shader request");
  else if (!Shader->compilerData)
    InfoLogAddDiag(&Log, DiagId::RequestWithout, "compiler data");
  else
    InfoLogAddDiag(&Log, DiagId::CompilerDataUninitialised);
  Result->shaderKind = Shader ? Shader->shaderKind : 0;
  Result->programFlags = Request->compileFlags;
  BuildCompileLogText(&Log, false, Result);
  if (Request->reportFlags & GLSL_REPORT_DIAGNOSTICS)
    AppendDiagnosticEntries(&Log, Result);
  InfoLogFree(&Log);
  return Result;
}

// The language API of the compiler data is the driver's choice for its
// context. A unit's #version line switches it for the compile that reads
// the line (the front end and the code generation ask the data), and the
// compile puts the driver's choice back as it returns: a GLSL ES shader
// must not make the next desktop compile of the context an ES one.
class DriverLanguageAPI {
public:
  explicit DriverLanguageAPI(GLSLCompilerData &Data) : Data(Data), Chosen(Data.languageProfile) {}
  ~DriverLanguageAPI() { Data.languageProfile = Chosen; }
  DriverLanguageAPI(const DriverLanguageAPI &) = delete;
  DriverLanguageAPI &operator=(const DriverLanguageAPI &) = delete;

private:
  GLSLCompilerData &Data;
  const uint32_t Chosen;
};

} // namespace

extern "C" GLSLCompiledProgram *GLSLCompileToPolyvex(GLSLCompileRequest *Request) {
  if (!Request)
    return nullptr;
  GLSLShaderRequest *Shader = Request->shader;
  GLSLCompilerData *Data = Shader ? Shader->compilerData : nullptr;
  GLSLCompilerState *State = Data ? Data->state : nullptr;
  if (!State || !Data->initialised)
    return refuseIncompleteRequest(Request);
  DriverLanguageAPI KeepDriversAPI(*Data);

  // 1.
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  State->infoLog = &Log;
  free(State->moduleText);
  State->moduleText = nullptr;
  State->entryName = "main";
  // 2, 3.
  copyRequestOptions(State, Data, Shader);
  ResetStageLayoutValues(&Data->layout, Shader->shaderKind);
  // 4.
  auto *Result = static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
  if (!Result) {
    CountOutOfMemory(&Log);
    InfoLogFree(&Log);
    State->infoLog = nullptr;
    return nullptr;
  }
  // 5, 6.
  Result->shaderKind = Shader->shaderKind;
  Result->programFlags = Request->compileFlags;
  GLSLModuleResult *Translation = nullptr;
  // Every step after the front end reads the kind: an unknown one would be
  // compiled as some other stage.
  bool KnownKind = Shader->shaderKind <= SK_TessEvaluation;
  if (!KnownKind)
    InfoLogAddDiag(&Log, DiagId::UnknownShaderKind, Shader->shaderKind);
  bool Success = KnownKind && GLSLCompileSource(Shader, &Translation, &Result->programFlags, &Log,
                                                Shader->debugInformation);
  // 7, 8.
  if (!Shader->intermediateSupplied)
    Result->intermediate = State->intermediate;
  else if (State->intermediate != Shader->intermediate)
    GLSLFreeIntermediate(&State->intermediate); // made from the sources; not returned
  State->intermediate = nullptr;
  Result->stateText = State->moduleText;
  State->moduleText = nullptr;
  // 9 to 14.
  bool CheckOnly = Shader->compileOnly != 0;
  if (Success && !CheckOnly)
    Success = buildProgram(State, Data, Request, Translation, Log, Result);
  // 15. The front end filled the request's own list (offsets 80 and 88).
  if (!CheckOnly && Shader->outputNamesRequested)
    freeOutputNames(Shader);
  // 16.
  if (logHoldsErrors(Log))
    Success = false;
  else if (Success && !CheckOnly && (Request->reportFlags & GLSL_REPORT_PERFORMANCE_ESTIMATE))
    AddPerformanceEstimate(&Log, Result);
  // 17.
  FreeGLSLModuleResult(Translation);
  if (State->builtInTableChanged)
    DestroyBuiltInSymbolTable(Data);
  // A failure made only of internal errors says so in the log.
  if (!Success && !Log.errors && Log.internalErrors)
    InfoLogAddDiag(&Log, DiagId::FailedWithInternalErrors, Log.internalErrors,
                   Log.internalErrors == 1 ? "" : "s");
  // 18 to 20.
  BuildCompileLogText(&Log, Success, Result);
  if (Request->reportFlags & GLSL_REPORT_DIAGNOSTICS)
    AppendDiagnosticEntries(&Log, Result);
  InfoLogFree(&Log);
  State->infoLog = nullptr;
  Result->success = Success;
  return Result;
}
