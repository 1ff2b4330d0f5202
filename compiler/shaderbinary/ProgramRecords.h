//===- ProgramRecords.h - The compiled-program records by offset -*- C++ -*-===//
//
// The compiled program, its Polyvex program, interface table, entries and
// blocks are shared with the graphics driver at fixed byte offsets
// (glsl_compiler.h). The shader binary reaches their members through these
// offsets, taken from the public records.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxc {
namespace qzmbs {

// Record sizes.
constexpr size_t ProgramBytes = sizeof(GLSLCompiledProgram);
constexpr size_t PolyvexProgramBytes = sizeof(GLSLPolyvexProgram);
constexpr size_t InterfaceTableBytes = sizeof(GLSLInterfaceTable);
constexpr size_t InterfaceEntryBytes = sizeof(GLSLInterfaceEntry);
constexpr size_t InterfaceBlockBytes = sizeof(GLSLInterfaceBlock);
constexpr size_t OutputSlotBytes = sizeof(GLSLOutputSlot);
constexpr size_t LayoutItemBytes = sizeof(GLSLLayoutItem);
constexpr size_t HwProgramBytes = 3424;

// The compiled program.
enum ProgramOffset : size_t {
  PO_Kind = offsetof(GLSLCompiledProgram, shaderKind),
  PO_Flags = offsetof(GLSLCompiledProgram, programFlags),
  PO_Translation = offsetof(GLSLCompiledProgram, translationWord),
  PO_SeparateShaderObjects = offsetof(GLSLCompiledProgram, separateShaderObjects),
  PO_InfoLog = offsetof(GLSLCompiledProgram, infoLog),
  PO_InfoLogLength = offsetof(GLSLCompiledProgram, infoLogLength),
  PO_PolyvexProgram = offsetof(GLSLCompiledProgram, polyvexProgram),
  PO_Intermediate = offsetof(GLSLCompiledProgram, intermediate),
  PO_InterfaceTable = offsetof(GLSLCompiledProgram, interfaceTable),
  PO_OutputSlotCount = offsetof(GLSLCompiledProgram, outputSlotCount),
  PO_OutputSlots = offsetof(GLSLCompiledProgram, outputSlots),
  PO_SampleRateOutputs = offsetof(GLSLCompiledProgram, sampleRateOutputs), // two words
  // The special-symbol record: three words, a byte, four floats.
  PO_ProgramWords = offsetof(GLSLCompiledProgram, specialSymbols),
  PO_ProgramByte = PO_ProgramWords + 12,
  PO_ProgramValues = PO_ProgramWords + 16,
};

// The Polyvex program.
enum PolyvexProgramOffset : size_t {
  GO_LeadingWords = offsetof(GLSLPolyvexProgram, inputRegistersUsed), // three words
  GO_BindingWords = offsetof(GLSLPolyvexProgram, attributeInputs),    // eight words
  GO_ConstantTable = offsetof(GLSLPolyvexProgram, programTable),      // stored as bytes
  GO_Interpolation = offsetof(GLSLPolyvexProgram, interpolation),     // stored as bytes
  GO_HwProgram = offsetof(GLSLPolyvexProgram, hwProgram),
};
constexpr unsigned PolyvexTableWords = GLSL_PROGRAM_TABLE_WORDS;

// The interface table.
enum InterfaceTableOffset : size_t {
  TO_EntryCount = offsetof(GLSLInterfaceTable, entryCount),
  TO_Entries = offsetof(GLSLInterfaceTable, entries),
  TO_DefaultCount = offsetof(GLSLInterfaceTable, defaultValueCount),
  TO_DefaultCopy = offsetof(GLSLInterfaceTable, defaultValues),
  TO_Defaults = offsetof(GLSLInterfaceTable, defaultValueImage),
  TO_OutputLocationCount = offsetof(GLSLInterfaceTable, outputLocationCount),
  TO_OutputLocations = offsetof(GLSLInterfaceTable, outputLocations),
  TO_BlockCount = offsetof(GLSLInterfaceTable, blockCount),
  TO_Blocks = offsetof(GLSLInterfaceTable, blocks),
};

// An interface entry.
enum InterfaceEntryOffset : size_t {
  EO_Name = offsetof(GLSLInterfaceEntry, name),
  EO_TypeName = offsetof(GLSLInterfaceEntry, typeName),
  EO_Flags = offsetof(GLSLInterfaceEntry, flags),
  EO_TypeSpecifier = offsetof(GLSLInterfaceEntry, typeSpecifier),
  EO_Storage = offsetof(GLSLInterfaceEntry, storage),
  EO_Precision = offsetof(GLSLInterfaceEntry, precision),
  EO_SymbolWord = offsetof(GLSLInterfaceEntry, symbolWord),
  EO_QualifierFlags = offsetof(GLSLInterfaceEntry, qualifierFlags),
  EO_LayoutCount = offsetof(GLSLInterfaceEntry, layoutCount),
  EO_LayoutItems = offsetof(GLSLInterfaceEntry, layouts),
  EO_Block = offsetof(GLSLInterfaceEntry, block),
  EO_DimensionCount = offsetof(GLSLInterfaceEntry, dimensionCount),
  EO_Dimensions = offsetof(GLSLInterfaceEntry, dimensions),
  EO_OutermostSize = offsetof(GLSLInterfaceEntry, outermostSize),
  EO_ElementCount = offsetof(GLSLInterfaceEntry, elementCount),
  EO_FourWords = offsetof(GLSLInterfaceEntry, typeWords),
  EO_RegisterClass = offsetof(GLSLInterfaceEntry, registerClass),
  EO_FirstRegister = offsetof(GLSLInterfaceEntry, firstRegister),
  EO_RegisterStride = offsetof(GLSLInterfaceEntry, registerStride),
  EO_ComponentMask = offsetof(GLSLInterfaceEntry, componentMask),
  EO_HwRegister = offsetof(GLSLInterfaceEntry, hwRegister),
  EO_MemberCount = offsetof(GLSLInterfaceEntry, memberCount),
  EO_Members = offsetof(GLSLInterfaceEntry, members),
  EO_WordCount = offsetof(GLSLInterfaceEntry, wordCount),
  EO_Words = offsetof(GLSLInterfaceEntry, words),
  EO_SymbolA = offsetof(GLSLInterfaceEntry, symbolWordA),
  EO_BuiltIn = offsetof(GLSLInterfaceEntry, builtIn),
  EO_SymbolB = offsetof(GLSLInterfaceEntry, symbolWordB),
  EO_SymbolC = offsetof(GLSLInterfaceEntry, symbolWordC),
  EO_SymbolText = offsetof(GLSLInterfaceEntry, symbolText),
};

// A layout item of an entry.
enum LayoutItemOffset : size_t {
  LO_Set = offsetof(GLSLLayoutItem, set),
  LO_Identifier = offsetof(GLSLLayoutItem, identifier),
  LO_Value = offsetof(GLSLLayoutItem, value),
};

// An interface block.
enum InterfaceBlockOffset : size_t {
  BO_Shared = offsetof(GLSLInterfaceBlock, shared),
  BO_Values = offsetof(GLSLInterfaceBlock, arraySize), // three words
  BO_Entry = offsetof(GLSLInterfaceBlock, entry),
  BO_FirstBinding = offsetof(GLSLInterfaceBlock, firstBinding),
  BO_BufferWord = offsetof(GLSLInterfaceBlock, bufferWord),
  BO_Next = offsetof(GLSLInterfaceBlock, next),
};

// An output slot.
enum OutputSlotOffset : size_t {
  SO_Count = offsetof(GLSLOutputSlot, count),
  SO_FirstRegister = offsetof(GLSLOutputSlot, firstRegister),
  SO_WriteMask = offsetof(GLSLOutputSlot, writeMask),
  SO_UsedMask = offsetof(GLSLOutputSlot, usedMask),
  SO_RegisterCode = offsetof(GLSLOutputSlot, registerCode), // read as u16
  SO_Key = offsetof(GLSLOutputSlot, key),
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
