//===- DeclarationActions.cpp - Actions of declarations -------------------===//
//
// The declarators of variable declarations, precision statements,
// invariant and precise statements, function headers and parameters, and
// the declaration in a condition.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/sema/CallResolution.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/FunctionDeclarations.h"
#include "glsl/frontend/sema/InitializerLists.h"
#include "glsl/frontend/sema/LayoutEntries.h"
#include "glsl/frontend/sema/LayoutQualifierChecks.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstring>

namespace pxc {

namespace {

// Never returns null, so the result can go straight to strncmp and to the messages.
const char *declText(const ScannerToken *Token) { return Token && Token->text ? Token->text : ""; }

ParseTreeNode *declNode(const ParserValue &Value) {
  return static_cast<ParseTreeNode *>(Value.value);
}

// The declaration node of a declarator: the identifier alone, or node 44
// over an assignment (37) of the initializer.
ParseTreeNode *declareWithInitializer(ParseContext *Context, ParseTreeNode *Identifier,
                                      ParseTreeNode *Initializer, ScannerToken *Equals) {
  GLSLInfoLog *Log = Context->log;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Identifier->symbolId));
  const char *Text = declText(Identifier->token);
  // Without an initializer there is nothing to assign and the bare identifier is the result. A
  // const variable is reported here, yet its identifier is still returned so that parsing goes on.
  if (!Initializer) {
    if (Record && Record->type.storageQualifier == GSQ_Const)
      InfoLogAddDiagAt(Log, Identifier->token, DiagId::ConstNeedsInitializer, Text);
    return Identifier;
  }
  // Reported without stopping: the assignment is still built and checked.
  if (Record && Record->type.arrayDimensionCount && !ContextArrayValuesAvailable(Context))
    InfoLogAddDiagAt(Log, Identifier->token, DiagId::CannotInitialiseArrays, Text);
  // A brace list becomes a constructor call of the declared type; an
  // array it initialises is sized by it.
  if (Record && Initializer->kind == PNK_InitializerList &&
      ASTConvertInitializerList(Context, Initializer, &Record->type) &&
      Record->type.arrayDimensionCount && Record->type.arraySizes) {
    // The conversion works on the record's own type, so the outer size is copied to arraySize
    // after it has succeeded. Without this the record's array fields could disagree with its type.
    Record->arrayKind = AK_Sized;
    Record->arraySize = Record->type.arraySizes[0];
  }
  // The identifier must be the first child of the assignment and the initializer the second, as
  // target and source. A null return means the nodes could not be built or checked, and it makes
  // the caller's action fail.
  ParseTreeNode *Declaration = ASTCreateNode(Context, PNK_Sequence, Identifier->token);
  ParseTreeNode *Assign = ASTCreateNode(Context, PNK_Assign, Equals);
  if (!Declaration || !Assign || !ASTAddChild(Log, Assign, Identifier) ||
      !ASTAddChild(Log, Assign, Initializer) || !ASTCheckExpression(Context, Assign, true))
    return nullptr;
  // A rejected initialiser was reported; the declaration stays in the tree.
  if (!ASTAddChild(Log, Declaration, Assign) || !ASTCheckExpression(Context, Declaration))
    return nullptr;
  if (Record)
    MarkUsedInShader(Context, Identifier->symbolId, Record, UF_Assigned);
  return Declaration;
}

// The side effects of the sizes on the declaration's type run once, before
// the first declarator's own.
bool declTakeSizeEffects(ParseContext *Context, DeclaredType *Type, ParseTreeNode *Identifier) {
  // Detaching the effects from the shared type first is what makes them run once: later
  // declarators of the same list find null here.
  ParseTreeNode *Holder = Type->sizeEffects;
  Type->sizeEffects = nullptr;
  // The moved children are appended, then rotated to the front. With two children a and b of its
  // own and one moved child x, the node goes from a, b, x to x, a, b, so the type's sizes are
  // evaluated before the declarator's.
  uint32_t Own = Identifier->childCount;
  if (!MoveFirstChildren(Context->log, Holder, Holder->childCount, Identifier))
    return false;
  std::rotate(Identifier->children, Identifier->children + Own,
              Identifier->children + Identifier->childCount);
  return true;
}

