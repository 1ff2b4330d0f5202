/*
 * Writes the four-word records that register programs are made of, and routes requests to build a
 * program or read back its results to the right core. The send sequences of the cores call the
 * record writers and advance their write pointer by the count returned. The two dispatchers choose
 * by product code alone and pass the request and the caller's buffer on unchanged, so the command
 * kind plays no part in the choice.
 */
#include "render_command.h"

#include "cala955/render_command_cala955.h"
#include "ipcmodel/render_command_ipcmodel.h"
#include "register_table.h"
#include "tide511/render_command_tide511.h"
#include "tide517/render_command_tide517.h"
#include "tide627/render_command_tide627.h"
#include "tide677/render_command_tide677.h"

extern "C" {

// The caller must have four free words at `at`; the length is not checked here.
uint32_t generate_write_register_cmd(uint32_t *at, uint32_t reg, uint32_t value) {
  at[0] = kRegisterWriteTag;
  at[1] = reg;
  at[2] = value;
  at[3] = 0;
  return kRegisterRecordWords;
}

uint32_t generate_read_register_cmd(uint32_t *at, uint32_t reg) {
  at[0] = kRegisterReadTag;
  at[1] = reg;
  at[2] = 0;
  at[3] = 0;
  return kRegisterRecordWords;
}

uint32_t generate_wait_register_cmd(uint32_t *at, uint32_t reg, uint32_t value, uint16_t wait_low,
                                    uint16_t wait_high) {
  at[0] = kRegisterWaitTag;
  at[1] = reg;
  at[2] = value;
  // Widened before the shift, because a uint16_t would promote to int and a wait_high of 0x8000 or
  // more would reach the sign bit. With 1000 and 10 the word is 0x03E8000A.
  at[3] = (uint32_t{wait_high} << 16) | wait_low;
  return kRegisterRecordWords;
}

bool generate_render_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  switch (info.product_code) {
  case PRODUCT_CODE_TIDE511:
    return generate_render_tide511_cmd(info, buffer);
  case PRODUCT_CODE_TIDE517:
    return generate_render_tide517_cmd(info, buffer);
  case PRODUCT_CODE_TIDE627:
    return generate_render_tide627_cmd(info, buffer);
  case PRODUCT_CODE_TIDE677:
    return generate_render_tide677_cmd(info, buffer);
  case PRODUCT_CODE_CALA955:
    return generate_render_cala955_cmd(info, buffer);
  case PRODUCT_CODE_IPCMODEL:
    return generate_render_ipcmodel_cmd(info, buffer);
  default:
    // The message names the command kind; callers know their product.
    CMD_LAYER_LOG_UNSUPPORTED(info.cmd_type);
    return false;
  }
}

// Keep the products in step with generate_render_cmd: a core listed only there could build
// programs but not read back their results.
bool analysis_render_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  switch (info.product_code) {
  case PRODUCT_CODE_TIDE511:
    return analysis_render_tide511_cmd(info, buffer);
  case PRODUCT_CODE_TIDE517:
    return analysis_render_tide517_cmd(info, buffer);
  case PRODUCT_CODE_TIDE627:
    return analysis_render_tide627_cmd(info, buffer);
  case PRODUCT_CODE_TIDE677:
    return analysis_render_tide677_cmd(info, buffer);
  case PRODUCT_CODE_CALA955:
    return analysis_render_cala955_cmd(info, buffer);
  case PRODUCT_CODE_IPCMODEL:
    return analysis_render_ipcmodel_cmd(info, buffer);
  default:
    CMD_LAYER_LOG_UNSUPPORTED(info.cmd_type);
    return false;
  }
}

} // extern "C"
