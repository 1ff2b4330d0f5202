//===- BinaryUpdate.cpp - Adding variants and linked programs -------------===//
//
// An update copies the old binary piecewise into the new buffer and inserts
// blocks where they belong. It keeps no table of what moved: each insertion
// point is written in order, so the difference between the output position
// and the old position is the number of bytes inserted so far, and every
// offset or length behind an insertion is patched with it.
//
// The old binary comes from a cache: every length and offset in it is
// checked against its size before the update uses it.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ContainerFormat.h"
#include "shaderbinary/ProgramRecords.h"

#include <cstring>

using namespace pxc::qzmbs;

namespace {

struct UpdateRequest {
  const QZMBSWriterCallbacks *writer;
  const QZMBSReaderCallbacks *reader;
  uint32_t count;
  const uint32_t *kinds;
  const uint64_t *identifiers;
  void *const *driverData;
  const GLSLCompiledProgram *const *programs;
  const uint64_t *variantKeys;
  const void *programData;
  uint8_t *written;
  uint8_t *added;

  const GLSLCompiledProgram *program(uint32_t I) const { return programs ? programs[I] : nullptr; }
  // A key of 0 asks for the plain variant: programSection() adds a block without a key for it, and
  // shaderEntries() does not look for it among the stored keys.
  uint64_t key(uint32_t I) const { return variantKeys ? variantKeys[I] : 0; }
  void *driver(uint32_t I) const { return driverData ? driverData[I] : nullptr; }
};

// One update, run by a single call of linkedPrograms() or programSection(). Both first read ahead
// in In to learn the old layout, then set it back to 0 and walk it again while writing Out, so the
// two positions advance together except where something is inserted. With a null Out.buffer the
// same code runs as a sizing pass in which only Out.position moves.
class Updater {
public:
  Updater(const UpdateRequest &Request, QZMBSStream &In, QZMBSStream &Out)
      : R(Request), In(In), Out(Out) {}

  uint32_t linkedPrograms();
  uint32_t programSection();

private:
  // Copies the old bytes from the input position up to End.
  uint32_t copyTo(uint64_t End) {
    // End often comes from lengths stored in the old binary. One that lies before the position
    // means that these lengths disagree, and the unsigned difference below would wrap.
    if (End < In.position || End > In.capacity)
      return QZMBS_CORRUPT;
    writeBytes(Out, In.buffer + In.position, uint32_t(End - In.position));
    In.position = uint32_t(End);
    return getStatus(Out);
  }
  // Meaningful only where both streams stand at the same point of the content, as after copyTo();
  // a read moves In alone. With Out at 540 and In at 500, 40 bytes have been inserted.
  int64_t inserted() const { return int64_t(Out.position) - int64_t(In.position); }
  // The end of the length-prefixed block at the input position, or 0.
  uint64_t framedEnd() {
    // A result of 0 cannot be a real end, as even an empty block ends 4 bytes behind its start. In
    // is left just behind the length, on the block's content. A length that does not fit raises no
    // overflow flag, so callers have to test for 0.
    uint32_t Length = readU32(In);
    if (In.overflow || !fits(In, Length))
      return 0;
    return uint64_t(In.position) + Length;
  }
  uint32_t keyMatches(uint32_t Kind, uint64_t Key, bool &Matches);
  uint32_t addBlock(uint32_t I, bool Keyed);
  uint32_t writeLinkedEntry();
  uint32_t shaderEntries(bool ProgramSection, bool &Changed);
  uint32_t generalInfo();
  uint32_t patchOld(uint32_t HeaderOffset, uint32_t OldEnd, int64_t Delta);

