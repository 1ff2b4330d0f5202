//===- CompiledShaderWriter.cpp - A compiled shader into the binary -------===//
//
// The sizing pass runs the same code without a buffer; checks of arrays
// that a missing pointer would make unreadable are the real pass's, which
// reports them as status 3.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ProgramRecords.h"

#include "kld_polyvex.h"

namespace pxc {
namespace qzmbs {

namespace {

// Serialises one compiled program into the stream. writeCompiledShaderInfo writes the program's
// own fields, its output slots and the hardware code, then hands the interface table to
// RecordWriter for the entries, two float arrays and the blocks. Entries nest through their
// members, and entries and shared blocks refer to one another by position in the table instead of
// by pointer. The fields carry no tags, so the order of the writes is the format and a reader has
// to follow it exactly. A nonzero status from a nested step ends the writing and goes straight
// back to the caller.
class RecordWriter {
public:
  RecordWriter(QZMBSStream &Stream, const void *Table) : Stream(Stream), Table(Table) {}

  uint32_t entries(const void *Entries, uint32_t Count, unsigned Depth);
  uint32_t floatArray(uint32_t Count, const void *Values);
  uint32_t blocks();

private:
  // Gates the checks for missing arrays. In a sizing pass a null array contributes its count but
  // no elements, and the pass goes on.
  bool realPass() const { return Stream.buffer != nullptr; }
  uint32_t entry(const void *Entry, unsigned Depth);
  // The position of Block among the table's first block-count blocks, the
  // block count for a null block; false when it is not among them.
  bool blockIndex(const void *Block, uint32_t &Index) const;

  QZMBSStream &Stream;
  const void *Table;
};

bool RecordWriter::blockIndex(const void *Block, uint32_t &Index) const {
  uint32_t Count = loadU32(Table, TO_BlockCount);
  // Set before the search, so a null block leaves a number no real block can have: with 3 blocks,
  // 0 to 2 name a block and 3 means none.
  Index = Count;
  if (!Block)
    return true;
  const void *Next = loadPointer(Table, TO_Blocks);
  // Either the count or a null link ends the walk, so a list shorter than its count is not
  // followed past its end, and blocks beyond the count are not matched.
  for (uint32_t I = 0; I < Count && Next; ++I, Next = loadPointer(Next, BO_Next))
    if (Next == Block) {
      Index = I;
      return true;
    }
  return false;
}

// Writes the count and then each entry. entry() calls back here for its members, so the two walk
// the member tree depth first.
uint32_t RecordWriter::entries(const void *Entries, uint32_t Count, unsigned Depth) {
  if (realPass() && Count && !Entries)
    return QZMBS_BAD_VALUE;
  // Bounds the recursion. The table's own entries are at depth 0, their members at 1. An empty
  // list passes at any depth, so an entry without members is still accepted at the deepest level.
  if (Count && Depth > MaxEntryNesting)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Count);
  for (uint32_t I = 0; I < Count && Entries; ++I)
    if (uint32_t Status =
            entry(static_cast<const uint8_t *>(Entries) + I * InterfaceEntryBytes, Depth))
      return Status;
  return getStatus(Stream);
}

uint32_t RecordWriter::entry(const void *E, unsigned Depth) {
  writeString(Stream, static_cast<const char *>(loadPointer(E, EO_Name)));
  writeString(Stream, static_cast<const char *>(loadPointer(E, EO_TypeName)));
  writeU8Range(Stream, load<uint8_t>(E, EO_Flags));
  writeU16Range(Stream, loadU32(E, EO_BuiltIn));
  writeU8Range(Stream, loadU32(E, EO_TypeSpecifier));
  writeU8Range(Stream, loadU32(E, EO_Storage));
  writeU8Range(Stream, loadU32(E, EO_Precision));
  writeU16Range(Stream, loadU32(E, EO_SymbolWord));
  writeU16Range(Stream, loadU32(E, EO_QualifierFlags));

  uint32_t Items = loadU32(E, EO_LayoutCount);
  const void *ItemArray = loadPointer(E, EO_LayoutItems);
  if (realPass() && Items && !ItemArray)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Items);
  for (uint32_t I = 0; I < Items && ItemArray; ++I) {
    const uint8_t *Item = static_cast<const uint8_t *>(ItemArray) + I * LayoutItemBytes;
    writeI16(Stream, load<int32_t>(Item, LO_Identifier));
    writeU32(Stream, loadU32(Item, LO_Value));
    writeU8Range(Stream, load<uint8_t>(Item, LO_Set));
  }

