#include "command_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

namespace mivo_test {

namespace {

// Errors must reach stderr whatever the caller's environment says.
const int kLogLevelSet = setenv("VPU_LOG_LEVEL", "2", 1);

std::string Trim(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

} // namespace

std::vector<ExpectedRow> ParseProgramNotation(const std::string &text) {
  std::vector<ExpectedRow> rows;
  if (Trim(text) == "none")
    return rows;
  const std::string separator = "\xC2\xB7"; // the middle dot between items
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(separator, begin);
    std::string item =
        Trim(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    begin = end == std::string::npos ? text.size() + 1 : end + separator.size();

    unsigned first_word = 0, last_word = 0, first_reg = 0, last_reg = 0;
    char kind[4] = {}, patch[4] = {};
    int fields = std::sscanf(item.c_str(), "[%u-%u] %x-%x %3s %3s", &first_word, &last_word,
                             &first_reg, &last_reg, kind, patch);
    if (fields < 5) {
      patch[0] = 0;
      fields = std::sscanf(item.c_str(), "[%u] %x %3s %3s", &first_word, &first_reg, kind, patch);
      last_word = first_word;
      last_reg = first_reg;
      if (fields < 3) {
        ADD_FAILURE() << "bad program item '" << item << "'";
        return {};
      }
    }
    std::string k = kind;
    RowKind row_kind = k == "W" ? RowKind::kWrite : k == "R" ? RowKind::kRead : RowKind::kWriteRead;
    if ((k != "W" && k != "R" && k != "WR") || (patch[0] && std::string(patch) != "P")) {
      ADD_FAILURE() << "bad kind in '" << item << "'";
      return {};
    }
    if (first_word != rows.size() || (last_reg - first_reg) / 4 != last_word - first_word ||
        (last_reg - first_reg) % 4 != 0) {
      ADD_FAILURE() << "words and registers disagree in '" << item << "'";
      return {};
    }
    for (uint32_t reg = first_reg; reg <= last_reg; reg += 4)
      rows.push_back({reg, row_kind, patch[0] == 'P'});
  }
  return rows;
}

std::vector<RegisterRecord> ExpectedProgram(const std::vector<ExpectedRow> &rows,
                                            const std::vector<uint32_t> &params,
                                            const std::vector<RegisterRecord> &send,
                                            bool walks_single_row) {
  bool walk = rows.size() > 1 || (rows.size() == 1 && walks_single_row);
  std::vector<RegisterRecord> records;
  for (size_t k = 0; walk && k < rows.size(); ++k)
    if (rows[k].kind != RowKind::kRead)
      records.push_back(RegisterRecord::Write(rows[k].reg, params.at(k)));
  records.insert(records.end(), send.begin(), send.end());
  for (size_t k = 0; walk && k < rows.size(); ++k)
    if (rows[k].kind != RowKind::kWrite)
      records.push_back(RegisterRecord::Read(rows[k].reg));
  return records;
}

std::vector<RegisterRecord> Tide5Send(uint32_t command, uint32_t codec, uint32_t instance) {
  std::vector<RegisterRecord> send = {RegisterRecord::Write(0x070, 1),
                                      RegisterRecord::Write(0x100, command)};
  if (command == VPU_CMD_INIT_VPU || command == VPU_CMD_WAKEUP_VPU) {
    send.push_back(RegisterRecord::Write(0x06C, 1));
  } else {
    send.push_back(RegisterRecord::Write(0x110, codec << 16 | instance));
    send.push_back(RegisterRecord::Write(0x038, 1));
  }
  send.push_back(RegisterRecord::Wait(0x070, 0));
  return send;
}

static std::vector<RegisterRecord> Tide6Send(uint32_t command, uint32_t codec, uint32_t instance,
                                             bool waits) {
  if (command == VPU_CMD_NONE)
    return {};
  std::vector<RegisterRecord> send = {RegisterRecord::Write(0x070, 1),
                                      RegisterRecord::Write(0x200, command)};
  if (command == VPU_CMD_INIT_VPU || command == VPU_CMD_WAKEUP_VPU) {
    send.push_back(RegisterRecord::Write(0x06C, 1));
  } else {
    uint32_t low = command == VPU_CMD_CREATE_INSTANCE ? 0 : instance;
    send.push_back(RegisterRecord::Write(0x210, codec << 16 | low));
    send.push_back(RegisterRecord::Write(0x038, 1));
  }
  if (waits)
    send.push_back(RegisterRecord::Wait(0x070, 0));
  return send;
}

std::vector<RegisterRecord> Tide627Send(uint32_t command, uint32_t codec, uint32_t instance) {
  bool waits =
      command != VPU_CMD_INIT_SEQ && command != VPU_CMD_PIC && command != VPU_CMD_SET_PARAM;
  return Tide6Send(command, codec, instance, waits);
}

std::vector<RegisterRecord> Tide677Send(uint32_t command, uint32_t codec, uint32_t instance) {
  return Tide6Send(command, codec, instance, true);
}

std::vector<RegisterRecord> Cala955Send(uint32_t command, uint32_t codec, uint32_t instance) {
  if (command == CALA955_CMD_NONE)
    return {};
  struct Mode {
    uint32_t codec, standard, aux;
  };
  static const Mode kModes[] = {{2, 0, 0},    {49, 1, ~0u}, {50, 2, ~0u}, {51, 3, 0}, {52, 4, ~0u},
                                {53, 5, ~0u}, {54, 3, 0},   {55, 3, 1},   {56, 7, 0}, {57, 7, 2}};
  std::vector<RegisterRecord> send = {RegisterRecord::Write(0x160, 1),
                                      RegisterRecord::Write(0x168, instance)};
  for (const Mode &mode : kModes) {
    if (mode.codec == codec) {
      send.push_back(RegisterRecord::Write(0x16C, mode.standard));
      send.push_back(RegisterRecord::Write(0x178, mode.aux));
    }
  }
  send.push_back(RegisterRecord::Write(0x164, command));
  if (command != CALA955_CMD_SEQ_INIT && command != CALA955_CMD_PIC_RUN)
    send.push_back(RegisterRecord::Wait(0x160, 0));
  return send;
}

std::vector<RegisterRecord> IpcModelSend(uint32_t command, uint32_t instance_word) {
  return {RegisterRecord::Write(0x200, command),
          RegisterRecord::Write(0x204, instance_word),
          RegisterRecord::Write(0x070, 1),
          RegisterRecord::Write(0x038, 1),
          RegisterRecord::Wait(0x070, 0),
          RegisterRecord::Read(0x208),
          RegisterRecord::Read(0x20C)};
}

std::string CaptureLog(const std::function<void()> &fn) {
  (void)kLogLevelSet;
  testing::internal::CaptureStderr();
  fn();
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

ProgramBuffers::ProgramBuffers(std::vector<uint32_t> param_words, uint32_t cmd_words,
                               uint32_t patch_entries)
    : params(std::move(param_words)), cmd(cmd_words, 0xDEADBEEF),
      patches(patch_entries, {0xDEADBEEF, 0xDEADBEEF}) {
  msg = {};
  msg.params = params.empty() ? nullptr : params.data();
  msg.param_size = static_cast<uint32_t>(params.size());
  msg.cmd_buffer = cmd.data();
  msg.cmd_buffer_size = cmd_words;
  msg.patch_buffer = patches.empty() ? nullptr : patches.data();
  msg.patch_buffer_size = static_cast<uint32_t>(patches.size() * sizeof(cmd_layer_patch_entry));
}

std::vector<RegisterRecord> ProgramBuffers::Records() const {
  std::vector<RegisterRecord> records;
  std::string error;
  EXPECT_TRUE(DecodeProgram(cmd.data(), msg.cmd_current_location, &records, &error)) << error;
  return records;
}

} // namespace mivo_test
