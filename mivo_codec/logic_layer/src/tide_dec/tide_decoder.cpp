/*
 * Takes a decoder from creation through its first picture to tear-down, leaving the register
 * commands to the virtual core operations. Creation checks the parameters, allocates the buffers
 * that do not depend on the picture size, opens an instance id and then creates the core instance.
 * The first decode also runs the sequence set-up, whose picture size and buffer counts decide the
 * frame buffers allocated next. A decode then copies its input into the slots at m_ring_index and
 * hands over to DecodeOneFrame. The flags m_created, m_seq_inited and m_destroyed keep these
 * stages in order, and tear-down works from whatever stage was reached.
 */
#include "tide_dec/tide_decoder.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

#include "chip_device.h"
#include "debug_dump.h"
#include "device_interaction.h"
#include "logger/logger.h"
#include "resource_vpu.h"

namespace {

constexpr uint32_t kVpuBackedFlag = 1u << 5;
constexpr uint32_t kDomainVisible = 1;
constexpr uint32_t kDomainDevice = 2;

// Runs a decoder call so that nothing it throws leaves the library.
template <typename Call> int32_t Guarded(const char *what, Call call) {
  // The bad_alloc handler must stay ahead of the one for std::exception, its base class, or
  // running out of memory would be reported as kCodecStatusFailed. Nothing is rolled back here:
  // members the call changed before it threw stay changed.
  try {
    return call();
  } catch (const std::bad_alloc &) {
    LOGIC_LOG(kLogError, "%s: out of memory\n", what);
    return kCodecStatusSetupFailed;
  } catch (const std::exception &e) {
    LOGIC_LOG(kLogError, "%s: %s\n", what, e.what());
    return kCodecStatusFailed;
  } catch (...) {
    LOGIC_LOG(kLogError, "%s: unknown exception\n", what);
    return kCodecStatusFailed;
  }
}

} // namespace

TideDecoder::TideDecoder(std::shared_ptr<VpuDeviceInteraction> node) : m_device(std::move(node)) {
  if (const char *folder = std::getenv("MIVO_CV_DEBUG_DUMP_FOLDER")) {
    m_debug_dump_enable = true;
    m_debug_dump_folder = folder;
    LOGIC_LOG(kLogInfo, "enable m_debug_dump_folder[%s]\n", folder);
  }
  // node was moved from in the initialiser list and is null by now, so the manager has to be given
  // m_device. m_sync_timeout_ms still has its in-class value of 10000, because the body of a
  // derived constructor runs later.
  m_resource_manager = new VPUResourceManagerVPU(m_sync_timeout_ms, m_device);
}

void TideDecoder::EndBeforeDelete() {
  try {
    // Teardown reaches the core through DestroyInstance, which is pure virtual in this class, so
    // the same call from ~TideDecoder would find no implementation. Exceptions stop here because
    // one that leaves a destructor ends the process.
    if (!m_destroyed)
      Teardown();
  } catch (...) {
    LOGIC_LOG(kLogError, "decoder clean-up failed\n");
  }
}

TideDecoder::~TideDecoder() {
  try {
    // Only without a core destructor: no command can be sent any more.
    ReleaseAllBuffers();
    // After a complete Teardown the buffer pointers are null and this flag is false, so both steps
    // do nothing. They matter when Teardown threw halfway or was not run.
    if (m_instance_open)
      m_device->CloseInstanceId(m_instance_index);
  } catch (...) {
    LOGIC_LOG(kLogError, "decoder clean-up failed\n");
  }
  // The manager goes only after the buffers, since ReleaseBuffer destroys them through it.
  delete m_resource_manager;
  delete[] m_cmd_buffer;
  delete[] m_mirror_buffer;
  delete[] m_patch_buffer;
}

