/*
 * Expands register programs to rows and runs the passes that the cores share. For generation, a
 * request is validated, its written rows become write records, the core's send sequence follows
 * and the read rows come last; each step appends at cmd_current_location and moves it on. For
 * analysis, cmd_buffer is instead indexed by register number, and selected rows are copied into
 * params. In both directions row k belongs to params[k], so the table order must match the
 * caller's register layout.
 */
#include "register_table.h"

// Macros, so that each message names the function that found the fault.
#define LOG_PARAM_SIZE(info, buffer)                                                               \
  CMD_LAYER_LOG_ERROR("out of param_size:%u cmd_type:%d\n", (buffer)->param_size,                  \
                      static_cast<int>((info).cmd_type))
#define LOG_CMD_BUFFER_SIZE(info, buffer)                                                          \
  CMD_LAYER_LOG_ERROR("out of cmd_buffer_size:%u cmd_type:%d cmd_current_location:%u\n",           \
                      (buffer)->cmd_buffer_size, static_cast<int>((info).cmd_type),                \
                      (buffer)->cmd_current_location)
#define LOG_INVALID() CMD_LAYER_LOG_ERROR("paramters is invalid\n")

namespace cmd_layer {

namespace {

// A row marked for patching gets a patch entry only when its value equals this one.
constexpr uint32_t kPatchValue = 16;
constexpr uint32_t kMaxInstanceIndex = 31;

// Calls visit(reg, range, k) for every row in table order; stops on false.
template <typename Visit> bool ForEachRow(const RegisterProgram &program, Visit visit) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < program.range_count; ++i) {
    const RegisterRange &range = program.ranges[i];
    // The counter is 64 bits wide so that a range ending at 0xFFFFFFFC stops instead of wrapping
    // to 0. k advances for rows the visitor skips too, which keeps it equal to the parameter
    // index.
    for (uint64_t reg = range.first_reg; reg <= range.last_reg; reg += 4, ++k)
      if (!visit(static_cast<uint32_t>(reg), range, k))
        return false;
  }
  return true;
}

// The same rows from last to first.
template <typename Visit> bool ForEachRowReversed(const RegisterProgram &program, Visit visit) {
  uint32_t k = program.RowCount();
  for (uint32_t i = program.range_count; i-- > 0;) {
    const RegisterRange &range = program.ranges[i];
    // Starts one step past the end and subtracts before visiting: for 0x180 to 0x188 it begins at
    // 0x18C and visits 0x188, 0x184 and 0x180. k starts at the row count and falls in step, so
    // each row gets the same k as in the forward walk.
    for (uint64_t reg = range.last_reg + uint64_t{4}; reg > range.first_reg;) {
      reg -= 4;
      --k;
      if (!visit(static_cast<uint32_t>(reg), range, k))
        return false;
    }
  }
  return true;
}

bool IsWritten(RowKind kind) { return kind == kRowWrite || kind == kRowWriteRead; }
bool IsReadBack(RowKind kind) { return kind == kRowRead || kind == kRowWriteRead; }
} // namespace

// The first match wins, and the result points into the table, so it lives as long as the table
// does.
const RegisterProgram *FindProgram(const CommandEntry *table, size_t count, uint32_t cmd_type) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].cmd_type == cmd_type)
      return &table[i].program;
  return nullptr;
}

bool RunTableCommand(const CommandEntry *table, size_t count, ProgramWalk walk,
                     const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer) {
  const RegisterProgram *program = FindProgram(table, count, info.cmd_type);
  if (program == nullptr) {
    CMD_LAYER_LOG_UNSUPPORTED(info.cmd_type);
    return false;
  }
  return walk(info, buffer, *program);
}

bool ValidateRequest(const CoreTraits &core, const cmd_layer_info_msg &info,
                     const cmd_layer_buffer_msg *buffer, const RegisterProgram &program) {
  // Null params pass for programs of at most one row, since a send-only or single-read program
  // never uses them; WriteRows checks again for a single written row. Instance 31 is still
  // accepted, 32 is not.
  bool valid = buffer != nullptr && (buffer->params != nullptr || program.RowCount() <= 1) &&
               buffer->cmd_buffer != nullptr && info.instance_index <= kMaxInstanceIndex &&
               (core.accepts_codec == nullptr || core.accepts_codec(info.codec_type));
  if (!valid)
    LOG_INVALID();
  return valid;
}

// No rows means no walk, two or more always walk, and a single row is left to the core's trait.
bool WalksRows(const CoreTraits &core, const RegisterProgram &program) {
  uint32_t rows = program.RowCount();
  return rows > 1 || (rows == 1 && core.walks_single_row);
}

// A program must fit the command buffer exactly: `words` more words are
// accepted when they end at or before its last word.
bool ReserveWords(const cmd_layer_info_msg &info, const cmd_layer_buffer_msg *buffer,
                  uint32_t words) {
  // The sum is taken in 64 bits so that a large location cannot wrap and appear to fit. With a
  // size of 100 words, 4 more fit at location 96 but not at 97. This only checks; the caller moves
  // the location.
  if (uint64_t{buffer->cmd_current_location} + words > buffer->cmd_buffer_size) {
    LOG_CMD_BUFFER_SIZE(info, buffer);
    return false;
  }
  return true;
}

