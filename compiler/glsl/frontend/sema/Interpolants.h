//===- Interpolants.h - What the interpolation functions may read --------===//
//
// interpolateAtCentroid, interpolateAtSample and interpolateAtOffset read
// an input again at another place of the pixel, so their first argument
// must name an input the stage interpolates itself: a variable, an element
// of an array, a member of a block, but no component selection (GLSL 4.00
// to 4.30 and ES section 8.13, GL_ARB_gpu_shader5). The fragment position
// and the point coordinate are no such inputs here: the stage works them
// out from its position and its point. The two colours are: the stage
// interpolates the front and back colour inputs they are picked from.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLDiagnostics.h"

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// True when Argument cannot be interpolated again, Why then saying why
// (InterpolantSwizzled or InterpolantNotInput). Its storage is checked
// apart.
bool InterpolantFault(ParseContext *Context, ParseTreeNode *Argument, DiagId &Why);

} // namespace pxc
