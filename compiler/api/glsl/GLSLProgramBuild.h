//===- GLSLProgramBuild.h - Program builders of the compile entry -*- C++ -*-===//
//
// What GLSLCompileToPolyvex calls between the front end and the log: the
// program resources and output slots, the assembly of the Polyvex program
// with its interface table, and the hand-off to the back end. Each counts
// an internal error in the state's log when it fails for a reason the log
// does not name already.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

struct GLSLCompilerState;
struct PolyvexHwCompileInput;

namespace pxc {

struct GLSLModuleResult;

// Classifies the translated program's interface symbols into its resource
// records and makes the output slots (malloc'd, ascending key order; null
// and 0 when there are none). False on failure, with nothing stored. The
// records stay in the translation's resource part (ProgramResources.h):
// BuildInterfaceTable makes the table from them and
// ExportResourcesToProgram lends their arrays to the Polyvex program.
bool BuildProgramResources(GLSLCompilerState *State, GLSLModuleResult *Translation,
                           GLSLOutputSlot **SlotsOut, uint32_t *SlotCountOut);

// Assembles the Polyvex program of the translation (the kernel record is
// freed) and builds its interface table and output slots. On success the
// three are stored through the out-parameters and owned by the caller; the
// program borrows from the translation until ReleasePolyvexProgram. Null
// on failure, with null stored for the table and the slots.
GLSLPolyvexProgram *AssemblePolyvexProgram(GLSLCompilerState *State, GLSLModuleResult *Translation,
                                           GLSLInterfaceTable **TableOut, GLSLOutputSlot **SlotsOut,
                                           uint32_t *SlotCountOut);

// The constant bank (bank 18) the assembled program's code reads: Count
// words, a multiple of 4, and a mask bit per word that holds data. Borrowed
// from the translation like the program's other blocks; empty (a count of
// 0 and no blocks) when the code reads none or the translation was not
// assembled, and never a count without both blocks.
struct ProgramConstantImage {
  uint32_t wordCount = 0;
  const uint32_t *mask = nullptr;
  const uint32_t *words = nullptr;
};
ProgramConstantImage AssembledConstantImage(const GLSLModuleResult *Translation);

// Fills the back end's compile input from the result's program, tables,
// constant image and the shader request, compiles to hardware code
// (attached to the program), and renumbers the tables and output slots
// from the hardware result. A null back-end context fails without calling
// the back end. False on failure (an internal error counted, no hardware
// program attached).
bool CompilePolyvexProgramToHw(GLSLCompilerState *State, const GLSLShaderRequest *Request,
                               const ProgramConstantImage &Constants, PolyvexHwCompileInput *Input,
                               GLSLCompiledProgram *Result);

} // namespace pxc
