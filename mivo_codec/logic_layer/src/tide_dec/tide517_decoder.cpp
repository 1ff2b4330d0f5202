/*
 * Drives a TIDE5 decoding instance by filling arrays of parameter words and turning them into
 * register programs. Commands other than INIT_SEQ and DEC_PIC run synchronously and have their
 * answer parsed at once; those two have their patch entries resolved and are queued with fences.
 * InitSeq must succeed before SetFrameBuffer, since it yields the picture size and linear stride
 * used there. DecodeOneFrame moves through a ring of stream and parameter buffers and advances it
 * only after a successful send. Differences between cores come from the traits in m_core.
 */
#include "tide_dec/tide517_decoder.h"

#include <cerrno>
#include <cstring>

#include "chip_device.h"
#include "device_interaction.h"
#include "logger/logger.h"
#include "output_import.h"

namespace {

constexpr Tide5PatchRow kInitSeqPatches[] = {{0x118, 1}, {0x11C, 2}, {0x138, 4}, {0x170, 6}};
// Rows are {register, parameter word}. ResolvePatches looks the register up here, so a register
// that generate_render_cmd reports as a patch but that has no row makes the whole send fail.
constexpr Tide5PatchRow kDecPic517Patches[] = {{0x118, 1},  {0x11C, 2},  {0x138, 15}, {0x158, 18},
                                               {0x15C, 19}, {0x160, 20}, {0x170, 21}};

// The initializers bind by position, and the names in the comments are not checked by the
// compiler, so the order must follow the fields of Tide5CoreTraits.
const Tide5CoreTraits kTide517Core = {
    /*product_code=*/0x5170,
    /*create_instance=*/CMD_TYPE_TIDE517_CREATE_INSTANCE,
    /*init_seq=*/CMD_TYPE_TIDE517_INIT_SEQ,
    /*update_fb=*/CMD_TYPE_TIDE517_UPDATE_FB,
    /*set_fb=*/CMD_TYPE_TIDE517_SET_FB,
    /*dec_pic=*/CMD_TYPE_TIDE517_DEC_PIC,
    /*get_result=*/CMD_TYPE_TIDE517_QUERY_GET_RESULT,
    /*destroy_instance=*/CMD_TYPE_TIDE517_DESTROY_INSTANCE,
    /*create_instance_words=*/12,
    /*set_fb_words=*/56,
    /*dec_pic_words=*/24,
    /*has_update_fb=*/true,
    /*registers_every_linear_frame=*/false,
    /*external_output_fence_kind=*/2,
    /*feature_flags=*/{1, 1, 1, 0},
    /*init_seq_patches=*/kInitSeqPatches,
    /*init_seq_patch_count=*/sizeof(kInitSeqPatches) / sizeof(kInitSeqPatches[0]),
    /*dec_pic_patches=*/kDecPic517Patches,
    /*dec_pic_patch_count=*/sizeof(kDecPic517Patches) / sizeof(kDecPic517Patches[0]),
};

// Format code of a linear frame in SET_FB word 1.
uint32_t LinearFormatCode(uint32_t format) {
  // The code is shifted to bit 20 of the word. The largest value, 5, occupies bits 20 to 22 and so
  // stays clear of bit 23, which SetFrameBuffer sets separately.
  if (format == 5 || format == 9)
    return 1;
  if (format == 6 || format == 10)
    return 5;
  return 0;
}

// Decides whether InitSeq doubles the linear stride. It must list the same formats that get a
// non-zero code from LinearFormatCode, or stride and format would disagree in SET_FB.
bool TwoBytesPerSample(uint32_t format) {
  return format == 5 || format == 6 || format == 9 || format == 10;
}

} // namespace

Tide517Decoder::Tide517Decoder(std::shared_ptr<VpuDeviceInteraction> node)
    : Tide517Decoder(std::move(node), kTide517Core) {}

// Shared by the cores: a derived decoder passes its own traits, and the product code sent with
// each command follows from them. The result buffer size is in bytes, so 1024 becomes 256 words in
// ResultMessage.
Tide517Decoder::Tide517Decoder(std::shared_ptr<VpuDeviceInteraction> node,
                               const Tide5CoreTraits &core)
    : TideDecoder(std::move(node)), m_core(core) {
  m_product_code = core.product_code;
  m_result_buf_size = 1024;
}