int32_t TideDecoder::CreateDecoder(InitialParam_t const &param) {
  return Guarded("CreateDecoder", [&]() -> int32_t {
    LOGIC_LOG(kLogInfo, "Create tide517 decoder\n");
    // A decoder object is good for one creation: neither a second call nor one after Destroy is
    // accepted.
    if (m_created || m_destroyed) {
      LOGIC_LOG(kLogError, "decoder already created\n");
      return kCodecStatusInvalidState;
    }
    uint32_t r = ConvertInitParam(param);
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "CreateInstace Failed, error code = %d\n", r);
      return static_cast<int32_t>(r);
    }
    if (!m_device->OpenInstanceId(m_instance_index)) {
      LOGIC_LOG(kLogError, "get instance id failed\n");
      return kCodecStatusSetupFailed;
    }
    // Set before CreateInstance, so that when the core refuses the instance the id is still closed
    // by Teardown or the destructor.
    m_instance_open = true;
    r = CreateInstance();
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "CreateInstace Failed, error code = %d\n", r);
      return static_cast<int32_t>(r);
    }
    // Reached only when each step succeeded. While it is false Decode refuses to run and Teardown
    // leaves out DestroyInstance, yet still releases the buffers and closes the id.
    m_created = true;
    return kCodecStatusSuccess;
  });
}

uint32_t TideDecoder::CheckInitParamValid(InitialParam_t const &param) {
  if (param.codec_type != kCodecTypeAvc && param.codec_type != kCodecTypeHevc) {
    LOGIC_LOG(kLogError, "invalid codec_type:%d", param.codec_type);
    return kCodecStatusInvalidParam;
  }
  // Format 4 has no plane layout, so no frame of it can be sized.
  const uint32_t f = param.pixel_format;
  // Lets through 1, 2, 3, 5, 6, 9 and 10.
  if (!((f >= 1 && f <= 6 && f != 4) || f == 9 || f == 10)) {
    LOGIC_LOG(kLogError, "invalid pixel_format:%d", f);
    return kCodecStatusInvalidParam;
  }
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::ConvertInitParam(InitialParam_t const &param) {
  uint32_t r = CheckInitParamValid(param);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "InitParam is invalid\n");
    return r;
  }
  // With product code 0x5110 a request for vaparam mode is dropped without an error and the
  // decoder works in bitstream mode.
  m_vaparam_mode = param.vaparam_mode && m_product_code != 0x5110;
  m_external_output = !param.own_output_pool;
  m_codec_type = param.codec_type;
  m_pixel_format = param.pixel_format;
  m_nv21 = WhetherNv21(m_pixel_format);
  m_cbcr_interleave = WhetherCbCrInterleave(m_pixel_format);
  r = AllocInitialInterBuf();
  if (r != kCodecStatusSuccess)
    LOGIC_LOG(kLogError, "AllocInitialInterBuf Failed, error code = %d\n", r);
  return r;
}

bool TideDecoder::CreateBuffer(_VPUResource **out, uint32_t size, uint32_t domain) {
  *out = nullptr;
  _CREATE_VPU_RESOURCE_ARGS args{};
  args.width = 1;
  args.height = 1;
  args.format = 0;
  args.size = size;
  args.resource = out;
  args.flags = kVpuBackedFlag;
  args.domain = domain;
  if (m_resource_manager->CreateVPUResource(args) == 0)
    return true;
  // The manager may fail after it has already stored a struct in *out. Freeing and nulling it here
  // means callers have nothing to release after a false return.
  if (*out) {
    std::free(*out);
    *out = nullptr;
  }
  return false;
}

void TideDecoder::ReleaseBuffer(_VPUResource *&buffer) {
  if (!buffer)
    return;
  // The struct is freed only after the manager is done with it, since args points to it. Because
  // buffer is a reference, the caller's own pointer becomes null and a second release does
  // nothing.
  _DESTROY_VPU_RESOURCE_ARGS args{buffer, 0};
  m_resource_manager->DestroyVPUResource(args);
  std::free(buffer);
  buffer = nullptr;
}

