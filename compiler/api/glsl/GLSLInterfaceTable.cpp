//===- GLSLInterfaceTable.cpp - Finishing a compiled program's table ------===//
#include "api/glsl/GLSLInterfaceTable.h"

#include "api/glsl/GLSLInterfaceRules.h"
#include "api/glsl/ProgramResources.h"
#include "api/glsl/VaryingSlotRules.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InterfaceVariables.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pxc {

namespace {

bool registerOutputRanges(GLSLCompilerState *State, GLSLProgramInfo *Info,
                          const GLSLInterfaceTable *Table) {
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const GLSLInterfaceEntry &Entry = Table->entries[I];
    if (Entry.storage != kStorageVertexOut || (Entry.flags & GLSL_ENTRY_INACTIVE))
      continue;
    for (const LocationRange &Range : EntryLocationRanges(Entry))
      if (!AddLocationRange(State, &Info->locationRanges, Range.first, Range.count))
        return false;
  }
  return true;
}

} // namespace

bool FinishInterfaceTable(GLSLCompilerState *State, GLSLProgramInfo *Info,
                          GLSLInterfaceTable *Table, uint32_t ShaderKind) {
  if (!State->outputRemapping && !registerOutputRanges(State, Info, Table))
    return false;
  if (State->countOutputSlots && (ShaderKind == 0 || ShaderKind == 5)) {
    State->outputSlotCount = CountOutputRegisters(Table->entryCount, Table->entries, false) + 1;
    if (!AddLocationRange(State, &Info->locationRanges, 0, State->outputSlotCount))
      return false;
  }
  MarkLayerEntries(ShaderKind, Table->entryCount, Table->entries);
  const GLSLCompilerData *Data = State->owner;
  if (ShaderKind == 1 && Data &&
      isFeatureAvailable(Data->languageProfile, State->languageVersion, Data->deprecationVersion,
                         GLSLFeature::ExplicitAttribLocation))
    return CheckFragmentOutputs(State->infoLog, Table->entryCount, Table->entries,
                                Data->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS]);
  return true;
}

