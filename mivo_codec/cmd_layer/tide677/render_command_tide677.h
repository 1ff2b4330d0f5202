// TIDE677 encoder core (product 0x6770, command kinds 60 to 74).
#pragma once

#include "register_table.h"

CMD_LAYER_DECLARE_CORE_ENTRIES(tide677);
// Appends the closing wait of the commands that wait; returns its words.
uint32_t generate_common_tide677_cmd(uint32_t *at, uint32_t command);
