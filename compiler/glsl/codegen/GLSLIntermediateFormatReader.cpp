//===- GLSLIntermediateFormatReader.cpp - Reading the module part ---------===//
//
// "Deserialize": the compiler's variables declared again with the ids the
// image names, the module facts, the program resource entries, both record
// maps, then the module parsed from the bitcode tail. The image comes from
// the caller's cache: every count, length, number and index is checked
// against the bytes left and against what was read before, and the first
// violation fails the read without parsing the bitcode.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GLSLIntermediateFormat.h"

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLIntermediateFormatImages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/MemoryBuffer.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t kRestoredRecordFlag = 0x80;
constexpr size_t kDeclaredEntryBytes = 16;
constexpr size_t kPixelLocalSlotBytes = 32;
constexpr size_t kLayoutItemBytes = 12;
constexpr size_t kArrayItemBytes = 4;
// The fixed part of a record, up to its three presence bytes.
constexpr size_t kRecordFixedBytes = 58;

// Reads the item tables of a type whose counts the image gave; false when
// the bytes are too few or memory runs out (what was allocated stays in T
// for its owner to free).
bool readItemTables(IntermediateByteReader &In, QualifiedType &T) {
  uint32_t Layouts = T.layoutEntryCount, Arrays = T.arrayDimensionCount;
  T.layoutEntryCount = 0;
  T.arrayDimensionCount = 0;
  if (uint64_t(Layouts) * kLayoutItemBytes + uint64_t(Arrays) * kArrayItemBytes > In.left())
    return false;
  if (Layouts) {
    T.layoutEntries = static_cast<LayoutEntry *>(std::calloc(Layouts, sizeof(LayoutEntry)));
    if (!T.layoutEntries)
      return false;
    T.layoutEntryCount = Layouts;
    for (uint32_t I = 0; I < Layouts; ++I) {
      uint32_t Set = 0, Id = 0, Value = 0;
      In.readU32(Set);
      In.readU32(Id);
      In.readU32(Value);
      T.layoutEntries[I].set = uint8_t(Set);
      T.layoutEntries[I].layoutId = Id;
      T.layoutEntries[I].value = int32_t(Value);
    }
  }
  if (Arrays) {
    T.arraySizes = static_cast<int32_t *>(std::calloc(Arrays, sizeof(int32_t)));
    if (!T.arraySizes)
      return false;
    T.arrayDimensionCount = Arrays;
    for (uint32_t I = 0; I < Arrays; ++I) {
      uint32_t Size = 0;
      In.readU32(Size);
      T.arraySizes[I] = int32_t(Size);
    }
  }
  return true;
}

void readPixelLocalSlots(IntermediateByteReader &In, PixelLocalSlot *Slots, uint32_t Count) {
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Pad = 0;
    In.readU32(Slots[I].kind);
    In.readU32(Pad);
    In.readU64(Slots[I].maskA);
    In.readU64(Slots[I].maskB);
    In.readU32(Slots[I].registerNumber);
    In.readU32(Pad);
  }
}

} // namespace

struct IntermediateSerializer::ReadState {
  explicit ReadState(ArrayRef<uint8_t> Image) : in(Image) {}
  IntermediateByteReader in;
  // By member number - 1.
  std::vector<ProgramResourceMember *> members;
  // By record index.
  std::vector<TranslatedSymbol *> records;
  // Records stored with a symbol but without its id.
  std::set<const TranslatedSymbol *> pending;
  // The records of the internal variables declared again under dummy names.
  std::set<const FullySpecifiedType *> dummies;
};

// Defined where ReadState is complete, as its owner's destructor needs.
IntermediateSerializer::IntermediateSerializer(const char *Name, GLSLCompilerState *State,
                                               SymbolTable *Table)
    : NamedCompilerObject(Name, State, Table) {}

IntermediateSerializer::~IntermediateSerializer() = default;

namespace {

// The reader's steps, as one object over the serialiser's shared records.
class IntermediateTableReader {
public:
  IntermediateTableReader(IntermediateSerializer &S, IntermediateByteReader &In,
                          std::vector<ProgramResourceMember *> &Members,
                          std::vector<TranslatedSymbol *> &Records,
                          std::set<const TranslatedSymbol *> &Pending,
                          std::set<const FullySpecifiedType *> &Dummies)
      : serializer(S), in(In), members(Members), records(Records), pending(Pending),
        dummies(Dummies) {}

