// Register-command layer: builds the register programs that the kernel VPU
// driver runs on a video core and copies their read-back registers into the
// caller's register union. Stateless; everything lives in caller buffers.
//
// A program is a flat array of 16-byte records (four little-endian u32):
//   write    "wv2r"  register  value     0
//   read     "rr2m"  register  0         0     (driver stores the value in the
//                                               result buffer at byte offset
//                                               = register address)
//   wait     "wr2v"  register  expected  (wait_high << 16) | wait_low
//
// Every size handed to this layer is counted in 32-bit words, except
// patch_buffer_size, which is in bytes. A program (and its patch entries)
// is accepted when it fits its buffer exactly; one word short is refused.
#pragma once

#include <cstdint>

#define MIVO_CMD_LAYER_EXPORT __attribute__((visibility("default")))

// Record tags: four ASCII bytes in memory order, read as a little-endian u32.
constexpr uint32_t kRegisterWriteTag = 0x72327677; // "wv2r"
constexpr uint32_t kRegisterReadTag = 0x6D327272;  // "rr2m"
constexpr uint32_t kRegisterWaitTag = 0x76327277;  // "wr2v"
constexpr uint32_t kRegisterRecordWords = 4;

// The only wait the library emits: register back to 0, polled with these
// driver-defined half-words.
constexpr uint16_t kWaitLow = 10;
constexpr uint16_t kWaitHigh = 1000;

// Product codes, the dispatch key of generate_render_cmd/analysis_render_cmd.
enum PRODUCT_CODE_E : uint32_t {
  PRODUCT_CODE_TIDE511 = 0x5110,
  PRODUCT_CODE_TIDE517 = 0x5170,
  PRODUCT_CODE_TIDE627 = 0x6270,
  PRODUCT_CODE_TIDE677 = 0x6770,
  PRODUCT_CODE_CALA955 = 0x9800,
  PRODUCT_CODE_IPCMODEL = 0xFFFF,
};

// Which register program to build; one contiguous block of values per core.
enum CMD_TYPE_E : uint32_t {
  CMD_TYPE_TIDE517_CREATE_INSTANCE = 0,
  CMD_TYPE_TIDE517_INIT_SEQ = 1,
  CMD_TYPE_TIDE517_INIT_VPU = 2,
  CMD_TYPE_TIDE517_WAKEUP_VPU = 3,
  CMD_TYPE_TIDE517_UPDATE_FB = 4,
  CMD_TYPE_TIDE517_SET_FB = 5,
  CMD_TYPE_TIDE517_DEC_PIC = 6,
  CMD_TYPE_TIDE517_QUERY_7 = 7,
  CMD_TYPE_TIDE517_QUERY_GET_RESULT = 8,
  CMD_TYPE_TIDE517_QUERY_9 = 9,
  CMD_TYPE_TIDE517_QUERY_10 = 10,
  CMD_TYPE_TIDE517_QUERY_11 = 11,
  CMD_TYPE_TIDE517_UPDATE_BS = 12,
  CMD_TYPE_TIDE517_QUERY_14 = 14,
  CMD_TYPE_TIDE517_QUERY_15 = 15,
  CMD_TYPE_TIDE517_DESTROY_INSTANCE = 16,
  CMD_TYPE_TIDE517_FLUSH_INSTANCE = 17,
  CMD_TYPE_TIDE517_SLEEP_VPU = 18,

  CMD_TYPE_TIDE627_CREATE_INSTANCE = 19,
  CMD_TYPE_TIDE627_SET_PARAM = 20,
  CMD_TYPE_TIDE627_INIT_SEQ = 21,
  CMD_TYPE_TIDE627_SET_FB = 22,
  CMD_TYPE_TIDE627_SET_FB_23 = 23,
  CMD_TYPE_TIDE627_ENC_PIC = 24,
  CMD_TYPE_TIDE627_QUERY_ENC_GET_RESULT = 25,
  CMD_TYPE_TIDE627_QUERY_26 = 26,
  CMD_TYPE_TIDE627_QUERY_27 = 27,
  CMD_TYPE_TIDE627_INIT_VPU = 28,
  CMD_TYPE_TIDE627_DESTROY_INSTANCE = 29,

