//===- PositionPattern.h - Recognise the vertex position transform --------===//
//
// Whether a vertex shader writes gl_Position as a mat4 uniform times a
// vec4 built from an attribute and constants (PositionPattern.cpp).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// Called for each assignment (Target = Value) of a vertex shader: records
// in the target's record, and for gl_Position in the context, whether the
// value is a mat4 uniform times a vec4 made of an attribute and constants.
void RecordPositionPattern(GLSLCompilerState *State, ParseContext *Context, ParseTreeNode *Target,
                           ParseTreeNode *Value);

} // namespace pxc
