//===- ProgramResourceWalk.cpp - Classifying a program's interface symbols -===//
//
// BuildProgramResources: every interface symbol of the translated program
// gets its resource record, in the order of the program's declarations and
// then of the translated built-ins; varyings take their slots, samplers and
// images their sampler slots, uniforms their constant words and ranges.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/BackEndHandOff.h"
#include "api/glsl/CodeSamplerSlots.h"
#include "api/glsl/DefaultUniformWords.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/OutputSlotRegisters.h"
#include "api/glsl/ProgramResourceSlots.h"
#include "api/glsl/ProgramResources.h"
#include "api/glsl/VaryingSlotRules.h"

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeTranslator.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include "kld_polyvex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <vector>

namespace pxc {

namespace {

constexpr uint32_t kSampleMaskOutBuiltIn = 155; // gl_QZMSampleMaskOut

struct WorkItem {
  uint32_t symbolId;
  FullySpecifiedType *symbol;
  TranslatedSymbol *translated;
  bool forcedActive;
};

// Storage classes whose variables the program shares with the driver or
// with the neighbouring stages.
bool isInterfaceStorage(uint32_t Storage) {
  return (Storage >= GSQ_Uniform && Storage <= GSQ_FragmentOut) ||
         (Storage >= GSQ_GeometryIn && Storage <= GSQ_ComputeIn) ||
         Storage == GSQ_SubroutineUniform;
}

bool isPreRasterStage(uint32_t Kind) {
  return Kind == BIS_Vertex || Kind == BIS_Geometry || Kind == BIS_TessEvaluation;
}

// Built-ins that never get records of their own, and those that always do.
bool isSkippedBuiltIn(uint32_t B) {
  return B == 112 || B == 120 || B == 121 || B == 124 || B == 131 || B == 132 || B == 168;
}
bool isAlwaysActiveBuiltIn(uint32_t B) {
  return B == 106 || B == 107 || B == 118 || B == 119 || B == 128;
}

bool isUsed(const TranslatedSymbol &T) {
  return (T.flags & TSF_Used) || (T.symbol && (T.symbol->usageFlags & (UF_Assigned | UF_Read)));
}

bool isBlockType(const QualifiedType &T) {
  return T.typeSpecifier == GTS_Struct && (T.blockFlags & 1);
}

// A block without an instance name is known by its block's key, through
// the variable the IR generation declared for it.
TranslatedSymbol *findTranslated(const TranslatedSymbolInfo &Info, uint32_t Id,
                                 const FullySpecifiedType &Symbol) {
  // A block's record is keyed by its block; the vertex outputs gathered
  // into memory make one block variable whose record has the variable's
  // own key.
  if (isBlockType(Symbol.type) && Symbol.type.blockMember)
    if (TranslatedSymbol *T = Info.find(makeSymbolKey(Symbol.type.blockMember, true, true)))
      return T;
  if (TranslatedSymbol *T = Info.find(makeSymbolKey(Id, false, false)))
    return T;
  return Info.find(makeSymbolKey(Id, true, true));
}

// True for a block whose members lie at their declared locations' words
// from FirstLocation on. A block without locations is placed as a whole,
// like any variable without one.
bool blockAtWords(SymbolTable *Symbols, const FullySpecifiedType &Symbol, uint32_t *FirstLocation) {
  if (Symbol.type.typeSpecifier != GTS_Struct)
    return false;
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Symbols, Symbol.type.structId));
  return Definition && Definition->kind == SK_StructDefinition && Definition->memberCount &&
         Definition->members &&
         LayoutEntryValue(Definition->members[0].type.type, LQ_Location) >= 0 &&
         BlockMemberWords(*Definition, Symbols, nullptr, FirstLocation);
}

int32_t layoutValue(const QualifiedType &T, uint32_t Id, int32_t Default) {
  const LayoutEntry *E =
      FindEntryByKey(Id, T.layoutEntryCount, const_cast<LayoutEntry *>(T.layoutEntries), true);
  return E ? E->value : Default;
}

class ResourceWalk {
public:
  // Kernel (or null) is the written shader, whose input registers the
  // fragment inputs' sets follow and whose constant words the uniforms
  // take; WrittenOutputs (or null) the words its code writes the outputs
  // at.
  ResourceWalk(GLSLCompilerState *State, ProgramResourcePart &Part, const ComputeKernel *Kernel,
               const std::map<const TranslatedSymbol *, WrittenWords> *WrittenOutputs)
      : State(State), Part(Part), Slots(State, Part), WrittenOutputs(WrittenOutputs) {
    if (Kernel) {
      if (Part.shaderKind == BIS_TessControl)
        PatchWords = WordsOfKernelVariables(Part, *Kernel, kPatchWordKind);
      Uniforms = WordsOfDefaultUniforms(Part, *Kernel);
      CodeSlots = SamplerSlotsOfKernel(Part, *Kernel);
      Slots.useInputWords(WordsOfKernelVariables(Part, *Kernel, kFragmentInputKind));
      // Only fragment input members are checked against the words read.
      if (Part.shaderKind == BIS_Fragment)
        Slots.useReadInputWords(InputWordsTheCodeReads(*Kernel, kFragmentInputKind));
    }
  }

