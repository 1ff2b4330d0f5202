// CALA955 decoder core (product 0x9800, command kinds 34 to 44).
#pragma once

#include "register_table.h"

bool generate_render_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool analysis_render_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer);
bool generate_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
bool analysis_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const cmd_layer::RegisterProgram &program);
uint32_t generate_send_cala955_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index, uint32_t command);
uint32_t get_send_cala955_cmd_size(uint32_t command);
// Appends the closing wait of the commands that wait; returns its words.
uint32_t generate_common_cala955_cmd(uint32_t *at, uint32_t command);
// Writes the standard and auxiliary codec registers; returns its words.
uint32_t generate_codec_mode_cala955(uint32_t *at, uint32_t codec_type);
