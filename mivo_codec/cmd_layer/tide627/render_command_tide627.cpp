/*
 * Defines the TIDE6 send sequence and binds the TIDE627 command kinds to their register rows. The
 * sequence is split into the register writes and a closing wait, because some commands go out
 * without the wait. generate_send_tide627_cmd joins the two parts, and get_send_tide627_cmd_size
 * gives the matching length. The render functions pass the command table to RunTableCommand, which
 * is given one per-program function for building and another for reading back.
 */
#include "tide627/render_command_tide627.h"

#include "tide627/tide6_programs.h"

using namespace cmd_layer;

namespace cmd_layer {

namespace {
constexpr uint32_t kBusyReg = 0x070;
constexpr uint32_t kWakeReg = 0x06C;
constexpr uint32_t kHostIntReg = 0x038;
// The command and instance registers sit at 0x200 and 0x210, where the TIDE5 sequence uses 0x100
// and 0x110; the busy, wake and kHostIntReg addresses are the same in both.
constexpr uint32_t kCommandReg = 0x200;
constexpr uint32_t kInstanceInfoReg = 0x210;

bool IsPowerCommand(uint32_t command) {
  return command == VPU_CMD_INIT_VPU || command == VPU_CMD_WAKEUP_VPU;
}
} // namespace

// False covers two cases: a known command that ends without a wait (INIT_SEQ, PIC, SET_PARAM) and
// a command that is not known at all. Tide6KnownCommand tells them apart.
bool Tide6AlwaysWaits(uint32_t command) {
  switch (command) {
  case VPU_CMD_INIT_VPU:
  case VPU_CMD_WAKEUP_VPU:
  case VPU_CMD_SLEEP_VPU:
  case VPU_CMD_CREATE_INSTANCE:
  case VPU_CMD_FLUSH_INSTANCE:
  case VPU_CMD_DESTROY_INSTANCE:
  case VPU_CMD_SET_FB:
  case VPU_CMD_QUERY:
    return true;
  default:
    return false;
  }
}

uint32_t Tide6SendWriteWords(uint32_t command) {
  if (!Tide6KnownCommand(command))
    return 0;
  // Counts the writes without the wait: 12 words for the power commands, 16 for the others.
  return (IsPowerCommand(command) ? 3 : 4) * kRegisterRecordWords;
}

bool Tide6AcceptsCodec(uint32_t codec_type) {
  return codec_type == CODEC_TYPE_TIDE6_HEVC || codec_type == CODEC_TYPE_TIDE6_AVC ||
         codec_type == CODEC_TYPE_TIDE6_AV1;
}

// A waiting command is known by being listed in Tide6AlwaysWaits; the three without a wait are
// added here. VPU_CMD_UPDATE_BS and VPU_CMD_NONE are in neither group, so they get size 0 and no
// records.
bool Tide6KnownCommand(uint32_t command) {
  return Tide6AlwaysWaits(command) || command == VPU_CMD_INIT_SEQ || command == VPU_CMD_PIC ||
         command == VPU_CMD_SET_PARAM;
}

uint32_t Tide6SendWrites(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                         uint32_t command) {
  if (!Tide6KnownCommand(command))
    return 0;
  uint32_t *p = at;
  // Busy is raised for the commands without a closing wait as well.
  p += generate_write_register_cmd(p, kBusyReg, 1);
  p += generate_write_register_cmd(p, kCommandReg, command);
  if (IsPowerCommand(command)) {
    p += generate_write_register_cmd(p, kWakeReg, 1);
  } else {
    // The instance does not exist before CREATE_INSTANCE has run.
    uint32_t instance = command == VPU_CMD_CREATE_INSTANCE ? 0 : (instance_index & 0xFFFF);
    // HEVC (1) on instance 3 gives 0x00010003, but 0x00010000 for CREATE_INSTANCE, whatever index
    // was passed.
    p += generate_write_register_cmd(p, kInstanceInfoReg, (codec_type << 16) | instance);
    p += generate_write_register_cmd(p, kHostIntReg, 1);
  }
  return static_cast<uint32_t>(p - at);
}

uint32_t Tide6WaitForBusy(uint32_t *at) {
  return generate_wait_register_cmd(at, kBusyReg, 0, kWaitLow, kWaitHigh);
}

} // namespace cmd_layer

