//===- ProgramInfoSetup.cpp - First contents of the program information ---===//

#include "glsl/codegen/ProgramInfoSetup.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>

namespace pxc {

namespace {

// Fills a GLSLProgramInfo from the module result, the compiler state and the symbol table, then
// allocates its two arrays through the caller's allocator. The component masks are computed up
// front for each type specifier. Failure to get the entry array is counted as an internal error
// and setup goes on, while failure to get the atomic counter array ends it.
constexpr uint32_t kEntryArrayCapacity = 32;

// Compares raw specifier numbers, so these ranges must follow any renumbering of the type
// specifiers.
bool isDoubleType(uint32_t Type) { return (Type >= 2 && Type <= 5) || (Type >= 22 && Type <= 30); }

// Shifting a 64-bit value by 64 is undefined in C++, hence the separate case for full width.
uint64_t lowBits(unsigned Count) { return Count >= 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1; }

SymbolId findSymbolId(SymbolTable *Table, const char *Name) {
  SymbolId Id = 0;
  if (!Table || !SymTabFindByName(Table, Name, &Id, false))
    return 0;
  return Id;
}

} // namespace

// Sets one bit per component, or two per double component. A three-component float vector gives
// 0x7. Matrix columns start at multiples of 4 or 8 bits, so a 3x3 float matrix gives 0x777 and a
// 3x3 double matrix 0x3F3F3F.
uint32_t componentMaskOfType(uint32_t TypeSpecifier) {
  if (TypeSpecifier == GTS_Invalid || TypeSpecifier == GTS_Void)
    return 0;
  if (TypeSpecifier >= GTS_SpecifierCount)
    return 0;
  unsigned Width = isDoubleType(TypeSpecifier) ? 2 : 1;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(TypeSpecifier);
  if (TypeSpecifier < GTS_FirstMatrix)
    return static_cast<uint32_t>(lowBits(Info.components * Width));
  if (IsMatrixType(TypeSpecifier)) {
    unsigned ColumnBits = Info.rows * Width;
    unsigned Step = ColumnBits <= 4 ? 4 : 8;
    uint64_t Mask = 0;
    for (unsigned Column = 0; Column < Info.columns; ++Column)
      Mask |= lowBits(ColumnBits) << (Column * Step);
    // Four columns of 8 bits fill exactly 32, so the narrowing loses nothing even for a 4x4 double
    // matrix.
    return static_cast<uint32_t>(Mask);
  }
  return 1;
}

bool initProgramInfo(GLSLProgramInfo &Info, GLSLCompilerState *State, GLSLModuleResult &Result,
                     SymbolTable *Table, ProgramInfoAllocator Allocate) {
  // Info keeps the address of Result, so Result must outlive it.
  Info.moduleResult = &Result;
  Info.shaderType = Result.shaderType;
  Info.symbolTable = Result.symbolTable;
  Info.barrierCount = Result.barrierCount;
  std::memcpy(&Info.stageWords, &Result.stageWords, sizeof(Info.stageWords));
  for (uint32_t Type = 0; Type < GLSL_TYPE_SPECIFIER_COUNT; ++Type)
    Info.componentMasks[Type] = componentMaskOfType(Type);
  Info.layerSymbolId = findSymbolId(Table, "gl_Layer");
  Info.viewportIndexSymbolId = findSymbolId(Table, "gl_ViewportIndex");
  Info.resourceMask = ~0u;
  Info.companionMask = State && State->bypassIntermediateCompanion ? ~0u : 0;

  Info.entries = static_cast<void **>(Allocate(kEntryArrayCapacity * sizeof(void *)));
  Info.entryCount = 0;
  // Capacity stays 0 without an array, so it never promises room that does not exist.
  Info.entryCapacity = Info.entries ? kEntryArrayCapacity : 0;
  if (!Info.entries)
    CountInternalError(StateInfoLog(State));

  int32_t Bindings = 0;
  if (State && State->owner)
    Bindings = State->owner->builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS];
  uint32_t Count = Bindings > 0 ? static_cast<uint32_t>(Bindings) : 0;
  // Cleared before either return below, so Info never holds an indeterminate pointer or count.
  Info.atomicCounterBindings = nullptr;
  Info.atomicCounterBindingCount = 0;
  if (Count == 0)
    return true;
  Info.atomicCounterBindings = static_cast<uint32_t *>(Allocate(Count * sizeof(uint32_t)));
  if (!Info.atomicCounterBindings) {
    releaseGLSLProgramInfo(&Info);
    return false;
  }
  // Filling each byte with 0xFF makes every entry 0xFFFFFFFF.
  std::memset(Info.atomicCounterBindings, 0xFF, Count * sizeof(uint32_t));
  Info.atomicCounterBindingCount = Count;
  return true;
}

} // namespace pxc