// A failure returns at once and leaves the buffers made so far in their members, where Teardown or
// the destructor finds them.
uint32_t TideDecoder::AllocInitialInterBuf() {
  if (!CreateBuffer(&m_work_buffer, m_work_buf_size, kDomainDevice)) {
    LOGIC_LOG(kLogError, "alloc work buffer falied\n");
    return kCodecStatusSetupFailed;
  }
  uint32_t r = ClearWorkBuffer();
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "clear work buffer failed, error code=%d\n", r);
    return r;
  }
  // Allocated in bitstream mode too. The 2 MiB default is only a starting size: StoreInput
  // replaces a slot when a picture's parameters need more.
  for (_VPUResource *&buffer : m_va_buffers) {
    if (!CreateBuffer(&buffer, m_va_buf_size, kDomainDevice)) {
      LOGIC_LOG(kLogError, "Alloc va buffer failed, buf_size=%d\n", m_va_buf_size);
      return kCodecStatusSetupFailed;
    }
  }
  delete[] m_cmd_buffer;
  // With nothrow a failed allocation stores null, so the member does not keep the pointer just
  // deleted and the destructor's delete[] stays valid. The trailing () zero-fills the array.
  m_cmd_buffer = new (std::nothrow) uint8_t[m_cmd_buf_size]();
  if (!m_cmd_buffer) {
    LOGIC_LOG(kLogError, "alloc command buffer falied\n");
    return kCodecStatusSetupFailed;
  }
  delete[] m_mirror_buffer;
  m_mirror_buffer = new (std::nothrow) uint8_t[m_mirror_buf_size]();
  if (!m_mirror_buffer) {
    LOGIC_LOG(kLogError, "alloc mirror buffer falied\n");
    return kCodecStatusSetupFailed;
  }
  for (_VPUResource *&buffer : m_result_buffers) {
    // The GET_RESULT program is written and its answer read by CPU address.
    if (!CreateBuffer(&buffer, m_result_buf_size, kDomainVisible) || !buffer->codec_buffer ||
        buffer->codec_buffer->virt_addr == 0) {
      // The buffer may exist and merely lack a CPU address, so it has to be released; for a failed
      // creation the pointer is null and this does nothing.
      ReleaseBuffer(buffer);
      LOGIC_LOG(kLogError, "alloc result buffer falied\n");
      return kCodecStatusSetupFailed;
    }
  }
  delete[] m_patch_buffer;
  m_patch_buffer = new (std::nothrow) uint8_t[m_cmd_buf_size]();
  if (!m_patch_buffer) {
    LOGIC_LOG(kLogError, "alloc patch buffer falied\n");
    return kCodecStatusSetupFailed;
  }
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::WriteResource(_VPUResource *dst, void *src, uint32_t size) {
  TraceWrite("write resource start! size %d\n", size);
  if (m_resource_manager->WriteResource(dst, src, static_cast<int>(size)) != 0) {
    LOGIC_LOG(kLogError, "WriteResource failed\n");
    return kCodecStatusFailed;
  }
  TraceWrite("write resource end! size %d\n", size);
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::Tide517MemSetSubS(_VPUResource *r) {
  // Clears through a host copy of zeros, so device-only memory can be cleared as well. That takes
  // r->size bytes of host memory for the time of the call, 2 MiB for the default work buffer, and
  // the vector throws bad_alloc if it cannot get them.
  std::vector<uint8_t> zeros(r->size, 0);
  if (m_resource_manager->WriteResource(r, zeros.data(), static_cast<int>(r->size)) != 0) {
    LOGIC_LOG(kLogError, "WriteResource failed\n");
    return kCodecStatusFailed;
  }
  return kCodecStatusSuccess;
}

int32_t TideDecoder::Decode(DecodeParam_t &param) {
  return Guarded("Decode", [&]() -> int32_t {
    LOGIC_LOG(kLogInfo, "Decode one frame\n");
    if (!m_created || m_destroyed) {
      LOGIC_LOG(kLogError, "decoder is not created\n");
      return kCodecStatusInvalidState;
    }
    uint32_t r = CheckDecodeParamValid(param);
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "Invalid decode param error code=%d\n", r);
      return static_cast<int32_t>(r);
    }
    // Set-up waits for the first picture because the frame buffers can be sized only after
    // InitSequence has run. The steps depend on each other: sequence first, then allocation, then
    // SetFrameBuffer for the allocated buffers. m_seq_inited is set after the last one, so a
    // failure anywhere makes the next Decode start the whole set-up again.
    if (!m_seq_inited) {
      // A failed earlier set-up left its buffers: start from nothing.
      ReleaseSequenceBuffers();
      r = InitSequence(param.vaparam, param.bits_buf);
      if (r != kCodecStatusSuccess) {
        LOGIC_LOG(kLogError, "InitSequence Failed, error code = %d\n", r);
        return static_cast<int32_t>(r);
      }
      r = AllocDecInterBuf();
      if (r != kCodecStatusSuccess) {
        LOGIC_LOG(kLogError, "Alloc Decode Failed, error code = %d\n", r);
        return static_cast<int32_t>(r);
      }
      r = SetFrameBuffer(kFbcFrameBuffer);
      if (r != kCodecStatusSuccess) {
        LOGIC_LOG(kLogError, "Set FBC FrameBuffer Failed, error code = %d\n", r);
        return static_cast<int32_t>(r);
      }
      r = SetFrameBuffer(kLinearFrameBuffer);
      if (r != kCodecStatusSuccess) {
        LOGIC_LOG(kLogError, "Set BWB FrameBuffer Failed, error code = %d\n", r);
        return static_cast<int32_t>(r);
      }
      m_seq_inited = true;
    }
    // The first picture needs this copy too. In bitstream mode InitSequence put its data in
    // m_init_buffer, which is released by now, and the stream slots have existed only since
    // AllocDecInterBuf.
    r = ConvertDecodeParam(param);
    if (r != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "ConvertDecodeParam Failed, error code = %d\n", r);
      return static_cast<int32_t>(r);
    }
    r = DecodeOneFrame(param);
    if (r != kCodecStatusSuccess)
      LOGIC_LOG(kLogError, "DecodeOneFrame Failed, error code = %d\n", r);
    return static_cast<int32_t>(r);
  });
}