namespace {

// Appends the indices of element Flat of an array of Dims (the last
// dimension the fastest), innermost last.
void appendFlatIndex(std::string &Name, uint64_t Flat, const std::vector<uint32_t> &Dims) {
  std::vector<uint32_t> Index(Dims.size());
  for (size_t D = Dims.size(); D-- > 0;) {
    Index[D] = uint32_t(Flat % Dims[D]);
    Flat /= Dims[D];
  }
  for (size_t D = 0; D < Dims.size(); ++D)
    AppendElementIndex(Name, Index[D], D + 1 == Dims.size());
}

constexpr uint32_t kPerVertexInput = 115; // gl_in

bool isPerVertexStorage(uint32_t Storage) {
  return Storage == GSQ_GeometryIn || Storage == GSQ_TessCtrlIn || Storage == GSQ_TessCtrlOut ||
         Storage == GSQ_TessEvalIn;
}

struct NamedMember {
  const char *name;
  uint32_t builtIn;
};
// The built-ins of the gl_PerVertex members, by name: the members' own
// entries carry no built-in id.
constexpr NamedMember PerVertexMembers[] = {
    {"gl_Position", bivar::Position},
    {"gl_PointSize", bivar::PointSize},
    {"gl_ClipDistance", bivar::ClipDistance},
    {"gl_ClipVertex", bivar::ClipVertex},
    {"gl_FrontColor", bivar::FrontColor},
    {"gl_BackColor", bivar::BackColor},
    {"gl_FrontSecondaryColor", bivar::FrontSecondaryColor},
    {"gl_BackSecondaryColor", bivar::BackSecondaryColor},
    {"gl_TexCoord", bivar::TexCoord},
    {"gl_FogFragCoord", bivar::FogFragCoord},
};

uint32_t perVertexMemberBuiltIn(const std::string &Member) {
  for (const NamedMember &N : PerVertexMembers)
    if (Member == N.name)
      return N.builtIn;
  return bivar::None;
}

// The members of a gl_PerVertex block of the arrayed stages lie where the
// stage before writes those built-ins, not at their places in the block:
// each member's entry names the register of the slots that stage gives it,
// so that the driver meets them by their keys. The members with fixed
// slots take those slots'; the position, wherever a redeclared block
// places it, the block's word, as the position's output entry names it.
// A control stage's gl_out members name the control-point word each is
// written at (from ControlPointWord, -1 when the code never writes them).
void placePerVertexMembers(std::vector<GLSLInterfaceEntry> &Members, uint32_t BlockRegister,
                           int32_t ControlPointWord) {
  for (GLSLInterfaceEntry &M : Members) {
    if (ControlPointWord >= 0 && M.firstRegister >= BlockRegister)
      M.hwRegister = ControlPointWord + int32_t(M.firstRegister - BlockRegister);
    const char *Dot = M.name ? strrchr(M.name, '.') : nullptr;
    const std::string Member = Dot ? Dot + 1 : (M.name ? M.name : "");
    const uint32_t BuiltIn = perVertexMemberBuiltIn(Member);
    if (HasFixedPerVertexSlot(BuiltIn)) {
      M.firstRegister = 4 * (fixedVaryingSlot(BuiltIn, false) - 1);
      M.registerStride = 4;
    } else if (BuiltIn == bivar::Position) {
      M.firstRegister = BlockRegister;
    }
  }
}

bool isArrayedInputStorage(uint32_t Storage) {
  return Storage == GSQ_GeometryIn || Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn ||
         Storage == GSQ_TessEvalConst;
}

// The input-map entry the code reads Record's input through, -1 for none.
int32_t inputMapEntryOf(const TranslatedSymbol *Record) {
  return Record && Record->memberOrdinal ? int32_t(Record->memberOrdinal) : -1;
}

// The members of gl_in read through input-map entries of their own name
// them; the position is read through the block's, BlockEntry. Members of
// other blocks are read through their block's entry and name none.
void nameMemberInputMapEntries(std::vector<GLSLInterfaceEntry> &Members,
                               const StructDefinition &Block, const TranslatedSymbol *Record,
                               int32_t BlockEntry) {
  for (GLSLInterfaceEntry &M : Members) {
    const char *Dot = M.name ? strrchr(M.name, '.') : nullptr;
    const std::string Member = Dot ? Dot + 1 : (M.name ? M.name : "");
    if (Member == "gl_Position") {
      M.hwRegister = BlockEntry;
      continue;
    }
    for (uint32_t D = 0; D < Block.memberCount; ++D)
      if (Block.members[D].name && InterfaceEntryName(Block.members[D].name, 0) == Member)
        M.hwRegister = inputMapEntryOf(memberRecordOf(Record, uint16_t(D)));
  }
}

// Entries of one table under construction; their contents are freed
// unless the table takes them.
class InterfaceTableBuilder {
public:
  InterfaceTableBuilder(GLSLCompilerState *State, ProgramResourcePart &Part)
      : State(State), Part(Part) {}
  ~InterfaceTableBuilder() {
    for (GLSLInterfaceEntry &E : Entries)
      FreeInterfaceEntryContents(&E);
  }

  bool addResource(const SymbolResource &R);
  GLSLInterfaceTable *finish();

private:
  bool fillEntry(GLSLInterfaceEntry &E, const FullySpecifiedType &Symbol, const std::string &Name,
                 uint32_t Storage);
  bool addStructMembers(std::vector<GLSLInterfaceEntry> &Out, const FullySpecifiedType &Type,
                        const std::string &Prefix, uint32_t Storage, uint32_t Base,
                        const TranslatedSymbol *Record, const SymbolResource *Owner, size_t &Leaf);
  bool addMember(std::vector<GLSLInterfaceEntry> &Out, const StructMember &Member,
                 const std::string &Name, uint32_t Storage, uint32_t Word,
                 const TranslatedSymbol *Record, const SymbolResource *Leaf);
  bool addPieces(std::vector<GLSLInterfaceEntry> &Out, const StructMember &Member,
                 const std::string &Name, uint32_t Storage, const SymbolResource &Owner,
                 size_t &Leaf);
  bool attachMembers(GLSLInterfaceEntry &E, std::vector<GLSLInterfaceEntry> &Members);
  char *copyText(const std::string &Text);