// The shutdown call is made at this level because virtual calls still reach this class's methods
// here. Once the base destructor runs, they no longer would, and the members of this class would
// be gone.
Tide517Decoder::~Tide517Decoder() { EndBeforeDelete(); }

uint32_t Tide517Decoder::CodecCode() const {
  return m_codec_type == kCodecTypeHevc ? CODEC_TYPE_TIDE5_HEVC : CODEC_TYPE_TIDE5_AVC;
}

int32_t Tide517Decoder::GetCapability(CapabilityInfo_t &info) {
  info = CapabilityInfo_t{};
  info.max_width = 8192;
  info.max_height = 8192;
  info.min_width = 256;
  info.min_height = 128;
  info.width_align = 32;
  info.height_align = 16;
  info.cap_word6 = 15;
  info.cap_word7 = 31;
  // The copy length is the size of the destination array, so the array in the traits must be at
  // least as large.
  std::memcpy(info.feature_flags, m_core.feature_flags, sizeof(info.feature_flags));
  return kCodecStatusSuccess;
}

// Fills in the values that the generated program left open. Each entry gives the index of a value
// word; the register number one word before it selects a table row, and the row selects the
// parameter. For register 0x11C the row gives word 2, so params[2] goes into both the entry and
// the program. A false return can leave the program partly filled, so the caller must not send it.
bool Tide517Decoder::ResolvePatches(CMD_TYPE_E type, const unsigned int *params, unsigned int count,
                                    uint32_t program_words, uint32_t entry_count) {
  const Tide5PatchRow *rows =
      type == m_core.dec_pic ? m_core.dec_pic_patches : m_core.init_seq_patches;
  const uint32_t row_count =
      type == m_core.dec_pic ? m_core.dec_pic_patch_count : m_core.init_seq_patch_count;
  auto *program = reinterpret_cast<uint32_t *>(m_cmd_buffer);
  auto *entries = reinterpret_cast<cmd_layer_patch_entry *>(m_patch_buffer);
  for (uint32_t i = 0; i < entry_count; ++i) {
    const uint32_t at = entries[i].value_location;
    // The value word of a write record inside the program.
    if (at < 2 || at >= program_words || at % kRegisterRecordWords != 2 ||
        program[at - 2] != kRegisterWriteTag)
      return false;
    const uint32_t reg = program[at - 1];
    const Tide5PatchRow *row = nullptr;
    for (uint32_t k = 0; k < row_count; ++k)
      if (rows[k].reg == reg)
        row = &rows[k];
    // Covers both a register without a row and a row that points past the parameters the caller
    // supplied.
    if (!row || row->word >= count)
      return false;
    entries[i].value = params[row->word];
    program[at] = entries[i].value;
  }
  return true;
}

