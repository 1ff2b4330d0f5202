//===- ProgramResourceSlots.cpp - Slots of a program's varyings -----------===//
#include "api/glsl/ProgramResourceSlots.h"

#include "api/glsl/BackEndHandOff.h"
#include "api/glsl/GLSLInterfaceRules.h"
#include "api/glsl/VaryingSlotRules.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <new>
#include <vector>

namespace pxc {

namespace {

constexpr uint32_t kPointSizeSlot = 63;
constexpr uint32_t kBuiltInTexCoord = 65;

int32_t declaredLocation(const QualifiedType &T) {
  const LayoutEntry *E = FindEntryByKey(LQ_Location, T.layoutEntryCount,
                                        const_cast<LayoutEntry *>(T.layoutEntries), true);
  return E ? E->value : -1;
}

// The channel of its location a varying starts at (0 unless declared).
uint32_t declaredComponent(const QualifiedType &T) {
  const LayoutEntry *E = FindEntryByKey(LQ_Component, T.layoutEntryCount,
                                        const_cast<LayoutEntry *>(T.layoutEntries), true);
  return E && E->value > 0 && E->value < 4 ? uint32_t(E->value) : 0;
}

uint32_t auxiliaryOf(uint32_t Flags) {
  uint32_t Aux = 0;
  if (Flags & SRF_Flat)
    Aux |= AB_Flat;
  if (Flags & SRF_Centroid)
    Aux |= AB_Centroid;
  if (Flags & SRF_Sample)
    Aux |= AB_Sample;
  if (Flags & SRF_NoPerspective)
    Aux |= AB_NoPerspective;
  return Aux;
}

uint32_t typeElements(const FullySpecifiedType &T) { return ElementCountOf(T); }

// The words of a block's members at their locations' components (see
// BlockMemberWords); empty for a block whose members follow one another.
std::vector<uint32_t> memberWordsOf(const StructDefinition &Block, SymbolTable *Symbols,
                                    uint32_t *FirstLocation) {
  std::vector<uint32_t> Words(Block.memberCount);
  if (!Block.memberCount || !BlockMemberWords(Block, Symbols, Words.data(), FirstLocation))
    Words.clear();
  return Words;
}

// True for a block whose members carry no locations (laid a location per
// member from its first, it takes the next free slots as any variable
// without a location does).
bool membersUnlocated(const StructDefinition &Block) {
  return Block.memberCount && Block.members &&
         LayoutEntryValue(Block.members[0].type.type, LQ_Location) < 0;
}

// The slots a block laid at its members' components takes from its first
// location: to its last member's last register, an array of them its
// element's locations for each element. A struct member takes a location
// for each leaf.
uint64_t memberWordsSpan(const StructDefinition &Block, SymbolTable *Symbols,
                         const std::vector<uint32_t> &Words, uint32_t Elements) {
  if (Elements > 1)
    return uint64_t(BlockElementLocations(Block, Symbols)) * Elements;
  uint64_t Registers = 0;
  for (uint32_t M = 0; M < Words.size(); ++M) {
    const QualifiedType &T = Block.members[M].type.type;
    const uint64_t Taken =
        T.typeSpecifier == GTS_Struct
            ? (uint64_t(BlockMemberWordCount(T, Symbols)) + 3) / 4
            : VariableRegisterSize(T.typeSpecifier, typeElements(Block.members[M].type)).registers;
    Registers = std::max<uint64_t>(Registers, Words[M] / 4 + Taken);
  }
  return Registers;
}

// A varying's interpolation word is its precision: 1 lowp and 2 mediump
// (which a core variant with half-precision interpolation takes at half
// precision), 3 highp, 0 none.
uint32_t interpolationWord(const SymbolResource &R) {
  const uint32_t Precision = R.symbol ? R.symbol->type.precision & 0x3F : 0;
  return Precision <= GP_High ? Precision : 0;
}

// The word, from the variable's first, of element Element's member Member
// of a structure whose translated record is Record and whose first element
// lies at RecordWord; -1 when the records do not tell.
int64_t wordOfMember(const TranslatedSymbol *Record, int64_t RecordWord, uint32_t Element,
                     uint32_t Member) {
  const TranslatedSymbol *MemberRecord = memberRecordOf(Record, uint16_t(Member));
  if (!MemberRecord || RecordWord < 0 || (Element && !Record->arrayCount))
    return -1;
  const int64_t Offset = MemberOffsetInElement(*Record, *MemberRecord);
  if (Offset < 0)
    return -1;
  return RecordWord + int64_t(Element) * StructElementStride(*Record) + Offset;
}

// Whether the code packs a leaf's elements or columns closer than the entry
// steps (its register stride, from Size of Elements): the entry names one
// word and steps from it, so it would name the first element's words only.
// Record is the leaf's translated record.
bool leafStepMissesCode(const TranslatedSymbol &Record, const RegisterSize &Size,
                        uint32_t Elements) {
  if (Record.columnSlots && Record.columnSlots != 4)
    return true;
  return Elements > 1 && Record.strideSlots != 4 * uint64_t(Size.registers / Elements);
}

// The word the code reads a structure leaf of a fragment input from (Read,
// its words of the input): the code lays its inputs its own way (by
// location, then by type, and a structure's members by type), so a leaf
// may be read elsewhere than the register its location gives.
// kInputAtSlot when it is read there or the leaf's word is not known.
int32_t memberReadWord(const WrittenWords &Read, int64_t WordInVariable, uint32_t Register) {
  if (WordInVariable < 0)
    return kInputAtSlot;
  const uint64_t First = Read.first;
  const uint64_t Word = First + uint64_t(WordInVariable);
  if (Word >= First + Read.count || Word > INT32_MAX || Word == Register)
    return kInputAtSlot;
  return int32_t(Word);
}

// A leaf of Parent for one of its structure's members, not yet placed.
std::unique_ptr<SymbolResource> newLeaf(const SymbolResource &Parent, const StructMember &Member) {
  auto Leaf = std::unique_ptr<SymbolResource>(new (std::nothrow) SymbolResource);
  if (!Leaf)
    return nullptr;
  Leaf->symbolId = Member.memberSymbolId;
  Leaf->member = 1;
  Leaf->symbol = const_cast<FullySpecifiedType *>(&Member.type);
  Leaf->storage = Parent.storage;
  Leaf->typeSpecifier = Member.type.type.typeSpecifier;
  // A member interpolates as its block does unless it says otherwise.
  Leaf->flags = Parent.flags | QualifierFlags(Member.type.type) | SRF_Placed;
  Leaf->active = Parent.active;
  Leaf->elementCount = typeElements(Member.type);
  Leaf->arraySize = Member.type.arraySize > 0 ? Member.type.arraySize : 0;
  return Leaf;
}

} // namespace

VaryingSlotAssigner::VaryingSlotAssigner(GLSLCompilerState *State, ProgramResourcePart &Part)
    : State(State), Part(Part) {
  if (State && State->owner)
    CoreVariant = State->owner->driverWords[GLSL_DRIVER_CORE_VARIANT];
}

void VaryingSlotAssigner::addPositionSlot() {
  if (Part.outputSlots.count(0))
    return;
  GLSLOutputSlot Slot = {};
  Slot.count = 4;
  Slot.registerCode = 8;
  Slot.key = 0;
  Part.outputSlots[0] = Slot;
  SetSlotBit(Part.usedSlots, 0);
}

bool VaryingSlotAssigner::isOutputBetweenStages(const SymbolResource &R) const {
  return R.storage == GSQ_VertexOut;
}

bool VaryingSlotAssigner::isReserved(uint64_t Slot) const {
  return Slot < Reserved.size() && Reserved[Slot];
}

// The registers of all leaves of a structure varying.
uint64_t VaryingSlotAssigner::structureRegisters(const FullySpecifiedType &Type) {
  const uint64_t Elements = typeElements(Type);
  if (Type.type.typeSpecifier != GTS_Struct)
    return VariableRegisterSize(Type.type.typeSpecifier, uint32_t(Elements)).registers;
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Part.symbols, Type.type.structId));
  if (!Definition || Definition->kind != SK_StructDefinition)
    return 0;
  uint64_t PerElement = 0;
  for (uint32_t M = 0; M < Definition->memberCount && PerElement <= kMaxVaryingSlots; ++M)
    PerElement += structureRegisters(Definition->members[M].type);
  return std::min<uint64_t>(PerElement * Elements, uint64_t(kMaxVaryingSlots) + 1);
}

