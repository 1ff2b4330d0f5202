// The decoder over a TIDE511 core: the TIDE517 decoder with the TIDE511
// command types and word counts, always in bitstream mode, without
// UPDATE_FB, and with every linear frame registered with the driver.
#pragma once

#include <memory>

#include "tide_dec/tide517_decoder.h"

class Tide511Decoder : public Tide517Decoder {
public:
  explicit Tide511Decoder(std::shared_ptr<VpuDeviceInteraction> node);

  // The core has no UPDATE_FB: kCodecStatusFailed, nothing sent.
  uint32_t UpdateFb(_VPUResource *buffer, int slot) override;
};
