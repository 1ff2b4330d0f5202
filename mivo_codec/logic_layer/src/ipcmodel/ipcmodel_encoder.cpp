/*
 * Encodes pictures on a software model of the encoder, reached through three entry points looked
 * up in a loaded library. Each operation turns a block of register words into a command with
 * generate_render_cmd and runs it through the adapter, using a fence resource and a result
 * resource that the model writes. CreateEncoder sets up the adapter, buffers, instance, parameters
 * and reference resources, and must succeed before Encode. Callers fill the register blocks
 * through pointers from GetEncodeParam; Encode sends pending parameters, adds the addresses, runs
 * the picture and writes a header into the output. DestroyEncoder undoes the setup.
 */
#include "ipcmodel/ipcmodel_encoder.h"

#include <cstdlib>
#include <cstring>

#include "logger/logger.h"
#include "os_seam.h"
#include "render_command.h"
#include "vpu_driver_abi.h"

namespace {

constexpr uint32_t kBufferBytes = 1024;
// The command generator counts its capacity in 32-bit words: 1024 bytes are 256 words.
constexpr uint32_t kBufferWords = kBufferBytes / 4;
constexpr uint32_t kResultTag = 0x6D327272; // "rr2m"
constexpr uint32_t kModelMemoryFlags = 32;  // simulation-backed, new
constexpr uint64_t kAddressLimit = uint64_t{1} << 40;

// SET_PARAM and ENC_PIC block words the encoder fills.
constexpr uint32_t kSetParamFenceWord = 21;
constexpr uint32_t kSetParamResultWord = 23;
// Each constant names the high word of an address pair, with the low word right after it.
// SET_PARAM thus has its fence in words 21 and 22 and its result in 23 and 24; ENC_PIC uses 22 to
// 25.
constexpr uint32_t kEncPicFenceWord = 22;
constexpr uint32_t kEncPicResultWord = 24;

// The model address of a resource; false (logged) when it has none or it
// needs more than the registers' 40 bits.
bool ModelAddress(const _VPUResource *resource, const char *name, uint64_t offset,
                  uint64_t *address) {
  if (!resource || !resource->codec_buffer) {
    LOGIC_LOG(kLogError, "no %s\n", name);
    return false;
  }
  *address = resource->codec_buffer->phys_addr + offset;
  // PutAddress keeps only bits 0 to 39, so a larger address would silently point elsewhere.
  // 0xFFFFFFFFFF is the last one accepted.
  if (*address >= kAddressLimit) {
    LOGIC_LOG(kLogError, "%s address 0x%llx does not fit 40 bits\n", name,
              static_cast<unsigned long long>(*address));
    return false;
  }
  return true;
}

// Bits 32-39 go into the low byte of high, which keeps its other bytes;
// bits 0-31 into low.
void PutAddress(uint32_t *high, uint32_t *low, uint64_t address) {
  *high = (*high & 0xFFFFFF00u) | static_cast<uint32_t>((address >> 32) & 0xFF);
  *low = static_cast<uint32_t>(address);
}

} // namespace

// The entry points are stored only when all three were found. Otherwise the library handle is
// cleared, and HasLibrary then turns away the public calls before they reach a function pointer.
IPCModelEncoder::IPCModelEncoder(IVPUResourceManager *resource_manager)
    : m_resource_manager(resource_manager) {
  m_ipcmodel_libh = resource_manager ? resource_manager->GetLibHandle() : nullptr;
  if (!m_ipcmodel_libh)
    return;
  auto init = reinterpret_cast<ipcmodel_abi::AdapterInitFn>(
      OsSeam().dlsym(m_ipcmodel_libh, ipcmodel_abi::kAdapterInitName));
  auto fini = reinterpret_cast<ipcmodel_abi::AdapterFiniFn>(
      OsSeam().dlsym(m_ipcmodel_libh, ipcmodel_abi::kAdapterFiniName));
  auto ops = reinterpret_cast<ipcmodel_abi::AdapterOpsFn>(
      OsSeam().dlsym(m_ipcmodel_libh, ipcmodel_abi::kAdapterOpsName));
  if (!init || !fini || !ops) {
    // A call would go through a missing entry point: run without the model.
    LOGIC_LOG(kLogError, "the model library lacks its command adapter entry points\n");
    m_ipcmodel_libh = nullptr;
    return;
  }
  m_adapter_init = init;
  m_adapter_fini = fini;
  m_adapter_ops = ops;
}

IPCModelEncoder::~IPCModelEncoder() { DestroyEncoder(); }