// One declarator of a declaration, its node added to the list's.
bool declareDeclarator(ParseContext *Context, DeclaratorList *List, ScannerToken *Name,
                       const ArraySpecifierValue *Array, ParseTreeNode *Initializer,
                       ScannerToken *Equals) {
  DeclaredType *Type = List->type;
  GLSLInfoLog *Log = Context->log;
  // The type is shared by the whole list, and the default precision is applied to it in place. The
  // written precision is saved here and put back after the declarator, so each name starts from
  // what the source said.
  uint32_t Written = Type->type.precision;
  uint32_t Storage = Type->type.storageQualifier;
  // The storage needs both the fragment stage and the extension. The extension is tested in the
  // fragment stage alone, so a shader of another stage gets just the stage message and does not
  // mark the extension as used.
  if (Storage == GSQ_FragmentInOut) {
    if (Context->stage != BIS_Fragment)
      InfoLogAddDiagAt(Log, Name, DiagId::InoutNotSupported);
    else if (!CheckAndMarkExtension(EXT_EXT_shader_framebuffer_fetch, Context->enabledExtensions,
                                    Context->usedExtensions))
      InfoLogAddDiagAt(Log, Name, DiagId::InoutNeedsExtension, "GL_EXT_shader_framebuffer_fetch");
  }
  // Names starting with gl_ skip the default precision, so a redeclared built-in keeps the
  // precision its declaration wrote.
  if (std::strncmp(declText(Name), "gl_", 3))
    ApplyDefaultPrecision(Context, Name, Type->type);
  bool Invariant = Type->type.auxiliaryQualifiers & AB_Invariant;
  if (Invariant && Initializer)
    DeclareInvariant(Context, Name);
  ParseTreeNode *Identifier = DeclareSingleVariable(Context, Type, Name, Array, Initializer);
  // Effects are taken only by a declarator that was really declared. If the first one is an error
  // node, they stay on the type for the next one.
  if (Identifier && Identifier->kind != PNK_Error && Type->sizeEffects &&
      !declTakeSizeEffects(Context, Type, Identifier))
    return false;
  // An error node is passed on as it is, which keeps the declarator in the tree; null means the
  // action itself failed.
  ParseTreeNode *Node =
      Identifier ? (Identifier->kind == PNK_Error
                        ? Identifier
                        : declareWithInitializer(Context, Identifier, Initializer, Equals))
                 : nullptr;
  // Restored before the failure check, so the shared type is right on both paths.
  Type->type.precision = Written;
  if (!Node)
    return false;
  if (Invariant) {
    if (!Initializer)
      DeclareInvariant(Context, Name);
    // An invariant declarator adds no node to the list. The flag records that a name was present,
    // and ActInitDeclaratorListFromSingleDeclaration reads it so as not to take the list for a
    // type without a name.
    List->invariant = 1;
    return true;
  }
  // One declaration node serves the whole list and is made by the first declarator that needs it.
  // "int a, b = 1;" yields a node with two children: the identifier a, and the sequence node
  // holding b's assignment.
  if (!List->declaration) {
    List->declaration = ASTCreateNode(Context, PNK_Declaration, Name);
    if (!List->declaration)
      return false;
  }
  return ASTAddChild(Log, List->declaration, Node);
}

// Starts a list from the type in Type. The declaration and invariant fields are not set here but
// are tested later, so the code relies on AllocParserRecord giving zeroed records.
DeclaratorList *declNewList(ParseContext *Context, ParserValue &Result, const ParserValue &Type) {
  auto *List = static_cast<DeclaratorList *>(AllocParserRecord(Context, sizeof(DeclaratorList)));
  if (!List)
    return nullptr;
  List->type = static_cast<DeclaredType *>(Type.value);
  List->typeToken = Type.token;
  Result.value = List;
  if (!List->type) {
    CountInternalError(Context->log);
    return nullptr;
  }
  return List;
}

bool declSingle(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                const ArraySpecifierValue *Array, ParseTreeNode *Initializer,
                ScannerToken *Equals) {
  // Rhs[0] holds the type and Rhs[1] the name; the array and initializer sit at positions that
  // differ by grammar rule, so the callers pick them out.
  DeclaratorList *List = declNewList(Context, Result, Rhs[0]);
  if (!List)
    return false;
  // The layouts become the type's entries, shared by every declarator; a
  // layout error is reported and the declaration goes on. A built-in
  // redeclared without layouts keeps none: its rules read entries as
  // written layouts.
  DeclaredType *Type = List->type;
  CheckLayoutQualifiers(Context, Rhs[1].token, LDK_Variable, Type->type.storageQualifier,
                        &Type->layouts, &Type->type, Rhs[1].token);
  if (Type->layouts || std::strncmp(declText(Rhs[1].token), "gl_", 3))
    ASTBuildLayoutEntries(Context, Rhs[1].token, LDK_Variable, Type->type.storageQualifier,
                          Type->layouts, &Type->type, declText(Rhs[1].token));
  // Cleared once turned into entries, as later declarators take them from the shared type and must
  // not see the written layouts again.
  Type->layouts = nullptr;
  return declareDeclarator(Context, List, Rhs[1].token, Array, Initializer, Equals);
}

bool declMore(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
              const ArraySpecifierValue *Array, ParseTreeNode *Initializer, ScannerToken *Equals) {
  // Later declarators reuse the list and its type. Layouts are not looked at here because
  // declSingle has already processed them.
  auto *List = static_cast<DeclaratorList *>(Rhs[0].value);
  if (!List || !List->type)
    return CountInternalError(Context->log);
  Result.value = List;
  return declareDeclarator(Context, List, Rhs[2].token, Array, Initializer, Equals);
}

