// The command tables of every core as the tests expect them, in the
// notation of ParseProgramNotation, with each core's send sequence.
#pragma once

#include <string>
#include <vector>

#include "command_test_support.h"

namespace mivo_test {

using SendFn = std::vector<RegisterRecord> (*)(uint32_t command, uint32_t codec, uint32_t instance);

struct CommandCase {
  uint32_t cmd_type;
  uint32_t command;
  uint32_t words;
  const char *program;
};

struct CoreCase {
  const char *name;
  uint32_t product_code;
  uint32_t codec_type; // one the core accepts
  uint32_t instance_index;
  SendFn send;
  bool walks_single_row;
  std::vector<CommandCase> commands;
};

// TIDE517, TIDE511, TIDE627, TIDE677, CALA955.
const std::vector<CoreCase> &HardwareCores();

struct IpcModelCase {
  uint32_t cmd_type;
  uint32_t command;
  uint32_t option;
  uint32_t words;
  const char *program;
};
const std::vector<IpcModelCase> &IpcModelCommands();

cmd_layer_info_msg Info(const CoreCase &core, uint32_t cmd_type);
// Words that differ from each other and from 16 (no patch entries).
std::vector<uint32_t> DistinctParams(uint32_t count);

} // namespace mivo_test