bool IPCModelEncoder::HasLibrary() const {
  if (m_ipcmodel_libh)
    return true;
  LOGIC_LOG(kLogError, "no ipcmodel_libh!\n");
  return false;
}

// The order matters: the adapter handle and both host buffers are used by each command, and
// creating the instance also creates the fence and result resources that SET_PARAM needs. A
// failure returns at once and leaves what was already made to DestroyEncoder.
int32_t IPCModelEncoder::CreateEncoder(CodecPixFmt format) {
  (void)format;
  if (!HasLibrary())
    return kCodecStatusFailed;
  if (m_adapter_init(&m_adapter_handle,
                     reinterpret_cast<uintptr_t>(m_resource_manager->GetDdrAdapter())) != 0) {
    LOGIC_LOG(kLogError, "MivoCVIPCModeldapterInit failed!\n");
    return kCodecStatusFailed;
  }
  // Buffers left from an earlier call are reused, not allocated again.
  if (!m_cmd_buf)
    m_cmd_buf = static_cast<uint8_t *>(std::malloc(kBufferBytes));
  if (!m_cmd_buf) {
    LOGIC_LOG(kLogError, "malloc m_cmd_buf failed!\n");
    return kCodecStatusFailed;
  }
  if (!m_result_buf)
    m_result_buf = static_cast<uint8_t *>(std::calloc(1, kBufferBytes));
  if (!m_result_buf) {
    LOGIC_LOG(kLogError, "malloc m_result_buf failed!\n");
    return kCodecStatusFailed;
  }
  if (SendCmdCreateInstance() != 0) {
    LOGIC_LOG(kLogError, "SendCmdCreateInstance failed!\n");
    return kCodecStatusFailed;
  }
  if (SendCmdSetParam() != 0) {
    LOGIC_LOG(kLogError, "SendCmdSetParam failed!\n");
    return kCodecStatusFailed;
  }
  if (SendCmdGetResult() != 0) {
    LOGIC_LOG(kLogError, "SendCmdGetResult failed!\n");
    return kCodecStatusFailed;
  }
  return kCodecStatusSuccess;
}

// The manager receives a pointer to a pointer, and record already points at the caller's
// structure, so that structure is what gets described. Its dimensions and size are then set here.
// Callers test for non-zero, as failure is 1 here and -1 elsewhere.
int IPCModelEncoder::CreateResource(_VPUResource *resource, uint32_t width, uint32_t height,
                                    uint32_t size) {
  _VPUResource *record = resource;
  _CREATE_VPU_RESOURCE_ARGS args{};
  args.width = width;
  args.height = height;
  args.format = 0;
  args.size = size;
  args.resource = &record;
  args.flags = kModelMemoryFlags;
  args.domain = 1;
  if (m_resource_manager->CreateVPUResource(args) != 0) {
    LOGIC_LOG(kLogError, "CreateVPUResource failed!\n");
    return 1;
  }
  resource->width = width;
  resource->height = height;
  resource->size = size;
  return 0;
}

// A null codec_buffer marks an empty resource. Resetting it after the destroy makes a second call
// do nothing.
void IPCModelEncoder::DestroyResource(_VPUResource *resource) {
  if (!resource->codec_buffer)
    return;
  _DESTROY_VPU_RESOURCE_ARGS args{resource, 0};
  m_resource_manager->DestroyVPUResource(args);
  resource->codec_buffer = nullptr;
}

// Shared path of the three operations. The generator turns the register block into commands in
// m_cmd_buf, then the adapter runs them with m_result_buf as its answer area. The two error
// strings only tell the operations apart in the log.
int IPCModelEncoder::RunOperation(uint32_t type, uint32_t *block, uint32_t words, uint32_t op,
                                  const char *build_error, const char *op_error) {
  std::memset(m_cmd_buf, 0, kBufferBytes);
  const cmd_layer_info_msg info = {static_cast<CMD_TYPE_E>(type), 0, 0, PRODUCT_CODE_IPCMODEL};
  cmd_layer_buffer_msg message{};
  message.params = block;
  message.param_size = words;
  message.cmd_buffer = reinterpret_cast<uint32_t *>(m_cmd_buf);
  message.cmd_buffer_size = kBufferWords;
  if (!generate_render_cmd(info, &message)) {
    LOGIC_LOG(kLogError, "%s", build_error);
    return -1;
  }
  ipcmodel_abi::AdapterOpsRecord record{};
  record.handle = m_adapter_handle;
  record.op = op;
  record.cmd_buf = reinterpret_cast<uintptr_t>(m_cmd_buf);
  // The length sent is the position the generator reached, not the capacity of the buffer.
  record.cmd_size = message.cmd_current_location;
  record.result_buf = reinterpret_cast<uintptr_t>(m_result_buf);
  if (m_adapter_ops(&record) != 0) {
    LOGIC_LOG(kLogError, "%s", op_error);
    return -1;
  }
  // Only the SET_PARAM answer is searched for register records; the other operations leave
  // result_size unread.
  if (op == ipcmodel_abi::kOpSetParam)
    ScanSetParamAnswer(record.result_size);
  return 0;
}