  writeU32(Stream, loadU32(E, EO_OutermostSize));
  writeU32(Stream, loadU32(E, EO_ElementCount));
  uint32_t Dimensions = loadU32(E, EO_DimensionCount);
  const void *DimensionArray = loadPointer(E, EO_Dimensions);
  if (realPass() && Dimensions && !DimensionArray)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Dimensions);
  for (uint32_t I = 0; I < Dimensions && DimensionArray; ++I)
    writeU32(Stream, loadU32(DimensionArray, I * 4));
  for (size_t W = 0; W < 4; ++W)
    writeU32(Stream, loadU32(E, EO_FourWords + 4 * W));

  uint32_t Index;
  // A block outside the table cannot be expressed as an index, so this stops the sizing pass as
  // well as the real one.
  if (!blockIndex(loadPointer(E, EO_Block), Index))
    return QZMBS_BAD_VALUE;
  writeU32(Stream, Index);
  writeU8Range(Stream, loadU32(E, EO_RegisterClass));
  writeU32(Stream, loadU32(E, EO_FirstRegister));
  writeU32(Stream, loadU32(E, EO_RegisterStride));
  writeU16Range(Stream, loadU32(E, EO_ComponentMask));

  uint32_t Members = loadU32(E, EO_MemberCount);
  // Only structures and arrays of arrays have members.
  if (realPass() && Members && loadU32(E, EO_TypeSpecifier) != TypeSpecifierStruct &&
      Dimensions < 2)
    return QZMBS_BAD_VALUE;
  // The member list sits in the middle of its parent's record. A reader has to finish it, with all
  // nested lists, before the parent's remaining words.
  if (uint32_t Status = entries(loadPointer(E, EO_Members), Members, Depth + 1))
    return Status;

  uint32_t Words = loadU32(E, EO_WordCount);
  const void *WordArray = loadPointer(E, EO_Words);
  if (realPass() && Words && !WordArray)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Words);
  for (uint32_t I = 0; I < Words && WordArray; ++I)
    writeU32(Stream, loadU32(WordArray, I * 4));
  writeU32(Stream, loadU32(E, EO_HwRegister));
  writeU32(Stream, loadU32(E, EO_SymbolA));
  writeU32(Stream, loadU32(E, EO_SymbolB));
  uint32_t SymbolC = loadU32(E, EO_SymbolC);
  writeU32(Stream, SymbolC);
  // The text is present only for values other than 0, 1 and 5, so a reader must look at the word
  // just written to know whether a string follows.
  if (SymbolC != 0 && SymbolC != 1 && SymbolC != 5)
    writeString(Stream, static_cast<const char *>(loadPointer(E, EO_SymbolText)));
  return getStatus(Stream);
}

// Writes the values as raw 32-bit words without converting them, which keeps every bit pattern. It
// serves both the defaults and the output locations.
uint32_t RecordWriter::floatArray(uint32_t Count, const void *Values) {
  if (realPass() && Count && !Values)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Count);
  for (uint32_t I = 0; I < Count && Values; ++I)
    writeU32(Stream, loadU32(Values, I * 4));
  return getStatus(Stream);
}

