//===- GLSLRoadFuzzTarget.cpp - One fuzz input over the whole GLSL road ---===//
//
// The graphics driver's calls: GLSLInitCompiler, GLSLCompileToPolyvex with
// the back end's compile input, GLSLFreeCompiledPolyvexProgram. With the
// options bit, the request's options come from the input too; with the
// intermediate bit, an intermediate the compile returned is given back,
// one byte of it changed, as a supplied intermediate.
//
//===----------------------------------------------------------------------===//
#include "GLSLRoadFuzzTarget.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <string>
#include <vector>

namespace pxc {
namespace glslfuzz {

namespace {

// Turns one byte string into compile requests for the driver and traps when a result breaks the
// rules checked here. The flag byte steers the path: it decides whether option bytes are consumed
// before the source text, and whether a successful compile is followed by another from its own
// intermediate. Both compiles share one compiler context, one request and one installed set of
// hooks, so the options of the first also hold for the second. The hooks verify the module while
// the driver runs; the log is checked once a result is back.
constexpr uint8_t OptionsBit = 0x40;
constexpr uint8_t IntermediateBit = 0x80;
constexpr size_t OptionBytes = 8;

void verifyAtEveryPoint(GLSLObservePoint, llvm::Module &M, ShaderModuleFlags &,
                        ZYTTargetMachine &) {
  // verifyModule returns true for a broken module, after printing the reason to errs.
  if (llvm::verifyModule(M, &llvm::errs()))
    __builtin_trap();
}

// The request's options a driver may set, from eight input bytes.
void applyOptions(const uint8_t (&O)[OptionBytes], GLSLCompileRequest &Request,
                  GLSLShaderRequest &Shader) {
  Shader.countOutputSlots = O[0] & 1;
  Shader.widenSampler2DCodes = O[0] >> 1 & 1;
  Shader.keepOutputOrder = O[0] >> 2 & 1;
  Shader.fullPrecisionInterpolation = O[0] >> 3 & 1;
  Shader.sampleShadingEnable = O[0] >> 4 & 1;
  Shader.foldVertexOutputs = O[0] >> 5 & 1;
  Shader.forwardPrimitiveId = O[0] >> 6 & 1;
  Shader.stageOutputsToMemory = O[0] >> 7 & 1;
  Shader.outputSlotCount = O[1];
  Shader.sampleShadingValue = O[2];
  // The modulo keeps the value in 0 to 32, so a byte of 35 gives 2; the next line likewise keeps 0
  // to 8.
  Shader.passThroughControlPoints = O[3] % 33;
  Shader.passThroughValuesPerPoint = O[4] % 9;
  Shader.stageOptionFlags = O[5];
  // The masks drop every bit but the named flags.
  Request.compileFlags = O[6] & GLSL_COMPILE_NO_HARDWARE_CODE;
  Request.reportFlags = O[7] & (GLSL_REPORT_DIAGNOSTICS | GLSL_REPORT_PERFORMANCE_ESTIMATE);
}

// One compile; the result's log must explain a failure.
bool compile(GLSLCompilerData &Compiler, GLSLCompileRequest &Request,
             GLSLIntermediate **IntermediateOut) {
  GLSLCompiledProgram *Result = GLSLCompileToPolyvex(&Request);
  if (!Result)
    return false; // out of memory
  const bool Ok = Result->success != 0;
  if (!Ok && (!Result->infoLog || !*Result->infoLog))
    __builtin_trap();
  // The pointer is cleared in the result before that is freed, which leaves the caller as owner.
  // This happens for a failed compile too.
  if (IntermediateOut) {
    *IntermediateOut = Result->intermediate;
    Result->intermediate = nullptr;
  }
  GLSLFreeCompiledPolyvexProgram(&Compiler, Result);
  return Ok;
}

} // namespace

bool compileOneRoadInput(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return false;
  registerGLSLCodeGenerator();
  const uint8_t Flags = Data[0];
  size_t At = 1;
  // Options the input is too short to fill stay zero.
  uint8_t Options[OptionBytes] = {};
  if (Flags & OptionsBit)
    for (size_t I = 0; I != OptionBytes && At < Size; ++I)
      Options[I] = Data[At++];
  std::string Text(reinterpret_cast<const char *>(Data + At), Size - At);
  std::vector<std::string> Units;
  // Text without a NUL, even empty text, gives one unit, and a trailing NUL adds an empty one.
  // Whatever follows a fourth NUL is dropped.
  for (size_t Start = 0;;) {
    size_t Nul = Text.find('\0', Start);
    Units.push_back(Text.substr(Start, Nul == std::string::npos ? std::string::npos : Nul - Start));
    if (Nul == std::string::npos || Units.size() == 4)
      break;
    Start = Nul + 1;
  }
  std::vector<const char *> Texts;
  for (const std::string &U : Units)
    Texts.push_back(U.c_str());
  std::vector<const char *const *> Strings;
  std::vector<uint32_t> Counts;
  // T must be a reference: Strings keeps the addresses of the elements of Texts, which must not
  // grow afterwards.
  for (const char *&T : Texts) {
    Strings.push_back(&T);
    Counts.push_back(1);
  }

  GLSLCompilerData Compiler = {};
  Compiler.languageProfile = (Flags >> 3) & 1;
  if (!GLSLInitCompiler(&Compiler))
    return false;
  SetDefaultBuiltInLimits(Compiler.builtInLimits);
  SetDefaultDriverSettings(Compiler.driverWords);
  SetDriverDefaultPrecisions(Compiler);
  GLSLDriverHooks Hooks;
  Hooks.observe = verifyAtEveryPoint;
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);