// The list of names of "qualifier name, name, ...;".
struct IdentifierListValue {
  // Holds the names after the first one; the first reaches declQualifierStatement through its own
  // grammar slot.
  ScannerToken *name;
  IdentifierListValue *next;
};

bool declQualifierStatement(ParseContext *Context, ParserValue *Rhs,
                            const IdentifierListValue *More) {
  const auto *Q = static_cast<const TypeQualifierSet *>(Rhs[0].value);
  if (!Q)
    return CountInternalError(Context->log);
  // The qualifier can arrive as its own flag or as an auxiliary bit, so both are tested.
  bool Invariant = Q->invariantSet || (Q->auxiliary & AB_Invariant);
  if (!Invariant && !Q->preciseSet) {
    // A user error is reported and true is returned, so parsing goes on; false is kept for
    // failures that stop the action.
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::QualifierBeforeIdentifier);
    return true;
  }
  // A null Name stands for the first name, which is not in the list. For "invariant a, b, c;" the
  // loop takes a from Rhs[1], moves to More for b, then follows next for c, and ends when next is
  // null. The first failure stops it.
  for (const IdentifierListValue *Name = nullptr;;) {
    ScannerToken *Token = Name ? Name->name : Rhs[1].token;
    if (!(Invariant ? DeclareInvariant(Context, Token) : DeclarePrecise(Context, Token)))
      return false;
    Name = Name ? Name->next : More;
    if (!Name)
      return true;
  }
}

} // namespace

// Declarations -------------------------------------------------------------------

// An interface-wide declaration: layout(triangles) in; and the like.
bool ActQualifierDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The declaration leaves no node in the tree; its effect is what the layout check does with the
  // qualifiers.
  Result.value = nullptr;
  auto *Q = static_cast<TypeQualifierSet *>(Rhs[0].value);
  if (!Q)
    return CountInternalError(Context->log);
  // The storage field is meaningful only when storageSet says so; otherwise the checks get
  // GSQ_None.
  uint32_t Storage = Q->storageSet ? Q->storage : uint32_t(GSQ_None);
  if (!CheckInterfaceBlockSupport(Context, Rhs[0].token, Storage, false, false, false))
    return false;
  // Auxiliary and interpolation qualifiers describe a variable, and there is none here. The
  // layouts of such a statement are not looked at after the report.
  if (Q->auxiliary || Q->interpolationSet) {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::InterfaceVaryingModifier,
                     declText(Rhs[0].token));
    return true;
  }
  CheckLayoutQualifiers(Context, Rhs[0].token, LDK_Interface, Storage, &Q->layouts, nullptr,
                        nullptr);
  return true;
}

bool ActPrototypeDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = nullptr;
  return DeclareFunctionPrototype(Context, static_cast<FunctionHeader *>(Rhs[0].value));
}

bool ActVariableDeclaration(ParseContext *, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<DeclaratorList *>(Rhs[0].value);
  // The node can be null: a list of invariant declarators, or a type declared alone without size
  // effects, puts nothing in the tree.
  Result.value = List ? List->declaration : nullptr;
  return true;
}

bool ActDefaultPrecisionDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = nullptr;
  const auto *Q = static_cast<const TypeQualifierSet *>(Rhs[1].value);
  const auto *Type = static_cast<const DeclaredType *>(Rhs[2].value);
  if (!Q || !Type)
    return CountInternalError(Context->log);
  uint32_t T = Type->type.typeSpecifier;
  // Accepts float, int, samplers and the run of type numbers from GTS_FirstImage to
  // GTS_AtomicUint. The range test depends on the order of the enum, so a type inserted between
  // those two would be accepted as well.
  if (T != GTS_Float && T != GTS_Int && !IsSamplerType(T) &&
      !(T >= GTS_FirstImage && T <= GTS_AtomicUint)) {
    InfoLogAddDiagAt(Context->log, Rhs[2].token, DiagId::DefaultPrecisionType,
                     TypeKeyword(T) ? TypeKeyword(T) : "");
    return true;
  }
  // The driver may force the precision of a type class (not atomic_uint).
  uint32_t Forced = T == GTS_AtomicUint ? 0 : ForcedTypeClassPrecision(Context->compilerData, T);
  // A nonzero forced precision wins over the written one; zero means that nothing is forced.
  return SetDefaultPrecision(Context, Forced ? Forced : Q->precision, T);
}

bool ActQualifyIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = nullptr;
  return declQualifierStatement(Context, Rhs, nullptr);
}

// Rhs[1] holds the first name and Rhs[2] the list of the others, which declQualifierStatement
// visits in source order.
bool ActQualifyIdentifiers(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  Result.value = nullptr;
  return declQualifierStatement(Context, Rhs, static_cast<IdentifierListValue *>(Rhs[2].value));
}

