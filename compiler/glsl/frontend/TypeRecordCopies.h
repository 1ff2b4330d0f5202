// Deep copies and releases of the arrays a QualifiedType owns, and the
// release functions of the symbol records that own them. Copies are
// all-or-nothing; releases clear what they free.
#pragma once

#include "glsl/frontend/GLSLTypes.h"

namespace pxc {

bool CopyArrayDimensions(QualifiedType *destination, const QualifiedType *source);
bool CopyLayoutEntries(QualifiedType *destination, const QualifiedType *source);
bool CopySubroutineTypeList(QualifiedType *destination, const QualifiedType *source);
// All three, in that order; on failure nothing stays allocated.
bool CopyQualifiedTypeArrays(QualifiedType *destination, const QualifiedType *source);

void FreeArrayDimensions(QualifiedType *type);
void FreeLayoutEntries(QualifiedType *type);
void FreeSubroutineTypeList(QualifiedType *type);
void FreeQualifiedTypeArrays(QualifiedType *type);

// Release functions of symbol records (null is ignored).
void FreeFunctionRecord(void *record);
void FreeTypedRecord(void *record);
void FreeTypeWithIds(void *record);

// The first entry with the layout id (only set entries when onlySet).
LayoutEntry *FindEntryByKey(uint32_t layoutId, uint32_t count, LayoutEntry *entries,
                            bool onlySet);

} // namespace pxc