// Builds the program for one command and sends it by one of two routes. Synchronous commands
// return after their answer has been parsed. INIT_SEQ and DEC_PIC return once queued, so success
// there says nothing yet about the result of the work.
uint32_t Tide517Decoder::GenerateSendCmd(CMD_TYPE_E type, unsigned int *params,
                                         unsigned int count) {
  std::memset(m_cmd_buffer, 0, m_cmd_buf_size);
  // The patch buffer is cleared and later described with the size of the command buffer, so it
  // must be allocated at least that large.
  std::memset(m_patch_buffer, 0, m_cmd_buf_size);
  std::memset(m_mirror_buffer, 0, m_mirror_buf_size);
  const cmd_layer_info_msg info = {type, CodecCode(), static_cast<uint32_t>(m_instance_index),
                                   m_product_code};
  // The layer counts buffers in words; the patch array alone in bytes.
  cmd_layer_buffer_msg message{};
  message.params = params;
  message.param_size = count;
  message.cmd_buffer = reinterpret_cast<uint32_t *>(m_cmd_buffer);
  message.cmd_buffer_size = m_cmd_buf_size / 4;
  message.patch_buffer = reinterpret_cast<cmd_layer_patch_entry *>(m_patch_buffer);
  message.patch_buffer_size = m_cmd_buf_size;
  if (!generate_render_cmd(info, &message)) {
    LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
    return kCodecStatusFailed;
  }

  if (type != m_core.init_seq && type != m_core.dec_pic) {
    if (!m_device->ExecuteSyncCmd(reinterpret_cast<unsigned *>(m_cmd_buffer),
                                  message.cmd_current_location, m_mirror_buffer, m_mirror_buf_size,
                                  static_cast<int>(type), CodecCode()))
      return kCodecStatusFailed;
    // The same message is reused for parsing, with the mirror buffer that ExecuteSyncCmd was given
    // in place of the program.
    message.cmd_buffer = reinterpret_cast<uint32_t *>(m_mirror_buffer);
    message.cmd_buffer_size = m_mirror_buf_size / 4;
    message.read_kind = 0;
    if (analysis_render_cmd(info, &message))
      return kCodecStatusSuccess;
    LOGIC_LOG(kLogError, "analysis_render_cmd failed\n");
    return kCodecStatusFailed;
  }

  vpudrv_fence_entry_t fences[3] = {};
  // The parameter buffer of the current ring slot is fenced in bitstream mode too, so m_va_buffers
  // must be populated in both modes.
  fences[0] = {1, static_cast<int32_t>(m_ring_index),
               m_va_buffers[m_ring_index]->codec_buffer->dma_fd, 0};
  uint32_t fence_count = 1;
  uint32_t cmd2_size = 0;
  int32_t cmd2_fd = -1;
  if (type == m_core.dec_pic) {
    fences[1] = {1, static_cast<int32_t>(m_ring_index),
                 m_stream_buffers[m_ring_index]->codec_buffer->dma_fd, 0};
    // DecodeOneFrame must have set m_cur_output and imported its codec buffer before this point.
    // The kind comes from the traits for external output and is 4 otherwise.
    fences[2] = {m_external_output ? m_core.external_output_fence_kind : 4u, 0,
                 m_cur_output->codec_buffer->dma_fd, 0};
    fence_count = 3;
  } else {
    // The sequence answer is read by a second program that the driver runs
    // after INIT_SEQ; it lives in, and answers into, result buffer 0.
    _VPUResource *result = m_result_buffers[0];
    uint32_t query[kGetResultWords] = {2};
    cmd_layer_info_msg query_info = info;
    query_info.cmd_type = m_core.get_result;
    cmd_layer_buffer_msg query_message = ResultMessage(query, result);
    if (!generate_render_cmd(query_info, &query_message)) {
      LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
      return kCodecStatusFailed;
    }
    cmd2_size = query_message.cmd_current_location;
    // InitSeq later waits on this same descriptor, which is how it learns that the answer in
    // result buffer 0 can be parsed.
    cmd2_fd = result->codec_buffer->dma_fd;
  }

  // The driver record has no room for patch entries: they are resolved
  // here, and the driver receives the finished program.
  if (!ResolvePatches(type, params, count, message.cmd_current_location,
                      message.patch_current_location)) {
    LOGIC_LOG(kLogError, "error\n");
    return kCodecStatusFailed;
  }
  VpuAsyncCmdMsg async{};
  async.cmd = reinterpret_cast<uint32_t *>(m_cmd_buffer);
  async.cmd_size = message.cmd_current_location;
  async.result = m_patch_buffer;
  async.result_size = message.patch_current_location;
  async.fences = fences;
  async.fence_count = fence_count;
  async.cmd_type = type;
  async.extra_fd = -1;
  async.cmd2_size = cmd2_size;
  async.cmd2_fd = cmd2_fd;
  async.reserved = 0;
  return m_device->SendAsyncCmd(async) ? kCodecStatusSuccess : kCodecStatusFailed;
}

// Serves both directions: GenerateSendCmd uses it to write the query program into the buffer, and
// AnalysisResultBuffer to parse the answer from it. The buffer must be mapped, because its CPU
// address is used directly, and words must have room for kGetResultWords entries.
cmd_layer_buffer_msg Tide517Decoder::ResultMessage(uint32_t *words, _VPUResource *buffer) const {
  cmd_layer_buffer_msg message{};
  message.params = words;
  message.param_size = kGetResultWords;
  message.cmd_buffer =
      reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(buffer->codec_buffer->virt_addr));
  message.cmd_buffer_size = m_result_buf_size / 4;
  return message;
}

bool Tide517Decoder::AnalysisResultBuffer(uint32_t *result, _VPUResource *buffer) {
  const cmd_layer_info_msg info = {m_core.get_result, CodecCode(),
                                   static_cast<uint32_t>(m_instance_index), m_product_code};
  cmd_layer_buffer_msg message = ResultMessage(result, buffer);
  const bool ok = analysis_render_cmd(info, &message);
  if (!ok)
    LOGIC_LOG(kLogError, " analysis render cmd faield cmd_type :%d", m_core.get_result);
  return ok;
}

