//===- ParserPlaceholders.cpp - Semantic routines still to come -----------===//
#include "glsl/frontend/ParserPlaceholders.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/Declarations.h"
#include "glsl/frontend/VariableDeclarations.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/ParseTree.h"
#include "glsl/frontend/Parser.h"
#include "glsl/frontend/SemanticSupport.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/SymbolTableAdds.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace pxc {

// The id of the function a definition belongs to: the earlier declaration
// of the same signature, else a new record in the global scope. 0 when it
// cannot be made; the body is then parsed without a function.
static SymbolId placeholderFunctionId(ParseContext *Context, const FunctionHeader *Header) {
  SymbolTable *Table = Context->programTable;
  if (!Table || !Header || !Header->name || !Header->name->text)
    return 0;
  std::vector<QualifiedType> Types;
  for (const ParameterRecord *P = Header->first; P; P = P->next)
    Types.push_back(P->type.type);
  char *Signature = MakeFunctionSignatureName(Table, nullptr, Header->name->text,
                                              uint32_t(Types.size()), Types.data());
  if (!Signature)
    return 0;
  SymbolId Id = 0;
  bool Found = SymTabLookupName(Table, Signature, &Id, true, true);
  const auto *Known = static_cast<const FunctionRecord *>(Found ? SymTabGetData(Table, Id) : nullptr);
  if (!Known || Known->kind != kSymbolFunction) {
    FunctionRecord F = {};
    F.kind = kSymbolFunction;
    F.name = const_cast<char *>(Header->name->text);
    F.unnamedWord = 0x7FFFFFFF;
    F.returnType = Header->returnType.type;
    F.parameterCount = uint32_t(Types.size());
    F.parameterTypes = Types.data();
    F.builtinNumber = 235;
    F.methodKind = 3;
    // A call's value is this variable.
    GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
    FullySpecifiedType Value = Header->returnType;
    Value.usageFlags = kUsageAssigned;
    if (Found ||
        !ASTAddVariableSymbol(State, Table, (std::string("@returnval_") + Signature).c_str(),
                              &Value, &F.returnValueId) ||
        !AddFunctionSymbol(State, Table, Signature, &F, &Id))
      Id = 0;
  }
  std::free(Signature);
  return Id;
}

ParseTreeNode *DeclareFunction(ParseContext *Context, ScannerToken *Token, void *Prototype) {
  ParseTreeNode *Node = ASTCreateNode(Context, kNodeFunctionDefinition, Token);
  if (!Node)
    return nullptr;
  // The return and barrier checks of the body need its function and the
  // point where its nodes begin.
  Context->currentFunction =
      placeholderFunctionId(Context, static_cast<const FunctionHeader *>(Prototype));
  Context->functionHeaderNode = Node;
  if (Context->programTable && !SymTabPushScope(Context->programTable)) {
    CountOutOfMemory(Context->log);
    return nullptr;
  }
  // The body sees its parameters.
  const auto *Header = static_cast<const FunctionHeader *>(Prototype);
  for (const ParameterRecord *P = Header ? Header->first : nullptr; P; P = P->next)
    if (P->name && P->name->text &&
        !DeclareVariable(Context, P->name, P->name->text, P->type.type, kUsageAssigned) &&
        Context->log && Context->log->internalErrors)
      return nullptr;
  return Node;
}

ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token) {
  ParseTreeNode *Node = ASTCreateNode(Context, kNodeLeaf, Token);
  SymbolTable *Table = Context->programTable;
  if (!Node || !Table || !Token || !Token->text)
    return Node;
  SymbolId Id = 0;
  if (!SymTabLookupName(Table, Token->text, &Id, false, true))
    return Node;
  Node->symbolId = Id;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id));
  if (Record && Record->kind == kSymbolVariable &&
      Record->type.precision > Context->largestPrecision)
    Context->largestPrecision = Record->type.precision;
  return Node;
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
