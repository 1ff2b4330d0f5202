//===- SymbolPrescan.cpp - Symbols whose arithmetic must stay exact -------===//

#include "glsl/codegen/SymbolPrescan.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

namespace pxc {

namespace {

// Precise, or invariant (gl_Position of an invariant vertex output).
bool isExactRecord(const FullySpecifiedType &R) {
  return R.type.precise == 1 || (R.type.auxiliaryQualifiers & AB_Invariant);
}

// The kind is tested before the record is used as a variable; an unknown id or another kind of
// record gives null.
const FullySpecifiedType *variableRecord(SymbolTable *Table, uint32_t Id) {
  const auto *R = static_cast<const FullySpecifiedType *>(SymTabGetData(Table, Id));
  return R && R->kind == SK_Variable ? R : nullptr;
}

// The function a call node calls: its result record names it.
const FunctionRecord *calledFunction(SymbolTable *Table, const ParseTreeNode *Call,
                                     uint32_t &IdOut) {
  IdOut = Call->symbolId;
  const void *Record = SymTabGetData(Table, Call->symbolId);
  if (!Record)
    return nullptr;
  uint32_t Kind = *static_cast<const uint32_t *>(Record);
  // A call node may carry the id of its result, not of the function. IdOut moves on to the
  // function's id, because that is what return statements put into the set.
  if (Kind == SK_CallResult || Kind == SK_SubroutineCallResult) {
    IdOut = static_cast<const TypedRecord *>(Record)->calledFunctionId;
    Record = SymTabGetData(Table, IdOut);
    // The all-ones kind stands for a missing record and fails the SK_Function test below.
    Kind = Record ? *static_cast<const uint32_t *>(Record) : ~0u;
  }
  return Kind == SK_Function ? static_cast<const FunctionRecord *>(Record) : nullptr;
}

// All children share one Flag, so a child that raises it also marks the siblings walked after it,
// but not those walked before it in this pass.
void scanChildren(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Node,
                  uint32_t Function, uint8_t &Flag) {
  for (uint32_t I = 0; I < Node->childCount; ++I)
    if (Node->children[I])
      scanNodeSymbols(Set, Table, Node->children[I], Function, Flag);
}

void scanCall(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Node,
              uint32_t Function, uint8_t &Flag) {
  uint32_t CalleeId = 0;
  const FunctionRecord *Callee = calledFunction(Table, Node, CalleeId);
  // Constructors: every argument is scanned in the caller's state.
  if (!Callee || Callee->functionKind == 2 || Callee->functionKind == 3) {
    // Each argument works on its own copy of Flag, so an exact argument marks neither its siblings
    // nor the caller's context.
    for (uint32_t I = 0; I < Node->childCount; ++I) {
      uint8_t Own = Flag;
      if (Node->children[I])
        scanNodeSymbols(Set, Table, Node->children[I], Function, Own);
    }
    return;
  }
  // A function in the set has an exact result: raising Flag marks the expression around the call
  // and, through the copies below, the arguments too.
  if (Set.count(CalleeId))
    Flag = 1;
  for (uint32_t I = 0; I < Node->childCount; ++I) {
    uint8_t Own = Flag;
    if (I < Callee->parameterCount && Callee->parameterTypes && Callee->parameterIds) {
      // The call writes to out and inout arguments, so an exact parameter makes the variable
      // passed for it exact as well.
      uint32_t Direction = Callee->parameterTypes[I].parameterQualifier;
      const FullySpecifiedType *Parameter = variableRecord(Table, Callee->parameterIds[I]);
      if ((Direction == GPQ_Out || Direction == GPQ_InOut) && Parameter &&
          isExactRecord(*Parameter))
        Own = 1;
    }
    if (Node->children[I])
      scanNodeSymbols(Set, Table, Node->children[I], Function, Own);
  }
}

} // namespace

void scanNodeSymbols(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Node,
                     uint32_t Function, uint8_t &Flag) {
  if (!Node)
    return;
  switch (Node->kind) {
  case PNK_Leaf: {
    uint32_t Id = Node->symbolId;
    // A symbol found by an earlier visit raises the flag again, which is how marks spread further
    // on later passes.
    if (Set.count(Id)) {
      Flag = 1;
      return;
    }
    const FullySpecifiedType *R = variableRecord(Table, Id);
    if (!R)
      return;
    if (Flag) {
      Set.insert(Id);
    } else if (isExactRecord(*R)) {
      Set.insert(Id);
      Flag = 1;
    }
    return;
  }
  case PNK_Call:
    scanCall(Set, Table, Node, Function, Flag);
    return;
  case PNK_Return:
    if (Node->childCount == 1 && Node->children[0]) {
      // The returned expression starts unmarked, so Own tells whether the expression itself
      // involves an exact symbol. If so, the enclosing function joins the set and scanCall sees it
      // at its calls.
      uint8_t Own = 0;
      scanNodeSymbols(Set, Table, Node->children[0], Function, Own);
      if (Own)
        Set.insert(Function);
      return;
    }
    break;
  case PNK_FunctionDefinition:
    // Each child starts with a clear flag and the definition's own id, so marks cross between
    // definitions only through the set.
    for (uint32_t I = 0; I < Node->childCount; ++I) {
      uint8_t Own = 0;
      if (Node->children[I])
        scanNodeSymbols(Set, Table, Node->children[I], Node->symbolId, Own);
    }
    return;
  default:
    break;
  }
  // Assignments scan their target first, so a marked target marks the
  // whole right side; everything else passes its context on.
  scanChildren(Set, Table, Node, Function, Flag);
}

void scanSymbolsUntilStable(ScannedSymbolSet &Set, SymbolTable *Table, const ParseTreeNode *Root) {
  size_t Before;
  // Marks can travel against statement order: for x = y; p = x; with p precise, the first pass
  // adds p and x, the second y, and the third nothing. The set only grows, so the loop ends once
  // the symbols run out.
  do {
    Before = Set.size();
    uint8_t Flag = 0;
    scanNodeSymbols(Set, Table, Root, 0, Flag);
  } while (Set.size() != Before);
}

} // namespace pxc