  bool readHead(AST_Translator &Translator);
  bool readResourceEntries();
  bool readVariableRecords();
  bool retypeCompilerCopies();
  bool fixUpMemberSymbols();
  bool readOtherRecords();

private:
  bool readResourceEntry(uint32_t Index);
  bool readMembers(ProgramResource &Entry, uint32_t Count);
  bool readRecord(TranslatedSymbol &R, bool InVariableSection);

  IntermediateSerializer &serializer;
  IntermediateByteReader &in;
  // By member number - 1: the struct entry number of each member image.
  std::vector<uint32_t> structLinks;
  std::vector<ProgramResourceMember *> &members;
  std::vector<TranslatedSymbol *> &records;
  std::set<const TranslatedSymbol *> &pending;
  std::set<const FullySpecifiedType *> &dummies;
};

bool IntermediateTableReader::readHead(AST_Translator &Translator) {
  GLSLCompilerState *State = serializer.state;
  uint32_t Word = 0, Count = 0;
  if (!in.readU32(Word) || Word != kIntermediateFormatWord || !in.readU32(Count) ||
      uint64_t(Count) * kDeclaredEntryBytes > in.left())
    return false;
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Id = 0, ArraySize = 0, Kind = 0, Builtin = 0;
    in.readU32(Id);
    in.readU32(ArraySize);
    in.readU32(Kind);
    in.readU32(Builtin);
    uint32_t Declared = 0;
    if (Builtin) {
      Declared = Translator.declareBuiltinVariable(serializer.programInfo->shaderType, Builtin,
                                                   int32_t(ArraySize), Kind);
    } else {
      std::string Name = "dummyDeserialization" + std::to_string(I);
      SymbolId NewId = 0;
      if (!DeclareInternalVariable(State, serializer.programInfo->symbolTable, Name.c_str(), 0, 0,
                                   GTS_Int, GSQ_Const, GP_High, &NewId))
        return false;
      Declared = NewId;
      dummies.insert(static_cast<const FullySpecifiedType *>(
          SymTabGetData(serializer.programInfo->symbolTable, NewId)));
    }
    // A symbol of another id binds the records to the wrong symbols.
    if (!Declared || Declared != Id)
      return false;
  }
  uint32_t Facts = 0;
  uint16_t Outputs = 0, Inputs = 0, Barriers = 0;
  if (!in.readU32(Facts) || !in.readU16(Outputs) || !in.readU16(Inputs) ||
      Outputs > kPixelLocalSlotCount || Inputs > kPixelLocalSlotCount ||
      size_t(Outputs + Inputs) * kPixelLocalSlotBytes > in.left())
    return false;
  readPixelLocalSlots(in, State->plsOutputSlots, Outputs);
  readPixelLocalSlots(in, State->plsInputSlots, Inputs);
  if (!in.readU16(Barriers))
    return false;
  serializer.moduleFlags->factFlags = Facts;
  State->plsOutputWordCount = Outputs;
  State->plsInputWordCount = Inputs;
  serializer.moduleResult->barrierCount = Barriers;
  return true;
}

bool IntermediateTableReader::readMembers(ProgramResource &Entry, uint32_t Count) {
  if (uint64_t(Count) * kResourceMemberImageSize > in.left())
    return false;
  Entry.members =
      static_cast<ProgramResourceMember *>(std::calloc(Count, sizeof(ProgramResourceMember)));
  if (!Entry.members)
    return false;
  Entry.memberCount = 0;
  for (uint32_t M = 0; M < Count; ++M) {
    const uint8_t *Image = nullptr;
    if (!in.readBytes(kResourceMemberImageSize, Image))
      return false;
    ProgramResourceMember &Member = Entry.members[M];
    structLinks.push_back(decodeResourceMember(Image, Member));
    // The member is the entry's from here on, so that its lists are freed
    // with it whatever happens next.
    Entry.memberCount = M + 1;
    if (!readItemTables(in, Member.type.type))
      return false;
    members.push_back(&Member);
  }
  return true;
}

