// TIDE517 decoder core (product 0x5170, command kinds 0 to 18), and the send
// sequence that TIDE511 shares with it.
#pragma once

#include "register_table.h"

CMD_LAYER_DECLARE_CORE_ENTRIES(tide517);

namespace cmd_layer {
// The TIDE5 cores accept HEVC (0) and AVC (2).
bool Tide5AcceptsCodec(uint32_t codec_type);
uint32_t Tide5SendSize(uint32_t command);
uint32_t Tide5Send(uint32_t *at, uint32_t codec_type, uint32_t instance_index, uint32_t command);
} // namespace cmd_layer
