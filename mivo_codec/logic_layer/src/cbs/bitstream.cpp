#include "cbs/bitstream.h"

#include <cstdlib>
#include <cstring>

void BitstreamOperate::BitstreamStart() {
  if (buffer || failed)
    return;
  buffer = static_cast<uint8_t *>(calloc(kGrowStep, 1));
  if (!buffer) {
    failed = true;
    CLog(LogicLayerLogger(), kLogError, "bitstream", __func__, __LINE__,
         "bitstream buffer allocation failed\n");
    return;
  }
  bit_position = 0;
  capacity = kGrowStep;
}

void BitstreamOperate::BitstreamEnd() {}

// Makes byte_index writable, growing by whole steps with zeroed bytes since
// bits are ORed into place. On failure the stream is marked failed.
bool BitstreamOperate::EnsureByte(uint32_t byte_index) {
  if (failed)
    return false;
  if (buffer && byte_index < capacity)
    return true;
  uint64_t new_capacity = uint64_t(capacity) + kGrowStep;
  // bit_position is a signed 32-bit count of the bits written: it must still
  // hold the count once the last bit of the buffer is written.
  if (byte_index >= new_capacity || new_capacity * 8 > uint64_t(INT32_MAX)) {
    failed = true;
  } else {
    auto *grown = static_cast<uint8_t *>(realloc(buffer, size_t(new_capacity)));
    if (!grown) {
      failed = true;
    } else {
      memset(grown + capacity, 0, kGrowStep);
      buffer = grown;
      capacity = uint32_t(new_capacity);
    }
  }
  if (failed)
    CLog(LogicLayerLogger(), kLogError, "bitstream", __func__, __LINE__,
         "bitstream buffer growth to %u bytes failed\n", capacity + kGrowStep);
  return !failed;
}

int BitstreamOperate::BitstreamPutUi(uint32_t value, int bits) {
  int old_position = bit_position;
  if (bits <= 0 || failed)
    return old_position;
  if (bits > 32)
    bits = 32;
  // Make room for the whole field first, so a failure leaves the stream as it was.
  if (!EnsureByte(uint32_t((int64_t(bit_position) + bits - 1) / 8)))
    return old_position;
  for (int i = bits - 1; i >= 0; --i) {
    uint32_t bit = (value >> i) & 1u;
    uint32_t byte = uint32_t(bit_position) / 8;
    buffer[byte] |= uint8_t(bit << (7 - uint32_t(bit_position) % 8));
    ++bit_position;
  }
  return old_position;
}

void BitstreamOperate::BitstreamPutUe(uint32_t value) { PutUe64(value); }

void BitstreamOperate::PutUe64(uint64_t value) {
  uint64_t m = value + 1;
  int length = 63 - __builtin_clzll(m);
  // L zero bits then the L + 1 bits of m, split so no field exceeds 32 bits.
  BitstreamPutUi(0, length);
  if (length + 1 > 32) {
    BitstreamPutUi(uint32_t(m >> 32), length + 1 - 32);
    BitstreamPutUi(uint32_t(m), 32);
  } else {
    BitstreamPutUi(uint32_t(m), length + 1);
  }
}

void BitstreamOperate::BitstreamPutSe(int value) {
  int64_t v = value;
  PutUe64(uint64_t(v > 0 ? 2 * v - 1 : -2 * v));
}

void BitstreamOperate::BitstreamByteAligning(int bit) {
  int missing = (8 - bit_position % 8) % 8;
  if (missing)
    BitstreamPutUi(bit ? 0xffu : 0u, missing);
}

void BitstreamOperate::RbspTrailingBits() {
  BitstreamPutUi(1, 1);
  BitstreamByteAligning(0);
}

void BitstreamOperate::NalStartCodePrefix() { BitstreamPutUi(1, 32); }

void BitstreamOperate::NalHeader(int nal_ref_idc, int nal_unit_type) {
  BitstreamPutUi(0, 1);
  BitstreamPutUi(uint32_t(nal_ref_idc), 2);
  BitstreamPutUi(uint32_t(nal_unit_type), 5);
}

bool BitstreamReadValue::FindNalStartPrefix() {
  if (!cur || cur > end)
    return false;
  size_t available = size_t(end - cur);
  if (available >= 3 && cur[0] == 0 && cur[1] == 0 && cur[2] == 1) {
    cur += 3;
    return true;
  }
  if (available >= 4 && cur[0] == 0 && cur[1] == 0 && cur[2] == 0 && cur[3] == 1) {
    cur += 4;
    return true;
  }
  return false;
}

// Examines the byte at cur once, as its first bit is about to be read. A
// 0x03 after two or more zero bytes is an emulation-prevention byte: it is
// skipped, and the byte after it is examined in its place. Any smaller byte
// after two zero bytes is noted as forbidden and read as data.
void BitstreamReadValue::BitstreamNalToRbsp() {
  if (bits_left != 8 || cur >= end)
    return;
  if (zero_count >= 2 && *cur < 0x03)
    forbidden_sequence = true;
  if (*cur == 0) {
    ++zero_count;
    return;
  }
  bool emulation_prevention = zero_count >= 2 && *cur == 0x03;
  zero_count = 0;
  if (!emulation_prevention)
    return;
  ++cur;
  if (cur < end && *cur == 0)
    zero_count = 1;
}

uint32_t BitstreamReadValue::BitstreamReadU1() {
  BitstreamNalToRbsp();
  --bits_left;
  uint32_t bit = 0;
  if (cur >= end)
    overrun = true;
  else
    bit = (*cur >> bits_left) & 1u;
  if (bits_left == 0) {
    bits_left = 8;
    if (cur < end)
      ++cur;
  }
  return bit;
}

uint32_t BitstreamReadValue::BitstreamReadU(uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i)
    value = (value << 1) | BitstreamReadU1();
  return value;
}

uint32_t BitstreamReadValue::BitstreamReadUe() {
  uint32_t leading_zeros = 0;
  for (;;) {
    if (BitstreamEof()) {
      // The code word has no 1 bit before the end of the data.
      overrun = true;
      break;
    }
    if (BitstreamReadU1() != 0)
      break;
    if (++leading_zeros == 32) {
      // The value read below is what the code's first 65 bits wrap to; the
      // flag lets a parser refuse it rather than take it.
      ue_too_long = true;
      if (BitstreamReadU1() == 0)
        return BitstreamReadU(32) - 1;
      break;
    }
  }
  uint64_t suffix = BitstreamReadU(leading_zeros);
  return uint32_t(suffix + (uint64_t(1) << leading_zeros) - 1);
}

int BitstreamReadValue::BitstreamReadSe() {
  uint32_t k = BitstreamReadUe();
  if (k % 2 == 0)
    return -int(k / 2);
  return int((uint64_t(k) + 1) / 2);
}

uint32_t BitstreamReadValue::BitstreamPeekU1() const {
  if (cur >= end)
    return 0;
  return (*cur >> (bits_left - 1)) & 1u;
}

void BitstreamReadValue::BitstreamSkipU1() {
  if (cur >= end)
    overrun = true;
  if (--bits_left == 0) {
    bits_left = 8;
    if (cur < end)
      ++cur;
  }
}

void BitstreamReadValue::BitstreamSkipU(uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    BitstreamSkipU1();
}
