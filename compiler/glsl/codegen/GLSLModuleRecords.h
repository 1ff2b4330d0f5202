//===- GLSLModuleRecords.h - Records of the GLSL module driver ------------===//
//
// What compileGLSLProgramToModule hands back and shares with the code
// generator and the passes of one compile:
//   - GLSLModuleResult, returned to the front end and on to the compile
//     entry points, which own it; it owns the GLSLTranslationResult and the
//     program's symbol table;
//   - GLSLTranslationResult, the program information, the translated symbol
//     records and the written Polyvex program;
//   - ShaderModuleFlags, the facts found while the module is built, shared
//     by pointer with the code generator and every pass of the driver.
// The module, its context and the target machine never outlive the call.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLProgramInfo.h"

#include "compute_program.h"
#include "glsl_compiler.h"

#include <cstdint>
#include <memory>

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;
struct GLSLTranslationResult;

struct GLSLModuleResult {
  uint32_t shaderType;
  SymbolTable *symbolTable;           // owned: destroyed with the result
  uint32_t languageWord;              // the compiler data's deprecation version
  GLSLTranslationResult *translation; // owned
  // Work-group barriers translated in a compute shader.
  uint32_t barrierCount;
  GLSLStageLayoutValues stageWords; // the stage's layout values
};

struct GLSLTranslationResult {
  explicit GLSLTranslationResult(GLSLCompilerState *State);
  // Releases programInfo, the symbol records and the written program.
  virtual ~GLSLTranslationResult();
  GLSLTranslationResult(const GLSLTranslationResult &) = delete;
  GLSLTranslationResult &operator=(const GLSLTranslationResult &) = delete;

  GLSLCompilerState *state; // not owned
  GLSLProgramInfo programInfo = {};
  // The translated symbol records (owned; made by the driver with the
  // state, the symbol table, &programInfo, the shader type and the stage's
  // built-in intrinsic table).
  std::unique_ptr<TranslatedSymbolInfo> symbolInfo;
  // What PXWriterPass writes; the kernel count is 0 before translation.
  ComputeProgram program = {};
  // What the compile entry assembles from the program for the back end
  // (its records and copied tables); the program record it hands on
  // borrows them, so they go with the translation.
  void *assembly = nullptr;
  void (*releaseAssembly)(void *) = nullptr;
};

// Bits of ShaderModuleFlags::factFlags that the driver sets or reads.
enum ShaderModuleFact : uint32_t {
  SMF_FragmentShader = 0x1,
  SMF_BufferAtomic = 0x8,
  SMF_BufferWritten = 0x80,
  SMF_SamplerIndexPropagation = 0x400,
};

struct ShaderModuleFlags {
  uint32_t reservedTemporaries = 0;       // raised by the context set-up
  uint32_t factFlags = 0;                 // ShaderModuleFact and the others' bits
  llvm::Function *mainFunction = nullptr; // "glsl_main"
  uint32_t pipelineFlags = 0;             // PipelineFeature bits for the first pipeline
};

// Releases a result: the translation deleted, the symbol table destroyed,
// the record freed. Null is ignored.
void releaseGLSLModuleResult(GLSLModuleResult *Result);

} // namespace pxc
