// TideDecoder: what the two TIDE5 decoders share. It validates the caller's
// parameters, owns every internal video-memory buffer (allocated through its
// own VPU resource manager), copies each picture into device memory and
// decides when the sequence is set up. The cores (tide517_decoder.h,
// tide511_decoder.h) build, send and read back the register commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codec_interfaces.h"
#include "codec_pix_fmt.h"
#include "vpu_resource.h"

class VpuDeviceInteraction;

class TideDecoder : public IDecoder {
public:
  static constexpr uint32_t kRingSize = 4;
  static constexpr uint32_t kResultBuffers = 4;
  static constexpr uint32_t kMaxFrameBuffers = 32;

  explicit TideDecoder(std::shared_ptr<VpuDeviceInteraction> node);
  // Frees what the core's destructor left (see EndBeforeDelete).
  ~TideDecoder() override;
  TideDecoder(const TideDecoder &) = delete;
  TideDecoder &operator=(const TideDecoder &) = delete;

  int32_t CreateDecoder(InitialParam_t const &param) override;
  int32_t Decode(DecodeParam_t &param) override;
  int32_t Destroy() override;
  int32_t GetStatus() override;

  // Core operations.
  virtual uint32_t CreateInstance() = 0;
  virtual uint32_t DestroyInstance() = 0;
  virtual uint32_t InitSeq() = 0;
  virtual uint32_t SetFrameBuffer(CodecFbTypes type) = 0;
  virtual uint32_t UpdateFb(_VPUResource *buffer, int slot) = 0;
  virtual uint32_t DecodeOneFrame(DecodeParam_t &param) = 0;

  virtual uint32_t ConvertInitParam(InitialParam_t const &param);
  virtual uint32_t InitSequence(VaParamBufInfo_t const &vaparam, BitsBufInfo_t const &bits);
  virtual uint32_t AllocInitialInterBuf();
  virtual uint32_t ConvertDecodeParam(DecodeParam_t const &param);
  virtual uint32_t CopyDataFromInput(DecodeParam_t const &param);
  virtual uint32_t AllocDecInterBuf();

  // kCodecStatusSuccess, or kCodecStatusInvalidParam for a refused parameter.
  uint32_t CheckInitParamValid(InitialParam_t const &param);
  uint32_t CheckDecodeParamValid(DecodeParam_t const &param);
  // Copies size host bytes to the start of dst; kCodecStatusSuccess or
  // kCodecStatusFailed.
  uint32_t WriteResource(_VPUResource *dst, void *src, uint32_t size);
  // Zero-fills all of r; kCodecStatusSuccess or kCodecStatusFailed.
  uint32_t Tide517MemSetSubS(_VPUResource *r);
  uint32_t ClearWorkBuffer() { return Tide517MemSetSubS(m_work_buffer); }

  static uint32_t WhetherCbCrInterleave(CodecPixFmt format);
  static uint32_t WhetherNv21(CodecPixFmt format);
  uint32_t CalcMvColSize(uint32_t width, uint32_t height) const;
  uint32_t CalcFbcYTblSize(uint32_t width, uint32_t height) const;
  uint32_t CalcFbcCTblSize(uint32_t width, uint32_t height) const;

  // Debugging aids the decode flow does not call.
  // Writes size bytes to "vaparam<N>", "bitstream<N>" or "yuv<N>" (kind 0,
  // 1, other) in the working directory; 1 written, 0 not.
  uint32_t DebugDumpFile(uint32_t *data, uint32_t size, uint32_t kind);
  // Writes the whole memory of resource to path.
  void DumpVPUResource(_VPUResource *resource, char *path);
  // Reads up to size bytes of path into dst; the bytes read, 0 on failure.
  uint32_t ReadFileToBuffer(unsigned char *dst, unsigned int size, std::string path);

protected:
  // Called by the core's destructor, while the core's operations still
  // exist: does what Destroy does unless it has run, so that no instance,
  // buffer or import outlives the decoder.
  void EndBeforeDelete();

