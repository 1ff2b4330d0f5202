/*
 * Runs one decoding instance on the core. CreateDecoder allocates the stream, work and result
 * buffers and opens the instance; Decode copies the bitstream in and queues a picture run; Destroy
 * ends the sequence and closes the instance. Until set-up has succeeded, Decode first queues a
 * sequence command, reads the picture size and slot count back through the result buffer, and
 * registers frame, auxiliary and slice buffers made to fit. Commands go through GenerateSendCmd,
 * which under one mutex builds a register program and either runs it and reads registers back into
 * the caller's words, or queues it with fences.
 */
#include "cala955/cala955_decoder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "address_word.h"
#include "logger/logger.h"
#include "os_seam.h"

namespace {

// Counted in 32-bit words, while the two sizes below are in bytes: the program buffer takes 4096
// bytes and the 2048-byte mirror holds 512 words.
constexpr uint32_t kCmdBufferWords = 1024;
constexpr uint32_t kMirrorBytes = 2048;
constexpr uint32_t kResultBufferBytes = 2048;
constexpr uint32_t kSeqInitWords = 15;
constexpr uint32_t kSeqEndWords = 2;
constexpr uint32_t kSetFrameBufWords = 18;
constexpr uint32_t kPicRunWords = 21;
constexpr uint32_t kDecSeqWords = 19;
constexpr uint32_t kDecPicWords = 38;
// The largest stride is 2016, so a picture 2016 wide is accepted while one of 2017 needs 2048 and
// is refused.
constexpr uint32_t kStrideField = 0x7E0;
constexpr int kFenceWaitMs = 1000;

// Buffer purposes (MemAttribute) of this decoder.
constexpr MemAttribute kAttrStream = 5;
constexpr MemAttribute kAttrWork = 1;
constexpr MemAttribute kAttrResult = 12;
constexpr MemAttribute kAttrFrame = 6;
constexpr MemAttribute kAttrAux = 7;
constexpr MemAttribute kAttrSlice = 9;

// Divides and multiplies, so n need not be a power of two: AlignUp(1080, 32) is 1111 / 32 * 32 =
// 1088.
constexpr uint32_t AlignUp(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }

void PutBigEndian32(uint8_t *at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

void PutLittleEndian32(uint8_t *at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}

// A message over params and a program buffer of words, nothing patched.
cmd_layer_buffer_msg Message(uint32_t *params, uint32_t count, uint32_t *buffer, uint32_t words) {
  cmd_layer_buffer_msg message{};
  message.params = params;
  message.param_size = count;
  message.cmd_buffer = buffer;
  message.cmd_buffer_size = words;
  return message;
}

bool HasAuxBuffers(uint32_t codec_type) {
  return codec_type == 0 || codec_type == 1 || codec_type == 3 || codec_type == 6 ||
         codec_type == 7;
}

// Width and height share one word, width in the upper half: 0x07800438 is 1920 by 1080.
uint32_t PictureWidth(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) { return seq.words[7] >> 16; }
uint32_t PictureHeight(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) { return seq.words[7] & 0xFFFF; }
// Five bits allow at most 31 slots, which bounds the frame table at 31 * 12 = 372 bytes in use.
uint32_t SlotCount(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) { return seq.words[9] & 0x1F; }
uint32_t Profile(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) { return seq.words[18] & 0xFF; }

// The address words of the stream buffer's first size bytes.
bool StreamWords(const BufferResource &stream, uint32_t size, uint32_t *start, uint32_t *end) {
  if (!DeviceAddressWord(stream, "m_bs_buffer", start))
    return false;
  // Added in 64 bits so that an overflow shows. The end is exclusive and must itself fit the
  // register: 0xFFFFF000 + 0x1000 is refused although the last byte is still below 4 GiB.
  const uint64_t last = uint64_t{*start} + size;
  if (last > UINT32_MAX) {
    LOGIC_LOG(kLogError, "m_bs_buffer end 0x%llx does not fit a 32-bit register\n",
              static_cast<unsigned long long>(last));
    return false;
  }
  *end = static_cast<uint32_t>(last);
  return true;
}

// Maps the node's common memory; null (logged) when it cannot be mapped.
uint8_t *MapCommonMemory(int fd, const vpudrv_buffer_t &common) {
  // The driver's descriptor takes the physical address as the file offset to choose the region. A
  // failed mmap returns MAP_FAILED and not null, so it is translated for the callers.
  void *map = OsSeam().mmap(nullptr, common.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                            static_cast<off_t>(common.phys_addr));
  if (map == MAP_FAILED) {
    LOGIC_LOG(kLogError, "[VDEV] fail to map common memory phyaddr=0x%x, size = %d\n",
              static_cast<uint32_t>(common.phys_addr), common.size);
    return nullptr;
  }
  return static_cast<uint8_t *>(map);
}

// Swaps a table prepared in whole 8-byte units and copies all of them.
void StoreTable(uint8_t *common, uint32_t offset, uint8_t *table, uint32_t length) {
  // The swap happens in place, so the caller's table is reordered too and must not be stored a
  // second time.
  Cala955Decoder::Cala955DataSwap(table, static_cast<int>(length));
  std::memcpy(common + offset, table, length);
}

} // namespace

Cala955Decoder::Cala955Decoder(std::shared_ptr<VpuDeviceInteraction> device)
    : m_device(std::move(device)) {}

Cala955Decoder::~Cala955Decoder() {
  // ChipDevice deletes decoders without Destroy: the instance must not stay
  // open on the node.
  if (m_instance_index >= 0) {
    // An exception that leaves a destructor ends the process, and Destroy can throw, for instance
    // when locking the command mutex.
    try {
      Destroy();
    } catch (...) {
      LOGIC_LOG(kLogError, "decoder clean-up failed\n");
    }
  }
}

bool Cala955Decoder::CheckSupportCodecType(CodecType const &codec_type) {
  // Indexed by codec type, giving the core's own codec number; 0 marks an unsupported type, here 8
  // and 10. A successful check also stores the number in m_core_codec, which each later command
  // carries.
  static const uint32_t kCoreCodec[] = {2, 49, 50, 51, 54, 55, 52, 53, 0, 56, 0, 57};
  if (codec_type >= sizeof(kCoreCodec) / sizeof(kCoreCodec[0]) || kCoreCodec[codec_type] == 0)
    return false;
  m_core_codec = kCoreCodec[codec_type];
  return true;
}

bool Cala955Decoder::CheckSupportPixFmt(CodecPixFmt const &format) {
  return format >= 1 && format <= 4;
}

std::shared_ptr<BufferResource>
Cala955Decoder::CreateBufferResource(uint32_t size, CodecMemTypes type, MemAttribute attr) {
  auto buffer = std::make_shared<BufferResource>(m_device, type, attr, nullptr, size);
  // On failure the local pointer is the last owner, so its destructor releases whatever the
  // attempt had acquired.
  if (!buffer->BufferResourceInit()) {
    LOGIC_LOG(kLogError, "buffer failed memtype:%d attribute:%d\n", type, attr);
    return nullptr;
  }
  LOGIC_LOG(kLogDebug, "buffer alloc success memtype:%d attribute:%d\n", type, attr);
  return buffer;
}

// The stream and result buffers are exported because GenerateSendCmd hands their descriptors to
// the driver and fence_wait polls them. The work buffer is passed to the core by address alone.
bool Cala955Decoder::CreateDecodingMemory() {
  m_bs_buffer = CreateBufferResource(kStreamBufSize, kCodecMemExport, kAttrStream);
  m_work_buffer =
      CreateBufferResource(m_codec_type == 0 ? 0x15C000 : 0x14000, kCodecMemAlloc, kAttrWork);
  m_result_buffer = CreateBufferResource(kResultBufferBytes, kCodecMemExport, kAttrResult);
  return m_bs_buffer && m_work_buffer && m_result_buffer;
}

int32_t Cala955Decoder::CreateDecoder(InitialParam_t const &param) {
  if (m_create_called) {
    LOGIC_LOG(kLogError, "decoder already created\n");
    return kCodecStatusInvalidState;
  }
  if (!CheckSupportCodecType(param.codec_type)) {
    LOGIC_LOG(kLogError, "unsupport CodecType:%d", param.codec_type);
    return kCodecStatusInvalidParam;
  }
  if (!CheckSupportPixFmt(param.pixel_format)) {
    LOGIC_LOG(kLogError, "unsupport CodecPixFmt:%d", param.pixel_format);
    return kCodecStatusInvalidParam;
  }
  // Set after the parameter checks, so a call with refused parameters can be repeated. A failure
  // from here on cannot: the object has to be discarded.
  m_create_called = true;
  m_codec_type = param.codec_type;
  m_pixel_format = param.pixel_format;
  m_own_output_pool = param.own_output_pool ? 1 : 0;
  if (!CreateDecodingMemory()) {
    LOGIC_LOG(kLogError, "CreateDecodingMemory failed\n");
    return kCodecStatusBadMemory;
  }
  if (!m_device->OpenInstanceId(m_instance_index)) {
    // A negative index is the mark for no open instance, which Decode, Destroy and the destructor
    // all test.
    m_instance_index = -1;
    LOGIC_LOG(kLogError, "get instance index failed\n");
    return kCodecStatusSetupFailed;
  }
  // The instance must be open before this first command because CommandInfo puts its index in. If
  // the command fails, the instance stays open until Destroy or the destructor closes it.
  uint32_t state = 0;
  return static_cast<int32_t>(GenerateSendCmd(CMD_TYPE_CALA955_READ_STATE, &state, 1, -1, -1));
}

uint32_t Cala955Decoder::GenerateSendCmd(CMD_TYPE_E type, uint32_t *params, uint32_t param_count,
                                         int result_fd, int output_fd) {
  // The program and mirror buffers are shared by all commands of this decoder, so the lock is held
  // until the driver call has returned.
  std::lock_guard<std::mutex> lock(m_cmd_mutex);
  // Allocated on the first command and kept for later ones. The array deleter is needed because
  // the memory comes from new[].
  if (!m_cmd_buffer)
    m_cmd_buffer.reset(new (std::nothrow) uint32_t[kCmdBufferWords],
                       std::default_delete<uint32_t[]>());
  if (!m_reg_mirror_buffer)
    m_reg_mirror_buffer.reset(new (std::nothrow) uint8_t[kMirrorBytes],
                              std::default_delete<uint8_t[]>());
  if (!m_cmd_buffer || !m_reg_mirror_buffer) {
    LOGIC_LOG(kLogError, "command buffers not allocated\n");
    return kCodecStatusFailed;
  }
  // Cleared for each command, so no words of the previous program or its read-back can be taken
  // for new ones.
  std::memset(m_cmd_buffer.get(), 0, kCmdBufferWords * 4);
  std::memset(m_reg_mirror_buffer.get(), 0, kMirrorBytes);
  if (m_instance_index < 0)
    LOGIC_LOG(kLogFatal, "m_instance_index is less than zero cmd_type: %d\n", type);

  const cmd_layer_info_msg info = CommandInfo(type);
  cmd_layer_buffer_msg message = Message(params, param_count, m_cmd_buffer.get(), kCmdBufferWords);
  if (!generate_render_cmd(info, &message)) {
    LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
    return kCodecStatusFailed;
  }
  // Saved now because the synchronous path reuses message for the mirror and sets its position
  // back to 0.
  const uint32_t program_words = message.cmd_current_location;

  // Sequence set-up and picture runs are queued; the other commands run to their end here and give
  // their registers back at once.
  if (type != CMD_TYPE_CALA955_SEQ_INIT && type != CMD_TYPE_CALA955_PIC_RUN) {
    const bool sent =
        m_device->ExecuteSyncCmd(m_cmd_buffer.get(), program_words, m_reg_mirror_buffer.get(),
                                 kMirrorBytes, static_cast<int>(type), m_core_codec);
    // The same message is turned round to parse the mirror, so params is output as well as input:
    // Cala955RegisterFrameBuffer reads words[15] after its call.
    message.cmd_buffer = reinterpret_cast<uint32_t *>(m_reg_mirror_buffer.get());
    message.cmd_buffer_size = kMirrorBytes / 4;
    message.cmd_current_location = 0;
    message.read_kind = 0;
    if (!analysis_render_cmd(info, &message)) {
      LOGIC_LOG(kLogError, " analysis render cmd faield cmd_type :%d", type);
      return kCodecStatusFailed;
    }
    return sent ? kCodecStatusSuccess : kCodecStatusFailed;
  }

  vpudrv_fence_entry_t fences[2] = {};
  // The stream buffer goes with every queued command, since Decode waits on this descriptor before
  // it overwrites the stream.
  fences[0] = {1, 0, m_bs_buffer->GetBufferFd(), 0};
  uint32_t fence_count = 1;
  // Present for a picture run whose output has a descriptor; sequence set-up passes -1 and queues
  // the stream fence alone.
  if (output_fd >= 0) {
    fences[1] = {m_own_output_pool ? 4u : 3u, -1, output_fd, 0};
    fence_count = 2;
  }
  VpuAsyncCmdMsg async{};
  async.cmd = m_cmd_buffer.get();
  async.cmd_size = program_words;
  async.fences = fences;
  async.fence_count = fence_count;
  async.cmd_type = type;
  async.extra_fd = -1;
  async.cmd2_fd = result_fd;
  async.cmd2_size = 0;
  // With a result descriptor, a second program goes along that reads registers back after the
  // first one, and AnalysisResultBuffer later parses it.
  if (result_fd >= 0) {
    // The read-back program is built in host memory: the result buffer may
    // lie where the CPU cannot map it.
    std::vector<uint32_t> program(kResultBufferBytes / 4, 0);
    const bool after_seq = type == CMD_TYPE_CALA955_SEQ_INIT;
    // The read command takes no input values, but it still needs a parameter array of the right
    // length to build its program.
    std::vector<uint32_t> zeros(after_seq ? kDecSeqWords : kDecPicWords, 0);
    cmd_layer_buffer_msg read_message =
        Message(zeros.data(), static_cast<uint32_t>(zeros.size()), program.data(),
                static_cast<uint32_t>(program.size()));
    if (!generate_render_cmd(
            CommandInfo(after_seq ? CMD_TYPE_CALA955_GET_DEC_SEQ : CMD_TYPE_CALA955_GET_DEC_PIC),
            &read_message)) {
      LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
      return kCodecStatusFailed;
    }
    if (!m_result_buffer->CopyResourceFromVirt(0, program.data(),
                                               static_cast<int>(program.size() * 4))) {
      LOGIC_LOG(kLogError, "m_result_buffer CopyResourceFromVirt error\n");
      return kCodecStatusFailed;
    }
    // The size is set last, once the program really lies in the result buffer that cmd2_fd names.
    async.cmd2_size = read_message.cmd_current_location;
  }
  // Success means that the command was queued, not that the core has finished it; completion has
  // to be awaited on the fences.
  return m_device->SendAsyncCmd(async) ? kCodecStatusSuccess : kCodecStatusFailed;
}

bool Cala955Decoder::AnalysisResultBuffer(uint32_t *out, uint32_t count, CMD_TYPE_E type) {
  // The program and the registers it read back, copied out of the buffer.
  std::vector<uint32_t> mirror(kResultBufferBytes / 4, 0);
  // The caller must have waited for the result buffer's fence. The 2048 bytes just meet the CPU
  // copy limit, so a mapped buffer is read without DMA.
  if (!m_result_buffer->CopyResourceToVirt(0, mirror.data(), kResultBufferBytes)) {
    LOGIC_LOG(kLogError, "m_result_buffer read back failed\n");
    return false;
  }
  cmd_layer_buffer_msg message =
      Message(out, count, mirror.data(), static_cast<uint32_t>(mirror.size()));
  const bool ok = analysis_render_cmd(CommandInfo(type), &message);
  if (!ok)
    LOGIC_LOG(kLogError, " analysis render cmd faield cmd_type :%d", type);
  return ok;
}

cmd_layer_info_msg Cala955Decoder::CommandInfo(CMD_TYPE_E type) const {
  return {type, m_core_codec, static_cast<uint32_t>(m_instance_index), PRODUCT_CODE_CALA955};
}

// Formats 1 and 4 give 0x8000, format 2 gives 0x8004 and format 3 gives 0x800C. Format 4 differs
// from 1 only in the chroma addresses that FillFrameTable swaps.
uint32_t Cala955Decoder::FormatWord() const {
  uint32_t word = 1u << 15;
  if (m_pixel_format == 2 || m_pixel_format == 3)
    word |= 1u << 2;
  if (m_pixel_format == 3)
    word |= 1u << 3;
  return word;
}

int32_t Cala955Decoder::Decode(DecodeParam_t &param) {
  if (m_instance_index < 0 || !m_bs_buffer || !m_work_buffer || !m_result_buffer) {
    LOGIC_LOG(kLogError, "decoder is not created\n");
    return kCodecStatusInvalidState;
  }
  if (!param.output) {
    LOGIC_LOG(kLogError, "output is nullptr\n");
    return kCodecStatusInvalidParam;
  }
  const BitsBufInfo_t &bits = param.bits_buf;
  if (bits.size > kStreamBufSize) {
    LOGIC_LOG(kLogError, "kStreamBufSize:%u input_size:%u\n", kStreamBufSize, bits.size);
    return kCodecStatusSetupFailed;
  }
  // There is one stream buffer for all pictures, so the core must be done with the previous one
  // before new data is copied in. The wait gives up after 1000 ms.
  if (!m_bs_buffer->fence_wait(kFenceWaitMs, true)) {
    LOGIC_LOG(kLogError, "fence_wait failed fd:%d\n", m_bs_buffer->GetBufferFd());
    return kCodecStatusSetupFailed;
  }
  if (m_seq_inited) {
    if (!m_bs_buffer->CopyResourceFromVirt(
            0, reinterpret_cast<void *>(static_cast<uintptr_t>(bits.base_addr)),
            static_cast<int>(bits.size))) {
      LOGIC_LOG(kLogError, "m_bs_buffer copy failed\n");
      return kCodecStatusFailed;
    }
  } else {
    // A failed earlier set-up left its buffers: start from nothing.
    ReleaseSequenceBuffers();
    const uint32_t r = Cala955DecInitSeq(bits);
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "InitSequence Failed, error code = %d\n", r);
      return static_cast<int32_t>(r);
    }
    // Reached only when set-up succeeded; otherwise the next Decode tries again with its own data.
    // The bits copied for set-up stay in the buffer, and the picture run below decodes them
    // without a second copy.
    m_seq_inited = true;
  }

  uint32_t words[kPicRunWords] = {};
  words[5] = 0x400;
  if (!DeviceAddressWord(*m_work_buffer, "m_work_buffer", &words[14]) ||
      !StreamWords(*m_bs_buffer, bits.size, &words[15], &words[16]))
    return kCodecStatusFailed;
  words[18] = 16;
  words[19] = FormatWord();
  words[20] = 0xF0F;
  // The call returns as soon as the run is queued, so the output may be read only after its own
  // fence has signalled.
  return static_cast<int32_t>(
      GenerateSendCmd(CMD_TYPE_CALA955_PIC_RUN, words, kPicRunWords, -1, param.output->dma_fd));
}

