//===- SymbolPrescan.h - Symbols whose arithmetic must stay exact ---------===//
//
// Before translation a walk of the tree collects the variables (and
// functions) whose values take part in a computation that must stay exact:
// precise and invariant variables, then, until nothing changes, what is
// assigned to them, the arguments of calls made for them and the functions
// whose results involve them. The precision of these symbols keeps
// reassociation, infinities and contraction off.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallSet.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct ParseTreeNode;
struct SymbolTable;

using ScannedSymbolSet = llvm::SmallSet<uint32_t, 8>;

// One pass over Node; Function is the id of the enclosing definition (0 at
// the root) and Flag is set while the walk is in a marked context.
void scanNodeSymbols(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Node,
                     uint32_t Function, uint8_t &Flag);

// Passes over Root until one adds nothing.
void scanSymbolsUntilStable(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Root);

} // namespace pxc
