// H.264 VUI and HRD parameter records and their writers (vui_parameters()
// and hrd_parameters() of H.264 Annex E).
#pragma once

#include <cstdint>

#include "cbs/bitstream.h"
#include "video_syntax_records.h"

class MIVO_EXPORT H264HrdBitstream : public BitstreamOperate {
public:
  bool CheckHrdParamValid(H264RawHRD &hrd);
  // Checks, then appends hrd_parameters(); writes nothing when the check fails.
  bool BuildPackedHrdBitStream(H264RawHRD &hrd);
};

class MIVO_EXPORT H264VuiBitstream : public H264HrdBitstream {
public:
  bool CheckVuiParamValid(H264RawVUI &vui);
  // Checks, then appends vui_parameters() with its nested HRD sets.
  bool BuildPackedVuiBitstream(H264RawVUI &vui);
};