  bool run();

private:
  bool gather();
  bool codeWritesOutput(const TranslatedSymbol &T) const;
  bool classify(const WorkItem &Item);
  bool placeSamplers(SymbolResource &R, const WorkItem &Item);
  bool takeSamplerSlots(SymbolResource &R, std::optional<uint32_t> CodeFirst, uint32_t Elements,
                        uint32_t Type);
  void placeConstants(SymbolResource &R, const TranslatedSymbol &T);
  // The words between a default-block uniform's elements (its words, if
  // no array) and all its words.
  void constantShape(const FullySpecifiedType *Symbol, const TranslatedSymbol &T, uint32_t &Stride,
                     uint32_t &Words) const;
  bool placeMemberSamplers(SymbolResource &Parent, const FullySpecifiedType &Type,
                           uint32_t Elements);
  void placeBlock(SymbolResource &R, const TranslatedSymbol &T);
  void placeCounter(SymbolResource &R, const TranslatedSymbol &T);
  void countTessellationNeed(const SymbolResource &R, const TranslatedSymbol &T);
  void storeTessellationWords();
  bool addSampleMaskRecord(bool Active);
  void assignArrayedLocations();
  int32_t arrayedLocation(const FullySpecifiedType &Symbol) const;

  GLSLCompilerState *State;
  ProgramResourcePart &Part;
  VaryingSlotAssigner Slots;
  const std::map<const TranslatedSymbol *, WrittenWords> *WrittenOutputs;
  std::map<const TranslatedSymbol *, WrittenWords> PatchWords; // where the code writes them
  // The locations of the per-vertex and patch variables declared without
  // one, given around the declared ones.
  std::map<const FullySpecifiedType *, uint32_t> ArrayedLocations;
  std::map<SymbolId, uint32_t> BlockLocations; // those of the nameless blocks
  std::vector<WorkItem> Work;
  uint32_t TessTotals[3] = {};
  DefaultUniformWords Uniforms;
  // Where the code reads the samplers and images; absent without a kernel.
  std::optional<CodeSamplerSlots> CodeSlots;
  // The next slot of the structures' container, counted from its first.
  uint32_t ContainerCursor = 0;
  uint32_t UnreadUniformWords = 0; // where the next uniform the code never reads goes
};

bool ResourceWalk::codeWritesOutput(const TranslatedSymbol &T) const {
  return WrittenOutputs && T.symbol->type.storageQualifier == GSQ_VertexOut &&
         WrittenOutputs->count(&T);
}

bool ResourceWalk::gather() {
  SymbolTable *Table = Part.symbols;
  const TranslatedSymbolInfo &Info = *Part.translated;
  std::set<uint32_t> Listed;
  // 1. The program's own declarations, in declaration order.
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    if (!E.id || !E.record || E.scopeMarker || E.level != Table->baseScope)
      continue;
    auto *Symbol = static_cast<FullySpecifiedType *>(E.record);
    if (Symbol->kind != SK_Variable || !isInterfaceStorage(Symbol->type.storageQualifier) ||
        (E.name && E.name[0] == '@'))
      continue;
    // Members of a block without an instance name come with their block;
    // the sampler containers of structures (the IR generation's) with the
    // structures.
    if ((Symbol->type.blockMember && !isBlockType(Symbol->type)) ||
        (E.name && !strncmp(E.name, "_I9s", 4)))
      continue;
    TranslatedSymbol *T = findTranslated(Info, E.id, *Symbol);
    if (!T) {
      // The IR generation may leave out a variable the program never
      // touches. One it uses must have been translated: a missing record
      // means the two disagree, and the program cannot be described to
      // the driver.
      if (!(Symbol->usageFlags & (UF_Assigned | UF_Read | UF_Written)))
        continue;
      ReportInternalErrorZero(State);
      return false;
    }
    if (T->flags & TSF_Internal)
      continue;
    // Declared by the program: active, except for subroutine uniforms.
    Work.push_back({E.id, Symbol, T, Symbol->type.storageQualifier != GSQ_SubroutineUniform});
    Listed.insert(E.id);
    Listed.insert(T->symbolId);
  }
  // 2. Translated built-ins and compiler variables the table does not hold.
  for (const auto &[Key, Record] : Info.variableRecords) {
    TranslatedSymbol *T = Record.get();
    if (Key.find('.') != std::string::npos || !T->symbol || !T->symbolId ||
        (T->flags & TSF_Internal) || Listed.count(T->symbolId) ||
        !isInterfaceStorage(T->symbol->type.storageQualifier))
      continue;
    const uint32_t B = T->symbol->builtinId;
    if (isSkippedBuiltIn(B))
      continue;
    // An output the code writes though the shader never names it (the
    // point size desktop keeps) has its slot like any other.
    bool Forced = isAlwaysActiveBuiltIn(B) || codeWritesOutput(*T);
    if (!Forced && !isUsed(*T))
      continue;
    Work.push_back({T->symbolId, T->symbol, T, Forced});
    Listed.insert(T->symbolId);
  }
  return true;
}