bool IntermediateTableReader::readResourceEntry(uint32_t) {
  const uint8_t *Image = nullptr;
  if (!in.readBytes(kResourceEntryImageSize, Image))
    return false;
  auto *Entry = static_cast<ProgramResource *>(std::calloc(1, sizeof(ProgramResource)));
  if (!Entry)
    return false;
  DecodedEntryShape Shape = decodeResourceEntry(Image, *Entry);
  uint32_t Count = Entry->memberCount;
  Entry->memberCount = 0;
  // This build keeps one member array: the second is the first or none.
  bool ShapeOk = Shape.firstArrayMarker == (Count ? 1u : 0u) &&
                 Shape.secondArrayMarker == Shape.firstArrayMarker &&
                 Shape.secondMemberCount == Count;
  bool Ok =
      ShapeOk && readItemTables(in, Entry->type.type) && (!Count || readMembers(*Entry, Count));
  if (!Ok) {
    // Member numbers of this entry must not outlive it.
    while (!members.empty() && Entry->members && members.back() >= Entry->members &&
           members.back() < Entry->members + Count)
      members.pop_back();
    structLinks.resize(members.size());
    ReleaseProgramResource(Entry);
    return false;
  }
  ProgramResource **Tail = &serializer.programInfo->programResources;
  while (*Tail)
    Tail = &(*Tail)->next;
  *Tail = Entry;
  return true;
}

bool IntermediateTableReader::readResourceEntries() {
  uint16_t Count = 0;
  if (!in.readU16(Count))
    return false;
  for (uint32_t I = 0; I < Count; ++I)
    if (!readResourceEntry(I))
      return false;
  // A struct member's link names its struct's entry by number; the entry
  // may come later in the image.
  std::vector<ProgramResource *> Entries;
  for (ProgramResource *R = serializer.programInfo->programResources; R; R = R->next)
    Entries.push_back(R);
  for (size_t I = 0; I < members.size(); ++I) {
    uint32_t Link = structLinks[I];
    if (!Link)
      continue;
    if (Link > Entries.size())
      return false;
    members[I]->structEntry = Entries[Link - 1];
  }
  return true;
}

bool IntermediateTableReader::readRecord(TranslatedSymbol &R, bool InVariableSection) {
  GLSLCompilerState *State = serializer.state;
  const uint8_t *Fixed = nullptr;
  if (in.left() < kRecordFixedBytes + 3)
    return false;
  uint16_t Word16 = 0;
  uint32_t Word32 = 0;
  in.readU32(R.symbolId);
  in.readU32(R.flags);
  in.readU32(R.parentSymbolId);
  in.readU16(R.memberIndex);
  in.readU16(R.elementIndex);
  in.readU16(Word16);
  R.depth = int16_t(Word16);
  in.readU16(Word16);
  R.slotOffset = int16_t(Word16);
  in.readU16(R.elementSlots);
  in.readU16(R.totalSlots);
  in.readU16(R.strideSlots);
  in.readU16(R.columnSlots);
  in.readU16(R.arrayCount);
  in.readU16(R.builtinSlot);
  in.readU16(R.memberOrdinal);
  in.readU16(R.driverWord1);
  in.readU16(R.driverWord2);
  in.readU32(R.registerOffset);
  in.readU32(R.driverWord0);
  in.readU32(R.driverFlags);
  in.readU32(R.componentMask);
  in.readU32(Word32);
  R.slotCount = int32_t(Word32);
  in.readBytes(3, Fixed);
  R.registerType = Fixed[0];
  bool HasSymbol = Fixed[1], HasResource = Fixed[2];
  if (Fixed[1] > 1 || Fixed[2] > 1)
    return false;
  if (HasSymbol) {
    uint32_t Id = 0, QualifierFlags = 0;
    const uint8_t *Storage = nullptr;
    if (!in.readU32(Id) || !in.readBytes(1, Storage) || !in.readU32(QualifierFlags))
      return false;
    if (Id) {
      auto *Symbol = static_cast<FullySpecifiedType *>(
          SymTabGetDataNoCheck(State, serializer.symbolTable, Id));
      if (!Symbol || Symbol->kind != SK_Variable)
        return false;
      Symbol->type.storageQualifier = Storage[0];
      Symbol->codegen.qualifierFlags = QualifierFlags;
      R.symbol = Symbol;
    } else if (InVariableSection) {
      pending.insert(&R);
    }
  }
  if (HasResource) {
    uint16_t Number = 0;
    if (!in.readU16(Number) || Number == 0 || Number > members.size())
      return false;
    R.resourceEntry = members[Number - 1];
  }
  uint16_t Count = 0;
  if (!in.readU16(Count) || size_t(Count) * 4 > in.left())
    return false;
  if (Count && !InVariableSection)
    return false;
  for (uint32_t I = 0; I < Count; ++I) {
    uint16_t Key = 0, Index = 0;
    in.readU16(Key);
    in.readU16(Index);
    // Member records come first in the image, so their indices are known.
    if (Index >= records.size() || !records[Index] || R.memberRecords.count(Key))
      return false;
    R.memberRecords[Key] = records[Index];
  }
  R.flags |= kRestoredRecordFlag;
  return true;
}

