//===- ProgramResources.cpp - Where a program's interface symbols live ----===//
#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <new>

namespace pxc {

namespace {

// The program info keeps the part behind an untyped pointer, so the cast back to the concrete type
// is what runs the destructor and frees the part's lists, maps and owned records.
void releasePart(void *Part) { delete static_cast<ProgramResourcePart *>(Part); }

bool isDoubleType(uint32_t Type) {
  // The bound is tested first because the table may only be indexed below
  // GLSL_TYPE_SPECIFIER_COUNT.
  return Type < GLSL_TYPE_SPECIFIER_COUNT &&
         asGLSLTypeSpecifierInfoTable[Type].baseType == GTS_Double;
}

} // namespace

ProgramResourcePart *GetProgramResourcePart(GLSLCompilerState *State,
                                            GLSLModuleResult *Translation) {
  if (!Translation || !Translation->translation) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  GLSLProgramInfo &Info = Translation->translation->programInfo;
  // Made once per translation: later calls return the same part with whatever has been filled in
  // since.
  if (!Info.resourcePart) {
    auto *Part = new (std::nothrow) ProgramResourcePart;
    if (!Part) {
      ReportInternalErrorZero(State);
      return nullptr;
    }
    Part->shaderKind = Translation->shaderType;
    // The table and the translated symbols are borrowed from the translation, so the part must not
    // be used after they are gone.
    Part->symbols = Translation->symbolTable;
    Part->translated = Translation->translation->symbolInfo.get();
    // The pointer and its release function are set together, so whoever drops the program info can
    // free the part without knowing its type.
    Info.resourcePart = Part;
    Info.releaseResourcePart = releasePart;
  }
  return static_cast<ProgramResourcePart *>(Info.resourcePart);
}

uint32_t ElementCountOf(const FullySpecifiedType &Symbol) {
  const QualifiedType &T = Symbol.type;
  uint64_t Count = 1;
  bool Any = false;
  // Dimensions that are zero or negative are skipped instead of zeroing the product: sizes {3, 0,
  // 4} give 12. The symbol's own arraySize counts only when no dimension was positive.
  for (uint32_t I = 0; I < T.arrayDimensionCount && T.arraySizes; ++I)
    if (T.arraySizes[I] > 0) {
      Count *= uint64_t(T.arraySizes[I]);
      Any = true;
    }
  if (!Any && Symbol.arraySize > 0)
    Count = uint64_t(Symbol.arraySize);
  // Clamped rather than truncated: 65536 by 65536 is 2^32, which would become 0 in 32 bits.
  return Count > UINT32_MAX ? UINT32_MAX : uint32_t(Count);
}

uint32_t QualifierFlags(const QualifiedType &T) {
  uint32_t F = 0;
  const uint32_t Aux = T.auxiliaryQualifiers;
  if (Aux & AB_Flat)
    F |= SRF_Flat;
  if (Aux & AB_Centroid)
    F |= SRF_Centroid;
  // These type codes never get the sample or no-perspective flag, even when the declaration
  // carries the qualifier; the other flags still apply to them.
  bool BufferType = (T.typeSpecifier >= 77 && T.typeSpecifier <= 79) ||
                    (T.typeSpecifier >= 98 && T.typeSpecifier <= 100);
  if (!BufferType && (Aux & AB_Sample))
    F |= SRF_Sample;
  if (!BufferType && (Aux & AB_NoPerspective))
    F |= SRF_NoPerspective;
  if (Aux & AB_Invariant)
    F |= SRF_Invariant;
  return F;
}

// Works by recursion over the members. An array that is not of structures is one leaf whatever its
// length, so a structure of a float[8] and a nested structure of two floats has 3 leaves, and an
// array of 4 of them has 12. A structure whose definition cannot be found counts as one leaf.
uint64_t FlattenedLeafCount(SymbolTable *Symbols, const FullySpecifiedType &Type) {
  const uint64_t Elements = ElementCountOf(Type);
  if (Type.type.typeSpecifier != GTS_Struct)
    return 1;
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Symbols, Type.type.structId));
  if (!Definition || Definition->kind != SK_StructDefinition)
    return 1;
  uint64_t PerElement = 0;
  // Stops as soon as the sum passes the limit. Each call returns at most the limit plus one, so
  // the sum stays small however deep the nesting goes.
  for (uint32_t M = 0; M < Definition->memberCount && PerElement <= kMaxFlattenedElements; ++M)
    PerElement += FlattenedLeafCount(Symbols, Definition->members[M].type);
  const uint64_t Total = Elements * PerElement;
  return Elements && Total / Elements != PerElement ? kMaxFlattenedElements + 1
                                                    : std::min(Total, kMaxFlattenedElements + 1);
}

