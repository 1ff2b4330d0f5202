//===- StatementChecks.cpp - Rules of return, discard, switch and barrier -===//
#include "glsl/frontend/sema/StatementChecks.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>
#include <unordered_set>

namespace pxc {

namespace {

// Semantic rules for statements, checked on parse tree nodes once their children exist. Each check
// takes the ParseContext and a node, reports broken rules to the info log at a node, and returns
// false when it reported one. Expression types come from stmtType through the node's symbol; the
// condition, switch and return checks pass over an untyped expression so that one mistake gives
// one message. State is shared through the context: discard and return record that they occurred,
// while the barrier check reads the nesting depths, the current function and the chain of nodes
// made so far. The return check also changes the tree, converting the returned value where the
// declared type needs it.
constexpr uint32_t kStageFragmentShader = 1;
constexpr uint32_t kStageTessControlShader = 4;

// The cast comes before the record's kind is known, so the kind test is what makes the other
// fields usable: a constant or any other symbol gives null.
FullySpecifiedType *stmtVariable(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node || !Node->symbolId || !Context->programTable)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  return Record && Record->kind == SK_Variable ? Record : nullptr;
}

// The type of a typed expression: a variable, a constant, a call's or a
// selection's result. False for an untyped node (its error was reported).
bool stmtType(ParseContext *Context, const ParseTreeNode *Node, QualifiedType &Type) {
  if (!Node || Node->kind == PNK_Error || !Node->symbolId || !Context->programTable)
    return false;
  // Cleared first, so a lookup that fills nothing in leaves typeSpecifier 0, which the return
  // below reads as untyped.
  Type = QualifiedType();
  GetSymbolType(Context->compilerData ? Context->compilerData->state : nullptr,
                Context->programTable, Node->symbolId, Context->stage, &Type, nullptr, nullptr,
                nullptr, nullptr);
  return Type.typeSpecifier != 0;
}

// Looks at the base type alone, so integer vectors pass too. The case and switch checks add their
// own tests of rows and array dimensions to narrow this to a scalar.
bool stmtIntegerBased(uint32_t T) {
  uint32_t Base = TypeInfo(T).baseType;
  return Base == GTS_Int || Base == GTS_Uint;
}

// A struct with an array member, looked through nested structs.
bool stmtStructHasArray(ParseContext *Context, const QualifiedType &Type) {
  // Nothing is walked here: the answer is a flag kept on the definition. The table is used without
  // a null test, so call this only after stmtType has succeeded, which requires a table.
  auto *Definition = static_cast<StructDefinition *>(
      Type.structId ? SymTabGetData(Context->programTable, Type.structId) : nullptr);
  return Definition && (Definition->flags & SF_HasArrayMember);
}

} // namespace

// discardUsed is set only in the fragment stage; a refused discard leaves it untouched.
bool ASTCheckDiscard(ParseContext *Context, ParseTreeNode *Node) {
  if (Context->stage == kStageFragmentShader) {
    Context->discardUsed = 1;
    return true;
  }
  InfoLogAddErrorAtNode(Context->log, Node, DiagId::DiscardOutsideFragment);
  return false;
}

bool ASTCheckCondition(ParseContext *Context, ParseTreeNode *Node) {
  // A for loop's condition is its second child, after the init statement;
  // an empty one ("for (;;)") is missing and always true.
  uint32_t Index = Node->kind == PNK_For ? 1 : 0;
  ParseTreeNode *Condition = Node->childCount > Index ? Node->children[Index] : nullptr;
  QualifiedType Value;
  if (!stmtType(Context, Condition, Value))
    return true; // an untyped condition was reported where it failed
  // No conversion to bool is tried, so an int condition is an error. The dimension test is needed
  // because an array of bool carries the same specifier as a plain bool.
  if (Value.typeSpecifier != GTS_Bool || Value.arrayDimensionCount) {
    InfoLogAddErrorAtNode(Context->log, Condition, DiagId::BoolExpressionExpected);
    return false;
  }
  // GLSL 4.30 section 4.10: testing a writeonly variable reads it.
  if (ReadsWriteonlyUnreported(Context, Condition)) {
    InfoLogAddErrorAtNode(Context->log, Condition, DiagId::ReadFromWriteonly);
    return false;
  }
  return true;
}

bool ASTCheckCaseLabel(ParseContext *Context, ParseTreeNode *Node) {
  ParseTreeNode *Expression = Node->childCount ? Node->children[0] : nullptr;
  QualifiedType Value;
  // A const without a value (initialised when the code runs) is no
  // constant expression either.
  int32_t Known = 0;
  // The tests run from cheap to specific, and all must hold. Known is thrown away: the last call
  // only proves that the label has a value. Unlike the other checks, an untyped label also falls
  // through to the error.
  if (stmtType(Context, Expression, Value) && stmtIntegerBased(Value.typeSpecifier) &&
      TypeInfo(Value.typeSpecifier).rows == 0 && !Value.arrayDimensionCount &&
      Value.storageQualifier == GSQ_Const && !IsNotConstantExpression(Context, Expression) &&
      GetConstantIntValue(Context, Expression, &Known))
    return true;
  InfoLogAddErrorAtNode(Context->log, Expression ? Expression : Node, DiagId::CaseLabelNotConstant);
  return false;
}

