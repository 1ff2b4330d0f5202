//===- VariableSupport.cpp - Use tracking and statements on variables -----===//
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/IdentifierLookup.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Keeps track of how a shader uses its variables and carries out statements on variables already
// declared, by reading and changing symbol records in the parse context's program table. The
// per-shader use mark ties several functions together: MarkUsedInShader sets it and remembers the
// id, DeclareInvariant refuses a variable that carries it, and ForgetShaderUses clears it before
// the next shader. Other functions compare and fill in interface array sizes, read integer
// constants, and tell which expressions are not constant. Language errors go to the context's log.
static GLSLCompilerState *variableSupportState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

// The id handed out is that of the variable returned, so for a call it differs from Id. It is
// zeroed first, so a null result leaves 0 there. A missing record or one of another kind gives
// null quietly; only a call whose links are broken counts an internal error.
FullySpecifiedType *ResolveSymbolRecord(ParseContext *Context, SymbolId Id, SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  SymbolTable *Table = Context->programTable;
  auto *Record = static_cast<uint32_t *>(SymTabGetData(Table, Id));
  if (!Record)
    return nullptr;
  if (*Record == SK_Variable) {
    if (IdOut)
      *IdOut = Id;
    return reinterpret_cast<FullySpecifiedType *>(Record);
  }
  if (*Record != SK_CallResult && *Record != SK_SubroutineCallResult)
    return nullptr;
  // A call stands for the variable that holds its callee's return value.
  GLSLCompilerState *State = variableSupportState(Context);
  auto *Call = reinterpret_cast<TypedRecord *>(Record);
  auto *Function = static_cast<FunctionRecord *>(
      SymTabGetCheckedData(State, Table, Call->calledFunctionId, true, SK_Function));
  auto *Value = Function ? static_cast<FullySpecifiedType *>(SymTabGetCheckedData(
                               State, Table, Function->returnValueId, true, SK_Variable))
                         : nullptr;
  // Either missing link ends here, because Value is also null when the function record was not
  // found.
  if (!Value) {
    CountInternalError(Context->log);
    return nullptr;
  }
  if (IdOut)
    *IdOut = Function->returnValueId;
  return Value;
}

void WarnUninitialisedUse(ParseContext *Context, const ParseTreeNode *Node,
                          FullySpecifiedType *Record) {
  if (!(Context->parseFlags & 2) || !Node || !Record)
    return;
  const QualifiedType &Type = Record->type;
  // An in or inout parameter gets its value from the caller, so it is exempt; an out parameter is
  // not.
  if (Type.storageQualifier != GSQ_None || Type.parameterQualifier == GPQ_In ||
      Type.parameterQualifier == GPQ_InOut ||
      (Record->usageFlags & (UF_Assigned | UF_UninitialisedWarned)))
    return;
  // Only the direct parent is looked at, so a use as v.x or v[i] is passed over without setting
  // the warned flag, and a later use of the whole v can still warn.
  if (Node->parent && (Node->parent->kind == PNK_FieldSelection || Node->parent->kind == PNK_Index))
    return;
  // Globals live at the table's base scope (two levels down when the
  // built-ins have an outer scope of their own); only locals warn.
  uint32_t Level = 0;
  SymbolTable *Table = Context->programTable;
  if (!SymTabGetScopeLevel(Table, Node->symbolId, &Level) || Level <= Table->baseScope)
    return;
  const char *Name = SymTabGetSymbolName(Table, Node->symbolId);
  InfoLogAddDiagAt(Context->log, Node->token, DiagId::UsedUninitialised, Name ? Name : "");
  // Limits the warning to one per variable, since the test above returns early on this flag.
  Record->usageFlags |= UF_UninitialisedWarned;
}

// Takes only nodes that name a variable directly; unlike ResolveSymbolRecord it does not follow a
// call to its return value.
void MarkVariableRead(ParseContext *Context, ParseTreeNode *Node) {
  if (!Node || !Node->symbolId)
    return;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  if (!Record || Record->kind != SK_Variable)
    return;
  WarnUninitialisedUse(Context, Node, Record);
  Record->usageFlags |= UF_ReadMarked;
}

