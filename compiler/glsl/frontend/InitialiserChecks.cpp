//===- InitialiserChecks.cpp - What a declaration's initialiser settles ---===//
#include "glsl/frontend/InitialiserChecks.h"

#include "glsl/frontend/DeclarationSupport.h"
#include "glsl/frontend/Extensions.h"
#include "glsl/frontend/GLSLTypes.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/ParseTree.h"
#include "glsl/frontend/Parser.h"
#include "glsl/frontend/Scanner.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/UseMarking.h"

namespace pxc {

namespace {

// Gives null for a missing node, for a node without a symbol and for a symbol that is not a
// variable, so callers need a single test.
FullySpecifiedType *initRecord(ParseContext *Context, const ParseTreeNode *Node) {
  auto *Record = static_cast<FullySpecifiedType *>(
      Node && Node->symbolId ? SymTabGetData(Context->programTable, Node->symbolId) : nullptr);
  return Record && Record->kind == kSymbolVariable ? Record : nullptr;
}

// An array with a positive first size records it as its declared size.
void initRecordDeclaredSize(FullySpecifiedType *Record) {
  const QualifiedType &T = Record->type;
  if (T.arrayDimensionCount && T.arraySizes && T.arraySizes[0] > 0)
    Record->arraySize = T.arraySizes[0];
}

} // namespace

bool ASTRecordInitialiser(ParseContext *Context, ParseTreeNode *Assign) {
  // A malformed node counts as an internal error, whose 0 result turns into false; without a
  // context there is no log to count in.
  if (!Context || !Assign || Assign->kind != kNodeAssign || Assign->childCount != 2)
    return Context ? CountInternalError(Context->log) : false;
  GLSLInfoLog *Log = Context->log;
  ParseTreeNode *Target = Assign->children[0], *Source = Assign->children[1];
  FullySpecifiedType *Variable = initRecord(Context, Target);
  FullySpecifiedType *Value = initRecord(Context, Source);
  if (!Variable || !Value)
    return true; // an untyped operand was reported where it failed
  bool Ok = true;
  const char *Name = Target->token && Target->token->text ? Target->token->text : "";
  // Meeting the same initialiser symbol again is accepted. A different one is reported, yet still
  // replaces the recorded symbol below.
  if (Variable->initializerSymbol && Variable->initializerSymbol != Source->symbolId) {
    InfoLogAddErrorAtNode(Log, Assign, DiagId::InitialiserRedefined, Name);
    Ok = false;
  }
  Variable->initializerSymbol = Source->symbolId;

  // Global initialisers must be constant where the language has no
  // others.
  uint32_t Level = 0;
  // A symbol counts as global when its scope level is at or below the table's base scope; if the
  // level cannot be found it is treated as local.
  bool Global = SymTabGetScopeLevel(Context->programTable, Target->symbolId, &Level) &&
                Level <= Context->programTable->baseScope;
  uint32_t Storage = Variable->type.storageQualifier;
  // The extension test comes last because it also receives the used-extension set, so it runs only
  // for an initialiser that nothing before it has allowed.
  if (Global && (Storage == kStorageNone || Storage == kStorageConst) &&
      Value->type.storageQualifier != kStorageConst && !ContextFeatureAvailable(Context, 179) &&
      !CheckAndMarkExtension(EXT_EXT_shader_non_constant_global_initializers,
                             Context->enabledExtensions, Context->usedExtensions)) {
    InfoLogAddErrorAtNode(Log, Assign,
                          Storage == kStorageConst ? DiagId::GlobalConstInitialiserNotConstant
                                                   : DiagId::GlobalInitialiserNotConstant);
    Ok = false;
  }

  // An unsized array takes the initialiser's sizes.
  QualifiedType &VT = Variable->type;
  const QualifiedType &IT = Value->type;
  if (Variable->arrayKind == kArrayUnsized && VT.arraySizes) {
    // Sizes are copied dimension by dimension, so a differing count leaves nothing to pair up and
    // ends the check here.
    if (VT.arrayDimensionCount != IT.arrayDimensionCount) {
      InfoLogAddErrorAtNode(Log, Assign, DiagId::InitialiserDimensionCount,
                            int(VT.arrayDimensionCount), int(IT.arrayDimensionCount));
      return false;
    }
    // A negative size means unsized. For a variable with sizes {-1} and an initialiser with {3},
    // the variable gets {3}; a dimension the variable already sizes keeps its own value.
    for (uint32_t D = 0; D < VT.arrayDimensionCount && IT.arraySizes; ++D) {
      if (IT.arraySizes[D] < 0) {
        InfoLogAddErrorAtNode(Log, Assign, DiagId::InitialiserUnsizedDimension, int(D));
        Ok = false;
      } else if (VT.arraySizes[D] < 0) {
        VT.arraySizes[D] = IT.arraySizes[D];
      }
    }
    Variable->arrayKind = kArraySized;
  }
  // This has to follow the copying above, so that a size just taken from the initialiser is also
  // recorded as arraySize.
  initRecordDeclaredSize(Variable);
  initRecordDeclaredSize(Value);
  return Ok;
}

} // namespace pxc
