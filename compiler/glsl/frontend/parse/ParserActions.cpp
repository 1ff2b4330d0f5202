//===- ParserActions.cpp - The parser's action functions ------------------===//
//
// The filled actions of ParserActions.def (those that run only the default
// action are inline in ParserActions.h).
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/ParserActions.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/sema/CallResolution.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/FunctionDeclarations.h"
#include "glsl/frontend/sema/IdentifierLookup.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StatementChecks.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace pxc {

namespace {

// The value word of a stack entry is untyped: depending on the grammar symbol it holds a tree
// node, a call record, a selection record or a type. This cast is right only for symbols whose
// action stored a node; call and selection records need their own casts. Null passes through as
// null.
ParseTreeNode *parserNode(const ParserValue &Value) {
  return static_cast<ParseTreeNode *>(Value.value);
}

// Without a program table there is nothing to push, which counts as success. A push that fails is
// counted as out of memory, and the result goes back through the action to the parser.
bool parserPushScope(ParseContext *Context) {
  if (!Context->programTable || SymTabPushScope(Context->programTable))
    return true;
  return CountOutOfMemory(Context->log);
}

// Sets the result to a new expression node; false when it failed.
bool parserExpression(ParseContext *Context, ParserValue &Result, ParseNodeKind Kind,
                      ScannerToken *Token, ParseTreeNode *First, ParseTreeNode *Second) {
  // A node that cannot be created is the one failure reported here. What ASTCheckExpression finds
  // does not change the return value, so the parse goes on after a semantic error and can report
  // more of them.
  ParseTreeNode *Node = CreateExpressionNode(Context, Kind, Token, First, Second);
  if (Node)
    ASTCheckExpression(Context, Node);
  Result.value = Node;
  return Node != nullptr;
}

// In a binary rule Rhs[0] and Rhs[2] are the operands and Rhs[1] is the operator, whose token
// becomes the node's source position.
bool parserBinary(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                  ParseNodeKind Kind) {
  return parserExpression(Context, Result, Kind, Rhs[1].token, parserNode(Rhs[0]),
                          parserNode(Rhs[2]));
}

// A binary operator on integers, behind its versioned feature.
bool parserIntegerBinary(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                         ParseNodeKind Kind, GLSLFeature Feature, const char *Name) {
  // The feature test comes first and short-circuits, so a refused operator makes no node and the
  // action gives up.
  return ContextFeatureReported(Context, Rhs[1].token, Feature, Name) &&
         parserBinary(Context, Result, Rhs, Kind);
}

// An operator node without operands yet (unary and assignment operators).
bool parserOperator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                    ParseNodeKind Kind) {
  // The node keeps the operator's own token. ActUnaryOperation or ActAssignment adds the operands
  // later and runs the check then, so an operator node must not be checked at this point.
  Result.value = ASTCreateNode(Context, Kind, Rhs[0].token);
  return Result.value != nullptr;
}

// The unary form of the feature test: the operator is the whole rule, so its token is Rhs[0], not
// Rhs[1] as in parserIntegerBinary.
bool parserFeatureOperator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                           ParseNodeKind Kind, GLSLFeature Feature, const char *Name) {
  return ContextFeatureReported(Context, Rhs[0].token, Feature, Name) &&
         parserOperator(Context, Result, Rhs, Kind);
}

// A node of the kind at Token with the children in order (null: an empty
// slot); not checked.
bool parserStatement(ParseContext *Context, ParserValue &Result, ParseNodeKind Kind,
                     ScannerToken *Token, std::initializer_list<ParseTreeNode *> Children) {
  ParseTreeNode *Node = ASTCreateNode(Context, Kind, Token);
  if (!Node)
    return false;
  // Null children are passed on too, so that each child keeps a fixed position: an "if" without
  // "else" still has three slots, the last one empty.
  for (ParseTreeNode *Child : Children)
    if (!ASTAddChild(Context->log, Node, Child))
      return false;
  // Result changes only after every child is in place; on failure it keeps what it held before.
  Result.value = Node;
  return true;
}

// Adds a call argument, wrapped in a sequence node, to the call.
bool parserAddArgument(ParseContext *Context, ParserCallRecord *Call, ParserValue &Argument) {
  // An argument can only follow a record that parserNewCall completed, so a missing record or call
  // node is a fault of the compiler and not of the shader.
  if (!Call || !Call->call)
    return CountInternalError(Context->log);
  // Each argument gets a sequence node of its own, even when it is a single name, and that wrapper
  // is checked before it joins the call.
  ParseTreeNode *Wrapped =
      CreateExpressionNode(Context, PNK_Sequence, Argument.token, parserNode(Argument), nullptr);
  if (Wrapped)
    ASTCheckExpression(Context, Wrapped);
  // For a subroutine call the arguments belong to the first child, the PNK_SubroutineUniform node.
  // With u[i](x) the call holds the uniform node and then the index expression, and x goes below
  // the uniform node.
  ParseTreeNode *Parent = Call->call;
  if (Parent->kind == PNK_SubroutineCall && Parent->childCount && Parent->children[0])
    Parent = Parent->children[0];
  return Wrapped && ASTAddChild(Context->log, Parent, Wrapped);
}

// Callers fill in only the fields their form of call needs, yet ActFunctionCallOrMethod reads
// sizeEffects for all of them. The code therefore relies on AllocParserRecord handing out zeroed
// memory.
ParserCallRecord *parserNewCall(ParseContext *Context, ScannerToken *Token) {
  auto *Call =
      static_cast<ParserCallRecord *>(AllocParserRecord(Context, sizeof(ParserCallRecord)));
  if (!Call)
    return nullptr;
  Call->call = ASTCreateNode(Context, PNK_Call, Token);
  // A record whose node could not be made is not returned, so callers need to test just the
  // record.
  return Call->call ? Call : nullptr;
}

// Completes a field selection before it is used as an operand: it is
// indexed, selected from, incremented or becomes a unary expression.
bool parserCompleteSelection(ParseContext *Context, ParseTreeNode *Node) {
  // ActFieldSelection leaves its node unchecked because the name after the dot may turn out to be
  // a method: in a.length() there is no member to look up. Every use that rules out a method call
  // comes here first. Nothing is left to do for null, for other kinds of node, or when the
  // selection or its field leaf already has a symbol.
  return !Node || Node->kind != PNK_FieldSelection || Node->symbolId ||
         (Node->childCount == 2 && Node->children[1] && Node->children[1]->symbolId) ||
         ASTCheckFieldSelection(Context, Node);
}

