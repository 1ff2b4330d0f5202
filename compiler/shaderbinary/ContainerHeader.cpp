//===- ContainerHeader.cpp - The shader binary's header -------------------===//
#include "shaderbinary/ContainerFormat.h"

#include "shaderbinary/ByteStream.h"

namespace pxc {
namespace qzmbs {

namespace {

// Writes the header and later completes it, and computes the hash that goes into it.
// writeBinaryHeader puts down all fields in order, with placeholders for what is not yet known.
// After the sections are written, finish fills in the size and the hash. The hash does not cover
// the header, so patching header fields leaves it valid, while a change to the body after finish
// would not.
uint32_t littleEndian16(const uint8_t *Bytes) { return Bytes[0] | uint32_t(Bytes[1]) << 8; }

} // namespace

uint32_t typeWordA(uint32_t BinaryType) { return BinaryType == 0 ? 68 : BinaryType == 1 ? 77 : 0; }

uint32_t typeWordB(uint32_t BinaryType) { return BinaryType == 0 ? 4 : BinaryType == 1 ? 8 : 0; }

uint32_t computeBinaryHash(const uint8_t *Bytes, uint32_t Length) {
  uint32_t Hash = Length;
  // Takes four bytes per round and leaves Bytes at the remaining 0 to 3. A length of 10 gives two
  // rounds and then case 2.
  for (uint32_t Groups = Length / 4; Groups; --Groups, Bytes += 4) {
    Hash += littleEndian16(Bytes);
    uint32_t Mixed = (littleEndian16(Bytes + 2) << 11) ^ Hash;
    Hash = (Hash << 16) ^ Mixed;
    Hash += Hash >> 11;
  }
  switch (Length % 4) {
  case 3:
    Hash += littleEndian16(Bytes);
    Hash ^= Hash << 16;
    Hash ^= uint32_t(Bytes[2]) << 18;
    Hash += Hash >> 11;
    break;
  case 2:
    Hash += littleEndian16(Bytes);
    Hash ^= Hash << 11;
    Hash += Hash >> 17;
    break;
  case 1:
    Hash += Bytes[0];
    Hash ^= Hash << 10;
    Hash += Hash >> 1;
    break;
  default:
    break;
  }
  // An empty input gets here with a hash of 0, which these steps leave at 0, so its result is
  // 0x8001.
  Hash ^= Hash << 3;
  Hash += Hash >> 5;
  Hash ^= Hash << 4;
  Hash += Hash >> 17;
  Hash ^= Hash << 25;
  Hash += Hash >> 6;
  return Hash + 0x8001;
}

uint32_t buildRevisionOf(const char *Revision) {
  if (!Revision || *Revision < '0' || *Revision > '9')
    return BinaryBuildTag;
  uint32_t Number = 0;
  // Stops at the first character that is not a digit, so "1234M" gives 1234. Numbers beyond 32
  // bits wrap.
  for (; *Revision >= '0' && *Revision <= '9'; ++Revision)
    Number = Number * 10 + uint32_t(*Revision - '0');
  return Number;
}

uint32_t getBuildRevision() { return buildRevisionOf(PXWRITER_REVISION_STRING); }

uint32_t writeBinaryHeader(QZMBSStream &Stream, uint32_t BinaryType, bool SingleShader,
                           uint32_t FirstKind) {
  writeU32(Stream, BinaryMagic);
  writeU32(Stream, BinaryPlaceholder); // hash
  writeU16(Stream, BinaryVersion);
  // A first kind above 0xFF does not fit its byte: a range error.
  uint64_t KindByte = SingleShader ? uint64_t(FirstKind) << 8 : 0xFF00;
  // The kind was shifted in 64 bits, so a kind too large for its byte keeps its upper bits and is
  // noticed below. Kind 1 with type 0 gives 0x0100; several shaders of type 1 give 0xFF01.
  uint64_t KindAndType = KindByte | (BinaryType & 0xFFFF);
  writeU16Range(Stream, KindAndType > 0xFFFF ? 0x10000 : uint32_t(KindAndType));
  writeU32(Stream, BinaryPlaceholder); // size
  if (uint32_t Status = getStatus(Stream))
    return Status;
  writeU16Range(Stream, BinaryFormatWord);
  writeU16Range(Stream, BinaryCoreRevision);
  writeU32(Stream, BinaryBuildTag);
  writeU32(Stream, typeWordA(BinaryType));
  writeU32(Stream, getBuildRevision());
  writeU32(Stream, typeWordB(BinaryType));
  writeU32(Stream, BinaryPlaceholder); // program section
  writeU32(Stream, 0);                 // program data
  writeU32(Stream, 0);                 // linked programs
  return getStatus(Stream);
}

uint32_t finish(QZMBSStream &Stream) {
  if (!Stream.buffer)
    return QZMBS_OK;
  uint32_t End = Stream.position;
  // A position inside the header would make the hashed length below wrap around, and one past the
  // capacity would hash bytes outside the buffer.
  if (End < BinaryHeaderSize || End > Stream.capacity) {
    Stream.overflow = 1;
    return getStatus(Stream);
  }
  patchU32(Stream, HO_Size, End);
  patchU32(Stream, HO_Hash,
           computeBinaryHash(Stream.buffer + BinaryHeaderSize, End - BinaryHeaderSize));
  return getStatus(Stream);
}

} // namespace qzmbs
} // namespace pxc
