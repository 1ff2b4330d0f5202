//===- GLSLMode.h - pxc's GLSL shader mode --------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

namespace pxc {
namespace tool {

// The stage (0 vertex ... 5 tessellation evaluation) of a shader file by its
// extension (.vert .frag .comp .geom .tesc .tese), or -1 for another file.
int glslStageOfPath(llvm::StringRef Path);

// pxc shader.<stage> [options]: compiles the shader (see GLSLMode.cpp) and
// returns the exit status.
int runGLSLMode(int Argc, char **Argv);

} // namespace tool
} // namespace pxc