uint32_t TideDecoder::CheckDecodeParamValid(DecodeParam_t const &param) {
  // Bitstream mode asks only for an output object and an input that is consistent. An address of 0
  // with size 0 passes as empty input, while an address of 0 with a size is refused.
  if (!m_vaparam_mode) {
    if (!param.output) {
      LOGIC_LOG(kLogError, "invalid output dma_fd:%d\n", -1);
      return kCodecStatusInvalidParam;
    }
    if (param.bits_buf.base_addr == 0 && param.bits_buf.size != 0) {
      LOGIC_LOG(kLogError, "invalid input base addr:0x%lx\n", param.bits_buf.base_addr);
      return kCodecStatusInvalidParam;
    }
    return kCodecStatusSuccess;
  }
  // From here on vaparam mode applies: the input address must be set whatever its size, and since
  // the picture goes straight to the caller's buffer, its dma_fd and size are checked as well.
  if (param.bits_buf.base_addr == 0) {
    LOGIC_LOG(kLogError, "invalid input base addr:0x%lx\n", param.bits_buf.base_addr);
    return kCodecStatusInvalidParam;
  }
  if (!param.output || param.output->dma_fd < 0) {
    LOGIC_LOG(kLogError, "invalid output dma_fd:%d\n", param.output ? param.output->dma_fd : -1);
    return kCodecStatusInvalidParam;
  }
  if (param.output->size == 0) {
    LOGIC_LOG(kLogError, "invalid output buf size:%d\n", param.output->size);
    return kCodecStatusInvalidParam;
  }
  if (param.vaparam.base_addr == 0) {
    LOGIC_LOG(kLogError, "invalid vaparam base addr:0x%lx\n", param.vaparam.base_addr);
    return kCodecStatusInvalidParam;
  }
  if (param.vaparam.size == 0) {
    LOGIC_LOG(kLogError, "invalid vaparam size:%d\n", param.vaparam.size);
    return kCodecStatusInvalidParam;
  }
  if (param.vaparam.slice_num == 0) {
    LOGIC_LOG(kLogError, "invalid slice num:%d\n", param.vaparam.slice_num);
    return kCodecStatusInvalidParam;
  }
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::InitSequence(VaParamBufInfo_t const &vaparam, BitsBufInfo_t const &bits) {
  if (!m_vaparam_mode) {
    // The bitstream needs a buffer of its own here: the stream slots are sized from the picture
    // size, which is not known before InitSeq.
    if (!CreateBuffer(&m_init_buffer, bits.size, kDomainDevice)) {
      LOGIC_LOG(kLogError, "Alloc init buffer failed, buf_size=%d\n", bits.size);
      return kCodecStatusSetupFailed;
    }
    if (WriteResource(m_init_buffer,
                      reinterpret_cast<void *>(static_cast<uintptr_t>(bits.base_addr)),
                      bits.size) != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "memcpy vaparam data failed\n");
      return kCodecStatusFailed;
    }
  } else {
    const uint32_t r =
        StoreInput(m_va_buffers[m_ring_index], vaparam.base_addr, vaparam.size, "vaparam");
    if (r != kCodecStatusSuccess)
      return r;
  }
  // When this fails in bitstream mode m_init_buffer stays allocated; the next Decode frees it
  // through ReleaseSequenceBuffers, or Teardown does.
  if (InitSeq() != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "InitSeq failed\n");
    return kCodecStatusFailed;
  }
  if (!m_vaparam_mode)
    ReleaseBuffer(m_init_buffer);
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::LinearCount() const {
  // With the decoder's own pool a request of 6 gives 10 frames. A request of 28 gives 32, the most
  // AllocDecInterBuf accepts, and 29 is refused there.
  return m_external_output ? 4 : m_linear_buffer_req + 4;
}

