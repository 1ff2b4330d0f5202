#include "cbs_fuzz_target.h"

#include <cstring>
#include <vector>

#include "cbs/bitstream.h"
#include "cbs/cbs_h265.h"

namespace {

// The first byte picks reads on a reader over the rest; each read checks
// that the reader never points past its data.
void DriveReader(const uint8_t *data, size_t size) {
  if (size < 2)
    return;
  std::vector<uint8_t> bytes(data + 2, data + size);  // exact-size copy for the sanitizers
  BitstreamReadValue reader(bytes.data(), uint32_t(bytes.size()));
  uint32_t script = uint32_t(data[0]) << 8 | data[1];
  reader.FindNalStartPrefix();
  for (int step = 0; step < 64; ++step) {
    switch ((script >> (step % 14)) & 7) {
    case 0: reader.BitstreamReadUe(); break;
    case 1: reader.BitstreamReadSe(); break;
    case 2: reader.BitstreamReadU(uint32_t(step % 33)); break;
    case 3: reader.BitstreamReadU8(); break;
    case 4: reader.BitstreamPeekU1(); break;
    case 5: reader.BitstreamSkipU(uint32_t(step % 9)); break;
    case 6: reader.BitstreamReadU1(); break;
    default: reader.FindNalStartPrefix(); break;
    }
    if (reader.cur > reader.end || reader.cur < reader.start)
      __builtin_trap();
  }
}

}  // namespace

void CbsFuzzOne(const uint8_t *data, size_t size) {
  if (size > (1u << 20))
    return;
  std::vector<uint8_t> nal(data, data + size);
  H265RawSPS sps;
  memset(&sps, 0, sizeof(sps));
  bool parsed = ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(nal.data()), uint32_t(nal.size()));
  if (parsed && sps.sps_max_sub_layers_minus1 > 6)
    __builtin_trap();
  DriveReader(data, size);
}
