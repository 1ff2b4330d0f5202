//===- ProgramRecords.h - The compiled-program records by offset -*- C++ -*-===//
//
// The compiled program, its Polyvex program, interface table, entries and
// blocks are shared with the graphics driver at fixed byte offsets. The
// shader binary reaches their members through these offsets only, so that
// it does not depend on how the compiler declares them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxc {
namespace qzmbs {

// Record sizes.
constexpr size_t ProgramBytes = 2400;
constexpr size_t PolyvexProgramBytes = 1168;
constexpr size_t InterfaceTableBytes = 80;
constexpr size_t InterfaceEntryBytes = 208;
constexpr size_t InterfaceBlockBytes = 48;
constexpr size_t OutputSlotBytes = 20;
constexpr size_t LayoutItemBytes = 12;
constexpr size_t HwProgramBytes = 3424;

// The compiled program.
enum ProgramOffset : size_t {
  PO_Kind = 0,
  PO_Flags = 4,
  PO_Translation = 8,
  PO_SeparateShaderObjects = 13, // byte
  PO_InfoLog = 24,
  PO_InfoLogLength = 32,
  PO_PolyvexProgram = 48,
  PO_Intermediate = 56,
  PO_InterfaceTable = 64,
  PO_OutputSlotCount = 104,
  PO_OutputSlots = 112,
  PO_SampleRateOutputs = 120, // two words
  PO_ProgramWords = 128,      // three words
  PO_ProgramByte = 140,
  PO_ProgramValues = 144, // four floats
};

// The Polyvex program.
enum PolyvexProgramOffset : size_t {
  GO_LeadingWords = 564,  // three words
  GO_BindingWords = 588,  // eight words
  GO_ConstantTable = 620, // 60 words, stored as bytes
  GO_Interpolation = 860, // 60 words, stored as bytes
  GO_HwProgram = 1152,
};
constexpr unsigned PolyvexTableWords = 60;

// The interface table.
enum InterfaceTableOffset : size_t {
  TO_EntryCount = 0,
  TO_Entries = 8,
  TO_DefaultCount = 16,
  TO_DefaultCopy = 32,
  TO_Defaults = 40,
  TO_OutputLocationCount = 48,
  TO_OutputLocations = 56,
  TO_BlockCount = 64,
  TO_Blocks = 72,
};

// An interface entry.
enum InterfaceEntryOffset : size_t {
  EO_Name = 0,
  EO_TypeName = 8,
  EO_Flags = 16, // byte
  EO_TypeSpecifier = 20,
  EO_Storage = 24,
  EO_Precision = 28,
  EO_SymbolWord = 32,
  EO_QualifierFlags = 36,
  EO_LayoutCount = 40,
  EO_LayoutItems = 48,
  EO_Block = 56,
  EO_DimensionCount = 64,
  EO_Dimensions = 72,
  EO_OutermostSize = 80,
  EO_ElementCount = 84,
  EO_FourWords = 88,
  EO_RegisterClass = 104,
  EO_FirstRegister = 108,
  EO_RegisterStride = 112,
  EO_ComponentMask = 116,
  EO_HwRegister = 120,
  EO_MemberCount = 124,
  EO_Members = 128,
  EO_WordCount = 136,
  EO_Words = 144,
  EO_SymbolA = 168,
  EO_BuiltIn = 172,
  EO_SymbolB = 176,
  EO_SymbolC = 184,
  EO_SymbolText = 192,
};

// A layout item of an entry.
enum LayoutItemOffset : size_t { LO_Set = 0, LO_Identifier = 4, LO_Value = 8 };

// An interface block.
enum InterfaceBlockOffset : size_t {
  BO_Shared = 0, // byte
  BO_Values = 4, // three signed words at 4, 8, 12
  BO_Entry = 16,
  BO_FirstBinding = 24,
  BO_BufferWord = 32,
  BO_Next = 40,
};

// An output slot.
enum OutputSlotOffset : size_t {
  SO_Count = 0,
  SO_FirstRegister = 4,
  SO_WriteMask = 8,     // u16
  SO_UsedMask = 10,     // u16
  SO_RegisterCode = 12, // u16
  SO_Key = 16,
};

// The storage qualifier of buffer blocks, which carry one word more.
constexpr uint32_t StorageBuffer = 8;
// The type specifier of a structure, whose entries may have members.
constexpr uint32_t TypeSpecifierStruct = 121;

template <typename T> T load(const void *Record, size_t Offset) {
  T Value;
  std::memcpy(&Value, static_cast<const uint8_t *>(Record) + Offset, sizeof(T));
  return Value;
}

template <typename T> void store(void *Record, size_t Offset, T Value) {
  std::memcpy(static_cast<uint8_t *>(Record) + Offset, &Value, sizeof(T));
}

inline uint32_t loadU32(const void *Record, size_t Offset) {
  return load<uint32_t>(Record, Offset);
}
inline void *loadPointer(const void *Record, size_t Offset) { return load<void *>(Record, Offset); }
inline uint8_t *at(void *Record, size_t Offset) { return static_cast<uint8_t *>(Record) + Offset; }

// The per-kind words of a compiled program: offset and whether the member
// is a byte (stored as a word 0 or 1).
struct KindWord {
  uint16_t offset;
  bool isByte;
};
// The words of Kind, ending at an offset of 0; none for an unknown kind.
const KindWord *kindWordsOf(uint32_t Kind);

} // namespace qzmbs
} // namespace pxc