int IPCModelEncoder::SendCmdCreateInstance() {
  // Values of the fence protocol: ArmFence stores 1 before an operation, and 2 read back
  // afterwards means the model has finished it.
  m_fence_signal_value = 1;
  m_fence_done_value = 2;
  uint32_t words[2] = {};
  words[0] = 1u << 16;
  // The fields combine to 0x4F: 0x7 in the low bits, 0x8 from bit 3 and 0x40 from the value 2 at
  // bit 5.
  words[1] = 0x7 | (1u << 3) | (2u << 5);
  m_flags |= FLAGS_USE_RESULT_BUFFER | FLAGS_ENABLE_FENCE_SYNC | FLAGS_SKIP_WAIT_INTERRUPT;
  // A resource that still has memory is kept, so creating the encoder again does not leak or
  // replace it.
  if (!m_fence_sync_resource.codec_buffer && CreateResource(&m_fence_sync_resource, 4, 16, 64) != 0)
    return 1;
  if (!m_result_resource.codec_buffer && CreateResource(&m_result_resource, 1, 1024, 1024) != 0)
    return 1;
  if (RunOperation(CMD_TYPE_IPCMODEL_CREATE_INSTANCE, words, 2, ipcmodel_abi::kOpCreateInstance,
                   "createInstance generate_render_cmd failed!\n",
                   "MivoCVIPCModelAdapterOps: CREATE_INSTANCE failed!\n") != 0)
    return -1;
  LOGIC_LOG(kLogWarning, "CREATE_INSTANCE done\n");
  return 0;
}

// Prepares one operation: resets the fence, then puts the fence and result addresses into the
// block at the given words. Without the reset, a 2 left by the previous operation would pass for
// completion of this one.
int IPCModelEncoder::ArmFence(uint32_t *block, uint32_t fence_word, uint32_t result_word) {
  if (!m_fence_sync_resource.codec_buffer) {
    LOGIC_LOG(kLogError, "no m_fence_sync_resource when FLAGS_ENABLE_FENCE_SYNC\n");
    return -1;
  }
  void *data = nullptr;
  // This access only writes, so the lock passes 0 and the unlock 1; ReadFence only reads and
  // passes them the other way round.
  _LOCK_ARGS lock{&m_fence_sync_resource, &data, 0};
  if (m_resource_manager->Lock(lock) != 0 || !data) {
    LOGIC_LOG(kLogError, "Lock failed!\n");
    return -1;
  }
  std::memcpy(data, &m_fence_signal_value, 4);
  _UNLOCK_ARGS unlock{&m_fence_sync_resource, 1};
  if (m_resource_manager->Unlock(unlock) != 0) {
    LOGIC_LOG(kLogError, "Unlock failed!\n");
    return -1;
  }
  uint64_t fence = 0;
  if (!ModelAddress(&m_fence_sync_resource, "m_fence_sync_resource", 0, &fence))
    return -1;
  // For example, address 0x1280000000 puts 0x12 into the low byte of the first word and 0x80000000
  // into the second.
  PutAddress(&block[fence_word], &block[fence_word + 1], fence);
  if (!m_result_resource.codec_buffer) {
    LOGIC_LOG(kLogError, "no m_result_resource when FLAGS_USE_RESULT_BUFFER\n");
    return -1;
  }
  uint64_t result = 0;
  if (!ModelAddress(&m_result_resource, "m_result_resource", 0, &result))
    return -1;
  PutAddress(&block[result_word], &block[result_word + 1], result);
  return 0;
}