SymbolResource *FindOrAddSymbolResource(GLSLCompilerState *State, ProgramResourcePart &Part,
                                        uint32_t SymbolId) {
  auto Known = Part.resourceBySymbol.find(SymbolId);
  if (Known != Part.resourceBySymbol.end())
    return Known->second;
  auto *Symbol = static_cast<FullySpecifiedType *>(
      SymTabGetCheckedData(State, Part.symbols, SymbolId, false, 0));
  if (!Symbol)
    return nullptr;
  auto R = std::unique_ptr<SymbolResource>(new (std::nothrow) SymbolResource);
  if (!R) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  R->symbolId = SymbolId;
  // A symbol of another kind still gets a record, with a null symbol pointer, and it is cached
  // below. The error is therefore counted once per symbol, and callers cannot take a non-null
  // result as proof of a variable.
  if (Symbol->kind != SK_Variable) {
    // Only variables (block instances among them) have resources.
    ReportInternalErrorZero(State);
  } else {
    R->symbol = Symbol;
    R->builtIn = Symbol->builtinId;
    R->storage = Symbol->type.storageQualifier;
    R->typeSpecifier = Symbol->type.typeSpecifier;
    // Only the outermost dimension is kept here: a float[3][4] gives 3, while ElementCountOf gives
    // 12.
    R->arraySize = Symbol->type.arrayDimensionCount && Symbol->type.arraySizes
                       ? Symbol->type.arraySizes[0]
                       : (Symbol->arraySize > 0 ? Symbol->arraySize : 0);
    if (Symbol->usageFlags & 0x20)
      R->flags |= SRF_SymbolFlag20;
    if (R->typeSpecifier < GLSL_TYPE_SPECIFIER_COUNT)
      R->componentMask = Part.translated && Part.translated->programInfo
                             ? Part.translated->programInfo->componentMasks[R->typeSpecifier]
                             : 0;
  }
  // Taken before the move empties R. The list owns records through pointers, so a record keeps its
  // address when the list grows, and the map and callers may hold on to it.
  SymbolResource *Made = R.get();
  Part.resources.push_back(std::move(R));
  Part.resourceBySymbol[SymbolId] = Made;
  return Made;
}

uint32_t SamplerDimensionCode(uint32_t T, uint32_t ShaderKind, bool Widen2D) {
  using namespace ty;
  // Types not listed below keep code 1.
  uint32_t Code = 1;
  switch (T) {
  case Sampler1D:
  case Sampler1DShadow:
  case Sampler1DArrayShadow:
  case Sampler1DArray:
  case ISampler1DArray:
  case USampler1DArray:
  case ISampler1D:
  case USampler1D:
  case SamplerBuffer:
  case ISamplerBuffer:
  case USamplerBuffer:
    Code = 0;
    break;
  case Sampler3D:
  case ISampler3D:
  case USampler3D:
  case Image3D:
  case IImage3D:
  case UImage3D:
    Code = 2;
    break;
  case SamplerCube:
  case SamplerCubeShadow:
  case SamplerCubeArrayShadow:
  case SamplerCubeArray:
  case ISamplerCubeArray:
  case USamplerCubeArray:
  case ISamplerCube:
  case USamplerCube:
    Code = 3;
    break;
  case Image2D:
  case IImage2D:
  case UImage2D:
    // Plain 2D images are addressed as 3D outside compute shaders.
    Code = ShaderKind != BIS_Compute || Widen2D ? 2 : 1;
    break;
  default:
    break;
  }
  // Widening changes code 1 only; codes 0 and 3 pass through unchanged.
  return Widen2D && Code == 1 ? 2 : Code;
}

