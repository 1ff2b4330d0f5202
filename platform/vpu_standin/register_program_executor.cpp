/*
 * Decodes register programs into records, patches their write values and executes them against a
 * map of registers. Run decodes the whole program first, then takes the records in order; after
 * each write it calls the hook, through which a fake core can fill registers for later reads or
 * refuse the command. Registers persist from one run to the next, while the list of executed
 * records starts afresh. Failures come back as false with a text in error.
 */
#include "register_program_executor.h"

#include <algorithm>
#include <cstdio>

namespace mivo_test {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

} // namespace

bool RegisterRecord::operator==(const RegisterRecord &other) const {
  return kind == other.kind && reg == other.reg && value == other.value &&
         wait_low == other.wait_low && wait_high == other.wait_high;
}

std::string FormatRecord(const RegisterRecord &record) {
  switch (record.kind) {
  case RecordKind::kWrite:
    return "W " + Hex(record.reg) + " = " + Hex(record.value);
  case RecordKind::kRead:
    return "R " + Hex(record.reg);
  case RecordKind::kWait:
    return "WAIT " + Hex(record.reg) + " == " + Hex(record.value) + " (" +
           std::to_string(record.wait_low) + ", " + std::to_string(record.wait_high) + ")";
  }
  return "?";
}

std::string FormatRecords(const std::vector<RegisterRecord> &records) {
  std::string text;
  for (size_t i = 0; i < records.size(); ++i)
    text += "  [" + std::to_string(i) + "] " + FormatRecord(records[i]) + "\n";
  return text;
}

// Word 0 of a record is its tag, word 1 the register, word 2 the value and word 3 the wait times.
// An empty program succeeds with no records. On failure, records still holds those decoded before
// the bad one.
bool DecodeProgram(const uint32_t *words, size_t word_count, std::vector<RegisterRecord> *records,
                   std::string *error) {
  records->clear();
  if (word_count % kRegisterRecordWords != 0) {
    *error = "program of " + std::to_string(word_count) + " words is not a whole number of records";
    return false;
  }
  for (size_t at = 0; at < word_count; at += kRegisterRecordWords) {
    const uint32_t *w = words + at;
    std::string where = "record at word " + std::to_string(at);
    switch (w[0]) {
    case kRegisterWriteTag:
      if (w[3] != 0) {
        *error = where + ": write with non-zero word 3";
        return false;
      }
      records->push_back(RegisterRecord::Write(w[1], w[2]));
      break;
    case kRegisterReadTag:
      if (w[2] != 0 || w[3] != 0) {
        *error = where + ": read with non-zero words 2-3";
        return false;
      }
      records->push_back(RegisterRecord::Read(w[1]));
      break;
    case kRegisterWaitTag:
      // Word 3 packs both times, low in the lower half: 0x03E8000A gives 10 and 1000.
      records->push_back(RegisterRecord::Wait(w[1], w[2], static_cast<uint16_t>(w[3] & 0xFFFF),
                                              static_cast<uint16_t>(w[3] >> 16)));
      break;
    default:
      *error = where + ": unknown tag " + Hex(w[0]);
      return false;
    }
  }
  return true;
}

// Entries are checked and stored one at a time, so those before a rejected entry stay applied.
bool ApplyPatches(uint32_t *program, size_t word_count, const cmd_layer_patch_entry *entries,
                  size_t entry_count, std::string *error) {
  for (size_t i = 0; i < entry_count; ++i) {
    uint32_t location = entries[i].value_location;
    // The bounds test comes first because the tag lookup reads two words back from location.
    bool value_word = location >= 2 && location < word_count &&
                      location % kRegisterRecordWords == 2 &&
                      program[location - 2] == kRegisterWriteTag;
    if (!value_word) {
      *error = "patch entry " + std::to_string(i) + " points at word " + std::to_string(location) +
               ", not the value of a write record";
      return false;
    }
    program[location] = entries[i].value;
  }
  return true;
}

// Looks up with find rather than the index operator, so reading an unwritten register adds no
// entry to registers().
uint32_t RegisterFile::Read(uint32_t reg) const {
  auto found = registers_.find(reg);
  return found == registers_.end() ? 0 : found->second;
}

RegisterProgramExecutor::RegisterProgramExecutor() : RegisterProgramExecutor({0x070, 0x160}) {}

RegisterProgramExecutor::RegisterProgramExecutor(std::vector<uint32_t> busy_registers)
    : busy_registers_(std::move(busy_registers)) {}

bool RegisterProgramExecutor::IsBusyRegister(uint32_t reg) const {
  return std::find(busy_registers_.begin(), busy_registers_.end(), reg) != busy_registers_.end();
}

bool RegisterProgramExecutor::Run(const uint32_t *program, size_t word_count, uint32_t *result,
                                  size_t result_words, std::string *error) {
  std::vector<RegisterRecord> records;
  // Cleared before decoding, so a malformed program leaves no records of an earlier run behind.
  executed_.clear();
  if (!DecodeProgram(program, word_count, &records, error))
    return false;
  for (const RegisterRecord &record : records) {
    // Recorded before it takes effect, so after a failure the last entry of executed() is the
    // record that failed.
    executed_.push_back(record);
    switch (record.kind) {
    case RecordKind::kWrite:
      // The value is stored before the hook runs, so the hook finds it, and the arguments written
      // earlier, in the register file.
      registers_.Write(record.reg, record.value);
      if (write_hook_)
        write_hook_(record.reg, record.value, registers_);
      // A hook can't return a failure, so Refuse leaves its reason here to be picked up once the
      // hook returns. Clearing it keeps the next run from failing for the same reason.
      if (!refusal_.empty()) {
        *error = refusal_;
        refusal_.clear();
        return false;
      }
      break;
    case RecordKind::kRead:
      // The register address doubles as byte offset into result: 0x108 lands in word 66, so the
      // buffer needs at least 67 words. Unaligned addresses have no word and fail.
      if (record.reg % 4 != 0 || result == nullptr || record.reg / 4 >= result_words) {
        *error = "read of " + Hex(record.reg) + " outside the result buffer of " +
                 std::to_string(result_words) + " words";
        return false;
      }
      result[record.reg / 4] = registers_.Read(record.reg);
      break;
    case RecordKind::kWait:
      if (IsBusyRegister(record.reg)) {
        // The core finishes the command the program is waiting for.
        registers_.Write(record.reg, record.value);
      } else if (registers_.Read(record.reg) != record.value) {
        *error = "wait for " + Hex(record.reg) + " == " + Hex(record.value) + " times out (holds " +
                 Hex(registers_.Read(record.reg)) + ")";
        return false;
      }
      break;
    }
  }
  return true;
}

} // namespace mivo_test
