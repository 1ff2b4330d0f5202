//===- GLSLRoadFuzzTarget.cpp - One fuzz input over the whole GLSL road ---===//
#include "GLSLRoadFuzzTarget.h"

#include "GLSLCompileFuzzTarget.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

namespace pxc {
namespace glslfuzz {

namespace {

constexpr uint8_t CompileOnlyBit = 0x10;

void verifyAtEveryPoint(GLSLObservePoint, llvm::Module &M, ShaderModuleFlags &,
                        ZYTTargetMachine &) {
  if (llvm::verifyModule(M, &llvm::errs()))
    __builtin_trap();
}

} // namespace

bool compileOneRoadInput(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return false;
  registerGLSLCodeGenerator();
  std::string Input(reinterpret_cast<const char *>(Data), Size);
  Input[0] = char(uint8_t(Input[0]) & ~CompileOnlyBit);
  GLSLDriverHooks Hooks;
  Hooks.observe = verifyAtEveryPoint;
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);
  bool Ok = compileOneInput(reinterpret_cast<const uint8_t *>(Input.data()), Input.size());
  setGLSLDriverHooks(Previous);
  return Ok;
}

} // namespace glslfuzz
} // namespace pxc
