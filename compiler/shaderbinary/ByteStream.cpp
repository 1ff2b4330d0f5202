//===- ByteStream.cpp - Big-endian cursor of the shader binary ------------===//
#include "shaderbinary/ByteStream.h"

#include "shaderbinary/Diagnostics.h"

#include <cstring>

namespace pxc {
namespace qzmbs {

namespace {

// Slots of the first tracking array, whether makeReadStream() makes it at once or allocTracked()
// when it is first needed.
constexpr uint32_t InitialTrackedCapacity = 64;

// Moves the position of a sizing pass, refusing to wrap it.
void advanceSizing(QZMBSStream &Stream, uint64_t Size) {
  // Compared by subtraction, as the sum itself could wrap: from position 0xFFFFFFF0 at most 15
  // more bytes are counted, and 16 raise the flag.
  if (Size > UINT32_MAX - Stream.position) {
    Stream.overflow = 1;
    return;
  }
  Stream.position += static_cast<uint32_t>(Size);
}

// True when Size bytes are to be written at the position now; a sizing pass
// only moves on, and a write that does not fit raises the overflow flag.
bool claimForWrite(QZMBSStream &Stream, uint64_t Size) {
  // A null buffer is what marks a sizing pass. The position has then already moved, so the caller
  // must not move it again.
  if (!Stream.buffer) {
    advanceSizing(Stream, Size);
    return false;
  }
  if (!fits(Stream, Size)) {
    Stream.overflow = 1;
    return false;
  }
  return true;
}

// Writes Size big-endian bytes of Value, or raises the overflow flag.
void writeBigEndian(QZMBSStream &Stream, uint32_t Value, uint32_t Size) {
  // A value is written whole or not at all. For 0x1234 in 2 bytes the shifts are 8 and 0, giving
  // 0x12 and then 0x34.
  if (!claimForWrite(Stream, Size))
    return;
  for (uint32_t I = 0; I < Size; ++I)
    Stream.buffer[Stream.position + I] = static_cast<uint8_t>(Value >> (8 * (Size - 1 - I)));
  Stream.position += Size;
}

// A failed read returns 0 and leaves the position alone. As 0 is also a valid value, only the
// overflow flag tells the two apart; it stays raised, so a caller can test it once after several
// reads.
uint32_t readBigEndian(QZMBSStream &Stream, uint32_t Size) {
  if (!Stream.buffer || !fits(Stream, Size)) {
    Stream.overflow = 1;
    return 0;
  }
  uint32_t Value = 0;
  for (uint32_t I = 0; I < Size; ++I)
    Value = (Value << 8) | Stream.buffer[Stream.position + I];
  Stream.position += Size;
  return Value;
}

} // namespace

// With a null Buffer the stream only measures: writes move its position without storing anything.
QZMBSStream makeWriteStream(uint8_t *Buffer, uint32_t Capacity) {
  QZMBSStream Stream = {};
  Stream.buffer = Buffer;
  Stream.capacity = Buffer ? Capacity : 0;
  return Stream;
}

// The first test keeps the subtraction from wrapping when the position is beyond the capacity, and
// subtracting avoids a sum that could overflow.
bool fits(const QZMBSStream &Stream, uint64_t Size) {
  return Stream.position <= Stream.capacity && Size <= Stream.capacity - Stream.position;
}

void writeU8(QZMBSStream &Stream, uint32_t Value) { writeBigEndian(Stream, Value & 0xFF, 1); }

// Unlike writeU8(), which keeps the low 8 bits, this refuses a larger value: nothing is written
// and the position stays.
void writeU8Range(QZMBSStream &Stream, uint32_t Value) {
  if (Value > 0xFF) {
    Stream.rangeError = 1;
    return;
  }
  writeBigEndian(Stream, Value, 1);
}

void writeU16(QZMBSStream &Stream, uint32_t Value) { writeBigEndian(Stream, Value & 0xFFFF, 2); }

void writeU16Range(QZMBSStream &Stream, uint32_t Value) {
  if (Value > 0xFFFF) {
    Stream.rangeError = 1;
    return;
  }
  writeBigEndian(Stream, Value, 2);
}

// In a sizing pass a value that is too large still counts as 2 bytes; the range error comes only
// when a buffer is there.
void writeU16Checked(QZMBSStream &Stream, uint32_t Value) {
  if (Stream.buffer && Value > 0xFFFF) {
    Stream.rangeError = 1;
    return;
  }
  writeBigEndian(Stream, Value & 0xFFFF, 2);
}

// A negative value is stored as its low 16 bits: -1 becomes 0xFFFF, which readI16() turns back
// into -1.
void writeI16(QZMBSStream &Stream, int32_t Value) {
  if (Value > 0x7FFF) {
    Stream.rangeError = 1;
    return;
  }
  writeBigEndian(Stream, static_cast<uint32_t>(Value) & 0xFFFF, 2);
}

void writeU32(QZMBSStream &Stream, uint32_t Value) { writeBigEndian(Stream, Value, 4); }

void writeF32(QZMBSStream &Stream, float Value) {
  uint32_t Bits;
  static_assert(sizeof(Bits) == sizeof(Value), "single precision is 32 bits");
  // Copies the bit pattern, not the numeric value: 1.0f is stored as 0x3F800000.
  memcpy(&Bits, &Value, sizeof(Bits));
  writeU32(Stream, Bits);
}

void writeString(QZMBSStream &Stream, const char *Text) {
  // The text's own NUL ends it; a missing text is written as an empty one.
  if (!Text)
    Text = "";
  size_t Length = strlen(Text);
  // Keeps the length plus its NUL within 32 bits; the sum would otherwise wrap to 0.
  if (Length >= UINT32_MAX) {
    Stream.overflow = 1;
    return;
  }
  writeBytes(Stream, Text, static_cast<uint32_t>(Length) + 1);
}

// A sizing pass never touches Bytes, and with a Length of 0 Bytes may be null.
void writeBytes(QZMBSStream &Stream, const void *Bytes, uint32_t Length) {
  if (!claimForWrite(Stream, Length))
    return;
  if (Length)
    memcpy(Stream.buffer + Stream.position, Bytes, Length);
  Stream.position += Length;
}

uint32_t readU8(QZMBSStream &Stream) { return readBigEndian(Stream, 1); }
uint32_t readU16(QZMBSStream &Stream) { return readBigEndian(Stream, 2); }

int32_t readI16(QZMBSStream &Stream) {
  return static_cast<int16_t>(static_cast<uint16_t>(readBigEndian(Stream, 2)));
}

uint32_t readU32(QZMBSStream &Stream) { return readBigEndian(Stream, 4); }

float readF32(QZMBSStream &Stream) {
  uint32_t Bits = readU32(Stream);
  float Value;
  memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

// Moves only within the capacity, in contrast to a write in a sizing pass. Past the end, the flag
// is raised and the position stays.
void skip(QZMBSStream &Stream, uint64_t Length) {
  if (!fits(Stream, Length)) {
    Stream.overflow = 1;
    return;
  }
  Stream.position += static_cast<uint32_t>(Length);
}

// An offset equal to the capacity is allowed and puts the stream at its end.
void seek(QZMBSStream &Stream, uint64_t Offset) {
  if (Offset > Stream.capacity) {
    Stream.overflow = 1;
    return;
  }
  Stream.position = static_cast<uint32_t>(Offset);
}

// Without a buffer the flags are not reported, so a sizing pass gets OK here. If both flags are
// up, the overflow decides.
uint32_t getStatus(const QZMBSStream &Stream) {
  if (!Stream.buffer)
    return QZMBS_OK;
  if (Stream.overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  if (Stream.rangeError)
    return QZMBS_BAD_VALUE;
  return QZMBS_OK;
}

// Overwrites a placeholder and returns to the old position. In a sizing pass the move made by the
// write is undone, so the measured size does not change.
void patchU32(QZMBSStream &Stream, uint32_t Offset, uint32_t Value) {
  uint32_t Saved = Stream.position;
  Stream.position = Offset;
  writeU32(Stream, Value);
  Stream.position = Saved;
}

// Null Data gives a capacity of 0, so the first read raises the overflow flag. False means only
// that the tracking array could not be allocated.
bool makeReadStream(QZMBSStream &Stream, const void *Data, uint32_t Size,
                    QZMBSAllocCallback AllocateRaw, QZMBSAllocCallback Allocate,
                    QZMBSReallocCallback Reallocate, QZMBSFreeCallback Release) {
  Stream = {};
  // Readers never write: the buffer is only const for the caller.
  Stream.buffer = static_cast<uint8_t *>(const_cast<void *>(Data));
  Stream.capacity = Data ? Size : 0;
  Stream.allocateRaw = AllocateRaw;
  Stream.allocate = Allocate;
  Stream.reallocate = Reallocate;
  Stream.release = Release;
  if (!AllocateRaw)
    return true;
  Stream.tracked = static_cast<void **>(AllocateRaw(InitialTrackedCapacity * sizeof(void *)));
  if (!Stream.tracked)
    return false;
  Stream.trackedCapacity = InitialTrackedCapacity;
  return true;
}

// Returns a zeroed block that the stream remembers until freeTracked() releases it. Null comes
// back for a size of 0, without an allocator, or when memory runs out.
void *allocTracked(size_t Size, QZMBSStream &Stream) {
  if (!Size || !Stream.allocate)
    return nullptr;
  void *Block = Stream.allocate(Size);
  if (!Block)
    return nullptr;
  // The caller's release callbacks may look at any member: never hand out
  // a block that holds garbage.
  memset(Block, 0, Size);
  // Starts at 64 slots and doubles, so the 65th block makes room for 128. For the first array the
  // reallocate callback is given a null pointer and has to allocate, as realloc does.
  if (Stream.trackedCount == Stream.trackedCapacity) {
    uint32_t Capacity =
        Stream.trackedCapacity ? Stream.trackedCapacity * 2 : InitialTrackedCapacity;
    void *Grown = nullptr;
    if (Stream.reallocate && Stream.trackedCapacity <= UINT32_MAX / 2)
      Grown = Stream.reallocate(Stream.tracked, size_t(Capacity) * sizeof(void *));
    // A block that cannot be recorded would never be released, so it goes back at once. The old
    // array and its blocks stay valid.
    if (!Grown) {
      if (Stream.release)
        Stream.release(Block);
      return nullptr;
    }
    Stream.tracked = static_cast<void **>(Grown);
    Stream.trackedCapacity = Capacity;
  }
  Stream.tracked[Stream.trackedCount++] = Block;
  return Block;
}

// Releases the blocks, the newest first, and then the array that recorded them.
void freeTracked(QZMBSStream &Stream) {
  while (Stream.trackedCount) {
    void *Block = Stream.tracked[--Stream.trackedCount];
    if (Stream.release)
      Stream.release(Block);
  }
  releaseTrackingStack(Stream);
}

// Gives back only the array; the blocks it recorded are no longer known to the stream and have to
// be released by whoever holds them.
void releaseTrackingStack(QZMBSStream &Stream) {
  if (Stream.tracked && Stream.release)
    Stream.release(Stream.tracked);
  Stream.tracked = nullptr;
  Stream.trackedCount = 0;
  Stream.trackedCapacity = 0;
}

} // namespace qzmbs
} // namespace pxc

using namespace pxc::qzmbs;

// Copies the NUL-terminated text at the position into a new block, from Allocator if given, or
// else into one the stream tracks. The search for the NUL stops at the capacity, so an
// unterminated text is an overflow.
extern "C" uint32_t QZMBS_ReadString(QZMBSStream *Stream, char **Out,
                                     QZMBSAllocCallback Allocator) {
  if (!Stream || !Out)
    return QZMBS_BAD_VALUE;
  const uint8_t *Start = nullptr;
  uint32_t Length = 0;
  if (Stream->buffer && Stream->position < Stream->capacity) {
    Start = Stream->buffer + Stream->position;
    const void *Nul = memchr(Start, 0, Stream->capacity - Stream->position);
    // Counts the NUL, so an empty text has length 1 and 0 is left to mean that none was found.
    if (Nul)
      Length = static_cast<uint32_t>(static_cast<const uint8_t *>(Nul) - Start) + 1;
  }
  if (!Length) {
    // A caller that trusts the status must not go on with a stale pointer.
    *Out = nullptr;
    // Reported only when the flag is first raised, not again for each later read that fails.
    if (!Stream->overflow)
      QZMBS_REPORT("QZMBS_ReadString: Buffer overflow");
    Stream->overflow = 1;
    return QZMBS_SHORT_OR_NO_MEMORY;
  }
  void *Copy = Allocator ? Allocator(Length) : allocTracked(Length, *Stream);
  if (!Copy) {
    *Out = nullptr;
    return QZMBS_SHORT_OR_NO_MEMORY;
  }
  memcpy(Copy, Start, Length);
  *Out = static_cast<char *>(Copy);
  // Moves only after the copy succeeded, so after a failed allocation the stream still stands at
  // the start of the text.
  Stream->position += Length;
  return QZMBS_OK;
}