uint32_t Cala955Decoder::Cala955DecInitSeq(BitsBufInfo_t const &bits_buf) {
  if (bits_buf.size > kStreamBufSize) {
    LOGIC_LOG(kLogError, "bits_buf.size:%u > kStreamBufSize:%u error\n", bits_buf.size,
              kStreamBufSize);
    return kCodecStatusSetupFailed;
  }
  if (!m_bs_buffer->CopyResourceFromVirt(
          0, reinterpret_cast<void *>(static_cast<uintptr_t>(bits_buf.base_addr)),
          static_cast<int>(bits_buf.size))) {
    LOGIC_LOG(kLogError, "m_bs_buffer copy failed\n");
    return kCodecStatusFailed;
  }
  uint32_t words[kSeqInitWords] = {};
  if (!StreamWords(*m_bs_buffer, bits_buf.size, &words[9], &words[10]) ||
      !DeviceAddressWord(*m_work_buffer, "m_work_buffer", &words[8]))
    return kCodecStatusFailed;
  words[0] = words[9];
  // The buffer size goes in units of 1024 bytes, cut to a 14-bit field that can express up to
  // 16383 units.
  words[1] = (kStreamBufSize / 1024) & 0x3FFF;
  words[2] = (m_own_output_pool & 1u) << 1;
  words[4] = m_codec_type == 0 ? 1 : 0;
  words[5] = m_codec_type == 0 ? 1024 : 0;
  words[12] = 16;
  words[13] = FormatWord();
  // The result buffer's descriptor asks for the read-back program; without it the sequence
  // registers would not be available below.
  const uint32_t r = GenerateSendCmd(CMD_TYPE_CALA955_SEQ_INIT, words, kSeqInitWords,
                                     m_result_buffer->GetBufferFd(), -1);
  if (r != kCodecStatusSuccess)
    return r;
  CALA955_GET_DEC_SEQ_STRUCT_U seq{};
  // The command was only queued, so the registers are not there until the core has released the
  // result buffer. Parsing earlier would read the zeros or old values in their place.
  if (!m_result_buffer->fence_wait(kFenceWaitMs, true)) {
    LOGIC_LOG(kLogError, "fence_wait failed\n");
    return kCodecStatusFailed;
  }
  if (!AnalysisResultBuffer(seq.words, kDecSeqWords, CMD_TYPE_CALA955_GET_DEC_SEQ)) {
    LOGIC_LOG(kLogError, "m_result_buffer CopyResourceToVirt error\n");
    return kCodecStatusSetupFailed;
  }
  return Cala955RegisterFrameBuffer(seq);
}

