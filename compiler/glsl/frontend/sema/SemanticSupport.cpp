//===- SemanticSupport.cpp - Small routines shared by the semantic checks -===//
#include "glsl/frontend/sema/SemanticSupport.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pxc {

void *AllocParserRecord(ParseContext *Context, size_t Size) {
  TokenStream *Stream = Context->tokenStream;
  if (!Stream) {
    CountInternalError(Context->log);
    return nullptr;
  }
  // From the stream's arena: the parser makes one for nearly every
  // declaration, type and call, and they all go with the stream.
  void *Record = ArenaAllocRecord(&Stream->arena, Size, true);
  if (!Record)
    CountOutOfMemory(Context->log);
  return Record;
}

ParseTreeNode *MakeIntegerConstantNode(ParseContext *Context, ScannerToken *Token) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (!Token || !Token->text || !State || !Context->programTable) {
    CountInternalError(Context->log);
    return nullptr;
  }
  char *End = nullptr;
  errno = 0;
  SymbolId Id = 0;
  int Made = 0;
  if (Token->code == TK_UintLiteral) {
    unsigned long long Value = std::strtoull(Token->text, &End, 0);
    if (errno || End == Token->text || Value > 0xffffffffull) {
      CountInternalError(Context->log);
      return nullptr;
    }
    Made =
        AddUintConstantSymbol(State, Context->programTable, static_cast<uint32_t>(Value), 0, &Id);
  } else {
    long long Value = std::strtoll(Token->text, &End, 0);
    if (errno || End == Token->text || Value < -2147483648ll || Value > 0xffffffffll) {
      CountInternalError(Context->log);
      return nullptr;
    }
    Made = AddIntConstantSymbol(State, Context->programTable,
                                static_cast<int32_t>(static_cast<uint32_t>(Value)), 0, &Id);
  }
  if (!Made || !Id) {
    CountInternalError(Context->log);
    return nullptr;
  }
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_Leaf, Token);
  if (Node)
    Node->symbolId = Id;
  return Node;
}

// The literal's value summed digit by digit: used only where the nearest
// double is out of range, to tell an overflow (infinity) from an underflow
// (zero or the nearest denormal the sum reaches).
static double digitByDigitValue(const char *IntegerDigits, int IntegerCount,
                                const char *FractionDigits, int FractionCount, double Exponent) {
  double Value = 0;
  double Factor = std::pow(10.0, IntegerCount - 1 + Exponent);
  for (int I = 0; I < IntegerCount; ++I, Factor /= 10)
    if (int Digit = IntegerDigits[I] - '0')
      Value = std::fma(Digit, Factor, Value);
  Factor = std::pow(10.0, Exponent - 1);
  for (int I = 0; I < FractionCount; ++I, Factor /= 10)
    if (int Digit = FractionDigits[I] - '0')
      Value = std::fma(Digit, Factor, Value);
  return Value;
}