// A sampler or image takes the slots the code reads it from; one the code
// does not read takes none and gets no interface entry. Without the code
// the slots follow each other in the walk's order.
bool ResourceWalk::takeSamplerSlots(SymbolResource &R, std::optional<uint32_t> CodeFirst,
                                    uint32_t Elements, uint32_t Type) {
  R.slotsPerElement = 1;
  R.stride = 2;
  R.registerClass = kClassSampler;
  R.flags |= SRF_Placed;
  if (CodeSlots && !CodeFirst) {
    R.samplerSlot = kNoSamplerSlot;
    return true;
  }
  if (CodeFirst) {
    R.samplerSlot = *CodeFirst;
    if (!PlaceSamplerSlots(State, Part, R, R.samplerSlot, Elements, Type,
                           State->widenSampler2DCodes))
      return false;
  } else if (!AllocateSamplerSlots(State, Part, R, Elements, Type, State->widenSampler2DCodes,
                                   R.samplerSlot)) {
    return false;
  }
  R.registerIndex = 2 * R.samplerSlot;
  R.registerCount = 2 * Elements;
  return true;
}

bool ResourceWalk::placeSamplers(SymbolResource &R, const WorkItem &Item) {
  const uint32_t Elements = ElementCountOf(*Item.symbol);
  std::optional<uint32_t> CodeFirst;
  if (CodeSlots) {
    auto Found = CodeSlots->first.find(Item.translated);
    if (Found != CodeSlots->first.end())
      CodeFirst = Found->second;
  }
  if (!takeSamplerSlots(R, CodeFirst, Elements, R.typeSpecifier))
    return false;
  R.firstComponent = R.registerIndex;
  R.componentCount = R.registerCount;
  R.present = R.active ? 1 : 0;
  R.binding = uint32_t(layoutValue(Item.symbol->type, LQ_Binding, 0));
  if (R.samplerSlot != kNoSamplerSlot && R.arraySize > 0 && R.binding < GLSL_CONSTANT_BUFFER_COUNT)
    AppendRange(Part.constantRanges[R.binding], true, 1, R);
  return true;
}

// Default-block uniforms lie at the constant words the code reads them
// from. One the code never reads (the driver may still set it) takes
// words after all of the code's, from a register boundary, so that it
// shares none with another.
void ResourceWalk::constantShape(const FullySpecifiedType *Symbol, const TranslatedSymbol &T,
                                 uint32_t &Stride, uint32_t &Words) const {
  const uint32_t Elements = std::max<uint32_t>(T.arrayCount, 1);
  Stride = T.arrayCount ? std::max<uint32_t>(T.strideSlots, 1)
                        : std::max<uint32_t>(uint32_t(T.slotCount), 1);
  // The code generator splits an array of structures holding samplers
  // into a global an element, which the writer lays a whole number of
  // registers apart.
  if (T.arrayCount && Symbol && structHoldsOpaqueMembers(Part.symbols, *Symbol)) {
    // Every element global has an element's words (none for a structure
    // of samplers alone, whose stride stays one as for other uniforms).
    const auto Read = Uniforms.read.find(&T);
    Stride = (Read != Uniforms.read.end() ? Read->second.count + 3 : Stride + 3) / 4 * 4;
    Stride = std::max<uint32_t>(Stride, 1);
  }
  Words = T.arrayCount ? Elements * Stride : Stride;
}

void ResourceWalk::placeConstants(SymbolResource &R, const TranslatedSymbol &T) {
  uint32_t Stride = 0, Words = 0;
  constantShape(R.symbol, T, Stride, Words);
  const auto Read = Uniforms.read.find(&T);
  R.registerClass = kClassConstant;
  R.stride = Stride;
  R.registerCount = Words;
  if (Read != Uniforms.read.end()) {
    R.registerIndex = Read->second.first;
  } else {
    UnreadUniformWords = (UnreadUniformWords + 3) & ~3u;
    R.registerIndex = UnreadUniformWords;
    UnreadUniformWords += R.registerCount;
  }
  R.firstComponent = R.registerIndex;
  R.componentCount = R.registerCount;
  R.componentMask = T.componentMask ? T.componentMask : R.componentMask;
  R.present = 1;
  R.flags |= SRF_Placed;
  Part.constantWords = std::max(Part.constantWords, R.registerIndex + R.registerCount);
  AppendRange(Part.constantRanges[0], false, 0, R);
}

