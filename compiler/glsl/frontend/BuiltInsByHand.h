//===- BuiltInsByHand.h - A small fixed set of built-ins ------------------===//
//
// Until the full built-in declarations exist, each stage declares a few of
// the built-in variables and functions that realistic shaders use, shaped
// as the full declarations make them (BuiltInsByHand.def), and the
// constructors of the scalar, vector and matrix types.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct GLSLCompilerData;
struct GLSLCompilerState;

namespace pxc {

struct SymbolTable;

// Declares the set of the stage into Table; sets the state's position and
// work-group-size ids. False (an internal error counted) when a symbol
// cannot be added.
bool DeclareBuiltInsByHand(GLSLCompilerState *State, SymbolTable *Table, uint32_t Stage,
                           const GLSLCompilerData *Data);

} // namespace pxc