bool ActFirstListedIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Name =
      static_cast<IdentifierListValue *>(AllocParserRecord(Context, sizeof(IdentifierListValue)));
  // The next field is left as allocated; the walks over the list end at null, so this too needs
  // zeroed records.
  if (!Name)
    return false;
  Name->name = Rhs[1].token;
  Result.value = Name;
  return true;
}

bool ActNextListedIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Name =
      static_cast<IdentifierListValue *>(AllocParserRecord(Context, sizeof(IdentifierListValue)));
  auto *List = static_cast<IdentifierListValue *>(Rhs[0].value);
  // A failed allocation returns plain false, while a missing list is counted as an internal error.
  if (!Name || !List)
    return Name ? CountInternalError(Context->log) : false;
  Name->name = Rhs[2].token;
  IdentifierListValue *Last = List;
  // Appends at the tail to keep source order, so names are declared, and errors reported, in the
  // order they were written.
  while (Last->next)
    Last = Last->next;
  Last->next = Name;
  Result.value = List;
  return true;
}

// Declarators --------------------------------------------------------------------

bool ActInitDeclaratorListFromSingleDeclaration(ParseContext *Context, ParserValue &Result,
                                                ParserValue *Rhs) {
  auto *List = static_cast<DeclaratorList *>(Rhs[0].value);
  Result.value = List;
  // A list with a declaration node or the invariant flag has named something. What is left is a
  // type standing alone, and an array type such as "float[3];" then lacks the name it should size.
  if (!List || List->declaration || List->invariant || !List->type)
    return true;
  if (List->type->type.arrayDimensionCount)
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::ExpectArrayName);
  return true;
}
// In the four actions for later declarators Rhs[0] is the list and Rhs[2] the name. What follows
// shifts with the rule: an array specifier, when present, is in Rhs[3] and pushes the equals sign
// and initializer one place along.
bool ActNextDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declMore(Context, Result, Rhs, nullptr, nullptr, nullptr);
}
bool ActNextArrayDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declMore(Context, Result, Rhs, static_cast<ArraySpecifierValue *>(Rhs[3].value), nullptr,
                  nullptr);
}
bool ActNextInitialisedArrayDeclarator(ParseContext *Context, ParserValue &Result,
                                       ParserValue *Rhs) {
  return declMore(Context, Result, Rhs, static_cast<ArraySpecifierValue *>(Rhs[3].value),
                  declNode(Rhs[5]), Rhs[4].token);
}
bool ActNextInitialisedDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // Without an array specifier the equals sign is in Rhs[3] and the initializer in Rhs[4].
  return declMore(Context, Result, Rhs, nullptr, declNode(Rhs[4]), Rhs[3].token);
}

bool ActSingleDeclarationFromTypeOnlySpecifier(ParseContext *Context, ParserValue &Result,
                                               ParserValue *Rhs) {
  // A type without a declarator still gets a list, so the following rules can treat it like any
  // other declaration.
  DeclaratorList *List = declNewList(Context, Result, Rhs[0]);
  if (!List)
    return false;
  QualifiedType &Type = List->type->type;
  ApplyDefaultPrecision(Context, Rhs[0].token, Type);
  if (Type.auxiliaryQualifiers & AB_Invariant) {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::InvalidInvariant);
    // The bit is cleared after the report because the same type is shared by declarators that may
    // follow, and each would otherwise be handled as invariant.
    Type.auxiliaryQualifiers &= ~uint32_t(AB_Invariant);
  }
  CheckLayoutQualifiers(Context, Rhs[0].token, LDK_TypeOnly, Type.storageQualifier,
                        &List->type->layouts, &Type, nullptr);
  ASTBuildLayoutEntries(Context, Rhs[0].token, LDK_TypeOnly, Type.storageQualifier,
                        List->type->layouts, &Type, nullptr);
  List->type->layouts = nullptr;
  // A struct defined alone still runs its member sizes' side effects.
  if (ParseTreeNode *Effects = List->type->sizeEffects) {
    // Detached from the type before being hung on the declaration, so that a following declarator
    // cannot take the same effects a second time.
    List->type->sizeEffects = nullptr;
    List->declaration = ASTCreateNode(Context, PNK_Declaration, Rhs[0].token);
    if (!List->declaration || !ASTAddChild(Context->log, List->declaration, Effects))
      return false;
  }
  return true;
}
// In the four actions for first declarators the name is in Rhs[1], one place earlier than for
// later ones, so the array specifier is in Rhs[2] and the initializer in Rhs[3] or Rhs[4].
bool ActFirstDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declSingle(Context, Result, Rhs, nullptr, nullptr, nullptr);
}
bool ActFirstArrayDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declSingle(Context, Result, Rhs, static_cast<ArraySpecifierValue *>(Rhs[2].value), nullptr,
                    nullptr);
}
bool ActFirstInitialisedArrayDeclarator(ParseContext *Context, ParserValue &Result,
                                        ParserValue *Rhs) {
  return declSingle(Context, Result, Rhs, static_cast<ArraySpecifierValue *>(Rhs[2].value),
                    declNode(Rhs[4]), Rhs[3].token);
}
bool ActFirstInitialisedDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declSingle(Context, Result, Rhs, nullptr, declNode(Rhs[3]), Rhs[2].token);
}

