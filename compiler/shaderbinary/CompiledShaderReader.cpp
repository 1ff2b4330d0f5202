//===- CompiledShaderReader.cpp - A compiled shader from the binary -------===//
//
// The bytes come from a cache on disk: every count is checked against the
// bytes left before anything is allocated for it, entry lists nest at most
// MaxEntryNesting deep, and every block reference is checked before it
// becomes a pointer.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ProgramRecords.h"

#include "kld_polyvex.h"

#include <cstdlib>

namespace pxc {
namespace qzmbs {

namespace {

// The fewest bytes an interface entry takes: two empty strings, the fixed
// fields and four empty counts.
constexpr uint64_t MinimalEntryBytes = 75;
// Shared byte, three 16-bit values, entry index and first binding: 1 + 6 + 4 + 2 = 13. A block
// with its own entry takes more, and the buffer word is left out because not every block has one.
constexpr uint64_t MinimalBlockBytes = 1 + 6 + 4 + 2;

// Decodes the interface table's part of the record. Call entries for the table first, then blocks,
// which looks up shared entries in that array, then resolveTopLevel, which needs all block
// pointers. What it hangs into the program is tracked, so a failing method just returns a status.
class RecordReader {
public:
  RecordReader(QZMBSStream &Stream) : Stream(Stream) {}
  // The index-to-block array is scratch from calloc, outside the tracking stack, so it is freed
  // here after failed and successful reads alike.
  ~RecordReader() { std::free(BlockArray); }

  uint32_t entries(void *Owner, size_t CountOffset, size_t ArrayOffset, unsigned Depth);
  uint32_t floatArray(void *Owner, size_t CountOffset, size_t ArrayOffset);
  uint32_t blocks(void *Table);
  uint32_t resolveTopLevel(void *Table);

private:
  uint32_t entry(void *E, unsigned Depth);
  // Sets the overflow flag unless Count items of MinimalBytes each are left.
  bool countFits(uint64_t Count, uint64_t MinimalBytes) {
    if (fits(Stream, Count * MinimalBytes))
      return true;
    Stream.overflow = 1;
    return false;
  }
  void *words(uint32_t Count, size_t Bytes);
  uint32_t typeName(char *&Text);
  uint32_t resolve(void *Entries, uint32_t Count, unsigned Depth);