  CMD_TYPE_IPCMODEL_CREATE_INSTANCE = 30,
  CMD_TYPE_IPCMODEL_SET_PARAM = 31,
  CMD_TYPE_IPCMODEL_QUERY_SET_PARAM_RESULT = 32,
  CMD_TYPE_IPCMODEL_ENC_PIC = 33,

  CMD_TYPE_CALA955_SEQ_INIT = 34,
  CMD_TYPE_CALA955_SEQ_END = 35,
  CMD_TYPE_CALA955_SET_FRAME_BUF = 36,
  CMD_TYPE_CALA955_DEC_PARAM_SET = 37,
  CMD_TYPE_CALA955_BUF_FLUSH = 38,
  CMD_TYPE_CALA955_GET_INFO = 39,
  CMD_TYPE_CALA955_PIC_RUN = 40,
  CMD_TYPE_CALA955_GET_DEC_PIC = 41,
  CMD_TYPE_CALA955_GET_DEC_SEQ = 42,
  CMD_TYPE_CALA955_READ_STATE = 43,
  CMD_TYPE_CALA955_WRITE_FLAGS = 44,

  CMD_TYPE_TIDE511_CREATE_INSTANCE = 45,
  CMD_TYPE_TIDE511_INIT_SEQ = 46,
  CMD_TYPE_TIDE511_INIT_VPU = 47,
  CMD_TYPE_TIDE511_WAKEUP_VPU = 48,
  CMD_TYPE_TIDE511_SET_FB = 49,
  CMD_TYPE_TIDE511_DEC_PIC = 50,
  CMD_TYPE_TIDE511_QUERY_51 = 51,
  CMD_TYPE_TIDE511_QUERY_GET_RESULT = 52,
  CMD_TYPE_TIDE511_QUERY_53 = 53,
  CMD_TYPE_TIDE511_QUERY_54 = 54,
  CMD_TYPE_TIDE511_UPDATE_BS = 55,
  CMD_TYPE_TIDE511_DESTROY_INSTANCE = 56,
  CMD_TYPE_TIDE511_FLUSH_INSTANCE = 57,
  CMD_TYPE_TIDE511_SLEEP_VPU = 58,

  CMD_TYPE_IPCMODEL_QUERY_ENC_PIC_RESULT = 59,

  CMD_TYPE_TIDE677_CREATE_INSTANCE = 60,
  CMD_TYPE_TIDE677_SET_PARAM = 61,
  CMD_TYPE_TIDE677_INIT_SEQ = 62,
  CMD_TYPE_TIDE677_SET_FB = 63,
  CMD_TYPE_TIDE677_SET_FB_64 = 64,
  CMD_TYPE_TIDE677_ENC_PIC = 67,
  CMD_TYPE_TIDE677_QUERY_ENC_GET_RESULT = 69,
  CMD_TYPE_TIDE677_QUERY_72 = 72,
  CMD_TYPE_TIDE677_DESTROY_INSTANCE = 74,
};

// The core-side code of the codec standard, carried in the send sequence.
// TIDE5 decoders accept 0 and 2, TIDE6 encoders 1, 3 and 27, CALA955 2 and
// 49 to 57; the simulation model takes any value.
enum CODEC_TYPE_E : uint32_t {
  CODEC_TYPE_TIDE5_HEVC = 0,
  CODEC_TYPE_TIDE6_HEVC = 1,
  CODEC_TYPE_TIDE5_AVC = 2,
  CODEC_TYPE_CALA955_AVC = 2,
  CODEC_TYPE_TIDE6_AVC = 3,
  CODEC_TYPE_TIDE6_AV1 = 27,
  CODEC_TYPE_CALA955_FIRST = 49,
  CODEC_TYPE_CALA955_LAST = 57,
};