// The declaration of a condition ("while (bool b = f())").
bool ActConditionDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The declarator and its initializer are reduced in two steps. This one just carries the type
  // and name in a list; ActConditionDeclaration declares the variable once the initializer is
  // known.
  DeclaratorList *List = declNewList(Context, Result, Rhs[0]);
  if (!List)
    return false;
  List->typeToken = Rhs[1].token; // the name, for the initializer
  return true;
}

bool ActConditionDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<DeclaratorList *>(Rhs[0].value);
  if (!List || !List->type)
    return CountInternalError(Context->log);
  ScannerToken *Name = List->typeToken;
  if (std::strncmp(declText(Name), "gl_", 3))
    ApplyDefaultPrecision(Context, Name, List->type->type);
  // The last argument says that an initializer exists, which is so in each condition declaration.
  // No array specifier is passed.
  ParseTreeNode *Identifier = DeclareSingleVariable(Context, List->type, Name, nullptr, true);
  ParseTreeNode *Node =
      Identifier && Identifier->kind != PNK_Error
          ? declareWithInitializer(Context, Identifier, declNode(Rhs[2]), Rhs[1].token)
          : Identifier;
  // The node itself is the result, with no declaration node around it, unlike a declaration
  // statement. An error node counts as success; null makes the action fail.
  Result.value = Node;
  return Node != nullptr;
}

} // namespace pxc

// Initializer lists ----------------------------------------------------------------

namespace pxc {

namespace {

// Elements under collection between braces. Keeping the last item makes appending constant-time,
// and the token is that of the first element, which becomes the position of the finished list
// node.
struct InitializerListValue {
  ParseNodeList *first;
  ParseNodeList *last;
  ScannerToken *token;
};

bool declAppendInitializer(ParseContext *Context, InitializerListValue *List,
                           const ParserValue &Element) {
  auto *Item = static_cast<ParseNodeList *>(AllocParserRecord(Context, sizeof(ParseNodeList)));
  if (!Item)
    return false;
  Item->element = declNode(Element);
  // The first item sets both ends; later ones are linked behind the last, which keeps source
  // order.
  if (List->last)
    List->last->next = Item;
  else
    List->first = Item;
  List->last = Item;
  return true;
}

bool declInitializerList(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  const GLSLCompilerData *Data = Context->compilerData;
  // The extension is asked for only when the language version lacks the feature, because the check
  // also marks the extension as used.
  if (!ContextFeatureAvailable(Context, GLSLFeature::InitialiserLists) &&
      !CheckAndMarkExtension(EXT_ARB_shading_language_420pack, Context->enabledExtensions,
                             Context->usedExtensions)) {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::InitializerListNeedsVersion,
                     static_cast<int>(versionWordFirst(getFeatureVersionWord(
                         Data ? Data->languageProfile : 0, GLSLFeature::InitialiserLists))),
                     "GL_ARB_shading_language_420pack");
    // Unlike most user errors in these actions, this one fails the action, so no list node is
    // made.
    return false;
  }
  auto *List = static_cast<InitializerListValue *>(Rhs[1].value);
  if (!List)
    return CountInternalError(Context->log);
  // The collected items become a tree node here, which declareWithInitializer can later convert to
  // the declared type.
  Result.value = CreateListNode(Context, List->first, List->token);
  return Result.value != nullptr;
}

} // namespace

bool ActInitializerListFromInitializer(ParseContext *Context, ParserValue &Result,
                                       ParserValue *Rhs) {
  auto *List =
      static_cast<InitializerListValue *>(AllocParserRecord(Context, sizeof(InitializerListValue)));
  if (!List)
    return false;
  // The token of the first element is kept for the whole list, since the rule that adds later
  // elements does not change it.
  List->token = Rhs[0].token;
  Result.value = List;
  return declAppendInitializer(Context, List, Rhs[0]);
}

bool ActNextListInitialiser(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<InitializerListValue *>(Rhs[0].value);
  if (!List)
    return CountInternalError(Context->log);
  Result.value = List;
  return declAppendInitializer(Context, List, Rhs[2]);
}

bool ActBraceInitialiser(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declInitializerList(Context, Result, Rhs);
}

// The trailing comma comes after the list, which is still in Rhs[1], so both brace forms share one
// helper and give the same node.
bool ActBraceInitialiserTrailingComma(ParseContext *Context, ParserValue &Result,
                                      ParserValue *Rhs) {
  return declInitializerList(Context, Result, Rhs);
}

} // namespace pxc

// Function headers and parameters ---------------------------------------------------

