//===- GLSLInterfaceTable.h - Finishing a compiled program's table -*- C++ -*-===//
//
// What the interface table gets once its entries exist: the gl_Layer
// numbers, the output location ranges of the program, the counted output
// slots and the checks of fragment outputs.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

struct GLSLCompilerState;

namespace pxc {

struct GLSLModuleResult;
struct GLSLProgramInfo;

// The interface table of a translation whose resources are built
// (BuildProgramResources): one entry per resource record in resource
// order, with block and structure members flattened into member entries
// named as the application sees them, the blocks linked, and the table
// finished (FinishInterfaceTable). The output-location words (4 per
// output register) are zero for the assembly to fill. Null on failure,
// with an internal error counted; fragment-output errors go to the log
// and the table is still returned.
GLSLInterfaceTable *BuildInterfaceTable(GLSLCompilerState *State, GLSLModuleResult *Translation);

// Finishes Table for a shader of ShaderKind: registers the location ranges
// of the active outputs in Info (unless the driver's output remapping
// fixes them), counts the output slots when the request asks for it
// (vertex and tessellation evaluation), numbers gl_Layer and checks the
// fragment outputs (their errors go to the log, the table stays). False
// only when a range could not be registered (an internal error counted).
bool FinishInterfaceTable(GLSLCompilerState *State, GLSLProgramInfo *Info,
                          GLSLInterfaceTable *Table, uint32_t ShaderKind);

} // namespace pxc