  GLSLShaderRequest Shader = {};
  Shader.compilerData = &Compiler;
  Shader.unitCount = uint32_t(Units.size());
  Shader.stringCounts = Counts.data();
  Shader.strings = Strings.data();
  // Values 6 and 7 wrap to stages 0 and 1.
  Shader.shaderKind = (Flags & 7) % 6;
  Shader.wholeProgramChecks = 1;
  Shader.parseFlags = Flags & 0x20 ? 2 : 0;
  Shader.outputNamesRequested = 1;
  Shader.targetLimitWord = 50;
  PolyvexTessellationInfo Tessellation = {};
  PolyvexHwCompileInput Input = {};
  Input.tessellation = &Tessellation;
  PolyvexHwCompileInput *InputSlot = &Input;
  GLSLCompileRequest Request = {};
  Request.shader = &Shader;
  Request.backEndInput = &InputSlot;
  if (Flags & OptionsBit)
    applyOptions(Options, Request, Shader);

  GLSLIntermediate *Intermediate = nullptr;
  bool Ok = compile(Compiler, Request, &Intermediate);
  // The intermediate the compile made, given back with one byte changed.
  if (Ok && Intermediate && (Flags & IntermediateBit)) {
    auto *Bytes = static_cast<uint8_t *>(Intermediate->buffer);
    // The | 1 makes the mask odd, so the byte really changes. With Size 20 and a length of 16,
    // byte 4 is XORed with 21.
    if (Bytes && Intermediate->bufferLength)
      Bytes[Size % Intermediate->bufferLength] ^= uint8_t(Size | 1);
    // With no units, the supplied intermediate is the only input.
    Shader.unitCount = 0;
    Shader.intermediateSupplied = 1;
    Shader.intermediate = Intermediate;
    Ok = compile(Compiler, Request, nullptr);
  }
  // Freed only now because the second compile reads it.
  GLSLFreeIntermediate(&Intermediate);
  // Hooks is a local, so the previous pointer must be back before returning.
  setGLSLDriverHooks(Previous);
  GLSLShutDownCompiler(&Compiler);
  return Ok;
}

} // namespace glslfuzz
} // namespace pxc
