// Encoder simulation model (product 0xFFFF, command kinds 30 to 33 and 59).
// Its programs carry the command and an instance word in registers 0x200
// and 0x204 instead of a TIDE send sequence; the model's results are read
// by the encoder itself, so there is no read-back entry.
#pragma once

#include "register_table.h"

struct IpcModelCommand {
  uint32_t command;       // VPU_COMMAND
  uint32_t instance_word; // bits 0-5 instance, bits 6-10 option
};

// analysis_render_ipcmodel_cmd always fails: logs "unsupported cmd_type :%d".
CMD_LAYER_DECLARE_RENDER_ENTRIES(ipcmodel);
bool generate_ipcmodel_program(const cmd_layer_info_msg &info, cmd_layer_buffer_msg *buffer,
                               const cmd_layer::RegisterProgram &program, IpcModelCommand command);