// Samplers and images inside a structure take sampler slots for every
// element, depth first, in the order the interface table lists them; each
// becomes a member record of the structure.
bool ResourceWalk::placeMemberSamplers(SymbolResource &Parent, const FullySpecifiedType &Type,
                                       uint32_t Elements) {
  auto *Definition = static_cast<StructDefinition *>(
      SymTabGetCheckedData(State, Part.symbols, Type.type.structId, true, SK_StructDefinition));
  if (!Definition)
    return false;
  for (uint32_t E = 0; E < Elements && E < kMaxFlattenedElements; ++E)
    for (uint32_t M = 0; M < Definition->memberCount; ++M) {
      StructMember &Member = Definition->members[M];
      const uint32_t MemberType = Member.type.type.typeSpecifier;
      const uint32_t MemberElements = ElementCountOf(Member.type);
      if (MemberType == GTS_Struct) {
        if (!placeMemberSamplers(Parent, Member.type, MemberElements))
          return false;
        continue;
      }
      if (!IsSamplerOrImage(MemberType))
        continue;
      auto Leaf = std::unique_ptr<SymbolResource>(new (std::nothrow) SymbolResource);
      if (!Leaf)
        return ReportInternalErrorZero(State) != 0;
      Leaf->symbolId = Member.memberSymbolId;
      Leaf->member = 1;
      Leaf->symbol = &Member.type;
      Leaf->storage = Parent.storage;
      Leaf->typeSpecifier = MemberType;
      Leaf->active = Parent.active;
      Leaf->elementCount = MemberElements;
      // The structures' samplers lie in the container, one variable's
      // after the other's in declaration order, as the walk meets them.
      std::optional<uint32_t> CodeFirst;
      if (CodeSlots && CodeSlots->containerFirst)
        CodeFirst = *CodeSlots->containerFirst + ContainerCursor;
      ContainerCursor += MemberElements;
      if (!takeSamplerSlots(*Leaf, CodeFirst, MemberElements, MemberType))
        return false;
      // Its slots stay in the container's, which the code lays whole; but
      // a sampler there the code never reads is bound to nothing, and has
      // no entry, as a sampler of its own would not.
      if (CodeFirst && !CodeSlots->readsAny(*CodeFirst, MemberElements))
        Leaf->samplerSlot = kNoSamplerSlot;
      Leaf->present = Parent.active ? 1 : 0;
      Parent.members.push_back(std::move(Leaf));
    }
  return true;
}

// An atomic counter lives in its binding's counter buffer, at the
// register the IR generation gave it; it reads no default-block words.
void ResourceWalk::placeCounter(SymbolResource &R, const TranslatedSymbol &T) {
  R.binding = uint32_t(layoutValue(R.symbol->type, LQ_Binding, 0));
  R.registerClass = kClassConstant;
  R.registerIndex = T.registerOffset;
  R.componentCount = 1;
  R.registerCount = std::max<uint32_t>(R.elementCount, 1);
  R.stride = 1;
  R.present = 1;
  R.flags |= SRF_Placed;
}