  QZMBSStream &Stream;
  void **BlockArray = nullptr; // the blocks in list order
  uint32_t BlockCount = 0;
};

// Null means either no items or no memory, which is why callers test the count together with the
// pointer.
void *RecordReader::words(uint32_t Count, size_t Bytes) {
  return Count ? allocTracked(size_t(Count) * Bytes, Stream) : nullptr;
}

// The writer stores a missing type name as an empty one, and only then:
// an unnamed structure is given a name. It comes back missing.
uint32_t RecordReader::typeName(char *&Text) {
  if (Stream.buffer && Stream.position < Stream.capacity && !Stream.buffer[Stream.position]) {
    ++Stream.position;
    Text = nullptr;
    return QZMBS_OK;
  }
  return QZMBS_ReadString(&Stream, &Text, nullptr);
}

// Owner is whatever has a 32-bit count slot and a pointer slot at the given offsets: the table, an
// entry for its members, or the scratch bytes in blocks. Recurses through entry, one Depth deeper
// for each member list.
uint32_t RecordReader::entries(void *Owner, size_t CountOffset, size_t ArrayOffset,
                               unsigned Depth) {
  uint32_t Count = readU16(Stream);
  if (getStatus(Stream))
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Bounds a recursion that the data controls. An empty list passes at any depth, so an entry in a
  // list at depth 64 is accepted if it has no members; a non-empty list at depth 65 is refused.
  if (Count && Depth > MaxEntryNesting)
    return QZMBS_CORRUPT;
  if (!countFits(Count, MinimalEntryBytes))
    return QZMBS_SHORT_OR_NO_MEMORY;
  void *Entries = words(Count, InterfaceEntryBytes);
  if (Count && !Entries)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(Owner, CountOffset, Count);
  store<void *>(Owner, ArrayOffset, Entries);
  for (uint32_t I = 0; I < Count; ++I)
    if (uint32_t Status = entry(at(Entries, I * InterfaceEntryBytes), Depth))
      return Status;
  return getStatus(Stream);
}

// Fields are read in stored order, so a read moved or dropped here shifts those after it. Fixed
// fields go unchecked, since a failed read leaves a sticky flag; the status is tested before a
// count sizes an allocation and before descending into members.
uint32_t RecordReader::entry(void *E, unsigned Depth) {
  char *Text = nullptr;
  if (QZMBS_ReadString(&Stream, &Text, nullptr))
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<void *>(E, EO_Name, Text);
  if (typeName(Text))
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<void *>(E, EO_TypeName, Text);
  store<uint8_t>(E, EO_Flags, uint8_t(readU8(Stream)));
  store<uint32_t>(E, EO_BuiltIn, readU16(Stream));
  store<uint32_t>(E, EO_TypeSpecifier, readU8(Stream));
  store<uint32_t>(E, EO_Storage, readU8(Stream));
  store<uint32_t>(E, EO_Precision, readU8(Stream));
  store<uint32_t>(E, EO_SymbolWord, readU16(Stream));
  store<uint32_t>(E, EO_QualifierFlags, readU16(Stream));

  uint32_t Items = readU16(Stream);
  // A layout item takes 2 + 4 + 1 = 7 bytes in the stream, whatever LayoutItemBytes is in memory.
  if (getStatus(Stream) || !countFits(Items, 7))
    return QZMBS_SHORT_OR_NO_MEMORY;
  void *ItemArray = words(Items, LayoutItemBytes);
  if (Items && !ItemArray)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(E, EO_LayoutCount, Items);
  store<void *>(E, EO_LayoutItems, ItemArray);
  for (uint32_t I = 0; I < Items; ++I) {
    uint8_t *Item = at(ItemArray, I * LayoutItemBytes);
    store<int32_t>(Item, LO_Identifier, readI16(Stream));
    store<uint32_t>(Item, LO_Value, readU32(Stream));
    store<uint8_t>(Item, LO_Set, uint8_t(readU8(Stream)));
  }

  store<uint32_t>(E, EO_OutermostSize, readU32(Stream));
  store<uint32_t>(E, EO_ElementCount, readU32(Stream));
  uint32_t Dimensions = readU16(Stream);
  if (getStatus(Stream) || !countFits(Dimensions, 4))
    return QZMBS_SHORT_OR_NO_MEMORY;
  void *DimensionArray = words(Dimensions, 4);
  if (Dimensions && !DimensionArray)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(E, EO_DimensionCount, Dimensions);
  store<void *>(E, EO_Dimensions, DimensionArray);
  for (uint32_t I = 0; I < Dimensions; ++I)
    store<uint32_t>(DimensionArray, I * 4, readU32(Stream));
  for (size_t W = 0; W < 4; ++W)
    store<uint32_t>(E, EO_FourWords + 4 * W, readU32(Stream));
  // The block's index until the blocks are read.
  store<uintptr_t>(E, EO_Block, readU32(Stream));
  store<uint32_t>(E, EO_RegisterClass, readU8(Stream));
  store<uint32_t>(E, EO_FirstRegister, readU32(Stream));
  store<uint32_t>(E, EO_RegisterStride, readU32(Stream));
  store<uint32_t>(E, EO_ComponentMask, readU16(Stream));
  if (uint32_t Status = getStatus(Stream))
    return Status;
  if (uint32_t Status = entries(E, EO_MemberCount, EO_Members, Depth + 1))
    return Status;

  uint32_t Words = readU16(Stream);
  if (getStatus(Stream) || !countFits(Words, 4))
    return QZMBS_SHORT_OR_NO_MEMORY;
  void *WordArray = words(Words, 4);
  if (Words && !WordArray)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(E, EO_WordCount, Words);
  store<void *>(E, EO_Words, WordArray);
  for (uint32_t I = 0; I < Words; ++I)
    store<uint32_t>(WordArray, I * 4, readU32(Stream));
  store<uint32_t>(E, EO_HwRegister, readU32(Stream));
  store<uint32_t>(E, EO_SymbolA, readU32(Stream));
  store<uint32_t>(E, EO_SymbolB, readU32(Stream));
  uint32_t SymbolC = readU32(Stream);
  store<uint32_t>(E, EO_SymbolC, SymbolC);
  if (uint32_t Status = getStatus(Stream))
    return Status;
  // A text follows for values of SymbolC other than 0, 1 and 5: a 2 is followed by a string, a 5
  // ends the entry. Reading it in the wrong case would put the next entry out of step.
  if (SymbolC != 0 && SymbolC != 1 && SymbolC != 5) {
    if (QZMBS_ReadString(&Stream, &Text, nullptr))
      return QZMBS_SHORT_OR_NO_MEMORY;
    store<void *>(E, EO_SymbolText, Text);
  }
  return QZMBS_OK;
}

// Copies the values as 32-bit patterns, so no float conversion can alter them. A count of 0 stores
// a null array.
uint32_t RecordReader::floatArray(void *Owner, size_t CountOffset, size_t ArrayOffset) {
  uint32_t Count = readU16(Stream);
  if (getStatus(Stream) || !countFits(Count, 4))
    return QZMBS_SHORT_OR_NO_MEMORY;
  void *Values = words(Count, 4);
  if (Count && !Values)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(Owner, CountOffset, Count);
  store<void *>(Owner, ArrayOffset, Values);
  for (uint32_t I = 0; I < Count; ++I)
    store<uint32_t>(Values, I * 4, readU32(Stream));
  return getStatus(Stream);
}

// Builds the table's linked list of blocks, then points entries owned by blocks back at them. The
// table's entries must be read already, because a shared block names one of them by index.
uint32_t RecordReader::blocks(void *T) {
  uint32_t Count = readU16(Stream);
  if (getStatus(Stream) || !countFits(Count, MinimalBlockBytes))
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<uint32_t>(T, TO_BlockCount, Count);
  if (Count) {
    BlockArray = static_cast<void **>(std::calloc(Count, sizeof(void *)));
    if (!BlockArray)
      return QZMBS_SHORT_OR_NO_MEMORY;
  }
  uint32_t Entries = loadU32(T, TO_EntryCount);
  uint8_t *TopLevel = static_cast<uint8_t *>(loadPointer(T, TO_Entries));
  // The first link goes into the table's head slot, later ones into BO_Next of the block before,
  // so the list keeps stored order without a special case for its head.
  size_t LinkOffset = TO_Blocks;
  void *Previous = T;
  for (uint32_t I = 0; I < Count; ++I) {
    void *N = allocTracked(InterfaceBlockBytes, Stream);
    if (!N)
      return QZMBS_SHORT_OR_NO_MEMORY;
    store<void *>(Previous, LinkOffset, N);
    Previous = N;
    LinkOffset = BO_Next;
    BlockArray[I] = N;
    BlockCount = I + 1;
    bool Shared = readU8(Stream) != 0;
    store<uint8_t>(N, BO_Shared, Shared);
    for (size_t V = 0; V < 3; ++V)
      store<int32_t>(N, BO_Values + 4 * V, readI16(Stream));
    if (uint32_t Status = getStatus(Stream))
      return Status;
    void *Entry;
    if (Shared) {
      uint32_t Index = readU32(Stream);
      if (uint32_t Status = getStatus(Stream))
        return Status;
      if (Index >= Entries)
        return QZMBS_BAD_VALUE;
      Entry = TopLevel + size_t(Index) * InterfaceEntryBytes;
    } else {
      // The block's own entry: a list of exactly one. The scratch slots
      // take its count and array.
      uint8_t Scratch[16] = {};
      if (uint32_t Status = entries(Scratch, 0, 8, 1))
        return Status;
      // An empty list would leave Entry null for the reads below, and further entries would have
      // no block.
      if (loadU32(Scratch, 0) != 1)
        return QZMBS_BAD_VALUE;
      Entry = loadPointer(Scratch, 8);
    }
    store<void *>(N, BO_Entry, Entry);
    store<int32_t>(N, BO_FirstBinding, readI16(Stream));
    // The word is in the stream just for entries of this storage, so the entry must be known
    // first; for others nothing is read and 0 is stored.
    store<uint32_t>(N, BO_BufferWord,
                    loadU32(Entry, EO_Storage) == StorageBuffer ? readU32(Stream) : 0);
  }
  if (uint32_t Status = getStatus(Stream))
    return Status;
  // A block's own entry and its members point back at the block; deeper
  // members refer to blocks by index like any entry.
  for (uint32_t I = 0; I < Count; ++I) {
    void *N = BlockArray[I];
    // Shared entries belong to the top-level array, where resolveTopLevel turns their stored index
    // into a pointer.
    if (load<uint8_t>(N, BO_Shared))
      continue;
    void *Entry = loadPointer(N, BO_Entry);
    store<void *>(Entry, EO_Block, N);
    uint32_t Members = loadU32(Entry, EO_MemberCount);
    uint8_t *MemberArray = static_cast<uint8_t *>(loadPointer(Entry, EO_Members));
    for (uint32_t M = 0; M < Members; ++M) {
      uint8_t *Member = MemberArray + M * InterfaceEntryBytes;
      // Starts below the member: the indexes stored in the entry and its direct members give way
      // to N. Deeper ones may name a later block, hence a separate loop once all blocks exist.
      if (uint32_t Status =
              resolve(loadPointer(Member, EO_Members), loadU32(Member, EO_MemberCount), 2))
        return Status;
      store<void *>(Member, EO_Block, N);
    }
  }
  return QZMBS_OK;
}

// Turns the stored block indexes of Count entries and their members into
// pointers, once every block is read; the block count stands for none.
uint32_t RecordReader::resolve(void *Entries, uint32_t Count, unsigned Depth) {
  if (Count && Depth > MaxEntryNesting)
    return QZMBS_CORRUPT;
  for (uint32_t I = 0; I < Count; ++I) {
    uint8_t *E = at(Entries, I * InterfaceEntryBytes);
    // The slot holds a number before this step and a pointer after it, so an entry must pass
    // through once; a second pass would take the address for an index.
    uintptr_t Index = load<uintptr_t>(E, EO_Block);
    // With 3 blocks, 0 to 2 name a block, 3 gives null and 4 is refused.
    if (Index > BlockCount)
      return QZMBS_BAD_VALUE;
    store<void *>(E, EO_Block, Index == BlockCount ? nullptr : BlockArray[Index]);
    if (uint32_t Status =
            resolve(loadPointer(E, EO_Members), loadU32(E, EO_MemberCount), Depth + 1))
      return Status;
  }
  return QZMBS_OK;
}

uint32_t RecordReader::resolveTopLevel(void *T) {
  return resolve(loadPointer(T, TO_Entries), loadU32(T, TO_EntryCount), 0);
}

} // namespace

// Reads the fixed fields, log, binding words, hardware code and interface table in stored order.
// Stream must be a read stream, since its allocate and release callbacks are called directly. The
// program reaches *Out at the very end, never half-built.
uint32_t readCompiledShader(KLDPolyvexContext *Context, QZMBSStream &Stream,
                            GLSLCompiledProgram **Out) {
  *Out = nullptr;
  void *P = allocTracked(ProgramBytes, Stream);
  void *G = allocTracked(PolyvexProgramBytes, Stream);
  void *T = allocTracked(InterfaceTableBytes, Stream);
  // Returns directly, because Fail writes into G and T, which may be null here.
  if (!P || !G || !T)
    return QZMBS_SHORT_OR_NO_MEMORY;
  store<void *>(P, PO_PolyvexProgram, G);
  store<void *>(P, PO_InterfaceTable, T);

  PolyvexHwProgram *Hw = nullptr;
  void *DefaultCopy = nullptr;
  // Undoes what the tracking stack does not know of. Hw and DefaultCopy are captured by reference,
  // so one exit serves before and after they are made. Clearing the slots keeps pointers to
  // released memory out of the tracked blocks.
  auto Fail = [&](uint32_t Status) {
    if (Hw) {
      KLDCleanupPolyvexHw(Context, Hw);
      Stream.release(Hw);
    }
    if (DefaultCopy)
      Stream.release(DefaultCopy);
    store<void *>(G, GO_HwProgram, nullptr);
    store<void *>(T, TO_DefaultCopy, nullptr);
    return Status;
  };

  uint32_t Kind = readU32(Stream);
  store<uint32_t>(P, PO_Kind, Kind);
  store<uint32_t>(P, PO_Flags, readU32(Stream));
  store<uint32_t>(P, PO_Translation, readU32(Stream));
  uint32_t Slots = readU16(Stream);
  if (getStatus(Stream) || !fits(Stream, uint64_t(Slots) * 16))
    return Fail(QZMBS_SHORT_OR_NO_MEMORY);
  void *SlotArray = Slots ? allocTracked(size_t(Slots) * OutputSlotBytes, Stream) : nullptr;
  if (Slots && !SlotArray)
    return Fail(QZMBS_SHORT_OR_NO_MEMORY);
  store<uint32_t>(P, PO_OutputSlotCount, Slots);
  store<void *>(P, PO_OutputSlots, SlotArray);
  for (uint32_t I = 0; I < Slots; ++I) {
    uint8_t *Slot = at(SlotArray, I * OutputSlotBytes);
    store<uint32_t>(Slot, SO_Count, readU32(Stream));
    store<uint32_t>(Slot, SO_FirstRegister, readU32(Stream));
    store<uint16_t>(Slot, SO_WriteMask, uint16_t(readU16(Stream)));
    store<uint16_t>(Slot, SO_UsedMask, uint16_t(readU16(Stream)));
    store<uint16_t>(Slot, SO_RegisterCode, uint16_t(readU16(Stream)));
    store<uint32_t>(Slot, SO_Key, readU32(Stream));
  }
  if (uint32_t Status = getStatus(Stream))
    return Fail(Status);

  store<uint32_t>(P, PO_SampleRateOutputs, readU32(Stream));
  store<uint32_t>(P, PO_SampleRateOutputs + 4, readU32(Stream));
  // The kind selects which words come next; an offset of 0 ends the list. Each takes four bytes in
  // the stream, also where memory has one byte: a stored 5 becomes 1 there.
  for (const KindWord *W = kindWordsOf(Kind); W->offset; ++W) {
    uint32_t Word = readU32(Stream);
    if (W->isByte)
      store<uint8_t>(P, W->offset, Word != 0);
    else
      store<uint32_t>(P, W->offset, Word);
  }
  for (size_t I = 0; I < 3; ++I)
    store<uint32_t>(P, PO_ProgramWords + 4 * I, readU32(Stream));
  store<uint8_t>(P, PO_ProgramByte, uint8_t(readU8(Stream)));
  for (size_t I = 0; I < 4; ++I)
    store<float>(P, PO_ProgramValues + 4 * I, readF32(Stream));
  if (uint32_t Status = getStatus(Stream))
    return Fail(Status);

  uint32_t LogLength = readU32(Stream);
  store<uint32_t>(P, PO_InfoLogLength, LogLength);
  if (LogLength) {
    char *Log = nullptr;
    if (QZMBS_ReadString(&Stream, &Log, nullptr))
      return Fail(QZMBS_SHORT_OR_NO_MEMORY);
    store<void *>(P, PO_InfoLog, Log);
  }
  store<uint8_t>(P, PO_SeparateShaderObjects, readU8(Stream) != 0);
  for (size_t I = 0; I < 3; ++I)
    store<uint32_t>(G, GO_LeadingWords + 4 * I, readU32(Stream));
  for (size_t I = 0; I < 8; ++I)
    store<uint32_t>(G, GO_BindingWords + 4 * I, readU32(Stream));
  for (size_t I = 0; I < PolyvexTableWords; ++I)
    store<uint32_t>(G, GO_ConstantTable + 4 * I, readU8(Stream));
  for (size_t I = 0; I < PolyvexTableWords; ++I)
    store<uint32_t>(G, GO_Interpolation + 4 * I, readU8(Stream));

  uint32_t CodeLength = readU32(Stream);
  // A failed read gives length 0, which would otherwise pass for empty code.
  if (uint32_t Status = getStatus(Stream))
    return Fail(Status);
  // The back end must not be handed bytes the binary does not have.
  if (!fits(Stream, CodeLength))
    return Fail(QZMBS_CORRUPT);
  // Taken from the callback directly, not through the tracking stack, because it needs
  // KLDCleanupPolyvexHw before its release.
  Hw = static_cast<PolyvexHwProgram *>(Stream.allocate(HwProgramBytes));
  if (!Hw)
    return Fail(QZMBS_SHORT_OR_NO_MEMORY);
  // Fail may run the cleanup after a partial read, so the block must not hold leftover bytes.
  memset(Hw, 0, HwProgramBytes);
  store<void *>(G, GO_HwProgram, Hw);
  uint32_t Consumed =
      KLDPolyvexReadHWBinary(Context, Stream.buffer + Stream.position, CodeLength, Hw);
  if (Consumed > CodeLength)
    return Fail(QZMBS_CORRUPT);
  // Moves by the framed length, not by Consumed: with 100 bytes framed and 96 used, the interface
  // table is still found 100 bytes on.
  Stream.position += CodeLength;

  RecordReader Reader(Stream);
  if (uint32_t Status = Reader.entries(T, TO_EntryCount, TO_Entries, 0))
    return Fail(Status);
  if (uint32_t Status = Reader.floatArray(T, TO_DefaultCount, TO_Defaults))
    return Fail(Status);
  // The values get a second block outside the tracking stack, which Fail and releaseUntrackedParts
  // therefore have to release. Without values no copy is made.
  if (uint32_t Defaults = loadU32(T, TO_DefaultCount)) {
    DefaultCopy = Stream.allocate(size_t(Defaults) * 4);
    if (!DefaultCopy)
      return Fail(QZMBS_SHORT_OR_NO_MEMORY);
    memcpy(DefaultCopy, loadPointer(T, TO_Defaults), size_t(Defaults) * 4);
    store<void *>(T, TO_DefaultCopy, DefaultCopy);
  }
  if (uint32_t Status = Reader.floatArray(T, TO_OutputLocationCount, TO_OutputLocations))
    return Fail(Status);
  if (uint32_t Status = Reader.blocks(T))
    return Fail(Status);
  // Runs once, after blocks: it needs all block pointers and overwrites the indexes it reads.
  if (uint32_t Status = Reader.resolveTopLevel(T))
    return Fail(Status);
  *Out = static_cast<GLSLCompiledProgram *>(P);
  // The untracked parts now go with the program. A caller that rejects it must call
  // releaseUntrackedParts before freeTracked, since the pointers to them lie in tracked blocks.
  return QZMBS_OK;
}

} // namespace qzmbs
} // namespace pxc
