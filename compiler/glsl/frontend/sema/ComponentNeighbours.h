//===- ComponentNeighbours.h - Arrays beside variables at components -----===//
//
// A geometry shader's output array or matrix without a component of its
// own lies packed in consecutive words. When a variable (or a block
// member) at a component shares one of its locations, the two meet in
// that location's slot only if the array takes a location per element and
// column, as one declared at component 0 does; the fragment stage, the
// only one after it, reads every input location by location, so that
// layout is the one it expects.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <vector>

struct SymbolTable;

namespace pxc {

struct ParseContext;

// The geometry outputs of Table (global variables, not block members)
// that are arrays or matrices without a component of their own and share
// a location with an output at a component (as Context's declarations
// noted them), in table order.
std::vector<SymbolId> OutputsBesideComponents(const ParseContext *Context, SymbolTable *Table);

} // namespace pxc
