// Constant register tables of the cores and the table walk shared by them.
//
// A core's program for one command kind is a list of register ranges; the
// ranges expand, in order, to rows, and row k takes (or receives) word k of
// the caller's register union.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logger/logger.h"
#include "render_command.h"

namespace cmd_layer {

enum RowKind : uint8_t {
  kRowRead = 0,      // read back after the command
  kRowWrite = 1,     // written before the command
  kRowWriteRead = 2, // both
};

// Consecutive registers first_reg, first_reg + 4, ..., last_reg.
struct RegisterRange {
  uint32_t first_reg;
  uint32_t last_reg;
  RowKind kind;
  bool patch; // a write that may need patching
};

constexpr RegisterRange W(uint32_t first, uint32_t last) { return {first, last, kRowWrite, false}; }
constexpr RegisterRange W(uint32_t reg) { return W(reg, reg); }
constexpr RegisterRange WP(uint32_t first, uint32_t last) { return {first, last, kRowWrite, true}; }
constexpr RegisterRange WP(uint32_t reg) { return WP(reg, reg); }
constexpr RegisterRange R(uint32_t first, uint32_t last) { return {first, last, kRowRead, false}; }
constexpr RegisterRange R(uint32_t reg) { return R(reg, reg); }
constexpr RegisterRange WR(uint32_t reg) { return {reg, reg, kRowWriteRead, false}; }

constexpr uint32_t RangeRows(const RegisterRange &range) {
  return (range.last_reg - range.first_reg) / 4 + 1;
}

// One command kind: its rows and the command its send sequence issues.
struct RegisterProgram {
  const RegisterRange *ranges;
  uint32_t range_count;
  uint32_t command;

  constexpr uint32_t RowCount() const {
    uint32_t rows = 0;
    for (uint32_t i = 0; i < range_count; ++i)
      rows += RangeRows(ranges[i]);
    return rows;
  }
};

template <size_t N>
constexpr RegisterProgram Program(const RegisterRange (&ranges)[N], uint32_t command) {
  return {ranges, static_cast<uint32_t>(N), command};
}
// A program made of the send sequence alone.
constexpr RegisterProgram SendOnly(uint32_t command) { return {nullptr, 0, command}; }

template <size_t N> constexpr uint32_t WordCount(const RegisterRange (&ranges)[N]) {
  return Program(ranges, 0).RowCount();
}

struct CommandEntry {
  uint32_t cmd_type;
  RegisterProgram program;
};

// The program of cmd_type in a core's command table, or null.
const RegisterProgram *FindProgram(const CommandEntry *table, size_t count, uint32_t cmd_type);

// A core's walk over one program: generate_<core>_cmd or analysis_<core>_cmd.
using ProgramWalk = bool (*)(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                             const RegisterProgram &program);

// The body of generate_render_<core>_cmd and analysis_render_<core>_cmd:
// runs the walk on the program of info.cmd_type in the core's table, or logs
// "unsupported cmd_type :%d" and returns false when the table has none.
bool RunTableCommand(const CommandEntry *table, size_t count, ProgramWalk walk,
                     const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer);
template <size_t N>
bool RunTableCommand(const CommandEntry (&table)[N], ProgramWalk walk,
                     const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(table, N, walk, info, buffer);
}

// What the shared walk needs to know of a core.
struct CoreTraits {
  bool (*accepts_codec)(uint32_t codec_type); // null: any codec
  bool walks_single_row;                      // one-row programs still emit their record
};

// Checks the request; logs "paramters is invalid\n" and returns false.
bool ValidateRequest(const CoreTraits &core, const cmd_layer_info_msg &info,
                     const cmd_layer_buffer_msg *buffer, const RegisterProgram &program);
// Whether the write and read passes run for this program.
bool WalksRows(const CoreTraits &core, const RegisterProgram &program);
// Appends a write record for every written row, with patch entries.
bool WriteRows(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
               const RegisterProgram &program);
// Appends a read record for every read-back row.
bool ReadRows(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
              const RegisterProgram &program);
// Checks that `words` more fit in the command buffer; logs otherwise.
bool ReserveWords(const cmd_layer_info_msg &info, const cmd_layer_buffer_msg *buffer,
                  uint32_t words);
// Validates, then copies the read-back rows from the result mirror.
bool AnalyseRows(const CoreTraits &core, const cmd_layer_info_msg &info,
                 cmd_layer_buffer_msg *buffer, const RegisterProgram &program);

// The common generation: validate, write pass, send sequence, read pass.
using SendSizeFn = uint32_t (*)(uint32_t command);
using SendFn = uint32_t (*)(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                            uint32_t command);
bool GenerateProgram(const CoreTraits &core, SendSizeFn send_size, SendFn send,
                     const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
                     const RegisterProgram &program);

} // namespace cmd_layer

#define CMD_LAYER_LOG_ERROR(...) CMD_LOG(kLogError, __VA_ARGS__)

#define CMD_LAYER_LOG_UNSUPPORTED(cmd_type)                                                        \
  CMD_LAYER_LOG_ERROR("unsupported cmd_type :%d", static_cast<int>(cmd_type))

// The dispatch targets of generate_render_cmd and analysis_render_cmd for a
// core: generate_render_<core>_cmd and analysis_render_<core>_cmd.
#define CMD_LAYER_DECLARE_RENDER_ENTRIES(core)                                                     \
  bool generate_render_##core##_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);        \
  bool analysis_render_##core##_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer)

// Every entry of a table-driven core: the two dispatch targets, the walks
// generate_<core>_cmd and analysis_<core>_cmd, and the send sequence
// generate_send_<core>_cmd with its length get_send_<core>_cmd_size.
#define CMD_LAYER_DECLARE_CORE_ENTRIES(core)                                                       \
  CMD_LAYER_DECLARE_RENDER_ENTRIES(core);                                                          \
  bool generate_##core##_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,                \
                             const cmd_layer::RegisterProgram &program);                           \
  bool analysis_##core##_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,                \
                             const cmd_layer::RegisterProgram &program);                           \
  uint32_t generate_send_##core##_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,  \
                                      uint32_t command);                                           \
  uint32_t get_send_##core##_cmd_size(uint32_t command)