// Gives the name of the first match in list order, or null when none differs. Only the outermost
// dimension is compared, and built-ins and arrays still unsized are passed over: with Size 3,
// arrays declared [] and [4] give the name of the second.
const char *DeclaredArrayOfOtherSize(ParseContext *Context, uint32_t Storage, int32_t Size) {
  SymbolTable *Table = Context->programTable;
  if (!Table)
    return nullptr;
  const SymbolIdList &List = Table->interfaceList;
  for (uint32_t I = 0; I < List.count; ++I) {
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, List.ids[I]));
    if (Record && Record->kind == SK_Variable && !Record->builtinId &&
        Record->type.storageQualifier == Storage && Record->arrayKind == AK_Sized &&
        Record->type.arrayDimensionCount && Record->type.arraySizes &&
        Record->type.arraySizes[0] != Size)
      return SymTabGetSymbolName(Table, List.ids[I]);
  }
  return nullptr;
}

// Overwrites the outermost size of arrays already sized as well, so a conflict has to be looked
// for with DeclaredArrayOfOtherSize before this call. Inner dimensions stay: [][2] with Size 3
// becomes [3][2].
void SetPendingArraySizes(ParseContext *Context, uint32_t Storage, int32_t Size) {
  SymbolTable *Table = Context->programTable;
  if (!Table)
    return;
  const SymbolIdList &List = Table->interfaceList;
  for (uint32_t I = 0; I < List.count; ++I) {
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, List.ids[I]));
    if (Record && Record->kind == SK_Variable && Record->type.storageQualifier == Storage &&
        Record->type.arrayDimensionCount && Record->type.arraySizes) {
      // As if the size had been known when the array was declared.
      Record->type.arraySizes[0] = Size;
      // The record holds the outer size twice, so both copies change together with the kind.
      Record->arraySize = Size;
      Record->arrayKind = AK_Sized;
    }
  }
}

// The variable a statement names, or null after "undeclared identifier" or
// the point size's missing extension.
static FullySpecifiedType *statementVariable(ParseContext *Context, const ScannerToken *Token) {
  const char *Name = Token && Token->text ? Token->text : "";
  SymbolId Id = 0;
  void *Record = nullptr;
  if (SymTabLookupName(Context->programTable, Name, &Id, false, true))
    Record = SymTabGetData(Context->programTable, Id);
  // A name that belongs to something other than a variable is reported as undeclared too.
  if (!Record || *static_cast<uint32_t *>(Record) != SK_Variable) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::UndeclaredIdentifier, Name);
    return nullptr;
  }
  if (!CheckPointSizeUse(Context, Token, Name))
    return nullptr;
  // A statement on a built-in changes the table later compiles reuse.
  SymbolTable *Table = Context->programTable;
  GLSLCompilerState *State = variableSupportState(Context);
  // The table bits in an id tell which table owns the symbol; a match with the parent's means a
  // built-in.
  if (State && Table->parent && SymbolIdTableBits(Id) == Table->parent->tableBits)
    State->builtInTableChanged = 1;
  return static_cast<FullySpecifiedType *>(Record);
}

// A refused statement is reported and still returns true; only a missing table takes the
// internal-error result.
bool DeclareInvariant(ParseContext *Context, const ScannerToken *Token) {
  if (!Context->programTable)
    return CountInternalError(Context->log);
  FullySpecifiedType *Record = statementVariable(Context, Token);
  if (!Record)
    return true;
  const char *Name = Token->text;
  bool Output = true;
  switch (Record->type.storageQualifier) {
  case GSQ_Uniform:
  case GSQ_VertexIn:
  case GSQ_ComputeIn:
    Output = false;
    break;
  case GSQ_FragmentIn:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
  case GSQ_TessEvalConst: {
    // Inputs of the later stages may be invariant where the language says.
    GLSLCompilerData *Data = Context->compilerData;
    // Without compiler data the feature cannot be looked up, and the input is refused.
    Output = Data && isFeatureAvailable(Data->languageProfile, Context->languageVersion,
                                        Data->deprecationVersion, GLSLFeature::InvariantInputs);
    break;
  }
  default:
    break;
  }
  if (!Output) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::InvariantOnlyOutputs, Name);
    return true;
  }
  // Invariance must be settled before the shader first uses the variable;
  // the uses of the program's other shaders do not count.
  if (Record->usageFlags & UF_UsedInShader) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::InvariantAfterUse, Name);
    return true;
  }
  // Set before the scope test, so a statement in an inner scope is reported but still marks the
  // variable.
  Record->type.auxiliaryQualifiers |= 1;
  if (Context->programTable->level > Context->programTable->baseScope)
    InfoLogAddDiagAt(Context->log, Token, DiagId::InvariantNotGlobal, Name);
  return true;
}