bool IntermediateTableReader::readVariableRecords() {
  uint16_t Count = 0;
  if (!in.readU16(Count))
    return false;
  records.assign(Count, nullptr);
  auto &Map = serializer.symbolInfo->variableRecords;
  for (uint32_t I = 0; I < Count; ++I) {
    char Key[32];
    size_t Length = 0;
    uint16_t Index = 0;
    if (!readRecordKey(in, Key, Length) || !in.readU16(Index) || Index >= Count || records[Index])
      return false;
    std::string Text(Key, Length);
    if (Map.count(Text))
      return false;
    auto Record = std::make_unique<TranslatedSymbol>();
    if (!readRecord(*Record, true))
      return false;
    records[Index] = Record.get();
    Map[Text] = std::move(Record);
  }
  return true;
}

// The compiler-made copies among the internal variables, declared again
// under dummy names as ints, take their types again: the variable of a
// block without an instance name ('b' key) the block's type, a sampler
// container ('s' key) the type of the variable it serves. The key names
// the block or the variable; the storage qualifier the record stored stays.
bool IntermediateTableReader::retypeCompilerCopies() {
  for (const auto *Map :
       {&serializer.symbolInfo->variableRecords, &serializer.symbolInfo->otherRecords})
    for (const auto &[Key, Record] : *Map) {
      FullySpecifiedType *Copy = Record->symbol;
      if (Key.size() != SymbolKeyLength || (Key[0] != 'b' && Key[0] != 's') || !Copy ||
          !dummies.count(Copy))
        continue;
      uint32_t Id = 0;
      if (StringRef(Key).drop_front(1).getAsInteger(16, Id))
        return false;
      QualifiedType Type;
      int32_t ArraySize = 0;
      uint32_t ArrayKind = 0;
      if (Key[0] == 'b') {
        auto *Block = static_cast<StructDefinition *>(SymTabGetCheckedData(
            serializer.state, serializer.symbolTable, Id, true, SK_StructDefinition));
        if (!Block)
          return false;
        Type = Block->blockQualifiers;
        if (!CopyQualifiedTypeArrays(&Type, &Block->blockQualifiers))
          return false;
        Type.typeSpecifier = GTS_Struct;
        Type.structId = Id;
        Type.blockMember = Id;
      } else {
        auto *Served = static_cast<FullySpecifiedType *>(
            SymTabGetCheckedData(serializer.state, serializer.symbolTable, Id, true, SK_Variable));
        if (!Served)
          return false;
        Type = Served->type;
        if (!CopyQualifiedTypeArrays(&Type, &Served->type))
          return false;
        Type.parameterQualifier = 0;
        ArraySize = Served->arraySize;
        ArrayKind = Served->arrayKind;
      }
      Type.storageQualifier = Copy->type.storageQualifier;
      FreeQualifiedTypeArrays(&Copy->type);
      Copy->type = Type;
      Copy->arraySize = ArraySize;
      Copy->arrayKind = ArrayKind;
      // Retyped once, even when two records name it.
      dummies.erase(Copy);
    }
  return true;
}