// A uniform or buffer block reads its own buffer; its members are offsets
// in it. A uniform block the code reads among the default words (one at
// binding 0 or 1, without one, or past the constant buffers; an array of
// blocks likewise when its binding is 0 or 1 or none, or when its elements
// would reach past bank 15) starts at the first word the code reads it
// from, and its words are default words as a default uniform's are.
void ResourceWalk::placeBlock(SymbolResource &R, const TranslatedSymbol &T) {
  R.binding = uint32_t(layoutValue(R.symbol->type, LQ_Binding, 0));
  R.registerClass = kClassConstant;
  R.registerIndex = 0;
  R.stride = uint32_t(std::max(T.slotCount, 0));
  R.registerCount = R.stride * std::max<uint32_t>(R.elementCount, 1);
  R.componentCount = R.registerCount;
  R.present = 1;
  R.flags |= SRF_Placed;
  const auto Read = R.storage == GSQ_Uniform ? Uniforms.read.find(&T) : Uniforms.read.end();
  if (Read != Uniforms.read.end()) {
    R.registerIndex = Read->second.first;
    R.firstComponent = R.registerIndex;
    Part.constantWords = std::max(Part.constantWords, R.registerIndex + R.registerCount);
    AppendRange(Part.constantRanges[0], false, 0, R);
    return;
  }
  // Element i of an array of blocks is the buffer bound at the array's
  // binding plus i, as large as one block.
  const uint32_t Elements = std::max<uint32_t>(R.elementCount, 1);
  if (R.storage == GSQ_Uniform && R.binding >= 2 &&
      uint64_t(R.binding) + Elements <= GLSL_CONSTANT_BUFFER_COUNT) {
    // An array's members are those of its element's record, and an
    // element's buffer ends at its last member's end.
    const TranslatedSymbol *Block = &T;
    if (T.arrayCount && T.memberRecords.size() == 1 && T.memberRecords.begin()->second &&
        !T.memberRecords.begin()->second->memberRecords.empty())
      Block = T.memberRecords.begin()->second;
    std::vector<SymbolResource> Members;
    uint32_t End = 0;
    for (const auto &[Place, Member] : Block->memberRecords) {
      if (!Member)
        continue;
      Members.emplace_back();
      SymbolResource &Words = Members.back();
      Words.firstComponent = uint32_t(std::max<int>(Member->slotOffset, 0));
      Words.componentCount =
          uint32_t(std::max(Member->slotCount, 0)) * std::max<uint32_t>(Member->arrayCount, 1);
      End = std::max(End, Words.firstComponent + Words.componentCount);
    }
    SymbolResource Buffer;
    Buffer.firstComponent = R.firstComponent;
    Buffer.componentCount = Block == &T ? R.stride : End;
    for (uint32_t E = 0; E < Elements; ++E) {
      // The buffer of the binding as a whole, then the words of each
      // member.
      ResourceRangeList &List = Part.constantRanges[R.binding + E];
      if (List.ranges.empty())
        AppendRange(List, true, 1, Buffer);
      for (const SymbolResource &Words : Members)
        AppendRange(List, true, 1, Words);
    }
  }
}

// Per-vertex values count the registers of one vertex (their outer
// dimension is the vertex); system values read no registers.
void ResourceWalk::countTessellationNeed(const SymbolResource &R, const TranslatedSymbol &T) {
  if (R.builtIn && !isBlockType(R.symbol->type))
    return;
  const bool PerVertex =
      R.storage == GSQ_TessCtrlIn || R.storage == GSQ_TessCtrlOut || R.storage == GSQ_TessEvalIn;
  const uint32_t Outer = R.arraySize > 0 ? uint32_t(R.arraySize) : 1;
  const uint32_t Elements = std::max<uint32_t>(R.elementCount, 1);
  const uint32_t Words = uint32_t(std::max(T.slotCount, 0)) *
                         (PerVertex ? std::max<uint32_t>(Elements / Outer, 1) : Elements);
  const uint32_t Need = (Words + 3) & ~3u;
  switch (R.storage) {
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
    TessTotals[0] += Need;
    break;
  case GSQ_TessCtrlOut:
    if (R.active)
      TessTotals[1] += Need;
    break;
  case GSQ_TessConstData:
  case GSQ_TessEvalConst:
    TessTotals[2] += Need;
    break;
  default:
    break;
  }
}

void ResourceWalk::storeTessellationWords() {
  if (Part.shaderKind != BIS_TessControl && Part.shaderKind != BIS_TessEvaluation)
    return;
  Part.tessRegisters[0] = (TessTotals[0] + 3) / 4;
  Part.tessRegisters[1] = (TessTotals[1] + 3) / 4;
  if (Part.shaderKind == BIS_TessControl)
    Part.tessRegisters[2] = TessTotals[2] ? (TessTotals[2] + 3) / 4 : 2;
  else
    Part.tessRegisters[2] = TessTotals[2] ? (TessTotals[2] + 11) / 4 : 0;
}