uint32_t Cala955Decoder::Cala955RegisterFrameBuffer(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) {
  const uint32_t width = PictureWidth(seq);
  // The core's stride field holds bits 5-10 only: a wider stride would be
  // sent wrapped while the frames use the real one.
  if (AlignUp(width, 32) > kStrideField) {
    LOGIC_LOG(kLogError, "picture width %u needs a stride above %u\n", width, kStrideField);
    return kCodecStatusSetupFailed;
  }
  // The frame tables have to be in common memory before the SET_FRAME_BUF command below tells the
  // core to use them.
  if (!ConfigSrcBuffer(seq)) {
    LOGIC_LOG(kLogError, "ConfigSrcBuffer error\n");
    return kCodecStatusSetupFailed;
  }
  uint32_t words[kSetFrameBufWords] = {};
  words[0] = SlotCount(seq);
  // Adding 31 and masking rounds up to a multiple of 32: 1366 becomes 1397 and then 1376. The
  // width check above ensures that the mask cuts off no high bits.
  words[1] = (width + 31) & kStrideField;
  uint32_t slice_size = 0;
  if (m_codec_type == 0)
    slice_size = 0x6C0000;
  else if (m_codec_type == 9 || m_codec_type == 11)
    slice_size = 0x264000;
  uint32_t slice_addr = 0;
  if (slice_size != 0) {
    m_slice_buffer = CreateBufferResource(slice_size, kCodecMemAlloc, kAttrSlice);
    if (!m_slice_buffer) {
      LOGIC_LOG(kLogError, "m_slice_buffer CreateBufferResource error\n");
      return kCodecStatusSetupFailed;
    }
    if (!DeviceAddressWord(*m_slice_buffer, "m_slice_buffer", &slice_addr))
      return kCodecStatusSetupFailed;
  }
  // The slice buffer's address has two places: words 2 and 3 for codec type 0, word 12 for types 9
  // and 11. Other types get no slice buffer and leave these words zero.
  if (m_codec_type == 0) {
    words[2] = slice_addr;
    words[3] = 6912;
  }
  SecAxiInfo info{};
  if (!ConfigSecAxi(seq, info)) {
    LOGIC_LOG(kLogError, "ConfigSecAxi error\n");
    return kCodecStatusSetupFailed;
  }
  for (int i = 0; i < 6; ++i)
    words[4 + i] = static_cast<uint32_t>(info.area_addr[i]);
  words[11] = kStrideField;
  if (m_codec_type == 9 || m_codec_type == 11)
    words[12] = slice_addr;
  words[14] = seq.words[10] & 0x1F;
  if (!DeviceAddressWord(*m_work_buffer, "m_work_buffer", &words[16]))
    return kCodecStatusSetupFailed;
  words[17] = FormatWord();
  const uint32_t r =
      GenerateSendCmd(CMD_TYPE_CALA955_SET_FRAME_BUF, words, kSetFrameBufWords, -1, -1);
  // Word 15 was sent as zero and now holds what the core reported. Its top bit is tested besides
  // the status, because a command can complete and still report a memory violation.
  const uint32_t violation = words[15] >> 31;
  if (r != kCodecStatusSuccess || violation != 0) {
    LOGIC_LOG(kLogError, "MEMORY_ACCESS_VIOLATION:%d or GenerateSendCmd failed\n", violation);
    return kCodecStatusBadMemory;
  }
  return kCodecStatusSuccess;
}

