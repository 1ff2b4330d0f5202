// The decoder of the CALA955 core. A command runner builds each register
// program with the command layer and runs it synchronously or queues it with
// dma-buf fences; a sequence stage, once per stream, sets up the frame
// buffers, their address tables in the node's common memory and the
// secondary-AXI layout; the picture stage copies each picture into the
// stream buffer and queues PIC_RUN, whose completion the kernel signals on
// the caller's output.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "buffer_manager.h"
#include "chip_device.h"
#include "codec_interfaces.h"
#include "render_command.h"

// The 19 read-back words of the SEQ_INIT result program.
union CALA955_GET_DEC_SEQ_STRUCT_U {
  uint32_t words[19];
};

class Cala955Decoder : public IDecoder {
public:
  static constexpr uint32_t kStreamBufSize = 0xA00000;
  static constexpr uint64_t kSecAxiBase = 0x20000;
  static constexpr uint32_t kMaxSlots = 31;
  // Offsets of the three tables in common memory, and their lengths.
  static constexpr uint32_t kFrameTableOffset = 0xB9800;
  static constexpr uint32_t kAuxTableOffset = 0xB9980;
  static constexpr uint32_t kThirdTableOffset = 0xB9A00;
  static constexpr uint32_t kFrameTableBytes = kMaxSlots * 12;
  static constexpr uint32_t kAuxTableBytes = kMaxSlots * 4;
  // The swap reverses whole 8-byte units, so each table is stored in whole
  // units: its last entry's final word would otherwise be cut off. Each
  // still ends before the next table.
  static constexpr uint32_t kFrameTableStored = (kFrameTableBytes + 7) / 8 * 8;
  static constexpr uint32_t kAuxTableStored = (kAuxTableBytes + 7) / 8 * 8;
  static_assert(kFrameTableOffset + kFrameTableStored <= kAuxTableOffset &&
                    kAuxTableOffset + kAuxTableStored <= kThirdTableOffset,
                "common-memory tables overlap");
  // Nothing is written past the third table's end.
  static constexpr uint32_t kCommonMemoryNeeded = kThirdTableOffset + kFrameTableStored;

  struct SecAxiInfo {
    uint8_t area_enable[6];
    uint64_t area_addr[6];
  };

  explicit Cala955Decoder(std::shared_ptr<VpuDeviceInteraction> device);
  // Ends an open instance (Destroy) before the buffers go.
  ~Cala955Decoder() override;
  Cala955Decoder(const Cala955Decoder &) = delete;
  Cala955Decoder &operator=(const Cala955Decoder &) = delete;

  int32_t CreateDecoder(InitialParam_t const &param) override;
  int32_t Decode(DecodeParam_t &param) override;
  int32_t Destroy() override;
  int32_t GetStatus() override;
  int32_t GetCapability(CapabilityInfo_t &info) override;

  bool CheckSupportCodecType(CodecType const &codec_type);
  static bool CheckSupportPixFmt(CodecPixFmt const &format);
  std::shared_ptr<BufferResource> CreateBufferResource(uint32_t size, CodecMemTypes type,
                                                       MemAttribute attr);
  bool CreateDecodingMemory();
  // 0 success, 1 failure; params receives the read-back of a synchronous
  // command.
  uint32_t GenerateSendCmd(CMD_TYPE_E type, uint32_t *params, uint32_t param_count, int result_fd,
                           int output_fd);
  // Parses the result program in m_result_buffer into out.
  bool AnalysisResultBuffer(uint32_t *out, uint32_t count, CMD_TYPE_E type);
  uint32_t Cala955DecInitSeq(BitsBufInfo_t const &bits_buf);
  uint32_t Cala955RegisterFrameBuffer(CALA955_GET_DEC_SEQ_STRUCT_U const &seq);
  bool ConfigSrcBuffer(CALA955_GET_DEC_SEQ_STRUCT_U const &seq);
  bool ConfigSecAxi(CALA955_GET_DEC_SEQ_STRUCT_U const &seq, SecAxiInfo &info);
  // Reverses the byte order of every 8-byte unit of data in place; length
  // is a multiple of 8.
  static void Cala955DataSwap(uint8_t *data, int length);

private:
  cmd_layer_info_msg CommandInfo(CMD_TYPE_E type) const;
  // SEQ_INIT word 13 and its copies: output format bits.
  uint32_t FormatWord() const;
  // Builds the frame-address table for the frame buffers at n slots.
  bool FillFrameTable(uint32_t width, uint32_t height, uint32_t n, uint8_t *table);
  // Releases what a sequence set-up made.
  void ReleaseSequenceBuffers();

  uint32_t m_codec_type = 0;
  std::shared_ptr<VpuDeviceInteraction> m_device;
  uint32_t m_pixel_format = 1;
  int32_t m_instance_index = -1;
  uint8_t m_own_output_pool = 1;
  std::shared_ptr<BufferResource> m_slice_buffer;
  std::shared_ptr<BufferResource> m_bs_buffer;
  std::shared_ptr<BufferResource> m_work_buffer;
  std::shared_ptr<BufferResource> m_result_buffer;
  std::vector<std::shared_ptr<BufferResource>> m_frame_buffers;
  std::vector<std::shared_ptr<BufferResource>> m_frame_aux_buffers;
  std::mutex m_cmd_mutex;
  std::shared_ptr<uint32_t> m_cmd_buffer;
  std::shared_ptr<uint8_t> m_reg_mirror_buffer;
  uint32_t m_core_codec = 0;
  bool m_seq_inited = false;
  // CreateDecoder ran (once per object).
  bool m_create_called = false;
};
