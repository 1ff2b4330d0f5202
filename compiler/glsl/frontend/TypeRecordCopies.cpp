/*
 * Copies and frees the three arrays hanging off a QualifiedType, and frees the symbol records that
 * contain such types. The copies share one template that allocates with malloc and leaves pointer
 * and count cleared on failure, which lets the combined copy undo just the steps that succeeded.
 * The free functions clear what they release, so repeating them on the same type does nothing. The
 * record release functions build on them and free the record itself last.
 */
#include "glsl/frontend/TypeRecordCopies.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Copies count elements of size bytes; count 0 gives null. False on failure.
template <typename T> static bool CopyArray(T **destination, uint32_t *destinationCount,
                                            const T *source, uint32_t count) {
  *destination = nullptr;
  *destinationCount = 0;
  // Tested before the source pointer, so an empty array may have a null source.
  if (count == 0)
    return true;
  if (!source)
    return false;
  auto *copy = static_cast<T *>(malloc(sizeof(T) * static_cast<size_t>(count)));
  if (!copy)
    return false;
  // Elements are copied bitwise. The destination's former array is not freed, since it may still
  // belong to the source.
  memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
  *destination = copy;
  *destinationCount = count;
  return true;
}

bool CopyArrayDimensions(QualifiedType *destination, const QualifiedType *source) {
  return CopyArray(&destination->arraySizes, &destination->arrayDimensionCount,
                   source->arraySizes, source->arrayDimensionCount);
}

bool CopyLayoutEntries(QualifiedType *destination, const QualifiedType *source) {
  return CopyArray(&destination->layoutEntries, &destination->layoutEntryCount,
                   source->layoutEntries, source->layoutEntryCount);
}

bool CopySubroutineTypeList(QualifiedType *destination, const QualifiedType *source) {
  return CopyArray(&destination->subroutineTypes, &destination->subroutineTypeCount,
                   source->subroutineTypes, source->subroutineTypeCount);
}

// Source must be a different object from destination: clearing the fields below would otherwise
// erase the counts and pointers about to be copied.
bool CopyQualifiedTypeArrays(QualifiedType *destination, const QualifiedType *source) {
  // The destination may start as a bitwise copy of the source: clear the
  // pointers first so that a failure frees only what was made here.
  destination->arraySizes = nullptr;
  destination->arrayDimensionCount = 0;
  destination->layoutEntries = nullptr;
  destination->layoutEntryCount = 0;
  destination->subroutineTypes = nullptr;
  destination->subroutineTypeCount = 0;
  if (!CopyArrayDimensions(destination, source))
    return false;
  // A failed copy leaves its own pointer null, so only the arrays copied before it are freed.
  if (!CopyLayoutEntries(destination, source)) {
    FreeArrayDimensions(destination);
    return false;
  }
  if (!CopySubroutineTypeList(destination, source)) {
    FreeLayoutEntries(destination);
    FreeArrayDimensions(destination);
    return false;
  }
  return true;
}

void FreeArrayDimensions(QualifiedType *type) {
  free(type->arraySizes);
  type->arraySizes = nullptr;
  type->arrayDimensionCount = 0;
}

void FreeLayoutEntries(QualifiedType *type) {
  free(type->layoutEntries);
  type->layoutEntries = nullptr;
  type->layoutEntryCount = 0;
}

void FreeSubroutineTypeList(QualifiedType *type) {
  free(type->subroutineTypes);
  type->subroutineTypes = nullptr;
  type->subroutineTypeCount = 0;
}

void FreeQualifiedTypeArrays(QualifiedType *type) {
  FreeArrayDimensions(type);
  FreeLayoutEntries(type);
  FreeSubroutineTypeList(type);
}

// Takes void pointers so that it can serve as a symbol's release function. The name, id arrays,
// callees and implementations must be null or come from malloc.
void FreeFunctionRecord(void *record) {
  auto *function = static_cast<FunctionRecord *>(record);
  if (!function)
    return;
  free(function->parameterIds);
  // The dimensions go before the array of types that points at them, and parameterCount must still
  // match that array.
  if (function->parameterTypes)
    for (uint32_t i = 0; i < function->parameterCount; ++i)
      FreeArrayDimensions(&function->parameterTypes[i]);
  free(function->parameterTypes);
  FreeLayoutEntries(&function->returnType);
  FreeSubroutineTypeList(&function->returnType);
  FreeArrayDimensions(&function->returnType);
  free(function->callees);
  free(function->implementations);
  free(function->name);
  free(function);
}

void FreeTypedRecord(void *record) {
  auto *typed = static_cast<TypedRecord *>(record);
  if (!typed)
    return;
  FreeSubroutineTypeList(&typed->type);
  FreeArrayDimensions(&typed->type);
  free(typed);
}

// The record owns its constant value, which must be null or come from malloc, besides all three
// arrays of its type.
void FreeTypeWithIds(void *record) {
  auto *variable = static_cast<FullySpecifiedType *>(record);
  if (!variable)
    return;
  free(variable->constantValue);
  FreeQualifiedTypeArrays(&variable->type);
  free(variable);
}

// Returns a pointer into the caller's array, valid only as long as that array. An id may occur
// more than once: with an unset entry for id 5 followed by a set one, onlySet skips to the second,
// while a plain search returns the first.
LayoutEntry *FindEntryByKey(uint32_t layoutId, uint32_t count, LayoutEntry *entries,
                            bool onlySet) {
  if (!entries)
    return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].layoutId != layoutId)
      continue;
    if (onlySet && !entries[i].set)
      continue;
    return &entries[i];
  }
  return nullptr;
}

} // namespace pxc