  const UpdateRequest &R;
  QZMBSStream &In;
  QZMBSStream &Out;
  // Mode 1: shaders that get their plain block (and their intermediate).
  bool NeedsPlain[MaxShaders] = {};
};

// Reads one stored key at the input position and asks the driver whether
// it is Key; the handle is released again.
uint32_t Updater::keyMatches(uint32_t Kind, uint64_t Key, bool &Matches) {
  void *Handle = nullptr;
  // Checked before the reader runs, so that no handle is made that could not be compared or
  // released.
  if (!R.reader->variantKeyReader || !R.reader->variantKeyRelease || !R.writer->variantKeyMatcher)
    return QZMBS_BAD_VALUE;
  if (uint32_t Status = R.reader->variantKeyReader(R.reader, &In, Kind, &Handle))
    return Status;
  Matches = R.writer->variantKeyMatcher(R.writer, Kind, Key, Handle) != 0;
  R.reader->variantKeyRelease(R.reader, Kind, Handle);
  // The reader callback works on In itself, so an overflow it raised there is reported even if it
  // returned 0. In stays where the callback left it: the next key of a key set is read from there,
  // and the callers seek to the end of the block afterwards.
  return getStatus(In);
}

// Appends one block: its length, the variant key if Keyed, then the compiled shader. The length is
// known only once the content is out, so a placeholder is patched at the end. It leaves out its
// own 4 bytes, as framedEnd() expects: a block that starts at 100 and ends at 160 stores 56.
uint32_t Updater::addBlock(uint32_t I, bool Keyed) {
  uint32_t LengthAt = Out.position;
  writeU32(Out, BinaryPlaceholder);
  if (Keyed) {
    if (!R.writer->variantKeyWriter)
      return QZMBS_BAD_VALUE;
    if (uint32_t Status = R.writer->variantKeyWriter(R.kinds[I], R.key(I), &Out))
      return Status;
  }
  if (uint32_t Status = writeCompiledShaderInfo(R.program(I), Out))
    return Status;
  if (Out.buffer && !Out.overflow)
    patchU32(Out, LengthAt, Out.position - LengthAt - 4);
  // Raised in a sizing pass too, where the block is only measured.
  if (R.written)
    R.written[I] = 1;
  return getStatus(Out);
}

// The per-shader entries at the input position, rewritten with the blocks
// the request adds. In the program section a plain first block is skipped
// in key searches and a missing one is added.
uint32_t Updater::shaderEntries(bool ProgramSection, bool &Changed) {
  Changed = false;
  for (uint32_t I = 0; I < R.count; ++I) {
    uint32_t Tag = readU16(In);
    if (In.overflow)
      return QZMBS_SHORT_OR_NO_MEMORY;
    uint32_t Blocks = Tag & BlockCountMask;
    bool Plain = ProgramSection && (Tag & PlainBlockFlag) && Blocks;
    uint32_t BlocksStart = In.position;
    // Where each old block ends, and whether one has the key already.
    bool Found = false;
    for (uint32_t B = 0; B < Blocks; ++B) {
      uint64_t End = framedEnd();
      if (!End)
        return QZMBS_SHORT_OR_NO_MEMORY;
      // Found ends the comparisons, because keyMatches() overwrites it and a later block with
      // another key would undo the match. A plain block has no key in front, so reading one there
      // would take compiled code for a key.
      if (R.program(I) && R.key(I) && !(Plain && B == 0) && !Found)
        if (uint32_t Status = keyMatches(R.kinds[I], R.key(I), Found))
          return Status;
      seek(In, End);
    }
    uint32_t BlocksEnd = In.position;
    bool AddKeyed = R.program(I) && R.key(I) && !Found;
    // In a linked program's entry ProgramSection is false, so a shader whose key is 0 gets no new
    // block there.
    bool AddPlain = ProgramSection && R.program(I) && !R.key(I) && NeedsPlain[I];
    if ((AddKeyed || AddPlain) && Blocks == BlockCountMask)
      return QZMBS_BAD_VALUE; // no room in the tag
    // The walk above only measured. Going back lets the tag, which stands before the blocks, be
    // written with the final count before they are copied.
    In.position = BlocksStart;
    if (!AddKeyed && !AddPlain) {
      writeU16(Out, Tag);
      if (uint32_t Status = copyTo(BlocksEnd))
        return Status;
      continue;
    }
    // AddKeyed needs a nonzero key and AddPlain a zero one, so exactly one block is added and the
    // count rises by one. Two keyed blocks joined by a plain one give a count of 3 with the flag
    // set; joined by a keyed one, a count of 3 with the flag as it was.
    Changed = true;
    // A plain block goes first: the tag's top bit announces it there.
    writeU16(Out, (Blocks + 1) | (AddPlain || (Tag & PlainBlockFlag) ? PlainBlockFlag : 0));
    if (AddPlain)
      if (uint32_t Status = addBlock(I, false))
        return Status;
    if (uint32_t Status = copyTo(BlocksEnd))
      return Status;
    if (AddKeyed)
      if (uint32_t Status = addBlock(I, true))
        return Status;
  }
  return getStatus(Out);
}

// Rewrites an offset stored in the header that points behind OldEnd.
uint32_t Updater::patchOld(uint32_t HeaderOffset, uint32_t OldEnd, int64_t Delta) {
  // Reading through a copy of the stream leaves the position of In, which the copying still needs,
  // untouched.
  QZMBSStream Old = In;
  seek(Old, HeaderOffset);
  uint32_t Value = readU32(Old);
  if (Old.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // 0 marks an absent part and stays 0. With OldEnd at 400 and a Delta of 36, an old offset of 500
  // becomes 536, while one below 400 is left as it is.
  if (Value && Value >= OldEnd)
    patchU32(Out, HeaderOffset, uint32_t(int64_t(Value) + Delta));
  return getStatus(Out);
}

// Mode 1, general information: a shader that gets its plain block gets its
// intermediate in its own entry.
uint32_t Updater::generalInfo() {
  // The header and the shader count behind it go over unchanged. programSection() has already
  // compared that count with the request, so the loop meets one entry per shader.
  if (uint32_t Status = copyTo(BinaryHeaderSize + 1))
    return Status;
  for (uint32_t I = 0; I < R.count; ++I) {
    uint32_t EntryStart = In.position;
    uint32_t StoredKind = readU8(In);
    // A block is bound as the kind of the entry it is stored under.
    const GLSLCompiledProgram *Given = R.program(I);
    if (!In.overflow && Given && Given->shaderKind != StoredKind)
      return QZMBS_BAD_VALUE;
    // These fields are passed over only to find the length of the intermediate; In then returns to
    // EntryStart so that they can be copied.
    skip(In, 8);
    if (R.reader->driverDataReader) {
      if (uint32_t Status = R.reader->driverDataReader(R.reader, &In, nullptr))
        return Status;
    } else {
      // Without a driver callback the driver data is a single byte, the form writeLinkedEntry()
      // uses as well.
      skip(In, 1);
    }
    uint32_t LengthAt = In.position;
    uint32_t Length = readU32(In);
    if (In.overflow || !fits(In, Length))
      return QZMBS_SHORT_OR_NO_MEMORY;
    uint32_t EntryEnd = In.position + Length;
    In.position = EntryStart;
    // An intermediate that is already stored is kept, even if the shader now gets its plain block.
    if (!NeedsPlain[I] || Length) {
      if (uint32_t Status = copyTo(EntryEnd))
        return Status;
      continue;
    }
    if (uint32_t Status = copyTo(LengthAt))
      return Status;
    // Steps over the old length, which is 0 here. A new one takes its place, so the output grows
    // by the intermediate's content alone.
    In.position += 4;
    const GLSLCompiledProgram *Program = R.program(I);
    const void *Intermediate = loadPointer(Program, PO_Intermediate);
    if (!Intermediate)
      return QZMBS_BAD_VALUE;
    uint32_t OutLengthAt = Out.position;
    writeU32(Out, BinaryPlaceholder);
    if (uint32_t Status = GLSLWriteIntermediate(
            &Out, static_cast<const GLSLIntermediate *>(Intermediate), Program))
      return Status;
    if (Out.buffer && !Out.overflow)
      patchU32(Out, OutLengthAt, Out.position - OutLengthAt - 4);
  }
  return getStatus(Out);
}

// Mode 1: adds plain and keyed blocks to the program section. Intermediates inserted by
// generalInfo() move the section itself, and together with the new blocks they move what follows
// it. The header is therefore patched in two steps, the section's own offset before its entries
// are written and the offsets behind it afterwards.
uint32_t Updater::programSection() {
  seek(In, HO_ProgramSection);
  uint32_t Section = readU32(In);
  seek(In, BinaryHeaderSize);
  uint32_t Count = readU8(In);
  if (In.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Shaders of the request and of the binary are paired by position alone, so their counts have to
  // agree.
  if (Count != R.count || Section < BinaryHeaderSize + 1 || Section > In.capacity)
    return QZMBS_BAD_VALUE;

  // Which shaders have no plain block yet: a first pass over the section.
  seek(In, Section);
  for (uint32_t I = 0; I < R.count; ++I) {
    uint32_t Tag = readU16(In);
    if (In.overflow)
      return QZMBS_SHORT_OR_NO_MEMORY;
    // The general information is written before the section but depends on the tags in it, which
    // is why this pass runs ahead of all copying.
    NeedsPlain[I] = R.program(I) && !R.key(I) && !(Tag & PlainBlockFlag);
    for (uint32_t B = 0; B < (Tag & BlockCountMask); ++B) {
      uint64_t End = framedEnd();
      if (!End)
        return QZMBS_SHORT_OR_NO_MEMORY;
      seek(In, End);
    }
  }
  // The end in the old binary, against which patchOld() tells the offsets that lie behind the
  // section.
  uint32_t SectionEnd = In.position;

  In.position = 0;
  if (uint32_t Status = generalInfo())
    return Status;
  if (uint32_t Status = copyTo(Section))
    return Status;
  // The header is already in the output, and all that was inserted so far lies before the section,
  // so the section now starts at the current output position.
  patchU32(Out, HO_ProgramSection, Out.position);
  bool Changed;
  if (uint32_t Status = shaderEntries(true, Changed))
    return Status;
  // Includes the intermediates as well as the blocks, since both were inserted ahead of whatever
  // follows the section.
  int64_t Delta = inserted();
  // The program data and the linked programs follow the section.
  if (uint32_t Status = patchOld(HO_ProgramData, SectionEnd, Delta))
    return Status;
  if (uint32_t Status = patchOld(HO_LinkedPrograms, SectionEnd, Delta))
    return Status;
  return copyTo(In.capacity);
}

// Appends a whole linked program at the output position: the entry's length, the information that
// identifies the program, the shaders' blocks and one key set. linkedPrograms() walks the same
// layout in its search, so the two have to change together.
uint32_t Updater::writeLinkedEntry() {
  uint32_t EntryAt = Out.position;
  writeU32(Out, BinaryPlaceholder);
  uint32_t InfoAt = Out.position;
  writeU32(Out, BinaryPlaceholder);
  writeU8Range(Out, R.count);
  for (uint32_t I = 0; I < R.count; ++I) {
    writeU8Range(Out, R.kinds[I]);
    // The high half goes first, the order in which linkedPrograms() puts the identifier together
    // again.
    writeU32(Out, uint32_t(R.identifiers[I] >> 32));
    writeU32(Out, uint32_t(R.identifiers[I]));
    if (R.writer->driverDataWriter) {
      if (uint32_t Status = R.writer->driverDataWriter(R.driver(I), &Out))
        return Status;
    } else {
      writeU8(Out, 0);
    }
  }
  if (R.count && R.writer->programDataWriter)
    if (uint32_t Status = R.writer->programDataWriter(R.programData, &Out))
      return Status;
  bool Real = Out.buffer && !Out.overflow;
  if (Real)
    patchU32(Out, InfoAt, Out.position - InfoAt - 4);
  uint32_t ShadersAt = Out.position;
  writeU32(Out, BinaryPlaceholder);
  for (uint32_t I = 0; I < R.count; ++I) {
    // A bare block count without the plain flag: every block written here carries its key, even a
    // key of 0.
    writeU16(Out, R.program(I) ? 1 : 0);
    if (R.program(I))
      if (uint32_t Status = addBlock(I, true))
        return Status;
  }
  // Asked again for each part, as the writes since the last test may have run out of room.
  Real = Out.buffer && !Out.overflow;
  if (Real)
    patchU32(Out, ShadersAt, Out.position - ShadersAt - 4);
  writeU16(Out, 1);
  uint32_t KeySetAt = Out.position;
  writeU32(Out, BinaryPlaceholder);
  // A key set holds one key per shader, including shaders without a program, because the search
  // for a set compares all of them.
  for (uint32_t I = 0; I < R.count; ++I)
    if (R.writer->variantKeyWriter)
      if (uint32_t Status = R.writer->variantKeyWriter(R.kinds[I], R.key(I), &Out))
        return Status;
  Real = Out.buffer && !Out.overflow;
  if (Real) {
    patchU32(Out, KeySetAt, Out.position - KeySetAt - 4);
    patchU32(Out, EntryAt, Out.position - EntryAt - 4);
  }
  if (R.added)
    *R.added = 1;
  return getStatus(Out);
}

// Mode 0: looks for a stored program with the same shaders and program data. If there is none, a
// new entry is appended; otherwise only the blocks and the key set it lacks are inserted into the
// entry found.
uint32_t Updater::linkedPrograms() {
  seek(In, HO_LinkedPrograms);
  uint32_t ListAt = readU32(In);
  uint32_t Count = 0;
  if (In.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  if (ListAt) {
    if (ListAt < BinaryHeaderSize)
      return QZMBS_CORRUPT;
    seek(In, ListAt);
    Count = readU32(In);
    if (In.overflow)
      return QZMBS_SHORT_OR_NO_MEMORY;
  }
  // Look for an entry of the same shaders and program data.
  uint64_t MatchAt = 0;
  for (uint32_t E = 0; E < Count && !MatchAt; ++E) {
    uint32_t EntryAt = In.position;
    uint64_t EntryEnd = framedEnd();
    if (!EntryEnd)
      return QZMBS_SHORT_OR_NO_MEMORY;
    uint64_t InfoEnd = framedEnd();
    bool Same = InfoEnd && readU8(In) == R.count;
    for (uint32_t I = 0; I < R.count && Same && !In.overflow; ++I) {
      Same = readU8(In) == (R.kinds[I] & 0xFF);
      uint64_t High = readU32(In);
      Same = Same && (High << 32 | readU32(In)) == R.identifiers[I];
      if (R.reader->driverDataReader) {
        if (uint32_t Status = R.reader->driverDataReader(R.reader, &In, nullptr))
          return Status;
      } else {
        skip(In, 1);
      }
    }
    // Having read past the information block, even if still inside the binary, means that its
    // length and its content disagree.
    if (In.overflow || (InfoEnd && In.position > InfoEnd))
      return QZMBS_SHORT_OR_NO_MEMORY;
    // The test returns 0 for equal data. It runs only once all shaders agree, with In standing
    // right behind the last of them.
    if (Same && R.count && R.reader->programDataTest)
      Same = R.reader->programDataTest(&In, R.programData) == 0;
    if (Same)
      MatchAt = EntryAt;
    // Entries are reached by their stored lengths, so it does not matter how far the comparison
    // got.
    seek(In, EntryEnd);
  }

  if (!MatchAt) {
    // The new entry goes behind everything old, so no old offset changes. Entries are found one
    // directly after another, so the list has to be the last part of the binary.
    In.position = 0;
    if (uint32_t Status = copyTo(In.capacity))
      return Status;
    if (ListAt) {
      patchU32(Out, ListAt, Count + 1);
    } else {
      // The first linked program starts the list at the old end: with an old size of 900 the
      // header gets 900, the count 1 stands there and the entry follows at 904.
      patchU32(Out, HO_LinkedPrograms, In.capacity);
      writeU32(Out, 1);
    }
    if (uint32_t Status = writeLinkedEntry())
      return Status;
    return getStatus(Out);
  }

  // The matched entry: its shaders' blocks, then its key sets.
  In.position = uint32_t(MatchAt);
  uint64_t EntryEnd = framedEnd();
  uint64_t InfoEnd = framedEnd();
  if (!EntryEnd || !InfoEnd)
    return QZMBS_SHORT_OR_NO_MEMORY;
  seek(In, InfoEnd);
  uint32_t ShadersLengthAt = In.position;
  uint64_t ShadersEnd = framedEnd();
  if (!ShadersEnd || ShadersEnd > EntryEnd)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Both old lengths are kept as offsets into the part that is copied unchanged, so they can be
  // patched in the output once the growth is known.
  uint32_t EntryLengthAt = uint32_t(MatchAt);
  uint32_t OldShadersLength = uint32_t(ShadersEnd - ShadersLengthAt - 4);
  uint32_t OldEntryLength = uint32_t(EntryEnd - EntryLengthAt - 4);
  uint32_t ShadersStart = In.position;
  In.position = 0;
  if (uint32_t Status = copyTo(ShadersStart))
    return Status;
  int64_t Before = inserted();
  bool Changed;
  if (uint32_t Status = shaderEntries(false, Changed))
    return Status;
  // The blocks have to fill their part exactly, or the number of key sets would be read from the
  // wrong place.
  if (In.position != ShadersEnd)
    return QZMBS_CORRUPT;
  int64_t ShadersGrowth = inserted() - Before;

  uint32_t KeySets = readU16(In);
  if (In.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  bool Found = false;
  uint32_t KeySetsStart = In.position;
  for (uint32_t S = 0; S < KeySets && !Found; ++S) {
    uint64_t End = framedEnd();
    if (!End)
      return QZMBS_SHORT_OR_NO_MEMORY;
    bool Same = true;
    // Same is also the loop condition, so the first key that differs ends the comparison. A set
    // matches only if the keys of all shaders agree, in the order of the request.
    for (uint32_t I = 0; I < R.count && Same; ++I)
      if (uint32_t Status = keyMatches(R.kinds[I], R.key(I), Same))
        return Status;
    Found = Same;
    seek(In, End);
  }
  // The number of sets is stored in 16 bits: one more than 65535 would be written as 0.
  if (KeySets >= 0xFFFF && !Found)
    return QZMBS_BAD_VALUE;
  writeU16(Out, Found ? KeySets : KeySets + 1);
  In.position = KeySetsStart;
  if (uint32_t Status = copyTo(EntryEnd))
    return Status;
  // The new set goes behind the last old one, still inside the entry. A known set can still come
  // with new shader blocks, as the two are looked up separately.
  if (!Found) {
    uint32_t KeySetAt = Out.position;
    writeU32(Out, BinaryPlaceholder);
    for (uint32_t I = 0; I < R.count; ++I)
      if (R.writer->variantKeyWriter)
        if (uint32_t Status = R.writer->variantKeyWriter(R.kinds[I], R.key(I), &Out))
          return Status;
    if (Out.buffer && !Out.overflow)
      patchU32(Out, KeySetAt, Out.position - KeySetAt - 4);
  }
  // Counts all that was inserted into the entry. A new shader block of 80 bytes and a key set of
  // 12, their length fields included, make the shaders' length grow by 80 and the entry's by 92.
  int64_t EntryGrowth = inserted();
  if (Out.buffer && !Out.overflow) {
    // Nothing before the entry moved: its old offsets are the new ones.
    patchU32(Out, ShadersLengthAt, uint32_t(OldShadersLength + ShadersGrowth));
    patchU32(Out, EntryLengthAt, uint32_t(OldEntryLength + EntryGrowth));
  }
  return copyTo(In.capacity);
}

} // namespace

// Mode 0 updates the linked programs, mode 1 the program section. A call with a null Buffer takes
// the same path to measure the result and needs OutSize to return it; a second call with a buffer
// of that size writes it. The old data and the new buffer must not overlap, since the buffer is
// cleared before the copying starts.
extern "C" uint32_t QZMBS_UpdateBinary(const QZMBSWriterCallbacks *WriterCallbacks,
                                       const QZMBSReaderCallbacks *ReaderCallbacks,
                                       uint32_t OldSize, const void *OldData, uint8_t Mode,
                                       uint32_t Count, const uint32_t *Kinds,
                                       const uint64_t *Identifiers, void *const *DriverData,
                                       const GLSLCompiledProgram *const *Programs,
                                       const uint64_t *VariantKeys, const void *ProgramData,
                                       uint32_t BufferSize, uint32_t *OutSize, void *Buffer,
                                       uint8_t *WrittenFlags, uint8_t *AddedFlag) {
  if (!WriterCallbacks || !ReaderCallbacks || !OldData || Mode > 1 ||
      (Count && (!Kinds || !Identifiers)) || (!Buffer && !OutSize))
    return QZMBS_BAD_VALUE;
  if (Count > MaxShaders)
    return QZMBS_BAD_VALUE;
  // As in a new binary, a program goes only under its own kind.
  for (uint32_t I = 0; Programs && I < Count; ++I)
    if (Programs[I] && Programs[I]->shaderKind != Kinds[I])
      return QZMBS_BAD_VALUE;
  if (OldSize < BinaryHeaderSize)
    return QZMBS_CORRUPT;
  if (AddedFlag)
    *AddedFlag = 0;
  if (WrittenFlags && Count)
    std::memset(WrittenFlags, 0, Count);
  UpdateRequest Request = {WriterCallbacks, ReaderCallbacks, Count,    Kinds,
                           Identifiers,     DriverData,      Programs, VariantKeys,
                           ProgramData,     WrittenFlags,    AddedFlag};
  QZMBSStream In;
  // Without a raw allocator this call cannot fail, so its result is not looked at; allocTracked()
  // makes the tracking array when the first block needs it.
  makeReadStream(In, OldData, OldSize, nullptr, ReaderCallbacks->allocate,
                 ReaderCallbacks->reallocate, ReaderCallbacks->release);
  if (Buffer)
    std::memset(Buffer, 0, BufferSize);
  QZMBSStream Out = makeWriteStream(static_cast<uint8_t *>(Buffer), Buffer ? BufferSize : 0);
  Updater Update(Request, In, Out);
  uint32_t Status = Mode == 0 ? Update.linkedPrograms() : Update.programSection();
  // The key reader's blocks went back with their handles.
  releaseTrackingStack(In);
  if (Status == QZMBS_OK)
    Status = finish(Out);
  // A sizing call reports the position it reached whatever the status, while a writing call leaves
  // OutSize alone unless it succeeded.
  if (!Buffer)
    *OutSize = Out.position;
  else if (Status == QZMBS_OK && OutSize)
    *OutSize = Out.position;
  return Status;
}

// Removes the linked program at Index in place, by closing the gap in Data. The caller's buffer
// keeps its size, and the bytes beyond the new size are left over.
extern "C" uint32_t QZMBS_RemoveLinkedProgramFromCachedBinary(const QZMBSReaderCallbacks *,
                                                              uint32_t Size, void *Data,
                                                              uint32_t Index,
                                                              uint32_t *OutNewSize) {
  if (!Data || Size < BinaryHeaderSize)
    return QZMBS_BAD_VALUE;
  auto *Bytes = static_cast<uint8_t *>(Data);
  QZMBSStream Stream = makeWriteStream(Bytes, Size);
  seek(Stream, HO_LinkedPrograms);
  uint32_t ListAt = readU32(Stream);
  if (Stream.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  if (!ListAt)
    return QZMBS_BAD_VALUE;
  if (ListAt < BinaryHeaderSize)
    return QZMBS_CORRUPT;
  seek(Stream, ListAt);
  uint32_t Count = readU32(Stream);
  if (Stream.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // An index past the list would walk into whatever follows it.
  if (Index >= Count)
    return QZMBS_BAD_VALUE;
  // Each turn reads the length of an entry and steps over its content. A failed read returns 0 and
  // raises the flag that ends the loop.
  for (uint32_t E = 0; E < Index && !Stream.overflow; ++E)
    skip(Stream, readU32(Stream));
  uint32_t EntryAt = Stream.position;
  uint32_t Length = readU32(Stream);
  if (Stream.overflow || !fits(Stream, Length))
    return QZMBS_SHORT_OR_NO_MEMORY;
  uint32_t EntryEnd = Stream.position + Length;
  // The two ranges can overlap, hence memmove. For an entry at 300 with a length of 96 in a binary
  // of 1000 bytes, EntryEnd is 400, 600 bytes move down and NewSize is 900.
  std::memmove(Bytes + EntryAt, Bytes + EntryEnd, Size - EntryEnd);
  uint32_t NewSize = Size - (EntryEnd - EntryAt);
  patchU32(Stream, ListAt, Count - 1);
  // An empty list is not kept: its count goes too, and the header's offset becomes 0, which
  // linkedPrograms() reads as no list. ListAt lies behind the header, so this move does not
  // disturb it.
  if (Count == 1) {
    std::memmove(Bytes + ListAt, Bytes + ListAt + 4, NewSize - ListAt - 4);
    NewSize -= 4;
    patchU32(Stream, HO_LinkedPrograms, 0);
  }
  // Bounded by the new size and placed at its end, like a stream that has just written the
  // shortened binary.
  QZMBSStream Shrunk = makeWriteStream(Bytes, NewSize);
  Shrunk.position = NewSize;
  uint32_t Status = finish(Shrunk);
  if (Status == QZMBS_OK && OutNewSize)
    *OutNewSize = NewSize;
  return Status;
}
