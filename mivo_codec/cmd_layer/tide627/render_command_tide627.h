// TIDE627 encoder core (product 0x6270, command kinds 19 to 29), and the send
// sequence that TIDE677 shares with it.
#pragma once

#include "register_table.h"

CMD_LAYER_DECLARE_CORE_ENTRIES(tide627);
// Appends the closing wait of the commands that wait; returns its words.
uint32_t generate_common_tide627_cmd(uint32_t *at, uint32_t command);

namespace cmd_layer {
// The TIDE6 cores accept HEVC (1), AVC (3) and AV1 (27).
bool Tide6AcceptsCodec(uint32_t codec_type);
// Send sequence up to (not including) the closing wait; returns its words.
uint32_t Tide6SendWrites(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                         uint32_t command);
// Whether the command is one every TIDE6 core issues at all.
bool Tide6KnownCommand(uint32_t command);
// Words of Tide6SendWrites for the command.
uint32_t Tide6SendWriteWords(uint32_t command);
// Commands that both TIDE6 cores finish with a wait for the busy register.
bool Tide6AlwaysWaits(uint32_t command);
uint32_t Tide6WaitForBusy(uint32_t *at);
} // namespace cmd_layer
