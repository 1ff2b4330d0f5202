//===- ShaderBinaryFuzzSupport.cpp - The fuzzers' driver side -------------===//
#include "ShaderBinaryFuzzSupport.h"

#include "../unit/shaderbinary/ProgramFixtures.h"
#include "glsl/frontend/support/StringArena.h"
#include "kld_polyvex.h"
#include "shaderbinary/ByteStream.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace sbfuzz {

using namespace qzmbs;

// The one count behind all the counted callbacks. It is handed out by reference because the fuzz
// target sets it to zero before an input, lowers it by hand for records freed elsewhere, and
// expects zero at the end.
int &liveBlocks() {
  static int Live = 0;
  return Live;
}
void *countedAllocate(size_t Size) {
  void *Block = malloc(Size);
  // A failed allocation adds nothing, so the count holds only blocks that someone must release.
  liveBlocks() += Block != nullptr;
  return Block;
}
void *countedReallocate(void *Block, size_t Size) {
  void *Grown = realloc(Block, Size);
  // Only a call that starts from null makes a new block. Resizing keeps the count, and so does a
  // failed resize, since realloc then leaves the old block alive.
  liveBlocks() += Grown && !Block;
  return Grown;
}
void countedRelease(void *Block) {
  // Null changes nothing here, so callers may release a slot that was never filled.
  liveBlocks() -= Block != nullptr;
  free(Block);
}

// Takes a length byte and that many bytes, and checks them against the stream before allocating,
// so a lying length costs no memory and leaves no block behind.
uint32_t readDriverData(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream, void **Out) {
  uint32_t Length = readU8(*Stream);
  if (Stream->overflow || !fits(*Stream, Length))
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Without Out the data is only stepped over. The block is never filled with the stream's bytes:
  // it stands for driver data that must be released. The extra byte keeps the request above zero
  // when the length is 0.
  if (Out) {
    *Out = Callbacks->allocate(Length + 1);
    if (!*Out)
      return QZMBS_SHORT_OR_NO_MEMORY;
  }
  Stream->position += Length;
  return QZMBS_OK;
}

void releaseDriverData(const QZMBSReaderCallbacks *Callbacks, void *Data) {
  Callbacks->release(Data);
}