bool Cala955Decoder::FillFrameTable(uint32_t width, uint32_t height, uint32_t n, uint8_t *table) {
  // A frame is luma plus half as much chroma. For 1920 by 1088, luma is 2088960 bytes, the frame
  // 3133440, and the second chroma plane starts at 2611200.
  const uint32_t luma = AlignUp(width, 32) * height;
  const uint32_t frame_size = luma * 3 / 2;
  const uint32_t chroma_step = luma + luma / 4;
  for (uint32_t i = 0; i < n; ++i) {
    auto frame = CreateBufferResource(frame_size, kCodecMemAlloc, kAttrFrame);
    if (!frame) {
      LOGIC_LOG(kLogError, "CreateBufferResource failed\n");
      return false;
    }
    uint32_t base = 0;
    if (!DeviceAddressWord(*frame, "frame buffer", &base))
      return false;
    // An end at exactly 4 GiB is allowed because the last byte still has a 32-bit address. Passing
    // this test also means that the two chroma addresses below cannot wrap.
    if (uint64_t{base} + frame_size > uint64_t{UINT32_MAX} + 1) {
      LOGIC_LOG(kLogError, "frame buffer 0x%x+%u ends beyond 32 bits\n", base, frame_size);
      return false;
    }
    uint32_t cb = base + luma;
    uint32_t cr = base + chroma_step;
    // Format 4 has its chroma planes in the opposite order. Formats 2 and 3 use one chroma
    // address, so the third entry is zero.
    if (m_pixel_format == 4)
      std::swap(cb, cr);
    else if (m_pixel_format == 2 || m_pixel_format == 3)
      cr = 0;
    // Each slot takes 12 bytes: luma, first and second chroma address. Slot 2 therefore starts at
    // byte 24.
    PutBigEndian32(table + 12 * i, base);
    PutBigEndian32(table + 12 * i + 4, cb);
    PutBigEndian32(table + 12 * i + 8, cr);
    m_frame_buffers.push_back(std::move(frame));
  }
  return true;
}