void VaryingSlotAssigner::reserveDeclaredSlots(const SymbolResource &R) {
  if (R.symbol && !R.builtIn && R.storage == GSQ_VertexIn) {
    Attributes.declared.push_back(R.symbol);
    Attributes.redirected.push_back(redirectedLocation(R));
    return;
  }
  if (R.symbol && !R.builtIn && (R.storage == GSQ_FragmentOut || R.storage == GSQ_FragmentInOut)) {
    FragmentOutputs.declared.push_back(R.symbol);
    return;
  }
  if (!R.symbol || R.builtIn || (R.storage != GSQ_VertexOut && R.storage != GSQ_FragmentIn))
    return;
  int32_t Location = declaredLocation(R.symbol->type);
  uint64_t Registers = 0;
  // A block whose members lie at their own locations takes those, an
  // array of them those of each element in turn.
  const uint32_t Elements = typeElements(*R.symbol);
  auto *Definition = R.symbol->type.typeSpecifier == GTS_Struct
                         ? static_cast<const StructDefinition *>(
                               SymTabGetData(Part.symbols, R.symbol->type.structId))
                         : nullptr;
  uint32_t FirstLocation = 0;
  const std::vector<uint32_t> Words = Definition && Definition->kind == SK_StructDefinition
                                          ? memberWordsOf(*Definition, Part.symbols, &FirstLocation)
                                          : std::vector<uint32_t>();
  if (!Words.empty() && !membersUnlocated(*Definition)) {
    Registers = memberWordsSpan(*Definition, Part.symbols, Words, Elements);
    Location = int32_t(FirstLocation);
  } else if (Location >= 0) {
    Registers = structureRegisters(*R.symbol);
  }
  if (Location < 0)
    return;
  const uint64_t First = uint64_t(Location) + 1;
  const uint64_t End = std::min<uint64_t>(First + Registers, kMaxVaryingSlots);
  if (End > Reserved.size())
    Reserved.resize(End, 0);
  for (uint64_t Slot = First; Slot < End; ++Slot)
    Reserved[Slot] = 1;
}