// Command codes written into the TIDE cores' command register.
enum VPU_COMMAND : uint32_t {
  VPU_CMD_INIT_VPU = 0x1,
  VPU_CMD_WAKEUP_VPU = 0x2,
  VPU_CMD_SLEEP_VPU = 0x4,
  VPU_CMD_CREATE_INSTANCE = 0x8,
  VPU_CMD_FLUSH_INSTANCE = 0x10,
  VPU_CMD_DESTROY_INSTANCE = 0x20,
  VPU_CMD_INIT_SEQ = 0x40,
  VPU_CMD_SET_FB = 0x80,
  VPU_CMD_PIC = 0x100,
  VPU_CMD_SET_PARAM = 0x200,
  VPU_CMD_QUERY = 0x4000,
  VPU_CMD_UPDATE_BS = 0x8000,
  VPU_CMD_NONE = 0x10000, // registers only, no command issued
};
using TIDE511_VPU_COMMAND = VPU_COMMAND;
using TIDE517_VPU_COMMAND = VPU_COMMAND;
using TIDE627_VPU_COMMAND = VPU_COMMAND;
using TIDE677_VPU_COMMAND = VPU_COMMAND;

enum CALA955_VPU_COMMAND : uint32_t {
  CALA955_CMD_SEQ_INIT = 1,
  CALA955_CMD_SEQ_END = 2,
  CALA955_CMD_PIC_RUN = 3,
  CALA955_CMD_SET_FRAME_BUF = 4,
  CALA955_CMD_DEC_PARAM_SET = 7,
  CALA955_CMD_BUF_FLUSH = 8,
  CALA955_CMD_GET_INFO = 15,
  CALA955_CMD_NONE = 0x10000,
};

// What to build, passed by value.
struct cmd_layer_info_msg {
  uint32_t cmd_type;       // CMD_TYPE_E
  uint32_t codec_type;     // CODEC_TYPE_E
  uint32_t instance_index; // 0 to 31
  uint32_t product_code;   // PRODUCT_CODE_E
};

// One 8-byte patch entry: the command-buffer word index of a write record's
// value word, and the value the submitter puts there.
struct cmd_layer_patch_entry {
  uint32_t value_location;
  uint32_t value;
};

// The caller's buffers, updated in place.
struct cmd_layer_buffer_msg {
  uint32_t *params;                    // register union as words, in table order
  uint32_t param_size;                 // words in params
  uint32_t *cmd_buffer;                // program being built, or the result mirror
  uint32_t cmd_buffer_size;            // words in cmd_buffer
  uint32_t cmd_current_location;       // next free word; the program length after
  cmd_layer_patch_entry *patch_buffer; // may be null: nothing is patched
  uint32_t patch_buffer_size;          // bytes in patch_buffer
  uint32_t patch_current_location;     // patch entries written
  uint32_t read_kind;                  // analysis: rows of kind 2 or of this kind are read
};

extern "C" {
// Builds the program of info.cmd_type for the core of info.product_code into
// buffer->cmd_buffer from cmd_current_location on. False (logged) on failure.
MIVO_CMD_LAYER_EXPORT bool generate_render_cmd(cmd_layer_info_msg info,
                                               cmd_layer_buffer_msg *buffer);

// Copies the read-back registers of a program run by the driver from the
// result mirror (buffer->cmd_buffer) into buffer->params.
MIVO_CMD_LAYER_EXPORT bool analysis_render_cmd(cmd_layer_info_msg info,
                                               cmd_layer_buffer_msg *buffer);

// Each writes one record at `at` and returns the words written (4).
MIVO_CMD_LAYER_EXPORT uint32_t generate_write_register_cmd(uint32_t *at, uint32_t reg,
                                                           uint32_t value);
MIVO_CMD_LAYER_EXPORT uint32_t generate_read_register_cmd(uint32_t *at, uint32_t reg);
MIVO_CMD_LAYER_EXPORT uint32_t generate_wait_register_cmd(uint32_t *at, uint32_t reg,
                                                          uint32_t value, uint16_t wait_low,
                                                          uint16_t wait_high);
}
