/*
 * Binds the TIDE511 command kinds to their register rows and VPU commands, and runs them through
 * the shared table code. A request enters at one of the two render functions, which pass the
 * command table and a per-program function to RunTableCommand. That function adds the core traits
 * and, when building, the send sequence borrowed from TIDE5. Results are read back after the
 * driver has run the program, using the same table.
 */
#include "tide511/render_command_tide511.h"

#include "tide517/render_command_tide517.h"
#include "tide517/tide5_programs.h"

using namespace cmd_layer;

namespace {

constexpr CoreTraits kTide511 = {/*accepts_codec=*/Tide5AcceptsCodec, /*walks_single_row=*/false};

// Both directions use this one table, so the rows that built a program are also the rows that
// interpret its results. The query kinds share VPU_CMD_QUERY and differ in their rows; QUERY_53
// and QUERY_54 take kQuery9 and kQuery14, which TIDE517 uses as well.
constexpr CommandEntry kTide511Commands[] = {
    {CMD_TYPE_TIDE511_CREATE_INSTANCE, Program(tide5::kCreateInstance511, VPU_CMD_CREATE_INSTANCE)},
    {CMD_TYPE_TIDE511_INIT_SEQ, Program(tide5::kInitSeq, VPU_CMD_INIT_SEQ)},
    {CMD_TYPE_TIDE511_INIT_VPU, Program(tide5::kInitVpu511, VPU_CMD_INIT_VPU)},
    {CMD_TYPE_TIDE511_WAKEUP_VPU, Program(tide5::kWakeupVpu511, VPU_CMD_WAKEUP_VPU)},
    {CMD_TYPE_TIDE511_SET_FB, Program(tide5::kSetFb511, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE511_DEC_PIC, Program(tide5::kDecPic511, VPU_CMD_PIC)},
    {CMD_TYPE_TIDE511_QUERY_51, Program(tide5::kQuery51, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE511_QUERY_GET_RESULT, Program(tide5::kQueryGetResult, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE511_QUERY_53, Program(tide5::kQuery9, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE511_QUERY_54, Program(tide5::kQuery14, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE511_UPDATE_BS, Program(tide5::kUpdateBs, VPU_CMD_UPDATE_BS)},
    {CMD_TYPE_TIDE511_DESTROY_INSTANCE, Program(tide5::kDestroyInstance, VPU_CMD_DESTROY_INSTANCE)},
    {CMD_TYPE_TIDE511_FLUSH_INSTANCE, SendOnly(VPU_CMD_FLUSH_INSTANCE)},
    {CMD_TYPE_TIDE511_SLEEP_VPU, SendOnly(VPU_CMD_SLEEP_VPU)},
};

} // namespace

// Returns 0 for a command that has no send sequence, such as VPU_CMD_NONE.
uint32_t get_send_tide511_cmd_size(uint32_t command) { return Tide5SendSize(command); }

uint32_t generate_send_tide511_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                                   uint32_t command) {
  return Tide5Send(at, codec_type, instance_index, command);
}

bool generate_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  // The size function and the writer go in as a pair and must agree on the word count for each
  // command.
  return GenerateProgram(kTide511, get_send_tide511_cmd_size, generate_send_tide511_cmd, info,
                         buffer, program);
}

bool analysis_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  // No send functions are needed here, since reading back issues no command.
  return AnalyseRows(kTide511, info, buffer, program);
}

bool generate_render_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide511Commands, generate_tide511_cmd, info, buffer);
}

bool analysis_render_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide511Commands, analysis_tide511_cmd, info, buffer);
}