namespace pxc {

namespace {

// A parameter's record from its declarator.
bool declareFunctionParameter(ParseContext *Context, const ParameterDeclarator &Declarator,
                              FullySpecifiedType &Out) {
  GLSLInfoLog *Log = Context->log;
  // A copy, so the sizes and qualifiers settled below reach Out without changing the declarator's
  // type.
  QualifiedType Type = Declarator.type->type;
  // An unnamed parameter has no token of its own, so its messages point at the type instead.
  ScannerToken *At = Declarator.name ? Declarator.name : Declarator.typeToken;
  if (!CheckSamplerTypeSupport(Context, At, &Type))
    return false;
  // A parameter's name is an identifier like a variable's: reported, and
  // the parameter goes on.
  const GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (Declarator.name && Declarator.name->text &&
      IsRefusedUnderscoreName(State, Declarator.name->text))
    InfoLogAddDiagAt(Log, Declarator.name, DiagId::DoubleUnderscore, Declarator.name->text);
  // Bit 0 of blockFlags marks an interface block, which shares the struct type specifier and
  // cannot be told apart by it.
  if (Type.typeSpecifier == GTS_Struct && (Type.blockFlags & 1))
    InfoLogAddDiagAt(Log, At, DiagId::BlockAsParameter);
  ASTInitFullySpecifiedType(&Out);
  if (Type.arrayDimensionCount || Declarator.array) {
    // Count and Sizes start from the dimensions on the type and are passed by address, so the
    // check can combine them with those written after the name, as in "float[2] a[3]".
    uint32_t Count = Type.arrayDimensionCount;
    int32_t *Sizes = Type.arraySizes;
    // Collects the expressions in the sizes that have side effects. It is handed on only if
    // something was put in it, so the usual constant sizes leave nothing on the type.
    ParseTreeNode *Effects = ASTCreateNode(Context, PNK_FoldedGroup, At);
    if (!Effects)
      return false;
    ASTCheckArraySizes(Context, Declarator.name, Declarator.array, true, &Count, &Sizes, Effects);
    if (Effects->childCount &&
        !ASTKeepSizeEffects(Context, Declarator.type, Declarator.array, Effects))
      return false;
    Type.arrayDimensionCount = Count;
    Type.arraySizes = Sizes;
    Out.arrayKind = AK_Sized;
    // The record repeats the outer size beside the type; -1 means that no size is known, as it
    // does for a parameter that is no array.
    Out.arraySize = Count ? Sizes[0] : -1;
  } else {
    Out.arrayKind = AK_None;
    Out.arraySize = -1;
  }
  if (Type.memoryQualifiers && !IsImageType(Type.typeSpecifier)) {
    InfoLogAddDiagAt(Log, At, DiagId::MemoryOnImageParameters);
    // Cleared after the report, so the parameter's record does not carry qualifiers that apply to
    // images alone.
    Type.memoryQualifiers = 0;
  }
  // GLSL 4.20 section 4.1.7: opaque values are not l-values, so they can
  // be neither out nor inout parameters.
  uint32_t T = Type.typeSpecifier;
  if ((IsSamplerType(T) || IsImageType(T) || T == GTS_AtomicUint) &&
      (Type.parameterQualifier == GPQ_Out || Type.parameterQualifier == GPQ_InOut))
    InfoLogAddDiagAt(Log, At, DiagId::OpaqueOutputParameter, TypeKeyword(T));
  Out.type = Type;
  // A const parameter can be read but not written in the function body; the other parameters,
  // including plain "in" ones, are local copies that may be assigned.
  Out.lvalueStatus = Type.storageQualifier == GSQ_Const ? LVS_NotAssignable : LVS_Assignable;
  return true;
}

// parameter_declaration: the qualifiers a parameter may have, its
// precision, its record.
bool declParameter(ParseContext *Context, ParserValue &Result, const TypeQualifierSet *Q,
                   ScannerToken *QualifierToken, ParserValue &DeclaratorValue) {
  GLSLInfoLog *Log = Context->log;
  auto *Declarator = static_cast<ParameterDeclarator *>(DeclaratorValue.value);
  if (!Declarator || !Declarator->type)
    return CountInternalError(Log);
  // Each parameter has a type of its own: a qualifier may change it.
  auto *Own = static_cast<DeclaredType *>(AllocParserRecord(Context, sizeof(DeclaredType)));
  if (!Own)
    return false;
  *Own = *Declarator->type;
  Declarator->type = Own;
  QualifiedType &Type = Own->type;
  // Without a direction qualifier a parameter is "in". The storage is reset as well, so that what
  // the type brought along does not count as written on the parameter.
  Type.parameterQualifier = GPQ_In;
  Type.storageQualifier = GSQ_None;
  if (Q) {
    if (Q->direction != GPQ_None)
      Type.parameterQualifier = Q->direction;
    // Const is the one storage qualifier that is kept. Another storage is reported when no
    // direction came with it, and the parameter goes on with GSQ_None.
    if (Q->storageSet && Q->storage == GSQ_Const)
      Type.storageQualifier = GSQ_Const;
    else if ((Q->storageSet || Q->subroutineSet) && Q->direction == GPQ_None)
      InfoLogAddDiagAt(Log, QualifierToken, DiagId::InvalidParameterStorage);
    // Invariant is tested by its own flag and masked out of the auxiliary bits, so the last test
    // looks for the remaining ones.
    if (Q->auxiliarySet || Q->interpolationSet || Q->invariantSet || Q->layoutSet ||
        (Q->auxiliary & ~uint32_t(AB_Invariant)))
      InfoLogAddDiagAt(Log, QualifierToken, DiagId::InvalidParameterQualifier);
    Type.memoryQualifiers = Q->memory;
    if (Q->precisionSet)
      Type.precision = Q->precision;
  }
  // Runs after the qualifiers, so a precision written on the parameter is already in the type when
  // the default is considered.
  ApplyDefaultPrecision(Context, Declarator->name ? Declarator->name : Declarator->typeToken, Type);
  auto *Parameter =
      static_cast<ParameterRecord *>(AllocParserRecord(Context, sizeof(ParameterRecord)));
  if (!Parameter || !declareFunctionParameter(Context, *Declarator, Parameter->type))
    return false;
  Parameter->name = Declarator->name;
  // Read after declareFunctionParameter, which may have attached the effects of the array sizes to
  // this type. The pointer is then cleared, leaving the parameter record as the single holder.
  Parameter->sizeEffects = Own->sizeEffects;
  Own->sizeEffects = nullptr;
  Result.value = Parameter;
  return true;
}

// A struct defined in a return type is declared once, where the header
// stands: its members' size effects (and calls) are the global scope's,
// and the header keeps those of the return type's own sizes, which run on
// each entry.
bool declSplitReturnEffects(ParseContext *Context, DeclaredType *Type, FunctionHeader *Header) {
  ParseTreeNode *Holder = Type->sizeEffects;
  if (Type->type.blockFlags & kBlockFlagInlineStruct)
    Context->globalCalleesBeforeDeclaration = Context->globalCalleesAfterStruct;
  // The struct's groups come first among the holder's children, so a count is enough to tell them
  // from those of the return type's own sizes.
  uint32_t StructGroups = Type->inlineStructEffectGroups;
  if (!Holder || !StructGroups) {
    Header->sizeEffects = Holder;
    return true;
  }
  // More struct groups than children would make the split below run past the list.
  if (StructGroups > Holder->childCount)
    return CountInternalError(Context->log);
  // All the groups belong to the struct: the whole holder goes to the context and the header's
  // effects stay unset.
  if (StructGroups == Holder->childCount) {
    Context->returnStructEffects = Holder;
    return true;
  }
  ParseTreeNode *Struct = ASTCreateNode(Context, PNK_Leaf, Holder->token);
  if (!Struct)
    return false;
  Struct->symbolId = Holder->symbolId;
  // Moves the leading groups to a new node. With three children and StructGroups 1, the new node
  // gets the first and goes to the context, while the holder keeps the other two and goes to the
  // header.
  if (!MoveFirstChildren(Context->log, Holder, StructGroups, Struct))
    return false;
  Context->returnStructEffects = Struct;
  Header->sizeEffects = Holder;
  return true;
}

bool declParameterDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                             ScannerToken *Name, const ArraySpecifierValue *Array) {
  auto *Declarator =
      static_cast<ParameterDeclarator *>(AllocParserRecord(Context, sizeof(ParameterDeclarator)));
  if (!Declarator)
    return false;
  // The type's token is kept beside the name because an unnamed parameter has no other position
  // for messages.
  Declarator->typeToken = Rhs[0].token;
  Declarator->type = static_cast<DeclaredType *>(Rhs[0].value);
  Declarator->name = Name;
  Declarator->array = Array;
  Result.value = Declarator;
  return Declarator->type != nullptr || CountInternalError(Context->log);
}

bool declAddParameter(ParseContext *Context, ParserValue &Result, ParserValue &HeaderValue,
                      ParserValue &ParameterValue) {
  auto *Header = static_cast<FunctionHeader *>(HeaderValue.value);
  auto *Parameter = static_cast<ParameterRecord *>(ParameterValue.value);
  if (!Header || !Parameter)
    return CountInternalError(Context->log);
  // The header is passed along as the result, so that each further parameter is added to the same
  // one.
  Result.value = Header;
  // The effects are merged as parameters arrive, left to right, so the header gathers those of its
  // return type first and then those of its parameters in source order.
  return ASTMergeSizeEffects(Context, &Header->sizeEffects, Parameter->sizeEffects) &&
         ASTAddFunctionParameter(Context, Header, Parameter->name, Parameter->type);
}

} // namespace

