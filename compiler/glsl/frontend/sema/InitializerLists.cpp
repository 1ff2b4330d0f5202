//===- InitializerLists.cpp - Brace initializers as constructor calls -----===//
//
// Arrays, vectors, matrices and structs take lists of exactly their
// element, component, column or member count; a nested list is converted
// against the type it initialises before the list around it becomes a
// constructor call.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/InitializerLists.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdio>
#include <string>

namespace pxc {

namespace {

// Rewrites a brace list, in place, as a call of the constructor of the type it initialises.
// ilConvert picks the rule by type: array, matrix, vector or struct. It passes array elements,
// vector components and struct members to ilElement, which calls ilConvert again for nested lists,
// so inner lists are already calls when ilMakeCall handles the list around them. A failure marks
// the list as an error node and travels outward through the enclosing lists. Sizes found for open
// array dimensions are written into the size list of the type passed in.
bool ilFail(ParseTreeNode *List) {
  List->kind = PNK_Error;
  List->symbolId = 0;
  return false;
}

// The name a type's constructor and messages use: its keyword, or a
// struct's plain name.
std::string ilTypeName(ParseContext *Context, const QualifiedType &Type) {
  // Array dimensions play no part in the name: float[3] gives "float", the same as a plain float.
  if (Type.typeSpecifier != GTS_Struct)
    return TypeKeyword(Type.typeSpecifier);
  const char *Name =
      Type.structId ? SymTabGetSymbolName(Context->programTable, Type.structId) : nullptr;
  char Plain[256];
  StripNameDecoration(Name ? Name : "", Plain, sizeof Plain);
  return Plain;
}

// Whether a value (not a list) fits a slot of type Want.
bool ilValueFits(ParseContext *Context, ParseTreeNode *Element, const QualifiedType &Want) {
  // Elements without a type of their own fit nothing; a null element also ends here.
  if (!Element || Element->kind == PNK_Error || !Element->symbolId)
    return false;
  QualifiedType Have = {};
  GetSymbolType(Context->compilerData ? Context->compilerData->state : nullptr,
                Context->programTable, Element->symbolId, Context->stage, &Have, nullptr, nullptr,
                nullptr, nullptr);
  if (Have.arrayDimensionCount != Want.arrayDimensionCount)
    return false;
  // Only positive wanted sizes are compared, so a slot whose size is still open takes a value of
  // any length in that dimension.
  for (uint32_t D = 0; D < Have.arrayDimensionCount; ++D)
    if (!Have.arraySizes || !Want.arraySizes ||
        (Want.arraySizes[D] > 0 && Have.arraySizes[D] != Want.arraySizes[D]))
      return false;
  // Structs have no implicit conversions, so they must be the same type.
  if (Want.typeSpecifier == GTS_Struct)
    return Have.typeSpecifier == GTS_Struct && SameStructType(Context, &Have, &Want);
  // Scalars, vectors and matrices may convert: an int fits a float slot where the version or an
  // extension allows it.
  return IsImplicitlyConvertible(Have.typeSpecifier, Want.typeSpecifier,
                                 GetImplicitConversionFlags(Context));
}

// No padding and no truncation: a vec3 takes exactly three elements, and two or four are reported
// with both counts.
bool ilCountFits(ParseContext *Context, ParseTreeNode *List, uint32_t Want) {
  if (List->childCount == Want)
    return true;
  InfoLogAddErrorAtNode(Context->log, List, DiagId::InitializerListCount, int(Want),
                        int(List->childCount));
  return false;
}

// The list becomes a call of the type's constructor, checked as a call.
bool ilMakeCall(ParseContext *Context, ParseTreeNode *List, const QualifiedType &Type) {
  SymbolTable *Table = Context->programTable;
  std::string Name = ilTypeName(Context, Type);
  SymbolId Constructor = 0;
  // Looked up under a prefixed name, for example "@constructor@vec3". An array uses its element
  // type's constructor; the dimensions travel in Result.type instead.
  if (!SymTabLookupName(Table, ("@constructor@" + Name).c_str(), &Constructor, false, true)) {
    CountInternalError(Context->log);
    return ilFail(List);
  }
  TypedRecord Result = {};
  Result.kind = SK_CallResult;
  Result.type = Type;
  // A call is no constant until it folds: the declared storage (const,
  // uniform, ...) is the variable's, not its initializer's.
  Result.type.storageQualifier = GSQ_None;
  // ilConvert has already put the element count in an open first dimension, so a filled list gives
  // AK_Sized; an empty one leaves 0 there and gives AK_Unsized.
  Result.arrayKind = !Type.arrayDimensionCount                   ? AK_None
                     : Type.arraySizes && Type.arraySizes[0] > 0 ? AK_Sized
                                                                 : AK_Unsized;
  Result.calledFunctionId = Constructor;
  Result.loopDepth = Context->loopDepth;
  Result.conditionalDepth = Context->conditionalDepth;
  // The running counter keeps the symbol's name unique, since equal constructors may be called
  // many times: "@function_call__vec3_vec3@7", then "...@8".
  std::string CallName =
      "@function_call__" + Name + "_" + Name + "@" + std::to_string(Context->resultCounter++);
  SymbolId Id = 0;
  if (!AddTypedSymbol(Context->compilerData ? Context->compilerData->state : nullptr, Table,
                      CallName.c_str(), &Result, &Id)) {
    CountInternalError(Context->log);
    return ilFail(List);
  }
  // The node keeps its children, which now serve as the call's arguments. Kind and symbol must
  // both be set before the check below, which treats the node as a call.
  List->kind = PNK_Call;
  List->symbolId = Id;
  ASTCheckExpression(Context, List);
  // The check may itself turn the node into an error, so the outcome is read back from its kind.
  return List->kind != PNK_Error;
}

// Declared ahead because ilElement and ilConvert call each other.
bool ilConvert(ParseContext *Context, ParseTreeNode *List, QualifiedType &Type);

// Element I of List against Want: a nested list converted, a value that
// must fit; the message names the element or the member.
bool ilElement(ParseContext *Context, ParseTreeNode *List, uint32_t I, QualifiedType Want,
               DiagId Message) {
  ParseTreeNode *Element = List->children[I];
  // Want is a copy, but its arraySizes still points into the outer type's sizes, so a nested list
  // can settle an inner dimension for its siblings. For float[][] with {{1.0, 2.0}, {3.0, 4.0}}
  // the outer list sets the first size to 2, the first inner list the second to 2, and the second
  // inner list is then checked against that 2.
  if (Element && Element->kind == PNK_InitializerList)
    return ilConvert(Context, Element, Want);
  if (ilValueFits(Context, Element, Want))
    return true;
  InfoLogAddErrorAtNode(Context->log, List, Message, int(I), ilTypeName(Context, Want).c_str());
  return false;
}

bool ilConvert(ParseContext *Context, ParseTreeNode *List, QualifiedType &Type) {
  uint32_t T = Type.typeSpecifier;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
  uint32_t Count = List->childCount;
  // Tested before the base type, so an array of matrices or structs is first split into its
  // elements.
  if (Type.arrayDimensionCount) {
    if (!Type.arraySizes)
      return CountInternalError(Context->log) && ilFail(List);
    if (Type.arraySizes[0] < 0)
      Type.arraySizes[0] = int32_t(Count);
    else if (!ilCountFits(Context, List, uint32_t(Type.arraySizes[0])))
      return ilFail(List);
    QualifiedType Element = Type;
    Element.arrayDimensionCount = Type.arrayDimensionCount - 1;
    // Steps past the first dimension: {2, 3} becomes {3} for each element. The last dimension
    // leaves a non-array with no size list.
    Element.arraySizes = Element.arrayDimensionCount ? Type.arraySizes + 1 : nullptr;
    for (uint32_t I = 0; I < Count; ++I)
      if (!ilElement(Context, List, I, Element, DiagId::InitializerListElement))
        return ilFail(List);
  } else if (IsMatrixType(T)) {
    if (!ilCountFits(Context, List, Info.columns))
      return ilFail(List);
    QualifiedType Column = Type;
    // A matrix list holds columns, each as long as the matrix has rows: mat2x3 takes two elements,
    // and a nested list there is converted as a vec3.
    Column.typeSpecifier = VectorTypeOf(Info.baseType, Info.rows);
    for (uint32_t I = 0; I < Count; ++I) {
      ParseTreeNode *Element = List->children[I];
      // Only nested lists are judged here; a column given as a value is left to the check of the
      // constructor call.
      if (Element && Element->kind == PNK_InitializerList && !ilConvert(Context, Element, Column))
        return ilFail(List);
    }
  } else if (T >= GTS_Double && T < GTS_FirstMatrix && Info.components >= 2) {
    if (!ilCountFits(Context, List, Info.components))
      return ilFail(List);
    QualifiedType Scalar = Type;
    // Components are matched against the base type, so the elements of an ivec2 list are each held
    // to int.
    Scalar.typeSpecifier = Info.baseType;
    for (uint32_t I = 0; I < Count; ++I) {
      ParseTreeNode *Element = List->children[I];
      // A component is a value, never a list.
      if (Element && Element->kind == PNK_InitializerList) {
        InfoLogAddErrorAtNode(Context->log, List, DiagId::InitializerListElement, int(I),
                              TypeKeyword(Info.baseType));
        return ilFail(List);
      }
      if (!ilElement(Context, List, I, Scalar, DiagId::InitializerListElement))
        return ilFail(List);
    }
  } else if (T == GTS_Struct) {
    auto *Struct = static_cast<StructDefinition *>(
        Type.structId ? SymTabGetData(Context->programTable, Type.structId) : nullptr);
    if (!Struct || Struct->kind != SK_StructDefinition)
      return CountInternalError(Context->log) && ilFail(List);
    // Must pass before the loop, which uses the element index to pick the member.
    if (!ilCountFits(Context, List, Struct->memberCount))
      return ilFail(List);
    for (uint32_t I = 0; I < Count; ++I)
      if (!ilElement(Context, List, I, Struct->members[I].type.type, DiagId::InitializerListMember))
        return ilFail(List);
  } else {
    // Scalars end here as well, so float x = {1.0} is refused.
    InfoLogAddErrorAtNode(Context->log, List, DiagId::InitializerListType, Info.keyword);
    return ilFail(List);
  }
  // Reached only when the elements passed, with the open sizes already filled in, so the call's
  // type is complete.
  return ilMakeCall(Context, List, Type);
}

} // namespace

// Writes to Type through its size list, inner dimensions included, so a caller that must keep the
// declared sizes needs its own copy of that list.
bool ASTConvertInitializerList(ParseContext *Context, ParseTreeNode *List, QualifiedType *Type) {
  if (!Context || !List || !Type || List->kind != PNK_InitializerList)
    return Context ? CountInternalError(Context->log) : false;
  return ilConvert(Context, List, *Type);
}

} // namespace pxc