// A tessellation or geometry stage's per-vertex or patch variable
// declared without a location takes, in declaration order, the lowest
// free locations around the declared ones, as the stage on the other side
// of the interface does: an entry at location 0 would claim another
// variable's words. A block without locations takes the locations of all
// its members as one run (a block without an instance name through its
// first member), and its members keep their places from its first.
void ResourceWalk::assignArrayedLocations() {
  std::vector<uint32_t> Storages;
  if (Part.shaderKind == BIS_TessControl)
    Storages = {GSQ_TessCtrlIn, GSQ_TessCtrlOut, GSQ_TessConstData};
  else if (Part.shaderKind == BIS_TessEvaluation)
    Storages = {GSQ_TessEvalIn, GSQ_TessEvalConst};
  else if (Part.shaderKind == BIS_Geometry)
    Storages = {GSQ_GeometryIn};
  if (Storages.empty())
    return;
  // The variables of one storage kind, which take their locations among
  // themselves.
  struct Declarations {
    std::vector<const FullySpecifiedType *> declared;
    std::vector<SymbolId> blocks; // a nameless block's, else 0
    std::vector<AttributeShape> shapes;
    std::set<SymbolId> countedBlocks;
  };
  std::vector<Declarations> ByStorage(Storages.size());
  // Every declared variable counts, used or not: the other stage may use
  // it.
  const SymbolTable *Table = Part.symbols;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    if (!E.id || !E.record || E.scopeMarker || E.level != Table->baseScope)
      continue;
    const auto &Symbol = *static_cast<const FullySpecifiedType *>(E.record);
    if (Symbol.kind != SK_Variable)
      continue;
    const uint32_t Storage = Symbol.type.storageQualifier;
    const auto Kind = std::find(Storages.begin(), Storages.end(), Storage);
    if (Kind == Storages.end() || Symbol.builtinId || (E.name && E.name[0] == '@'))
      continue;
    Declarations &Of = ByStorage[size_t(Kind - Storages.begin())];
    const bool PerVertex = Storage != GSQ_TessConstData && Storage != GSQ_TessEvalConst;
    int32_t Location = layoutValue(Symbol.type, LQ_Location, -1);
    uint64_t Locations = VaryingLocationCount(Part.symbols, Symbol.type, PerVertex ? 1u : 0u);
    SymbolId Block = 0;
    if (Symbol.type.blockMember && !isBlockType(Symbol.type)) {
      uint32_t Word = 0, BlockWords = 0;
      if (UnlocatedBlockMemberWord(Part.symbols, E.id, Symbol, &Word, &BlockWords)) {
        if (!Of.countedBlocks.insert(Symbol.type.blockMember).second)
          continue;
        Block = Symbol.type.blockMember;
        Locations = BlockWords / 4;
      } else if (Location < 0) {
        continue;
      }
    }
    uint32_t FirstLocation = 0;
    if (blockAtWords(Part.symbols, Symbol, &FirstLocation))
      Location = int32_t(FirstLocation);
    Of.declared.push_back(&Symbol);
    Of.blocks.push_back(Block);
    Of.shapes.push_back({Location, Locations});
  }
  for (size_t K = 0; K < Storages.size(); ++K) {
    const Declarations &Of = ByStorage[K];
    const std::vector<uint32_t> Given = AssignAttributeLocations(Of.shapes);
    for (size_t I = 0; I < Of.declared.size(); ++I) {
      if (Of.blocks[I])
        BlockLocations[Of.blocks[I]] = Given[I];
      else
        ArrayedLocations[Of.declared[I]] = Given[I];
    }
  }
}

// The location of a per-vertex or patch variable: its declared one, its
// first member's for a block whose members carry theirs, the one it was
// given, else 0.
int32_t ResourceWalk::arrayedLocation(const FullySpecifiedType &Symbol) const {
  uint32_t FirstLocation = 0;
  if (blockAtWords(Part.symbols, Symbol, &FirstLocation))
    return int32_t(FirstLocation);
  const int32_t Declared = layoutValue(Symbol.type, LQ_Location, -1);
  if (Declared >= 0)
    return Declared;
  auto Given = ArrayedLocations.find(&Symbol);
  return Given != ArrayedLocations.end() ? int32_t(std::min<uint32_t>(Given->second, INT32_MAX))
                                         : 0;
}

