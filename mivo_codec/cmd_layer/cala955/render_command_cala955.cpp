/*
 * Turns a request for one command kind into register records for the core and copies results back
 * afterwards. A constant table maps the kind to its rows and its command; the generate entry
 * passes the program found there to the shared GenerateProgram, which emits the writes, the send
 * sequence built here and the reads. The analysis entry takes the same table path to AnalyseRows.
 * The size and send functions must agree, because space is reserved from the one and filled by the
 * other.
 */
#include "cala955/render_command_cala955.h"

using namespace cmd_layer;

namespace {

constexpr uint32_t kBusyReg = 0x160;
constexpr uint32_t kCommandReg = 0x164;
constexpr uint32_t kInstanceReg = 0x168;
constexpr uint32_t kStandardReg = 0x16C;
constexpr uint32_t kAuxStandardReg = 0x178;

struct CodecMode {
  uint32_t codec_type;
  uint32_t standard;
  uint32_t aux_standard;
};

// Columns are the codec type, the value for kStandardReg and the value for kAuxStandardReg. Type
// 55 writes 3 and 1, while 51 and 54 both write 3 and 0. A type without a row is refused by
// AcceptsCodec during validation, before a record is written.
constexpr CodecMode kCodecModes[] = {
    {2, 0, 0},           {49, 1, 0xFFFFFFFF}, {50, 2, 0xFFFFFFFF}, {51, 3, 0}, {52, 4, 0xFFFFFFFF},
    {53, 5, 0xFFFFFFFF}, {54, 3, 0},          {55, 3, 1},          {56, 7, 0}, {57, 7, 2},
};

const CodecMode *FindCodecMode(uint32_t codec_type) {
  for (const CodecMode &mode : kCodecModes)
    if (mode.codec_type == codec_type)
      return &mode;
  return nullptr;
}

bool AcceptsCodec(uint32_t codec_type) { return FindCodecMode(codec_type) != nullptr; }

// The send size and the closing wait both ask this function, so a command added here gains the
// wait record and the space for it together.
bool Waits(uint32_t command) {
  switch (command) {
  case CALA955_CMD_SEQ_END:
  case CALA955_CMD_SET_FRAME_BUF:
  case CALA955_CMD_DEC_PARAM_SET:
  case CALA955_CMD_BUF_FLUSH:
  case CALA955_CMD_GET_INFO:
    return true;
  default:
    return false;
  }
}

// One-row programs still emit their record on this core.
constexpr CoreTraits kCala955 = {/*accepts_codec=*/AcceptsCodec, /*walks_single_row=*/true};

// Order is part of the layout: row k uses params[k], whatever its register. Here 0x180, 0x184 and
// 0x188 are rows 0 to 2 and 0x194 is row 3.
constexpr RegisterRange kSeqInit[] = {WP(0x180), W(0x184, 0x188), W(0x194),  W(0x19C, 0x1A0),
                                      WP(0x1AC), W(0x1B0),        WP(0x104), WP(0x120, 0x124),
                                      W(0x10C),  W(0x114),        W(0x110),  W(0x150)};
// The read row stands first but is emitted after the send sequence, since writes and reads are
// separate passes. It still occupies word 0, so 0x104 is written from params[1].
constexpr RegisterRange kSeqEnd[] = {R(0x1C0), WP(0x104)};
constexpr RegisterRange kSetFrameBuf[] = {
    W(0x180, 0x184), WP(0x188),       W(0x18C), WP(0x190, 0x1A4), W(0x1A8, 0x1AC),
    WP(0x1B0),       W(0x1B8, 0x1BC), R(0x1C0), WP(0x104),        W(0x110)};
constexpr RegisterRange kDecParamSet[] = {W(0x180, 0x184), WP(0x104)};
constexpr RegisterRange kBufFlush[] = {R(0x1C0), WP(0x104)};
// 0x1C0 is written from params[0] before the command, and the analysis stores its result in that
// same word; 0x104 takes params[2].
constexpr RegisterRange kGetInfo[] = {WR(0x1C0), R(0x1C4), WP(0x104)};
constexpr RegisterRange kPicRun[] = {W(0x180, 0x184), WP(0x188, 0x190), W(0x194, 0x198),
                                     WP(0x1AC),       W(0x1B0, 0x1B8),  WP(0x1E8, 0x1F0),
                                     WP(0x104),       WP(0x120, 0x124), W(0x10C),
                                     W(0x114),        W(0x110),         W(0x140)};
// The picture and sequence result layouts read some registers twice.
constexpr RegisterRange kGetDecPic[] = {
    R(0x180, 0x184), R(0x19C),        R(0x19C, 0x1A0), R(0x1A0, 0x1A4),
    R(0x1A4, 0x1B0), R(0x1B0, 0x1D0), R(0x1D0),        R(0x1D0),
    R(0x1D8, 0x1E0), R(0x1E0, 0x1E4), R(0x1E4, 0x1E8), R(0x1E8),
    R(0x1E8, 0x1EC), R(0x1EC, 0x1F0), R(0x1F0, 0x1F8), R(0x150)};
// 0x1D4 ends one range and starts the next, so it fills rows 11 and 12. Merging the two ranges
// would shift the rows after it.
constexpr RegisterRange kGetDecSeq[] = {R(0x180, 0x184), R(0x18C),        R(0x1A8),
                                        R(0x1B4, 0x1B8), R(0x1C0, 0x1D4), R(0x1D4, 0x1EC)};
constexpr RegisterRange kReadState[] = {R(0x018)};
constexpr RegisterRange kWriteFlags[] = {W(0x150)};

// Pins how many parameter words each program spans. Adding or dropping a register moves the later
// rows to other words, and this stops the build; swapped rows are not caught.
static_assert(WordCount(kSeqInit) == 15 && WordCount(kSeqEnd) == 2 &&
              WordCount(kSetFrameBuf) == 18 && WordCount(kDecParamSet) == 3 &&
              WordCount(kBufFlush) == 2 && WordCount(kGetInfo) == 3 && WordCount(kPicRun) == 21 &&
              WordCount(kGetDecPic) == 38 && WordCount(kGetDecSeq) == 19 &&
              WordCount(kReadState) == 1 && WordCount(kWriteFlags) == 1);

// Entries with CALA955_CMD_NONE have a send size of 0, so GenerateProgram emits just their rows,
// without a busy write or a wait.
constexpr CommandEntry kCala955Commands[] = {
    {CMD_TYPE_CALA955_SEQ_INIT, Program(kSeqInit, CALA955_CMD_SEQ_INIT)},
    {CMD_TYPE_CALA955_SEQ_END, Program(kSeqEnd, CALA955_CMD_SEQ_END)},
    {CMD_TYPE_CALA955_SET_FRAME_BUF, Program(kSetFrameBuf, CALA955_CMD_SET_FRAME_BUF)},
    {CMD_TYPE_CALA955_DEC_PARAM_SET, Program(kDecParamSet, CALA955_CMD_DEC_PARAM_SET)},
    {CMD_TYPE_CALA955_BUF_FLUSH, Program(kBufFlush, CALA955_CMD_BUF_FLUSH)},
    {CMD_TYPE_CALA955_GET_INFO, Program(kGetInfo, CALA955_CMD_GET_INFO)},
    {CMD_TYPE_CALA955_PIC_RUN, Program(kPicRun, CALA955_CMD_PIC_RUN)},
    {CMD_TYPE_CALA955_GET_DEC_PIC, Program(kGetDecPic, CALA955_CMD_NONE)},
    {CMD_TYPE_CALA955_GET_DEC_SEQ, Program(kGetDecSeq, CALA955_CMD_NONE)},
    {CMD_TYPE_CALA955_READ_STATE, Program(kReadState, CALA955_CMD_NONE)},
    {CMD_TYPE_CALA955_WRITE_FLAGS, Program(kWriteFlags, CALA955_CMD_NONE)},
};

} // namespace