bool SamplerIsArrayed(uint32_t T) {
  using namespace ty;
  // Both tests are ranges over the enumerators, so they depend on the order in which the type
  // codes are declared.
  return (T >= Sampler1DArrayShadow && T <= USamplerCubeArray) ||
         (T >= ImageCube && T <= UImage2DMSArray);
}

bool SamplerIsShadow(uint32_t T) {
  return T >= ty::Sampler1DShadow && T <= ty::SamplerCubeArrayShadow;
}

bool AllocateSamplerSlots(GLSLCompilerState *State, ProgramResourcePart &Part,
                          const SymbolResource &Resource, uint32_t Count, uint32_t Type,
                          bool Widen2D, uint32_t &FirstOut) {
  // Set even when placing fails, so FirstOut means something only after a true result.
  FirstOut = uint32_t(Part.samplerSlots.size());
  return PlaceSamplerSlots(State, Part, Resource, FirstOut, Count, Type, Widen2D);
}

bool PlaceSamplerSlots(GLSLCompilerState *State, ProgramResourcePart &Part,
                       const SymbolResource &Resource, uint32_t First, uint32_t Count,
                       uint32_t Type, bool Widen2D) {
  // Added in 64 bits: a First of 0xFFFFFFFF with a Count of 1 would wrap to 0 in 32 bits and pass
  // the check.
  if (uint64_t(First) + Count > kMaxSamplerSlots)
    return ReportInternalErrorZero(State) != 0;
  // The lists never shrink, and all three grow together so one index serves them. With 8 slots
  // present, First 2 and Count 3 leave 8; First 10 and Count 2 give 12, with slots 8 and 9 zeroed.
  // Slots already set inside the range are overwritten.
  const size_t End = std::max<size_t>(Part.samplerSlots.size(), size_t(First) + Count);
  Part.samplerSlots.resize(End, GLSLSamplerSlot{});
  Part.samplerShadow.resize(End, 0);
  Part.samplerSymbols.resize(End, 0);
  GLSLSamplerSlot Slot{SamplerDimensionCode(Type, Part.shaderKind, Widen2D),
                       SamplerIsArrayed(Type) ? 1u : 0u};
  for (uint32_t I = First; I < First + Count; ++I) {
    Part.samplerSlots[I] = Slot;
    Part.samplerShadow[I] = SamplerIsShadow(Type) ? 1 : 0;
    Part.samplerSymbols[I] = Resource.symbolId;
  }
  return true;
}

void AppendRange(ResourceRangeList &List, bool Tagged, uint8_t Tag, const SymbolResource &R) {
  // The end is exclusive: first component 4 with 3 components gives {4, 7}.
  List.ranges.push_back({R.firstComponent, R.firstComponent + R.componentCount});
  if (Tagged) {
    // Ranges appended earlier without a tag get tag 0, so that the new tag lands at its range's
    // index. After two untagged ranges, the first tagged one pads tags to 2 and becomes entry 2.
    List.tags.resize(List.ranges.size() - 1, 0);
    List.tags.push_back(Tag);
  }
}

RegisterSize VariableRegisterSize(uint32_t Type, uint32_t Elements) {
  RegisterSize Size;
  // An unknown type takes no registers at all; callers see a size of all zeros.
  if (Type >= GLSL_TYPE_SPECIFIER_COUNT)
    return Size;
  const GLSLTypeSpecifierInfo &Row = asGLSLTypeSpecifierInfoTable[Type];
  const bool Matrix = Type >= GTS_FirstMatrix && Type <= GTS_LastMatrix;
  const uint32_t WordsPerComponent = isDoubleType(Type) ? 2 : 1;
  uint32_t Columns = Matrix ? Row.columns : 1;
  // For a matrix this is the words of one column. A 3 by 3 matrix of doubles has 6 words per
  // column, so each column takes a register of 4 and one of 2, making 6 registers per element and
  // 12 for two elements.
  uint32_t ColumnWords =
      std::max<uint32_t>(Matrix ? Row.rows : Row.components, 1) * WordsPerComponent;
  uint32_t PerElement = Columns;
  Size.componentsPerRegister = ColumnWords;
  if (ColumnWords > 4) {
    // A column of more than four words takes two registers, the second
    // partly filled.
    PerElement = 2 * Columns;
    Size.componentsPerRegister = 4;
    Size.lastComponents = ColumnWords - 4;
    Size.spill = true;
  }
  // An element count of 0 is treated as a single element.
  const uint64_t Registers = uint64_t(PerElement) * (Elements ? Elements : 1);
  Size.registers = Registers > UINT32_MAX ? UINT32_MAX : uint32_t(Registers);
  return Size;
}

