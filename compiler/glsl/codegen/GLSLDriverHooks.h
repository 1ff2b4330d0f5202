//===- GLSLDriverHooks.h - Test switches of the GLSL module driver --------===//
//
// What tests and pxc hook into compileGLSLProgramToModule: an observer that
// receives the module at each stage boundary (after translation, after the
// first pipeline, after the context set-up, just before the writer), the
// pass instrumentation of every pass manager, and a switch that makes the
// target-machine factory fail. Nothing of the library's entry points sets
// them; a compile without hooks runs as the road does.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>

namespace llvm {
class Module;
class PassInstrumentationCallbacks;
} // namespace llvm

namespace pxc {

class ZYTTargetMachine;
struct ShaderModuleFlags;

enum class GLSLObservePoint {
  AfterTranslation,
  AfterFirstPipeline,
  AfterContextSetup,
  BeforeWriter,
};

struct GLSLDriverHooks {
  // Called at each point with the module, the driver's flags and the
  // machine, which the observer may change (tests add what other
  // subsystems will make).
  std::function<void(GLSLObservePoint, llvm::Module &, ShaderModuleFlags &, ZYTTargetMachine &)>
      observe;
  // Receives the callbacks of every pass manager the driver runs.
  llvm::PassInstrumentationCallbacks *instrumentation = nullptr;
  // Prints the passes run to LLVM's debug stream.
  bool logPasses = false;
  // The target-machine factory gives no machine.
  bool failMachineFactory = false;
};

// Installs Hooks (null: none) for the compiles that follow on this process
// and returns the previous ones. The hooks must outlive those compiles.
GLSLDriverHooks *setGLSLDriverHooks(GLSLDriverHooks *Hooks);

} // namespace pxc