// Adds an external declaration's node, if it has one, to the root.
bool parserAddToRoot(ParseContext *Context, ParserValue &Declaration) {
  ParseTreeNode *Node = parserNode(Declaration);
  // The end of one external declaration is the beginning of the next, so the count taken here is
  // the starting point for the calls of the declaration that follows.
  Context->globalCalleesBeforeDeclaration = Context->globalScopeCallees.count;
  // The effects get a declaration of their own, added to the root ahead of Node, so they run where
  // the struct is declared and before the function that returns it. The context's pointer is
  // cleared first, so they are attached once.
  if (ParseTreeNode *Effects = Context->returnStructEffects) {
    Context->returnStructEffects = nullptr;
    ParseTreeNode *Struct = ASTCreateNode(Context, PNK_Declaration, Effects->token);
    if (!Struct || !ASTAddChild(Context->log, Struct, Effects) ||
        !ASTAddChild(Context->log, static_cast<ParseTreeNode *>(Context->root), Struct))
      return false;
  }
  // A declaration without a node, such as a version or extension marker, adds nothing and still
  // succeeds.
  return !Node || ASTAddChild(Context->log, static_cast<ParseTreeNode *>(Context->root), Node);
}

} // namespace

// Primary expressions ---------------------------------------------------------

bool ActVariableIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // A false result is how an action gives up, and it ends the parse with PR_Aborted. Here that
  // happens when no node comes back for the name.
  Result.value = DeclareIdentifier(Context, Rhs[0].token, false, nullptr);
  return Result.value != nullptr;
}

bool ActPrimaryExpressionIntConstant(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = MakeIntegerConstantNode(Context, Rhs[0].token);
  if (Result.value)
    return true;
  // A literal that yields no node is reported at its token, and the parse stops there.
  InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::InvalidConstant);
  return false;
}

// After the version test an unsigned literal takes the same path as a signed one, since
// MakeIntegerConstantNode works from the token itself.
bool ActPrimaryExpressionUintConstant(ParseContext *Context, ParserValue &Result,
                                      ParserValue *Rhs) {
  if (!ContextFeatureReported(Context, Rhs[0].token, GLSLFeature::UnsignedIntegers,
                              "unsigned integers"))
    return false;
  return ActPrimaryExpressionIntConstant(Context, Result, Rhs);
}

// The leaf node of a literal, holding the constant symbol that AddSymbol
// makes in the program table. Without a table or symbol an internal error
// is counted (NoSymbol); NoNode when the node cannot be allocated.
enum class LiteralLeaf { Made, NoSymbol, NoNode };

// AddSymbol is the part that differs between double, float and bool literals: it receives the
// compiler state, the table and the place for the new id. The symbol is made before the node, so a
// leaf that reaches Result always has its symbol id set.
template <typename AddSymbolFn>
static LiteralLeaf parserLiteralLeaf(ParseContext *Context, ParserValue &Result,
                                     ScannerToken *Token, AddSymbolFn AddSymbol) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  SymbolId Id = 0;
  // The tests run from left to right, so AddSymbol is called only with a state and a table that
  // exist. Result is left untouched on this path.
  if (!State || !Context->programTable || !AddSymbol(State, Context->programTable, &Id)) {
    CountInternalError(Context->log);
    return LiteralLeaf::NoSymbol;
  }
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_Leaf, Token);
  if (!Node)
    return LiteralLeaf::NoNode;
  Node->symbolId = Id;
  Result.value = Node;
  return LiteralLeaf::Made;
}

// Whether the literal's text ends in the suffix (either case).
static bool parserHasSuffix(const ScannerToken *Token, const char *Lower, const char *Upper) {
  if (!Token->text)
    return false;
  // Lower gives the length for both spellings, so the two must be equally long. For "1.5LF" with
  // "lf" and "LF", the length is 5 and the comparison starts at offset 3. Mixed case such as "lF"
  // matches neither.
  size_t Length = std::strlen(Token->text), SuffixLength = std::strlen(Lower);
  // The length test comes first because the lengths are unsigned: a text shorter than the suffix
  // would otherwise wrap the offset and read outside the string.
  return Length >= SuffixLength && (!std::strcmp(Token->text + Length - SuffixLength, Lower) ||
                                    !std::strcmp(Token->text + Length - SuffixLength, Upper));
}

bool ActPrimaryExpressionDoubleConstant(ParseContext *Context, ParserValue &Result,
                                        ParserValue *Rhs) {
  ScannerToken *Token = Rhs[0].token;
  // The message names the extension that would provide doubles. The action then succeeds without
  // making a leaf, so the rest of the shader is still parsed.
  if (!DoublesAvailable(Context)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::DoubleConstantUnsupported,
                     getExtensionName(EXT_ARB_gpu_shader_fp64));
    return true;
  }
  // The result is not used: a suffix that the version lacks is a matter for the log, and the
  // literal is still turned into a constant.
  if (parserHasSuffix(Token, "lf", "LF"))
    ContextFeatureReported(Context, Token, GLSLFeature::FloatSuffixes, "suffix for doubles");
  LiteralLeaf Made = parserLiteralLeaf(
      Context, Result, Token, [&](GLSLCompilerState *State, SymbolTable *Table, SymbolId *Id) {
        return AddDoubleConstantSymbol(State, Table, 0, Id, ParseFloatLiteral(Token->text));
      });
  // Only a leaf that could not be allocated ends the parse. A missing symbol was already counted
  // as an internal error in parserLiteralLeaf.
  return Made != LiteralLeaf::NoNode;
}

bool ActPrimaryExpressionFloatConstant(ParseContext *Context, ParserValue &Result,
                                       ParserValue *Rhs) {
  ScannerToken *Token = Rhs[0].token;
  // The suffix has no part in the value's type here, because the grammar has already told float
  // literals from double ones. It is tested just for whether the version allows it.
  if (parserHasSuffix(Token, "f", "F")) {
    const GLSLCompilerData *Data = Context->compilerData;
    if (Data && Data->implicitConversionOverride && ContextApi(Context) == 0)
      ; // the suffix is available from desktop 110 under the override
    else
      ContextFeatureReported(Context, Token, GLSLFeature::FloatSuffixes, "suffix for floats");
  }
  LiteralLeaf Made = parserLiteralLeaf(
      Context, Result, Token, [&](GLSLCompilerState *State, SymbolTable *Table, SymbolId *Id) {
        return AddFloatConstantSymbol(State, Table, 0, Id, ParseFloatLiteralAsFloat(Token->text));
      });
  return Made != LiteralLeaf::NoNode;
}

bool ActPrimaryExpressionBoolConstant(ParseContext *Context, ParserValue &Result,
                                      ParserValue *Rhs) {
  ScannerToken *Token = Rhs[0].token;
  // The literal is known by its spelling. A token that is neither "true" nor "false" cannot come
  // from a shader's text under this rule, so it counts as an internal error.
  bool IsTrue = Token->text && !std::strcmp(Token->text, "true");
  if (!IsTrue && !(Token->text && !std::strcmp(Token->text, "false")))
    return CountInternalError(Context->log);
  LiteralLeaf Made = parserLiteralLeaf(
      Context, Result, Token, [&](GLSLCompilerState *State, SymbolTable *Table, SymbolId *Id) {
        return AddBoolConstantSymbol(State, Table, IsTrue, Id);
      });
  // Stricter than the number literals: a missing symbol also ends the parse here, not just a
  // missing node.
  return Made == LiteralLeaf::Made;
}

