/*
 * Defines the send sequence of the TIDE5 cores and binds the TIDE517 command kinds to their
 * register rows. The sequence raises the busy register, writes the command, addresses an instance
 * or sets the wake register, and then waits for busy to return to 0. Its size is available
 * separately through Tide5SendSize, which has to match what Tide5Send writes. Requests reach it
 * from the render functions through the command table and GenerateProgram, while read-back takes
 * the same table to AnalyseRows.
 */
#include "tide517/render_command_tide517.h"

#include "tide517/tide5_programs.h"

using namespace cmd_layer;

namespace cmd_layer {

namespace {
constexpr uint32_t kBusyReg = 0x070;
constexpr uint32_t kWakeReg = 0x06C;
constexpr uint32_t kHostIntReg = 0x038;
constexpr uint32_t kCommandReg = 0x100;
constexpr uint32_t kInstanceInfoReg = 0x110;
} // namespace

// CODEC_TYPE_CALA955_AVC has the same value as CODEC_TYPE_TIDE5_AVC, 2, so the two cannot be told
// apart here.
bool Tide5AcceptsCodec(uint32_t codec_type) {
  return codec_type == CODEC_TYPE_TIDE5_HEVC || codec_type == CODEC_TYPE_TIDE5_AVC;
}

// Every TIDE5 command waits for the busy register; the power commands set the
// wake register instead of addressing an instance.
uint32_t Tide5SendSize(uint32_t command) {
  switch (command) {
  case VPU_CMD_INIT_VPU:
  case VPU_CMD_WAKEUP_VPU:
    // Three writes and one wait, 4 records of 4 words.
    return 16;
  case VPU_CMD_SLEEP_VPU:
  case VPU_CMD_CREATE_INSTANCE:
  case VPU_CMD_FLUSH_INSTANCE:
  case VPU_CMD_DESTROY_INSTANCE:
  case VPU_CMD_INIT_SEQ:
  case VPU_CMD_SET_FB:
  case VPU_CMD_PIC:
  case VPU_CMD_SET_PARAM:
  case VPU_CMD_QUERY:
  case VPU_CMD_UPDATE_BS:
    // Four writes and one wait, 5 records of 4 words. The extra write comes from addressing the
    // instance and then setting kHostIntReg, where the power commands set only kWakeReg.
    return 20;
  // VPU_CMD_NONE and unlisted values land here; Tide5Send takes the 0 as its signal to write
  // nothing.
  default:
    return 0;
  }
}

uint32_t Tide5Send(uint32_t *at, uint32_t codec_type, uint32_t instance_index, uint32_t command) {
  // Never write more than the size the caller reserved.
  if (Tide5SendSize(command) == 0)
    return 0;
  uint32_t *p = at;
  // Busy is raised before the command is written. If it were still 0 from earlier, the closing
  // wait for 0 could be met before the core had done the work.
  p += generate_write_register_cmd(p, kBusyReg, 1);
  p += generate_write_register_cmd(p, kCommandReg, command);
  // The power commands ignore codec_type and instance_index.
  if (command == VPU_CMD_INIT_VPU || command == VPU_CMD_WAKEUP_VPU) {
    p += generate_write_register_cmd(p, kWakeReg, 1);
  } else {
    // The codec goes in the upper half and the instance in the lower: AVC (2) on instance 5 gives
    // 0x00020005. The mask keeps a large index from spilling into the codec half.
    p += generate_write_register_cmd(p, kInstanceInfoReg,
                                     (codec_type << 16) | (instance_index & 0xFFFF));
    p += generate_write_register_cmd(p, kHostIntReg, 1);
  }
  p += generate_wait_register_cmd(p, kBusyReg, 0, kWaitLow, kWaitHigh);
  // Yields 16 or 20, the same as Tide5SendSize for this command; a record added above must be
  // counted there too.
  return static_cast<uint32_t>(p - at);
}

} // namespace cmd_layer

namespace {

constexpr CoreTraits kTide517 = {/*accepts_codec=*/Tide5AcceptsCodec, /*walks_single_row=*/false};

// Several kinds share a VPU command or a row set. UPDATE_FB and SET_FB both issue VPU_CMD_SET_FB
// with different rows, WAKEUP_VPU reuses the INIT_VPU rows under its own command, and QUERY_14 and
// QUERY_15 are identical in both. There is no entry for kind 13.
constexpr CommandEntry kTide517Commands[] = {
    {CMD_TYPE_TIDE517_CREATE_INSTANCE, Program(tide5::kCreateInstance517, VPU_CMD_CREATE_INSTANCE)},
    {CMD_TYPE_TIDE517_INIT_SEQ, Program(tide5::kInitSeq, VPU_CMD_INIT_SEQ)},
    {CMD_TYPE_TIDE517_INIT_VPU, Program(tide5::kInitVpu517, VPU_CMD_INIT_VPU)},
    {CMD_TYPE_TIDE517_WAKEUP_VPU, Program(tide5::kInitVpu517, VPU_CMD_WAKEUP_VPU)},
    {CMD_TYPE_TIDE517_UPDATE_FB, Program(tide5::kUpdateFb517, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE517_SET_FB, Program(tide5::kSetFb517, VPU_CMD_SET_FB)},
    {CMD_TYPE_TIDE517_DEC_PIC, Program(tide5::kDecPic517, VPU_CMD_PIC)},
    {CMD_TYPE_TIDE517_QUERY_7, Program(tide5::kQuery7, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_QUERY_GET_RESULT, Program(tide5::kQueryGetResult, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_QUERY_9, Program(tide5::kQuery9, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_QUERY_10, Program(tide5::kQuery10, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_QUERY_11, Program(tide5::kQuery11, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_UPDATE_BS, Program(tide5::kUpdateBs, VPU_CMD_UPDATE_BS)},
    {CMD_TYPE_TIDE517_QUERY_14, Program(tide5::kQuery14, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_QUERY_15, Program(tide5::kQuery14, VPU_CMD_QUERY)},
    {CMD_TYPE_TIDE517_DESTROY_INSTANCE, Program(tide5::kDestroyInstance, VPU_CMD_DESTROY_INSTANCE)},
    {CMD_TYPE_TIDE517_FLUSH_INSTANCE, SendOnly(VPU_CMD_FLUSH_INSTANCE)},
    {CMD_TYPE_TIDE517_SLEEP_VPU, SendOnly(VPU_CMD_SLEEP_VPU)},
};

} // namespace

uint32_t get_send_tide517_cmd_size(uint32_t command) { return Tide5SendSize(command); }

uint32_t generate_send_tide517_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                                   uint32_t command) {
  return Tide5Send(at, codec_type, instance_index, command);
}

bool generate_tide517_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  // The traits supply the codec check, so HEVC and AVC are the codecs this core takes.
  return GenerateProgram(kTide517, get_send_tide517_cmd_size, generate_send_tide517_cmd, info,
                         buffer, program);
}

bool analysis_tide517_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return AnalyseRows(kTide517, info, buffer, program);
}

bool generate_render_tide517_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide517Commands, generate_tide517_cmd, info, buffer);
}

bool analysis_render_tide517_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kTide517Commands, analysis_tide517_cmd, info, buffer);
}