// An unknown type writes nothing and returns 0, which leaves the send sequence two records
// shorter.
uint32_t generate_codec_mode_cala955(uint32_t *at, uint32_t codec_type) {
  const CodecMode *mode = FindCodecMode(codec_type);
  if (mode == nullptr)
    return 0;
  uint32_t *p = at;
  p += generate_write_register_cmd(p, kStandardReg, mode->standard);
  p += generate_write_register_cmd(p, kAuxStandardReg, mode->aux_standard);
  return static_cast<uint32_t>(p - at);
}

// SEQ_INIT and PIC_RUN are submitted asynchronously and end without a wait.
uint32_t generate_common_cala955_cmd(uint32_t *at, uint32_t command) {
  return Waits(command) ? generate_wait_register_cmd(at, kBusyReg, 0, kWaitLow, kWaitHigh) : 0;
}

// Counted at 4 words a record: busy, instance, two codec registers and the command make 5 records
// or 20 words, and the wait makes 24. A record added to the send sequence must be added here as
// well.
uint32_t get_send_cala955_cmd_size(uint32_t command) {
  if (Waits(command))
    return 24;
  if (command == CALA955_CMD_SEQ_INIT || command == CALA955_CMD_PIC_RUN)
    return 20;
  return 0;
}

uint32_t generate_send_cala955_cmd(uint32_t *at, uint32_t codec_type, uint32_t instance_index,
                                   uint32_t command) {
  // Never write more than the size the caller reserved.
  if (get_send_cala955_cmd_size(command) == 0)
    return 0;
  uint32_t *p = at;
  // Busy is raised before the command is written, so the closing wait for 0 cannot be met by a 0
  // left from earlier.
  p += generate_write_register_cmd(p, kBusyReg, 1);
  p += generate_write_register_cmd(p, kInstanceReg, instance_index);
  p += generate_codec_mode_cala955(p, codec_type);
  // Written after the instance and codec registers, so that these are in place when the command
  // arrives.
  p += generate_write_register_cmd(p, kCommandReg, command);
  p += generate_common_cala955_cmd(p, command);
  return static_cast<uint32_t>(p - at);
}

bool generate_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return GenerateProgram(kCala955, get_send_cala955_cmd_size, generate_send_cala955_cmd, info,
                         buffer, program);
}

bool analysis_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer,
                          const RegisterProgram &program) {
  return AnalyseRows(kCala955, info, buffer, program);
}

bool generate_render_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kCala955Commands, generate_cala955_cmd, info, buffer);
}

bool analysis_render_cala955_cmd(cmd_layer_info_msg info, cmd_layer_buffer_msg *buffer) {
  return RunTableCommand(kCala955Commands, analysis_cala955_cmd, info, buffer);
}