// The expression inside is a sequence node, and it is retagged in place. For (a) this gives a
// PNK_Parenthesised node with one child, which parserNamesStorage looks through; (a, b) has two
// children and is stopped there. A node of another kind passes unchanged.
bool ActParenthesisedExpression(ParseContext *, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Node = parserNode(Rhs[1]);
  if (Node && Node->kind == PNK_Sequence)
    Node->kind = PNK_Parenthesised;
  Result.value = Node;
  return true;
}

// Postfix expressions ---------------------------------------------------------

bool ActIndexExpression(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The operand may itself be a selection, as in s.a[2]. It has to be resolved first, since the
  // index check needs the type of s.a.
  if (!parserCompleteSelection(Context, parserNode(Rhs[0])))
    return false;
  return parserBinary(Context, Result, Rhs, PNK_Index);
}

bool ActFieldSelection(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // In s.a.b the part s.a is completed here, while the new selection of b stays open until its own
  // use is known.
  if (!parserCompleteSelection(Context, parserNode(Rhs[0])))
    return false;
  // The field name becomes a plain leaf without a symbol. It is not looked up among the variables,
  // because its meaning depends on the object to its left.
  ParseTreeNode *Field = ASTCreateNode(Context, PNK_Leaf, Rhs[2].token);
  return Field && parserStatement(Context, Result, PNK_FieldSelection, Rhs[1].token,
                                  {parserNode(Rhs[0]), Field});
}

bool ActPostIncrement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The operand of a postfix operator has not passed ActUnaryExpressionFromPostfixExpression yet,
  // so a selection such as v.x must be completed here.
  if (!parserCompleteSelection(Context, parserNode(Rhs[0])))
    return false;
  return parserExpression(Context, Result, PNK_PostIncrement, Rhs[1].token, parserNode(Rhs[0]),
                          nullptr);
}

bool ActPostDecrement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  if (!parserCompleteSelection(Context, parserNode(Rhs[0])))
    return false;
  return parserExpression(Context, Result, PNK_PostDecrement, Rhs[1].token, parserNode(Rhs[0]),
                          nullptr);
}

bool ActIntegerExpression(ParseContext *, ParserValue &Result, ParserValue *Rhs) {
  // This rule has the expression as its first symbol, while the shared action reads Rhs[1]. Moving
  // the pointer back by one makes its Rhs[1] this rule's Rhs[0]. The null context is fine because
  // that action does not use it.
  return ActParenthesisedExpression(nullptr, Result, Rhs - 1);
}

// Calls -----------------------------------------------------------------------

// An array constructor's size effects run before it: below the constant
// it folded to, as a folded length() keeps them, or else in parentheses
// holding the size and then the constructor, as a fold that keeps a
// sequence's effects makes them (ReplaceWithSymbol).
static bool parserRunSizeEffects(ParseContext *Context, ParserValue &Result,
                                 ParseTreeNode *Effects) {
  auto *Node = static_cast<ParseTreeNode *>(Result.value);
  // A failed constructor has no value to run the effects for, so they are left out and the parse
  // goes on.
  if (!Node || Node->kind == PNK_Error)
    return true;
  // A leaf is a constructor that folded to a constant. The effects move below it, which leaves the
  // leaf's symbol, and so its constant value, in place.
  if (Node->kind == PNK_Leaf)
    return MoveFirstChildren(Context->log, Effects, Effects->childCount, Node);
  ParseTreeNode *Wrapper = ASTCreateNode(Context, PNK_Parenthesised, Node->token);
  // The order of the two calls is the order of evaluation: the sizes come first and the
  // constructor last, so the constructor's value is the value of the whole.
  if (!Wrapper || !ASTAddChild(Context->log, Wrapper, Effects) ||
      !ASTAddChild(Context->log, Wrapper, Node))
    return false;
  // The wrapper takes over the constructor's symbol, so code that asks for the type or value of
  // the result finds the same one as before.
  Wrapper->symbolId = Node->symbolId;
  Result.value = Wrapper;
  return true;
}

bool ActFunctionCallOrMethod(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Call = static_cast<ParserCallRecord *>(Rhs[0].value);
  if (!Call || !Call->call)
    return CountInternalError(Context->log);
  // Resolution gets the whole record, with the object, the method name and the constructor type,
  // and not just the node. Call->call is read after it, so a node it puts there is the one that is
  // returned.
  if (!ASTResolveFunctionCall(Context, Call))
    return false;
  Result.value = Call->call;
  return !Call->sizeEffects || parserRunSizeEffects(Context, Result, Call->sizeEffects);
}

// The argument is added to the call inside the existing record, so the symbol's value remains that
// record and Result needs no change.
bool ActCallFirstArgument(ParseContext *Context, ParserValue &, ParserValue *Rhs) {
  return parserAddArgument(Context, static_cast<ParserCallRecord *>(Rhs[0].value), Rhs[1]);
}

// Rhs[1] is the comma, so the argument is Rhs[2]; otherwise this is the same as the first
// argument.
bool ActCallNextArgument(ParseContext *Context, ParserValue &, ParserValue *Rhs) {
  return parserAddArgument(Context, static_cast<ParserCallRecord *>(Rhs[0].value), Rhs[2]);
}

bool ActFunctionIdentifierFromTypeSpecifier(ParseContext *Context, ParserValue &Result,
                                            ParserValue *Rhs) {
  ParserCallRecord *Call = parserNewCall(Context, Rhs[0].token);
  if (!Call)
    return false;
  Call->constructor = 1;
  // A type without dimensions is a TypeSpecifierValue, whose first word is
  // a type row (never 0); an array type is a DeclaredType, whose first word
  // (the parameter direction) is still 0.
  if (const auto *Word = static_cast<const uint32_t *>(Rhs[0].value)) {
    // The first word decides which of the two layouts is read, so both structs must keep their
    // present first field for this test to work.
    if (*Word) {
      uint32_t Code = static_cast<const TypeSpecifierValue *>(Rhs[0].value)->code;
      // A struct defined inside the constructor's type has a code of its own, which is mapped to
      // the general struct type here.
      Call->constructedType = Code == kTypeInlineStruct ? uint32_t(GTS_Struct) : Code;
    } else {
      auto *Declared = static_cast<DeclaredType *>(Rhs[0].value);
      const QualifiedType &Type = Declared->type;
      Call->constructedType = Type.typeSpecifier;
      Call->arrayDimensionCount = Type.arrayDimensionCount;
      Call->arraySizes = Type.arraySizes;
      // The effects move from the declared type to the call. Clearing the source keeps one holder
      // from being attached in two places in the tree.
      Call->sizeEffects = Declared->sizeEffects;
      Declared->sizeEffects = nullptr;
    }
  }
  Result.value = Call;
  return true;
}

