// Tide6Encoder: what the TIDE627 and TIDE677 encoders share. The two cores
// take the same parameters into register images of different sizes and
// word numbers and with a few different limits; a traits class
// (tide627/tide627_encoder.h, tide677/tide677_encoder.h) names those.
//
// The encoder keeps two register images: the sequence parameters
// (m_set_param), sent when the sequence is set up and whenever they change,
// and the picture parameters (m_enc_pic_param), copied into every picture
// command. The parameter families check a caller's record without a lock,
// then store it into its bits under m_mutex; uploads of side data (maps,
// SEI, VUI, HRD) go into device buffers from the encoder's pools.
//
// Locks: m_mutex may be held while m_pool_mutex is taken, never the reverse.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <forward_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "buffer_manager.h"
#include "chip_device.h"
#include "codec_interfaces.h"
#include "device_interaction.h"
#include "render_command.h"

// The encoders' buffer purposes (MemAttribute values) of their pools.
enum : MemAttribute {
  kPoolWork = 15,
  kPoolBitstream = 19, // the caller's output, and the flush's own buffer
  kPoolSource = 20,
  kPoolPackedHeader = 24, // VUI or HRD stored before the encoder was created
  kPoolPrefixSei = 27,
  kPoolTemporary = 25,
  kPoolArTable = 26,
  kPoolCustomMap = 28,
  kPoolResult = 29,
  kPoolSuffixSei = 30,
  kPoolVui = 31,
  kPoolHrd = 32,
};

// Geometry of the source pictures.
struct Tide6SourceInfo {
  uint32_t frame_size;
  uint32_t max_frame_size;
  uint32_t src_format;
  uint32_t luma_size;
  uint32_t chroma_size;
  uint32_t luma_stride;
  uint32_t width;
  uint32_t height;
  uint32_t y_pitch;
  uint32_t cb_pitch;
  uint32_t cr_pitch;
  uint32_t y_offset;
  uint32_t cb_offset;
  uint32_t cr_offset;
  uint32_t pitch_align;
  uint32_t height_align;
};

// One frame's command state.
template <typename Traits> struct Tide6EncodeParams {
  typename Traits::EncPic enc_pic;
  typename Traits::SetParam set_param;
  int32_t frame_poc;
  std::shared_ptr<BufferResource> input_buffer;
  std::shared_ptr<BufferResource> output_buffer;
  std::shared_ptr<BufferResource> src_buffer;
};

