//===- IdentifierLookup.cpp - The variable a name stands for --------------===//
#include "glsl/frontend/sema/IdentifierLookup.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstring>

namespace pxc {

namespace {

// Whether Name is the plain name of a function in reach (the program's
// own or a built-in one).
bool namesFunction(SymbolTable *Table, const char *Name) {
  SymbolId Id = 0;
  auto *Record =
      static_cast<const uint32_t *>(SymTabFindFunctionByName(Table, Name, &Id, 0, false));
  return Record && *Record == SK_Function;
}

// GLSL 4.30 section 7.1: gl_WorkGroupSize is usable only after the local
// size is declared. Judged where the name is found, at any scope, so that
// a use folded into a constant (an array size, a const initialiser) is
// judged as well.
void checkWorkGroupSizeUse(ParseContext *Context, ScannerToken *Token, SymbolId Id) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (Context->stage == BIS_Compute && State && State->workGroupSizeSymbolId &&
      Id == State->workGroupSizeSymbolId && !State->localSizeDeclared[0] &&
      !State->localSizeDeclared[1] && !State->localSizeDeclared[2])
    InfoLogAddDiagAt(Context->log, Token, DiagId::WorkGroupSizeBeforeDeclared);
}

} // namespace

bool CheckPointSizeUse(ParseContext *Context, const ScannerToken *Token, const char *Name) {
  if (ContextApi(Context) != GLA_ES || std::strcmp(Name, "gl_PointSize"))
    return true;
  const char *Needed = nullptr;
  if (Context->stage == BIS_Geometry) {
    if (!ContextExtension(Context, EXT_EXT_geometry_point_size) &&
        !ContextExtension(Context, EXT_OES_geometry_point_size))
      Needed = "GL_EXT_geometry_point_size";
  } else if (Context->stage == BIS_TessControl || Context->stage == BIS_TessEvaluation) {
    if (!ContextExtension(Context, EXT_EXT_tessellation_point_size) &&
        !ContextExtension(Context, EXT_OES_tessellation_point_size))
      Needed = "GL_EXT_tessellation_point_size";
  }
  if (!Needed)
    return true;
  InfoLogAddDiagAt(Context->log, Token, DiagId::PointSizeNeedsExtension, Name, Needed);
  return false;
}

ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token, bool Declare,
                                 const QualifiedType *Type, bool LastBufferMember) {
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_Leaf, Token);
  SymbolTable *Table = Context->programTable;
  if (!Node)
    return nullptr;
  const char *Name = Token && Token->text ? Token->text : "";
  SymbolId Id = 0;
  if (Declare) {
    if (Type)
      Id = DeclareVariable(Context, Token, Name, *Type, 0, LastBufferMember);
    else
      CountInternalError(Context->log);
  } else if (Table && SymTabLookupName(Table, Name, &Id, false, true)) {
    checkWorkGroupSizeUse(Context, Token, Id);
    // The missing extension is the one fault: the name keeps its variable,
    // so the expression around it is judged as written.
    CheckPointSizeUse(Context, Token, Name);
  } else if (Table && namesFunction(Table, Name)) {
    // A call resolves the function by its arguments.
    return Node;
  } else {
    InfoLogAddDiagAt(Context->log, Token, DiagId::UndeclaredIdentifier, Name);
  }
  if (!Id) {
    Node->kind = PNK_Error;
    return Node;
  }
  Node->symbolId = Id;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id));
  if (Record && Record->kind == SK_Variable && Record->type.precision > Context->largestPrecision)
    Context->largestPrecision = Record->type.precision;
  return Node;
}

void CheckNameIsValue(ParseContext *Context, ParseTreeNode *Node) {
  if (!Node || Node->kind != PNK_Leaf || Node->symbolId)
    return;
  const char *Name = Node->token && Node->token->text ? Node->token->text : "";
  InfoLogAddDiagAt(Context->log, Node->token, DiagId::UndeclaredIdentifier, Name);
  Node->kind = PNK_Error;
}

} // namespace pxc