// The first run of Registers free slots from the running slot on; the
// point size's slot never starts an output of a stage without counting.
uint32_t VaryingSlotAssigner::nextSlot(uint32_t Registers, bool Output) {
  uint64_t Slot = RunningSlot;
  for (bool Moved = true; Moved && Slot < kMaxVaryingSlots;) {
    Moved = false;
    if (Output && !State->countOutputSlots && Slot == kPointSizeSlot) {
      ++Slot;
      Moved = true;
      continue;
    }
    const uint64_t End = std::min<uint64_t>(Slot + Registers, Reserved.size());
    for (uint64_t Taken = Slot; Taken < End; ++Taken)
      if (Reserved[Taken]) {
        Slot = Taken + 1;
        Moved = true;
        break;
      }
  }
  RunningSlot = uint32_t(std::min<uint64_t>(Slot + Registers, UINT32_MAX));
  return uint32_t(std::min<uint64_t>(Slot, UINT32_MAX));
}

// The driver tells outputs apart by their slot keys, and the fixed slots
// of the private built-ins lie among the locations a shader may use
// (location 60 takes slot 61, the transform-feedback point size's). An
// output of the shader's own whose slots meet the fixed slot of a built-in
// the code writes moves, with every output sharing those slots, past all
// other slots; the others keep their location's slots. All moved slots
// shift by one distance, so outputs sharing slots still share them: the
// lowest slot that can move is the start of the declared run holding a
// written fixed slot, or the output's own first slot when that is lower.
uint32_t VaryingSlotAssigner::clearOfWrittenFixedSlots(uint32_t Slot, uint64_t Registers) {
  if (WrittenFixedSlots.empty() || State->countOutputSlots ||
      uint64_t(Slot) + Registers > kMaxVaryingSlots)
    return Slot;
  bool Meets = false;
  for (uint64_t S = Slot; S < uint64_t(Slot) + Registers && !Meets; ++S)
    Meets = WrittenFixedSlots.count(uint32_t(S)) || MovedSlots.count(uint32_t(S));
  if (!Meets)
    return Slot;
  NextMovedSlot =
      std::max<uint64_t>({NextMovedSlot, FirstSlotPastFixedSlots(), Reserved.size(), RunningSlot});
  if (MovedSlots.empty()) {
    uint64_t Lowest = Slot;
    for (uint32_t Fixed : WrittenFixedSlots) {
      uint64_t Start = Fixed;
      while (Start > 1 && isReserved(Start) && isReserved(Start - 1))
        --Start;
      Lowest = std::min(Lowest, Start);
    }
    LowestMovedSlot = Lowest;
    MovedBase = NextMovedSlot;
  }
  // An output below every slot the shift can take (one the running slot
  // placed on a fixed slot outside the declared runs) gets slots of its
  // own past the others.
  const uint64_t New =
      Slot >= LowestMovedSlot ? MovedBase + (Slot - LowestMovedSlot) : NextMovedSlot;
  const uint64_t End = New + Registers;
  if (End > kMaxVaryingSlots)
    return uint32_t(std::min<uint64_t>(New, UINT32_MAX)); // refused by fits()
  for (uint64_t I = 0; I < Registers; ++I)
    MovedSlots.insert(uint32_t(Slot + I));
  NextMovedSlot = std::max(NextMovedSlot, End);
  if (End > Reserved.size())
    Reserved.resize(End, 0);
  for (uint64_t S = New; S < End; ++S)
    Reserved[S] = 1;
  return uint32_t(New);
}

