//===- BinaryFixtures.h - Whole binaries for the tests ----------*- C++ -*-===//
//
// The driver callbacks of the binary tests (driver and program data are
// texts) and a two-pass QZMBS_CreateBinary.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "CountingAllocator.h"
#include "IntermediateFixtures.h"
#include "ProgramFixtures.h"
#include "shaderbinary/ByteStream.h"

#include <cstring>
#include <vector>

namespace pxc {
namespace testing {

// The tests' driver data is a text; program data a text as well.
inline uint32_t writeDriverText(const void *Data, QZMBSStream *Stream) {
  // Null data is written as an empty text, a lone zero length byte; "ab" becomes 2, 'a', 'b'. The
  // length has one byte, so a text must stay within 255 characters.
  const char *Text = Data ? static_cast<const char *>(Data) : "";
  writeU8(*Stream, uint32_t(strlen(Text)));
  writeBytes(*Stream, Text, uint32_t(strlen(Text)));
  return getStatus(*Stream);
}
// Consumes just what writeDriverText wrote, the length byte and that many characters, so the
// stream stands at whatever follows. Nothing is allocated; the caller gets a null pointer.
inline uint32_t skipDriverText(const QZMBSReaderCallbacks *, QZMBSStream *Stream, void **Out) {
  uint32_t Length = readU8(*Stream);
  if (Out)
    *Out = nullptr;
  skip(*Stream, Length);
  return getStatus(*Stream);
}
inline uint32_t writeProgramText(const void *Data, QZMBSStream *Stream) {
  writeString(*Stream, static_cast<const char *>(Data));
  return getStatus(*Stream);
}

// What a driver frees an unpacked intermediate with.
inline void releaseIntermediate(GLSLIntermediate **Slot) {
  // The buffers and the arena are reached through the record, so the record itself must be
  // released last.
  GLSLIntermediate *Record = *Slot;
  AllocationCounter::release(Record->buffer);
  AllocationCounter::release(Record->tokens);
  AllocationCounter::release(Record->snapshots);
  auto *Arena = reinterpret_cast<pxc::ArenaBlock *>(Record->textArena);
  pxc::ArenaFree(&Arena);
  AllocationCounter::release(Record);
  *Slot = nullptr;
}

// Memory callbacks all go through AllocationCounter, which is also what releaseIntermediate gives
// the blocks back to.
inline QZMBSReaderCallbacks readerCallbacks() {
  QZMBSReaderCallbacks Callbacks = {};
  Callbacks.allocateRaw = AllocationCounter::allocate;
  Callbacks.allocate = AllocationCounter::allocate;
  Callbacks.reallocate = AllocationCounter::reallocate;
  Callbacks.release = AllocationCounter::release;
  Callbacks.entryContentsRelease = releaseEntryContents;
  Callbacks.intermediateRelease = releaseIntermediate;
  Callbacks.driverDataReader = skipDriverText;
  return Callbacks;
}

inline const QZMBSWriterCallbacks WriterCallbacks = {writeProgramText, nullptr, nullptr,
                                                     writeDriverText};

// Input of create(). The length of kinds is the entry count, so identifiers needs as many
// elements; driverData and programs are either empty, passed as null, or just as long.
struct Contents {
  uint32_t type = 0;
  uint32_t flags = 0;
  std::vector<uint32_t> kinds;
  std::vector<uint64_t> identifiers;
  std::vector<void *> driverData;
  std::vector<const GLSLCompiledProgram *> programs;
  const char *programData = nullptr;
};

inline std::vector<uint8_t> create(const Contents &C, uint32_t &Status) {
  uint32_t Count = uint32_t(C.kinds.size());
  uint32_t Size = 0;
  // With a null buffer and zero capacity, this pass only asks for the size.
  Status = QZMBS_CreateBinary(
      &WriterCallbacks, C.type, C.flags, Count, C.kinds.data(), C.identifiers.data(),
      C.driverData.empty() ? nullptr : C.driverData.data(),
      C.programs.empty() ? nullptr : C.programs.data(), C.programData, 0, &Size, nullptr);
  if (Status)
    return {};
  // The second pass is offered three bytes more than asked for: a Size of 8 gives a capacity of
  // 11, and the count written must still be 8.
  std::vector<uint8_t> Bytes(Size + 3, 0xCC);
  uint32_t Written = 0;
  Status =
      QZMBS_CreateBinary(&WriterCallbacks, C.type, C.flags, Count, C.kinds.data(),
                         C.identifiers.data(), C.driverData.empty() ? nullptr : C.driverData.data(),
                         C.programs.empty() ? nullptr : C.programs.data(), C.programData,
                         uint32_t(Bytes.size()), &Written, Bytes.data());
  if (Status == QZMBS_OK && Written != Size)
    Status = 99; // the two passes disagree
  // Drops the 0xCC filler past the written bytes.
  Bytes.resize(Written);
  return Bytes;
}

// Reads a big-endian word: 01 02 03 04 gives 0x01020304. Offset + 3 must lie inside Bytes. The
// first byte is widened to unsigned because shifting 0x80 or more by 24 would not fit an int.
inline uint32_t storedWord(const std::vector<uint8_t> &Bytes, size_t Offset) {
  return uint32_t(Bytes[Offset]) << 24 | Bytes[Offset + 1] << 16 | Bytes[Offset + 2] << 8 |
         Bytes[Offset + 3];
}

} // namespace testing
} // namespace pxc