// Reads the fence once, without polling, so it belongs after m_adapter_ops has returned.
int IPCModelEncoder::ReadFence(uint32_t *value) {
  void *data = nullptr;
  _LOCK_ARGS lock{&m_fence_sync_resource, &data, 1};
  if (m_resource_manager->Lock(lock) != 0 || !data) {
    LOGIC_LOG(kLogError, "Lock failed!\n");
    return -1;
  }
  std::memcpy(value, data, 4);
  _UNLOCK_ARGS unlock{&m_fence_sync_resource, 0};
  if (m_resource_manager->Unlock(unlock) != 0) {
    LOGIC_LOG(kLogError, "Unlock failed!\n");
    return -1;
  }
  return 0;
}

void IPCModelEncoder::ScanSetParamAnswer(uint32_t result_size) const {
  const auto *words = reinterpret_cast<const uint32_t *>(m_result_buf);
  // Records are four words long: tag, register, value and one word not used here. The second
  // condition keeps the whole record inside the buffer whatever size the model reports, so the
  // last possible start is word 252.
  for (uint32_t at = 0; at < result_size && at + 3 < kBufferWords; at += 4)
    if (words[at] == kResultTag)
      LOGIC_LOG(kLogWarning, "RR2M: REG[0x%x] VAL[0x%x]\n", words[at + 1], words[at + 2]);
}

// Word 0 of the block doubles as a pending mark: zero means there is nothing to send and counts as
// success. Encode can therefore call this for each picture and sends parameters only after the
// caller has filled the block again.
int IPCModelEncoder::SendCmdSetParam() {
  if (m_set_param_regs[0] == 0)
    return 0;
  if (ArmFence(m_set_param_regs, kSetParamFenceWord, kSetParamResultWord) != 0)
    return -1;
  // Clears the previous answer, so that ScanSetParamAnswer cannot log records of an earlier
  // operation.
  std::memset(m_result_buf, 0, kBufferBytes);
  if (RunOperation(CMD_TYPE_IPCMODEL_SET_PARAM, m_set_param_regs, kSetParamWords,
                   ipcmodel_abi::kOpSetParam, "SetEncodeParam generate_render_cmd failed!\n",
                   "MivoCVIPCModelAdapterOps: SET_PARAM failed!\n") != 0)
    return -1;
  LOGIC_LOG(kLogWarning, "SET_PARAM done\n");
  uint32_t fence = 0;
  if (ReadFence(&fence) != 0)
    return -1;
  if (fence != m_fence_done_value) {
    LOGIC_LOG(kLogError, "wait fence sync failed!\n");
    return -1;
  }
  LOGIC_LOG(kLogWarning, "wait fence sync: SET_PARAM done\n");
  // Only the pending mark is cleared, and only after the fence has confirmed the operation; a
  // failed attempt stays pending. The other words survive, and SendCmdGetResult still takes the
  // picture size from word 5.
  m_set_param_regs[0] = 0;
  return 0;
}

// Copies the words marked in keep and leaves the others in out as they were. The caller must pass
// arrays of at least the given number of words.
int IPCModelEncoder::ReadResultArea(uint32_t *out, const bool *keep, uint32_t words) {
  void *data = nullptr;
  _LOCK_ARGS lock{&m_result_resource, &data, 1};
  if (!m_result_resource.codec_buffer || m_resource_manager->Lock(lock) != 0 || !data) {
    LOGIC_LOG(kLogError, "Lock failed!\n");
    return -1;
  }
  const auto *area = static_cast<const uint32_t *>(data);
  for (uint32_t i = 0; i < words; ++i)
    if (keep[i])
      out[i] = area[i];
  _UNLOCK_ARGS unlock{&m_result_resource, 0};
  if (m_resource_manager->Unlock(unlock) != 0) {
    LOGIC_LOG(kLogError, "Unlock failed!\n");
    return -1;
  }
  return 0;
}

int IPCModelEncoder::SendCmdGetResult() {
  // Word 3 is not copied. Of the rest, word 0 is the reference count, word 2 the error information
  // and word 4 the success mark, zero meaning failure.
  static const bool kKeep[kSetParamResultWords] = {true, true, true, false, true};
  if (ReadResultArea(m_set_param_result, kKeep, kSetParamResultWords) != 0)
    return -1;
  const uint32_t *r = m_set_param_result;
  LOGIC_LOG(kLogWarning, "SET_PARAM result buffer returns: 0x%x, 0x%x, 0x%x, 0x%x\n", r[0], r[1],
            r[2], r[4]);
  if (r[4] == 0) {
    LOGIC_LOG(kLogError, "set param failed! error info[0x%x]\n", r[2]);
    return -1;
  }
  // The encoder has eight reference slots.
  if (r[0] > kMaxReferences) {
    LOGIC_LOG(kLogError, "reference count %u exceeds %u\n", r[0], kMaxReferences);
    return -1;
  }
  // Word 5 packs height above width: 0x04380780 gives 1920 by 1080, and each reference then gets
  // 1920 * 1080 * 4 = 8294400 bytes.
  const uint32_t width = m_set_param_regs[5] & 0xFFFF;
  const uint32_t height = m_set_param_regs[5] >> 16;
  // Starts after the references that already exist, so a repeated call adds only the missing ones.
  for (uint32_t k = m_reference_count; k < r[0]; ++k) {
    if (CreateResource(&m_reference_resources[k], width, height, width * height * 4) != 0)
      return 1;
    // Updated after each success, so that after a failure the count still matches the slots that
    // were filled.
    m_reference_count = k + 1;
  }
  return 0;
}