// For a column of 6 words, registers 0, 1, 2, 3 hold 4, 2, 4, 2 components. Register is not
// checked against Size.registers.
uint32_t RegisterComponents(const RegisterSize &Size, uint32_t Register) {
  // A spilling column takes two registers, so every element holds an
  // even number of them and every odd register is a column's second.
  return Size.spill && Register % 2 ? Size.lastComponents : Size.componentsPerRegister;
}

GLSLOutputSlot *FindOutputSlot(GLSLCompilerState *State, ProgramResourcePart &Part, uint32_t Key) {
  // Looked up with find, since indexing the map would create an empty slot for an unknown key.
  auto It = Part.outputSlots.find(Key);
  if (It == Part.outputSlots.end()) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  return &It->second;
}

// The program receives pointers into the part's vectors, and appending to a vector may move its
// storage. Call this after the last range or slot is added, or call it again afterwards.
void ExportResourcesToProgram(ProgramResourcePart &Part, GLSLPolyvexProgram &Program) {
  for (uint32_t B = 0; B < GLSL_CONSTANT_BUFFER_COUNT; ++B) {
    Program.constantRanges[B].count = uint32_t(Part.constantRanges[B].ranges.size());
    Program.constantRanges[B].ranges =
        Part.constantRanges[B].ranges.empty() ? nullptr : Part.constantRanges[B].ranges.data();
    Program.bufferWords[B] = Part.bufferWords[B];
  }
  for (uint32_t L = 0; L < GLSL_RESOURCE_LIST_COUNT; ++L) {
    Program.resourceLists[L].count = uint32_t(Part.resourceLists[L].ranges.size());
    Program.resourceLists[L].ranges =
        Part.resourceLists[L].ranges.empty() ? nullptr : Part.resourceLists[L].ranges.data();
  }
  Program.samplerSlotCount = uint32_t(Part.samplerSlots.size());
  // Shares samplerSlotCount with the shadow bytes, which holds because PlaceSamplerSlots sizes
  // both lists alike.
  Program.samplerSlots = Part.samplerSlots.empty() ? nullptr : Part.samplerSlots.data();
  Program.samplerShadow = Part.samplerShadow.empty() ? nullptr : Part.samplerShadow.data();
  Program.readsFramebuffer = Part.readsFramebuffer;
  Part.inputs.copyTo(Program);
  Program.perSampleOutputs[0] = Part.perSampleOutputs[0];
  Program.perSampleOutputs[1] = Part.perSampleOutputs[1];
  Program.tessPerVertexInputRegisters = Part.tessRegisters[0];
  Program.tessPerVertexOutputRegisters = Part.tessRegisters[1];
  Program.tessPatchConstantRegisters = Part.tessRegisters[2];
}

int64_t MemberOffsetInElement(const TranslatedSymbol &Record, const TranslatedSymbol &Member) {
  // An array is measured from its element 0 record when there is one, anything else from the
  // record itself. Count guards at, which throws on a missing key.
  const TranslatedSymbol *Element =
      Record.arrayCount && Record.memberRecords.count(0) ? Record.memberRecords.at(0) : &Record;
  // Signed, so disagreeing records show up as negative: with the element at slot 8, a member at 11
  // gives 3 and one at 6 gives -2.
  return int64_t(Member.slotOffset) - (Element ? Element->slotOffset : 0);
}

uint32_t StructElementStride(const TranslatedSymbol &Record) {
  // Outside an array the structure's own slot count stands in for the stride.
  return Record.arrayCount ? Record.strideSlots : uint32_t(Record.slotCount);
}

} // namespace pxc