// Writes the blocks in link order, the same order in which blockIndex numbers them, so an index
// stored in an entry selects the block at that position here.
uint32_t RecordWriter::blocks() {
  uint32_t Count = loadU32(Table, TO_BlockCount);
  const void *Block = loadPointer(Table, TO_Blocks);
  if (realPass() && Count && !Block)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Count);
  uint32_t Entries = loadU32(Table, TO_EntryCount);
  const uint8_t *TopLevel = static_cast<const uint8_t *>(loadPointer(Table, TO_Entries));
  for (uint32_t I = 0; I < Count; ++I, Block = loadPointer(Block, BO_Next)) {
    // A list that ends before its count is an error in the real pass. The sizing pass stops with
    // the bytes counted so far.
    if (!Block)
      return realPass() ? uint32_t(QZMBS_BAD_VALUE) : getStatus(Stream);
    bool Shared = load<uint8_t>(Block, BO_Shared) != 0;
    writeU8Range(Stream, Shared ? 1 : 0);
    for (size_t V = 0; V < 3; ++V)
      writeI16(Stream, load<int32_t>(Block, BO_Values + 4 * V));
    const void *Entry = loadPointer(Block, BO_Entry);
    if (!Entry)
      return realPass() ? uint32_t(QZMBS_BAD_VALUE) : getStatus(Stream);
    // A shared block's entry is one of the table's own entries, so its position is enough. Any
    // other block carries its entry inline, as a list of one at depth 1.
    if (Shared) {
      uint32_t Index = 0;
      // Compares addresses, not contents: the block must point exactly at the start of an array
      // element. A pointer two entries into the array gives index 2, and a copy of an entry
      // elsewhere is not found.
      while (Index < Entries && TopLevel && TopLevel + Index * InterfaceEntryBytes != Entry)
        ++Index;
      if (Index >= Entries || !TopLevel)
        return QZMBS_BAD_VALUE;
      writeU32(Stream, Index);
    } else if (uint32_t Status = entries(Entry, 1, 1)) {
      return Status;
    }
    writeI16(Stream, load<int32_t>(Block, BO_FirstBinding));
    // The extra word exists only for storage buffers. A reader therefore needs the entry's storage
    // first, and for a shared block has to look it up through the index.
    if (loadU32(Entry, EO_Storage) == StorageBuffer)
      writeU32(Stream, loadU32(Block, BO_BufferWord));
  }
  return getStatus(Stream);
}

} // namespace

