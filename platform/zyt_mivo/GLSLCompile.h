//===- GLSLCompile.h - Stand-in back end: the GLSL compile form -*- C++ -*-===//
#pragma once

#include "kld_polyvex.h"

namespace zyt_standin {

// KLDPolyvexCompileToHw for a GLSL compile input (kld_polyvex.h says what it
// fills). Fails is the stand-in's failure switch.
int compileGLSL(KLDPolyvexContext *Context, const PolyvexInst *Insts,
                const PolyvexOutputDescription *Outputs, const PolyvexHwCompileInput &Input,
                PolyvexHwProgram &Program, bool Fails);

} // namespace zyt_standin
