//===- TypeRecordCopies.cpp - Copies and releases of type records ---------===//
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "glsl/frontend/support/FrontEndAlloc.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Most records own none of their arrays: a table's destruction releases
// tens of thousands of them, so the empty ones skip the call.
static void freeIfSet(void *Memory) {
  // free itself accepts null, so this test changes only the cost, not the result.
  if (Memory)
    free(Memory);
}

// Copies count elements of size bytes; count 0 gives null. False on failure.
template <typename T>
static bool CopyArray(T **Destination, uint32_t *DestinationCount, const T *Source,
                      uint32_t Count) {
  *Destination = nullptr;
  *DestinationCount = 0;
  // Tested before the source pointer, so an empty array with a null source counts as a successful
  // copy.
  if (Count == 0)
    return true;
  // A nonzero count without an array is a failure; the destination already reads as null with
  // count 0.
  if (!Source)
    return false;
  auto *Copy = static_cast<T *>(FrontEndMalloc(sizeof(T) * static_cast<size_t>(Count)));
  if (!Copy)
    return false;
  // The copy is bitwise, so a pointer held inside an element would be shared with the source
  // rather than duplicated.
  memcpy(Copy, Source, sizeof(T) * static_cast<size_t>(Count));
  *Destination = Copy;
  *DestinationCount = Count;
  return true;
}

// Overwrites the destination's pointer without freeing it, so an array it still owns must be
// released first.
bool CopyArrayDimensions(QualifiedType *Destination, const QualifiedType *Source) {
  return CopyArray(&Destination->arraySizes, &Destination->arrayDimensionCount, Source->arraySizes,
                   Source->arrayDimensionCount);
}

bool CopyLayoutEntries(QualifiedType *Destination, const QualifiedType *Source) {
  return CopyArray(&Destination->layoutEntries, &Destination->layoutEntryCount,
                   Source->layoutEntries, Source->layoutEntryCount);
}

bool CopySubroutineTypeList(QualifiedType *Destination, const QualifiedType *Source) {
  return CopyArray(&Destination->subroutineTypes, &Destination->subroutineTypeCount,
                   Source->subroutineTypes, Source->subroutineTypeCount);
}

// Destination and Source must be different records: the clearing below would otherwise wipe the
// source's arrays before they are read, and the call would return true with nothing copied.
bool CopyQualifiedTypeArrays(QualifiedType *Destination, const QualifiedType *Source) {
  // The destination may start as a bitwise copy of the source: clear the
  // pointers first so that a failure frees only what was made here.
  Destination->arraySizes = nullptr;
  Destination->arrayDimensionCount = 0;
  Destination->layoutEntries = nullptr;
  Destination->layoutEntryCount = 0;
  Destination->subroutineTypes = nullptr;
  Destination->subroutineTypeCount = 0;
  if (!CopyArrayDimensions(Destination, Source))
    return false;
  if (!CopyLayoutEntries(Destination, Source)) {
    FreeArrayDimensions(Destination);
    return false;
  }
  // A failed copy leaves its own pointer null and count 0, so only the two arrays copied before it
  // need releasing.
  if (!CopySubroutineTypeList(Destination, Source)) {
    FreeLayoutEntries(Destination);
    FreeArrayDimensions(Destination);
    return false;
  }
  return true;
}

// Clearing pointer and count together makes a second call harmless and keeps loops over the count
// from reaching freed memory.
void FreeArrayDimensions(QualifiedType *Type) {
  freeIfSet(Type->arraySizes);
  Type->arraySizes = nullptr;
  Type->arrayDimensionCount = 0;
}

void FreeLayoutEntries(QualifiedType *Type) {
  freeIfSet(Type->layoutEntries);
  Type->layoutEntries = nullptr;
  Type->layoutEntryCount = 0;
}

void FreeSubroutineTypeList(QualifiedType *Type) {
  freeIfSet(Type->subroutineTypes);
  Type->subroutineTypes = nullptr;
  Type->subroutineTypeCount = 0;
}

void FreeQualifiedTypeArrays(QualifiedType *Type) {
  FreeArrayDimensions(Type);
  FreeLayoutEntries(Type);
  FreeSubroutineTypeList(Type);
}

void FreePooledFunctionRecord(void *Record) {
  auto *Function = static_cast<FunctionRecord *>(Record);
  if (!Function)
    return;
  // The loop frees what the parameter records point to, not parameterTypes itself, which stays set
  // along with its count.
  if (Function->parameterTypes)
    for (uint32_t I = 0; I < Function->parameterCount; ++I)
      FreeArrayDimensions(&Function->parameterTypes[I]);
  FreeLayoutEntries(&Function->returnType);
  FreeSubroutineTypeList(&Function->returnType);
  FreeArrayDimensions(&Function->returnType);
  freeIfSet(Function->callees);
  Function->callees = nullptr;
  freeIfSet(Function->implementations);
  Function->implementations = nullptr;
}

void FreePooledTypedRecord(void *Record) {
  auto *Typed = static_cast<TypedRecord *>(Record);
  if (!Typed)
    return;
  FreeSubroutineTypeList(&Typed->type);
  FreeArrayDimensions(&Typed->type);
}

void FreePooledTypeWithIds(void *Record) {
  auto *Variable = static_cast<FullySpecifiedType *>(Record);
  if (!Variable)
    return;
  freeIfSet(Variable->constantValue);
  Variable->constantValue = nullptr;
  FreeQualifiedTypeArrays(&Variable->type);
}

// Linear scan in array order. With entries {id 5, unset} and {id 5, set}, a search for 5 returns
// the second when OnlySet is true and the first otherwise. The result points into Entries, so it
// is valid only as long as that array.
LayoutEntry *FindEntryByKey(uint32_t LayoutId, uint32_t Count, LayoutEntry *Entries, bool OnlySet) {
  if (!Entries)
    return nullptr;
  for (uint32_t I = 0; I < Count; ++I) {
    if (Entries[I].layoutId != LayoutId)
      continue;
    if (OnlySet && !Entries[I].set)
      continue;
    return &Entries[I];
  }
  return nullptr;
}

// A stored value equal to Default looks the same as a missing entry; callers that must tell them
// apart need FindEntryByKey.
int32_t LayoutEntryValue(const QualifiedType &Type, uint32_t LayoutId, int32_t Default) {
  const LayoutEntry *E =
      FindEntryByKey(LayoutId, Type.layoutEntryCount, Type.layoutEntries, /*OnlySet=*/true);
  return E ? E->value : Default;
}

} // namespace pxc