bool ActFunctionHeader(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  GLSLInfoLog *Log = Context->log;
  auto *Type = static_cast<DeclaredType *>(Rhs[0].value);
  auto *Header = static_cast<FunctionHeader *>(AllocParserRecord(Context, sizeof(FunctionHeader)));
  if (!Header || !Type)
    return Header ? CountInternalError(Log) : false;
  QualifiedType &Return = Type->type;
  // Works on the return type in place; the finished type is copied into the header further down,
  // after the checks that may still change it.
  ApplyDefaultPrecision(Context, Rhs[0].token, Return);
  if (!CheckSamplerTypeSupport(Context, Rhs[0].token, &Return))
    return false;
  uint32_t Storage = Return.storageQualifier;
  // Layouts on a return type have a meaning for subroutines alone. On other functions they are
  // reported, then dropped by the reset below.
  if (Type->layouts && Storage != GSQ_Subroutine)
    InfoLogAddDiagAt(Log, Rhs[0].token, DiagId::InvalidLayoutUse);
  if (Storage == GSQ_Subroutine) {
    // A subroutine keeps its index.
    CheckLayoutQualifiers(Context, Rhs[0].token, LDK_ReturnType, Storage, &Type->layouts, &Return,
                          Rhs[1].token);
    ASTBuildLayoutEntries(Context, Rhs[0].token, LDK_ReturnType, Storage, Type->layouts, &Return,
                          declText(Rhs[1].token));
  }
  Type->layouts = nullptr;
  if (Return.typeSpecifier == GTS_Struct && (Return.blockFlags & 1))
    InfoLogAddDiagAt(Log, Rhs[0].token, DiagId::BlockAsReturnType);
  if (Storage != GSQ_Subroutine && Storage != GSQ_SubroutineType) {
    if (Storage != GSQ_None)
      InfoLogAddDiagAt(Log, Rhs[0].token, DiagId::ReturnTypeStorage);
    // After the report the function goes on as one without storage, while the two subroutine
    // storages are kept for later steps to recognise.
    Return.storageQualifier = GSQ_None;
  }
  Header->name = Rhs[1].token;
  FullySpecifiedType &R = Header->returnType;
  ASTInitFullySpecifiedType(&R);
  R.type = Return;
  // The size is read only when there is a dimension, as arraySizes need not point anywhere
  // otherwise. A size that is not positive leaves the record as no array with size -1, though
  // R.type keeps its dimensions.
  bool Sized = Return.arrayDimensionCount && Return.arraySizes[0] > 0;
  R.arraySize = Sized ? Return.arraySizes[0] : -1;
  R.arrayKind = Sized ? AK_Sized : AK_None;
  R.lvalueStatus = LVS_Assignable;
  // Marked as already assigned, because no statement of the shader ever writes to this record by
  // name.
  R.usageFlags = UF_Assigned | UF_CompilerMade;
  if (!declSplitReturnEffects(Context, Type, Header))
    return false;
  // Cleared after the split has handed the effects to the header, the context or both, so the type
  // no longer refers to them.
  Type->sizeEffects = nullptr;
  Result.value = Header;
  return true;
}