uint32_t Tide517Decoder::CreateInstance() {
  LOGIC_LOG(kLogInfo, "CreateInstance\n");
  uint32_t words[12] = {};
  if (!DevAddr(m_work_buffer, "work buffer", &words[0]))
    return kCodecStatusFailed;
  words[1] = Capacity(m_work_buffer);
  words[4] = m_bs_param & 0xF;
  words[6] = 3;
  // The word count stands in for the core here. With 12 words, 8 and 9 are filled and word 8
  // carries the input mode; with the shorter block, word 7 is set instead.
  if (m_core.create_instance_words == 12) {
    words[8] = m_vaparam_mode ? 1 : 0;
    words[9] = 1;
  } else {
    words[7] = 1;
  }
  const uint32_t r = GenerateSendCmd(m_core.create_instance, words, m_core.create_instance_words);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "error\n");
    return r;
  }
  WriteDump(words, m_core.create_instance_words * 4, "%s/cinst_%d.bin", m_debug_dump_folder.c_str(),
            m_instance_index);
  return kCodecStatusSuccess;
}

uint32_t Tide517Decoder::DestroyInstance() {
  uint32_t words[2] = {};
  const uint32_t r = GenerateSendCmd(m_core.destroy_instance, words, 2);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "error\n");
    return r;
  }
  return kCodecStatusSuccess;
}

// Sends INIT_SEQ, waits for the result buffer and takes the stream properties from the answer. The
// failure codes differ by stage: kCodecStatusSetupFailed means the answer could not be parsed,
// kCodecStatusCoreRefused that it was parsed but word 49 is not 1. The member fields are written
// only after all these checks.
uint32_t Tide517Decoder::InitSeq() {
  LOGIC_LOG(kLogInfo, "InitSequence\n");
  uint32_t words[9] = {};
  words[0] = 1;
  words[3] = 0x80000001;
  if (!m_vaparam_mode) {
    if (!DevAddr(m_init_buffer, "init buffer", &words[1]))
      return kCodecStatusFailed;
    // End address of the header data, with the length rounded up to 16: 100 bytes at 0x1000 give
    // 0x1070.
    words[2] = words[1] + AlignUp(m_init_buffer->size, 16);
  } else if (!DevAddr(m_va_buffers[m_ring_index], "va buffer", &words[4])) {
    return kCodecStatusFailed;
  }
  uint32_t r = GenerateSendCmd(m_core.init_seq, words, 9);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "error\n");
    return r;
  }
  if (Sync(m_sync_timeout_ms, m_result_buffers[0]->codec_buffer->dma_fd) != 0) {
    LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
    return kCodecStatusFailed;
  }
  uint32_t result[kGetResultWords] = {};
  if (!AnalysisResultBuffer(result, m_result_buffers[0])) {
    LOGIC_LOG(kLogError, "ReadResource error\n");
    return kCodecStatusSetupFailed;
  }
  if (result[49] != 1) {
    LOGIC_LOG(kLogError, "get result error\n");
    return kCodecStatusCoreRefused;
  }
  LOGIC_LOG(kLogInfo, "FinshSequence\n");
  WriteDump(result, sizeof(result), "%s/query_seqinit_%d_%ld.bin", m_debug_dump_folder.c_str(),
            m_instance_index, static_cast<long>(m_frame_count));
  m_luma_bit_depth = result[6] & 0xF;
  m_chroma_bit_depth = (result[6] >> 4) & 0xF;
  m_fbc_buffer_req = result[11] & 0x1F;
  m_linear_buffer_req = result[12] & 0x1F;
  // One word holds both dimensions, width in the upper half: 0x07800438 gives 1920 by 1080.
  m_pic_height = result[16] & 0xFFFF;
  m_pic_width = result[16] >> 16;
  m_task_size0 = result[38];
  m_task_size1 = result[39];
  // The width is aligned in samples first and doubled afterwards. With an alignment of 32, a width
  // of 1000 gives 1024, or 2048 for a format with two bytes per sample.
  m_linear_stride = AlignUp(m_pic_width, m_stride_align);
  if (TwoBytesPerSample(m_pixel_format))
    m_linear_stride *= 2;
  LOGIC_LOG(kLogDebug, "width=%d, height=%d\n", m_pic_width, m_pic_height);
  return kCodecStatusSuccess;
}

