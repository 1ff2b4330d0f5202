// TIDE677 encoder core (product 0x6770, command kinds 60 to 74).
#pragma once

#include "register_table.h"

bool generate_render_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool analysis_render_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool generate_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
bool analysis_tide677_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
uint32_t generate_send_tide677_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index, uint32_t command);
uint32_t get_send_tide677_cmd_size(uint32_t command);
// Appends the closing wait of the commands that wait; returns its words.
uint32_t generate_common_tide677_cmd(uint32_t *at, uint32_t command);