// The id is appended only on the first use since the marks were cleared, so the list holds it
// once. If an append fails, appending stops and ForgetShaderUses must search whole tables instead;
// the flags are set either way.
void MarkUsedInShader(ParseContext *Context, SymbolId Id, FullySpecifiedType *Record,
                      uint32_t Flags) {
  if (!(Record->usageFlags & UF_UsedInShader) && !Context->shaderUsesIncomplete &&
      !SymbolIdListAppend(&Context->shaderUses, Id))
    Context->shaderUsesIncomplete = 1;
  Record->usageFlags |= Flags | UF_UsedInShader;
}

static void forgetUse(const SymbolTableEntry &Entry) {
  auto *Record = static_cast<FullySpecifiedType *>(Entry.record);
  // Entries hold records of several kinds, so the size is checked before the record is read as a
  // full variable.
  if (Entry.id && Record && Entry.recordSize >= sizeof(FullySpecifiedType) &&
      Record->kind == SK_Variable)
    Record->usageFlags &= ~uint32_t(UF_UsedInShader);
}

// Only the variables marked since the last call can carry the mark: the
// built-ins alone are thousands of symbols, and this runs per shader.
void ForgetShaderUses(ParseContext *Context) {
  SymbolIdList &Uses = Context->shaderUses;
  if (Context->shaderUsesIncomplete) {
    // Parent tables are walked too, since a built-in can carry the mark.
    for (SymbolTable *Table = Context->programTable; Table; Table = Table->parent)
      for (uint32_t I = 0; I < Table->entryCount; ++I)
        forgetUse(Table->entries[I]);
  } else {
    for (uint32_t I = 0; I < Uses.count; ++I)
      if (const SymbolTableEntry *Entry = SymTabGetEntry(Context->programTable, Uses.ids[I]))
        forgetUse(*Entry);
  }
  Uses.count = 0;
  Context->shaderUsesIncomplete = 0;
}

bool DeclarePrecise(ParseContext *Context, const ScannerToken *Token) {
  if (!Context->programTable)
    return CountInternalError(Context->log);
  if (FullySpecifiedType *Record = statementVariable(Context, Token))
    Record->type.precise = 1;
  return true;
}

// Value is written only on success. The bits are copied unchanged, so an unsigned 4294967295
// arrives as -1.
bool GetConstantIntValue(ParseContext *Context, const ParseTreeNode *Node, int32_t *Value) {
  if (!Node || !Node->symbolId)
    return false;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  if (!Record || Record->kind != SK_Variable || !Record->constantValue ||
      Record->constantSize < sizeof(int32_t) ||
      (Record->type.typeSpecifier != GTS_Int && Record->type.typeSpecifier != GTS_Uint))
    return false;
  std::memcpy(Value, Record->constantValue, sizeof(int32_t));
  return true;
}

bool IsSequenceOfSeveral(const ParseContext *Context, const ParseTreeNode *Node) {
  // Parentheses around the sequence, or the wrapper of a call argument,
  // hide it no more than they make a constant of it.
  while (Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) &&
         Node->childCount == 1)
    Node = Node->children[0];
  // After the loop Node is the first one that is not a one-child wrapper: a parenthesis around a
  // sequence of two stops at the sequence. Where the language version lacks the rule, the answer
  // is false even then.
  return Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) &&
         Node->childCount > 1 && ContextFeatureAvailable(Context, GLSLFeature::SequenceNotConstant);
}

bool IsNotConstantExpression(const ParseContext *Context, const ParseTreeNode *Node) {
  return Node && ((Node->mark & kNodeVariableValue) || IsSequenceOfSeveral(Context, Node));
}

// The result points into the array, which the next append may move, so it must not be kept across
// calls. On failure null is returned, with the count and the old array still valid.
StructMember *AppendNamedRecord(uint32_t *Count, StructMember **Members, const char *Name) {
  size_t Length = std::strlen(Name);
  auto *Copy = static_cast<char *>(FrontEndMalloc(Length + 1));
  if (!Copy)
    return nullptr;
  std::memcpy(Copy, Name, Length + 1);
  auto *Grown = static_cast<StructMember *>(
      FrontEndRealloc(*Members, (size_t(*Count) + 1) * sizeof(StructMember)));
  if (!Grown) {
    std::free(Copy);
    return nullptr;
  }
  *Members = Grown;
  // The old count is the new index: with two members, the new one goes to index 2 and the count
  // becomes 3.
  StructMember *Member = &Grown[(*Count)++];
  // Grown memory has no defined content, and the clearing must come before the name is stored.
  std::memset(Member, 0, sizeof(*Member));
  Member->name = Copy;
  return Member;
}

} // namespace pxc