  // A new internal buffer of size bytes in domain (1 CPU-visible, 2
  // device-only) at *out; false when the manager refused it (*out null).
  bool CreateBuffer(_VPUResource **out, uint32_t size, uint32_t domain);
  // Releases *buffer, if any, and nulls it.
  void ReleaseBuffer(_VPUResource *&buffer);
  // Copies size bytes at CPU address base into slot, first replacing slot
  // when it holds fewer; kCodecStatusSuccess, kCodecStatusSetupFailed (no
  // buffer; kind names it in the log) or kCodecStatusFailed.
  uint32_t StoreInput(_VPUResource *&slot, uint64_t base, uint32_t size, const char *kind);
  // Releases what the sequence set-up allocates and resets its counts.
  void ReleaseSequenceBuffers();
  void ReleaseAllBuffers();
  // x rounded up to a multiple of n.
  static uint32_t AlignUp(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }
  // A buffer's device address as a register word in *word (0 for no
  // buffer); false (logged with name) when any of its bytes lies at or
  // above 4 GiB, as the cores take 32-bit addresses.
  static bool DevAddr(const _VPUResource *buffer, const char *name, uint32_t *word);
  static uint32_t Capacity(const _VPUResource *buffer);
  // Plane addresses of a frame of this decoder's pixel format at base with
  // luma width w; a plane the format lacks is 0.
  void PlaneAddresses(uint32_t base, uint32_t width, uint32_t addr[3]) const;
  // Writes a dump file at the formatted path; skipped when dumps are off,
  // the path does not fit or the file does not open.
  void WriteDump(const void *data, size_t size, const char *format, ...)
      __attribute__((format(printf, 4, 5)));
  uint32_t LinearCount() const;

  std::shared_ptr<VpuDeviceInteraction> m_device;
  IVPUResourceManager *m_resource_manager = nullptr;
  uint32_t m_product_code = 0;
  int m_instance_index = -1;
  uint32_t m_bs_param = 15;
  uint32_t m_codec_type = 0;
  uint32_t m_pixel_format = 0;
  bool m_vaparam_mode = false;
  bool m_external_output = false;
  uint32_t m_nv21 = 0;
  uint32_t m_cbcr_interleave = 0;
  bool m_seq_inited = false;
  uint32_t m_ring_index = 0;
  uint64_t m_frame_count = 0;
  _VPUResource *m_cur_output = nullptr;
  bool m_debug_dump_enable = false;
  std::string m_debug_dump_folder;

  // Sequence information from the core.
  uint32_t m_pic_width = 0;
  uint32_t m_pic_height = 0;
  uint32_t m_fbc_buffer_req = 0;
  uint32_t m_linear_buffer_req = 0;
  uint32_t m_luma_bit_depth = 0;
  uint32_t m_chroma_bit_depth = 0;
  uint32_t m_task_size0 = 0;
  uint32_t m_task_size1 = 0;
  uint32_t m_linear_stride = 0;
  uint32_t m_fbc_stride = 0;

  // Settings.
  uint32_t m_work_buf_size = 2097152;
  uint32_t m_va_buf_size = 2097152;
  uint32_t m_cmd_buf_size = 1024;    // bytes
  uint32_t m_mirror_buf_size = 1024; // bytes
  uint32_t m_task_num = 3;
  uint32_t m_stride_align = 32;
  uint32_t m_height_align = 16;
  uint32_t m_result_buf_size = 0; // set by the core
  uint32_t m_sync_timeout_ms = 10000;

  // Internal buffers.
  _VPUResource *m_work_buffer = nullptr;
  _VPUResource *m_task_buffer = nullptr;
  _VPUResource *m_init_buffer = nullptr;
  _VPUResource *m_va_buffers[kRingSize] = {};
  _VPUResource *m_stream_buffers[kRingSize] = {};
  _VPUResource *m_result_buffers[kResultBuffers] = {};
  _VPUResource *m_fbc_buffers[kMaxFrameBuffers] = {};
  _VPUResource *m_fbc_y_tables[kMaxFrameBuffers] = {};
  _VPUResource *m_fbc_c_tables[kMaxFrameBuffers] = {};
  _VPUResource *m_mvcol_buffers[kMaxFrameBuffers] = {};
  _VPUResource *m_linear_buffers[kMaxFrameBuffers] = {};
  uint32_t m_fbc_buffer_num = 0;
  uint32_t m_linear_buffer_num = 0;
  uint8_t *m_cmd_buffer = nullptr;
  uint8_t *m_mirror_buffer = nullptr;
  uint8_t *m_patch_buffer = nullptr;

private:
  // The shared part of Destroy and the destructor.
  uint32_t Teardown();

  bool m_instance_open = false; // the node gave m_instance_index
  bool m_created = false;       // CreateDecoder succeeded
  bool m_destroyed = false;
  // DebugDumpFile's file counters: vaparam, bitstream, yuv.
  uint32_t m_dump_counts[3] = {};
};
