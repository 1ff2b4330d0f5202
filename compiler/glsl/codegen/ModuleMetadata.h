//===- ModuleMetadata.h - Module facts for the later passes and the writer ===//
//
// Named module metadata that a finished GLSL module carries: tuples of
// metadata strings (numbers in decimal) or the bare presence of a node.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

// "Vertex", "Fragment", "GLCompute", "Geometry", "TessellationControl",
// "TessellationEvaluation"; "Unknown" for another type.
const char *shaderStageName(uint32_t ShaderType);

// "glsl.shader_type" !{stage name}.
void writeShaderTypeMetadata(llvm::Module &M, uint32_t ShaderType);
// "glsl.language" !{"GLSL"} for row 0, !{"GLSL_ES"} for row 1, nothing for
// any other feature-table row.
void writeLanguageMetadata(llvm::Module &M, uint32_t LanguageProfile);
// "GLSL.API.work_group_size" !{x, y, z}, unsigned decimal strings.
void writeWorkGroupSizeMetadata(llvm::Module &M, const uint32_t Size[3]);
// "glsl.TextureOffsets" !{i32 First, i32 Second}.
void writeTextureOffsetsMetadata(llvm::Module &M, uint32_t First, uint32_t Second);
// The empty "ModRef.NoAddressSpaceCast" and "ModRef.NoFunctionRetruningPtr"
// that let the alias analysis trust address spaces and returned pointers.
void writeModRefMetadata(llvm::Module &M);

} // namespace pxc