  GLSLCompilerState *State;
  ProgramResourcePart &Part;
  std::vector<GLSLInterfaceEntry> Entries;
  // Per entry: whether it is a uniform or buffer block, and its binding.
  struct BlockFacts {
    bool block;
    uint32_t binding;
  };
  std::vector<BlockFacts> Blocks;
  uint32_t OutputRegisters = 0;
};

bool isUniformOrBufferBlock(const FullySpecifiedType &S) {
  return S.type.typeSpecifier == GTS_Struct && (S.type.blockFlags & 1);
}

const StructDefinition *structOf(SymbolTable *Symbols, const FullySpecifiedType &S) {
  auto *D = static_cast<const StructDefinition *>(SymTabGetData(Symbols, S.type.structId));
  return D && D->kind == SK_StructDefinition ? D : nullptr;
}

// Built-ins the driver binds as fragment inputs or outputs whatever their
// declared storage.
uint32_t storageOfEntry(const SymbolResource &R) {
  switch (R.builtIn) {
  case 4:
    return GSQ_FragmentIn;
  case 8:
  case 160:
    return GSQ_FragmentOut;
  default:
    return R.storage;
  }
}

char *InterfaceTableBuilder::copyText(const std::string &Text) {
  char *Copy = static_cast<char *>(malloc(Text.size() + 1));
  if (Copy)
    memcpy(Copy, Text.c_str(), Text.size() + 1);
  else
    ReportInternalErrorZero(State);
  return Copy;
}

bool InterfaceTableBuilder::fillEntry(GLSLInterfaceEntry &E, const FullySpecifiedType &Symbol,
                                      const std::string &Name, uint32_t Storage) {
  const QualifiedType &T = Symbol.type;
  E.name = copyText(Name);
  if (!E.name)
    return false;
  E.typeSpecifier = T.typeSpecifier;
  E.storage = Storage;
  E.precision = T.precision;
  E.qualifierFlags = Symbol.usageFlags & 0x3e0u;
  if (Symbol.usageFlags & 0x400)
    E.flags |= GLSL_ENTRY_SYMBOL_FLAG_400;
  if (T.typeSpecifier == GTS_Struct)
    if (const char *TypeName = SymTabGetSymbolName(Part.symbols, T.structId))
      if (!(E.typeName = copyText(InterfaceEntryName(TypeName, 0))))
        return false;
  uint32_t SetCount = 0;
  for (uint32_t I = 0; I < T.layoutEntryCount && T.layoutEntries; ++I)
    SetCount += T.layoutEntries[I].set ? 1 : 0;
  if (SetCount) {
    E.layouts = static_cast<GLSLLayoutItem *>(calloc(SetCount, sizeof(GLSLLayoutItem)));
    if (!E.layouts)
      return ReportInternalErrorZero(State) != 0;
    for (uint32_t I = 0; I < T.layoutEntryCount; ++I)
      if (T.layoutEntries[I].set)
        E.layouts[E.layoutCount++] = {
            1, {}, T.layoutEntries[I].layoutId, uint32_t(T.layoutEntries[I].value)};
  }
  uint64_t Elements = 1;
  E.outermostSize = 1;
  if (T.arrayDimensionCount && T.arraySizes) {
    E.dimensions = static_cast<uint32_t *>(calloc(T.arrayDimensionCount, sizeof(uint32_t)));
    if (!E.dimensions)
      return ReportInternalErrorZero(State) != 0;
    E.dimensionCount = T.arrayDimensionCount;
    for (uint32_t D = 0; D < T.arrayDimensionCount; ++D) {
      int32_t Size = T.arraySizes[D];
      // An array declared without a size and indexed only by constants
      // has the size its highest index gives it.
      if (D == 0 && Size <= 0 && Symbol.arrayKind == AK_Unsized && Symbol.arraySize > 0)
        Size = Symbol.arraySize;
      E.dimensions[D] = Size > 0 ? uint32_t(Size) : 0;
      Elements *= Size > 0 ? uint64_t(Size) : 1;
      if (D == 0)
        E.outermostSize = Size > 0 ? Size : -1;
    }
  }
  E.elementCount = uint32_t(std::min<uint64_t>(Elements, UINT32_MAX));
  E.bufferArrayStride = 1;
  E.hwRegister = -1;
  E.builtIn = Symbol.builtinId;
  return true;
}

bool InterfaceTableBuilder::addMember(std::vector<GLSLInterfaceEntry> &Out,
                                      const StructMember &Member, const std::string &Name,
                                      uint32_t Storage, uint32_t Word,
                                      const TranslatedSymbol *Record, const SymbolResource *Leaf) {
  Out.emplace_back();
  GLSLInterfaceEntry &E = Out.back();
  if (!fillEntry(E, Member.type, Name, Storage))
    return false;
  const uint32_t Type = Member.type.type.typeSpecifier;
  E.registerClass = IsSamplerOrImage(Type) ? kClassSampler : kClassConstant;
  E.firstRegister =
      Leaf ? (IsSamplerOrImage(Type) ? Leaf->samplerSlot : Leaf->registerIndex) : Word;
  E.componentMask = Record ? Record->componentMask : (Leaf ? Leaf->componentMask : 0);
  if (!E.componentMask && Type < GLSL_TYPE_SPECIFIER_COUNT && Part.translated &&
      Part.translated->programInfo)
    E.componentMask = Part.translated->programInfo->componentMasks[Type];
  E.registerStride =
      Leaf ? Leaf->stride : (Record ? std::max<uint32_t>(Record->strideSlots, 1) : 4);
  if (Leaf && !Leaf->active)
    E.flags |= GLSL_ENTRY_INACTIVE;
  // A fragment input's member the code reads elsewhere than its register
  // names the word it is read from.
  if (Leaf && Leaf->hwInput >= 0)
    E.hwRegister = Leaf->hwInput;
  if (Record && Record->arrayCount && Storage == GSQ_Buffer) {
    E.bufferArrayStride = Record->strideSlots;
    E.bufferArraySize = Record->arrayCount;
  }
  return true;
}

// A member placed an element (of a matrix, a column) each gets an entry
// for each piece, named by its element's and column's indices; Leaf is
// the index past its first piece's leaf in Owner.
bool InterfaceTableBuilder::addPieces(std::vector<GLSLInterfaceEntry> &Out,
                                      const StructMember &Member, const std::string &Name,
                                      uint32_t Storage, const SymbolResource &Owner, size_t &Leaf) {
  const SymbolResource &First = *Owner.members[Leaf - 1];
  const uint32_t Columns = std::max<uint32_t>(First.pieceColumns, 1);
  const QualifiedType &T = Member.type.type;
  std::vector<uint32_t> Dims;
  for (uint32_t D = 0; T.arraySizes && D < T.arrayDimensionCount; ++D)
    Dims.push_back(T.arraySizes[D] > 0 ? uint32_t(T.arraySizes[D]) : 1);
  for (uint32_t P = 0; P < First.pieceCount; ++P) {
    const SymbolResource *Piece = P ? nullptr : &First;
    if (P && Leaf < Owner.members.size())
      Piece = Owner.members[Leaf++].get();
    if (!Piece)
      return ReportInternalErrorZero(State) != 0;
    std::string PieceName = Name;
    appendFlatIndex(PieceName, P / Columns, Dims);
    if (Columns > 1)
      AppendElementIndex(PieceName, P % Columns, true);
    StructMember Whole = Member;
    Whole.type.type.typeSpecifier = Piece->typeSpecifier;
    Whole.type.type.arrayDimensionCount = 0;
    Whole.type.type.arraySizes = nullptr;
    Whole.type.arraySize = 0;
    if (!addMember(Out, Whole, PieceName, Storage, Piece->registerIndex, nullptr, Piece))
      return false;
  }
  return true;
}

// Flattens the members of a structure (all elements of its arrays) into
// Out, depth first; Base is the word of the first element.
bool InterfaceTableBuilder::addStructMembers(std::vector<GLSLInterfaceEntry> &Out,
                                             const FullySpecifiedType &Type,
                                             const std::string &Prefix, uint32_t Storage,
                                             uint32_t Base, const TranslatedSymbol *Record,
                                             const SymbolResource *Owner, size_t &Leaf) {
  const StructDefinition *Definition = structOf(Part.symbols, Type);
  if (!Definition)
    return ReportInternalErrorZero(State) != 0;
  const QualifiedType &T = Type.type;
  const bool Block = isUniformOrBufferBlock(Type);
  // Every element of an array of structures is its own run of members, and
  // so is every element of an array of blocks published per element.
  const bool PerElement = !Block || (Owner && Owner->entriesPerElement);
  std::vector<uint32_t> Dims;
  for (uint32_t D = 0; PerElement && D < T.arrayDimensionCount && T.arraySizes; ++D)
    Dims.push_back(T.arraySizes[D] > 0 ? uint32_t(T.arraySizes[D]) : 1);
  uint64_t Elements = 1;
  for (uint32_t D : Dims)
    Elements *= D;
  // A default uniform's elements step as its resource does (the writer
  // lays split arrays a whole number of registers apart).
  const bool OwnStride = Owner && !Block && Owner->translated == Record &&
                         Owner->registerClass == kClassConstant && Owner->stride;
  const uint32_t Stride = OwnStride ? Owner->stride : Record ? StructElementStride(*Record) : 0;
  for (uint64_t E = 0; E < Elements && E < kMaxFlattenedElements; ++E) {
    std::string Name = Prefix;
    appendFlatIndex(Name, E, Dims);
    const uint32_t ElementBase = Base + uint32_t(E) * Stride;
    uint32_t Running = 0;
    for (uint32_t M = 0; M < Definition->memberCount; ++M) {
      const StructMember &Member = Definition->members[M];
      std::string MemberName = Name;
      if (MemberName.empty())
        MemberName = InterfaceEntryName(Member.name, 0);
      else
        AppendMemberName(MemberName, Member.name);
      const TranslatedSymbol *MemberRecord = memberRecordOf(Record, uint16_t(M));
      const uint32_t Offset =
          MemberRecord
              ? uint32_t(std::max<int64_t>(MemberOffsetInElement(*Record, *MemberRecord), 0))
              : Running;
      Running = Offset + (MemberRecord ? uint32_t(std::max(MemberRecord->slotCount, 0)) *
                                             std::max<uint32_t>(MemberRecord->arrayCount, 1)
                                       : 4);
      if (Member.type.type.typeSpecifier == GTS_Struct) {
        if (!addStructMembers(Out, Member.type, MemberName, Storage, ElementBase + Offset,
                              MemberRecord, Owner, Leaf))
          return false;
        continue;
      }
      // The leaves of a varying are all its members' records; a uniform
      // structure keeps records for its samplers and images only.
      const bool HasRecord =
          Owner && (IsSamplerOrImage(Member.type.type.typeSpecifier) ||
                    (Owner->storage >= GSQ_VertexIn && Owner->storage <= GSQ_FragmentInOut));
      const SymbolResource *LeafRecord =
          HasRecord && Leaf < Owner->members.size() ? Owner->members[Leaf++].get() : nullptr;
      // A sampler the code does not read has no slot the driver could bind.
      if (LeafRecord && IsSamplerOrImage(LeafRecord->typeSpecifier) &&
          LeafRecord->samplerSlot == kNoSamplerSlot)
        continue;
      if (LeafRecord && LeafRecord->pieceCount) {
        if (!addPieces(Out, Member, MemberName, Storage, *Owner, Leaf))
          return false;
        continue;
      }
      if (!addMember(Out, Member, MemberName, Storage, ElementBase + Offset, MemberRecord,
                     LeafRecord))
        return false;
    }
  }
  return true;
}

bool InterfaceTableBuilder::attachMembers(GLSLInterfaceEntry &E,
                                          std::vector<GLSLInterfaceEntry> &Members) {
  if (Members.empty())
    return true;
  E.members = static_cast<GLSLInterfaceEntry *>(calloc(Members.size(), sizeof(GLSLInterfaceEntry)));
  if (!E.members) {
    for (GLSLInterfaceEntry &M : Members)
      FreeInterfaceEntryContents(&M);
    return ReportInternalErrorZero(State) != 0;
  }
  memcpy(E.members, Members.data(), Members.size() * sizeof(GLSLInterfaceEntry));
  E.memberCount = uint32_t(Members.size());
  Members.clear();
  return true;
}

bool InterfaceTableBuilder::addResource(const SymbolResource &R) {
  if (!R.symbol)
    return true;
  const FullySpecifiedType &Symbol = *R.symbol;
  const uint32_t Storage = storageOfEntry(R);
  const bool Block = isUniformOrBufferBlock(Symbol);
  const char *SymbolName = SymTabGetSymbolName(Part.symbols, R.symbolId);
  if (!SymbolName) {
    ReportInternalErrorZero(State);
    return true; // an unknown symbol is skipped
  }
  if (IsSamplerOrImage(R.typeSpecifier) && R.samplerSlot == kNoSamplerSlot)
    return true; // the code does not read it: no slot to bind
  std::string Name = InterfaceEntryName(SymbolName, R.builtIn);
  if (Block)
    if (const char *BlockName = SymTabGetSymbolName(Part.symbols, Symbol.type.structId))
      Name = InterfaceEntryName(BlockName, 0);
  // The members of a block without an instance name keep their own names.
  const bool Anonymous = Block && Symbol.type.blockMember;
  // Members of one named block seen twice merge into the first entry.
  if (Block)
    for (GLSLInterfaceEntry &Existing : Entries)
      if (Existing.name && Existing.storage == Storage && Name == Existing.name &&
          Existing.typeSpecifier == GTS_Struct) {
        Existing.elementCount = std::max(Existing.elementCount, ElementCountOf(Symbol));
        return true;
      }
  Entries.emplace_back();
  Blocks.push_back({Block, R.binding});
  GLSLInterfaceEntry &E = Entries.back();
  if (!fillEntry(E, Symbol, Name, Storage))
    return false;
  E.registerClass = R.registerClass == kClassNone && !R.present ? 0
                    : IsSamplerOrImage(R.typeSpecifier)         ? kClassSampler
                                                                : kClassConstant;
  E.firstRegister = IsSamplerOrImage(R.typeSpecifier) ? R.samplerSlot : R.registerIndex;
  E.registerStride = R.stride;
  E.componentMask = R.componentMask;
  // A fragment input's hardware register is where the code reads it; one
  // the code never reads is reported unread.
  if (R.hwInput >= 0)
    E.hwRegister = R.hwInput;
  else if (R.hwInput == kInputNeverRead)
    E.flags |= GLSL_ENTRY_UNREAD_INPUT;
  // An arrayed stage's input is read from the word its input-map entry
  // holds, which the driver fills from the stage before.
  if (isArrayedInputStorage(Storage) && R.translated &&
      R.translated->registerType == InputMapRegister)
    E.hwRegister = inputMapEntryOf(R.translated);
  if (!R.active)
    E.flags |= GLSL_ENTRY_INACTIVE;
  if (Name == "gl_PerVertex")
    E.builtIn = kBuiltInPerVertexBlock;
  const bool Varying = R.storage >= GSQ_VertexIn && R.storage <= GSQ_FragmentInOut;
  if (Varying && R.typeSpecifier >= GTS_FirstMatrix && R.typeSpecifier <= GTS_LastMatrix) {
    const RegisterSize Size = VariableRegisterSize(R.typeSpecifier, 1);
    E.typeWords[0] = asGLSLTypeSpecifierInfoTable[R.typeSpecifier].columns;
    E.typeWords[1] = Size.registers / std::max<uint32_t>(E.typeWords[0], 1);
  }
  if (R.active && Storage == GSQ_VertexOut)
    E.flags |= R.typeSpecifier == GTS_Struct ? GLSL_ENTRY_STRUCT_OUTPUT : GLSL_ENTRY_VERTEX_OUTPUT;
  if (Storage == GSQ_VertexIn && R.typeSpecifier < GLSL_TYPE_SPECIFIER_COUNT &&
      asGLSLTypeSpecifierInfoTable[R.typeSpecifier].baseType != GTS_Float)
    E.flags |= GLSL_ENTRY_NON_FLOAT_INPUT;
  if (!R.active &&
      (Storage == GSQ_FragmentIn || Storage == GSQ_GeometryIn || Storage == GSQ_TessCtrlIn ||
       Storage == GSQ_TessEvalIn || Storage == GSQ_TessEvalConst) &&
      (Symbol.usageFlags & 0x2))
    E.flags |= GLSL_ENTRY_UNREAD_INPUT;
  if (Storage == GSQ_VertexOut || Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut ||
      Storage == GSQ_TessCtrlOut)
    OutputRegisters = std::max(OutputRegisters, (R.registerIndex + R.registerCount + 3) / 4);

  if (R.typeSpecifier == GTS_Struct) {
    std::vector<GLSLInterfaceEntry> Members;
    size_t Leaf = 0;
    const bool FromSlots = !R.members.empty();
    // A uniform or buffer block's members are offsets in its buffer; the
    // block's own entry names where the buffer starts (its first word, for
    // a block among the default words).
    const bool InBuffer = Block && (R.storage == GSQ_Uniform || R.storage == GSQ_Buffer);
    bool Ok = addStructMembers(Members, Symbol,
                               Anonymous ? std::string()
                               : Block   ? Name
                                         : InterfaceEntryName(SymbolName, 0),
                               Storage, InBuffer ? 0 : R.registerIndex, R.translated,
                               FromSlots ? &R : nullptr, Leaf);
    for (GLSLInterfaceEntry &M : Members)
      if (!R.active)
        M.flags |= GLSL_ENTRY_INACTIVE;
    if (Ok && Name == "gl_PerVertex" && isPerVertexStorage(Storage)) {
      const bool Written = Storage == GSQ_TessCtrlOut && R.translated &&
                           (R.translated->flags & TSF_Used) &&
                           R.translated->registerType == ControlPointOutputRegister;
      placePerVertexMembers(Members, R.registerIndex,
                            Written ? int32_t(R.translated->registerOffset) : -1);
      if (const StructDefinition *Definition = structOf(Part.symbols, Symbol);
          Definition && isArrayedInputStorage(Storage) && Symbol.builtinId == kPerVertexInput)
        nameMemberInputMapEntries(Members, *Definition, R.translated, E.hwRegister);
    }
    if (!Ok) {
      for (GLSLInterfaceEntry &M : Members)
        FreeInterfaceEntryContents(&M);
      return false;
    }
    return attachMembers(E, Members);
  }
  return true;
}

GLSLInterfaceTable *InterfaceTableBuilder::finish() {
  auto *Table = static_cast<GLSLInterfaceTable *>(calloc(1, sizeof(GLSLInterfaceTable)));
  if (!Table) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  Table->defaultValueCount = Part.constantWords;
  Table->outputLocationCount = 4 * OutputRegisters;
  const size_t Words = std::max<size_t>(Table->defaultValueCount, 1);
  Table->defaultValues = static_cast<uint32_t *>(calloc(Words, sizeof(uint32_t)));
  Table->defaultValueImage = static_cast<uint32_t *>(calloc(Words, sizeof(uint32_t)));
  Table->outputLocations = static_cast<uint32_t *>(
      calloc(std::max<size_t>(Table->outputLocationCount, 1), sizeof(uint32_t)));
  if (!Entries.empty())
    Table->entries =
        static_cast<GLSLInterfaceEntry *>(calloc(Entries.size(), sizeof(GLSLInterfaceEntry)));
  if (!Table->defaultValues || !Table->defaultValueImage || !Table->outputLocations ||
      (!Entries.empty() && !Table->entries)) {
    FreeInterfaceVariableList(Table);
    ReportInternalErrorZero(State);
    return nullptr;
  }
  if (!Entries.empty())
    memcpy(Table->entries, Entries.data(), Entries.size() * sizeof(GLSLInterfaceEntry));
  Table->entryCount = uint32_t(Entries.size());
  Entries.clear();
  // One block per uniform or buffer block, linked in entry order; the
  // entries stay the table's.
  GLSLInterfaceBlock **Tail = &Table->blocks;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    GLSLInterfaceEntry &E = Table->entries[I];
    if (!Blocks[I].block)
      continue;
    auto *Block = static_cast<GLSLInterfaceBlock *>(calloc(1, sizeof(GLSLInterfaceBlock)));
    if (!Block) {
      FreeInterfaceVariableList(Table);
      ReportInternalErrorZero(State);
      return nullptr;
    }
    Block->shared = 1;
    Block->arraySize = E.outermostSize > 0 ? uint32_t(E.outermostSize) : 1;
    Block->elementCount = E.elementCount;
    Block->active = !(E.flags & GLSL_ENTRY_INACTIVE);
    Block->entry = &E;
    Block->firstBinding = int32_t(Blocks[I].binding);
    Block->arrayed = E.dimensionCount != 0;
    E.block = Block;
    for (uint32_t M = 0; M < E.memberCount; ++M)
      E.members[M].block = Block;
    *Tail = Block;
    Tail = &Block->next;
    ++Table->blockCount;
  }
  return Table;
}