// Records whose symbol was a member declaration inside a struct
// definition (stored without an id) take it again from their parent's
// struct, in ascending key order so that parents come first.
bool IntermediateTableReader::fixUpMemberSymbols() {
  auto &Map = serializer.symbolInfo->variableRecords;
  for (auto &[Key, Record] : Map) {
    if (!pending.count(Record.get()))
      continue;
    if (Key.find('.') == std::string::npos)
      return false;
    bool ElementCut = false;
    std::string Parent = stripTypeSuffix(Key, ElementCut);
    if (ElementCut)
      Parent = stripTypeSuffix(Parent, ElementCut);
    auto Found = Map.find(Parent);
    if (Found == Map.end() || Found->second.get() == Record.get() || !Found->second->symbol)
      return false;
    FullySpecifiedType *ParentSymbol = Found->second->symbol;
    auto *Definition = static_cast<StructDefinition *>(
        SymTabGetCheckedData(serializer.state, serializer.symbolTable, ParentSymbol->type.structId,
                             true, SK_StructDefinition));
    if (!Definition || !Definition->members || Record->memberIndex >= Definition->memberCount)
      return false;
    StructMember &Member = Definition->members[Record->memberIndex];
    FullySpecifiedType *Symbol = &Member.type;
    if (Member.type.type.blockMember) {
      Symbol = static_cast<FullySpecifiedType *>(
          SymTabGetDataNoCheck(serializer.state, serializer.symbolTable, Member.memberSymbolId));
      if (!Symbol)
        return false;
    }
    Record->symbol = Symbol;
  }
  return true;
}

bool IntermediateTableReader::readOtherRecords() {
  uint16_t Count = 0;
  if (!in.readU16(Count))
    return false;
  auto &Map = serializer.symbolInfo->otherRecords;
  for (uint32_t I = 0; I < Count; ++I) {
    char Key[32];
    size_t Length = 0;
    if (!readRecordKey(in, Key, Length))
      return false;
    std::string Text(Key, Length);
    if (Map.count(Text))
      return false;
    auto Record = std::make_unique<TranslatedSymbol>();
    if (!readRecord(*Record, false))
      return false;
    Map[Text] = std::move(Record);
  }
  return true;
}

} // namespace

bool IntermediateSerializer::readSections(ArrayRef<uint8_t> Image, AST_Translator &Translator) {
  reading = std::make_unique<ReadState>(Image);
  IntermediateTableReader Reader(*this, reading->in, reading->members, reading->records,
                                 reading->pending, reading->dummies);
  // Copies are retyped before the member fix-up, which reads the block
  // copies' types, and again for the copies only other records name.
  bool Ok = Reader.readHead(Translator) && Reader.readResourceEntries() &&
            Reader.readVariableRecords() && Reader.retypeCompilerCopies() &&
            Reader.fixUpMemberSymbols() && Reader.readOtherRecords() &&
            Reader.retypeCompilerCopies();
  if (!Ok)
    failWithInternalError();
  return Ok;
}

ArrayRef<uint8_t> IntermediateSerializer::remainingBytes() const {
  return reading ? reading->in.rest() : ArrayRef<uint8_t>();
}

std::unique_ptr<Module> readGLSLIntermediate(IntermediateSerializer &Reader,
                                             ArrayRef<uint8_t> Image, AST_Translator &Translator,
                                             LLVMContext &Context) {
  if (!Reader.readSections(Image, Translator))
    return nullptr;
  // Only bitcode as this build wrote it reaches the bitcode reader, which
  // ends the process on some damage (a data layout that does not parse, an
  // abbreviation it does not hold).
  ArrayRef<uint8_t> Rest = Reader.remainingBytes();
  if (Rest.size() < kBitcodeCheckBytes) {
    Reader.failWithInternalError();
    return nullptr;
  }
  ArrayRef<uint8_t> Bitcode = Rest.drop_back(kBitcodeCheckBytes);
  uint64_t Check = 0;
  for (size_t I = 0; I < kBitcodeCheckBytes; ++I)
    Check |= uint64_t(Rest[Bitcode.size() + I]) << (8 * I);
  if (Check != bitcodeCheckWord(Bitcode)) {
    Reader.failWithInternalError();
    return nullptr;
  }
  MemoryBufferRef Buffer(StringRef(reinterpret_cast<const char *>(Bitcode.data()), Bitcode.size()),
                         "glsl_module");
  Expected<std::unique_ptr<Module>> Parsed = parseBitcodeFile(Buffer, Context);
  if (!Parsed) {
    consumeError(Parsed.takeError());
    Reader.failWithInternalError();
    return nullptr;
  }
  std::unique_ptr<Module> M = std::move(*Parsed);
  // It takes the place of the module "glsl".
  M->setModuleIdentifier("glsl");
  llvm::Function *Main = M->getFunction("glsl_main");
  if (!Main || Main->isDeclaration() || verifyModule(*M)) {
    Reader.failWithInternalError();
    return nullptr;
  }
  return M;
}

} // namespace pxc