uint32_t TideDecoder::AllocDecInterBuf() {
  LOGIC_LOG(kLogInfo, "Alloc Decode stage buffer\n");
  const uint32_t w = m_pic_width;
  const uint32_t h = m_pic_height;
  // The size comes from the core's answer or, in vaparam mode, from the
  // caller: refuse what the core cannot decode before sizing any buffer.
  CapabilityInfo_t caps{};
  GetCapability(caps);
  if (w < caps.min_width || w > caps.max_width || h < caps.min_height || h > caps.max_height) {
    LOGIC_LOG(kLogError, "picture %ux%u outside [%u-%u]x[%u-%u]\n", w, h, caps.min_width,
              caps.max_width, caps.min_height, caps.max_height);
    return m_vaparam_mode ? kCodecStatusInvalidParam : kCodecStatusCoreRefused;
  }
  const uint32_t linear_count = LinearCount();
  // Refused before anything is allocated: the pool has 32 slots.
  if (linear_count > kMaxFrameBuffers) {
    LOGIC_LOG(kLogError, "linear buffer count %d exceeds %d\n", linear_count, kMaxFrameBuffers);
    return kCodecStatusSetupFailed;
  }
  // The task sizes are the core's answer: sum them in 64 bits.
  const uint64_t task_size64 = uint64_t{m_task_size0} * m_task_num + uint64_t{m_task_size1} * 4;
  // With m_task_num at 3 and both sizes at 1 GiB the sum is 3 + 4 = 7 GiB and is refused. In 32
  // bits it would have wrapped to 3 GiB and passed as a buffer far too small.
  if (task_size64 > UINT32_MAX) {
    LOGIC_LOG(kLogError, "task buffer of %llu bytes exceeds 4 GiB\n",
              static_cast<unsigned long long>(task_size64));
    return kCodecStatusCoreRefused;
  }
  const uint32_t task_size = static_cast<uint32_t>(task_size64);
  if (!CreateBuffer(&m_task_buffer, task_size, kDomainDevice)) {
    LOGIC_LOG(kLogError, "Alloc task buffer failed, buf_size=%d\n", task_size);
    return kCodecStatusSetupFailed;
  }
  m_fbc_stride = AlignUp(w, 32);
  // One plane deeper than 8 bits is enough to widen the rows by a quarter, the ratio of 10 bits to
  // 8. A width of 1080 aligns to 1088, grows to 1360 and aligns again to 1376; at 8 bits it stays
  // 1088.
  if (m_luma_bit_depth > 8 || m_chroma_bit_depth > 8)
    m_fbc_stride = AlignUp(m_fbc_stride * 5 / 4, 32);
  const IPixFmtLayout &layout = IPixFmtLayout::Layout(m_pixel_format);

  // Stops at the first failure and keeps what it has allocated. The caller returns an error,
  // m_seq_inited stays false, and the next Decode releases the partial set before trying again.
  auto alloc_all = [&](_VPUResource **buffers, uint32_t count, uint32_t size) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!CreateBuffer(&buffers[i], size, kDomainDevice)) {
        LOGIC_LOG(kLogError, "Alloc stream buffer failed, buf_size=%d\n", size);
        return false;
      }
    }
    return true;
  };
  m_fbc_buffer_num = m_fbc_buffer_req;
  const uint32_t fbc_size = layout.FrameSize(m_fbc_stride, h, m_stride_align, m_height_align);
  // Index i in the frame, luma table, chroma table and mvcol arrays belongs to the same FBC frame,
  // so the four share one count. Table and mvcol sizes are rounded up to 4096 and get another 4096
  // on top: 69632 is already a multiple and becomes 73728. Stream slots start at w * h bytes and
  // StoreInput enlarges them on demand.
  if (!alloc_all(m_fbc_buffers, m_fbc_buffer_num, fbc_size) ||
      !alloc_all(m_fbc_y_tables, m_fbc_buffer_num, AlignUp(CalcFbcYTblSize(w, h), 4096) + 4096) ||
      !alloc_all(m_fbc_c_tables, m_fbc_buffer_num, AlignUp(CalcFbcCTblSize(w, h), 4096) + 4096) ||
      !alloc_all(m_mvcol_buffers, m_fbc_buffer_num, AlignUp(CalcMvColSize(w, h), 4096) + 4096) ||
      !alloc_all(m_stream_buffers, kRingSize, w * h))
    return kCodecStatusSetupFailed;
  // In vaparam mode the linear slots stay empty: each picture names the
  // caller's output.
  m_linear_buffer_num = linear_count;
  if (m_vaparam_mode)
    return kCodecStatusSuccess;
  if (!alloc_all(m_linear_buffers, m_linear_buffer_num,
                 layout.FrameSize(w, h, m_stride_align, m_height_align)))
    return kCodecStatusSetupFailed;
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::CalcMvColSize(uint32_t w, uint32_t h) const {
  // Counts 16x16 blocks, with the width first aligned to 256. 1920x1080 gives 128 * 68 blocks of
  // 80 bytes plus 1280, which is 697600.
  if (m_codec_type == kCodecTypeAvc)
    return (AlignUp(w, 256) / 16) * (AlignUp(h, 16) / 16) * 80 + 1280;
  // Counts 64x64 blocks, with partial ones rounded up. 1920x1080 gives 30 * 17 blocks of 256 bytes
  // plus 64, which is 130624.
  if (m_codec_type == kCodecTypeHevc)
    return ((w + 63) / 64) * ((h + 63) / 64) * 256 + 64;
  return 0;
}