bool ResourceWalk::classify(const WorkItem &Item) {
  const uint32_t B = Item.symbol->builtinId;
  if (B == 157) { // gl_LastFragData
    Part.readsFramebuffer = 1;
    return true;
  }
  SymbolResource *R = FindOrAddSymbolResource(State, Part, Item.symbolId);
  if (!R)
    return false;
  const TranslatedSymbol &T = *Item.translated;
  R->translated = &T;
  R->active = Item.forcedActive || isUsed(T) || B == 107 || B == 154 || B == 160;
  R->elementCount = ElementCountOf(*Item.symbol);
  R->flags |= QualifierFlags(Item.symbol->type);
  if (R->storage >= GSQ_VertexOut && R->storage <= GSQ_TessEvalIn)
    R->flags |= SRF_Varying;
  if (!R->active)
    R->flags |= SRF_Inactive;
  countTessellationNeed(*R, T);
  if (R->typeSpecifier == GTS_Struct &&
      FlattenedLeafCount(Part.symbols, *Item.symbol) > kMaxFlattenedElements)
    return ReportInternalErrorZero(State) != 0;

  if (IsSamplerOrImage(R->typeSpecifier))
    return placeSamplers(*R, Item);
  switch (R->storage) {
  case GSQ_Uniform:
  case GSQ_Buffer:
  case GSQ_SubroutineUniform:
    if (R->typeSpecifier == GTS_AtomicUint)
      placeCounter(*R, T);
    else if (isBlockType(Item.symbol->type))
      placeBlock(*R, T);
    else if (R->storage == GSQ_Buffer)
      placeBlock(*R, T);
    else
      placeConstants(*R, T);
    if (R->typeSpecifier == GTS_Struct && !isBlockType(Item.symbol->type))
      return placeMemberSamplers(*R, *Item.symbol, std::max<uint32_t>(R->elementCount, 1));
    return true;
  case GSQ_VertexIn:
  case GSQ_VertexOut:
  case GSQ_FragmentIn:
  case GSQ_FragmentOut:
  case GSQ_FragmentInOut:
    if (R->builtIn == kSampleMaskOutBuiltIn && !addSampleMaskRecord(R->active))
      return false;
    return Slots.assign(*R);
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessCtrlOut:
  case GSQ_TessEvalIn:
  case GSQ_TessConstData:
  case GSQ_TessEvalConst: {
    // Per-vertex and patch values are addressed by their location, and a
    // variable at a component by its own word there: the driver fills the
    // variable's input-map entry with that word of the vertex.
    // A block whose members lie at their components starts at its first
    // member's location.
    int32_t Location = arrayedLocation(*Item.symbol);
    const int32_t Component = layoutValue(Item.symbol->type, LQ_Component, 0);
    R->registerClass = kClassConstant;
    R->firstComponent = Component > 0 && Component < 4 ? uint32_t(Component) : 0;
    R->registerIndex = uint32_t(std::max(Location, 0)) * 4 + R->firstComponent;
    uint32_t MemberWord = 0;
    if (UnlocatedBlockMemberWord(Part.symbols, Item.symbolId, *Item.symbol, &MemberWord)) {
      auto Block = BlockLocations.find(Item.symbol->type.blockMember);
      const uint32_t First = Block != BlockLocations.end() ? Block->second : 0;
      R->registerIndex = MemberWord + 4 * std::min<uint32_t>(First, kVaryingLocationLimit);
    }
    R->componentCount = uint32_t(std::max(T.slotCount, 0));
    R->registerCount = R->componentCount * std::max<uint32_t>(R->elementCount, 1);
    R->present = 1;
    // The control stage's outputs name the word the code writes each at
    // (in the control point, or among the patch words): the driver fills
    // the evaluation stage's input map from them. Built-ins (the
    // tessellation levels, gl_out) are not read through the map.
    const bool Own = !R->builtIn;
    if (Own && R->storage == GSQ_TessCtrlOut && T.registerType == ControlPointOutputRegister)
      R->hwInput = int32_t(T.registerOffset);
    if (Own && R->storage == GSQ_TessConstData) {
      auto Written = PatchWords.find(&T);
      if (Written != PatchWords.end())
        R->hwInput = int32_t(Written->second.first);
    }
    if (R->storage == GSQ_GeometryIn)
      ++Part.geometryInputs;
    else if (R->storage == GSQ_TessCtrlIn || R->storage == GSQ_TessEvalIn ||
             R->storage == GSQ_TessEvalConst)
      ++Part.patchInputs;
    return true;
  }
  case GSQ_ComputeIn:
    // Work-group facts come from the kernel (the assembly fills them).
    R->present = 1;
    return true;
  default:
    ReportInternalErrorZero(State);
    return false;
  }
}

// The coverage a fragment shader writes reaches the hardware through the
// compiler's own output; the driver still binds it as gl_SampleMask, so
// that symbol gets its record too (when the program can name it).
bool ResourceWalk::addSampleMaskRecord(bool Active) {
  SymbolId Id = 0;
  if (!SymTabLookupName(Part.symbols, "gl_SampleMask", &Id, false, true) || !Id)
    return true;
  SymbolResource *Mask = FindOrAddSymbolResource(State, Part, Id);
  if (!Mask)
    return false;
  Mask->present = 1;
  Mask->active = Mask->active || Active;
  if (Mask->active) {
    Mask->flags &= ~SRF_Inactive;
    if (Mask->symbol)
      Mask->elementCount = ElementCountOf(*Mask->symbol);
  }
  return true;
}

