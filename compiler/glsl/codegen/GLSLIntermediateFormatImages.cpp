//===- GLSLIntermediateFormatImages.cpp - Bytes of the intermediate image -===//
//
// Integers, keys and the fixed-size resource images of the intermediate.
// The image offsets are the format's (GLSLIntermediateFormat.h); no
// in-memory record is copied as it is, so no address reaches the image.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GLSLIntermediateFormatImages.h"

#include "glsl/codegen/ProgramResources.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "glsl_compiler.h"

#include "llvm/Support/xxhash.h"

#include <cstring>

namespace pxc {

namespace {

// Converts the integers, keys and resource records of the intermediate image to and from bytes.
// Each encoder clears a fixed-size image and puts fields at set offsets, and its decoder reads the
// same offsets into a cleared record, so the two must change together. The append functions grow a
// string, while IntermediateByteReader walks the input and refuses to pass its end. Links to other
// records are not resolved here: the decoders return the words that describe them to the caller.
void putImageU32(uint8_t *Image, size_t Offset, uint32_t V) {
  // Shifting, rather than copying the word, gives the same bytes on every host: 0x01020304 is
  // stored as 04 03 02 01.
  for (unsigned I = 0; I < 4; ++I)
    Image[Offset + I] = uint8_t(V >> (8 * I));
}

void putImageU64(uint8_t *Image, size_t Offset, uint64_t V) {
  for (unsigned I = 0; I < 8; ++I)
    Image[Offset + I] = uint8_t(V >> (8 * I));
}

uint32_t getImageU32(const uint8_t *Image, size_t Offset) {
  uint32_t V = 0;
  for (unsigned I = 0; I < 4; ++I)
    V |= uint32_t(Image[Offset + I]) << (8 * I);
  return V;
}

uint64_t getImageU64(const uint8_t *Image, size_t Offset) {
  uint64_t V = 0;
  // The byte is widened before the shift, since a plain byte would be promoted to int, which is
  // too narrow for shifts of up to 56.
  for (unsigned I = 0; I < 8; ++I)
    V |= uint64_t(Image[Offset + I]) << (8 * I);
  return V;
}

// The type words both images share, at offsets 0 to 67 (the struct id has
// a place of its own in each image).
void putTypeWords(uint8_t *Image, const QualifiedType &T) {
  // Offsets 32, 40 and 56 are passed over: the callers put the symbol id at 32, and the other two
  // keep the zeros of the callers' memset, which therefore has to come first.
  putImageU32(Image, 0, T.parameterQualifier);
  putImageU32(Image, 4, T.precision);
  putImageU32(Image, 8, T.memberPrecision);
  putImageU32(Image, 12, T.storageQualifier);
  putImageU32(Image, 16, T.memoryQualifiers);
  putImageU32(Image, 20, T.auxiliaryQualifiers);
  putImageU32(Image, 24, T.typeSpecifier);
  putImageU32(Image, 28, T.precise);
  putImageU32(Image, 36, T.arrayDimensionCount);
  putImageU32(Image, 48, T.layoutEntryCount);
  putImageU32(Image, 52, T.blockFlags);
  putImageU32(Image, 64, T.blockMember);
}

void getTypeWords(const uint8_t *Image, QualifiedType &T) {
  T.parameterQualifier = getImageU32(Image, 0);
  T.precision = getImageU32(Image, 4);
  T.memberPrecision = getImageU32(Image, 8);
  T.storageQualifier = getImageU32(Image, 12);
  T.memoryQualifiers = getImageU32(Image, 16);
  T.auxiliaryQualifiers = getImageU32(Image, 20);
  T.typeSpecifier = getImageU32(Image, 24);
  T.precise = getImageU32(Image, 28);
  T.arrayDimensionCount = getImageU32(Image, 36);
  T.layoutEntryCount = getImageU32(Image, 48);
  T.blockFlags = getImageU32(Image, 52);
  T.blockMember = getImageU32(Image, 64);
  // The dimension and layout counts are already set, but their arrays are not part of the fixed
  // image. Until the caller attaches them, a count may be above 0 with a null pointer beside it.
  T.arraySizes = nullptr;
  T.layoutEntries = nullptr;
  // Cleared rather than read, as the table is not stored and a count without it would mislead.
  // Offset 68 could not be read here for both images anyway: it holds this count in an entry but
  // the flags in a member.
  T.subroutineTypeCount = 0;
  T.subroutineTypes = nullptr;
}

} // namespace

void appendU16(std::string &Out, uint16_t V) {
  Out.push_back(char(V & 0xFF));
  Out.push_back(char(V >> 8));
}

void appendU32(std::string &Out, uint32_t V) {
  for (unsigned I = 0; I < 4; ++I)
    Out.push_back(char((V >> (8 * I)) & 0xFF));
}

void appendU64(std::string &Out, uint64_t V) {
  for (unsigned I = 0; I < 8; ++I)
    Out.push_back(char((V >> (8 * I)) & 0xFF));
}

// Data points into the reader's own bytes, not to a copy. On failure neither Data nor the position
// changes, and the integer readers below likewise leave V as it was.
bool IntermediateByteReader::readBytes(size_t Count, const uint8_t *&Data) {
  if (Count > left())
    return false;
  Data = bytes.data() + position;
  position += Count;
  return true;
}

bool IntermediateByteReader::readU16(uint16_t &V) {
  const uint8_t *P = nullptr;
  if (!readBytes(2, P))
    return false;
  V = uint16_t(P[0] | (P[1] << 8));
  return true;
}

bool IntermediateByteReader::readU32(uint32_t &V) {
  const uint8_t *P = nullptr;
  if (!readBytes(4, P))
    return false;
  V = getImageU32(P, 0);
  return true;
}

bool IntermediateByteReader::readU64(uint64_t &V) {
  const uint8_t *P = nullptr;
  if (!readBytes(8, P))
    return false;
  V = getImageU64(P, 0);
  return true;
}

// The length is checked before anything is appended, so a refused key leaves Out unchanged.
bool writeRecordKey(std::string &Out, const std::string &Key) {
  if (Key.empty() || Key.size() > kMaxIntermediateKeyLength)
    return false;
  appendU16(Out, uint16_t(Key.size()));
  Out += Key;
  return true;
}

bool readRecordKey(IntermediateByteReader &In, char (&Key)[32], size_t &Length) {
  uint16_t L = 0;
  const uint8_t *Bytes = nullptr;
  // The length is checked before the bytes are taken, which keeps the copy inside Key: at most 31
  // bytes and the terminating zero fill its 32. A failure after the length was read leaves the
  // reader 2 bytes further on.
  if (!In.readU16(L) || L == 0 || L > kMaxIntermediateKeyLength || !In.readBytes(L, Bytes))
    return false;
  std::memcpy(Key, Bytes, L);
  Key[L] = 0;
  Length = L;
  return true;
}

void encodeResourceEntry(const ProgramResource &Entry, uint8_t (&Image)[kResourceEntryImageSize]) {
  // Gives the reserved words their zeros and keeps stray stack bytes out of the image.
  std::memset(Image, 0, sizeof(Image));
  const FullySpecifiedType &R = Entry.type;
  putTypeWords(Image, R.type);
  putImageU32(Image, 32, Entry.symbolId);
  putImageU32(Image, 68, R.type.subroutineTypeCount);
  putImageU32(Image, 80, Entry.storageQualifier);
  putImageU32(Image, 84, Entry.flags);
  // A count without a member array is written as 0, so the words at 88, 96, 104 and 112 agree.
  // Three members give 3, 1, 3, 1; a null array gives four zeros.
  uint32_t Members = Entry.members ? Entry.memberCount : 0;
  putImageU32(Image, 88, Members);
  putImageU32(Image, 92, Entry.slotCount);
  putImageU64(Image, 96, Members ? 1 : 0);
  putImageU32(Image, 104, Members);
  putImageU32(Image, 108, Entry.memberSlotTotal);
  putImageU64(Image, 112, Members ? 1 : 0);
  putImageU32(Image, 120, Entry.slotTailWord);
  putImageU32(Image, 124, R.kind);
  // Array sizes are signed in memory: -1 is stored as 0xFFFFFFFF and the decoder's int32_t cast
  // turns it back into -1.
  putImageU32(Image, 128, uint32_t(R.arraySize));
  putImageU32(Image, 132, R.arrayKind);
  putImageU32(Image, 136, R.builtinId);
  // The type's own symbol id, kept apart from the entry's id at 32.
  putImageU32(Image, 140, R.symbolId);
  putImageU32(Image, 144, R.usageFlags);
  putImageU32(Image, 148, R.type.structId);
}

void encodeResourceMember(const ProgramResourceMember &Member, uint32_t StructEntry,
                          uint8_t (&Image)[kResourceMemberImageSize]) {
  // The type's kind, symbol id and usage flags are not written for a member; decodeResourceMember
  // leaves them 0.
  std::memset(Image, 0, sizeof(Image));
  const FullySpecifiedType &R = Member.type;
  putTypeWords(Image, R.type);
  putImageU32(Image, 32, Member.symbolId);
  putImageU32(Image, 68, Member.flags);
  putImageU32(Image, 72, Member.totalSlots);
  putImageU32(Image, 76, Member.offsetInParent);
  // The reserved slot word is always 0: its place holds the struct link.
  putImageU32(Image, 80, StructEntry);
  putImageU32(Image, 84, Member.slotCount);
  putImageU32(Image, 88, Member.arraySlots);
  putImageU32(Image, 92, Member.columnSlots);
  putImageU32(Image, 96, Member.strideSlots);
  putImageU32(Image, 100, Member.unwrittenWord);
  putImageU32(Image, 104, uint32_t(Member.arraySize));
  putImageU32(Image, 108, Member.componentMask);
  putImageU32(Image, 112, uint32_t(R.arraySize));
  putImageU32(Image, 116, R.builtinId);
  putImageU32(Image, 120, R.type.structId);
  putImageU32(Image, 124, R.arrayKind);
}

DecodedEntryShape decodeResourceEntry(const uint8_t *Image, ProgramResource &Entry) {
  // Whatever Entry held is overwritten without being released. Its members pointer is null
  // afterwards even when memberCount is not 0, so the caller has to supply the array. Image must
  // have all 160 bytes, which is not checked here.
  std::memset(static_cast<void *>(&Entry), 0, sizeof(Entry));
  FullySpecifiedType &R = Entry.type;
  getTypeWords(Image, R.type);
  Entry.symbolId = getImageU32(Image, 32);
  Entry.storageQualifier = getImageU32(Image, 80);
  Entry.flags = getImageU32(Image, 84);
  Entry.memberCount = getImageU32(Image, 88);
  Entry.slotCount = getImageU32(Image, 92);
  Entry.memberSlotTotal = getImageU32(Image, 108);
  Entry.slotTailWord = getImageU32(Image, 120);
  R.kind = getImageU32(Image, 124);
  R.arraySize = int32_t(getImageU32(Image, 128));
  R.arrayKind = getImageU32(Image, 132);
  R.builtinId = getImageU32(Image, 136);
  R.symbolId = getImageU32(Image, 140);
  R.usageFlags = getImageU32(Image, 144);
  R.type.structId = getImageU32(Image, 148);
  // These three words have no field in Entry; they go back as read, so that the caller can compare
  // them with memberCount.
  return DecodedEntryShape{getImageU64(Image, 96), getImageU64(Image, 112),
                           getImageU32(Image, 104)};
}

uint32_t decodeResourceMember(const uint8_t *Image, ProgramResourceMember &Member) {
  std::memset(static_cast<void *>(&Member), 0, sizeof(Member));
  FullySpecifiedType &R = Member.type;
  getTypeWords(Image, R.type);
  Member.symbolId = getImageU32(Image, 32);
  Member.flags = getImageU32(Image, 68);
  Member.totalSlots = getImageU32(Image, 72);
  Member.offsetInParent = getImageU32(Image, 76);
  Member.slotCount = getImageU32(Image, 84);
  Member.arraySlots = getImageU32(Image, 88);
  Member.columnSlots = getImageU32(Image, 92);
  Member.strideSlots = getImageU32(Image, 96);
  Member.unwrittenWord = getImageU32(Image, 100);
  Member.arraySize = int32_t(getImageU32(Image, 104));
  Member.componentMask = getImageU32(Image, 108);
  R.arraySize = int32_t(getImageU32(Image, 112));
  R.builtinId = getImageU32(Image, 116);
  R.type.structId = getImageU32(Image, 120);
  R.arrayKind = getImageU32(Image, 124);
  // The number of the struct's entry, counted from 1, or 0 for none. It is returned because Member
  // has only the reserved slot word in that place, which stays 0.
  return getImageU32(Image, 80);
}

// Writer and reader must use the same hash: with another one, images already in a cache would no
// longer match their check word.
uint64_t bitcodeCheckWord(llvm::ArrayRef<uint8_t> Bitcode) { return llvm::xxHash64(Bitcode); }

bool isValidIntermediate(const GLSLCompilerState *State) {
  const GLSLIntermediate *I = State ? State->intermediate : nullptr;
  // More than 3 bytes means the four of the format word can be read. Nothing behind that word is
  // examined here.
  if (!I || I->moduleSize <= 3 || !I->moduleBytes)
    return false;
  return getImageU32(I->moduleBytes, 0) == kIntermediateFormatWord;
}

} // namespace pxc
