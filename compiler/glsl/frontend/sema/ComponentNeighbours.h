//===- ComponentNeighbours.h - Arrays beside variables at components -----===//
//
// A varying array or matrix at component 0 (declared so or without a
// component) lies packed in consecutive words, as every stage lays it.
// When a variable (or a block member) at another component shares one of
// its locations, the two meet in that location's slot only if the array
// takes a location per element and column: the fragment stage reads every
// input location by location, and an arrayed stage that declares the same
// neighbours lays the array alike.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <vector>

struct SymbolTable;

namespace pxc {

struct ParseContext;

// The inputs and outputs of Table (global variables, not block members)
// that are arrays or matrices at component 0 and share a location with
// another input or output at a component (as Context's declarations noted
// them), in table order.
std::vector<SymbolId> VaryingsBesideComponents(const ParseContext *Context, SymbolTable *Table);

// Refuses, as a layout the compiler does not support, each of those
// arrays and matrices declared without a component that a stage after
// this one may read alone: that
// stage lays an array without the neighbour packed, so it would read the
// later elements from words never written. Only the fragment stage,
// which reads every input location by location, follows a fragment input
// or a geometry output. False when one was refused.
bool RefuseVaryingsBesideComponentsReadAlone(ParseContext *Context, SymbolTable *Table);

} // namespace pxc