// False, with an internal error counted, for slots past every register
// file.
bool VaryingSlotAssigner::fits(uint64_t Slot, uint64_t Registers) {
  if (Slot + Registers <= kMaxVaryingSlots)
    return true;
  ReportInternalErrorZero(State);
  return false;
}

// A driver may allow more clip distances or texture coordinates than
// their runs of slots hold; more would take the slots of the varyings
// after them, so the compile fails.
bool VaryingSlotAssigner::withinSlotRun(const SymbolResource &R, uint64_t Registers) {
  const uint32_t Length = SlotRunLength(R.builtIn);
  if (!Length || Registers <= Length)
    return true;
  InfoLogAddError(StateInfoLog(State),
                  R.builtIn == kBuiltInTexCoord
                      ? "Shader uses more than %u texture coordinates, more than the varying "
                        "slots hold.\n"
                      : "Shader uses more than %u clip distances, more than the varying slots "
                        "hold.\n",
                  Length);
  return false;
}

// The code reads a fragment input from input registers up to, not
// including, register End; one past the last input register is read from
// no register the driver fills nor has a place in the interpolation sets,
// so the compile fails (reported once).
void VaryingSlotAssigner::checkInputRegisters(uint64_t End) {
  if (End <= kLastInputSlot || ReportedInputRegisters)
    return;
  ReportedInputRegisters = true;
  InfoLogAddError(StateInfoLog(State),
                  "Fragment shader inputs need more than %u input registers.\n", kLastInputSlot);
}

// The sets give each input register one interpolation: two inputs the
// code reads from one register that interpolate otherwise cannot both be
// read right, so the compile fails (reported once).
void VaryingSlotAssigner::checkInterpolation(uint32_t Register, uint32_t Auxiliary) {
  Auxiliary &= AB_Flat | AB_Centroid | AB_Sample | AB_NoPerspective;
  const auto Taken = ReadRegisterAuxiliary.emplace(Register, Auxiliary);
  if (Taken.second || Taken.first->second == Auxiliary || ReportedMixedInterpolation)
    return;
  ReportedMixedInterpolation = true;
  InfoLogAddError(StateInfoLog(State),
                  "Fragment shader input register %u holds inputs of different interpolation.\n",
                  Register);
}

// Whether the code reads any input word from First up to, not including,
// End (so when the words it reads are not known or it indexes an input).
bool VaryingSlotAssigner::codeReadsWords(uint64_t First, uint64_t End) const {
  if (!KnowsReadWords || ReadWords.indexed)
    return true;
  const auto Next = ReadWords.words.lower_bound(uint32_t(std::min<uint64_t>(First, UINT32_MAX)));
  return Next != ReadWords.words.end() && *Next < End;
}

void VaryingSlotAssigner::insertSlots(SymbolResource &R, const RegisterSize &Size) {
  const bool FragmentInput = Part.shaderKind == BIS_Fragment && R.storage == GSQ_FragmentIn;
  const bool Flat = R.flags & SRF_Flat;
  const uint32_t Interpolation = interpolationWord(R);
  const uint32_t Code =
      outputSlotRegisterCode(R.builtIn, varyingInterpolationCode(CoreVariant, false, Interpolation,
                                                                 Flat, R.typeSpecifier));
  // The register the code reads the input's first register from; an
  // input at a component is read from that channel on, and so is each
  // element and column of one placed a location each (four words each).
  const uint32_t Component = R.firstComponent;
  uint32_t FirstRead = R.slot;
  if (FragmentInput && KnowsInputWords && R.translated && !R.member) {
    auto Read = InputWords.find(R.translated);
    if (Read == InputWords.end()) {
      R.hwInput = kInputNeverRead;
    } else {
      const WrittenWords &Words = Read->second;
      checkInputRegisters((uint64_t(Words.first) + Words.count + 3) / 4);
      if (Words.first % 4 == Component &&
          ((uint64_t(Words.count) + Component + 3) / 4 == Size.registers ||
           uint64_t(Words.count) == 4 * uint64_t(Size.registers))) {
        FirstRead = Words.first / 4 + 1;
        R.hwInput = int32_t(Words.first);
      }
    }
  }
  // A member read elsewhere is read from the registers its words reach
  // from there: a packed element may run on into the next one. Only the
  // members the code reads take part in the register checks.
  uint32_t ReadRegisters = Size.registers;
  bool Checked = true;
  if (FragmentInput && R.member && R.hwInput != kInputNeverRead && Size.registers) {
    const uint32_t Tail = Size.lastComponents ? Size.lastComponents : Size.componentsPerRegister;
    const uint64_t FirstWord =
        R.hwInput >= 0 ? uint64_t(R.hwInput) : 4 * (uint64_t(std::max(R.slot, 1u)) - 1) + Component;
    const uint64_t End = FirstWord + 4 * uint64_t(Size.registers - 1) + Tail;
    Checked = codeReadsWords(FirstWord, End);
    if (R.hwInput >= 0) {
      FirstRead = uint32_t(R.hwInput) / 4 + 1;
      ReadRegisters = uint32_t(std::max<uint64_t>((End + 3) / 4 - uint32_t(R.hwInput) / 4, 1));
    }
    if (Checked && (R.hwInput >= 0 || LeavesRead))
      checkInputRegisters((End + 3) / 4);
  }
  for (uint32_t I = 0; FragmentInput && I < ReadRegisters; ++I) {
    Part.inputs.record(FirstRead + I, 1, auxiliaryOf(R.flags), Interpolation);
    if (R.hwInput != kInputNeverRead && Checked)
      checkInterpolation(FirstRead + I - 1, auxiliaryOf(R.flags));
  }
  for (uint32_t I = 0; I < Size.registers; ++I) {
    const uint32_t Slot = R.slot + I;
    SetSlotBit(Part.usedSlots, Slot);
    if (FragmentInput)
      continue;
    // Varyings at disjoint components of a location share its slot, which
    // reaches to the last component any of them takes.
    const bool Shared = Part.outputSlots.count(Slot) != 0;
    GLSLOutputSlot &Out = Part.outputSlots[Slot];
    const uint32_t Count = Component + RegisterComponents(Size, I);
    Out.count = Shared ? std::max(Out.count, Count) : Count;
    if (Slot == 0)
      Out.count = 4;
    Out.firstRegister = Slot ? 4 * (Slot - 1) : 0;
    Out.registerCode = Code;
    Out.key = Slot;
    if (R.flags & SRF_Sample)
      SetSlotBit(Part.perSampleOutputs, Slot);
  }
}