// Whether Object names a variable, or a member or element of one, maybe in
// parentheses: a run-time sized array has a length only there, where its
// buffer is known (not as a conditional's or a sequence's value).
static bool parserNamesStorage(const ParseTreeNode *Object) {
  // Exactly one child is required at every step: (a) and ((a)) lead to a, while (a, b) stops the
  // walk, and its kind is then refused below.
  while (Object && Object->kind == PNK_Parenthesised && Object->childCount == 1)
    Object = Object->children[0];
  return Object && (Object->kind == PNK_Leaf || Object->kind == PNK_FieldSelection ||
                    Object->kind == PNK_Index);
}

// The method a call on Object names: "#array", "#vector" or "#matrix" for
// length; null after reporting why there is none. An array's length is
// taken of any array value, a vector's or a matrix's of a name, a
// selection, a call or a parenthesised value.
static const char *parserMethodName(ParseContext *Context, ParseTreeNode *Object,
                                    const char *Name) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  QualifiedType Type = {};
  uint32_t ArrayKind = AK_None;
  // An object without a symbol leaves Type all zero. It then has no array dimensions and takes the
  // branch for other types.
  if (Object && Object->symbolId)
    GetSymbolType(State, Context->programTable, Object->symbolId, Context->stage, &Type, nullptr,
                  nullptr, &ArrayKind, nullptr);
  bool IsLength = Name && !std::strcmp(Name, "length");
  uint32_t Kind = Object ? Object->kind : PNK_Error;
  DiagId Error = DiagId::IllegalMethodCall;
  // The array dimensions are tested first, so an array of vectors answers with its array length
  // and not with the length of its elements.
  if (Type.arrayDimensionCount) {
    if (Kind == PNK_Leaf || Kind == PNK_FieldSelection || Kind == PNK_Index || Kind == PNK_Call ||
        Kind == PNK_Parenthesised) {
      // The tests go from the general to the particular: an unknown method name, an array with no
      // size, a run-time sized array reached through a value, and geometry inputs whose size is
      // still open. So (c ? p : q).length() on run-time sized arrays is refused even though each
      // operand alone would be accepted.
      if (!IsLength)
        Error = DiagId::UndefinedMethod;
      else if (ArrayKind != AK_Sized && ArrayKind != AK_RuntimeSized)
        Error = DiagId::LengthOfUnsizedArray;
      else if (ArrayKind == AK_RuntimeSized && !parserNamesStorage(Object))
        Error = DiagId::LengthOfRuntimeSizedValue;
      else if (ContextGeometryInputsUnsized(Context, Type.storageQualifier)) {
        // This message takes different arguments from the shared one at the end, so it is reported
        // here and the function leaves at once to avoid a second message.
        InfoLogAddDiagAt(Context->log, Object->token, DiagId::GeometryInputNotYetSized,
                         "asked its length");
        return nullptr;
      } else
        return "#array";
    }
  } else {
    uint32_t T = Type.typeSpecifier;
    // The range test guards the table lookup that follows it, and a single row tells a vector from
    // a matrix.
    bool Vector = T >= GTS_Double && T <= 21 && TypeInfo(T).rows == 1;
    // Either the language version or the extension is enough to allow length() on vectors and
    // matrices; the kind of object is limited in both cases.
    bool Allowed = (ContextFeatureAvailable(Context, GLSLFeature::VectorMatrixLengthMethods) ||
                    ContextExtension(Context, EXT_ARB_shading_language_420pack)) &&
                   (Kind == PNK_Leaf || Kind == PNK_FieldSelection || Kind == PNK_Index ||
                    Kind == PNK_Call || Kind == PNK_Parenthesised);
    if ((Vector || IsMatrixType(T)) && Allowed) {
      if (IsLength)
        return Vector ? "#vector" : "#matrix";
      // The type does have a method, so the name is what is wrong. Types without any method keep
      // the IllegalMethodCall set at the start.
      Error = DiagId::UndefinedMethod;
    }
  }
  InfoLogAddDiagAt(Context->log, Object ? Object->token : nullptr, Error, Name ? Name : "");
  return nullptr;
}

bool ActFunctionIdentifierFromPostfixExpression(ParseContext *Context, ParserValue &Result,
                                                ParserValue *Rhs) {
  // The form of the callee decides the kind of call: a name or an indexed name is a function or a
  // subroutine uniform, a field selection is a method on an object, and anything else cannot be
  // called.
  ParseTreeNode *Callee = parserNode(Rhs[0]);
  ParserCallRecord *Call = nullptr;
  if (Callee && (Callee->kind == PNK_Leaf || Callee->kind == PNK_Index)) {
    // A call through a subroutine uniform (or an element of an array of
    // them) is node 62 over node 63, which takes the arguments.
    ParseTreeNode *Named = Callee;
    // Follows the first child through every index, so u[1][2] leads to the leaf u, whose name is
    // then looked up.
    while (Named->kind == PNK_Index && Named->childCount && Named->children[0])
      Named = Named->children[0];
    SymbolId Id = 0;
    auto *Record = Named->kind == PNK_Leaf && Named->token && Named->token->text
                       ? static_cast<FullySpecifiedType *>(SymTabFindByName(
                             Context->programTable, Named->token->text, &Id, false))
                       : nullptr;
    // Only a variable with the subroutine-uniform qualifier changes the form of the call. Another
    // name, found or not, gives a plain call that ASTResolveFunctionCall deals with later.
    bool Subroutine = Record && Record->kind == SK_Variable &&
                      Record->type.storageQualifier == GSQ_SubroutineUniform;
    Call = parserNewCall(Context, Callee->kind == PNK_Leaf ? Callee->token : Rhs[0].token);
    if (Call && Subroutine) {
      Call->call->kind = PNK_SubroutineCall;
      Call->call->token = Named->token;
      // The uniform node must be added before the index expression, because parserAddArgument puts
      // the arguments below the first child. A callee without an index gives the call this one
      // child.
      ParseTreeNode *Uniform = ASTCreateNode(Context, PNK_SubroutineUniform, Named->token);
      if (!Uniform || !ASTAddChild(Context->log, Call->call, Uniform) ||
          (Callee->kind == PNK_Index && !ASTAddChild(Context->log, Call->call, Callee)))
        return false;
    }
  } else if (Callee && Callee->kind == PNK_FieldSelection && Callee->childCount == 2 &&
             Callee->children[1]) {
    // The selection node itself is not used any further. The object goes into the record and the
    // field's name is read as the method name, which is why the selection had to stay unchecked
    // until now.
    ParseTreeNode *Object = Callee->children[0];
    const char *Name = Callee->children[1]->token ? Callee->children[1]->token->text : nullptr;
    const char *Method = parserMethodName(Context, Object, Name);
    // parserMethodName has already reported the reason, so nothing is added to the log here.
    if (!Method)
      return false;
    Call = parserNewCall(Context, Callee->children[1]->token);
    if (Call) {
      Call->object = Object;
      Call->methodName = Method;
    }
  } else {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::InvalidFunctionCall);
    return false;
  }
  Result.value = Call;
  return Call != nullptr;
}