uint32_t TideDecoder::CalcFbcYTblSize(uint32_t w, uint32_t h) const {
  if (m_codec_type != kCodecTypeAvc && m_codec_type != kCodecTypeHevc)
    return 0;
  // One byte for 32 aligned luma samples: 1920x1080 aligns to 2048x1088 and gives 69632.
  return AlignUp(w, 256) * AlignUp(h, 64) / 32;
}

uint32_t TideDecoder::CalcFbcCTblSize(uint32_t w, uint32_t h) const {
  if (m_codec_type != kCodecTypeAvc && m_codec_type != kCodecTypeHevc)
    return 0;
  // Only the width is halved, and that before the alignment; the height counts in full. 1920x1080
  // gives 1024 * 1088 / 32 = 34816.
  return AlignUp(w / 2, 256) * AlignUp(h, 64) / 32;
}

uint32_t TideDecoder::ConvertDecodeParam(DecodeParam_t const &param) {
  TraceWrite("copy_stream start\n");
  const uint32_t r = CopyDataFromInput(param);
  if (r != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "CopyData Failed, error code = %d\n", r);
    return r;
  }
  TraceWrite("copy_stream end\n");
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::StoreInput(_VPUResource *&slot, uint64_t base, uint32_t size,
                                 const char *kind) {
  // Slots grow and do not shrink, so a smaller input reuses the buffer and leaves older bytes
  // behind its end. An empty slot has capacity 0 and is allocated here. If the new allocation
  // fails the slot is null, and the next call tries again.
  if (Capacity(slot) < size) {
    ReleaseBuffer(slot);
    if (!CreateBuffer(&slot, size, kDomainDevice)) {
      LOGIC_LOG(kLogError, "Alloc %s buffer failed, buf_size=%d\n", kind, size);
      return kCodecStatusSetupFailed;
    }
  }
  if (WriteResource(slot, reinterpret_cast<void *>(static_cast<uintptr_t>(base)), size) !=
      kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "memcpy vaparam data failed\n");
    return kCodecStatusFailed;
  }
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::CopyDataFromInput(DecodeParam_t const &param) {
  // Stream and vaparam use the same ring index, so slot i of both arrays holds data of one
  // picture. Bitstream mode ends after the stream copy.
  const uint32_t r = StoreInput(m_stream_buffers[m_ring_index], param.bits_buf.base_addr,
                                param.bits_buf.size, "stream");
  if (r != kCodecStatusSuccess || !m_vaparam_mode)
    return r;
  return StoreInput(m_va_buffers[m_ring_index], param.vaparam.base_addr, param.vaparam.size,
                    "vaparam");
}

