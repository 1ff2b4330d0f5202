//===- TranslatedSymbol.h - What the compiler keeps of a translated symbol -===//
//
// One record per translated variable, interface block and block member:
// the front-end symbol it came from, its size in 32-bit slots, its
// component mask, its register type and offset once assigned, its program
// resource entry, and flags later stages set. TranslatedSymbolInfo owns the
// records; the record outlives the code generator.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>

namespace pxc {

struct FullySpecifiedType;
struct ProgramResourceMember;

enum TranslatedSymbolFlag : uint32_t {
  TSF_Used = 0x1,               // the program uses the variable
  TSF_Struct = 0x2,             // a struct type that is not a matrix
  TSF_Internal = 0x10,          // a compiler-made global registered by name
  TSF_InternalContainer = 0x20, // ... whose name begins with 's'
  TSF_FixedInputRegister = 0x200,
};

constexpr uint16_t NoMemberIndex = 0xFFFF;
constexpr uint16_t NoBuiltinSlot = 82;
constexpr uint32_t NoRegisterType = 31;
// A tessellation control output in the output control point, registerOffset
// words into it.
constexpr uint32_t ControlPointOutputRegister = 23;
// An input of a geometry or tessellation stage, read from the word its
// input-map entry holds: entry memberOrdinal (from 1) of the stage's map.
// A gl_in member read through an entry of its own names it the same way on
// its member record; 0 there names none.
constexpr uint32_t InputMapRegister = 7;

struct TranslatedSymbol {
  FullySpecifiedType *symbol = nullptr; // the front end's record; not owned
  uint32_t symbolId = 0;                // the id the record's key names
  uint32_t flags = 0;                   // TranslatedSymbolFlag
  uint32_t parentSymbolId = 0;
  uint16_t memberIndex = NoMemberIndex;
  uint16_t elementIndex = NoMemberIndex;
  int16_t depth = 0;      // 0 for a top-level record
  int16_t slotOffset = 0; // slot position inside the top-level variable
  int32_t slotCount = 0;  // slots of one element, without trailing padding
  uint16_t elementSlots = 0;
  uint16_t totalSlots = 0;
  uint16_t strideSlots = 0;
  uint16_t columnSlots = 0;
  uint16_t arrayCount = 0; // 0 when not an array
  ProgramResourceMember *resourceEntry = nullptr;
  uint32_t registerOffset = 0;
  uint16_t builtinSlot = NoBuiltinSlot; // valid slots are 1 to 60
  uint32_t driverWord0 = 0;
  uint16_t memberOrdinal = 0;
  uint16_t driverWord1 = 0;
  uint16_t driverWord2 = 0;
  uint32_t driverFlags = 0;
  uint32_t componentMask = 0; // one bit per used 32-bit component
  // Element and member records, which the symbol information owns.
  std::map<uint16_t, TranslatedSymbol *> memberRecords;
  llvm::SmallVector<void *, 8> memberList;
  uint32_t registerType = NoRegisterType;
};

} // namespace pxc