// Requires the addresses in the block to be set already, which Encode does; only the fence and
// result words are added here.
int IPCModelEncoder::SendCmdEncPic() {
  if (ArmFence(m_enc_pic_regs, kEncPicFenceWord, kEncPicResultWord) != 0)
    return -1;
  std::memset(m_result_buf, 0, kBufferBytes);
  if (RunOperation(CMD_TYPE_IPCMODEL_ENC_PIC, m_enc_pic_regs, kEncPicWords, ipcmodel_abi::kOpEncPic,
                   "SetEncodeParam generate_render_cmd failed!\n",
                   "MivoCVIPCModelAdapterOps: ENC_PIC failed!\n") != 0)
    return -1;
  uint32_t fence = 0;
  if (ReadFence(&fence) != 0)
    return -1;
  // Unlike SET_PARAM, a wrong fence value does not fail the picture.
  if (fence != m_fence_done_value)
    LOGIC_LOG(kLogError, "wait fence sync failed!\n");
  LOGIC_LOG(kLogWarning, "wait fence sync: ENC_PIC done\n");
  return 0;
}

int IPCModelEncoder::SendCmdGetEncPicResult() {
  // Word 5 is not copied. Word 6 is the success mark, word 4 the error information, and word 2 is
  // what Encode later stores in the output header.
  static const bool kKeep[kEncPicResultWords] = {true, true, true, true, true, false, true};
  if (ReadResultArea(m_enc_pic_result, kKeep, kEncPicResultWords) != 0)
    return -1;
  if (m_enc_pic_result[6] == 0) {
    LOGIC_LOG(kLogError, "enc pic failed! error info[0x%x]\n", m_enc_pic_result[4]);
    return -1;
  }
  return 0;
}

// Runs one picture to completion before returning. Every step that fails ends the call with
// kCodecStatusFailed, and the output header is written only after the model has reported success.
int32_t IPCModelEncoder::Encode(EncodeInfoEx const &info) {
  if (!HasLibrary())
    return kCodecStatusFailed;
  _VPUResource *input = info.input_resource;
  _VPUResource *output = info.output_resource;
  if (!input || !input->codec_buffer || !output || !output->codec_buffer) {
    LOGIC_LOG(kLogError, "Encode needs an input and an output resource with memory\n");
    return kCodecStatusFailed;
  }
  // The header goes at the start, the coded stream at kPayloadOffset.
  if (output->codec_buffer->size < kPayloadOffset) {
    LOGIC_LOG(kLogError, "output_resource of %u bytes is smaller than %u\n",
              output->codec_buffer->size, kPayloadOffset);
    return kCodecStatusFailed;
  }
  // Parameters the caller has changed since the last picture must reach the model before the
  // picture does.
  if (SendCmdSetParam() != 0) {
    LOGIC_LOG(kLogError, "SendCmdSetParam failed!\n");
    return kCodecStatusFailed;
  }
  uint64_t luma = 0;
  uint64_t cb = 0;
  uint64_t cr = 0;
  uint64_t payload = 0;
  // The three planes share one buffer and differ only by offset. All addresses are checked before
  // the register block is touched, so a bad one leaves the block unchanged.
  if (!ModelAddress(input, "input_resource", 0, &luma) ||
      !ModelAddress(input, "input_resource", input->offset[1], &cb) ||
      !ModelAddress(input, "input_resource", input->offset[2], &cr) ||
      !ModelAddress(output, "output_resource", kPayloadOffset, &payload))
    return kCodecStatusFailed;
  uint32_t *w = m_enc_pic_regs;
  // The high parts sit together in words 1 to 3 and the low parts in words 4 to 6, unlike the
  // adjacent pairs used elsewhere.
  PutAddress(&w[1], &w[4], luma);
  PutAddress(&w[2], &w[5], cb);
  PutAddress(&w[3], &w[6], cr);
  // Luma pitch in the upper half, chroma pitch in the lower: 1920 and 960 give 0x078003C0.
  w[7] = (input->pitch[0] << 16) | (input->pitch[1] & 0xFFFF);
  PutAddress(&w[9], &w[10], payload);
  w[11] = output->size;
  uint64_t reference = 0;
  // Only the first reference slot is passed on; without memory in it, words 13 and 14 keep what
  // they held.
  if (m_reference_resources[0].codec_buffer) {
    if (!ModelAddress(&m_reference_resources[0], "reference resource", 0, &reference))
      return kCodecStatusFailed;
    PutAddress(&w[13], &w[14], reference);
  }
  if (SendCmdEncPic() != 0) {
    LOGIC_LOG(kLogError, "SendCmdEncPic failed!\n");
    return kCodecStatusFailed;
  }
  if (SendCmdGetEncPicResult() != 0) {
    LOGIC_LOG(kLogError, "SendCmdGetEncPicResult failed!\n");
    return kCodecStatusFailed;
  }
  // The lock reads the model memory back first: the unlock writes the whole
  // host copy, coded stream included, into the model.
  void *data = nullptr;
  _LOCK_ARGS lock{output, &data, 1};
  if (m_resource_manager->Lock(lock) != 0 || !data) {
    LOGIC_LOG(kLogError, "Lock failed!\n");
    return kCodecStatusFailed;
  }
  // The header area is zeroed, then its first four bytes take result word 2. The coded stream
  // begins at kPayloadOffset and is not written here.
  std::memset(data, 0, kHeaderBytes);
  std::memcpy(data, &m_enc_pic_result[2], 4);
  _UNLOCK_ARGS unlock{output, 1};
  if (m_resource_manager->Unlock(unlock) != 0) {
    LOGIC_LOG(kLogError, "Unlock failed!\n");
    return kCodecStatusFailed;
  }
  return kCodecStatusSuccess;
}

