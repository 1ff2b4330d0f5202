// The decoder over a TIDE517 core: every command is a register union built
// word by word, turned into a register program by the command layer and
// sent through the node, synchronously with read-back or, for the sequence
// and picture commands, asynchronously with dma-buf fences.
//
// The TIDE511 core is the same decoder with a few differences in command
// types, word counts and fences; Tide5CoreTraits holds them, and
// Tide511Decoder (tide511_decoder.h) passes its own.
#pragma once

#include <cstdint>
#include <memory>

#include "render_command.h"
#include "tide_dec/tide_decoder.h"

// A register whose value the driver may patch, and the union word that
// holds the value the decoder computed for it.
struct Tide5PatchRow {
  uint32_t reg;
  uint32_t word;
};

// An aggregate without constructors: each core's table names every field in
// a comment.
struct Tide5CoreTraits {
  uint32_t product_code;
  CMD_TYPE_E create_instance;
  CMD_TYPE_E init_seq;
  CMD_TYPE_E update_fb; // only when has_update_fb
  CMD_TYPE_E set_fb;
  CMD_TYPE_E dec_pic;
  CMD_TYPE_E get_result;
  CMD_TYPE_E destroy_instance;
  uint32_t create_instance_words;
  uint32_t set_fb_words;
  uint32_t dec_pic_words;
  bool has_update_fb;
  // Every linear frame is registered with the driver, not only those of the
  // decoder's own pool in bitstream mode.
  bool registers_every_linear_frame;
  uint32_t external_output_fence_kind; // the own pool's outputs are kind 4
  uint8_t feature_flags[4];
  const Tide5PatchRow *init_seq_patches;
  uint32_t init_seq_patch_count;
  const Tide5PatchRow *dec_pic_patches;
  uint32_t dec_pic_patch_count;
};

class Tide517Decoder : public TideDecoder {
public:
  static constexpr uint32_t kSetFbMaxWords = 59;
  static constexpr uint32_t kGetResultWords = 52;
  static constexpr uint32_t kDecPicMaxWords = 24;

  explicit Tide517Decoder(std::shared_ptr<VpuDeviceInteraction> node);
  // Destroys the instance and buffers unless Destroy has run.
  ~Tide517Decoder() override;

  int32_t GetCapability(CapabilityInfo_t &info) override;
  uint32_t CreateInstance() override;
  uint32_t DestroyInstance() override;
  uint32_t InitSeq() override;
  uint32_t SetFrameBuffer(CodecFbTypes type) override;
  uint32_t UpdateFb(_VPUResource *buffer, int slot) override;
  uint32_t DecodeOneFrame(DecodeParam_t &param) override;

  // kCodecStatusSuccess when the program was built and submitted (a
  // synchronous one also run and read back into params), else
  // kCodecStatusFailed.
  virtual uint32_t GenerateSendCmd(CMD_TYPE_E type, unsigned int *params, unsigned int count);
  // Store value into the SET_FB words of slot (0 to 7; others ignored).
  virtual uint32_t SetFbLumaBase(uint32_t *fb, unsigned int slot, unsigned int value);
  virtual uint32_t SetFbCbBase(uint32_t *fb, unsigned int slot, unsigned int value);
  virtual uint32_t SetFbCrBase(uint32_t *fb, unsigned int slot, unsigned int value);
  virtual uint32_t SetFbFbcYOffset(uint32_t *fb, unsigned int slot, unsigned int value);
  virtual uint32_t SetFbFbcCOffset(uint32_t *fb, unsigned int slot, unsigned int value);
  virtual uint32_t SetFbMvCol(uint32_t *fb, unsigned int slot, unsigned int value);

  // Copies the read-back registers of the GET_RESULT program in buffer
  // into result (kGetResultWords words).
  bool AnalysisResultBuffer(uint32_t *result, _VPUResource *buffer);

protected:
  Tide517Decoder(std::shared_ptr<VpuDeviceInteraction> node, const Tide5CoreTraits &core);

  uint32_t CodecCode() const;

  const Tide5CoreTraits &m_core;

private:
  // The message of the GET_RESULT program in buffer, whose CPU address
  // holds it and its answer, with words as its kGetResultWords parameters.
  cmd_layer_buffer_msg ResultMessage(uint32_t *words, _VPUResource *buffer) const;
  // Stores each patch entry's value, the one the decoder computed for the
  // register, into its program word; false for an entry that names no
  // patchable write record of the program.
  bool ResolvePatches(CMD_TYPE_E type, const unsigned int *params, unsigned int count,
                      uint32_t program_words, uint32_t entry_count);
};
