// Helpers of the command-layer tests: the tables' program notation, the
// expected send sequences of each core, and log capture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "register_program_executor.h"
#include "render_command.h"

namespace mivo_test {

enum class RowKind { kRead, kWrite, kWriteRead };

struct ExpectedRow {
  uint32_t reg;
  RowKind kind;
  bool patch;
};

// Parses "[0] 0x114 W P · [3-4] 0x120-0x124 W · [8-9] 0x108-0x10C R" (or
// "none") into rows; fails the current test on malformed text or word
// numbers that are not consecutive from 0.
std::vector<ExpectedRow> ParseProgramNotation(const std::string &text);

// The records of a whole program: the writes of the written rows from
// params, the send sequence, the reads of the read-back rows. The rows take
// part when there are at least two of them, or one with walks_single_row.
std::vector<RegisterRecord> ExpectedProgram(const std::vector<ExpectedRow> &rows,
                                            const std::vector<uint32_t> &params,
                                            const std::vector<RegisterRecord> &send,
                                            bool walks_single_row);

// Expected send sequences of the cores.
std::vector<RegisterRecord> Tide5Send(uint32_t command, uint32_t codec, uint32_t instance);
std::vector<RegisterRecord> Tide627Send(uint32_t command, uint32_t codec, uint32_t instance);
std::vector<RegisterRecord> Tide677Send(uint32_t command, uint32_t codec, uint32_t instance);
std::vector<RegisterRecord> Cala955Send(uint32_t command, uint32_t codec, uint32_t instance);
std::vector<RegisterRecord> IpcModelSend(uint32_t command, uint32_t instance_word);

// Runs fn and returns what the library logged on stderr meanwhile.
std::string CaptureLog(const std::function<void()> &fn);

// A command buffer, patch buffer and buffer message ready for generation.
struct ProgramBuffers {
  explicit ProgramBuffers(std::vector<uint32_t> param_words, uint32_t cmd_words = 1024,
                          uint32_t patch_entries = 0);
  std::vector<uint32_t> params;
  std::vector<uint32_t> cmd;
  std::vector<cmd_layer_patch_entry> patches;
  cmd_layer_buffer_msg msg;

  // The records written so far; fails the test on a malformed program.
  std::vector<RegisterRecord> Records() const;
};

} // namespace mivo_test
