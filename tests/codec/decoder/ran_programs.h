// The main register programs the stand-in driver ran, read from its trace:
// shared by the decoder tests of every core.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "vpu_standin.h"

namespace decoder_test {

// One program as the driver ran it: its register writes (last value wins),
// the registers it read, and the value written to the core's command
// register (0 when none).
struct RanProgram {
  uint32_t command = 0;
  std::map<uint32_t, uint32_t> writes;
  std::vector<uint32_t> reads;
  uint32_t At(uint32_t reg) const {
    auto found = writes.find(reg);
    return found == writes.end() ? 0xDEADBEEF : found->second;
  }
};

// The main programs the driver ran, in order (second programs left out),
// for a core whose command register is command_reg.
inline std::vector<RanProgram> Programs(vpu_standin::StandIn &driver, uint32_t command_reg) {
  std::vector<RanProgram> programs;
  bool open = false;
  for (const std::string &line : driver.Trace()) {
    const size_t at = line.find(" program ");
    if (at == std::string::npos) {
      open = false;
      continue;
    }
    if (!open)
      programs.emplace_back();
    open = true;
    unsigned reg = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str() + at, " program W 0x%X = 0x%X", &reg, &value) == 2) {
      programs.back().writes[reg] = value;
      if (reg == command_reg)
        programs.back().command = value;
    } else if (std::sscanf(line.c_str() + at, " program R 0x%X", &reg) == 1) {
      programs.back().reads.push_back(reg);
    }
  }
  return programs;
}

// Those of them that sent command.
inline std::vector<RanProgram> ProgramsOf(vpu_standin::StandIn &driver, uint32_t command_reg,
                                          uint32_t command) {
  std::vector<RanProgram> selected;
  for (const RanProgram &program : Programs(driver, command_reg))
    if (program.command == command)
      selected.push_back(program);
  return selected;
}

} // namespace decoder_test
