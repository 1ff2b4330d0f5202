//===- APIKind.h - Client API of a module and per-API queries -------------===//
//
// Every module comes from one of three roads, told by named metadata:
// OpenCL ("opencl.ocl.version"), GLSL ("glsl.shader_type") or Vulkan SPIR-V
// ("SPV.API.talq"). Queries that differ per road take the kind first and
// answer in OpenCL's way for kind 1 and in the shared GLSL way for kinds 2
// and 3; for a module of kind 0 (no road's metadata) they give the "no"
// answer.
//
// Module metadata may come back from a cached intermediate, so every reader
// checks its shape; malformed metadata counts as absent.
//
// Known elsewhere under other names: isOpenCLObjectPointer is
// isOpaqueCLTypePointer (APIResourceQueries.h); getShaderStageName(module)
// is getModuleShaderStage; collectKernels, collectEntryPoints and
// collectEnqueuedKernels are APIInfo's entryPoints and enqueuedKernels.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
class Module;
class Value;
} // namespace llvm

namespace pxc {

enum APIKind : unsigned {
  API_None = 0,
  API_OpenCL = 1,
  API_GLSL = 2,
  API_Vulkan = 3,
};

enum ShaderStage : unsigned {
  Stage_None = 0,
  Stage_Vertex = 1,
  Stage_Fragment = 2,
  Stage_GLCompute = 3,
  Stage_Geometry = 4,
  Stage_TessellationControl = 5,
  Stage_TessellationEvaluation = 6,
  Stage_RayGeneration = 7,
  Stage_Intersection = 8,
  Stage_AnyHit = 9,
  Stage_ClosestHit = 10,
  Stage_Miss = 11,
  Stage_Callable = 12,
};

// Named metadata written by the front ends.
namespace md {
constexpr llvm::StringLiteral OpenCLVersion("opencl.ocl.version");
constexpr llvm::StringLiteral GLSLShaderType("glsl.shader_type");
constexpr llvm::StringLiteral VulkanAPI("SPV.API.talq");
constexpr llvm::StringLiteral SpvEntryPoints("SPV.EntryPoints");
constexpr llvm::StringLiteral ExecutionModel("ExeModel");
constexpr llvm::StringLiteral GLSLWorkGroupSize("GLSL.API.work_group_size");
constexpr llvm::StringLiteral ReqdWorkGroupSize("reqd_work_group_size");
constexpr llvm::StringLiteral EnqueuedKernels("opencl.enqueued_kernels");
constexpr llvm::StringLiteral KernelArgType("kernel_arg_type");
} // namespace md

constexpr llvm::StringLiteral GLSLMainName("glsl_main");

// "SPV.API.talq" wins over "glsl.shader_type", which wins over
// "opencl.ocl.version"; only presence counts.
APIKind getAPIKind(const llvm::Module &M);
llvm::StringRef apiKindToName(APIKind Kind);

// Whole names for the classic stages, prefixes for the ray-tracing ones
// ("RayGenerationNV" is 7).
ShaderStage shaderStageFromName(llvm::StringRef Name);
llvm::StringRef shaderStageToName(ShaderStage Stage);
// The execution model of the first "SPV.EntryPoints" entry, else the stage
// named by "glsl.shader_type".
ShaderStage getModuleShaderStage(const llvm::Module &M);

// OpenCL: F has the SPIR kernel calling convention. GLSL/Vulkan: F is listed
// in "SPV.EntryPoints", or without that metadata is named "glsl_main".
bool isEntryFunction(APIKind Kind, const llvm::Function *F);

// OpenCL: F's "reqd_work_group_size" (three integer constants, truncated to
// 32 bits). GLSL/Vulkan: the module's "GLSL.API.work_group_size" (three
// decimal strings; one that does not parse gives 0). Without (well-formed)
// metadata: false and 0, 0, 0.
bool getRequiredWorkGroupSize(APIKind Kind, const llvm::Function *F, unsigned &X, unsigned &Y,
                              unsigned &Z);

// OpenCL only (false for the other kinds): F is listed in
// "opencl.enqueued_kernels".
bool isEnqueuedKernel(APIKind Kind, const llvm::Function *F);

} // namespace pxc