bool WriteRows(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
               const RegisterProgram &program) {
  return ForEachRow(program, [&](uint32_t reg, const RegisterRange &range, uint32_t k) {
    if (!IsWritten(range.kind))
      return true;
    // k counts read rows as well, so param_size must exceed the index of the last written row, not
    // just the number of writes.
    if (k >= buffer->param_size) {
      LOG_PARAM_SIZE(info, buffer);
      return false;
    }
    // Only reachable for a one-row program, where a null union passes the
    // request check.
    if (buffer->params == nullptr) {
      LOG_INVALID();
      return false;
    }
    if (!ReserveWords(info, buffer, kRegisterRecordWords))
      return false;
    uint32_t value = buffer->params[k];
    buffer->cmd_current_location +=
        generate_write_register_cmd(buffer->cmd_buffer + buffer->cmd_current_location, reg, value);
    if (buffer->patch_buffer == nullptr || !range.patch || value != kPatchValue)
      return true;
    // patch_buffer_size is in bytes and patch_current_location counts entries, whereas the command
    // buffer is measured in words. On failure the write record above has already been appended.
    if ((uint64_t{buffer->patch_current_location} + 1) * sizeof(cmd_layer_patch_entry) >
        buffer->patch_buffer_size) {
      CMD_LAYER_LOG_ERROR("out of patch_buffer_size:%u cmd_type:%d patch_current_location:%u\n",
                          buffer->patch_buffer_size, static_cast<int>(info.cmd_type),
                          buffer->patch_current_location);
      return false;
    }
    // The value word is the third word of the record just written.
    buffer->patch_buffer[buffer->patch_current_location] = {buffer->cmd_current_location - 2,
                                                            kPatchValue};
    // For a record in words 40 to 43 the location is now 44, so the entry stored above names word
    // 42, the value.
    ++buffer->patch_current_location;
    return true;
  });
}

bool ReadRows(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
              const RegisterProgram &program) {
  // Needs no parameter index: this pass only asks for the registers to be read, and AnalyseRows
  // later puts the values into params.
  return ForEachRow(program, [&](uint32_t reg, const RegisterRange &range, uint32_t) {
    if (!IsReadBack(range.kind))
      return true;
    if (!ReserveWords(info, buffer, kRegisterRecordWords))
      return false;
    buffer->cmd_current_location +=
        generate_read_register_cmd(buffer->cmd_buffer + buffer->cmd_current_location, reg);
    return true;
  });
}

bool GenerateProgram(const CoreTraits &core, SendSizeFn send_size, SendFn send,
                     const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
                     const RegisterProgram &program) {
  if (!ValidateRequest(core, info, buffer, program))
    return false;
  bool walk = WalksRows(core, program);
  if (walk && !WriteRows(info, buffer, program))
    return false;
  uint32_t words = send_size(program.command);
  if (words > 0) {
    // Space for the full sequence is checked before send runs, because send gets only a pointer
    // and cannot see the buffer's end.
    if (!ReserveWords(info, buffer, words))
      return false;
    buffer->cmd_current_location += send(buffer->cmd_buffer + buffer->cmd_current_location,
                                         info.codec_type, info.instance_index, program.command);
  }
  // Comes last so that the reads follow the send sequence and, for commands that wait, its wait.
  return !walk || ReadRows(info, buffer, program);
}

bool AnalyseRows(const CoreTraits &core, const cmd_layer_info_msg &info,
                 cmd_layer_buffer_msg *buffer, const RegisterProgram &program) {
  if (!ValidateRequest(core, info, buffer, program))
    return false;
  // A one-row program reads nothing back, on every core.
  if (program.RowCount() <= 1)
    return true;
  // Rows of kind kRowWriteRead are always copied; the others only when their kind equals the
  // caller's read_kind, so kRowWrite there selects the written rows instead of the read ones.
  auto selected = [&](const RegisterRange &range) {
    return range.kind == kRowWriteRead || range.kind == buffer->read_kind;
  };
  // Check every row before storing any, so a failure leaves params intact.
  bool fits =
      ForEachRowReversed(program, [&](uint32_t reg, const RegisterRange &range, uint32_t k) {
        if (!selected(range))
          return true;
        // The buffer is a register mirror here, one word per register: 0x1C0 is word 112, so
        // cmd_buffer_size must be at least 113 to read it.
        if (reg / 4 >= buffer->cmd_buffer_size) {
          LOG_CMD_BUFFER_SIZE(info, buffer);
          return false;
        }
        if (k >= buffer->param_size) {
          LOG_PARAM_SIZE(info, buffer);
          return false;
        }
        return true;
      });
  if (!fits)
    return false;
  // Repeats the walk with the same selection, so each index used here has passed both checks
  // above.
  ForEachRowReversed(program, [&](uint32_t reg, const RegisterRange &range, uint32_t k) {
    if (selected(range))
      buffer->params[k] = buffer->cmd_buffer[reg / 4];
    return true;
  });
  return true;
}

} // namespace cmd_layer