namespace {

// Reads the high word first, as writeKey writes it: the words 0 and 0x100 give the key 0x100. The
// handle is a counted block holding the key, which releaseKey gives back and matchKey compares.
uint32_t readKey(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream, uint32_t,
                 void **Handle) {
  // A statement of its own, because two reads within one expression could run in either order.
  uint64_t High = readU32(*Stream);
  uint64_t Key = High << 32 | readU32(*Stream);
  // Checked before the allocation, so a short stream leaves no handle to release.
  if (Stream->overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  auto *Block = static_cast<uint64_t *>(Callbacks->allocate(sizeof(uint64_t)));
  if (!Block)
    return QZMBS_SHORT_OR_NO_MEMORY;
  *Block = Key;
  *Handle = Block;
  return QZMBS_OK;
}
void releaseKey(const QZMBSReaderCallbacks *Callbacks, uint32_t, void *Handle) {
  Callbacks->release(Handle);
}
// Returns 1 for equal keys, the reverse of sameProgramData, which returns 0 for equal data.
uint32_t matchKey(const QZMBSWriterCallbacks *, uint32_t, uint64_t Key, void *Handle) {
  return *static_cast<uint64_t *>(Handle) == Key;
}
uint32_t writeKey(uint32_t, uint64_t Key, QZMBSStream *Stream) {
  writeU32(*Stream, uint32_t(Key >> 32));
  writeU32(*Stream, uint32_t(Key));
  return getStatus(*Stream);
}
// A length byte of 2 and then two bytes, the shape readDriverData expects.
uint32_t writeDriverData(const void *, QZMBSStream *Stream) {
  writeU8(*Stream, 2);
  writeU16(*Stream, 0xABCD);
  return getStatus(*Stream);
}
uint32_t writeProgramData(const void *Data, QZMBSStream *Stream) {
  writeString(*Stream, static_cast<const char *>(Data));
  return getStatus(*Stream);
}
// Zero means the same, as with memcmp. The terminator is compared too, so "program" needs eight
// bytes, and fits is asked first so that memcmp stays inside the buffer.
uint32_t sameProgramData(QZMBSStream *Stream, const void *Data) {
  size_t Length = strlen(static_cast<const char *>(Data)) + 1;
  return !fits(*Stream, Length) || memcmp(Stream->buffer + Stream->position, Data, Length);
}
uint32_t readProgramData(const QZMBSReaderCallbacks *, QZMBSStream *Stream, void *Argument) {
  return QZMBS_ReadString(Stream, static_cast<char **>(Argument), nullptr);
}

// Takes a record whether it is still raw or already decoded, since the counted release passes over
// null members. The text arena has its own free and is not part of the live count. The record goes
// last because its members are read from it.
void releaseIntermediate(GLSLIntermediate **Slot) {
  GLSLIntermediate *Record = *Slot;
  countedRelease(Record->buffer);
  countedRelease(Record->tokens);
  countedRelease(Record->snapshots);
  auto *Arena = reinterpret_cast<ArenaBlock *>(Record->textArena);
  ArenaFree(&Arena);
  countedRelease(Record);
  *Slot = nullptr;
}

// A program of Kind: a uniform "colour" in a shared block, a member "a",
// a buffer block with its own entry, default values and an intermediate.
GLSLCompiledProgram *seedProgram(testing::FixtureHeap &Heap, uint32_t Kind,
                                 GLSLIntermediate *Intermediate) {
  GLSLCompiledProgram *P = testing::makeProgram(Heap, Kind);
  void *T = testing::tableOf(P);
  uint8_t *Entries = Heap.entries(1);
  uint8_t *Members = Heap.entries(1);
  uint8_t *Own = Heap.entries(1);
  void *Shared = Heap.block(InterfaceBlockBytes);
  void *Private = Heap.block(InterfaceBlockBytes);
  store<void *>(Entries, EO_Name, Heap.text("colour"));
  store<uint32_t>(Entries, EO_TypeSpecifier, TypeSpecifierStruct);
  store<void *>(Entries, EO_Block, Shared);
  testing::setEntries(Entries, EO_MemberCount, EO_Members, Members, 1);
  store<void *>(Members, EO_Name, Heap.text("a"));
  store<uint32_t>(Members, EO_SymbolC, 9);
  store<void *>(Members, EO_SymbolText, Heap.text("sym"));
  store<void *>(Own, EO_Name, Heap.text("data"));
  store<uint32_t>(Own, EO_Storage, StorageBuffer);
  testing::setEntries(T, TO_EntryCount, TO_Entries, Entries, 1);
  store<uint8_t>(Shared, BO_Shared, 1);
  store<void *>(Shared, BO_Entry, Entries);
  // Blocks form a list through BO_Next, shared block first. The block count stored below must
  // equal the list's length, here 2.
  store<void *>(Shared, BO_Next, Private);
  store<void *>(Private, BO_Entry, Own);
  store<uint32_t>(T, TO_BlockCount, 2);
  store<void *>(T, TO_Blocks, Shared);
  // Eight bytes hold two floats, which is the default count stored with them.
  float *Defaults = static_cast<float *>(Heap.block(8));
  Defaults[0] = 1.0f;
  store<uint32_t>(T, TO_DefaultCount, 2);
  store<void *>(T, TO_Defaults, Defaults);
  uint8_t *Slots = static_cast<uint8_t *>(Heap.block(OutputSlotBytes));
  store<uint32_t>(P, PO_OutputSlotCount, 1);
  store<void *>(P, PO_OutputSlots, Slots);
  store<uint32_t>(P, PO_InfoLogLength, 2);
  store<void *>(P, PO_InfoLog, Heap.text("ok"));
  store<void *>(P, PO_Intermediate, Intermediate);
  return P;
}

// A decoded intermediate naming the uniform, a kept struct and a local.
GLSLIntermediate *seedIntermediate() {
  // The texts are string literals behind a cast, so nobody may write to them or free them. Both
  // seed programs point to this one static record.
  static GLSLIntermediateToken Tokens[] = {
      {287, const_cast<char *>("struct")}, {441, const_cast<char *>("S")},
      {393, const_cast<char *>("{")},      {440, const_cast<char *>("colour")},
      {440, const_cast<char *>("local")},  {438, const_cast<char *>("12")},
      {435, const_cast<char *>("1.5")},    {437, const_cast<char *>("true")},
  };
  static GLSLIntermediate Record = {};
  Record.languageVersion = 450;
  Record.tokens = Tokens;
  Record.tokenCount = sizeof(Tokens) / sizeof(Tokens[0]);
  return &Record;
}

} // namespace

QZMBSReaderCallbacks countedReaderCallbacks() {
  QZMBSReaderCallbacks Callbacks = {};
  // Both allocators are the same counted function, so one release balances either of them.
  Callbacks.allocateRaw = countedAllocate;
  Callbacks.allocate = countedAllocate;
  Callbacks.reallocate = countedReallocate;
  Callbacks.release = countedRelease;
  Callbacks.programDataTest = sameProgramData;
  Callbacks.programDataReader = readProgramData;
  Callbacks.variantKeyReader = readKey;
  Callbacks.variantKeyRelease = releaseKey;
  Callbacks.entryContentsRelease = testing::releaseEntryContents;
  Callbacks.intermediateRelease = releaseIntermediate;
  Callbacks.driverDataReader = readDriverData;
  Callbacks.driverDataRelease = releaseDriverData;
  return Callbacks;
}

// Filled by position, so the order must follow the fields of QZMBSWriterCallbacks.
const QZMBSWriterCallbacks SeedWriterCallbacks = {writeProgramData, writeKey, matchKey,
                                                  writeDriverData};

const GLSLCompiledProgram *const *seedPrograms() {
  // Heap is declared first so that it exists before the programs are built from it. Both are made
  // once, on the first call.
  static testing::FixtureHeap Heap;
  static const GLSLCompiledProgram *Programs[2] = {seedProgram(Heap, 0, seedIntermediate()),
                                                   seedProgram(Heap, 1, seedIntermediate())};
  return Programs;
}

std::vector<std::vector<uint8_t>> writtenBinarySeeds() {
  const uint32_t Kinds[] = {0, 1};
  const uint64_t Identifiers[] = {0x100000001, 2};
  // The target asks for these keys again as 0x100 plus the shader's index; a change here must be
  // made there too.
  const uint64_t Keys[] = {0x100, 0x101};
  const GLSLCompiledProgram *const *Programs = seedPrograms();
  QZMBSReaderCallbacks Reader = countedReaderCallbacks();
  std::vector<std::vector<uint8_t>> Seeds;
  for (uint32_t Count = 1; Count <= 2; ++Count) {
    // The first call has no buffer and a capacity of 0, and only yields the size. Its status can
    // be ignored because the second call's status decides whether the seed is kept.
    uint32_t Size = 0;
    QZMBS_CreateBinary(&SeedWriterCallbacks, 0, 0, Count, Kinds, Identifiers, nullptr, Programs,
                       "program", 0, &Size, nullptr);
    std::vector<uint8_t> Bytes(Size);
    if (QZMBS_CreateBinary(&SeedWriterCallbacks, 0, 0, Count, Kinds, Identifiers, nullptr, Programs,
                           "program", Size, &Size, Bytes.data()) != QZMBS_OK)
      continue;
    Seeds.push_back(Bytes);
    // The same with a linked entry, then with a keyed variant as well.
    for (uint8_t Mode : {0, 1}) {
      // Each update starts from the newest binary, so mode 1 adds its variant to the result of
      // mode 0. When all calls succeed, each shader count gives three seeds, six in total.
      const std::vector<uint8_t> Old = Seeds.back();
      QZMBS_UpdateBinary(&SeedWriterCallbacks, &Reader, uint32_t(Old.size()), Old.data(), Mode,
                         Count, Kinds, Identifiers, nullptr, Programs, Keys, "program", 0, &Size,
                         nullptr, nullptr, nullptr);
      std::vector<uint8_t> New(Size);
      if (QZMBS_UpdateBinary(&SeedWriterCallbacks, &Reader, uint32_t(Old.size()), Old.data(), Mode,
                             Count, Kinds, Identifiers, nullptr, Programs, Keys, "program", Size,
                             &Size, New.data(), nullptr, nullptr) == QZMBS_OK)
        Seeds.push_back(New);
    }
  }
  return Seeds;
}

} // namespace sbfuzz
} // namespace pxc