// Unary and binary operators --------------------------------------------------

bool ActUnaryExpressionFromPostfixExpression(ParseContext *Context, ParserValue &,
                                             ParserValue *Rhs) {
  // From here on the operand is an ordinary value and can no longer be the callee of a method
  // call, so an open selection is resolved at this point.
  ParseTreeNode *Node = parserNode(Rhs[0]);
  CheckNameIsValue(Context, Node);
  return parserCompleteSelection(Context, Node);
}

// No completion is needed as in ActPostIncrement: the operand is a unary expression, and its
// selection was resolved when it became one.
bool ActPreIncrement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return parserExpression(Context, Result, PNK_PreIncrement, Rhs[0].token, parserNode(Rhs[1]),
                          nullptr);
}

bool ActPreDecrement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return parserExpression(Context, Result, PNK_PreDecrement, Rhs[0].token, parserNode(Rhs[1]),
                          nullptr);
}

bool ActUnaryOperation(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Operator = parserNode(Rhs[0]);
  // The operator node was made when the operator was read. It receives its operand now, is checked
  // as a whole and becomes the value of the expression.
  if (!Operator || !ASTAddChild(Context->log, Operator, parserNode(Rhs[1])))
    return false;
  ASTCheckExpression(Context, Operator);
  Result.value = Operator;
  return true;
}

// Each macro defines one public action for each operator, named Act plus the given name, so the
// names in the list below must match the entries the grammar uses.
#define PXC_OPERATOR_ACTION(Name, Kind)                                                            \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {                   \
    return parserOperator(Context, Result, Rhs, Kind);                                             \
  }
// Text is the wording used for the operator when the version does not have the feature.
#define PXC_FEATURE_OPERATOR_ACTION(Name, Kind, Feature, Text)                                     \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {                   \
    return parserFeatureOperator(Context, Result, Rhs, Kind, Feature, Text);                       \
  }
#define PXC_BINARY_ACTION(Name, Kind)                                                              \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {                   \
    return parserBinary(Context, Result, Rhs, Kind);                                               \
  }
// For binary operators behind a feature. The plain binary macro does no version test, so choosing
// between the two decides whether an operator is checked against the version.
#define PXC_INTEGER_BINARY_ACTION(Name, Kind, Feature, Text)                                       \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {                   \
    return parserIntegerBinary(Context, Result, Rhs, Kind, Feature, Text);                         \
  }

// Bitwise, shift and modulus-assign operators are tied to a feature, while arithmetic, comparison
// and logical ones are open to every version. "%" itself is left out of the list because an
// extension can also provide it; see ActModulo.
PXC_OPERATOR_ACTION(UnaryPlusOperator, PNK_UnaryPlus)
PXC_OPERATOR_ACTION(NegateOperator, PNK_Negate)
PXC_OPERATOR_ACTION(LogicalNotOperator, PNK_LogicalNot)
PXC_FEATURE_OPERATOR_ACTION(BitwiseNotOperator, PNK_BitwiseNot, GLSLFeature::BitwiseOperators,
                            "bitwise operators")
PXC_BINARY_ACTION(Multiply, PNK_Multiply)
PXC_BINARY_ACTION(Divide, PNK_Divide)
PXC_BINARY_ACTION(Add, PNK_Add)
PXC_BINARY_ACTION(Subtract, PNK_Subtract)
PXC_INTEGER_BINARY_ACTION(ShiftLeft, PNK_ShiftLeft, GLSLFeature::BitwiseOperators, "<< operators")
PXC_INTEGER_BINARY_ACTION(ShiftRight, PNK_ShiftRight, GLSLFeature::BitwiseOperators, ">> operators")
PXC_BINARY_ACTION(Less, PNK_Less)
PXC_BINARY_ACTION(Greater, PNK_Greater)
PXC_BINARY_ACTION(LessEqual, PNK_LessEqual)
PXC_BINARY_ACTION(GreaterEqual, PNK_GreaterEqual)
PXC_BINARY_ACTION(Equal, PNK_Equal)
PXC_BINARY_ACTION(NotEqual, PNK_NotEqual)
PXC_INTEGER_BINARY_ACTION(BitwiseAnd, PNK_BitwiseAnd, GLSLFeature::BitwiseOperators, "& operators")
PXC_INTEGER_BINARY_ACTION(BitwiseXor, PNK_BitwiseXor, GLSLFeature::BitwiseOperators, "^ operators")
PXC_INTEGER_BINARY_ACTION(BitwiseOr, PNK_BitwiseOr, GLSLFeature::BitwiseOperators, "| operators")
PXC_BINARY_ACTION(LogicalAnd, PNK_LogicalAnd)
PXC_BINARY_ACTION(LogicalXor, PNK_LogicalXor)
PXC_BINARY_ACTION(LogicalOr, PNK_LogicalOr)
PXC_OPERATOR_ACTION(AssignOperator, PNK_Assign)
PXC_OPERATOR_ACTION(MultiplyAssignOperator, PNK_MultiplyAssign)
PXC_OPERATOR_ACTION(DivideAssignOperator, PNK_DivideAssign)
PXC_FEATURE_OPERATOR_ACTION(ModuloAssignOperator, PNK_ModuloAssign, GLSLFeature::ModulusOperator,
                            "modulus assign operator")
PXC_OPERATOR_ACTION(AddAssignOperator, PNK_AddAssign)
PXC_OPERATOR_ACTION(SubtractAssignOperator, PNK_SubtractAssign)
PXC_FEATURE_OPERATOR_ACTION(ShiftLeftAssignOperator, PNK_ShiftLeftAssign,
                            GLSLFeature::BitwiseOperators, "<<= operators")
PXC_FEATURE_OPERATOR_ACTION(ShiftRightAssignOperator, PNK_ShiftRightAssign,
                            GLSLFeature::BitwiseOperators, ">>= operators")
PXC_FEATURE_OPERATOR_ACTION(AndAssignOperator, PNK_AndAssign, GLSLFeature::BitwiseOperators,
                            "&= operators")
PXC_FEATURE_OPERATOR_ACTION(XorAssignOperator, PNK_XorAssign, GLSLFeature::BitwiseOperators,
                            "^= operators")
PXC_FEATURE_OPERATOR_ACTION(OrAssignOperator, PNK_OrAssign, GLSLFeature::BitwiseOperators,
                            "|= operators")

#undef PXC_OPERATOR_ACTION
#undef PXC_FEATURE_OPERATOR_ACTION
#undef PXC_BINARY_ACTION
#undef PXC_INTEGER_BINARY_ACTION

