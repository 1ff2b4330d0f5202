//===- GLSLProgramRelease.h - Releasing a compiled GLSL program -*- C++ -*-===//
//
// A compiled program owns its log text, diagnostic texts, interface table,
// output slots, intermediate, the text taken from the state and its Polyvex
// program; the Polyvex program owns only its hardware program and borrows
// everything else from the translation, which every compile releases
// before it returns.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

struct GLSLCompilerState;
struct KLDPolyvexContext;

namespace pxc {

// Clears every reference the program borrows from the translation (nothing
// of it is freed). With ReleaseAll, also cleans up and frees the attached
// hardware program and frees the program record. Null is ignored.
void ReleasePolyvexProgram(KLDPolyvexContext *Context, GLSLPolyvexProgram *Program,
                           bool ReleaseAll);

// Frees the result's Polyvex program, interface table, state text, output
// slots and intermediate, clearing each pointer; the log text and the
// diagnostic entries stay. Harmless when called again. State may be null
// (no back-end context then).
void ReleaseCompiledProgramContents(GLSLCompilerState *State, GLSLCompiledProgram *Result);

} // namespace pxc