uint32_t writeCompiledShaderInfo(const GLSLCompiledProgram *ProgramIn, QZMBSStream &Stream) {
  const void *P = ProgramIn;
  if (!P)
    return QZMBS_BAD_VALUE;
  const void *G = loadPointer(P, PO_PolyvexProgram);
  const void *T = loadPointer(P, PO_InterfaceTable);
  // The first supplies the hardware code and its tables, the second the interface records, so
  // neither can be left out.
  if (!G || !T)
    return QZMBS_BAD_VALUE;
  bool RealPass = Stream.buffer != nullptr;

  uint32_t Kind = loadU32(P, PO_Kind);
  writeU32(Stream, Kind);
  writeU32(Stream, loadU32(P, PO_Flags));
  writeU32(Stream, loadU32(P, PO_Translation));
  uint32_t Slots = loadU32(P, PO_OutputSlotCount);
  const void *SlotArray = loadPointer(P, PO_OutputSlots);
  if (RealPass && Slots && !SlotArray)
    return QZMBS_BAD_VALUE;
  writeU16Checked(Stream, Slots);
  for (uint32_t I = 0; I < Slots && SlotArray; ++I) {
    const uint8_t *Slot = static_cast<const uint8_t *>(SlotArray) + I * OutputSlotBytes;
    writeU32(Stream, loadU32(Slot, SO_Count));
    writeU32(Stream, loadU32(Slot, SO_FirstRegister));
    writeU16Range(Stream, load<uint16_t>(Slot, SO_WriteMask));
    writeU16Range(Stream, load<uint16_t>(Slot, SO_UsedMask));
    writeU16Range(Stream, load<uint16_t>(Slot, SO_RegisterCode));
    writeU32(Stream, loadU32(Slot, SO_Key));
  }
  if (uint32_t Status = getStatus(Stream))
    return Status;

  writeU32(Stream, loadU32(P, PO_SampleRateOutputs));
  writeU32(Stream, loadU32(P, PO_SampleRateOutputs + 4));
  // The kind picks a list of fields that ends at offset 0, so a field at offset 0 could not be
  // listed. Byte fields become a full word holding 0 or 1: a byte of 7 is stored as 1.
  for (const KindWord *W = kindWordsOf(Kind); W->offset; ++W)
    writeU32(Stream, W->isByte ? load<uint8_t>(P, W->offset) != 0 : loadU32(P, W->offset));
  for (size_t I = 0; I < 3; ++I)
    writeU32(Stream, loadU32(P, PO_ProgramWords + 4 * I));
  writeU8Range(Stream, load<uint8_t>(P, PO_ProgramByte));
  for (size_t I = 0; I < 4; ++I)
    writeF32(Stream, load<float>(P, PO_ProgramValues + 4 * I));
  if (uint32_t Status = getStatus(Stream))
    return Status;

  uint32_t LogLength = loadU32(P, PO_InfoLogLength);
  writeU32(Stream, LogLength);
  // The length doubles as a presence flag. After a zero no string is written, not even an empty
  // one.
  if (LogLength)
    writeString(Stream, static_cast<const char *>(loadPointer(P, PO_InfoLog)));
  writeU8(Stream, load<uint8_t>(P, PO_SeparateShaderObjects));
  for (size_t I = 0; I < 3; ++I)
    writeU32(Stream, loadU32(G, GO_LeadingWords + 4 * I));
  for (size_t I = 0; I < 8; ++I)
    writeU32(Stream, loadU32(G, GO_BindingWords + 4 * I));
  // Each table entry is a 32-bit word in memory but takes a single byte in the binary.
  for (size_t I = 0; I < PolyvexTableWords; ++I)
    writeU8(Stream, loadU32(G, GO_ConstantTable + 4 * I));
  for (size_t I = 0; I < PolyvexTableWords; ++I)
    writeU8(Stream, loadU32(G, GO_Interpolation + 4 * I));

  const auto *Hw = static_cast<const PolyvexHwProgram *>(loadPointer(G, GO_HwProgram));
  // A null destination asks for the size alone. The real pass repeats the call with a pointer into
  // the buffer.
  uint32_t CodeSize = KLDPolyvexWriteHWBinary(Hw, nullptr);
  writeU32(Stream, CodeSize);
  if (RealPass) {
    // The room is checked first because the library call gets no capacity and could not stop at
    // the buffer's end. The flag is set by hand, since the code does not pass through the stream's
    // own writers.
    if (!fits(Stream, CodeSize)) {
      Stream.overflow = 1;
      return QZMBS_SHORT_OR_NO_MEMORY;
    }
    KLDPolyvexWriteHWBinary(Hw, Stream.buffer + Stream.position);
    // The library wrote directly into the buffer, so the position still has to be moved past the
    // code.
    skip(Stream, CodeSize);
  } else {
    writeBytes(Stream, nullptr, CodeSize); // the sizing pass only counts
  }

  // The blocks come last, so the block indices inside the entries point forward to records a
  // reader has not reached yet.
  RecordWriter Writer(Stream, T);
  if (uint32_t Status = Writer.entries(loadPointer(T, TO_Entries), loadU32(T, TO_EntryCount), 0))
    return Status;
  if (uint32_t Status = Writer.floatArray(loadU32(T, TO_DefaultCount), loadPointer(T, TO_Defaults)))
    return Status;
  if (uint32_t Status =
          Writer.floatArray(loadU32(T, TO_OutputLocationCount), loadPointer(T, TO_OutputLocations)))
    return Status;
  if (uint32_t Status = Writer.blocks())
    return Status;
  return getStatus(Stream);
}

} // namespace qzmbs
} // namespace pxc
