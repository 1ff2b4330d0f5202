//===- StructActions.cpp - Actions of struct definitions ------------------===//
//
// The member groups of a struct or block are collected as they are
// reduced; the struct is built when its closing brace is.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdio>
#include <cstring>

namespace pxc {

namespace {

// Covers samplers and the specifiers from GTS_FirstImage up to, but not including, GTS_AtomicUint.
// An atomic counter is therefore not opaque here; ActStructSpecifier reports it with an error of
// its own.
bool isOpaqueType(uint32_t T) {
  return IsSamplerType(T) || (T >= GTS_FirstImage && T < GTS_AtomicUint);
}

// A member group's qualifiers that a struct member may not have: storage,
// subroutine, interpolation, auxiliary (centroid, sample, patch),
// invariant, layout, precise and memory qualifiers.
bool hasForbiddenMemberQualifier(const TypeQualifierSet &Q) {
  // Precision and direction are not tested, so a group with only a precision passes. The auxiliary
  // bits are tested beside the set flags, so a bit such as AB_Flat is enough to refuse the group.
  return Q.storageSet || Q.subroutineSet || Q.auxiliarySet || Q.interpolationSet ||
         Q.invariantSet || Q.layoutSet || Q.preciseSet || Q.memory ||
         (Q.auxiliary & (AB_Invariant | AB_Flat | AB_NoPerspective | AB_Centroid | AB_Sample));
}

bool structDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                      const ArraySpecifierValue *Array) {
  auto *D = static_cast<StructDeclaratorValue *>(
      AllocParserRecord(Context, sizeof(StructDeclaratorValue)));
  if (!D)
    return false;
  D->name = Rhs[0].token;
  // The specifier is only pointed at. Its sizes are checked in BuildStructType, because whether a
  // size may be left out depends on the block's storage and on the member being the last one.
  D->array = Array;
  Result.token = Rhs[0].token;
  Result.value = D;
  return true;
}

// Completes the member group that the declarator list began: the type, qualifiers and layouts are
// written into that same record, which becomes the result. All declarators of the group share the
// one type, which is changed in place.
bool structDeclaration(ParseContext *Context, ParserValue &Result, const ParserValue *Qualifier,
                       const ParserValue &TypeValue, const ParserValue &Declarators) {
  GLSLInfoLog *Log = Context->log;
  auto *Type = static_cast<DeclaredType *>(TypeValue.value);
  auto *Names = static_cast<StructMemberGroup *>(Declarators.value);
  auto *Q = Qualifier ? static_cast<const TypeQualifierSet *>(Qualifier->value) : nullptr;
  // A null Qualifier means the declaration had none, which is normal; a Qualifier whose value is
  // null is an internal error.
  if (!Type || !Names || (Qualifier && !Q))
    return CountInternalError(Log);
  QualifiedType &T = Type->type;
  // This default survives below unless the qualifiers set a storage, so an unqualified sampler
  // member keeps GSQ_Uniform.
  T.storageQualifier = isOpaqueType(T.typeSpecifier) ? GSQ_Uniform : GSQ_None;
  const ScannerToken *At = Qualifier ? Qualifier->token : TypeValue.token;
  if (T.typeSpecifier == GTS_Struct && (T.blockFlags & 1))
    InfoLogAddDiagAt(Log, At, Q ? DiagId::BlockEmbedded : DiagId::BlockEmbeddedInStruct);
  // GLSL 1.10 and 1.20 section 4.1.8: "Embedded structure definitions are
  // supported"; later versions and GLSL ES do not have them.
  bool EmbeddedAllowed = ContextApi(Context) == 0 && Context->languageVersion < 130;
  // For example, desktop 1.20 accepts a struct defined inside a struct, while 1.30 and GLSL ES
  // report it. The member is still built after the error.
  if ((T.blockFlags & kBlockFlagInlineStruct) && !EmbeddedAllowed)
    InfoLogAddDiagAt(Log, At, DiagId::EmbeddedStructDefinition);
  if (Q) {
    uint32_t Storage = Q->storageSet ? Q->storage : uint32_t(GSQ_None);
    uint32_t Direction = Q->direction;
    // With "const in float x" the storage is reset to none. As storageSet is still true, the
    // assignment below then writes GSQ_None rather than const.
    if (Storage == GSQ_Const && Direction != GPQ_None) {
      InfoLogAddDiagAt(Log, At, DiagId::ConstInOnlyForParameters,
                       Qualifier->token && Qualifier->token->text ? Qualifier->token->text : "");
      Storage = GSQ_None;
    }
    T.auxiliaryQualifiers = Q->auxiliary;
    if (Q->storageSet)
      T.storageQualifier = Storage;
    T.precision = Q->precision;
    T.memoryQualifiers = Q->memory;
  }
  // Cleared only after the check above has read it. BuildStructType copies this type into each
  // member of the group, and the flag would go along.
  T.blockFlags &= ~kBlockFlagInlineStruct;
  bool BuiltInName = false;
  for (const StructDeclaratorValue *D = Names->first; D; D = D->next)
    BuiltInName |= D->name && D->name->text && !std::strncmp(D->name->text, "gl_", 3);
  // One name starting with "gl_" exempts the whole group from default precision, since the
  // precision sits on the shared type: in "vec4 gl_Position, other;" neither member gets it.
  if (!BuiltInName)
    ApplyDefaultPrecision(Context, TypeValue.token, T);
  Names->type = Type;
  Names->typeToken = TypeValue.token;
  Names->qualifiers = Q;
  // Layouts held by the type win over those of the qualifiers. They are then taken off the type,
  // which leaves the group as their holder.
  Names->layouts = Type->layouts ? Type->layouts : (Q ? Q->layouts : nullptr);
  Type->layouts = nullptr;
  Result.token = Qualifier ? Qualifier->token : TypeValue.token;
  Result.value = Names;
  return true;
}

} // namespace

