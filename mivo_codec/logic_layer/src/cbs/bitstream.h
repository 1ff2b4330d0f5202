// Bit-level writer and reader of H.264/H.265 RBSP syntax elements.
#pragma once

#include <cstdint>

#include "logger/logger.h"

// Writes syntax elements most significant bit first into a heap buffer that
// grows in 4096-byte steps. The writer inserts no emulation prevention.
struct MIVO_EXPORT BitstreamOperate {
  uint8_t *buffer = nullptr; // released with free() by the owner
  int32_t bit_position = 0;  // bits written so far
  uint32_t capacity = 0;     // bytes in buffer
  // Set when the buffer could not be allocated or grown; the writer then
  // leaves the stream as it was and ignores further writes.
  bool failed = false;

  static constexpr uint32_t kGrowStep = 4096;

  // Allocates the first buffer unless there is one already, so that nested
  // writers append to one stream.
  void BitstreamStart();
  void BitstreamEnd();
  bool BitstreamFailed() const { return failed; }

  // Appends the low `bits` bits of value; returns the position before.
  int BitstreamPutUi(uint32_t value, int bits);
  void BitstreamPutUe(uint32_t value);
  void BitstreamPutSe(int value);
  void BitstreamByteAligning(int bit);
  void RbspTrailingBits();
  void NalStartCodePrefix();
  void NalHeader(int nal_ref_idc, int nal_unit_type);

private:
  bool EnsureByte(uint32_t byte_index);
  void PutUe64(uint64_t value);
};

// Reads syntax elements from a NAL unit in memory, dropping emulation
// prevention bytes on the way. Past the end it reads zeros and records the
// overrun, so parsers can refuse truncated data; it records an over-long
// exp-Golomb code and a forbidden three-byte sequence the same way.
struct MIVO_EXPORT BitstreamReadValue {
  const uint8_t *cur = nullptr;   // byte holding the next bit
  const uint8_t *start = nullptr; // first byte of the data
  const uint8_t *end = nullptr;   // one past the last byte
  uint32_t bits_left = 8;         // unread bits of *cur; 8 at a byte boundary
  uint32_t zero_count = 0;        // zero bytes met right before cur
  bool overrun = false;           // a bit was read past the end
  // A ue(v) code had more than 31 leading zeros: its value needs more than
  // 32 bits, while the standards' ue(v) elements stop at 2^32 - 2.
  bool ue_too_long = false;
  // Two zero bytes were followed by 00, 01 or 02, which no NAL unit may
  // contain: its writer escapes them with an emulation-prevention byte.
  bool forbidden_sequence = false;

  BitstreamReadValue() = default;
  BitstreamReadValue(const uint8_t *data, uint32_t size)
      : cur(data), start(data), end(data + size) {}

  bool FindNalStartPrefix();
  uint32_t BitstreamReadU1();
  uint32_t BitstreamReadU(uint32_t n);
  uint32_t BitstreamReadU8() { return BitstreamReadU(8); }
  uint32_t BitstreamReadUe();
  int BitstreamReadSe();
  uint32_t BitstreamPeekU1() const;
  void BitstreamSkipU1();
  void BitstreamSkipU(uint32_t n);
  bool BitstreamByteAligned() const { return bits_left == 8; }
  bool BitstreamEof() const { return cur >= end; }
  bool BitstreamOverrun() const { return overrun; }
  bool BitstreamUeTooLong() const { return ue_too_long; }
  bool BitstreamForbiddenSequence() const { return forbidden_sequence; }
  void BitstreamNalToRbsp();
};