bool ASTCheckSwitch(ParseContext *Context, ParseTreeNode *Node) {
  GLSLInfoLog *Log = Context->log;
  ParseTreeNode *Selector = Node->childCount ? Node->children[0] : nullptr;
  ParseTreeNode *Body = Node->childCount > 1 ? Node->children[1] : nullptr;
  // Errors are gathered here instead of returned at once, so one switch can report a bad selector,
  // a misplaced statement and duplicate labels together.
  bool Ok = true;
  QualifiedType Value;
  if (stmtType(Context, Selector, Value) &&
      (!stmtIntegerBased(Value.typeSpecifier) || TypeInfo(Value.typeSpecifier).rows != 0 ||
       Value.arrayDimensionCount)) {
    InfoLogAddErrorAtNode(Log, Selector, DiagId::SwitchSelectorNotInteger);
    Ok = false;
  }
  // An empty body is accepted, and leaving here is what allows the first and last child to be read
  // below.
  if (!Body || !Body->childCount)
    return Ok;
  ParseTreeNode *First = Body->children[0];
  if (!First || (First->kind != PNK_Case && First->kind != PNK_Default)) {
    InfoLogAddErrorAtNode(Log, Body, DiagId::SwitchStatementBeforeCase);
    Ok = false;
  }
  // A label whose value came before is reported once, however many equal
  // labels precede it: n equal labels give n - 1 messages, not every pair.
  std::unordered_set<int32_t> Seen;
  bool DefaultSeen = false;
  // Only direct children of the body are visited, so the labels of a nested switch are not mixed
  // with these. For labels 1, 2, 1, 1 the third and fourth are reported.
  for (uint32_t I = 0; I < Body->childCount; ++I) {
    ParseTreeNode *Label = Body->children[I];
    if (!Label)
      continue;
    if (Label->kind == PNK_Default) {
      if (DefaultSeen) {
        InfoLogAddErrorAtNode(Log, Label, DiagId::SwitchMoreThanOneDefault);
        Ok = false;
      }
      DefaultSeen = true;
      continue;
    }
    int32_t Case = 0;
    // A label without a usable integer value is skipped, so it can't count as a duplicate.
    if (Label->kind != PNK_Case || !Label->childCount ||
        !GetConstantIntValue(Context, Label->children[0], &Case))
      continue;
    if (!Seen.insert(Case).second) {
      InfoLogAddErrorAtNode(Log, Label, DiagId::SwitchDuplicatedCase, int(Case));
      Ok = false;
    }
  }
  ParseTreeNode *Last = Body->children[Body->childCount - 1];
  // A label as the last child has no statement after it, as in a body holding only "case 0:".
  if (Last && (Last->kind == PNK_Case || Last->kind == PNK_Default)) {
    InfoLogAddErrorAtNode(Log, Last, DiagId::SwitchLabelLast);
    return false;
  }
  return Ok;
}

bool ASTCheckBarrierPlacement(ParseContext *Context, ParseTreeNode *Call) {
  if (Context->stage != kStageTessControlShader)
    return true;
  auto *Function = static_cast<const FunctionRecord *>(
      Context->currentFunction ? SymTabGetData(Context->programTable, Context->currentFunction)
                               : nullptr);
  // strcmp is nonzero for every name but "main". With no current function or no name, this rule is
  // passed over and the next ones still apply.
  if (Function && Function->kind == SK_Function && Function->name &&
      std::strcmp(Function->name, "main")) {
    InfoLogAddErrorAtNode(Context->log, Call, DiagId::BarrierOutsideMain);
    return false;
  }
  if (Context->loopDepth || Context->conditionalDepth || Context->switchStack) {
    InfoLogAddErrorAtNode(Context->log, Call, DiagId::BarrierInFlowControl);
    return false;
  }
  // The nodes made since the function's header, newest first.
  auto *Stop = static_cast<ParseTreeNode *>(Context->functionHeaderNode);
  // Stopping at the header keeps returns of earlier functions out. Nesting doesn't matter: a
  // return inside an earlier if is on the chain as well and counts.
  for (auto *N = static_cast<ParseTreeNode *>(Context->nodeChain); N && N != Stop;
       N = N->nextAllocated)
    if (N->kind == PNK_Return) {
      InfoLogAddErrorAtNode(Context->log, Call, DiagId::BarrierAfterReturn);
      return false;
    }
  return true;
}