bool ActModulo(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // GL_EXT_gpu_shader4 brings "%" to every version.
  if (!ContextExtension(Context, EXT_EXT_gpu_shader4) &&
      !ContextFeatureReported(Context, Rhs[1].token, GLSLFeature::ModulusOperator,
                              "modulus operator"))
    return false;
  // Reached when either the extension or the version allows "%". The extension is asked first, so
  // no version message appears while it is on.
  return parserBinary(Context, Result, Rhs, PNK_Modulo);
}

bool ActConditionalQuestion(ParseContext *Context, ParserValue &, ParserValue *) {
  // Runs at the "?", before the second operand is parsed. The depth and the scope stay raised
  // until ActConditional takes both back, so the two actions must remain a pair.
  ++Context->conditionalDepth;
  return parserPushScope(Context);
}

bool ActConditional(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  if (!parserStatement(Context, Result, PNK_Conditional, Rhs[2].token,
                       {parserNode(Rhs[0]), parserNode(Rhs[2]), parserNode(Rhs[4])}))
    return false;
  // The check runs before the depth is lowered and the scope is closed, while names that belong to
  // the operands' scope can still be found.
  ASTCheckExpression(Context, parserNode(Result));
  // The depth is unsigned, so the test keeps a count of 0 from wrapping round to the largest
  // value.
  if (Context->conditionalDepth)
    --Context->conditionalDepth;
  return PopScopeAndRestorePrecision(Context);
}

bool ActAssignment(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Operator = parserNode(Rhs[1]);
  // The left side is added first and the right side second; the checks of assignments depend on
  // that order. Rhs[1] is the node that one of the assignment-operator actions made.
  if (!Operator || !ASTAddChild(Context->log, Operator, parserNode(Rhs[0])) ||
      !ASTAddChild(Context->log, Operator, parserNode(Rhs[2])))
    return false;
  ASTCheckExpression(Context, Operator);
  Result.value = Operator;
  return true;
}

bool ActYuvStandardItu601(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The token tells the standards apart, so the other two actions can use this one without change.
  Result.value = DeclareYuvCscConstant(Context, Rhs[0].token);
  return Result.value != nullptr;
}

bool ActYuvStandardItu601FullRange(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return ActYuvStandardItu601(Context, Result, Rhs);
}

bool ActYuvStandardItu709(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return ActYuvStandardItu601(Context, Result, Rhs);
}

bool ActExpressionFromAssignmentExpression(ParseContext *Context, ParserValue &Result,
                                           ParserValue *Rhs) {
  // Even a single expression is wrapped in a sequence. ActCommaExpression can then append to it,
  // and ActParenthesisedExpression has a node to retag.
  return parserExpression(Context, Result, PNK_Sequence, Rhs[0].token, parserNode(Rhs[0]), nullptr);
}

bool ActCommaExpression(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Sequence = parserNode(Rhs[0]);
  // The list grows in place: a, b, c ends as one sequence with three children and not as nested
  // pairs. Result needs no assignment, as the value remains the node of the first symbol.
  if (!Sequence || !ASTAddChild(Context->log, Sequence, parserNode(Rhs[2])))
    return false;
  // The symbol belonged to the shorter list, whose value was that of its former last operand. It
  // is cleared so that the check works it out again for the new last one.
  Sequence->symbolId = 0;
  ASTCheckExpression(Context, Sequence);
  return true;
}

// Statements ------------------------------------------------------------------

bool ActSimpleStatementFromJumpStatement(ParseContext *Context, ParserValue &Result,
                                         ParserValue *Rhs) {
  ScannerToken *Token = Rhs[0].token;
  // The statement is recognised by its first token. A missing token becomes code 0 and ends in the
  // default case as an internal error.
  switch (Token ? Token->code : 0) {
  case TK_KW_Break:
    // Inside a loop "break" is always in place. Outside one, the message mentions switch only
    // where the version has switch statements, and there an open switch makes it valid too.
    if (!Context->loopDepth) {
      if (!ContextFeatureAvailable(Context, GLSLFeature::SwitchStatements))
        InfoLogAddDiagAt(Context->log, Token, DiagId::BreakOutsideLoop);
      else if (!Context->switchStack)
        InfoLogAddDiagAt(Context->log, Token, DiagId::BreakOutsideLoopOrSwitch);
    }
    // The node is made even after the message, so the tree stays complete and the parse continues.
    if (!parserStatement(Context, Result, PNK_Break, Token, {}))
      return false;
    break;
  case TK_KW_Continue:
    if (!Context->loopDepth)
      InfoLogAddDiagAt(Context->log, Token, DiagId::ContinueOutsideLoop);
    if (!parserStatement(Context, Result, PNK_Continue, Token, {}))
      return false;
    break;
  case TK_KW_Discard:
    if (!parserStatement(Context, Result, PNK_Discard, Token, {}))
      return false;
    break;
  case TK_KW_Return: {
    // The returns are checked when the function is complete; the value is
    // read here, in source order, like any other expression.
    ParseTreeNode *Node = ASTCreateNode(Context, PNK_Return, Token);
    // A bare "return;" carries no value and gives a node without children, while a value passed up
    // by ActReturnValue becomes its single child.
    if (!Node || (Rhs[0].value && !ASTAddChild(Context->log, Node, parserNode(Rhs[0]))))
      return false;
    MarkVariableUses(Context, Node);
    Result.value = Node;
    // Leaves without reaching the common check below, which serves break, continue and discard.
    return true;
  }
  default:
    return CountInternalError(Context->log);
  }
  ASTCheckExpression(Context, parserNode(Result));
  return true;
}

bool ActReturnValue(ParseContext *, ParserValue &Result, ParserValue *Rhs) {
  // Just the value is set. The token has to stay the "return" keyword, since the jump statement's
  // action selects its case by it.
  Result.value = Rhs[1].value;
  return true;
}

// Each statement starts with no precision referenced.
bool ActStatementFromCompoundStatement(ParseContext *Context, ParserValue &, ParserValue *) {
  Context->largestPrecision = 0;
  return true;
}

bool ActStatementFromSimpleStatement(ParseContext *Context, ParserValue &, ParserValue *) {
  Context->largestPrecision = 0;
  return true;
}

bool ActBlockOpen(ParseContext *Context, ParserValue &, ParserValue *) {
  return parserPushScope(Context);
}

// Closes the scope that ActBlockOpen opened and brings back the default precisions that were in
// force before it. The statement list inside is passed up as the block's value.
bool ActBlock(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = Rhs[1].value;
  return PopScopeAndRestorePrecision(Context);
}

// An empty body still gets a list node, because ActFunctionDefinition may have to put the header's
// size effects into it. Unlike ActBlock, the two body actions neither open nor close a scope.
bool ActEmptyBodyBlock(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  RecordFunctionBodyPositions(Context, Rhs[0].token, Rhs[1].token);
  return parserStatement(Context, Result, PNK_StatementList, Rhs[0].token, {});
}

