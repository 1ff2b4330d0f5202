//===- ParserPlaceholders.cpp - Semantic routines still to come -----------===//
#include "glsl/frontend/ParserPlaceholders.h"

#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/ParseTree.h"
#include "glsl/frontend/Parser.h"
#include "glsl/frontend/SymbolTable.h"

namespace pxc {

bool ASTCheckExpression(ParseContext *, ParseTreeNode *) { return true; }

bool ASTResolveFunctionCall(ParseContext *, ParserCallRecord *) { return true; }

ParseTreeNode *DeclareFunction(ParseContext *Context, ScannerToken *Token, void *) {
  ParseTreeNode *Node = ASTCreateNode(Context, kNodeFunctionDefinition, Token);
  if (!Node)
    return nullptr;
  if (Context->programTable && !SymTabPushScope(Context->programTable)) {
    CountOutOfMemory(Context->log);
    return nullptr;
  }
  return Node;
}

ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token) {
  return ASTCreateNode(Context, kNodeLeaf, Token);
}

const char *const *GetParserPlaceholders(unsigned *CountOut) {
  static const char *const Names[] = {
#define GLSL_PARSER_PLACEHOLDER(Name) #Name,
#include "glsl/frontend/ParserPlaceholders.def"
  };
  if (CountOut)
    *CountOut = sizeof(Names) / sizeof(Names[0]);
  return Names;
}

} // namespace pxc
