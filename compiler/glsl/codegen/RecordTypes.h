//===- RecordTypes.h - The type held by a symbol record of any kind -------===//
//
// Variables, call results, selections, functions and struct definitions
// keep their QualifiedType at different places of their records.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

// The type of a symbol record by its kind; null for the kinds that hold
// none (default precisions).
inline QualifiedType *symbolRecordType(void *Record) {
  switch (*static_cast<const uint32_t *>(Record)) {
  case SK_Variable:
    return &static_cast<FullySpecifiedType *>(Record)->type;
  case SK_Function:
    return &static_cast<FunctionRecord *>(Record)->returnType;
  case SK_CallResult:
  case SK_ComponentSelection:
  case SK_MemberSelection:
  case SK_SubroutineCallResult:
    return &static_cast<TypedRecord *>(Record)->type;
  case SK_StructDefinition:
    return &static_cast<StructDefinition *>(Record)->blockQualifiers;
  default:
    return nullptr;
  }
}

inline const QualifiedType *symbolRecordType(const void *Record) {
  return symbolRecordType(const_cast<void *>(Record));
}

} // namespace pxc