// The null token is what tells ActStructSpecifier to make up a name.
bool ActAnonymousStruct(ParseContext *, ParserValue &Result, ParserValue *) {
  Result.token = nullptr;
  Result.value = nullptr;
  return true;
}

bool ActNamedStruct(ParseContext *, ParserValue &Result, ParserValue *Rhs) {
  Result = Rhs[0];
  return true;
}

bool ActStructDeclaratorIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return structDeclarator(Context, Result, Rhs, nullptr);
}

bool ActArrayStructDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return structDeclarator(Context, Result, Rhs,
                          static_cast<const ArraySpecifierValue *>(Rhs[1].value));
}

// The declarator list is kept as a member group without its type yet.
bool ActStructDeclaratorListFromStructDeclarator(ParseContext *Context, ParserValue &Result,
                                                 ParserValue *Rhs) {
  auto *Group =
      static_cast<StructMemberGroup *>(AllocParserRecord(Context, sizeof(StructMemberGroup)));
  auto *D = static_cast<StructDeclaratorValue *>(Rhs[0].value);
  // A failed allocation returns plain false, while a missing child is counted as an internal
  // error. The other list actions here draw the same line.
  if (!Group || !D)
    return Group ? CountInternalError(Context->log) : false;
  Group->first = Group->last = D;
  Result.token = Rhs[0].token;
  Result.value = Group;
  return true;
}

bool ActNextStructDeclarator(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Group = static_cast<StructMemberGroup *>(Rhs[0].value);
  auto *D = static_cast<StructDeclaratorValue *>(Rhs[2].value);
  if (!Group || !D)
    return CountInternalError(Context->log);
  // Appending at the tail keeps source order, which decides the members' order and byte offsets in
  // BuildStructType.
  Group->last->next = D;
  Group->last = D;
  Result = Rhs[0];
  return true;
}

bool ActStructMemberDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return structDeclaration(Context, Result, nullptr, Rhs[0], Rhs[1]);
}

