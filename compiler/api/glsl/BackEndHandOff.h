//===- BackEndHandOff.h - Handing a GLSL program to the back end -*- C++ -*-===//
//
// Fills the back end's compile input from the assembled program, its
// interface table and output slots, compiles it to hardware code and
// renumbers the tables from the result (CompilePolyvexProgramToHw).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/RenderTargetSetups.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

// Words of GLSLCompilerData::driverWords that the hand-off reads (and one it
// writes), after the IR generation's.
enum {
  GLSL_DRIVER_SPILL_REGISTERS = GLSL_DRIVER_CODEGEN_SETTING_END, // 0: none
  GLSL_DRIVER_RANGE_WORD,   // bit 1: constant buffers are loaded by ranges
  GLSL_DRIVER_RANGE_LIMIT,  // the most ranges the back end takes
  GLSL_DRIVER_CORE_VARIANT, // the shader core's variant; 0 the first
  GLSL_DRIVER_PATCH_WORDS,  // written: words of a tessellation-control input patch
  GLSL_DRIVER_HANDOFF_END
};
static_assert(GLSL_DRIVER_HANDOFF_END <= GLSL_DRIVER_WORD_COUNT, "driver words");

struct TexCoordInput;

// What the hand-off reads besides the program, its tables and the request.
struct HandOffFacts {
  KLDPolyvexContext *backEnd = nullptr;
  uint32_t shaderKind = 0; // GLSLShaderRequest::shaderKind
  uint8_t countOutputSlots = 0;
  uint32_t outputSlotCount = 0;
  const uint32_t *remappedOutputMask = nullptr; // 8 words, from the output remapping
  const VupRedirectInfo *vertexPrologue = nullptr;
  const void *fragmentEpilogue = nullptr;
  RenderTargetList renderTargets[2];
  uint8_t halfRegisters = 0;
  uint8_t forcePerSample = 0;
  uint8_t perSampleOverride = 0;
  uint32_t sampleRateExponent = 0; // 0: none
  uint32_t passThroughPoints = 0;  // tessellation control
  uint32_t passThroughVec4s = 0;
  // Vertex: the texture coordinates the next stage reads (restrictTexCoords
  // when the driver asks for the restriction).
  bool restrictTexCoords = false;
  const TexCoordInput *texCoords = nullptr;
  uint32_t texCoordCount = 0;
  const GLSLInterfaceTable *nextStage = nullptr;
  uint32_t *driverWords = nullptr; // GLSLCompilerData::driverWords, or null
  ProgramConstantImage constants;  // the code's constant bank
  GLSLDumpCallback print = nullptr;
  void *printUser = nullptr;
};

// The facts a compile's state and request give.
HandOffFacts handOffFactsOf(GLSLCompilerState *State, const GLSLShaderRequest *Request);

// The hand-off itself; CompilePolyvexProgramToHw is this with
// handOffFactsOf. False on failure: an internal error is counted in the
// state's log and no hardware program is attached; every render-target
// setup and allocation made is released on every way out.
bool handOffToBackEnd(GLSLCompilerState *State, const HandOffFacts &Facts,
                      PolyvexHwCompileInput &Input, GLSLCompiledProgram &Result);

// The register code of an interpolated input register (also used for the
// output slots): 65 flat, 17 otherwise; on a later core (CoreVariant != 0,
// no per-sample override) a register interpolated in mode 1 or 2 takes 18,
// or 65 (sampled) and 66 when flat.
uint32_t inputRegisterCode(uint32_t CoreVariant, bool PerSampleOverride, uint32_t Interpolation,
                           bool Flat, bool Sampled);

} // namespace pxc