bool ActBodyBlock(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  RecordFunctionBodyPositions(Context, Rhs[0].token, Rhs[2].token);
  Result.value = Rhs[1].value;
  return true;
}

bool ActStatementListFromStatement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return parserStatement(Context, Result, PNK_StatementList, Rhs[0].token, {parserNode(Rhs[0])});
}

bool ActNextStatement(ParseContext *Context, ParserValue &, ParserValue *Rhs) {
  ParseTreeNode *List = parserNode(Rhs[0]);
  // The list is extended in place. A statement without a node is passed on as null and becomes an
  // empty slot.
  return List && ASTAddChild(Context->log, List, parserNode(Rhs[1]));
}

// Runs after the "if" and before its condition, so the condition and the branches lie inside the
// raised depth and the new scope. The action has no symbols of its own to take a value from, so
// Result is cleared explicitly.
bool ActSelectionScopeOpen(ParseContext *Context, ParserValue &Result, ParserValue *) {
  ++Context->conditionalDepth;
  Result = ParserValue{nullptr, nullptr};
  return parserPushScope(Context);
}

bool ActIfElse(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Branches = static_cast<ParserSelectionRecord *>(
      AllocParserRecord(Context, sizeof(ParserSelectionRecord)));
  // The scope is closed and opened again, so the depth of scopes is the same afterwards.
  // ActSelectionStatement still finds exactly one to close, as it does after an "if" without
  // "else".
  if (!Branches || !PopScopeAndRestorePrecision(Context) || !parserPushScope(Context))
    return false;
  Branches->whenTrue = parserNode(Rhs[0]);
  Branches->whenFalse = parserNode(Rhs[2]);
  Result.value = Branches;
  return true;
}

bool ActSelectionRestStatementFromStatement(ParseContext *Context, ParserValue &Result,
                                            ParserValue *Rhs) {
  auto *Branches = static_cast<ParserSelectionRecord *>(
      AllocParserRecord(Context, sizeof(ParserSelectionRecord)));
  if (!Branches)
    return false;
  // whenFalse is not set and stays null from the zeroed record, which becomes the empty third slot
  // of the "if" node.
  Branches->whenTrue = parserNode(Rhs[0]);
  Result.value = Branches;
  return true;
}

bool ActSelectionStatement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Branches = static_cast<ParserSelectionRecord *>(Rhs[5].value);
  if (!Branches)
    return CountInternalError(Context->log);
  // Closes the scope opened by ActSelectionScopeOpen, or the one ActIfElse put in its place. The
  // condition and the branches are already complete nodes, so they no longer need it.
  if (!PopScopeAndRestorePrecision(Context))
    return false;
  if (Context->conditionalDepth)
    --Context->conditionalDepth;
  ParseTreeNode *Condition = parserNode(Rhs[3]);
  // The condition is consumed by the statement and not by another expression, so its read has to
  // be recorded here.
  MarkVariableRead(Context, Condition);
  if (!parserStatement(Context, Result, PNK_If, Rhs[0].token,
                       {Condition, Branches->whenTrue, Branches->whenFalse}))
    return false;
  ASTCheckExpression(Context, parserNode(Result));
  return true;
}

bool ActLoopOpen(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // The depth is what "break" and "continue" are checked against, so it must be raised before the
  // loop's body is parsed.
  ++Context->loopDepth;
  Result = ParserValue{nullptr, nullptr};
  return parserPushScope(Context);
}

// The loop's scope and depth end here and not in the actions that build the loop nodes. Those
// three must therefore not close anything themselves.
bool ActLoopClose(ParseContext *Context, ParserValue &Result, ParserValue *) {
  if (Context->loopDepth)
    --Context->loopDepth;
  Result = ParserValue{nullptr, nullptr};
  return PopScopeAndRestorePrecision(Context);
}

bool ActWhileLoop(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The condition is the first child and the body the second.
  if (!parserStatement(Context, Result, PNK_While, Rhs[0].token,
                       {parserNode(Rhs[3]), parserNode(Rhs[5])}))
    return false;
  ASTCheckExpression(Context, parserNode(Result));
  return true;
}

bool ActDoWhileLoop(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The children are stored in the order of a while loop, condition and then body, although the
  // source has the body first. That is why Rhs[6] comes before Rhs[2].
  if (!parserStatement(Context, Result, PNK_DoWhile, Rhs[0].token,
                       {parserNode(Rhs[6]), parserNode(Rhs[2])}))
    return false;
  ASTCheckExpression(Context, parserNode(Result));
  return true;
}

bool ActForLoop(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The four slots are the initialisation, the condition, the step and the body. Parts left out of
  // the header remain as empty slots, so the body is always the fourth child.
  if (!parserStatement(
          Context, Result, PNK_For, Rhs[0].token,
          {parserNode(Rhs[3]), parserNode(Rhs[4]), parserNode(Rhs[5]), parserNode(Rhs[7])}))
    return false;
  // The whole loop node goes to ASTCheckCondition, unlike the other loops, which use the general
  // check.
  ASTCheckCondition(Context, parserNode(Result));
  return true;
}

bool ActSwitchCondition(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The value is passed on before the version test, so it is set on every path.
  Result.value = Rhs[1].value;
  // Without switch statements no record or scope is made here. ActSwitchStatement reports the
  // feature and gives up before it would close them, so the two stay balanced.
  if (!ContextFeatureAvailable(Context, GLSLFeature::SwitchStatements))
    return true;
  auto *Switch =
      static_cast<ParserSwitchRecord *>(AllocParserRecord(Context, sizeof(ParserSwitchRecord)));
  if (!Switch)
    return false;
  // The depths at the start of the switch are kept so that labels can be compared with them. The
  // record goes on the front of the list, which makes the innermost switch the one that labels and
  // "break" see.
  Switch->conditionalDepth = Context->conditionalDepth;
  Switch->loopDepth = Context->loopDepth;
  Switch->next = static_cast<ParserSwitchRecord *>(Context->switchStack);
  Context->switchStack = Switch;
  return parserPushScope(Context);
}

bool ActSwitchStatement(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  if (!ContextFeatureReported(Context, Rhs[0].token, GLSLFeature::SwitchStatements, "switch"))
    return false;
  ParseTreeNode *Body = parserNode(Rhs[3]);
  // An empty switch has no statement list, so one is made at the brace. The switch node then
  // always has a body as its second child.
  if (!Body && !(Body = ASTCreateNode(Context, PNK_StatementList, Rhs[2].token)))
    return false;
  ParseTreeNode *Selector = parserNode(Rhs[1]);
  MarkVariableRead(Context, Selector);
  if (!parserStatement(Context, Result, PNK_Switch, Rhs[0].token, {Selector, Body}))
    return false;
  // The record is unlinked once its statements are parsed, which makes the enclosing switch, if
  // there is one, current again.
  if (auto *Switch = static_cast<ParserSwitchRecord *>(Context->switchStack))
    Context->switchStack = Switch->next;
  if (!PopScopeAndRestorePrecision(Context))
    return false;
  ASTCheckExpression(Context, parserNode(Result));
  return true;
}

