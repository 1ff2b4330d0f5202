//===- ParserPlaceholders.cpp - Semantic routines still to come -----------===//
#include "glsl/frontend/ParserPlaceholders.h"

#include "glsl/frontend/GLSLTypes.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/ParseTree.h"
#include "glsl/frontend/Parser.h"
#include "glsl/frontend/SymbolTable.h"

namespace pxc {

ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token) {
  ParseTreeNode *Node = ASTCreateNode(Context, kNodeLeaf, Token);
  SymbolTable *Table = Context->programTable;
  // Without a table or a name the leaf is still returned, just without a symbol; a failed
  // allocation passes through as null.
  if (!Node || !Table || !Token || !Token->text)
    return Node;
  SymbolId Id = 0;
  if (!SymTabLookupName(Table, Token->text, &Id, false, true))
    return Node;
  Node->symbolId = Id;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id));
  // The kind is tested before the type is read, as other symbols may share the table. The context
  // keeps the highest precision met so far.
  if (Record && Record->kind == kSymbolVariable &&
      Record->type.precision > Context->largestPrecision)
    Context->largestPrecision = Record->type.precision;
  return Node;
}

// The names are made from the .def rows and live in a static array, so the caller must not free
// them. CountOut may be null.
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