// Can be called repeatedly, as the destructor does after an explicit call: the handle, pointers
// and resources are reset as they are released. Without the library nothing was created, so the
// early return leaves nothing behind.
int32_t IPCModelEncoder::DestroyEncoder() {
  if (!HasLibrary())
    return kCodecStatusFailed;
  if (m_adapter_handle) {
    // The adapter is shut down first, while the buffers and resources its commands referred to
    // still exist.
    m_adapter_fini(m_adapter_handle);
    m_adapter_handle = 0;
  }
  std::free(m_cmd_buf);
  m_cmd_buf = nullptr;
  std::free(m_result_buf);
  m_result_buf = nullptr;
  DestroyResource(&m_fence_sync_resource);
  DestroyResource(&m_result_resource);
  for (_VPUResource &reference : m_reference_resources)
    DestroyResource(&reference);
  m_reference_count = 0;
  return kCodecStatusSuccess;
}

// What param must point to depends on index: a uint32_t pointer for the register and result
// blocks, or room for two uint32_t values for the product information. The pointers lead to the
// encoder's own words, so what a caller writes there goes into the next command, and they must not
// outlive the encoder. A null param or an unknown index succeeds without writing anything.
int32_t IPCModelEncoder::GetEncodeParam(EncodeParamIndexType index, void *param) {
  if (!HasLibrary())
    return kCodecStatusFailed;
  if (!param)
    return kCodecStatusSuccess;
  switch (index) {
  case ENCODE_PARAM_SET_PARAM_REGS:
    *static_cast<uint32_t **>(param) = m_set_param_regs;
    break;
  case ENCODE_PARAM_PIC_REGS:
    *static_cast<uint32_t **>(param) = m_enc_pic_regs;
    break;
  case ENCODE_PARAM_PRODUCT_INFO: {
    const uint32_t info[2] = {0xFFFF, 16};
    std::memcpy(param, info, sizeof(info));
    break;
  }
  case ENCODE_PARAM_SEQ_INIT_RESULT:
    *static_cast<uint32_t **>(param) = m_set_param_result;
    break;
  default:
    break;
  }
  return kCodecStatusSuccess;
}

// Accepts any index without effect; parameters are changed by writing through the pointers that
// GetEncodeParam returns.
int32_t IPCModelEncoder::SetEncodeParam(EncodeParamIndexType index, void *param) {
  (void)index;
  (void)param;
  if (!HasLibrary())
    return kCodecStatusFailed;
  return kCodecStatusSuccess;
}