namespace {

constexpr CoreTraits kTide627 = {/*accepts_codec=*/Tide6AcceptsCodec, /*walks_single_row=*/false};

// SET_FB and SET_FB_23 issue the same command with different rows. QUERY_ENC_GET_RESULT carries
// VPU_CMD_NONE, for which the send size is 0, so its registers go out with no command, while the
// other two queries issue VPU_CMD_QUERY.
constexpr CommandEntry kTide627Commands[] = {
    {CMD_TYPE_TIDE627_CREATE_INSTANCE, Program(tide6::kCreateInstance627, VPU_CMD_CREATE_INSTANCE)},
    {CMD_TYPE_TIDE627_SET_PARAM, Program(tide6::kSetParam627, VPU_CMD_SET_PARAM)},
    {CMD_TYPE_TIDE627_INIT_SEQ, Program(tide6::kInitSeq627, VPU_CMD_INIT_SEQ)},
    {CMD_TYPE_TIDE627_SET_FB, Program(tide6::kSetFb627, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE627_SET_FB_23, Program(tide6::kSetFbShort627, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE627_ENC_PIC, Program(tide6::kEncPic627, VPU_CMD_PIC)},
    {CMD_TYPE_TIDE627_QUERY_ENC_GET_RESULT, Program(tide6::kQueryEncGetResult627, VPU_CMD_NONE)},
    {CMD_TYPE_TIDE627_QUERY_26, Program(tide6::kQueryWrite, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE627_QUERY_27, Program(tide6::kQueryRead627, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE627_INIT_VPU, Program(tide6::kInitVpu627, VPU_CMD_INIT_VPU)},
    {CMD_TYPE_TIDE627_DESTROY_INSTANCE, Program(tide6::kDestroyInstance, VPU_CMD_DESTROY_INSTANCE)},
};

} // namespace

// TIDE627 issues its picture, parameter and sequence commands without a
// closing wait: the encoder submits those asynchronously.
uint32_t generate_common_tide627_cmd(uint32_t *at, uint32_t command) {
  return Tide6AlwaysWaits(command) ? Tide6WaitForBusy(at) : 0;
}

uint32_t get_send_tide627_cmd_size(uint32_t command) {
  if (!Tide6KnownCommand(command))
    return 0;
  // INIT_VPU takes 12 + 4 = 16 words, CREATE_INSTANCE 16 + 4 = 20, and PIC 16 with no wait.
  return Tide6SendWriteWords(command) + (Tide6AlwaysWaits(command) ? kRegisterRecordWords : 0);
}

uint32_t generate_send_tide627_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                                   uint32_t command) {
  uint32_t words = Tide6SendWrites(at, codec_type, instance_index, command);
  if (words == 0)
    return 0;
  // The wait goes directly behind the writes, and the sum must equal get_send_tide627_cmd_size for
  // the same command.
  return words + generate_common_tide627_cmd(at + words, command);
}

bool generate_tide627_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return GenerateProgram(kTide627, get_send_tide627_cmd_size, generate_send_tide627_cmd, info,
                         buffer, program);
}

bool analysis_tide627_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  // Needs the rows and traits but no send functions, as it issues no command.
  return AnalyseRows(kTide627, info, buffer, program);
}

bool generate_render_tide627_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide627Commands, generate_tide627_cmd, info, buffer);
}

// Takes the same table as the build side, so info.cmd_type must be the kind the program was built
// with for the rows to line up.
bool analysis_render_tide627_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide627Commands, analysis_tide627_cmd, info, buffer);
}