bool Cala955Decoder::ConfigSrcBuffer(CALA955_GET_DEC_SEQ_STRUCT_U const &seq) {
  vpudrv_buffer_t common{};
  if (!m_device->GetCommonMemory(common)) {
    LOGIC_LOG(kLogError, "GetCommonMemory failed\n");
    return false;
  }
  // The tables are stored at fixed offsets, so a smaller region would be written past its end.
  if (common.size < kCommonMemoryNeeded) {
    LOGIC_LOG(kLogError, "common memory of %u bytes is smaller than %u\n", common.size,
              kCommonMemoryNeeded);
    return false;
  }
  const uint32_t n = SlotCount(seq);
  const uint32_t width = PictureWidth(seq);
  const uint32_t height = PictureHeight(seq);

  // Tables in whole 8-byte units for the swap; entries not filled are zero.
  uint8_t frame_table[kFrameTableStored] = {};
  uint8_t aux_table[kAuxTableStored] = {};
  uint8_t third_table[kFrameTableStored] = {};

  // Every buffer is made before any is registered with the kernel, so a
  // failure leaves no registration of a freed buffer behind.
  if (!FillFrameTable(width, height, n, frame_table)) {
    m_frame_buffers.clear();
    return false;
  }
  const bool has_aux = HasAuxBuffers(m_codec_type);
  if (has_aux) {
    const uint64_t aligned = uint64_t{AlignUp(width, 32)} * AlignUp(height, 32);
    // A fifth of the aligned frame size, rounded up to 8 bytes: 1920 by 1080 aligns to 1920 by
    // 1088, whose 3133440 bytes give 626688.
    const uint32_t aux_size = AlignUp(static_cast<uint32_t>((aligned * 3 / 2 + 4) / 5), 8);
    for (uint32_t i = 0; i < n; ++i) {
      auto aux = CreateBufferResource(aux_size, kCodecMemAlloc, kAttrAux);
      uint32_t addr = 0;
      if (!aux) {
        LOGIC_LOG(kLogError, "CreateBufferResource failed\n");
        m_frame_aux_buffers.clear();
        return false;
      }
      if (!DeviceAddressWord(*aux, "auxiliary buffer", &addr)) {
        m_frame_aux_buffers.clear();
        return false;
      }
      // Every slot gets a buffer, but the table lists all of them for codec type 0 and just the
      // first one for the other types.
      if (m_codec_type == 0 || i == 0)
        PutBigEndian32(aux_table + 4 * i, addr);
      m_frame_aux_buffers.push_back(std::move(aux));
    }
  }
  // These words are written little-endian, unlike the addresses in the other two tables, so the
  // swap in StoreTable leaves them big-endian in common memory.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t k = 0; k < 3; ++k)
      PutLittleEndian32(third_table + 12 * i + 4 * k, 160);

  uint8_t *map = MapCommonMemory(m_device->GetVpuFd(), common);
  if (!map) {
    m_frame_buffers.clear();
    m_frame_aux_buffers.clear();
    return false;
  }
  StoreTable(map, kFrameTableOffset, frame_table, sizeof(frame_table));
  if (has_aux)
    StoreTable(map, kAuxTableOffset, aux_table, sizeof(aux_table));
  StoreTable(map, kThirdTableOffset, third_table, sizeof(third_table));
  OsSeam().munmap(map, common.size);

  // The index passed to the driver equals the slot's position in the frame table, so both sides
  // number the frames alike.
  for (uint32_t i = 0; i < n; ++i)
    m_device->ConfigSourceBuffer(m_frame_buffers[i]->GetCodecBuffer(), static_cast<int>(i));
  return true;
}