template <typename Traits> class Tide6Encoder : public IEncoder {
public:
  using SetParamRegs = typename Traits::SetParam;
  using EncPicRegs = typename Traits::EncPic;
  using SeqResultRegs = typename Traits::SeqResult;
  using SetFbRegs = typename Traits::SetFb;
  using BufferPtr = std::shared_ptr<BufferResource>;
  using CoreTraits = Traits;
  using EncodeParams = Tide6EncodeParams<Traits>;

  Tide6Encoder(CodecType const &codec, std::shared_ptr<VpuDeviceInteraction> device,
               ChipDevice *chip);
  ~Tide6Encoder() override;
  Tide6Encoder(const Tide6Encoder &) = delete;
  Tide6Encoder &operator=(const Tide6Encoder &) = delete;

  int32_t CreateEncoder(CodecPixFmt format) override;
  int32_t Encode(EncodeInfoEx const &info) override;
  int32_t DestroyEncoder() override;
  int32_t GetEncodeParam(EncodeParamIndexType index, void *param) override;
  int32_t SetEncodeParam(EncodeParamIndexType index, void *param) override;

  void SetDefaultEncodingSetParam();
  void SetDefaultEncodingPicParam();

  // What an asynchronous command carries besides its program.
  struct CmdBufferMessage {
    vpudrv_fence_entry_t fence_entries[kVpuAsyncFenceEntries];
    uint32_t fence_count;
    int32_t result_fd; // the result buffer's dma-buf when a result query follows
    int32_t delay_log_fd;
  };
  // A message filled with 0xFF, without fences or descriptors.
  static CmdBufferMessage EmptyCmdMessage();
  // Appends a fence entry for buffer; false when the message is full.
  static bool AddFenceEntry(CmdBufferMessage &msg, uint32_t kind, int32_t index,
                            const BufferResource &buffer);

  // Builds the program of type from count words of params and submits it:
  // synchronous commands run and their read-backs land in params; SET_PARAM
  // and ENC_PIC are queued with msg, followed by the result query when
  // msg.result_fd is set. 0 on success, else 1.
  uint32_t GenerateSendCmd(CMD_TYPE_E type, uint32_t *params, uint32_t count,
                           CmdBufferMessage &msg);
  // Reads the answer of the result query out of m_result_buffer.
  bool AnalysisResultBuffer(SeqResultRegs &result);

  // The firmware instance: 0, 1 (codec or buffers), 2 (refused or a bad id)
  // or the code of the command.
  uint32_t CreateEncoderInstanceCmd();

  // The creation sequence of CreateEncoder: 0 or the failing step's code,
  // with nothing of the attempt left behind.
  uint32_t CreateTide6Encoder(CodecPixFmt const &format);
  // Sends the sequence parameters, registers the frame buffers the answer
  // asks for and makes the source slots; 0, 1 or the failing command's
  // code. format is the one being created.
  uint32_t InitEncoderSequenceCmd(CodecPixFmt const &format);

  // Source formats: 0 when the core takes format, else 1.
  uint32_t CheckSrcFormatSupport(CodecPixFmt const &format);
  // The source-picture words and geometry of an uncompressed source.
  void FormatConfigureSourceParam(CodecPixFmt const &format, uint32_t width, uint32_t height);
  uint8_t FormatGetRgbOrder(CodecPixFmt const &format);
  // The conversion words, and the planes of a compressed source, from the
  // picture size of the sequence parameters.
  void FormatConfigureKldicParam(CodecPixFmt const &format);

  // Sizes, makes and registers the reconstructed frames and motion-vector
  // buffers the sequence answer asks for: 0, 1 (a buffer, SET_FB refused,
  // or more buffers than the block holds) or 3 (the CDF table not copied).
  uint32_t RegisterFrameBufferCmd(SeqResultRegs &result);
  // Makes frame_count frames and mv_count motion-vector buffers and puts
  // their addresses in block (programmed size in word 2 already); 0 or 1.
  uint32_t SetFbDpbBufferAddr(SetFbRegs &block, unsigned frame_count, unsigned mv_count);
  // Pads the crop window for the coded size and turns it with the picture.
  // Called with m_mutex held.
  void SetEncCropInfo();

  // Parameter families: checks and stores give kCodecStatusSuccess or
  // kCodecStatusInvalidParam (the picture store also kCodecStatusFailed when
  // no map buffer exists); read-backs zero the record, fill it and succeed.
  uint32_t CheckGopParamRange(GopParamEx &param);
  uint32_t SetEncodeGopParam(GopParamEx &param);
  void SetGopSizeParam(GopPreset &preset);
  uint32_t GetEncodeGopParam(GopParamEx &param);
  uint32_t CheckRateControlParamRange(RateControlParamEx &param);
  uint32_t SetEncodeRateControlParam(RateControlParamEx &param);
  uint32_t GetEncodeRateControlParam(RateControlParamEx &param);
  uint32_t CheckBackGroundParam(BackgroundParamEx &param);
  uint32_t SetEncodeBackGroundParam(BackgroundParamEx &param);
  uint32_t GetEncodeBackGroundParam(BackgroundParamEx &param);

  uint32_t CheckQuantizationParam(QuantizationParamEx &param);
  uint32_t SetEncodeQuantizationParam(QuantizationParamEx &param);
  uint32_t GetEncodeQuantizationParam(QuantizationParamEx &param);
  uint32_t CheckMultiSliceParam(MultiSliceParamEx &param);
  uint32_t SetEncodeMultiSliceParam(MultiSliceParamEx &param);
  uint32_t GetEncodeMultiSliceParam(MultiSliceParamEx &param);
  uint32_t CheckEncodeIntraParam(IntraParamEx &param);
  uint32_t SetEncodeIntraParam(IntraParamEx &param);
  uint32_t GetEncodeIntraParam(IntraParamEx &param);
  uint32_t CheckInterExtraParam(InterExtraParamEx &param);
  uint32_t SetEncodeInterExtraParam(InterExtraParamEx &param);
  uint32_t GetEncodeInterExtraParam(InterExtraParamEx &param);
  uint32_t CheckFilterParam(FilterParamEx &param);
  uint32_t SetFilterParam(FilterParamEx &param);
  uint32_t GetFilterParam(FilterParamEx &param);

  uint32_t CheckBasicParam(EncoderBasicParamEx &param);
  uint32_t SetBasicParam(EncoderBasicParamEx &param);
  uint32_t GetBasicParam(EncoderBasicParamEx &param);
  uint32_t CheckTimingInfoParam(TimingParamEx &param);
  uint32_t SetTimingInfoParam(TimingParamEx &param);
  uint32_t GetTimingInfoParam(TimingParamEx &param);
  uint32_t CheckNualParam(NualParamEx &param);
  uint32_t SetNualParam(NualParamEx &param);
  uint32_t GetNualParam(NualParamEx &param);
  uint32_t SetCustomEncodingParam(CustomEncodingParamEx &param);
  uint32_t GetCustomEncodingParam(CustomEncodingParamEx &param);

  uint32_t CheckEncodePictureParam(EncodePictureParamEx &param);
  uint32_t SetEncodePictureParam(EncodePictureParamEx &param);
  uint32_t GetEncodePictureParam(EncodePictureParamEx &param);
  uint32_t SetSeiParam(SeiParamEx &param);
  uint32_t GetSeiParam(SeiParamEx &param);
  uint32_t SetVuiParam(VuiParamEx &param);
  uint32_t GetVuiParam(VuiParamEx &param);
  uint32_t SetHrdParam(HrdParamEx &param);
  uint32_t GetHrdParam(HrdParamEx &param);

  // The encode call. Starts a frame from copies of both register images and
  // resets the template's one-shot words for the next frame.
  void ConfigureEncodingParameters(EncPicRegs &pic, SetParamRegs &set_param);
  // Puts the picture of input where the core reads it, in place or in src,
  // and fills the frame's plane address words; false (logged) on failure.
  bool EncodeFeedBuffer(BufferPtr &input, BufferPtr src, EncodeParams &params);
  // Queues params by picture order; 32 when the frame is held, 0 when
  // params now holds the frame to send.
  uint32_t OperateReorderFrame(EncodeParams &params, bool end_of_stream);
  // Sends the frame's parameter changes, then queues its ENC_PIC; 0 or the
  // failing step's code.
  uint32_t EncodingOperate(EncodeParams &params);
  // Sends the SET_PARAM changes of set_param since the last confirmed
  // change and waits for the answer; 0 when none or accepted, else 1.
  uint32_t EncodingParamChange(SetParamRegs &set_param);
  // End of stream: encodes params, the queued frames and empty pictures and
  // chains their bitstreams into params' output; 0 or the failing step's
  // code.
  uint32_t EncodeLastPictureOperate(EncodeParams &params);
  // Opens or closes the encoding time log as "CODEC_SAVE_ENC_DEALY_LOG"
  // says now.
  void EncodeTimeCostRecord();

  // Buffer pools. A new initialised buffer, also kept in the pool of
  // attribute until DestoryBufferManager; empty when it cannot be made.
  BufferPtr CreateNewBufferResource(unsigned size, CodecMemTypes type, MemAttribute attribute,
                                    int tag);
  // The buffer of the current source slot in the pool of attribute, with the
  // slot in index; empty when the slot's source picture is still in use or
  // the pool has no such slot. A source request (kPoolSource) moves on to
  // the next slot.
  BufferPtr GetValidBuffer(unsigned &index, MemAttribute attribute);
  void DestoryBufferManager();

  // Copies between host memory and device buffers, by CPU when small and by
  // the node's DMA engine otherwise; false (logged) for a range outside the
  // buffer or a failed transfer.
  bool CopyResourceFromVirt(BufferPtr &dst, uint32_t offset, void *host_src, uint32_t size);
  bool CopyResourceFromDma(BufferPtr &src, void *host_dst, uint32_t size);
  bool CopyResourceFromGddr(BufferPtr &src, uint32_t src_offset, BufferPtr &dst,
                            uint32_t dst_offset, uint32_t size);

protected:
  friend class Tide6EncoderTestPeer;

  // The family of index (0-15): its store, or its read-back.
  uint32_t FamilyCall(EncodeParamIndexType index, void *param, bool store);
  bool IsAvc() const { return m_codec_type == kCodecTypeAvc; }
  bool IsHevc() const { return m_codec_type == kCodecTypeHevc; }
  bool IsAv1() const { return m_codec_type == kCodecTypeAv1; }
  uint32_t &SetWord(unsigned k) { return m_set_param.words[k]; }
  uint32_t &PicWord(unsigned k) { return m_enc_pic_param.words[k]; }
  // The intra-parameter word of the codec; StoreIntraWord keeps words 7 and
  // 8 equal, as both feed one register.
  uint32_t IntraWord() const;
  void StoreIntraWord(uint32_t value);
  // Packs a VUI or HRD record and uploads it (SetVuiParam, SetHrdParam).
  template <typename Param> uint32_t StorePackedHeader(Param &param, uint32_t enable, bool is_vui);
  // A device buffer for a packed VUI (is_vui) or HRD.
  BufferPtr PackedHeaderBuffer(bool is_vui);
  // Copies size bytes to the start of an upload buffer and puts its
  // address in *address_word; false (logged) when the address does not fit
  // a register or the copy fails, the word then unchanged.
  bool UploadToBuffer(BufferPtr &buffer, const void *data, uint32_t size, const char *name,
                      uint32_t *address_word);
  void DumpUpload(const void *data, size_t size, const char *kind);
  bool SourceIs16Bit() const;
  // Picture width and height the core works on (the pre-crop size when
  // pre-processing crop is on).
  void WorkingSize(uint32_t &width, uint32_t &height) const;
  uint32_t EncodeFrame(EncodeInfoEx const &info);
  // The caller's resource imported for one call; empty when it cannot be.
  BufferPtr ImportCallerBuffer(_VPUResource *resource, MemAttribute attribute);
  // Moves the head of the reorder queue into params, keeping its output.
  void TakeQueueHead(EncodeParams &params);
  // The steps of EncodeFeedBuffer.
  bool FeedInPlace(BufferPtr &input, EncodeParams &params);
  bool FeedWholeBuffer(BufferPtr &input, BufferPtr &src);
  bool FeedPlanes(BufferPtr &input, BufferPtr &src);
  bool FeedRows(BufferPtr &input, BufferPtr &src, uint32_t width, uint32_t height);
  bool FeedAddressWords(BufferPtr &src, EncodeParams &params);
  // Byte-reverses every 32-bit word of a source buffer, through its
  // mapping or a host copy.
  bool ReverseSourceWords(BufferPtr &src);
  // The delay-log step of a frame being sent: its timing slot, and the line
  // of the frame that used the slot one pool length ago.
  void AssignDelayLogSlot(CmdBufferMessage &msg);
  // The temporary bitstream buffer of the flush, of at least size bytes.
  BufferPtr FlushBuffer(uint32_t size);
  // Ends whatever instance or instance slot is still held: the firmware
  // instance through DestroyEncoder, else the bare slot, then the pools.
  void ReleaseInstance();
  // Gives the node's instance slot back, if one is held.
  void CloseInstanceSlot();

  std::mutex m_mutex;
  std::mutex m_cmd_mutex;
  CodecType m_codec_type;
  uint32_t m_cmd_codec_type = 255;
  std::atomic<int32_t> m_instance_id{-1};
  std::atomic<uint32_t> m_encoder_created{0};
  uint32_t m_src_buffer_index = 0;
  uint32_t m_rotation = 0;
  uint32_t m_mirror = 0;
  SetParamRegs m_set_param{};
  SetParamRegs m_sent_set_param{};
  EncPicRegs m_enc_pic_param{};
  BufferPtr m_result_buffer;
  std::shared_ptr<unsigned> m_cmd_buffer;
  std::shared_ptr<unsigned char> m_reg_mirror_buffer;
  std::shared_ptr<VpuDeviceInteraction> m_device;
  ChipDevice *m_chip_device;
  std::mutex m_pool_mutex;
  std::unordered_map<MemAttribute, std::vector<BufferPtr>> m_buffer_pools;
  Tide6SourceInfo m_src_buffer_info{};
  std::forward_list<Tide6EncodeParams<Traits>> m_reorder_list;
  uint32_t m_custom_gop_size = 0;
  int32_t m_instance_index = -1;
  SeqResultRegs m_seq_result{};
  uint32_t m_debug_dump_enable = 0;
  std::string m_debug_dump_folder;
  int64_t m_frame_count = 0;
  FILE *m_delay_log_file = nullptr;
  uint64_t m_delay_log_frames = 0;
  uint32_t m_delay_log_slot = 0;
  // The packed VUI and HRD buffers of stores made before creation; each is
  // made once and reused by later stores of its kind.
  BufferPtr m_pre_create_vui_buffer;
  BufferPtr m_pre_create_hrd_buffer;
  // The flush's temporary bitstream buffer, kept for the next flush.
  BufferPtr m_flush_buffer;
};
