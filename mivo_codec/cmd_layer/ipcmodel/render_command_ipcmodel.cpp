/*
 * Builds the register records that drive the encoder model, using the shared row walk but its own
 * send sequence. The render entry finds the command kind in a constant table, packs the instance
 * and option into one word and calls generate_ipcmodel_program. That function emits the row
 * writes, a fixed block of seven records and then the row reads. The analysis entry only logs and
 * fails.
 */
#include "ipcmodel/render_command_ipcmodel.h"

using namespace cmd_layer;

namespace {

constexpr uint32_t kBusyReg = 0x070;
constexpr uint32_t kHostIntReg = 0x038;
constexpr uint32_t kCommandReg = 0x200;
constexpr uint32_t kInstanceReg = 0x204;
constexpr uint32_t kResultRegs[] = {0x208, 0x20C};
// Four writes, the wait and the two result reads.
constexpr uint32_t kSendWords = 7 * kRegisterRecordWords;

// Any codec; the instance range is checked as for the hardware cores.
constexpr CoreTraits kIpcModel = {/*accepts_codec=*/nullptr, /*walks_single_row=*/false};

// The option separates programs that query a result from the others; it ends up in bits 6 to 10 of
// the instance word.
constexpr uint32_t kOptionNone = 0;
constexpr uint32_t kOptionQuery = 1;

constexpr RegisterRange kCreateInstance[] = {W(0x100, 0x104)};
constexpr RegisterRange kSetParam[] = {W(0x100, 0x118), W(0x120, 0x164)};
constexpr RegisterRange kQuerySetParamResult[] = {R(0x100, 0x110)};
constexpr RegisterRange kEncPic[] = {W(0x100, 0x12C), W(0x158, 0x184), W(0x18C, 0x190)};
constexpr RegisterRange kQueryEncPicResult[] = {R(0x100, 0x118)};

static_assert(WordCount(kCreateInstance) == 2 && WordCount(kSetParam) == 25 &&
              WordCount(kQuerySetParamResult) == 5 && WordCount(kEncPic) == 26 &&
              WordCount(kQueryEncPicResult) == 7);

struct IpcModelEntry {
  uint32_t cmd_type;
  RegisterProgram program;
  uint32_t option;
};

// Both query kinds issue VPU_CMD_QUERY and have only read rows, so their write pass emits nothing
// and the results are read after the wait.
constexpr IpcModelEntry kIpcModelCommands[] = {
    {CMD_TYPE_IPCMODEL_CREATE_INSTANCE, Program(kCreateInstance, VPU_CMD_CREATE_INSTANCE),
     kOptionNone},
    {CMD_TYPE_IPCMODEL_SET_PARAM, Program(kSetParam, VPU_CMD_SET_PARAM), kOptionNone},
    {CMD_TYPE_IPCMODEL_QUERY_SET_PARAM_RESULT, Program(kQuerySetParamResult, VPU_CMD_QUERY),
     kOptionQuery},
    {CMD_TYPE_IPCMODEL_ENC_PIC, Program(kEncPic, VPU_CMD_PIC), kOptionNone},
    {CMD_TYPE_IPCMODEL_QUERY_ENC_PIC_RESULT, Program(kQueryEncPicResult, VPU_CMD_QUERY),
     kOptionQuery},
};

} // namespace

// On failure, records already appended stay in the buffer and the location is not moved back. A
// program without rows skips both passes and may come with null params.
bool generate_ipcmodel_program(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
                               const RegisterProgram &program, IpcModelCommand command) {
  if (!ValidateRequest(kIpcModel, info, buffer, program))
    return false;
  bool walk = WalksRows(kIpcModel, program);
  if (walk && !WriteRows(info, buffer, program))
    return false;
  if (!ReserveWords(info, buffer, kSendWords))
    return false;
  uint32_t *p = buffer->cmd_buffer + buffer->cmd_current_location;
  // Command and instance word are in place before busy is raised; the wait for busy to return to 0
  // must precede the result reads, or they could fetch old values.
  p += generate_write_register_cmd(p, kCommandReg, command.command);
  p += generate_write_register_cmd(p, kInstanceReg, command.instance_word);
  p += generate_write_register_cmd(p, kBusyReg, 1);
  p += generate_write_register_cmd(p, kHostIntReg, 1);
  p += generate_wait_register_cmd(p, kBusyReg, 0, kWaitLow, kWaitHigh);
  for (uint32_t reg : kResultRegs)
    p += generate_read_register_cmd(p, reg);
  // Advances by the reserved constant, not by p, so a record added above must also be counted in
  // kSendWords.
  buffer->cmd_current_location += kSendWords;
  return !walk || ReadRows(info, buffer, program);
}

bool generate_render_ipcmodel_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  for (const IpcModelEntry &entry : kIpcModelCommands) {
    if (entry.cmd_type != info.cmd_type)
      continue;
    // Instance 3 with kOptionQuery gives 3 | (1 << 6) = 67. Validation later limits the instance
    // to 31, so the six-bit mask loses nothing for an accepted request.
    uint32_t instance_word = (info.instance_index & 0x3F) | ((entry.option & 0x1F) << 6);
    return generate_ipcmodel_program(info, buffer, entry.program,
                                     {entry.program.command, instance_word});
  }
  CMD_LAYER_LOG_UNSUPPORTED(info.cmd_type);
  return false;
}

bool analysis_render_ipcmodel_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *) {
  CMD_LAYER_LOG_UNSUPPORTED(info.cmd_type);
  return false;
}