// The first parameter directly follows the header in Rhs[1]; in ActNextParameter a separator takes
// that slot and the parameter is in Rhs[2].
bool ActFirstParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declAddParameter(Context, Result, Rhs[0], Rhs[1]);
}

bool ActNextParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declAddParameter(Context, Result, Rhs[0], Rhs[2]);
}

// The qualifiers come in Rhs[0] and the declarator in Rhs[1]. The unnamed form has the same
// layout, as the declarator itself records whether there is a name.
bool ActQualifiedNamedParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declParameter(Context, Result, static_cast<TypeQualifierSet *>(Rhs[0].value), Rhs[0].token,
                       Rhs[1]);
}
bool ActParameterDeclarationFromParameterDeclarator(ParseContext *Context, ParserValue &Result,
                                                    ParserValue *Rhs) {
  // A null qualifier set skips the qualifier checks, so the parameter is "in" with the precision
  // of its type or the default.
  return declParameter(Context, Result, nullptr, nullptr, Rhs[0]);
}
bool ActQualifiedUnnamedParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declParameter(Context, Result, static_cast<TypeQualifierSet *>(Rhs[0].value), Rhs[0].token,
                       Rhs[1]);
}
bool ActParameterDeclarationFromParameterTypeSpecifier(ParseContext *Context, ParserValue &Result,
                                                       ParserValue *Rhs) {
  return declParameter(Context, Result, nullptr, nullptr, Rhs[0]);
}

// This and the next two actions make the declarator that declParameter later completes. A null
// name stands for an unnamed parameter, a null array for one without sizes after the name.
bool ActParameterTypeSpecifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declParameterDeclarator(Context, Result, Rhs, nullptr, nullptr);
}
bool ActNamedParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declParameterDeclarator(Context, Result, Rhs, Rhs[1].token, nullptr);
}
bool ActNamedArrayParameter(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declParameterDeclarator(Context, Result, Rhs, Rhs[1].token,
                                 static_cast<ArraySpecifierValue *>(Rhs[2].value));
}

} // namespace pxc