bool ResourceWalk::run() {
  if (!gather())
    return false;
  UnreadUniformWords = std::max(Part.constantWords, Uniforms.end);
  // A uniform the code reads part of (a split array's first elements)
  // keeps all its words from the unread ones.
  for (const WorkItem &Item : Work) {
    const auto Read = Item.translated ? Uniforms.read.find(Item.translated) : Uniforms.read.end();
    if (Read == Uniforms.read.end())
      continue;
    uint32_t Stride = 0, Words = 0;
    constantShape(Item.symbol, *Item.translated, Stride, Words);
    UnreadUniformWords = uint32_t(std::min<uint64_t>(
        std::max<uint64_t>(UnreadUniformWords, uint64_t(Read->second.first) + Words), UINT32_MAX));
  }
  if (isPreRasterStage(Part.shaderKind) && !State->countOutputSlots) {
    Slots.addPositionSlot();
    for (const WorkItem &Item : Work) {
      const uint32_t Fixed = Slots.fixedSlotOf(Item.symbolId, Item.symbol->builtinId,
                                               Item.symbol->type.storageQualifier);
      if (Fixed != NoFixedSlot && Fixed != 0 &&
          Item.symbol->type.storageQualifier == GSQ_VertexOut && WrittenOutputs &&
          WrittenOutputs->count(Item.translated))
        Slots.noteWrittenFixedSlots(Fixed, VariableRegisterSize(Item.symbol->type.typeSpecifier,
                                                                ElementCountOf(*Item.symbol))
                                               .registers);
    }
  }
  for (const WorkItem &Item : Work) {
    SymbolResource Declared;
    Declared.symbolId = Item.symbolId;
    Declared.symbol = Item.symbol;
    Declared.builtIn = Item.symbol->builtinId;
    Declared.storage = Item.symbol->type.storageQualifier;
    Slots.reserveDeclaredSlots(Declared);
  }
  assignArrayedLocations();
  for (const WorkItem &Item : Work)
    if (!classify(Item))
      return false;
  storeTessellationWords();
  return true;
}

// The back end's output table holds the first KLD_HW_OUTPUT_REGISTERS
// output words (the position's among them) and drops the code's writes
// past them: outputs that reach further would lose their values, so the
// compile fails. That counts the words the code writes beside the
// outputs' own (a kept point size, a forwarded primitive id).
void checkOutputWords(GLSLCompilerState *State, const ProgramResourcePart &Part,
                      const ComputeKernel &Kernel,
                      const std::map<const TranslatedSymbol *, WrittenWords> &Written) {
  if (WrittenOutputWordsEnd(Part, Written) <= KLD_HW_OUTPUT_REGISTERS &&
      OutputWordsEndTheCodeNames(Kernel) <= KLD_HW_OUTPUT_REGISTERS)
    return;
  const char *Stage = Part.shaderKind == BIS_Geometry         ? "Geometry"
                      : Part.shaderKind == BIS_TessEvaluation ? "Tessellation evaluation"
                                                              : "Vertex";
  InfoLogAddError(StateInfoLog(State),
                  "%s shader outputs need more than the %u output words (the position's four "
                  "included).\n",
                  Stage, uint32_t(KLD_HW_OUTPUT_REGISTERS));
}

} // namespace

bool BuildProgramResources(GLSLCompilerState *State, GLSLModuleResult *Translation,
                           GLSLOutputSlot **SlotsOut, uint32_t *SlotCountOut) {
  *SlotsOut = nullptr;
  *SlotCountOut = 0;
  ProgramResourcePart *Part = GetProgramResourcePart(State, Translation);
  if (!Part || !Part->symbols || !Part->translated)
    return Part ? ReportInternalErrorZero(State) != 0 : false;
  if (Part->built) {
    // Made once per translation.
    return ReportInternalErrorZero(State) != 0;
  }
  Part->built = true;
  const ComputeProgram &Written = Translation->translation->program;
  const ComputeKernel *Kernel = Written.kernelCount ? Written.kernels : nullptr;
  // Only the stages before rasterisation have outputs between stages.
  const bool PlacesOutputs = Kernel && isPreRasterStage(Part->shaderKind);
  std::map<const TranslatedSymbol *, WrittenWords> WrittenOutputs;
  if (PlacesOutputs)
    WrittenOutputs = WordsOfKernelVariables(*Part, *Kernel, kOutputWordKind);
  ResourceWalk Walk(State, *Part, Kernel, PlacesOutputs ? &WrittenOutputs : nullptr);
  if (!Walk.run())
    return false;
  if (PlacesOutputs && !PlaceOutputSlotsAtWrittenWords(*Part, WrittenOutputs))
    return ReportInternalErrorZero(State) != 0;
  if (PlacesOutputs)
    checkOutputWords(State, *Part, *Kernel, WrittenOutputs);
  if (Part->outputSlots.empty())
    return true;
  auto *Slots =
      static_cast<GLSLOutputSlot *>(malloc(Part->outputSlots.size() * sizeof(GLSLOutputSlot)));
  if (!Slots)
    return ReportInternalErrorZero(State) != 0;
  uint32_t N = 0;
  for (const auto &[Key, Slot] : Part->outputSlots)
    Slots[N++] = Slot;
  *SlotsOut = Slots;
  *SlotCountOut = N;
  return true;
}

} // namespace pxc