// The literal's value as the nearest T (float or double).
template <typename T> static T parseFloatLiteralAs(const char *Text) {
  if (!Text)
    return 0;
  auto IsDigit = [](char C) { return C >= '0' && C <= '9'; };
  const char *P = Text;
  const char *IntegerDigits = P;
  while (IsDigit(*P))
    ++P;
  int IntegerCount = static_cast<int>(P - IntegerDigits);
  const char *FractionDigits = P;
  int FractionCount = 0;
  bool HasDot = false, HasExponent = false;
  if (*P == '.') {
    HasDot = true;
    FractionDigits = ++P;
    while (IsDigit(*P))
      ++P;
    FractionCount = static_cast<int>(P - FractionDigits);
  }
  double Exponent = 0;
  if (*P == 'e' || *P == 'E') {
    HasExponent = true;
    ++P;
    bool Negative = false;
    if (*P == '+' || *P == '-')
      Negative = *P++ == '-';
    if (!IsDigit(*P))
      return 0;
    while (IsDigit(*P))
      Exponent = Exponent * 10 + (*P++ - '0');
    if (Negative)
      Exponent = -Exponent;
  }
  if (!HasDot && !HasExponent)
    return 0;
  // The nearest value of the type, read straight from the digits: a sum
  // of digits rounds at every step and can miss it by an ulp (0.75 came
  // out above 0.75), and a float read through the nearest double can be
  // rounded twice. from_chars reads no locale, so a host program's decimal
  // comma changes nothing.
  T Value = 0;
  std::from_chars_result Read = std::from_chars(Text, P, Value, std::chars_format::general);
  if (Read.ec == std::errc() && Read.ptr == P)
    return Value;
  const double Wide =
      digitByDigitValue(IntegerDigits, IntegerCount, FractionDigits, FractionCount, Exponent);
  if (Wide > double(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::infinity();
  return static_cast<T>(Wide);
}

double ParseFloatLiteral(const char *Text) { return parseFloatLiteralAs<double>(Text); }

float ParseFloatLiteralAsFloat(const char *Text) { return parseFloatLiteralAs<float>(Text); }

// Default precisions ------------------------------------------------------------

// The cache word of a type's default precision, or null.
static uint32_t *precisionCacheWord(ParseContext *Context, uint32_t Type, bool Declaring) {
  if (Type == GTS_Float)
    return &Context->floatPrecision;
  if (Type == GTS_Int || Type == GTS_Uint)
    return &Context->intPrecision;
  if (Type >= GTS_FirstSampler && Type <= GTS_LastSampler)
    return &Context->opaquePrecisions[Type - GTS_FirstSampler];
  if (Declaring && Type == GTS_AtomicUint)
    return &Context->atomicPrecision;
  if (Declaring && Type >= GTS_FirstImage && Type <= GTS_LastImage)
    return &Context->opaquePrecisions[Type - GTS_FirstSampler];
  return nullptr;
}

// A default precision's symbol record.
struct PrecisionModifierRecord {
  uint32_t kind; // SK_DefaultPrecision
  uint32_t precision;
  uint32_t type;
};

constexpr size_t kPrecisionNameBytes = 64;

// "@precision_modifier@<type keyword>", cut to the buffer as snprintf cuts
// it; joined by hand, as it is looked up for every opaque type at the end
// of a scope.
static void precisionSymbolName(uint32_t Type, char (&Name)[kPrecisionNameBytes]) {
  static const char Prefix[] = "@precision_modifier@";
  const char *Keyword = TypeKeyword(Type);
  if (!Keyword)
    Keyword = "(null)"; // as the C library prints it
  size_t Length = std::strlen(Keyword);
  if (Length > sizeof(Name) - sizeof(Prefix))
    Length = sizeof(Name) - sizeof(Prefix);
  std::memcpy(Name, Prefix, sizeof(Prefix) - 1);
  std::memcpy(Name + sizeof(Prefix) - 1, Keyword, Length);
  Name[sizeof(Prefix) - 1 + Length] = '\0';
}

bool SetDefaultPrecision(ParseContext *Context, uint32_t Precision, uint32_t Type) {
  Precision = ContextPrecision(Context, Precision);
  uint32_t *Cache = precisionCacheWord(Context, Type, true);
  SymbolTable *Table = Context->programTable;
  if (!Cache || !Table)
    return CountInternalError(Context->log);
  char Name[kPrecisionNameBytes];
  precisionSymbolName(Type, Name);
  SymbolId Id = 0;
  if (SymTabLookupName(Table, Name, &Id, true, false)) {
    auto *Record = static_cast<PrecisionModifierRecord *>(SymTabGetData(Table, Id));
    if (!Record || Record->kind != SK_DefaultPrecision)
      return CountInternalError(Context->log);
    Record->precision = Precision;
  } else {
    auto *Record =
        static_cast<PrecisionModifierRecord *>(FrontEndMalloc(sizeof(PrecisionModifierRecord)));
    if (!Record)
      return CountOutOfMemory(Context->log);
    *Record = {SK_DefaultPrecision, Precision, Type};
    if (!SymTabAdd(Table, Name, Record, sizeof(*Record), false, &Id, std::free)) {
      std::free(Record);
      return CountInternalError(Context->log);
    }
  }
  *Cache = Precision;
  Context->defaultPrecisionDeclared = 1;
  uint32_t Mark = static_cast<uint32_t>(Table->currentScope) + 1;
  if (Mark > Context->precisionScopeMark)
    Context->precisionScopeMark = Mark;
  return true;
}

uint32_t GetDefaultPrecision(ParseContext *Context, uint32_t Type) {
  if (!Context->defaultPrecisionDeclared) {
    uint32_t *Cache = precisionCacheWord(Context, Type, false);
    return Cache ? *Cache : CountInternalError(Context->log);
  }
  SymbolTable *Table = Context->programTable;
  if (!Table || Type >= GTS_SpecifierCount)
    return CountInternalError(Context->log);
  char Name[kPrecisionNameBytes];
  precisionSymbolName(Type, Name);
  SymbolId Id = 0;
  void *Found = SymTabFindByName(Table, Name, &Id, false);
  if (!Found)
    Found = SymTabFindInParent(Table, Name, &Id);
  auto *Record = static_cast<PrecisionModifierRecord *>(Found);
  return Record && Record->kind == SK_DefaultPrecision ? Record->precision : 0;
}

bool PopScopeAndRestorePrecision(ParseContext *Context) {
  if (!Context->programTable)
    return true;
  const int32_t Popped = Context->programTable->currentScope;
  if (!SymTabPopScope(Context->programTable))
    return CountInternalError(Context->log);
  // Scopes are numbered in the order they open: when neither the closed
  // scope nor one opened inside it declared a precision, the defaults in
  // force are those it started with, still in the cache.
  if (Popped >= 0 && Context->precisionScopeMark <= static_cast<uint32_t>(Popped))
    return true;
  Context->floatPrecision = GetDefaultPrecision(Context, GTS_Float);
  Context->intPrecision = GetDefaultPrecision(Context, GTS_Int);
  for (uint32_t Type = GTS_FirstSampler; Type <= GTS_LastSampler; ++Type)
    Context->opaquePrecisions[Type - GTS_FirstSampler] = GetDefaultPrecision(Context, Type);
  return true;
}

bool ImageFormatMatchesType(uint32_t LayoutId, uint32_t Type) {
  // Format layout identifiers by the texel type they hold.
  static const struct {
    uint32_t Type;
    uint8_t Ids[8];
  } Classes[] = {
      {9, {36, 37, 47, 48, 51, 52, 53, 73}}, // vec4
      {8, {49, 50, 54, 61}},                 // vec3
      {7, {59, 60, 74, 75}},                 // vec2
      {6, {38, 57, 58, 76}},                 // float
      {13, {43, 44, 45, 55, 56}},            // ivec4
      {11, {68, 69, 70, 77, 78}},            // ivec2
      {10, {46, 71, 72, 79, 80}},            // int
      {17, {39, 40, 41, 62}},                // uvec4
      {15, {63, 64, 65}},                    // uvec2
      {14, {42, 66, 67}},                    // uint
  };
  constexpr uint32_t ImplementationDefined = 82;
  if (LayoutId == ImplementationDefined)
    return true;
  for (const auto &Class : Classes)
    for (uint8_t Id : Class.Ids)
      if (Id && Id == LayoutId)
        return Class.Type == Type;
  return false;
}

uint32_t TypeSize(ParseContext *Context, const QualifiedType *Type, bool WithArrays) {
  if (!Type || !Type->typeSpecifier || Type->typeSpecifier >= GTS_SpecifierCount)
    return CountInternalError(Context->log);
  uint32_t Size = TypeInfo(Type->typeSpecifier).sizeInBytes;
  if (Type->typeSpecifier == GTS_Struct) {
    auto *Definition = static_cast<StructDefinition *>(
        Context->programTable ? SymTabGetData(Context->programTable, Type->structId) : nullptr);
    if (!Definition || Definition->kind != SK_StructDefinition)
      return CountInternalError(Context->log);
    Size = Definition->sizeInBytes;
  }
  uint64_t Total = Size;
  if (WithArrays && Type->arrayDimensionCount && Type->arraySizes && Type->arraySizes[0] > 0)
    for (uint32_t D = 0; D < Type->arrayDimensionCount; ++D)
      if (Type->arraySizes[D] > 0)
        Total = std::min<uint64_t>(Total * uint64_t(Type->arraySizes[D]), UINT32_MAX);
  // Sizes beyond 32 bits are held at the largest; the checks refuse them.
  return static_cast<uint32_t>(Total);
}

// Sampler types -----------------------------------------------------------------

bool CheckSamplerTypeSupport(ParseContext *Context, const ScannerToken *Token,
                             const QualifiedType *Type) {
  if (!Type)
    return CountInternalError(Context->log);
  switch (Type->typeSpecifier) {
  case 42: // sampler3D
    if (ContextFeatureAvailable(Context, GLSLFeature::Sampler3D) ||
        ContextExtension(Context, EXT_OES_texture_3D))
      return true;
    InfoLogAddDiagAt(Context->log, Token, DiagId::Sampler3DUnsupported);
    return false;
  case 83: // samplerExternalOES
    if (ContextExtension(Context, EXT_OES_EGL_image_external) ||
        ContextExtension(Context, EXT_OES_EGL_image_external_essl3))
      return true;
    InfoLogAddDiagAt(Context->log, Token, DiagId::SamplerExternalNeedsExtension,
                     getExtensionName(EXT_OES_EGL_image_external),
                     getExtensionName(EXT_OES_EGL_image_external_essl3));
    return false;
  case 84: // __samplerExternal2DY2YEXT
    if (ContextExtension(Context, EXT_EXT_YUV_target))
      return true;
    InfoLogAddDiagAt(Context->log, Token, DiagId::SamplerY2YNeedsExtension,
                     getExtensionName(EXT_EXT_YUV_target));
    return false;
  default:
    return true;
  }
}

// The tree -------------------------------------------------------------------

bool ContainsNodeOfKinds(const ParseTreeNode *Node) {
  if (!Node || Node->kind == PNK_Leaf)
    return false;
  uint32_t Kind = Node->kind;
  if ((Kind >= PNK_PostIncrement && Kind <= PNK_PreDecrement) ||
      (Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
      (Kind >= PNK_Assign && Kind <= PNK_SubtractAssign) || Kind == PNK_Call ||
      Kind == PNK_SubroutineCall)
    return true;
  // The depth limit bounds this recursion.
  for (uint32_t I = 0; I < Node->childCount; ++I)
    if (ContainsNodeOfKinds(Node->children[I]))
      return true;
  return false;
}

static bool isSequenceKind(const ParseTreeNode *Node) {
  return Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence);
}

// Unlinks the child at Index (in range) from Parent and returns it.
static ParseTreeNode *detachChildAt(ParseTreeNode *Parent, uint32_t Index) {
  ParseTreeNode *Child = Parent->children[Index];
  for (uint32_t I = Index; I + 1 < Parent->childCount; ++I)
    Parent->children[I] = Parent->children[I + 1];
  if (--Parent->childCount == 0)
    FreeParseNodeChildren(Parent);
  if (Child && Child->parent == Parent)
    Child->parent = nullptr;
  return Child;
}

bool RemoveChildAt(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index, bool AnyKind) {
  if (!Parent || Index >= Parent->childCount)
    return CountInternalError(Context->log);
  ParseTreeNode *Child = Parent->children[Index];
  if (Child && Child->childCount) {
    if (!AnyKind && !isSequenceKind(Child))
      return CountInternalError(Context->log);
    // The depth limit bounds this recursion.
    while (Child->childCount)
      if (!RemoveChildAt(Context, Child, Child->childCount - 1, AnyKind))
        return false;
  }
  detachChildAt(Parent, Index);
  return true;
}

ParseTreeNode *TakeChildAt(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index) {
  if (!Parent || Index >= Parent->childCount) {
    CountInternalError(Context->log);
    return nullptr;
  }
  return detachChildAt(Parent, Index);
}

// Moves the groups below Node (not Node itself) into *Group, made at the
// token of the first group's parent. The depth limit bounds this recursion.
static bool collectGroups(ParseContext *Context, ParseTreeNode *Node, ParseTreeNode **Group) {
  for (uint32_t I = 0; I < Node->childCount;) {
    ParseTreeNode *Child = Node->children[I];
    if (!Child || Child->kind != PNK_FoldedGroup) {
      if (Child && !collectGroups(Context, Child, Group))
        return false;
      ++I;
      continue;
    }
    if (!*Group && !(*Group = ASTCreateNode(Context, PNK_FoldedGroup, Node->token)))
      return false;
    // Taken out of the child array, the group keeps its own children.
    for (uint32_t J = I; J + 1 < Node->childCount; ++J)
      Node->children[J] = Node->children[J + 1];
    if (--Node->childCount == 0)
      FreeParseNodeChildren(Node);
    Child->parent = nullptr;
    if (!ASTAddChild(Context->log, *Group, Child))
      return false;
  }
  return true;
}

ParseTreeNode *CollectFoldedGroups(ParseContext *Context, uint32_t Count,
                                   ParseTreeNode **Children) {
  ParseTreeNode *Group = nullptr;
  for (uint32_t I = 0; I < Count; ++I)
    if (Children[I] && !collectGroups(Context, Children[I], &Group))
      return nullptr;
  return Group;
}

// Whether the child leads, through the first children of sequences, to a
// sequence of more than one expression.
static bool leadsToLongSequence(const ParseTreeNode *Child) {
  for (const ParseTreeNode *Node = Child; isSequenceKind(Node);
       Node = Node->childCount ? Node->children[0] : nullptr)
    if (Node->childCount > 1)
      return true;
  return false;
}

// Removes the value of a sequence child: the last expression at the end of
// its chain of last children, then every node of that chain left empty, up
// to the child itself (kept).
static bool removeSequenceValue(ParseContext *Context, ParseTreeNode *Child) {
  ParseTreeNode *Holder = Child;
  while (Holder->childCount && isSequenceKind(Holder->children[Holder->childCount - 1]) &&
         Holder->children[Holder->childCount - 1]->childCount)
    Holder = Holder->children[Holder->childCount - 1];
  if (!Holder->childCount)
    return true;
  if (!RemoveChildAt(Context, Holder, Holder->childCount - 1, true))
    return false;
  while (Holder != Child && !Holder->childCount) {
    ParseTreeNode *Up = Holder->parent;
    if (!Up || !Up->childCount || Up->children[Up->childCount - 1] != Holder)
      return CountInternalError(Context->log);
    if (!RemoveChildAt(Context, Up, Up->childCount - 1, true))
      return false;
    Holder = Up;
  }
  return true;
}

bool ReplaceWithSymbol(ParseContext *Context, ParseTreeNode *Node, SymbolId Symbol, bool AnyKind) {
  if (!Node)
    return CountInternalError(Context->log);
  bool KeepEffects = false;
  for (uint32_t I = 0; I < Node->childCount && !KeepEffects; ++I)
    KeepEffects = leadsToLongSequence(Node->children[I]);
  if (!KeepEffects) {
    while (Node->childCount)
      if (!RemoveChildAt(Context, Node, Node->childCount - 1, AnyKind))
        return false;
    Node->kind = PNK_Leaf;
    Node->symbolId = Symbol;
    return true;
  }
  Node->kind = PNK_Parenthesised;
  for (uint32_t I = 0; I < Node->childCount;) {
    ParseTreeNode *Child = Node->children[I];
    if (isSequenceKind(Child)) {
      if (!removeSequenceValue(Context, Child))
        return false;
      if (!Child->childCount) {
        if (!RemoveChildAt(Context, Node, I, true))
          return false;
        continue;
      }
      ++I;
    } else if (!RemoveChildAt(Context, Node, I, AnyKind)) {
      return false;
    }
  }
  ParseTreeNode *Use = ASTCreateNode(Context, PNK_Leaf, Node->token);
  if (!Use || !ASTAddChild(Context->log, Node, Use))
    return false;
  Use->symbolId = Symbol;
  Node->symbolId = Symbol;
  return true;
}

bool ReplaceFoldedWithSymbol(ParseContext *Context, ParseTreeNode *Node, SymbolId Symbol) {
  bool VariableValue = false;
  for (uint32_t I = 0; I < Node->childCount; ++I)
    VariableValue =
        VariableValue || (Node->children[I] && (Node->children[I]->mark & kNodeVariableValue));
  ParseTreeNode *Groups = CollectFoldedGroups(Context, Node->childCount, Node->children);
  if (!ReplaceWithSymbol(Context, Node, Symbol, true))
    return false;
  if (VariableValue) {
    Node->mark |= kNodeVariableValue;
    // The use that stands last when earlier expressions had to stay.
    if (Node->kind == PNK_Parenthesised && Node->childCount)
      Node->children[Node->childCount - 1]->mark |= kNodeVariableValue;
  }
  return !Groups || ASTAddChild(Context->log, Node, Groups);
}

bool CheckCallDepth(ParseContext *Context, SymbolId Function, uint8_t Flag, uint32_t *Depth) {
  if (*Depth > kMaxCallDepth) {
    InfoLogAddDiag(Context->log, DiagId::CallDepthExceeded);
    return false;
  }
  if (!Function)
    return true;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  auto *Record = static_cast<FunctionRecord *>(
      SymTabGetCheckedData(State, Context->programTable, Function, true, SK_Function));
  if (!Record)
    return CountInternalError(Context->log);
  // Constructors are leaves.
  if (Record->functionKind == 2 || Record->functionKind == 3)
    return true;
  bool Walk = Record->visitCount < 2 || *Depth > Record->greatestDepth ||
              (Flag == 1 && !Record->calledInControlFlow);
  if (!Walk)
    return true;
  ++Record->visitCount;
  uint8_t OwnFlag = Record->calledInControlFlow;
  // A subroutine type walks its implementations first.
  if (Record->functionKind == 7)
    for (uint32_t I = 0; I < Record->implementationCount; ++I)
      if (!CheckCallDepth(Context, Record->implementations[I], OwnFlag, Depth))
        return false;
  if (Flag == 1)
    Record->calledInControlFlow = 1;
  if (*Depth > Record->greatestDepth)
    Record->greatestDepth = *Depth;
  ++*Depth;
  for (uint32_t I = 0; I < Record->calleeCount; ++I)
    if (!CheckCallDepth(Context, Record->callees[I], Record->calledInControlFlow, Depth)) {
      --*Depth;
      return false;
    }
  --*Depth;
  return true;
}

} // namespace pxc
