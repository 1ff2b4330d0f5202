//===- ProgramResources.h - Where a program's interface symbols live -*- C++ -*-===//
//
// The resource part of a translated program: one record per interface
// symbol saying where it lives in the register files (class, register,
// components, registers), which sampler slots it takes and which constant
// ranges it reads; the program's sampler slots, range lists, output slots
// and the per-register sets of its inputs. The program assembly fills it
// (BuildProgramResources), the interface table is built from it, and the
// Polyvex program borrows its arrays until the translation is released.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/VaryingSlotRules.h"
#include "glsl_compiler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct GLSLCompilerState;

namespace pxc {

struct FullySpecifiedType;
struct GLSLModuleResult;
struct QualifiedType;
struct SymbolTable;
struct TranslatedSymbol;
class TranslatedSymbolInfo;

enum SymbolResourceFlag : uint32_t {
  SRF_SymbolFlag20 = 0x1, // the symbol carries usage flag 0x20
  SRF_Placed = 0x8,       // its registers or slots are assigned
  SRF_Varying = 0x10,     // storage 10 to 17
  SRF_Flat = 0x20,
  SRF_Centroid = 0x40,
  SRF_Sample = 0x80,
  SRF_NoPerspective = 0x200,
  SRF_Invariant = 0x400,
  SRF_Inactive = 0x80000000u,
};

// Register classes of the records.
constexpr uint32_t kClassNone = 0;
constexpr uint32_t kClassConstant = 1;
constexpr uint32_t kClassSampler = 2;

// The sampler slot of a sampler or image the code does not read: it has
// no slot the driver could bind, and no interface entry.
constexpr uint32_t kNoSamplerSlot = 0xFFFFFFFFu;

constexpr int32_t kInputAtSlot = -1;
constexpr int32_t kInputNeverRead = -2;

struct SymbolResource {
  uint32_t symbolId = 0;
  uint8_t member = 0; // a member of a structure or block
  uint32_t builtIn = 0;
  FullySpecifiedType *symbol = nullptr;         // the front end's record; not owned
  const TranslatedSymbol *translated = nullptr; // not owned
  uint32_t storage = 0;
  uint32_t typeSpecifier = 0;
  int32_t arraySize = 0; // elements of the outermost dimension, 0 not an array
  uint32_t flags = 0;    // SymbolResourceFlag
  uint32_t elementCount = 0;
  uint8_t present = 0;
  uint8_t hasDefaultValues = 0;
  uint32_t registerClass = kClassNone;
  uint32_t componentCount = 0; // of one element
  uint32_t registerCount = 0;
  uint32_t componentMask = 0;
  uint32_t firstComponent = 0;
  uint32_t registerIndex = 0; // words for constants, 2 × slot for samplers
  uint32_t stride = 0;        // words between elements
  uint32_t samplerSlot = 0;
  uint32_t slotsPerElement = 0;
  uint32_t slot = 0; // varyings: location + 1 (0 the position)
  // Fragment inputs: the word the code reads the first component from,
  // which may differ from the slot's (kInputAtSlot: as the slot's;
  // kInputNeverRead: the code never reads it).
  int32_t hwInput = kInputAtSlot;
  // Leaves of a structure: the word, counted from the structure
  // variable's first, where the code keeps the leaf (its first element's);
  // -1 when not known. The code lays a structure's members its own way
  // (by type), not in the order their slots follow.
  int64_t wordInVariable = -1;
  // Fragment input leaves whose elements or columns the code packs closer
  // than one entry steps are placed an element (of a matrix, a column)
  // each; the first of a member's pieces counts them and the columns of
  // one element. 0 for a leaf placed whole.
  uint32_t pieceCount = 0;
  uint32_t pieceColumns = 0;
  // An array of blocks the code lays closer than its entry's block stride
  // is published with a run of member entries for every element.
  bool entriesPerElement = false;
  uint32_t binding = 0; // blocks, samplers, images
  bool active = false;
  // Leaf members of a structure or block, inactive ones first.
  std::vector<std::unique_ptr<SymbolResource>> members;
};

// A list of word ranges {first, end} with an optional tag per range.
struct ResourceRangeList {
  std::vector<GLSLRange> ranges;
  std::vector<uint8_t> tags;
};

struct ProgramResourcePart {
  uint32_t shaderKind = 0;
  SymbolTable *symbols = nullptr;             // the program's table; not owned
  TranslatedSymbolInfo *translated = nullptr; // not owned
  // Top-level records in resource order, and by symbol.
  std::vector<std::unique_ptr<SymbolResource>> resources;
  std::map<uint32_t, SymbolResource *> resourceBySymbol;
  // Sampler slots: codes, shadow bytes and the symbol of each.
  std::vector<GLSLSamplerSlot> samplerSlots;
  std::vector<uint8_t> samplerShadow;
  std::vector<uint32_t> samplerSymbols;
  ResourceRangeList constantRanges[GLSL_CONSTANT_BUFFER_COUNT];
  ResourceRangeList resourceLists[GLSL_RESOURCE_LIST_COUNT];
  uint64_t bufferWords[GLSL_CONSTANT_BUFFER_COUNT] = {};
  // Output slots by key.
  std::map<uint32_t, GLSLOutputSlot> outputSlots;
  uint32_t usedSlots[4] = {};        // slot n at bit n
  InputRegisterSets inputs;          // fragment shaders
  uint32_t perSampleOutputs[2] = {}; // by output-slot key
  uint32_t tessRegisters[3] = {};    // per-vertex in, per-vertex out, patch
  uint32_t geometryInputs = 0;
  uint32_t patchInputs = 0;
  uint32_t constantWords = 0; // default-block words laid out so far
  uint8_t readsFramebuffer = 0;
  bool built = false;
};

// The resource part of the translation, made (empty) on the first call and
// released with the translation. Null when it cannot be made (an internal
// error counted).
ProgramResourcePart *GetProgramResourcePart(GLSLCompilerState *State,
                                            GLSLModuleResult *Translation);

// The top-level record of the symbol, made from the symbol's data when
// absent. Null (an internal error counted) for an unknown symbol.
// NOLINTNEXTLINE(readability-identifier-naming): the front end's naming
SymbolResource *FindOrAddSymbolResource(GLSLCompilerState *State, ProgramResourcePart &Part,
                                        uint32_t SymbolId);

// The resource flags of a declaration's interpolation and invariance
// qualifiers.
uint32_t QualifierFlags(const QualifiedType &T);

// Arrays of structures are flattened element by element into at most this
// many leaf members; larger ones exceed every register file and are
// refused.
constexpr uint64_t kMaxFlattenedElements = 1u << 16;

// The leaf members a variable of structure type flattens into (all
// elements of its arrays, nested structures expanded), saturated just
// past kMaxFlattenedElements; 1 for other types.
uint64_t FlattenedLeafCount(SymbolTable *Symbols, const FullySpecifiedType &Type);

// Sampler slot codes of a sampler or image type.
uint32_t SamplerDimensionCode(uint32_t TypeSpecifier, uint32_t ShaderKind, bool Widen2D);
bool SamplerIsArrayed(uint32_t TypeSpecifier);
bool SamplerIsShadow(uint32_t TypeSpecifier);
inline bool IsSamplerOrImage(uint32_t T) { return (T >= 40 && T <= 84) || (T >= 86 && T <= 118); }

// Slots and sampler slots beyond these do not exist in any register file;
// a program asking for more is refused instead of growing without bound.
constexpr uint32_t kMaxSamplerSlots = 1u << 16;
// A varying's slot is its location plus one (the position takes 0), so
// the locations up to 65535 the front end accepts take slots up to 65536.
constexpr uint32_t kMaxVaryingSlots = (1u << 16) + 1;

// Appends Count slots of Type for Resource; the first goes to FirstOut.
// False (an internal error counted, nothing appended) when the program's
// slots would exceed kMaxSamplerSlots.
bool AllocateSamplerSlots(GLSLCompilerState *State, ProgramResourcePart &Part,
                          const SymbolResource &Resource, uint32_t Count, uint32_t Type,
                          bool Widen2D, uint32_t &FirstOut);

// Sets the Count slots from First to those of Type for Resource, the
// slots before First that no one set yet left empty. False (an internal
// error counted, nothing set) past kMaxSamplerSlots.
bool PlaceSamplerSlots(GLSLCompilerState *State, ProgramResourcePart &Part,
                       const SymbolResource &Resource, uint32_t First, uint32_t Count,
                       uint32_t Type, bool Widen2D);

// Appends {first component, first component + component count} (and Tag
// when the list keeps tags).
void AppendRange(ResourceRangeList &List, bool Tagged, uint8_t Tag, const SymbolResource &Resource);

// Registers an element of Type takes as a varying: registers in total,
// components per register and in the second register of a column of more
// than four words (0 when no column spills so), and whether a value
// spills over several registers per element.
struct RegisterSize {
  uint32_t registers = 0;
  uint32_t componentsPerRegister = 0;
  uint32_t lastComponents = 0;
  bool spill = false;
};
RegisterSize VariableRegisterSize(uint32_t Type, uint32_t Elements);

// The components the code writes in register Register of a varying of
// Size, counted from its first element's first register: every column
// that spills (a dvec3's or dvec4's) fills its first register and only
// its rest in the second, element after element.
uint32_t RegisterComponents(const RegisterSize &Size, uint32_t Register);

// The product of the positive array dimensions of a record (1 when none).
uint32_t ElementCountOf(const FullySpecifiedType &Symbol);

// The words from the first of an element of Record's structure to its
// member whose record is Member (an array's element record holds the
// members' places); negative when the records disagree.
int64_t MemberOffsetInElement(const TranslatedSymbol &Record, const TranslatedSymbol &Member);

// The words from one element of Record's structure to the next.
uint32_t StructElementStride(const TranslatedSymbol &Record);

// The output slot with Key, or null (an internal error counted).
GLSLOutputSlot *FindOutputSlot(GLSLCompilerState *State, ProgramResourcePart &Part, uint32_t Key);

// Points the program's borrowed arrays and words at the part: range
// lists, buffer words, sampler slots, the input sets, per-sample outputs,
// the tessellation words and the framebuffer-read flag.
void ExportResourcesToProgram(ProgramResourcePart &Part, GLSLPolyvexProgram &Program);

} // namespace pxc
