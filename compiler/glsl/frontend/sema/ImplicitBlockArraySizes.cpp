//===- ImplicitBlockArraySizes.cpp - Sizes of block arrays without one ----===//
#include "glsl/frontend/sema/ImplicitBlockArraySizes.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstring>

namespace pxc {

namespace {

bool isUniformOrBufferBlock(const StructDefinition &Definition) {
  const QualifiedType &T = Definition.blockQualifiers;
  return (T.blockFlags & 1) &&
         (T.storageQualifier == GSQ_Uniform || T.storageQualifier == GSQ_Buffer);
}

bool isImplicitlySized(const FullySpecifiedType &Record) {
  const QualifiedType &T = Record.type;
  return Record.arrayKind == AK_Unsized && T.arrayDimensionCount && T.arraySizes &&
         T.arraySizes[0] < 0;
}

// The member of an implicitly sized array that a variable of a block
// without an instance name stands for, or null.
StructMember *implicitMemberOf(SymbolTable *Table, const SymbolTableEntry &E) {
  const auto *Variable = static_cast<const FullySpecifiedType *>(E.record);
  if (!E.id || E.scopeMarker || !Variable || Variable->kind != SK_Variable || !E.name ||
      !Variable->type.blockMember || !isImplicitlySized(*Variable))
    return nullptr;
  auto *Block = static_cast<StructDefinition *>(SymTabGetData(Table, Variable->type.blockMember));
  if (!Block || Block->kind != SK_StructDefinition || !Block->members ||
      !isUniformOrBufferBlock(*Block))
    return nullptr;
  for (uint32_t I = 0; I < Block->memberCount; ++I) {
    StructMember &Member = Block->members[I];
    if (Member.name && !std::strcmp(Member.name, E.name) && isImplicitlySized(Member.type))
      return &Member;
  }
  return nullptr;
}

void giveSize(FullySpecifiedType &Record, int32_t Size) {
  Record.type.arraySizes[0] = Size;
  Record.arraySize = Size;
  Record.arrayKind = AK_Sized;
}

} // namespace

void SizeImplicitBlockArrays(SymbolTable *Table) {
  if (!Table || !Table->entries)
    return;
  // The indices used through the members' own variables count first.
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    if (StructMember *Member = implicitMemberOf(Table, Table->entries[I])) {
      const auto *Variable = static_cast<const FullySpecifiedType *>(Table->entries[I].record);
      Member->type.arraySize = std::max(Member->type.arraySize, Variable->arraySize);
    }
  // Each variable takes its member's size before the member is sized.
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    if (StructMember *Member = implicitMemberOf(Table, Table->entries[I]))
      giveSize(*static_cast<FullySpecifiedType *>(Table->entries[I].record),
               std::max(Member->type.arraySize, 1));
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    auto *Block = static_cast<StructDefinition *>(E.record);
    if (!E.id || E.scopeMarker || !Block || Block->kind != SK_StructDefinition || !Block->members ||
        !isUniformOrBufferBlock(*Block))
      continue;
    for (uint32_t M = 0; M < Block->memberCount; ++M)
      if (isImplicitlySized(Block->members[M].type))
        giveSize(Block->members[M].type, std::max(Block->members[M].type.arraySize, 1));
  }
}

} // namespace pxc
