//===- GLSLInterfaceRules.h - Rules of the interface table -*- C++ -*------===//
//
// The parts of building an interface table that work on its entries alone:
// the names as the application sees them, the default values, the output
// register count, the location ranges of outputs and the checks of
// fragment outputs.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>
#include <string>
#include <vector>

struct GLSLCompilerState;

namespace pxc {

struct GLSLInfoLog;

// The built-in identifiers the table gives names or numbers of its own.
constexpr uint32_t kBuiltInPrimitiveId = 181;
constexpr uint32_t kBuiltInPerVertexBlock = 114;
constexpr uint32_t kBuiltInLayer = 123;

// Storage qualifiers of entries (rows of apszGLSLStorageQualifierFullDescTable).
constexpr uint32_t kStorageVertexOut = 10;
constexpr uint32_t kStorageFragmentIn = 11;
constexpr uint32_t kStorageFragmentOut = 12;
constexpr uint32_t kStorageFragmentInOut = 20;

// A symbol's name without its decoration (from the first "@" on); a name
// that starts with "@" is kept whole. The built-in 181 is "gl_PrimitiveID".
std::string InterfaceEntryName(const char *SymbolName, uint32_t BuiltIn);

// The name of one element of a flattened array: "[%i]" for an outer
// dimension, "[%u]" for the innermost one, as the application spells them.
void AppendElementIndex(std::string &Name, uint32_t Index, bool Innermost);
// Name "." member, the member's decoration removed.
void AppendMemberName(std::string &Name, const char *MemberName);

// Copies default values component by component: for each element, each
// component whose bit is set in Mask takes the next source value, at word
// FirstRegister + element * Stride + component of Destination (of
// DestinationWords words; values that would fall outside are dropped).
// Returns the source values used.
uint32_t CopyMaskedComponents(const uint32_t *Source, uint32_t SourceCount, uint32_t Components,
                              uint32_t Mask, uint32_t Elements, uint32_t Stride,
                              uint32_t FirstRegister, uint32_t *Destination,
                              uint32_t DestinationWords);

// The output registers of the entries: the largest end over the active
// outputs (storage 10), an inactive one counting as 4, rounded up to a
// multiple of 4 unless Packed; 4 when there are no entries or the end is 0.
uint32_t CountOutputRegisters(uint32_t Count, const GLSLInterfaceEntry *Entries, bool Packed);

// The location ranges of an output entry: {first register / 4 + 1,
// (stride * elements + 3) / 4} for the entry, or one per group of members
// that are the elements "[0]", "[1]", ... of one array.
struct LocationRange {
  uint32_t first;
  uint32_t count;
};
std::vector<LocationRange> EntryLocationRanges(const GLSLInterfaceEntry &Entry);

// Gives the gl_Layer output of a geometry shader (kind 3) and the gl_Layer
// input of a fragment shader (kind 1) built-in identifier 123.
void MarkLayerEntries(uint32_t ShaderKind, uint32_t Count, GLSLInterfaceEntry *Entries);

// The checks of fragment outputs (storage 12 and 20, not built-ins): a
// single one without a location gets location 0; located ones stay within
// MaxDrawBuffers, no two on one location. Errors go
// to the log; the entries stay. False only when a location item could not
// be added (an internal error counted).
bool CheckFragmentOutputs(GLSLInfoLog *Log, uint32_t Count, GLSLInterfaceEntry *Entries,
                          int32_t MaxDrawBuffers);

} // namespace pxc
