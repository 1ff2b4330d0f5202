//===- GLSLIntermediateFormatWriter.cpp - Writing the module part ---------===//
//
// "Serialize": the head, the program resource entries with their members,
// both record maps and the bitcode of the module after the first pipeline.
// A table that cannot be written so that it reads back (a key of another
// length, a record naming a member or record the image does not hold, a
// count beyond 16 bits) fails the whole image: no truncated image is kept.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GLSLIntermediateFormat.h"

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLIntermediateFormatImages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "glsl_compiler.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

using namespace llvm;

namespace pxc {

namespace {

using MemberNumbers = std::map<const ProgramResourceMember *, uint16_t>;
using RecordIndices = std::map<const TranslatedSymbol *, uint16_t>;

constexpr size_t kMaxTableCount = std::numeric_limits<uint16_t>::max();

void appendPixelLocalSlots(std::string &Out, const PixelLocalSlot *Slots, uint32_t Count) {
  for (uint32_t I = 0; I < Count; ++I) {
    appendU32(Out, Slots[I].kind);
    appendU32(Out, 0);
    appendU64(Out, Slots[I].maskA);
    appendU64(Out, Slots[I].maskB);
    appendU32(Out, Slots[I].registerNumber);
    appendU32(Out, 0);
  }
}

// The 12-byte items (layout entries), then the 4-byte items (array sizes).
void appendItemTables(std::string &Out, const QualifiedType &T) {
  for (uint32_t I = 0; T.layoutEntries && I < T.layoutEntryCount; ++I) {
    appendU32(Out, T.layoutEntries[I].set);
    appendU32(Out, T.layoutEntries[I].layoutId);
    appendU32(Out, uint32_t(T.layoutEntries[I].value));
  }
  for (uint32_t I = 0; T.arraySizes && I < T.arrayDimensionCount; ++I)
    appendU32(Out, uint32_t(T.arraySizes[I]));
}

// A type whose counts promise items it does not hold cannot be written.
bool itemsPresent(const QualifiedType &T) {
  return (!T.layoutEntryCount || T.layoutEntries) && (!T.arrayDimensionCount || T.arraySizes);
}

bool writeRecord(std::string &Out, SymbolTable *Table, const TranslatedSymbol &R,
                 const RecordIndices &Indices, const MemberNumbers &Members) {
  appendU32(Out, R.symbolId);
  appendU32(Out, R.flags);
  appendU32(Out, R.parentSymbolId);
  appendU16(Out, R.memberIndex);
  appendU16(Out, R.elementIndex);
  appendU16(Out, uint16_t(R.depth));
  appendU16(Out, uint16_t(R.slotOffset));
  appendU16(Out, R.elementSlots);
  appendU16(Out, R.totalSlots);
  appendU16(Out, R.strideSlots);
  appendU16(Out, R.columnSlots);
  appendU16(Out, R.arrayCount);
  appendU16(Out, R.builtinSlot);
  appendU16(Out, R.memberOrdinal);
  appendU16(Out, R.driverWord1);
  appendU16(Out, R.driverWord2);
  appendU32(Out, R.registerOffset);
  appendU32(Out, R.driverWord0);
  appendU32(Out, R.driverFlags);
  appendU32(Out, R.componentMask);
  appendU32(Out, uint32_t(R.slotCount));
  Out.push_back(char(R.registerType & 0xFF));
  Out.push_back(char(R.symbol ? 1 : 0));
  Out.push_back(char(R.resourceEntry ? 1 : 0));
  if (R.symbol) {
    // A member declaration inside a struct definition is no symbol of the
    // table: id 0, and the reader finds it again from the parent record.
    uint32_t Id = R.symbol->symbolId;
    if (SymTabGetData(Table, Id) != R.symbol)
      Id = 0;
    appendU32(Out, Id);
    Out.push_back(char(R.symbol->type.storageQualifier & 0xFF));
    appendU32(Out, R.symbol->codegen.qualifierFlags);
  }
  if (R.resourceEntry) {
    auto Found = Members.find(R.resourceEntry);
    if (Found == Members.end())
      return false;
    appendU16(Out, Found->second);
  }
  if (R.memberRecords.size() > kMaxTableCount)
    return false;
  appendU16(Out, uint16_t(R.memberRecords.size()));
  for (const auto &[Key, Member] : R.memberRecords) {
    auto Found = Indices.find(Member);
    if (Found == Indices.end())
      return false;
    appendU16(Out, Key);
    appendU16(Out, Found->second);
  }
  return true;
}

// Section 2; the member numbers it gives go to Members.
bool writeResourceEntries(std::string &Out, const GLSLProgramInfo &Info, MemberNumbers &Members) {
  // By symbol id; of two entries of one id the later one in the list. The
  // members of different structs may share their owner's symbol id, so
  // such entries are told apart by their struct.
  std::map<std::pair<uint32_t, uint32_t>, const ProgramResource *> Entries;
  for (const ProgramResource *R = Info.programResources; R; R = R->next)
    Entries[{R->symbolId, R->type.type.structId}] = R;
  if (Entries.size() > kMaxTableCount)
    return false;
  // Entry numbers from 1 in image order, for the members' struct links. An
  // entry that a later one of its key replaced links to that later one,
  // which is the entry the reader rebuilds (a split array's sampler
  // container adds such a second entry under the array's id).
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> KeyNumbers;
  for (const auto &Item : Entries)
    KeyNumbers.emplace(Item.first, uint32_t(KeyNumbers.size() + 1));
  std::map<const ProgramResource *, uint32_t> EntryNumbers;
  for (const ProgramResource *R = Info.programResources; R; R = R->next)
    EntryNumbers[R] = KeyNumbers[{R->symbolId, R->type.type.structId}];
  appendU16(Out, uint16_t(Entries.size()));
  for (const auto &Item : Entries) {
    const ProgramResource &R = *Item.second;
    if (!itemsPresent(R.type.type))
      return false;
    uint8_t Image[kResourceEntryImageSize];
    encodeResourceEntry(R, Image);
    Out.append(reinterpret_cast<const char *>(Image), sizeof(Image));
    appendItemTables(Out, R.type.type);
    for (uint32_t M = 0; R.members && M < R.memberCount; ++M) {
      const ProgramResourceMember &Member = R.members[M];
      if (!itemsPresent(Member.type.type) || Members.size() >= kMaxTableCount)
        return false;
      uint32_t StructEntry = 0;
      if (Member.structEntry) {
        auto Found = EntryNumbers.find(Member.structEntry);
        if (Found == EntryNumbers.end())
          return false;
        StructEntry = Found->second;
      }
      uint8_t MemberImage[kResourceMemberImageSize];
      encodeResourceMember(Member, StructEntry, MemberImage);
      Out.append(reinterpret_cast<const char *>(MemberImage), sizeof(MemberImage));
      appendItemTables(Out, Member.type.type);
      uint16_t Number = uint16_t(Members.size() + 1);
      Members[&Member] = Number;
    }
  }
  return true;
}

bool writeRecordMap(std::string &Out, SymbolTable *Table,
                    const TranslatedSymbolInfo::RecordMap &Records, const RecordIndices &Indices,
                    const MemberNumbers &Members, bool WithIndex) {
  if (Records.size() > kMaxTableCount)
    return false;
  appendU16(Out, uint16_t(Records.size()));
  for (auto It = Records.rbegin(); It != Records.rend(); ++It) {
    if (!It->second || !writeRecordKey(Out, It->first))
      return false;
    if (WithIndex)
      appendU16(Out, Indices.at(It->second.get()));
    if (!writeRecord(Out, Table, *It->second, WithIndex ? Indices : RecordIndices(), Members))
      return false;
  }
  return true;
}

} // namespace

bool IntermediateSerializer::writeHead(ArrayRef<DeclaredBuiltin> Declared) {
  uint32_t Outputs = state->plsOutputWordCount, Inputs = state->plsInputWordCount;
  if (Outputs > kPixelLocalSlotCount || Inputs > kPixelLocalSlotCount) {
    failWithInternalError();
    return false;
  }
  appendU32(stream, kIntermediateFormatWord);
  appendU32(stream, uint32_t(Declared.size()));
  for (const DeclaredBuiltin &D : Declared) {
    appendU32(stream, D.symbolId);
    appendU32(stream, uint32_t(D.arraySize));
    appendU32(stream, D.kind);
    appendU32(stream, D.builtinId);
  }
  appendU32(stream, moduleFlags->factFlags);
  appendU16(stream, uint16_t(Outputs));
  appendU16(stream, uint16_t(Inputs));
  appendPixelLocalSlots(stream, state->plsOutputSlots, Outputs);
  appendPixelLocalSlots(stream, state->plsInputSlots, Inputs);
  appendU16(stream, uint16_t(moduleResult->barrierCount & 0xFFFF));
  return true;
}

bool IntermediateSerializer::writeTables() {
  MemberNumbers Members;
  RecordIndices Indices;
  uint16_t Next = 0;
  for (const auto &Item : symbolInfo->variableRecords)
    Indices[Item.second.get()] = Next++;
  bool Ok =
      symbolInfo->variableRecords.size() <= kMaxTableCount &&
      writeResourceEntries(stream, *programInfo, Members) &&
      writeRecordMap(stream, symbolTable, symbolInfo->variableRecords, Indices, Members, true) &&
      writeRecordMap(stream, symbolTable, symbolInfo->otherRecords, Indices, Members, false);
  // Records the image cannot carry (a member record outside the variable
  // map, say) are no fault of the compile: the caller stores no image.
  return Ok;
}

GLSLIntermediate *writeGLSLIntermediate(IntermediateSerializer &Writer, Module &M,
                                        ArrayRef<DeclaredBuiltin> Declared) {
  if (!Writer.writeHead(Declared) || !Writer.writeTables())
    return nullptr;
  if (!M.getModuleFlag("Debug Info Version"))
    M.addModuleFlag(Module::Override, "Debug Info Version", 3);
  SmallVector<char, 0> Bitcode;
  raw_svector_ostream Stream(Bitcode);
  WriteBitcodeToFile(M, Stream, /*ShouldPreserveUseListOrder=*/true);

  auto *Record = static_cast<GLSLIntermediate *>(std::calloc(1, sizeof(GLSLIntermediate)));
  size_t Size = Writer.stream.size() + Bitcode.size() + kBitcodeCheckBytes;
  auto *Bytes = Record ? static_cast<uint8_t *>(std::malloc(Size)) : nullptr;
  if (!Bytes) {
    std::free(Record);
    Writer.failWithInternalError();
    return nullptr;
  }
  std::memcpy(Bytes, Writer.stream.data(), Writer.stream.size());
  std::memcpy(Bytes + Writer.stream.size(), Bitcode.data(), Bitcode.size());
  uint64_t Check = bitcodeCheckWord(
      ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(Bitcode.data()), Bitcode.size()));
  for (size_t I = 0; I < kBitcodeCheckBytes; ++I)
    Bytes[Size - kBitcodeCheckBytes + I] = uint8_t(Check >> (8 * I));
  Record->moduleSize = Size;
  Record->moduleBytes = Bytes;
  return Record;
}

} // namespace pxc
