//===- Pipelines.h - The graphics and OpenCL pass pipelines ---------------===//
//
// Each builder assembles the pass list of one compile and runs nothing; a
// PipelineSetup runs it (PipelineSetup.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/PassManager.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace llvm {
class TargetOptions;
} // namespace llvm

namespace pxc {

class BuiltinPresenceRecords;
class GLSLContextSetup;
class ZYTTargetMachine;
struct PXUnwrittenKernel;

// May append passes; empty callables are never called.
using GraphicsPipelineExtension = std::function<void(llvm::ModulePassManager &)>;
using OpenCLPipelineExtension = std::function<void(llvm::ModulePassManager &, ZYTTargetMachine &)>;

// The graphics pipeline of the GLSL or Vulkan module M (its shader type
// decides a pass). With AddWriter the Polyvex writer runs last and writes
// into TM.outputProgram.
llvm::ModulePassManager buildGraphicsPipeline(ZYTTargetMachine &TM, const llvm::Module &M,
                                              PipelineFeatureFlags Features,
                                              const GraphicsPipelineExtension &ExtendPipeline,
                                              bool AddWriter);

// The OpenCL pipeline of a linked executable. The shape follows TM's
// compile and target options (disableOptimisations above all).
// ExtendPipeline is called while the pipeline is built. With AddWriter the
// Polyvex writer runs last and writes into TM.outputProgram; without it the
// pipeline stops before the writer's preparation (tests run the lowered
// module themselves).
llvm::ModulePassManager buildOpenCLPipeline(ZYTTargetMachine &TM,
                                            const OpenCLPipelineExtension &ExtendPipeline,
                                            bool CallerBuiltinFlag, bool AddWriter = true);

// Whether the OpenCL pipeline over M has "mediumPrecision" marks for the
// keeper to follow (PipelineSetupOptions::KeepMediumPrecision): only when M
// arrives with one. No pass before HalfSupportPass sets the mark (OpenCL's
// built-ins are written without relaxed precision), and after it only the
// program's own passes run, which keep the mark themselves.
bool openCLPipelineKeepsPrecisionMarks(const llvm::Module &M);

// Whether the graphics pipeline over M, built without an extension, has
// "mediumPrecision" marks for the keeper to follow: only when M arrives with
// one or calls a relaxed-precision built-in (an "l:" name), whose body the
// built-in writer writes with marks. Otherwise only HalfSupportPass and
// ForceMediumPrecisionPass set the mark, and after them only the program's
// own passes run, which keep the mark themselves.
bool graphicsPipelineKeepsPrecisionMarks(const llvm::Module &M);

// The pass-request word of the GLSL road: what the context set-up asks
// the last pipeline to run before the writer.
using GLSLPassRequests = uint32_t;
namespace GLSLPassRequest {
enum : GLSLPassRequests {
  AlwaysInline = 0x1,
  RemoveDeadFunctions = 0x2,
  ScalarReplacement = 0x4,
  SimplifyInstructions = 0x8,
  UnifyExits = 0x10,
  BreakConstantExpressions = 0x20,
  DeadCode = 0x40,
};
} // namespace GLSLPassRequest

// The GLSL road's last pipeline, after its context set-up
// (buildGLSLContextSetupPipeline): the clean-up the requests ask for,
// sampler-index propagation when asked, then always the static offsets, the
// writer (into TM.outputProgram) and the global information.
struct GLSLFinishingOptions {
  GLSLPassRequests requests = 0;
  bool propagateSamplerIndices = false;
  // What GlobalInfoUpdatePass marks (null: nothing).
  BuiltinPresenceRecords *builtinRecords = nullptr;
  // Receives the writer's kernels left without a record (null: dropped).
  std::vector<PXUnwrittenKernel> *unwrittenKernels = nullptr;
  // Sees the module just before the writer reads it (tests; may be empty).
  std::function<void(llvm::Module &)> beforeWriter;
};
// The context set-up alone; Setup (null: none) runs the road's stage
// adaptation and must outlive the pipeline.
llvm::ModulePassManager buildGLSLContextSetupPipeline(GLSLContextSetup *Setup = nullptr);
llvm::ModulePassManager buildGLSLFinishingPipeline(ZYTTargetMachine &TM,
                                                   const GLSLFinishingOptions &Options);

// LLVM fast-math bits handed to BuiltinsWriterPass by each pipeline.
uint32_t graphicsBuiltinsFastMathFlags(const llvm::TargetOptions &Options,
                                       PipelineFeatureFlags Features);
uint32_t openCLBuiltinsFastMathFlags(const llvm::TargetOptions &Options);

// Whether the module's "glsl.shader_type" names a fragment shader.
bool isFragmentShaderModule(const llvm::Module &M);

// Sets the process-wide LLVM options every pipeline relies on, once per
// process (every PipelineSetup calls it; later calls do nothing). Options that the
// host already set on its command line keep the host's value.
void initPipelineOptions();

} // namespace pxc