// Reports a case or default label outside its switch; true when it is in
// place.
static bool parserCheckLabel(ParseContext *Context, ScannerToken *Token, DiagId Outside,
                             DiagId Nested) {
  auto *Switch = static_cast<ParserSwitchRecord *>(Context->switchStack);
  if (!Switch) {
    InfoLogAddDiagAt(Context->log, Token, Outside);
    return false;
  }
  // A label must stand at the same depths as its switch. For a switch opened at conditional depth
  // 0, a case inside an "if" in its body sees depth 1 and is reported as nested. Blocks raise
  // neither count, so a label within plain braces passes this test.
  if (Switch->conditionalDepth != Context->conditionalDepth ||
      Switch->loopDepth != Context->loopDepth) {
    InfoLogAddDiagAt(Context->log, Token, Nested);
    return false;
  }
  return true;
}

bool ActCaseLabel(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = nullptr;
  if (!ContextFeatureAvailable(Context, GLSLFeature::SwitchStatements))
    return true;
  // The result is not used: a misplaced label has been reported and still gets its node, so that
  // its expression is checked as well.
  parserCheckLabel(Context, Rhs[0].token, DiagId::CaseOutsideSwitch, DiagId::CaseNestedInSwitch);
  return parserExpression(Context, Result, PNK_Case, Rhs[0].token, parserNode(Rhs[1]), nullptr);
}

bool ActDefaultLabel(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // Without switch statements the label has no node and no message of its own; the message comes
  // from the enclosing switch statement.
  Result.value = nullptr;
  if (!ContextFeatureAvailable(Context, GLSLFeature::SwitchStatements))
    return true;
  parserCheckLabel(Context, Rhs[0].token, DiagId::DefaultOutsideSwitch,
                   DiagId::DefaultNestedInSwitch);
  return parserStatement(Context, Result, PNK_Default, Rhs[0].token, {});
}

// Function definitions --------------------------------------------------------

// The side effects of the sizes in a definition's header run each time
// the function is entered, as its parameters are declared: the header's
// holder waits below the definition for the body, which runs it first. A
// prototype declares no parameters and runs nothing.
bool ActFunctionDefinitionPrototype(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Definition = nullptr;
  auto *Header = static_cast<FunctionHeader *>(Rhs[0].value);
  bool Ok = BeginFunctionDefinition(Context, Header, &Definition);
  // The holder is added only when the definition could be started. It is the definition's sole
  // child for now, and ActFunctionDefinition takes it out again.
  if (Ok && Definition && Header->sizeEffects)
    Ok = ASTAddChild(Context->log, Definition, Header->sizeEffects);
  Result.value = Definition;
  return Ok;
}

bool ActFunctionDefinition(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  ParseTreeNode *Definition = parserNode(Rhs[0]);
  ParseTreeNode *Body = parserNode(Rhs[1]);
  Result.value = Definition;
  // A child at this stage can only be the holder of the size effects, since the body has not been
  // added yet. Taking it out leaves the definition as EndFunctionDefinition gets it for functions
  // without such effects.
  if (Definition && Definition->childCount) {
    ParseTreeNode *Effects = TakeChildAt(Context, Definition, 0);
    if (!Effects || !Body || !ASTAddChild(Context->log, Body, Effects))
      return false;
    // Appending puts the holder last, and the rotation brings it to the front while the others
    // keep their order: [s1, s2, E] becomes [E, s1, s2]. With an empty body the holder is the
    // single element and nothing moves.
    std::rotate(Body->children, Body->children + Body->childCount - 1,
                Body->children + Body->childCount);
  }
  return EndFunctionDefinition(Context, Definition, Body);
}

// Translation unit ------------------------------------------------------------

bool ActTranslationUnitFromExternalDeclaration(ParseContext *Context, ParserValue &Result,
                                               ParserValue *Rhs) {
  // The expression checks record the built-ins written from here on, and
  // functions are symbols.
  Context->tracksBuiltInWrites = 1;
  Context->declaresFunctions = 1;
  ParseTreeNode *Root = ASTCreateNode(Context, PNK_TranslationUnit, Rhs[0].token);
  if (!Root)
    return false;
  // The root must be in the context before parserAddToRoot is called, because that function reads
  // it from there and not from Result.
  Context->root = Root;
  Result.value = Root;
  return parserAddToRoot(Context, Rhs[0]);
}

bool ActNextExternalDeclaration(ParseContext *Context, ParserValue &, ParserValue *Rhs) {
  // The root is taken from the context, so the value of the first symbol is not needed and Result
  // stays as it is.
  return parserAddToRoot(Context, Rhs[1]);
}

bool ActExternalDeclarationFromDeclaration(ParseContext *Context, ParserValue &, ParserValue *) {
  // Clears the mark that ActVersionMarker set, so it is 1 only until the unit's first declaration
  // has been parsed.
  Context->versionMarkerSeen = 0;
  return true;
}

bool ActVersionMarker(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  uint32_t Version = VersionMarkerVersion(*Rhs[0].token);
  const GLSLCompilerData *Data = Context->compilerData;
  // A version outside the supported range is counted as an internal error, yet it is still put in
  // force below and the parse goes on.
  if (!IsLanguageVersionSupported(ContextApi(Context), Data ? Data->desktopVersionRange : nullptr,
                                  Version))
    CountInternalError(Context->log);
  Context->languageVersion = Version;
  Context->versionMarkerSeen = 1;
  // Each unit of the program begins with its marker.
  ForgetShaderUses(Context);
  // A marker has no node, so parserAddToRoot adds nothing to the tree for it.
  Result.value = nullptr;
  return true;
}

bool ActExtensionStateMarker(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // On this kind of token the lineStart field does not point at source text: it carries the
  // address of a set of extensions.
  const auto *Snapshot = reinterpret_cast<const GLSLExtensionSet *>(Rhs[1].token->lineStart);
  if (!Snapshot)
    return CountInternalError(Context->log);
  // The whole set is copied and replaces the one in force, so extensions that are missing from the
  // snapshot are off from this point on.
  Context->enabledExtensions = *Snapshot;
  Result.value = nullptr;
  return true;
}

// The table is built from the same list that names the actions, so an entry added to
// ParserActions.def appears here without further work. It is static, so the pointer stays valid;
// CountOut may be null when the count is not wanted.
const ParserActionInfo *GetParserActions(unsigned *CountOut) {
  static const ParserActionInfo Actions[] = {
#define GLSL_PARSER_ACTION(Name, Alternative, Status)                                              \
  {#Name, #Alternative, ParserActionStatus::Status},
#include "glsl/frontend/parse/ParserActions.def"
  };
  if (CountOut)
    *CountOut = sizeof(Actions) / sizeof(Actions[0]);
  return Actions;
}

} // namespace pxc
