// Test-side decoder and executor of register programs, a stand-in for what
// the kernel VPU driver does with them. Reusable by fake drivers:
//   - DecodeProgram turns words into records and rejects malformed ones;
//   - RegisterProgramExecutor runs records on a RegisterFile: "wv2r" stores
//     the value, "rr2m" copies the register into the result buffer at byte
//     offset = register address, "wr2v" on a busy register completes the
//     command (the register takes the awaited value), any other wait must
//     already hold its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render_command.h"

namespace mivo_test {

enum class RecordKind { kWrite, kRead, kWait };

struct RegisterRecord {
  RecordKind kind;
  uint32_t reg;
  uint32_t value;     // written or awaited value; 0 for reads
  uint16_t wait_low;  // waits only
  uint16_t wait_high; // waits only

  static RegisterRecord Write(uint32_t reg, uint32_t value) {
    return {RecordKind::kWrite, reg, value, 0, 0};
  }
  static RegisterRecord Read(uint32_t reg) { return {RecordKind::kRead, reg, 0, 0, 0}; }
  static RegisterRecord Wait(uint32_t reg, uint32_t value, uint16_t low = kWaitLow,
                             uint16_t high = kWaitHigh) {
    return {RecordKind::kWait, reg, value, low, high};
  }
  bool operator==(const RegisterRecord &other) const;
  bool operator!=(const RegisterRecord &other) const { return !(*this == other); }
};

// "W 0x110 = 0x5", "R 0x108", "WAIT 0x70 == 0x0 (10, 1000)".
std::string FormatRecord(const RegisterRecord &record);
std::string FormatRecords(const std::vector<RegisterRecord> &records);

// Decodes word_count words; false with *error set for a length that is not a
// whole number of records, an unknown tag, or non-zero unused words.
bool DecodeProgram(const uint32_t *words, size_t word_count, std::vector<RegisterRecord> *records,
                   std::string *error);

// Stores each entry's value at its location, as the driver does before it
// runs an asynchronous program; false when a location is outside the
// program or not the value word of a write record.
bool ApplyPatches(uint32_t *program, size_t word_count, const cmd_layer_patch_entry *entries,
                  size_t entry_count, std::string *error);

class RegisterFile {
public:
  uint32_t Read(uint32_t reg) const; // 0 when never written
  void Write(uint32_t reg, uint32_t value) { registers_[reg] = value; }
  const std::map<uint32_t, uint32_t> &registers() const { return registers_; }

private:
  std::map<uint32_t, uint32_t> registers_;
};

class RegisterProgramExecutor {
public:
  // Called after every register write; a fake core reacts to its command
  // register here (for instance by filling its result registers).
  using WriteHook = std::function<void(uint32_t reg, uint32_t value, RegisterFile &registers)>;

  // The busy registers of the cores: 0x070 (TIDE, simulation model), 0x160
  // (CALA955).
  RegisterProgramExecutor();
  explicit RegisterProgramExecutor(std::vector<uint32_t> busy_registers);

  RegisterFile &registers() { return registers_; }
  void SetWriteHook(WriteHook hook) { write_hook_ = std::move(hook); }
  // Called from the write hook: the core refuses the command, and the run
  // fails with why as its error.
  void Refuse(std::string why) { refusal_ = std::move(why); }

  // Runs a program; result (result_words words, may be null when the
  // program reads nothing) mirrors the registers that were read. False with
  // *error on a malformed program, a read outside the result buffer, or a
  // wait that can never be satisfied.
  bool Run(const uint32_t *program, size_t word_count, uint32_t *result, size_t result_words,
           std::string *error);

  // The records of the last run, in execution order.
  const std::vector<RegisterRecord> &executed() const { return executed_; }

private:
  bool IsBusyRegister(uint32_t reg) const;

  std::vector<uint32_t> busy_registers_;
  RegisterFile registers_;
  WriteHook write_hook_;
  std::string refusal_;
  std::vector<RegisterRecord> executed_;
};

} // namespace mivo_test