// Whether the code lays an array of blocks closer than the entry's block
// stride: then no element past the first is named right, down to the
// leaves of structures nested in the block. Words are the block's member
// words (see memberWordsOf).
bool VaryingSlotAssigner::blockStepMissesCode(const SymbolResource &Parent,
                                              const StructDefinition &Block,
                                              const std::vector<uint32_t> &Words) {
  const FullySpecifiedType &Type = *Parent.symbol;
  const uint32_t Elements = typeElements(Type);
  if (!(Type.type.blockFlags & 1) || Elements <= 1)
    return false;
  if (!Parent.translated)
    return true;
  const uint64_t EntryStride =
      4 * (Words.empty() ? structureRegisters(Type) / Elements
                         : uint64_t(BlockElementLocations(Block, Part.symbols)));
  return Parent.translated->strideSlots != EntryStride;
}

// The words the code reads a fragment input from; null when not known.
const WrittenWords *VaryingSlotAssigner::inputWordsOf(const SymbolResource &Parent) const {
  if (!KnowsInputWords || !Parent.translated)
    return nullptr;
  auto Read = InputWords.find(Parent.translated);
  return Read == InputWords.end() ? nullptr : &Read->second;
}

// The primitive number a geometry shader hands on is keyed as that
// stage's gl_PrimitiveID output is, and named by the word the code reads
// it from, as other inputs are; it counts against no input register, the
// driver filling it past them.
void VaryingSlotAssigner::placeForwardedPrimitiveId(SymbolResource &R) const {
  R.registerIndex = 4 * (NamedBuiltinVaryingSlot("gl_PrimitiveID") - 1);
  R.stride = 4;
  if (const WrittenWords *Words = inputWordsOf(R))
    R.hwInput = int32_t(Words->first);
}

void VaryingSlotAssigner::placeLeaf(SymbolResource &R, uint32_t Type, uint32_t Elements,
                                    uint32_t Slot) {
  const RegisterSize Size = VariableRegisterSize(Type, Elements);
  const uint32_t PerElement = Size.registers / (Elements ? Elements : 1);
  const uint32_t Component = R.symbol ? declaredComponent(R.symbol->type) : 0;
  R.slot = Slot;
  R.registerClass = kClassConstant;
  R.registerIndex = Slot ? 4 * (Slot - 1) + Component : 0;
  R.firstComponent = Slot ? Component : 0;
  R.stride = 4 * PerElement;
  R.registerCount = 4 * Size.registers;
  R.componentCount =
      Type < GLSL_TYPE_SPECIFIER_COUNT ? asGLSLTypeSpecifierInfoTable[Type].components : 0;
  R.present = 1;
  R.flags |= SRF_Placed;
  if (isOutputBetweenStages(R) || R.storage == GSQ_FragmentIn)
    insertSlots(R, Size);
}

