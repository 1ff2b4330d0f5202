//===- TypeRecordCopies.h - Copies and releases of type records -----------===//
//
// Deep copies and releases of the arrays a QualifiedType owns, and the
// release functions of the symbol records that own them. Copies are
// all-or-nothing; releases clear what they free.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

bool CopyArrayDimensions(QualifiedType *Destination, const QualifiedType *Source);
bool CopyLayoutEntries(QualifiedType *Destination, const QualifiedType *Source);
bool CopySubroutineTypeList(QualifiedType *Destination, const QualifiedType *Source);
// All three, in that order; on failure nothing stays allocated.
bool CopyQualifiedTypeArrays(QualifiedType *Destination, const QualifiedType *Source);

void FreeArrayDimensions(QualifiedType *Type);
void FreeLayoutEntries(QualifiedType *Type);
void FreeSubroutineTypeList(QualifiedType *Type);
void FreeQualifiedTypeArrays(QualifiedType *Type);

// Release functions of symbol records (null is ignored): what a function, a
// typed or a variable record owns. The records themselves are pooled with
// their table, as a function's name and parameter arrays are.
void FreePooledFunctionRecord(void *Record);
void FreePooledTypedRecord(void *Record);
void FreePooledTypeWithIds(void *Record);

// The first entry with the layout id (only set entries when onlySet).
LayoutEntry *FindEntryByKey(uint32_t LayoutId, uint32_t Count, LayoutEntry *Entries, bool OnlySet);

// The value of Type's set layout entry with the id, Default without one.
int32_t LayoutEntryValue(const QualifiedType &Type, uint32_t LayoutId, int32_t Default = -1);

} // namespace pxc
