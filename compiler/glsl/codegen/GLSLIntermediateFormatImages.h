//===- GLSLIntermediateFormatImages.h - Bytes of the intermediate image ---===//
//
// The little-endian byte forms the intermediate's writer and reader share:
// appending to a growing image, bounds-checked reading from a fixed one,
// and the fixed-size images of program resource entries and members
// (their layout is in GLSLIntermediateFormat.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIntermediateFormat.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc {

struct ProgramResource;
struct ProgramResourceMember;

// Appends little-endian integers to Out.
void appendU16(std::string &Out, uint16_t V);
void appendU32(std::string &Out, uint32_t V);
void appendU64(std::string &Out, uint64_t V);

// Reads from a fixed image; every read fails, taking nothing, when the
// bytes left are too few.
class IntermediateByteReader {
public:
  explicit IntermediateByteReader(llvm::ArrayRef<uint8_t> Bytes) : bytes(Bytes) {}
  bool readU16(uint16_t &V);
  bool readU32(uint32_t &V);
  bool readU64(uint64_t &V);
  bool readBytes(size_t Count, const uint8_t *&Data);
  size_t left() const { return bytes.size() - position; }
  llvm::ArrayRef<uint8_t> rest() const { return bytes.drop_front(position); }

private:
  llvm::ArrayRef<uint8_t> bytes;
  size_t position = 0;
};

// A record key: its length (1 to 31) and bytes. Writing fails, adding
// nothing, for another length; reading fails for it.
bool writeRecordKey(std::string &Out, const std::string &Key);
bool readRecordKey(IntermediateByteReader &In, char (&Key)[32], size_t &Length);

// The fixed-size images. Encoding writes zero for every address.
void encodeResourceEntry(const ProgramResource &Entry, uint8_t (&Image)[kResourceEntryImageSize]);
// StructEntry is the number (from 1, in image order) of the entry the
// member's struct links to, 0 for none.
void encodeResourceMember(const ProgramResourceMember &Member, uint32_t StructEntry,
                          uint8_t (&Image)[kResourceMemberImageSize]);

// What decoding an entry image tells beyond the fields it fills.
struct DecodedEntryShape {
  uint64_t firstArrayMarker;  // 1 when the entry has members
  uint64_t secondArrayMarker; // 0 none, 1 the first array, 2 a distinct one
  uint32_t secondMemberCount;
};

// Fills the entry's or member's fields from an image; lists, members and
// links stay null and their counts are those of the image (the third
// table's count is cleared).
DecodedEntryShape decodeResourceEntry(const uint8_t *Image, ProgramResource &Entry);
// Gives the member's struct entry number (0 none).
uint32_t decodeResourceMember(const uint8_t *Image, ProgramResourceMember &Member);

} // namespace pxc
