//===- ProgramInfoSetup.h - First contents of the program information -----===//
//
// The code generator's constructor fills the program information before it
// translates anything: the result record's facts, the component masks of
// every type specifier, the ids of gl_Layer and gl_ViewportIndex and the
// table of free atomic-counter bindings.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct GLSLModuleResult;
struct GLSLProgramInfo;
struct SymbolTable;

// The 32-bit register components a value of the type specifier occupies:
// N components of 1 (2 for double) bits each for scalars and vectors; per
// matrix column the mask of its rows, columns at 4-bit steps when a column
// fits 4 components, else at 8-bit steps; 0 for invalid and void; 1 for
// every opaque, struct and subroutine type.
uint32_t componentMaskOfType(uint32_t TypeSpecifier);

using ProgramInfoAllocator = void *(*)(size_t);

// Fills Info (zeroed by the caller) for the result record. False when the
// atomic-counter binding table cannot be allocated: Info is then released.
// A failed allocation of the entry array counts an internal error and
// leaves the array empty.
bool initProgramInfo(GLSLProgramInfo &Info, GLSLCompilerState *State, GLSLModuleResult &Result,
                     SymbolTable *Table, ProgramInfoAllocator Allocate);

} // namespace pxc