// Slots count within one SET_FB group, not over all frames. Words 4 to 43 hold five words per
// slot, so slot 7 starts at word 39. A slot of 8 or more is ignored and still reports success,
// which keeps writes out of the words that follow.
uint32_t Tide517Decoder::SetFbLumaBase(uint32_t *fb, unsigned int slot, unsigned int value) {
  if (slot < 8)
    fb[4 + 5 * slot] = value;
  return kCodecStatusSuccess;
}

uint32_t Tide517Decoder::SetFbCbBase(uint32_t *fb, unsigned int slot, unsigned int value) {
  if (slot < 8)
    fb[5 + 5 * slot] = value;
  return kCodecStatusSuccess;
}

uint32_t Tide517Decoder::SetFbCrBase(uint32_t *fb, unsigned int slot, unsigned int value) {
  if (slot < 8) {
    // Both words get the same address. SetFbFbcYOffset uses this same pair for the luma table, so
    // a slot can hold either a Cr base or a luma table, not both.
    fb[6 + 5 * slot] = value;
    fb[7 + 5 * slot] = value;
  }
  return kCodecStatusSuccess;
}

uint32_t Tide517Decoder::SetFbFbcYOffset(uint32_t *fb, unsigned int slot, unsigned int value) {
  return SetFbCrBase(fb, slot, value);
}

uint32_t Tide517Decoder::SetFbFbcCOffset(uint32_t *fb, unsigned int slot, unsigned int value) {
  if (slot < 8)
    fb[8 + 5 * slot] = value;
  return kCodecStatusSuccess;
}

uint32_t Tide517Decoder::SetFbMvCol(uint32_t *fb, unsigned int slot, unsigned int value) {
  // These addresses lie after the per-slot groups, one word for each slot, in words 44 to 51. Word
  // 52 is then free for the task buffer.
  if (slot < 8)
    fb[44 + slot] = value;
  return kCodecStatusSuccess;
}

// Describes the linear or the FBC frames to the core, up to eight per SET_FB command. With no
// frames there are no groups, and success is returned without sending. If a later group fails, the
// earlier ones have already been sent.
uint32_t Tide517Decoder::SetFrameBuffer(CodecFbTypes type) {
  LOGIC_LOG(kLogInfo, "SetFrameBuffer type=%d\n", type);
  const bool linear = type == kLinearFrameBuffer;
  const uint32_t n = linear ? m_linear_buffer_num : m_fbc_buffer_num;
  // External outputs are not registered here unless the core needs every linear frame registered;
  // with UPDATE_FB available, DecodeOneFrame binds them one picture at a time.
  if (linear && !m_vaparam_mode && (m_core.registers_every_linear_frame || !m_external_output)) {
    for (uint32_t i = 0; i < n; ++i)
      m_device->ConfigSourceBuffer(*m_linear_buffers[i]->codec_buffer, static_cast<int>(i));
  }
  // Rounds up to whole groups. Ten frames make two: frames 0 to 7, then 8 and 9, where word 3
  // becomes 0x0809 with the last index in the low byte and the first above it.
  const uint32_t groups = (n + 7) / 8;
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t s0 = 8 * g;
    const uint32_t in_group = n - s0 < 8 ? n - s0 : 8;
    const uint32_t s1 = s0 + in_group - 1;
    uint32_t fb[kSetFbMaxWords] = {};
    // Marks the first group with 0x08 and the last with 0x10; a single group is both and gets
    // 0x18.
    fb[0] = (g == 0 ? 0x08u : 0u) | (g + 1 == groups ? 0x10u : 0u);
    fb[1] = ((linear ? m_linear_stride : m_fbc_stride) & 0xFFFF) | (m_cbcr_interleave << 16) |
            (m_nv21 << 17);
    if (linear)
      fb[1] |= (LinearFormatCode(m_pixel_format) << 20) | (1u << 23) | (1u << 28);
    fb[2] = (m_pic_height & 0xFFFF) | (m_pic_width << 16);
    fb[3] = (s1 & 0x1F) | ((s0 & 0x1F) << 8);
    for (uint32_t j = 0; j < in_group; ++j) {
      const uint32_t frame = s0 + j;
      uint32_t planes[3] = {};
      uint32_t base = 0;
      if (linear) {
        // The plane addresses stay zero in this mode, since DecodeOneFrame passes those of the
        // output with each picture.
        if (m_vaparam_mode)
          continue;
        if (!DevAddr(m_linear_buffers[frame], "linear frame buffer", &base))
          return kCodecStatusFailed;
        PlaneAddresses(base, m_pic_width, planes);
        SetFbLumaBase(fb, j, planes[0]);
        SetFbCbBase(fb, j, planes[1]);
        SetFbCrBase(fb, j, planes[2]);
      } else {
        uint32_t y_table = 0;
        uint32_t c_table = 0;
        uint32_t mvcol = 0;
        // The chain stops at the first address that cannot be obtained, before this group is sent.
        // The task buffer is shared by all frames, so words 52 and 53 get the same values on every
        // pass.
        if (!DevAddr(m_fbc_buffers[frame], "fbc frame buffer", &base) ||
            !DevAddr(m_fbc_y_tables[frame], "fbc luma table", &y_table) ||
            !DevAddr(m_fbc_c_tables[frame], "fbc chroma table", &c_table) ||
            !DevAddr(m_mvcol_buffers[frame], "mvcol buffer", &mvcol) ||
            !DevAddr(m_task_buffer, "task buffer", &fb[52]))
          return kCodecStatusFailed;
        PlaneAddresses(base, m_fbc_stride, planes);
        SetFbLumaBase(fb, j, planes[0]);
        SetFbCbBase(fb, j, planes[1]);
        SetFbFbcYOffset(fb, j, y_table);
        SetFbFbcCOffset(fb, j, c_table);
        SetFbMvCol(fb, j, mvcol);
        fb[53] = Capacity(m_task_buffer);
      }
    }
    const uint32_t r = GenerateSendCmd(m_core.set_fb, fb, m_core.set_fb_words);
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "error\n");
      return r;
    }
  }
  return kCodecStatusSuccess;
}