// The code packs a member's elements or columns closer than an entry
// steps, so no one entry names the words it reads: each element, and each
// column of a matrix, becomes a leaf of its own at its own location,
// named by the word the code reads it from (LeavesRead; and given its
// interpolation there). Slot is the member's first slot; Record its
// translated record, which gives the code's words between elements and
// columns.
bool VaryingSlotAssigner::placePieces(SymbolResource &Parent, const StructMember &Member,
                                      const TranslatedSymbol &Record, int64_t MemberWord,
                                      uint32_t Slot) {
  const uint32_t Type = Member.type.type.typeSpecifier;
  const uint32_t Elements = std::max<uint32_t>(typeElements(Member.type), 1);
  const bool Matrix = Type >= GTS_FirstMatrix && Type <= GTS_LastMatrix;
  const GLSLTypeSpecifierInfo *Info =
      Type < GLSL_TYPE_SPECIFIER_COUNT ? &asGLSLTypeSpecifierInfoTable[Type] : nullptr;
  const uint32_t Columns = Matrix && Info ? std::max<uint32_t>(Info->columns, 1) : 1;
  const uint32_t PieceType = Matrix && Info ? VectorTypeOf(Info->baseType, Info->rows) : Type;
  const uint32_t PerPiece = VariableRegisterSize(Type, 1).registers / Columns;
  if (!PieceType || !PerPiece || uint64_t(Elements) * Columns > kMaxFlattenedElements) {
    ReportInternalErrorZero(State);
    return false;
  }
  const uint64_t ElementWords = Record.strideSlots;
  const uint64_t ColumnWords = Record.columnSlots ? Record.columnSlots : 4 * PerPiece;
  const uint32_t Component = declaredComponent(Member.type.type);
  for (uint32_t E = 0; E < Elements; ++E)
    for (uint32_t C = 0; C < Columns; ++C) {
      auto Piece = newLeaf(Parent, Member);
      if (!Piece) {
        ReportInternalErrorZero(State);
        return false;
      }
      if (!E && !C) {
        Piece->pieceCount = Elements * Columns;
        Piece->pieceColumns = Columns;
      }
      Piece->typeSpecifier = PieceType;
      Piece->elementCount = 1;
      Piece->arraySize = 0;
      const uint32_t PieceSlot = Slot + (E * Columns + C) * PerPiece;
      Piece->wordInVariable =
          MemberWord < 0 ? -1 : MemberWord + int64_t(E * ElementWords + C * ColumnWords);
      Piece->hwInput =
          memberReadWord(*LeavesRead, Piece->wordInVariable, 4 * (PieceSlot - 1) + Component);
      placeLeaf(*Piece, PieceType, 1, PieceSlot);
      Parent.members.push_back(std::move(Piece));
    }
  return true;
}

bool VaryingSlotAssigner::expandStructureOf(SymbolResource &Parent, const FullySpecifiedType &Type,
                                            uint32_t Elements, uint32_t &Slot,
                                            const TranslatedSymbol *Record, int64_t RecordWord) {
  auto *Definition = static_cast<StructDefinition *>(
      SymTabGetCheckedData(State, Part.symbols, Type.type.structId, true, SK_StructDefinition));
  if (!Definition)
    return false;
  uint32_t FirstLocation = 0;
  return expandStructure(Parent, *Definition,
                         memberWordsOf(*Definition, Part.symbols, &FirstLocation), Elements, Slot,
                         Record, RecordWord);
}

