//===- CompiledShader.h - A compiled shader in the shader binary -*- C++ -*-===//
//
// One compiled shader as the binary stores it: the facts of the compiled
// program that binding it needs, the Polyvex program's binding words, the
// back end's hardware code framed by its length, and the interface table
// with its entries and blocks.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"

namespace pxc {
namespace qzmbs {

// Writes the record of Program; 0 or a status (3 for arrays that are
// missing and references that cannot be resolved).
uint32_t writeCompiledShaderInfo(const GLSLCompiledProgram *Program, QZMBSStream &Stream);

// Rebuilds a program from the record at the stream's position, from tracked
// blocks plus the untracked hardware program and default-value copy. On a
// failure *Out is null, the untracked parts are released and the tracked
// blocks are left for the caller's freeTracked.
uint32_t readCompiledShader(struct KLDPolyvexContext *Context, QZMBSStream &Stream,
                            GLSLCompiledProgram **Out);

// Releases the parts of a program that readCompiledShader made outside the
// tracking stack (the hardware program and the default-value copy), for a
// read that fails after the record was read.
void releaseUntrackedParts(struct KLDPolyvexContext *Context, GLSLCompiledProgram *Program,
                           QZMBSFreeCallback Release);

// Entries nest no deeper than this below the top level; GLSL types need
// far less.
constexpr unsigned MaxEntryNesting = 64;

} // namespace qzmbs
} // namespace pxc