// Points one linear frame slot at another output buffer. It waits until the buffer's fence is done
// before handing it over, and the buffer must already have its codec_buffer, which DecodeOneFrame
// ensures by importing it first.
uint32_t Tide517Decoder::UpdateFb(_VPUResource *buffer, int slot) {
  if (Sync(m_sync_timeout_ms, buffer->codec_buffer->dma_fd) != 0) {
    LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
    return kCodecStatusFailed;
  }
  uint32_t words[14] = {};
  words[0] = 1;
  words[1] = m_linear_stride << 16;
  words[2] = (m_pic_height & 0xFFFF) | (m_pic_width << 16);
  // The slot number sits in the second byte, between two bytes of 0xFF: slot 3 gives 0x00FF03FF.
  words[3] = 0xFFu | ((static_cast<uint32_t>(slot) & 0xFF) << 8) | (0xFFu << 16);
  uint32_t base = 0;
  if (!DevAddr(buffer, "output", &base))
    return kCodecStatusFailed;
  uint32_t planes[3] = {};
  PlaneAddresses(base, m_pic_width, planes);
  words[4] = planes[0];
  words[5] = planes[1];
  words[6] = planes[2];
  const uint32_t r = GenerateSendCmd(m_core.update_fb, words, 14);
  if (r != kCodecStatusSuccess)
    LOGIC_LOG(kLogError, "error\n");
  return r;
}