bool ASTCheckReturn(ParseContext *Context, ParseTreeNode *Node) {
  GLSLInfoLog *Log = Context->log;
  auto *Function = static_cast<FunctionRecord *>(
      Context->currentFunction ? SymTabGetData(Context->programTable, Context->currentFunction)
                               : nullptr);
  if (!Function || Function->kind != SK_Function)
    return CountInternalError(Log);
  const QualifiedType &Declared = Function->returnType;
  // An array of void isn't treated as void here, hence the dimension test.
  bool Void = Declared.typeSpecifier == GTS_Void && !Declared.arrayDimensionCount;
  if (!Node->childCount || !Node->children[0]) {
    if (Void) {
      // A bare return in a void function counts as a return too.
      Context->valueReturned = 1;
      return true;
    }
    InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnNoValue);
    return false;
  }
  if (Void) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnValueFromVoid);
    return false;
  }
  QualifiedType Given;
  if (!stmtType(Context, Node->children[0], Given))
    return true; // the value's own error was reported
  // Fetched before a conversion can be inserted at child 0; it is needed again at the end to
  // record the array size.
  FullySpecifiedType *Value = stmtVariable(Context, Node->children[0]);
  bool Ok = true;
  // GLSL 4.30 section 4.10: returning a writeonly variable reads it (most
  // operators have reported the read already; ?: and , pass the variable
  // on unread). The value is still returned: the function lacks no return.
  bool ReadsWriteonly = ReadsWriteonlyUnreported(Context, Node->children[0]);
  // Kept apart from Ok, so the node still gets its symbol and valueReturned is still set; the
  // final line turns it into a failure.
  if (ReadsWriteonly)
    InfoLogAddErrorAtNode(Log, Node, DiagId::ReadFromWriteonly);
  if (SameType(Context, &Given, &Declared)) {
    if (Given.arrayDimensionCount != Declared.arrayDimensionCount) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnWrongArrayDimensions);
      Ok = false;
    } else {
      // Returning float[3] where float[4] is declared gets here with equal dimension counts and
      // fails on 3 against 4. The break limits this to one message, however many dimensions
      // differ.
      for (uint32_t D = 0; D < Given.arrayDimensionCount; ++D)
        if (Given.arraySizes && Declared.arraySizes &&
            Given.arraySizes[D] != Declared.arraySizes[D]) {
          InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnWrongArraySize);
          Ok = false;
          break;
        }
    }
    // Applies to language version 100 alone, and is skipped when an array mismatch was already
    // reported.
    if (Ok && Context->languageVersion == 100 && Given.typeSpecifier == GTS_Struct &&
        stmtStructHasArray(Context, Given)) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnStructWithArray);
      Ok = false;
    }
    // The value takes the declared precision.
    if (Ok && Declared.precision && Given.precision != Declared.precision &&
        Given.typeSpecifier != GTS_Struct)
      ASTInsertImplicitConversion(Context, Node, 0, Declared.precision, 0);
  } else {
    // The extension is consulted, and so marked as used, only when the language version doesn't
    // already offer these conversions.
    bool Converts = ContextFeatureAvailable(Context, GLSLFeature::ReturnValueConversions) ||
                    CheckAndMarkExtension(EXT_ARB_shading_language_420pack,
                                          Context->enabledExtensions, Context->usedExtensions);
    // Zero when both precisions agree, so only a differing precision is passed on to the
    // conversion.
    uint32_t Precision = Given.precision != Declared.precision ? Declared.precision : 0;
    if (!Converts) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnTypeMismatch);
      Ok = false;
    } else if (Given.arrayDimensionCount || Declared.arrayDimensionCount ||
               !IsImplicitlyConvertible(Given.typeSpecifier, Declared.typeSpecifier,
                                        GetImplicitConversionFlags(Context)) ||
               !ASTInsertImplicitConversion(Context, Node, 0, Precision, Declared.typeSpecifier)) {
      // Reached for arrays on either side, for types with no implicit conversion, and when
      // inserting the conversion fails. The insertion is tested last, so the tree is changed only
      // once the types are known to fit.
      InfoLogAddErrorAtNode(Log, Node, DiagId::ReturnNotConvertible);
      Ok = false;
    }
  }
  if (!Ok)
    return false;
  // A returned array records its size as declared.
  if (Value && Given.arrayDimensionCount && Given.arraySizes && Given.arraySizes[0] > 0)
    Value->arraySize = Given.arraySizes[0];
  // The return node stands for the function's return value from here on; a failed check leaves its
  // symbol as it was.
  Node->symbolId = Function->returnValueId;
  Context->valueReturned = 1;
  return !ReadsWriteonly;
}

} // namespace pxc
