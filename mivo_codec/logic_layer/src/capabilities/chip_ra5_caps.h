/*
 * Stateless IChipCaps implementation that answers capability queries for the Ra5.
 */
#pragma once

#include "chip_caps.h"

class MIVO_CODEC_EXPORT ChipRa5Caps final : public IChipCaps {
public:
  int32_t GetChipCapabilites(CapsIndexType index, void *value) override;
};