// Queues one picture and returns without waiting for it to be decoded. On a failed return the ring
// index and frame count are unchanged, so the next call uses the same ring buffers and the same
// number again.
uint32_t Tide517Decoder::DecodeOneFrame(DecodeParam_t &param) {
  _VPUResource *output = param.output;
  m_cur_output = output;
  uint32_t words[kDecPicMaxWords] = {};
  auto import_output = [&]() {
    // An output that already has a codec buffer is used as it is, so repeated use of a surface
    // does not import it again.
    if (output->codec_buffer || AttachOutputImport(output, m_device))
      return true;
    LOGIC_LOG(kLogError, "error\n");
    return false;
  };
  uint32_t y = 0;
  uint32_t cb = 0;
  uint32_t cr = 0;
  if (m_vaparam_mode) {
    // Waits on the output's own descriptor, because codec_buffer may not exist until the import
    // below.
    if (Sync(m_sync_timeout_ms, output->dma_fd) != 0) {
      LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
      return kCodecStatusFailed;
    }
    if (!import_output())
      return kCodecStatusFailed;
    uint32_t base = 0;
    if (!DevAddr(output, "output", &base))
      return kCodecStatusFailed;
    y = base + output->offset[0];
    cb = base + output->offset[1];
    cr = base + output->offset[2];
    if (y == 0) {
      LOGIC_LOG(kLogError, "Get surface info failed, dma_fd=%d, render_target=%d\n",
                output->codec_buffer->dma_fd, param.render_target);
      return kCodecStatusFailed;
    }
    LOGIC_LOG(
        kLogInfo,
        "debug, dma_fd=%d, render_target=%d, size=%d, y_addr=0x%x, cb_addr=0x%x, cr_addr=0x%x,\n",
        output->dma_fd, param.render_target, output->codec_buffer->size, y, cb, cr);
  } else if (!import_output()) {
    return kCodecStatusFailed;
  }

  uint32_t stream = 0;
  if (!DevAddr(m_stream_buffers[m_ring_index], "stream buffer", &stream) ||
      (m_vaparam_mode && !DevAddr(m_va_buffers[m_ring_index], "va buffer", &words[15])))
    return kCodecStatusFailed;
  words[1] = stream;
  words[2] = stream + AlignUp(param.bits_buf.size, 16);
  // Bits 31 and 0 are set for each picture and bit 1 marks the end of the stream: 0x80000003 for
  // the last picture, 0x80000001 otherwise.
  words[3] = 0x80000000u | (param.bits_buf.stream_end ? 2u : 0u) | 1u;
  words[5] = 0x000D0000;
  words[8] = m_external_output ? 1 : 0;
  // Word 17 has a different use in each layout: the render target in the 24-word block, a constant
  // 1 as the final word of the shorter one.
  if (m_core.dec_pic_words == 24) {
    words[14] = 1;
    if (m_vaparam_mode) {
      words[16] = param.vaparam.slice_num;
      words[17] = param.render_target;
      words[18] = y;
      words[19] = cb;
      words[20] = cr;
    }
  } else {
    words[17] = 1;
  }
  // The core reads and writes in 16-byte units: an unaligned address is
  // refused before anything is sent.
  const uint32_t checked[] = {1, 2, 15, 18, 19, 20};
  const uint32_t checked_count = m_vaparam_mode ? 6 : 2;
  for (uint32_t i = 0; i < checked_count; ++i) {
    if (words[checked[i]] % 16 != 0) {
      LOGIC_LOG(kLogError, "addr not align 0x%x\n", words[checked[i]]);
      return kCodecStatusFailed;
    }
  }
  // Must come before DEC_PIC so that the slot already refers to this output when the picture is
  // queued; UPDATE_FB takes the synchronous route and is finished on return. Slots are used in
  // turn, so picture 10 with 4 linear buffers takes slot 2. The buffer count must not be zero
  // here.
  if (!m_vaparam_mode && m_external_output && m_core.has_update_fb) {
    const uint32_t r = UpdateFb(output, static_cast<int>(m_frame_count % m_linear_buffer_num));
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "error\n");
      return r;
    }
  }

  const uint32_t r = GenerateSendCmd(m_core.dec_pic, words, m_core.dec_pic_words);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "error\n");
    return r;
  }
  // Taken before the counter moves on, so that the dumps of one picture share its number.
  const long frame = static_cast<long>(m_frame_count);
  WriteDump(words, m_core.dec_pic_words * 4, "%s/decpic_%d_%ld.bin", m_debug_dump_folder.c_str(),
            m_instance_index, frame);
  WriteDump(reinterpret_cast<const void *>(static_cast<uintptr_t>(param.bits_buf.base_addr)),
            param.bits_buf.size, "%s/decpic_bits_%d_%ld.bin", m_debug_dump_folder.c_str(),
            m_instance_index, frame);
  if (m_vaparam_mode)
    WriteDump(reinterpret_cast<const void *>(static_cast<uintptr_t>(param.vaparam.base_addr)),
              param.vaparam.size, "%s/decpic_va_%d_%ld.bin", m_debug_dump_folder.c_str(),
              m_instance_index, frame);
  m_cur_output = nullptr;
  // Advanced only now, because GenerateSendCmd picks the fenced stream and parameter buffers by
  // this index and they must match the addresses put in the words above.
  m_ring_index = (m_ring_index + 1) % kRingSize;
  ++m_frame_count;
  return kCodecStatusSuccess;
}