bool Cala955Decoder::ConfigSecAxi(CALA955_GET_DEC_SEQ_STRUCT_U const &seq, SecAxiInfo &info) {
  // Sizes are in 16-pixel blocks, rounded up: 1920 by 1080 gives 120 by 68.
  const uint64_t mbx = (PictureWidth(seq) + 15) / 16;
  const uint64_t mby = (PictureHeight(seq) + 15) / 16;
  const uint32_t profile = Profile(seq);
  for (int i = 0; i < 6; ++i)
    info.area_enable[i] = 1;
  info.area_addr[0] = kSecAxiBase;
  uint64_t s0 = 16 * mbx;
  uint64_t s1 = 128 * mbx;
  uint64_t s3 = 64 * mbx;
  switch (m_codec_type) {
  case 0:
    s0 = 144 * mbx;
    s1 = 64 * mbx;
    s3 = profile == 66 ? 64 * mbx : 128 * mbx;
    break;
  case 1:
    s0 = 64 * mbx;
    s1 = 128 * mbx;
    s3 = profile == 2 ? 256 * mbx : 128 * mbx;
    break;
  case 2:
    s0 = 0;
    s1 = 0;
    s3 = 64 * mbx;
    break;
  case 6:
    s0 = 128 * mbx;
    s1 = 64 * mbx;
    s3 = 128 * mbx;
    break;
  case 7:
    s0 = 128 * ((mbx + 3) / 4);
    s1 = 64 * mbx;
    s3 = 64 * mbx;
    break;
  case 9:
  case 11:
    s0 = 0;
    s1 = 64 * mbx;
    s3 = 128 * mbx;
    break;
  default:
    break;
  }
  // The areas lie in the order 0, 1, 3, 2. For codec type 0 with 120 blocks and a profile other
  // than 66, the offsets from the base are 17280 for area 1, 24960 for area 3 and 40320 for area
  // 2.
  info.area_addr[1] = kSecAxiBase + s0;
  info.area_addr[3] = info.area_addr[1] + s1;
  info.area_addr[2] = info.area_addr[3] + s3;
  if (m_codec_type == 1) {
    // Area 5 starts after area 2, rounded up to 256 bytes, and area 4 three parts later. With 120
    // by 68 blocks and a profile other than 2, end is 53760, already a multiple of 256, and p is
    // 1090 rounded up to 1280, so area 4 lies 3840 bytes after area 5.
    const uint64_t end = info.area_addr[2] - kSecAxiBase + (profile == 2 ? 256 * mbx : 128 * mbx);
    info.area_addr[5] = kSecAxiBase + (end + 255) / 256 * 256;
    const uint64_t p = (2 * (((mbx + 15) / 16) * mby + 1) + 255) / 256 * 256;
    info.area_addr[4] = info.area_addr[5] + 3 * p;
  } else {
    info.area_enable[4] = 0;
    info.area_enable[5] = 0;
  }
  return true;
}