bool ActQualifiedStructMemberDeclaration(ParseContext *Context, ParserValue &Result,
                                         ParserValue *Rhs) {
  return structDeclaration(Context, Result, &Rhs[0], Rhs[1], Rhs[2]);
}

bool ActStructDeclarationListFromStructDeclaration(ParseContext *Context, ParserValue &Result,
                                                   ParserValue *Rhs) {
  auto *List = static_cast<StructMemberGroupList *>(
      AllocParserRecord(Context, sizeof(StructMemberGroupList)));
  auto *Group = static_cast<StructMemberGroup *>(Rhs[0].value);
  if (!List || !Group)
    return List ? CountInternalError(Context->log) : false;
  List->first = List->last = Group;
  Result.token = Rhs[0].token;
  Result.value = List;
  return true;
}

bool ActNextStructMember(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<StructMemberGroupList *>(Rhs[0].value);
  auto *Group = static_cast<StructMemberGroup *>(Rhs[1].value);
  if (!List || !Group)
    return CountInternalError(Context->log);
  List->last->next = Group;
  List->last = Group;
  Result = Rhs[0];
  return true;
}

// Names the struct, strips what its members may not carry, builds the type and wraps its id in a
// type specifier. Qualifier errors do not stop the build; a zero id from BuildStructType does.
bool ActStructSpecifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  GLSLInfoLog *Log = Context->log;
  auto *Groups = static_cast<StructMemberGroupList *>(Rhs[3].value);
  if (!Groups)
    return CountInternalError(Log);
  ScannerToken *NameToken = Rhs[1].token ? Rhs[1].token : Rhs[0].token;
  const char *Name = Rhs[1].token ? Rhs[1].token->text : nullptr;
  if (!Name) {
    char Unnamed[32];
    // The counter gives each unnamed struct its own name: UnnamedStruct0, then UnnamedStruct1. The
    // text is copied to a parser record because the buffer ends with this block, while Name is
    // used after it.
    std::snprintf(Unnamed, sizeof(Unnamed), "UnnamedStruct%u", Context->unnamedStructCounter++);
    auto *Copy = static_cast<char *>(AllocParserRecord(Context, std::strlen(Unnamed) + 1));
    if (!Copy)
      return false;
    std::memcpy(Copy, Unnamed, std::strlen(Unnamed) + 1);
    Name = Copy;
  }
  for (StructMemberGroup *G = Groups->first; G; G = G->next) {
    QualifiedType &T = G->type->type;
    // Reported once per group, however many members it declares. The offending qualifiers are then
    // cleared so that the struct is built as if they had not been written.
    if (G->qualifiers && hasForbiddenMemberQualifier(*G->qualifiers)) {
      InfoLogAddDiagAt(Log, G->typeToken, DiagId::StructMemberQualifier);
      T.storageQualifier = isOpaqueType(T.typeSpecifier) ? GSQ_Uniform : GSQ_None;
      T.auxiliaryQualifiers = 0;
      T.memoryQualifiers = 0;
      T.precise = 0;
      G->layouts = nullptr;
    }
    if (T.typeSpecifier == GTS_AtomicUint)
      InfoLogAddDiagAt(Log, G->typeToken, DiagId::AtomicUintInStruct);
  }
  ParseTreeNode *SizeEffects = nullptr;
  // The two false arguments say that this is no block and has no instance name, and the null that
  // there are no block qualifiers.
  SymbolId Id =
      BuildStructType(Context, false, false, Name, nullptr, Groups, NameToken, &SizeEffects);
  if (!Id)
    return false;
  auto *Value =
      static_cast<TypeSpecifierValue *>(AllocParserRecord(Context, sizeof(TypeSpecifierValue)));
  if (!Value)
    return false;
  Value->code = kTypeInlineStruct;
  Value->id = Id;
  Value->sizeEffects = SizeEffects;
  if (!Context->currentFunction)
    Context->globalCalleesAfterStruct = Context->globalScopeCallees.count;
  Result.token = Rhs[0].token;
  Result.value = Value;
  return true;
}

} // namespace pxc
