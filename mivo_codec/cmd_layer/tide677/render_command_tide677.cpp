/*
 * Binds the TIDE677 command kinds to their register programs and builds or analyses their command
 * buffers. Both public entries pass the same table to RunTableCommand with a different handler, so
 * generation and analysis work from the same register layout. Generation hands GenerateProgram a
 * size function and a send function, which have to agree on the words of each command.
 */
#include "tide677/render_command_tide677.h"

#include "tide627/render_command_tide627.h"
#include "tide627/tide6_programs.h"

using namespace cmd_layer;

namespace {

constexpr CoreTraits kTide677 = {/*accepts_codec=*/Tide6AcceptsCodec, /*walks_single_row=*/false};

// The kind, not the VPU command, identifies a program: SET_FB and SET_FB_64 both issue
// VPU_CMD_SET_FB, with 139 and 11 words, and the two query kinds share VPU_CMD_QUERY.
constexpr CommandEntry kTide677Commands[] = {
    {CMD_TYPE_TIDE677_CREATE_INSTANCE, Program(tide6::kCreateInstance677, VPU_CMD_CREATE_INSTANCE)},
    {CMD_TYPE_TIDE677_SET_PARAM, Program(tide6::kSetParam677, VPU_CMD_SET_PARAM)},
    {CMD_TYPE_TIDE677_INIT_SEQ, Program(tide6::kInitSeq677, VPU_CMD_INIT_SEQ)},
    {CMD_TYPE_TIDE677_SET_FB, Program(tide6::kSetFb677, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE677_SET_FB_64, Program(tide6::kSetFbShort677, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE677_ENC_PIC, Program(tide6::kEncPic677, VPU_CMD_PIC)},
    {CMD_TYPE_TIDE677_QUERY_ENC_GET_RESULT, Program(tide6::kQueryEncGetResult677, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE677_QUERY_72, Program(tide6::kQueryWrite, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE677_DESTROY_INSTANCE, Program(tide6::kDestroyInstance, VPU_CMD_DESTROY_INSTANCE)},
};

} // namespace

// Unlike TIDE627, every command that TIDE677 issues ends with the wait.
uint32_t generate_common_tide677_cmd(uint32_t *at, uint32_t command) {
  return Tide6KnownCommand(command) ? Tide6WaitForBusy(at) : 0;
}

uint32_t get_send_tide677_cmd_size(uint32_t command) {
  if (!Tide6KnownCommand(command))
    return 0;
  // The extra record is the closing wait, so this sum must change along with
  // generate_common_tide677_cmd.
  return Tide6SendWriteWords(command) + kRegisterRecordWords;
}

uint32_t generate_send_tide677_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                                   uint32_t command) {
  uint32_t words = Tide6SendWrites(at, codec_type, instance_index, command);
  // Zero words means no send sequence, so no wait is appended on its own.
  if (words == 0)
    return 0;
  // The wait starts right behind the writes, and the total covers both.
  return words + generate_common_tide677_cmd(at + words, command);
}

bool generate_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return GenerateProgram(kTide677, get_send_tide677_cmd_size, generate_send_tide677_cmd, info,
                         buffer, program);
}

bool analysis_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return AnalyseRows(kTide677, info, buffer, program);
}

bool generate_render_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide677Commands, generate_tide677_cmd, info, buffer);
}

bool analysis_render_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide677Commands, analysis_tide677_cmd, info, buffer);
}