void TideDecoder::ReleaseSequenceBuffers() {
  ReleaseBuffer(m_init_buffer);
  ReleaseBuffer(m_task_buffer);
  // Walks all the slots instead of trusting the counts, because a set-up that failed partway has
  // filled fewer slots than its count says, or has not set the count yet. Empty slots cost
  // nothing, as ReleaseBuffer skips null.
  for (uint32_t i = 0; i < kMaxFrameBuffers; ++i) {
    ReleaseBuffer(m_fbc_buffers[i]);
    ReleaseBuffer(m_fbc_y_tables[i]);
    ReleaseBuffer(m_fbc_c_tables[i]);
    ReleaseBuffer(m_mvcol_buffers[i]);
    ReleaseBuffer(m_linear_buffers[i]);
  }
  for (_VPUResource *&buffer : m_stream_buffers)
    ReleaseBuffer(buffer);
  m_fbc_buffer_num = 0;
  m_linear_buffer_num = 0;
}

// Covers the buffers made by the resource manager only. The host arrays for commands, mirror and
// patches live on until the destructor.
void TideDecoder::ReleaseAllBuffers() {
  ReleaseBuffer(m_work_buffer);
  ReleaseSequenceBuffers();
  for (_VPUResource *&buffer : m_va_buffers)
    ReleaseBuffer(buffer);
  for (_VPUResource *&buffer : m_result_buffers)
    ReleaseBuffer(buffer);
}

uint32_t TideDecoder::Teardown() {
  // Only an instance the core created is destroyed there.
  if (m_created)
    DestroyInstance();
  // Comes after DestroyInstance so that the core's instance is ended while its buffers still
  // exist. The result of that call is not looked at: a refusal by the core must not keep the
  // memory from being released.
  ReleaseAllBuffers();
  m_destroyed = true;
  if (!m_instance_open)
    return kCodecStatusSuccess;
  // Cleared before the close is tried, so the destructor does not close the id a second time. A
  // failed close is therefore reported once, and a repeated Destroy returns success because
  // m_destroyed is already set.
  m_instance_open = false;
  if (!m_device->CloseInstanceId(m_instance_index)) {
    LOGIC_LOG(kLogError, "close instance id failed\n");
    return kCodecStatusSetupFailed;
  }
  return kCodecStatusSuccess;
}

int32_t TideDecoder::Destroy() {
  return Guarded("Destroy", [&]() -> int32_t {
    LOGIC_LOG(kLogInfo, "Destroy tide517 decoder\n");
    if (m_destroyed)
      return kCodecStatusSuccess;
    return static_cast<int32_t>(Teardown());
  });
}

int32_t TideDecoder::GetStatus() {
  LOGIC_LOG(kLogInfo, "GetStatus---todo\n");
  return kCodecStatusSuccess;
}

uint32_t TideDecoder::WhetherCbCrInterleave(CodecPixFmt f) {
  // Returns 1 or 0. Of the formats CheckInitParamValid accepts, 2, 3, 9 and 10 give 1.
  return f == 2 || f == 3 || (f >= 9 && f <= 16) || f == 22 || f == 23 || (f >= 33 && f <= 40);
}

uint32_t TideDecoder::WhetherNv21(CodecPixFmt f) {
  // A subset of the interleaved formats: whatever gives 1 here gives 1 in WhetherCbCrInterleave
  // too. Among the accepted formats only 3 does.
  return f == 3 || (f >= 13 && f <= 16) || f == 23 || (f >= 37 && f <= 40);
}

bool TideDecoder::DevAddr(const _VPUResource *buffer, const char *name, uint32_t *word) {
  *word = 0;
  if (!buffer || !buffer->codec_buffer)
    return true;
  const vpudrv_buffer_t &record = *buffer->codec_buffer;
  // Compares the end of the buffer, not its start. 0x1000 bytes at 0xFFFFF000 end exactly at 4 GiB
  // and pass, one byte more is refused, and *word then stays 0.
  if (record.dev_addr + record.size > (uint64_t{1} << 32)) {
    LOGIC_LOG(kLogError, "%s device address 0x%llx+%u does not fit 32-bit registers\n", name,
              static_cast<unsigned long long>(record.dev_addr), record.size);
    return false;
  }
  *word = static_cast<uint32_t>(record.dev_addr);
  return true;
}

