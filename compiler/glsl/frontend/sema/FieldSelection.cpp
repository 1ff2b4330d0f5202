//===- FieldSelection.cpp - Struct members and swizzles -------------------===//
#include "glsl/frontend/sema/ExpressionCheck.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/IdentifierLookup.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// Adds the selection record under Name, or finds the one of this scope
// already made for the same selection; false (an internal error counted)
// when it cannot be added.
template <typename RecordT>
bool selectionSymbol(ParseContext *Context, const char *Name, const RecordT &Record,
                     SymbolId *IdOut) {
  // Record is a caller's local, so the table gets a heap copy, with std::free passed along as the
  // way to release it.
  auto *Copy = static_cast<RecordT *>(FrontEndMalloc(sizeof(RecordT)));
  if (!Copy)
    return CountOutOfMemory(Context->log);
  *Copy = Record;
  // When the add fails the copy still belongs to this function and is freed here; after a success
  // it must not be touched.
  if (!SymTabAdd(Context->programTable, Name, Copy, sizeof(RecordT), true, IdOut, std::free)) {
    std::free(Copy);
    return CountInternalError(Context->log);
  }
  return true;
}

// The index of a swizzle letter in its set (0 to 3) and the set (0 to 2);
// false for any other character.
bool swizzleLetter(char C, uint32_t *Index, uint32_t *Set) {
  static const char *const Sets[3] = {"xyzw", "rgba", "stpq"};
  for (uint32_t S = 0; S < 3; ++S)
    if (const char *At = std::strchr(Sets[S], C)) {
      // strchr also matches the terminating NUL of a set, so a zero character would otherwise come
      // out as index 4 of the first set.
      if (!C)
        return false;
      *Index = uint32_t(At - Sets[S]);
      *Set = S;
      return true;
    }
  return false;
}

// Returns false in every case, so a caller can report, turn the name node into an error node and
// leave in one statement.
bool selectionFails(ParseContext *Context, ParseTreeNode *Name, DiagId Id, const char *Text) {
  InfoLogAddErrorAtNode(Context->log, Name, Id, Text);
  Name->kind = PNK_Error;
  return false;
}

} // namespace

// The value's type picks the branch: a struct looks the name up among its members, anything else
// reads it as a swizzle. Both end with a symbol in Id, which the name node must carry before
// ASTCheckExpression types the selection.
bool ASTCheckFieldSelection(ParseContext *Context, ParseTreeNode *Selection) {
  if (!Selection || Selection->childCount != 2 || !Selection->children[1])
    return CountInternalError(Context->log);
  ParseTreeNode *Value = Selection->children[0], *Name = Selection->children[1];
  const char *Text = Name->token && Name->token->text ? Name->token->text : "";
  // A value without a symbol (a function's name) has nothing to select
  // from either.
  if (!Value || Value->kind == PNK_Error || !Value->symbolId)
    return selectionFails(Context, Name, DiagId::FieldSelectionNeedsValue, Text);
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  SymbolTable *Table = Context->programTable;
  QualifiedType Type = {};
  // GetSymbolType's own result is not used; a failure is noticed by the internal error count
  // having moved across the call.
  uint32_t Before = Context->log ? Context->log->internalErrors : 0;
  GetSymbolType(State, Table, Value->symbolId, Context->stage, &Type, nullptr, nullptr, nullptr,
                nullptr);
  if (Context->log && Context->log->internalErrors != Before)
    return false;
  SymbolId Id = 0;
  if (Type.typeSpecifier == GTS_Struct) {
    auto *Definition = static_cast<StructDefinition *>(
        SymTabGetCheckedData(State, Table, Type.structId, true, SK_StructDefinition));
    if (!Definition)
      return false;
    uint32_t Index = 0;
    // Members without a name are passed over, and Index equal to memberCount afterwards means no
    // match.
    while (
        Index < Definition->memberCount &&
        !(Definition->members[Index].name && !std::strcmp(Definition->members[Index].name, Text)))
      ++Index;
    if (Index == Definition->memberCount) {
      InfoLogAddErrorAtNode(Context->log, Name, DiagId::NoSuchField, Text);
      return false;
    }
    if (!CheckPointSizeUse(Context, Name->token, Text))
      return false;
    const char *ValueName = SymTabGetSymbolName(Table, Value->symbolId);
    if (!ValueName)
      return CountInternalError(Context->log);
    // The 9 covers "struct_" (7), "@" and the terminating NUL: value "s" with field "pos" needs 1
    // + 3 + 9 = 13 bytes for "struct_s@pos".
    size_t Size = std::strlen(ValueName) + std::strlen(Text) + 9;
    char *SymbolName = static_cast<char *>(FrontEndMalloc(Size));
    if (!SymbolName)
      return CountOutOfMemory(Context->log);
    std::snprintf(SymbolName, Size, "struct_%s@%s", ValueName, Text);
    MemberSelectionRecord Record = {SK_MemberSelection, Index, Value->symbolId};
    bool Made = selectionSymbol(Context, SymbolName, Record, &Id);
    // Freed before Made is tested, so that both outcomes release the name.
    std::free(SymbolName);
    if (!Made)
      return false;
  } else {
    size_t Length = std::strlen(Text);
    // This limit also protects the fixed buffers below: four components, and a name of at most 1 +
    // 4 + 9 characters plus the NUL, 15 of 16 bytes.
    if (Length > 4)
      return selectionFails(Context, Name, DiagId::IllegalSwizzle, Text);
    ComponentSelectionRecord Record = {SK_ComponentSelection, uint32_t(Length), {0, 0, 0, 0}};
    // The initialiser zeroes the rest of the array, which keeps the name terminated while letters
    // are stored one by one; strcat relies on that.
    char SymbolName[16] = "@";
    uint32_t FirstSet = 0;
    for (size_t I = 0; I < Length; ++I) {
      uint32_t Index = 0, Set = 0;
      if (!swizzleLetter(Text[I], &Index, &Set))
        return selectionFails(Context, Name, DiagId::IllegalSwizzle, Text);
      if (I == 0)
        FirstSet = Set;
      else if (Set != FirstSet)
        return selectionFails(Context, Name, DiagId::SwizzleMixedSets, Text);
      Record.components[I] = Index;
      // The name is built from indices, not from the letters written, so "rg" and "xy" both give
      // "@xy_@swizzle" and share one symbol. In ASCII index 3 becomes '{', which is still distinct
      // from the other three.
      SymbolName[I + 1] = char('x' + Index);
    }
    // An empty name never enters the loop, so it has to be refused separately.
    if (!Length)
      return selectionFails(Context, Name, DiagId::IllegalSwizzle, Text);
    std::strcat(SymbolName, "_@swizzle");
    if (!selectionSymbol(Context, SymbolName, Record, &Id))
      return false;
  }
  Name->symbolId = Id;
  return ASTCheckExpression(Context, Selection);
}

} // namespace pxc