// Uniform initialisers go into both default-value images, component by
// component at the uniform's words.
void placeDefaultValues(ProgramResourcePart &Part, GLSLInterfaceTable &Table) {
  for (const auto &R : Part.resources) {
    if (!R->symbol || R->storage != GSQ_Uniform || R->registerClass != kClassConstant ||
        !R->symbol->initializerSymbol)
      continue;
    auto *Initialiser = static_cast<const FullySpecifiedType *>(
        SymTabGetData(Part.symbols, R->symbol->initializerSymbol));
    if (!Initialiser || Initialiser->kind != SK_Variable || !Initialiser->constantValue)
      continue;
    R->hasDefaultValues = 1;
    const auto *Values = static_cast<const uint32_t *>(Initialiser->constantValue);
    for (uint32_t *Image : {Table.defaultValues, Table.defaultValueImage})
      CopyMaskedComponents(Values, Initialiser->constantSize / 4, 32, R->componentMask,
                           std::max<uint32_t>(R->elementCount, 1), R->stride, R->registerIndex,
                           Image, Table.defaultValueCount);
  }
}

} // namespace

GLSLInterfaceTable *BuildInterfaceTable(GLSLCompilerState *State, GLSLModuleResult *Translation) {
  ProgramResourcePart *Part = GetProgramResourcePart(State, Translation);
  if (!Part)
    return nullptr;
  InterfaceTableBuilder Builder(State, *Part);
  for (const auto &R : Part->resources)
    if (!Builder.addResource(*R))
      return nullptr;
  GLSLInterfaceTable *Table = Builder.finish();
  if (!Table)
    return nullptr;
  placeDefaultValues(*Part, *Table);
  if (!FinishInterfaceTable(State, &Translation->translation->programInfo, Table,
                            Part->shaderKind)) {
    FreeInterfaceVariableList(Table);
    return nullptr;
  }
  return Table;
}

} // namespace pxc