// Reverses each group of 8 bytes in three passes: pairs, then halves of 4, then halves of 8. Bytes
// 1 2 3 4 5 6 7 8 become 2 1 4 3 6 5 8 7, then 4 3 2 1 8 7 6 5, then 8 7 6 5 4 3 2 1. A length
// that is not a multiple of 8 leaves its tail only partly swapped.
void Cala955Decoder::Cala955DataSwap(uint8_t *data, int length) {
  for (int i = 0; i + 1 < length; i += 2)
    std::swap(data[i], data[i + 1]);
  for (int i = 0; i + 3 < length; i += 4) {
    std::swap(data[i], data[i + 2]);
    std::swap(data[i + 1], data[i + 3]);
  }
  for (int i = 0; i + 7 < length; i += 8)
    for (int k = 0; k < 4; ++k)
      std::swap(data[i + k], data[i + 4 + k]);
}

void Cala955Decoder::ReleaseSequenceBuffers() {
  m_frame_buffers.clear();
  m_frame_aux_buffers.clear();
  m_slice_buffer.reset();
}

int32_t Cala955Decoder::Destroy() {
  // Makes a repeated call harmless, as well as one on a decoder whose creation failed before an
  // instance was opened.
  if (m_instance_index < 0)
    return kCodecStatusSuccess;
  m_seq_inited = false;
  uint32_t words[kSeqEndWords] = {};
  uint32_t r = kCodecStatusFailed;
  // Has to be sent while the instance is still open, as the command names its index. The result
  // starts as failed, so a missing work buffer is reported that way.
  if (m_work_buffer && DeviceAddressWord(*m_work_buffer, "m_work_buffer", &words[1]))
    r = GenerateSendCmd(CMD_TYPE_CALA955_SEQ_END, words, kSeqEndWords, -1, -1);
  if (!m_device->CloseInstanceId(m_instance_index))
    LOGIC_LOG(kLogError, "CloseInstanceId instance id failed\n");
  // Cleared even when closing failed, so the destructor does not try again. The return value
  // reflects the end command; a failed close is only logged.
  m_instance_index = -1;
  return static_cast<int32_t>(r);
}

int32_t Cala955Decoder::GetStatus() { return kCodecStatusSuccess; }

int32_t Cala955Decoder::GetCapability(CapabilityInfo_t &info) {
  (void)info;
  return kCodecStatusSuccess;
}
