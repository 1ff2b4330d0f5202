// CALA955 decoder core (product 0x9800, command kinds 34 to 44).
#pragma once

#include "register_table.h"

CMD_LAYER_DECLARE_CORE_ENTRIES(cala955);
// Appends the closing wait of the commands that wait; returns its words.
uint32_t generate_common_cala955_cmd(uint32_t *at, uint32_t command);
// Writes the standard and auxiliary codec registers; returns its words.
uint32_t generate_codec_mode_cala955(uint32_t *at, uint32_t codec_type);
