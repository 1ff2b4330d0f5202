//===- Interpolants.cpp - What the interpolation functions may read ------===//
#include "glsl/frontend/sema/Interpolants.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

namespace pxc {

namespace {

// The built-in fragment inputs the stage does not interpolate itself.
bool isWorkedOutInput(uint32_t BuiltinId) {
  switch (BuiltinId) {
  case bivar::FragCoord:
  case bivar::PointCoord:
    return true;
  default:
    return false;
  }
}

} // namespace

bool InterpolantFault(ParseContext *Context, ParseTreeNode *Argument, DiagId &Why) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  SymbolTable *Table = Context->programTable;
  ParseTreeNode *Node = Argument;
  while (Node) {
    if ((Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) && Node->childCount == 1) {
      Node = Node->children[0];
    } else if (Node->kind == PNK_Index && Node->childCount) {
      // An element of an array names an input; a vector's component or a
      // matrix's column is a component selection.
      ParseTreeNode *Value = Node->children[0];
      QualifiedType Type = {};
      if (Value && Value->symbolId)
        GetSymbolType(State, Table, Value->symbolId, Context->stage, &Type, nullptr, nullptr,
                      nullptr, nullptr);
      if (Value && Value->symbolId && !Type.arrayDimensionCount) {
        Why = DiagId::InterpolantSwizzled;
        return true;
      }
      Node = Value;
    } else if (Node->kind == PNK_FieldSelection && Node->childCount) {
      // A member of a structure or block names an input; anything else
      // selected is a component.
      ParseTreeNode *Value = Node->children[0];
      QualifiedType Type = {};
      if (Value && Value->symbolId)
        GetSymbolType(State, Table, Value->symbolId, Context->stage, &Type, nullptr, nullptr,
                      nullptr, nullptr);
      if (Type.typeSpecifier != GTS_Struct) {
        Why = DiagId::InterpolantSwizzled;
        return true;
      }
      Node = Value;
    } else {
      break;
    }
  }
  const auto *Record =
      Node && Node->symbolId
          ? static_cast<const FullySpecifiedType *>(SymTabGetData(Table, Node->symbolId))
          : nullptr;
  if (Record && Record->kind == SK_Variable && isWorkedOutInput(Record->builtinId)) {
    Why = DiagId::InterpolantNotInput;
    return true;
  }
  return false;
}

} // namespace pxc