bool VaryingSlotAssigner::expandStructure(SymbolResource &Parent,
                                          const StructDefinition &Definition,
                                          const std::vector<uint32_t> &Words, uint32_t Elements,
                                          uint32_t &Slot, const TranslatedSymbol *Record,
                                          int64_t RecordWord) {
  // Members at their locations' components take the slot of their own
  // location, from the block's first, each element of an array of such
  // blocks its block's locations on from the element before.
  const uint32_t Stride = Words.empty() ? 0 : BlockElementLocations(Definition, Part.symbols);
  if (!Words.empty() && Elements > 1 && !Stride) {
    ReportInternalErrorZero(State);
    return false;
  }
  const uint32_t Slot0 = Slot;
  for (uint32_t E = 0; E < (Elements ? Elements : 1) && E < kMaxFlattenedElements; ++E) {
    const uint32_t Base = Slot0 + E * Stride;
    for (uint32_t M = 0; M < Definition.memberCount; ++M) {
      const StructMember &Member = Definition.members[M];
      const uint32_t MemberElements = typeElements(Member.type);
      const TranslatedSymbol *MemberRecord = memberRecordOf(Record, uint16_t(M));
      const int64_t MemberWord = wordOfMember(Record, RecordWord, E, M);
      if (Member.type.type.typeSpecifier == GTS_Struct) {
        // A struct member of a block at its members' components starts at
        // its own location, its leaves a location each from there.
        uint32_t At = Words.empty() ? Slot : Base + Words[M] / 4;
        if (!expandStructureOf(Parent, Member.type, MemberElements, At, MemberRecord, MemberWord))
          return false;
        Slot = std::max(Slot, At);
        continue;
      }
      const RegisterSize Size =
          VariableRegisterSize(Member.type.type.typeSpecifier, MemberElements);
      const uint32_t LeafSlot = Words.empty() ? Slot : Base + Words[M] / 4;
      if (!fits(LeafSlot, Size.registers))
        return false;
      if (LeavesRead && MemberRecord && leafStepMissesCode(*MemberRecord, Size, MemberElements)) {
        if (!placePieces(Parent, Member, *MemberRecord, MemberWord, LeafSlot))
          return false;
      } else {
        auto Leaf = newLeaf(Parent, Member);
        if (!Leaf) {
          ReportInternalErrorZero(State);
          return false;
        }
        Leaf->wordInVariable = MemberWord;
        if (LeavesNeverRead)
          Leaf->hwInput = kInputNeverRead;
        if (LeavesRead && MemberRecord)
          Leaf->hwInput = memberReadWord(*LeavesRead, MemberWord,
                                         4 * (LeafSlot - 1) + declaredComponent(Member.type.type));
        placeLeaf(*Leaf, Leaf->typeSpecifier, MemberElements, LeafSlot);
        Parent.members.push_back(std::move(Leaf));
      }
      Slot = Words.empty() ? Slot + Size.registers : std::max(Slot, LeafSlot + Size.registers);
    }
  }
  return true;
}

// The vertex inputs, and the fragment outputs, without a location go
// around the declared ones, as the code places them.
uint32_t VaryingSlotAssigner::automaticLocation(AutomaticLocations &Set,
                                                const FullySpecifiedType &Symbol,
                                                uint32_t Running) {
  if (Set.first.empty() && !Set.declared.empty()) {
    std::vector<AttributeShape> Shapes;
    for (size_t I = 0; I < Set.declared.size(); ++I) {
      Shapes.push_back(AttributeShapeOf(Part.symbols, Set.declared[I]->type));
      if (I < Set.redirected.size() && Set.redirected[I] >= 0)
        Shapes.back().declared = Set.redirected[I];
    }
    const std::vector<uint32_t> Locations = AssignAttributeLocations(Shapes);
    for (size_t I = 0; I < Set.declared.size(); ++I)
      Set.first[Set.declared[I]] = Locations[I];
  }
  auto It = Set.first.find(&Symbol);
  return It != Set.first.end() ? It->second : Running;
}

// A vertex input the driver's redirection names is fetched at the slot it
// gives, as if declared there.
int32_t VaryingSlotAssigner::redirectedLocation(const SymbolResource &R) const {
  if (R.storage != GSQ_VertexIn || R.builtIn)
    return -1;
  return RedirectedAttributeLocation(State->vupRedirect,
                                     SymTabGetSymbolName(Part.symbols, R.symbolId));
}

uint32_t VaryingSlotAssigner::fixedSlotOf(uint32_t SymbolId, uint32_t BuiltIn,
                                          uint32_t Storage) const {
  if (BuiltIn || (Storage != GSQ_VertexOut && Storage != GSQ_FragmentIn))
    return fixedVaryingSlot(BuiltIn, State->countOutputSlots);
  return NamedBuiltinVaryingSlot(SymTabGetSymbolName(Part.symbols, SymbolId));
}

