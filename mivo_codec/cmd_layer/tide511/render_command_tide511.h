// TIDE511 decoder core (product 0x5110, command kinds 45 to 58).
#pragma once

#include "register_table.h"

bool generate_render_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool analysis_render_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool generate_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
bool analysis_tide511_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
uint32_t generate_send_tide511_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index, uint32_t command);
uint32_t get_send_tide511_cmd_size(uint32_t command);