uint32_t TideDecoder::Capacity(const _VPUResource *buffer) {
  return buffer && buffer->codec_buffer ? buffer->codec_buffer->size : 0;
}

void TideDecoder::PlaneAddresses(uint32_t base, uint32_t width, uint32_t addr[3]) const {
  // Planes lie back to back, each starting where the one before it ends. If plane 0 takes 0x1FE000
  // bytes, a two-plane frame at 0x10000000 yields 0x10000000, 0x101FE000 and 0. The height comes
  // from m_pic_height, so the sequence information must be known before this is called.
  const IPixFmtLayout &layout = IPixFmtLayout::Layout(m_pixel_format);
  const uint32_t planes = layout.PlaneNum();
  addr[0] = base;
  for (uint32_t i = 1; i < 3; ++i) {
    addr[i] = i < planes
                  ? addr[i - 1] + layout.PlaneSize(i - 1,
                                                   layout.PlaneStride(i - 1, width, m_stride_align),
                                                   m_pic_height, m_height_align)
                  : 0;
  }
}

void TideDecoder::WriteDump(const void *data, size_t size, const char *format, ...) {
  if (!m_debug_dump_enable)
    return;
  va_list args;
  va_start(args, format);
  WriteDebugDumpV(data, size, format, args);
  va_end(args);
}

uint32_t TideDecoder::DebugDumpFile(uint32_t *data, uint32_t size, uint32_t kind) {
  static const char *const kWords[] = {"vaparam", "bitstream", "yuv"};
  const uint32_t which = kind < 2 ? kind : 2;
  if (which == 0)
    LOGIC_LOG(kLogDebug, "dump vaparam src=%p size=%d\n", static_cast<void *>(data), size);
  else if (which == 1)
    LOGIC_LOG(kLogDebug, "dump bitstream src=%p size=%d\n", static_cast<void *>(data), size);
  else
    LOGIC_LOG(kLogDebug, "dump yuv result=%p size=%d\n", static_cast<void *>(data), size);
  // The counter belongs to this decoder and moves on even if the file cannot be opened, so numbers
  // can have gaps. Another decoder in the same working directory also starts at 0 and overwrites
  // files of the same name.
  const std::string name = kWords[which] + std::to_string(m_dump_counts[which]++);
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    LOGIC_LOG(kLogError, "Failed to open file:%s\n", name.c_str());
    return 0;
  }
  out.write(reinterpret_cast<const char *>(data), size);
  out.close();
  return 1;
}

void TideDecoder::DumpVPUResource(_VPUResource *resource, char *path) {
  FILE *file = std::fopen(path, "w");
  if (!file) {
    LOGIC_LOG(kLogError, "Dump file %s open failed.\n", path);
    return;
  }
  // Lock hands out the CPU address through a pointer of our own: the
  // driver record's address is no place for it.
  void *data = nullptr;
  _LOCK_ARGS lock{resource, &data, 0};
  if (m_resource_manager->Lock(lock) != 0) {
    LOGIC_LOG(kLogError, "Lock failed\n");
  } else {
    // A lock that succeeded without giving an address writes nothing but must still be paired with
    // the Unlock below.
    if (data && resource->codec_buffer)
      std::fwrite(data, 1, resource->codec_buffer->size, file);
    _UNLOCK_ARGS unlock{resource, 0};
    if (m_resource_manager->Unlock(unlock) != 0)
      LOGIC_LOG(kLogError, "Unlock failed\n");
  }
  std::fclose(file);
}

uint32_t TideDecoder::ReadFileToBuffer(unsigned char *dst, unsigned int size, std::string path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    LOGIC_LOG(kLogError, "Failed to open file: %s", path.c_str());
    return 0;
  }
  in.read(reinterpret_cast<char *>(dst), size);
  // A file shorter than size sets both eof and fail, which is not an error here: 100 bytes read
  // with size 256 return 100. A longer file returns size and the rest is left unread. An empty
  // file returns 0, which the caller cannot tell from a failure.
  if (in.eof() || !in.fail())
    return static_cast<uint32_t>(in.gcount());
  LOGIC_LOG(kLogError, "Failed to read file: %s", path.c_str());
  return 0;
}