bool VaryingSlotAssigner::assign(SymbolResource &R) {
  const FullySpecifiedType &Symbol = *R.symbol;
  const uint32_t Elements = typeElements(Symbol);
  const int32_t Redirected = redirectedLocation(R);
  const int32_t Location = Redirected >= 0 ? Redirected : declaredLocation(Symbol.type);
  const bool Output = R.storage == GSQ_VertexOut;

  // Attributes and fragment outputs are numbered by their locations.
  if (R.storage == GSQ_VertexIn || R.storage == GSQ_FragmentOut || R.storage == GSQ_FragmentInOut) {
    if (R.builtIn) { // system values and fixed outputs
      R.present = 1;
      return true;
    }
    uint32_t &Running = R.storage == GSQ_VertexIn ? RunningAttribute : RunningFragmentOutput;
    AutomaticLocations &Automatic = R.storage == GSQ_VertexIn ? Attributes : FragmentOutputs;
    const uint32_t L =
        Location >= 0 ? uint32_t(Location) : automaticLocation(Automatic, *R.symbol, Running);
    const RegisterSize Size = VariableRegisterSize(R.typeSpecifier, Elements);
    if (!fits(uint64_t(L) + 1, Size.registers))
      return false;
    Running = std::max(Running, L + Size.registers);
    placeLeaf(R, R.typeSpecifier, Elements, L + 1);
    return true;
  }

  if (R.typeSpecifier == GTS_Struct) {
    const uint64_t Registers = structureRegisters(Symbol);
    auto *Definition = static_cast<const StructDefinition *>(
        SymTabGetCheckedData(State, Part.symbols, Symbol.type.structId, true, SK_StructDefinition));
    if (!Definition)
      return false;
    // The member words, worked out once for the block's every placement.
    uint32_t FirstLocation = 0;
    const std::vector<uint32_t> Words = memberWordsOf(*Definition, Part.symbols, &FirstLocation);
    const bool AtWords = !Words.empty();
    // A block at its members' components takes the slots its members
    // reach, not its members' registers end to end.
    const uint64_t Span =
        AtWords ? memberWordsSpan(*Definition, Part.symbols, Words, Elements) : Registers;
    uint32_t Slot = AtWords && !membersUnlocated(*Definition) ? FirstLocation + 1
                    : Location >= 0
                        ? uint32_t(Location) + 1
                        : nextSlot(uint32_t(std::min<uint64_t>(Span, UINT32_MAX)), Output);
    if (Output && !R.builtIn)
      Slot = clearOfWrittenFixedSlots(Slot, Span);
    if (!fits(Slot, Span))
      return false;
    const uint32_t First = Slot;
    // A fragment input's leaves are named where the code reads them. An
    // array of blocks the code lays closer than the entry's block stride
    // cannot reach its later elements by that stride: each element's
    // leaves, however deep, are published as entries of their own.
    const bool FragmentInput = Part.shaderKind == BIS_Fragment && R.storage == GSQ_FragmentIn;
    const WrittenWords *Read = FragmentInput ? inputWordsOf(R) : nullptr;
    if (Read && blockStepMissesCode(R, *Definition, Words))
      R.entriesPerElement = true;
    LeavesRead = Read;
    // The code reads none of the words of an input it has no words of, so
    // none of its leaves, whatever words other inputs are read from at
    // their slots' registers.
    LeavesNeverRead = FragmentInput && KnowsInputWords && R.translated && !Read;
    const bool Expanded = expandStructure(R, *Definition, Words, Elements, Slot, R.translated, 0);
    LeavesRead = nullptr;
    LeavesNeverRead = false;
    if (!Expanded)
      return false;
    R.slot = First;
    R.registerIndex = 4 * (First - 1);
    R.registerCount = 4 * (Slot - First);
    R.stride = Elements ? R.registerCount / Elements : R.registerCount;
    R.registerClass = kClassConstant;
    R.present = 1;
    R.flags |= SRF_Placed;
    return true;
  }

  const RegisterSize Size = VariableRegisterSize(R.typeSpecifier, Elements);
  uint32_t Slot = R.member ? fixedVaryingSlot(R.builtIn, State->countOutputSlots)
                           : fixedSlotOf(R.symbolId, R.builtIn, R.storage);
  if (Slot == NoFixedSlot) {
    if (Location >= 0)
      Slot = uint32_t(Location) + 1;
    else if (R.builtIn && !FragmentReadsFromSlots(R.builtIn) && R.storage == GSQ_FragmentIn)
      Slot = NoFixedSlot; // read from a system value, not a slot
    else
      Slot = nextSlot(Size.registers, Output);
    if (Output && !R.builtIn && Slot != NoFixedSlot)
      Slot = clearOfWrittenFixedSlots(Slot, Size.registers);
  }
  if (Slot == NoFixedSlot) {
    // A system value the code still places in the input registers counts
    // against them like any input; the primitive number is the driver's
    // own, filled past them.
    const bool Forwarded = R.storage == GSQ_FragmentIn && R.builtIn == kBuiltInPrimitiveId;
    if (const WrittenWords *Words =
            R.storage == GSQ_FragmentIn && !Forwarded ? inputWordsOf(R) : nullptr)
      checkInputRegisters((uint64_t(Words->first) + Words->count + 3) / 4);
    if (Forwarded)
      placeForwardedPrimitiveId(R);
    R.present = 1;
    return true;
  }
  if (!withinSlotRun(R, Size.registers) || !fits(Slot, Size.registers))
    return false;
  placeLeaf(R, R.typeSpecifier, Elements, Slot);
  if (R.builtIn == 1 || R.builtIn == 108)
    R.registerIndex = 0;
  return true;
}

} // namespace pxc
