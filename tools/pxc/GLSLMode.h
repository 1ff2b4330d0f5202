//===- GLSLMode.h - pxc's GLSL shader mode --------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {
namespace tool {

// The stage (0 vertex ... 5 tessellation evaluation) of a shader file by its
// extension (.vert .frag .comp .geom .tesc .tese), or -1 for another file.
int glslStageOfPath(llvm::StringRef Path);

// The name of a shader kind (0 vertex ... 5 tessellation evaluation).
const char *glslStageName(uint32_t Kind);

// Whether the command line is the GLSL mode's: a shader file, or a shader
// binary to read back.
bool wantsGLSLMode(int Argc, char **Argv);

// pxc shader.<stage> [options]: compiles the shader (see GLSLMode.cpp) and
// returns the exit status.
int runGLSLMode(int Argc, char **Argv);

} // namespace tool
} // namespace pxc
