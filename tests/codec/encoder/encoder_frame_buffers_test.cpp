// The TIDE6 encoders' reconstructed frames and motion-vector buffers, their
// SET_FB registration and the crop window, against the stand-in TIDE6 core.
// Expected sizes are worked out by hand from the frame-buffer formulas.
#include <vector>

#include "tide6_core_fixture.h"
#include "tide6_enc/default_cdf.h"

namespace encoder_test {
namespace {

class FrameBuffersTest : public CoreModelTest {
protected:
  // A new encoder with its firmware instance, the picture w x h.
  IEncoder *Created(const Core &core, CodecType codec, uint32_t w, uint32_t h) {
    IEncoder *encoder = NewEncoder(core, codec);
    if (!encoder)
      return nullptr;
    // Height goes in the upper half and width in the lower, so 1920 x 1080 is 0x04380780. SET_FB
    // word 2 has the opposite order.
    SetRegs(encoder)[2] = h << 16 | w;
    AsCore(encoder, [&](auto &enc) {
      EXPECT_TRUE(Peer::OpenSlot(enc));
      EXPECT_EQ(enc.CreateEncoderInstanceCmd(), 0u);
    });
    return encoder;
  }

  // RegisterFrameBufferCmd for F frames and M motion-vector buffers.
  uint32_t Register(IEncoder *encoder, const Core &core, uint32_t frames, uint32_t mvs,
                    std::string *log = nullptr) {
    // Neither 0 nor 1, the two results the tests expect, so a call that never reached the encoder
    // cannot pass for either.
    uint32_t result = 99;
    const std::string text = CaptureLog([&] {
      // The lambda is generic because each core has its own encoder class, and the answer's type
      // and word positions come from that class's CoreTraits.
      AsCore(encoder, [&](auto &enc) {
        using Traits = typename std::decay_t<decltype(enc)>::CoreTraits;
        typename Traits::SeqResult answer{};
        answer.words[Traits::kResultFramesWord] = frames;
        answer.words[Traits::kResultMvWord] = mvs;
        result = enc.RegisterFrameBufferCmd(answer);
      });
    });
    (void)core;
    if (log)
      *log = text;
    return result;
  }

  // Reads the first live instance only, so a test keeps one encoder per core at a time. The map is
  // empty without an instance. A register that was never written reads as 0 through operator[],
  // which fails a comparison with a nonzero size or address.
  std::map<uint32_t, uint32_t> SetFb(const Core &core) {
    const std::vector<int> ids = core_model(core).Instances();
    return ids.empty() ? std::map<uint32_t, uint32_t>() : core_model(core).SetFbRegisters(ids[0]);
  }

  static uint32_t PooledSize(IEncoder *encoder, MemAttribute attribute, size_t i = 0) {
    uint32_t size = 0;
    AsCore(encoder, [&](auto &enc) { size = Peer::Pooled(enc, attribute, i)->GetBufferSize(); });
    return size;
  }
  // The device address is cut to 32 bits to compare with a register.
  static uint32_t PooledAddress(IEncoder *encoder, MemAttribute attribute, size_t i) {
    uint64_t address = 0;
    AsCore(encoder, [&](auto &enc) {
      address = Peer::Pooled(enc, attribute, i)->GetBufferResourceDevAddr();
    });
    return static_cast<uint32_t>(address);
  }
};

TEST_F(FrameBuffersTest, SizesAndWordsFollowThePicture) {
  struct Case {
    const char *name;
    const Core *core;
    CodecType codec;
    uint32_t rotation, mirror;
    bool wide; // 16-bit source
    uint32_t ls, word2, word4;
    uint32_t frame, luma_table, chroma_table, quarter, mv;
  };
  // Worked frame sizes: HEVC 1920 x 1080 x 3/2 = 3110400; AVC rounds the height to 1088, giving
  // 3133440. Rotation 90 swaps the sides and gives 1088 x 1920 x 3/2, again 3133440. The 16-bit
  // source has a 2400-byte line, 1920 x 5/4, and 2400 x 1080 + 1216 x 1080 = 3905280. On TIDE677
  // the size equals 1920 x (1080 + 544) = 3118080.
  const Case cases[] = {
      {"HEVC", &kTide627, kCodecTypeHevc, 0, 0, false, 1920, 0x07800438, 0x07C003D0, 3110400, 69632,
       34816, 138240, 65280},
      {"AVC", &kTide627, kCodecTypeAvc, 0, 0, false, 1920, 0x07800440, 0x07C003D0, 3133440, 69632,
       34816, 138240, 4352},
      {"HEVC rotation 90", &kTide627, kCodecTypeHevc, 90, 0, false, 1088, 0x04400780, 0x04800230,
       3133440, 76800, 46080, 130560, 65280},
      {"HEVC 16-bit", &kTide627, kCodecTypeHevc, 0, 0, true, 2400, 0x07800438, 0x07C003D0, 3905280,
       69632, 34816, 138240, 65280},
      {"TIDE677 HEVC", &kTide677, kCodecTypeHevc, 0, 0, false, 1920, 0x07800438, 0x07C003D0,
       3118080, 69632, 34816, 138240, 65280},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IEncoder *encoder = Created(*c.core, c.codec, 1920, 1080);
    ASSERT_NE(encoder, nullptr);
    // The bit for a 16-bit source sits in a different picture register on each core. It is set
    // before Register, as is the transform below, because the buffer sizes depend on both.
    if (c.wide)
      PicRegs(encoder)[c.core->product_code == 0x6270 ? 14 : 13] |= 1u << 4;
    AsCore(encoder, [&](auto &enc) { Peer::SetTransform(enc, c.rotation, c.mirror); });
    ASSERT_EQ(Register(encoder, *c.core, 2, 2), 0u);
    std::map<uint32_t, uint32_t> regs = SetFb(*c.core);
    EXPECT_EQ(regs[0x300], c.ls);
    EXPECT_EQ(regs[0x304], c.word2);
    EXPECT_EQ(regs[0x308], 0x00010001u);
    EXPECT_EQ(regs[0x30C], c.word4);
    EXPECT_EQ(PooledSize(encoder, 16), c.frame);
    EXPECT_EQ(PooledSize(encoder, 17), c.luma_table);
    EXPECT_EQ(PooledSize(encoder, 18), c.chroma_table);
    EXPECT_EQ(PooledSize(encoder, 23), c.quarter);
    EXPECT_EQ(PooledSize(encoder, 21), c.mv);
    for (uint32_t f = 0; f < 2; ++f) {
      // Each frame takes six registers: frame 0 starts at 0x310 and frame 1 at 0x328.
      const uint32_t base = 0x310 + 0x18 * f;
      EXPECT_EQ(regs[base], PooledAddress(encoder, 16, f));
      // The second address lies inside the same frame buffer, one line size times the height
      // further on. The height is the low half of word 2, so plain HEVC gives 1920 x 1080 =
      // 2073600 bytes.
      EXPECT_EQ(regs[base + 4], PooledAddress(encoder, 16, f) + c.ls * (c.word2 & 0xFFFF));
      EXPECT_EQ(regs[base + 8], PooledAddress(encoder, 17, f));
      EXPECT_EQ(regs[base + 0xC], PooledAddress(encoder, 18, f));
      EXPECT_EQ(regs[base + 0x14], PooledAddress(encoder, 23, f));
      // Motion-vector buffers sit in words 9 and 15.
      EXPECT_EQ(regs[base + 0x10], PooledAddress(encoder, 21, f));
    }
    EXPECT_EQ(core_model(*c.core).SetFbProblem(), "");
    DeleteEncoder(encoder);
    ExpectNothingLeft(*c.core);
  }
}

// One count is 17, the first value above the limit, while the other stays at 2, so each limit is
// tested by itself. AV1 is used because it also fills pool 22, which puts all the pools listed
// below at stake.
TEST_F(FrameBuffersTest, MoreBuffersThanTheBlockHoldsAreRefusedFirst) {
  struct Case {
    uint32_t frames, mvs;
  };
  for (const Core *core : kCores)
    for (const Case &c : {Case{17, 2}, Case{2, 17}}) {
      SCOPED_TRACE(std::string(core->name) + " F=" + std::to_string(c.frames) +
                   " M=" + std::to_string(c.mvs));
      IEncoder *encoder = Created(*core, kCodecTypeAv1, 1920, 1080);
      ASSERT_NE(encoder, nullptr);
      std::string log;
      EXPECT_EQ(Register(encoder, *core, c.frames, c.mvs, &log), 1u);
      ExpectMessages(log, {"above 16"});
      // Empty pools show that the counts are checked before the first allocation, so a refusal
      // leaves no half-built set behind.
      AsCore(encoder, [&](auto &enc) {
        for (MemAttribute attribute : {16u, 17u, 18u, 21u, 22u, 23u})
          EXPECT_EQ(Peer::PoolSize(enc, attribute), 0u) << attribute;
      });
      // The instance is still alive here, so an empty map means that no SET_FB reached the core.
      EXPECT_TRUE(SetFb(*core).empty());
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
}

TEST_F(FrameBuffersTest, RefusedSetFbGivesOne) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeHevc, 640, 480);
    ASSERT_NE(encoder, nullptr);
    core_model(*core).knobs().refuse_set_fb = true;
    std::string log;
    EXPECT_EQ(Register(encoder, *core, 2, 2, &log), 1u);
    ExpectMessages(log, {"SET_FB failed reason:0x7c"});
    // The knob belongs to the core model and not to the encoder, so it is cleared before the
    // encoder is taken down.
    core_model(*core).knobs().refuse_set_fb = false;
    DeleteEncoder(encoder);
    ExpectNothingLeft(*core);
  }
}

TEST_F(FrameBuffersTest, Av1GetsTheDefaultCdfBuffer) {
  ASSERT_EQ(sizeof(tide6::kDefaultCdf), 42112u);
  const uint16_t leading[16] = {12631, 129,  149,  229,  284,  4239, 4549, 4869,
                                1044,  1876, 2244, 2507, 2931, 3202, 9690, 11221};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(tide6::kDefaultCdf[i], leading[i]) << i;
  struct Case {
    const Core *core;
    // Whether the table's values must be in the buffer. Both cores get the same buffer size and
    // register, but on TIDE677 the first 16 entries must read as zero.
    bool filled;
  };
  for (const Case &c : {Case{&kTide627, true}, Case{&kTide677, false}}) {
    SCOPED_TRACE(c.core->name);
    IEncoder *encoder = Created(*c.core, kCodecTypeAv1, 640, 480);
    ASSERT_NE(encoder, nullptr);
    ASSERT_EQ(Register(encoder, *c.core, 1, 1), 0u) << core_model(*c.core).SetFbProblem();
    // Word 102: register 0x494 in both cores' programs.
    const uint32_t address = SetFb(*c.core)[0x494];
    EXPECT_EQ(address, PooledAddress(encoder, 22, 0));
    EXPECT_EQ(PooledSize(encoder, 22), 49152u);
    uint16_t head[16] = {};
    // Reads through the address found in the register, not through the pool, so the values are
    // checked at the place the core was told to look.
    ASSERT_TRUE(driver().ReadDevice(c.core->node, address, head, sizeof(head)));
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(head[i], c.filled ? leading[i] : 0) << i;
    // The motion-vector buffer of AV1 has a fixed size.
    EXPECT_EQ(PooledSize(encoder, 21), 12288u);
    DeleteEncoder(encoder);
    ExpectNothingLeft(*c.core);
  }
}

TEST_F(FrameBuffersTest, CropWindowIsPaddedAndTurned) {
  // 1000 x 600 with top 1, bottom 2, left 3, right 4. AVC pads to 1008 x 608
  // (bottom 10, right 12); HEVC to 1024 x 608 (bottom 10, right 28).
  struct Case {
    CodecType codec;
    uint32_t rotation, mirror;
    uint32_t top, bottom, left, right;
  };
  // Mirror 1 swaps top with bottom, 2 swaps left with right and 3 does both, after the rotation.
  // For AVC at 90 degrees the padded 1, 10, 3, 12 become 12, 3, 1, 10, and mirror 1 then makes
  // that 3, 12, 1, 10. HEVC keeps its unpadded 1, 2, 3, 4 when the picture ends up unturned, which
  // includes 180 degrees with mirror 3.
  const Case cases[] = {
      {kCodecTypeAvc, 0, 0, 1, 10, 3, 12},   {kCodecTypeAvc, 0, 1, 10, 1, 3, 12},
      {kCodecTypeAvc, 0, 2, 1, 10, 12, 3},   {kCodecTypeAvc, 0, 3, 10, 1, 12, 3},
      {kCodecTypeAvc, 90, 0, 12, 3, 1, 10},  {kCodecTypeAvc, 90, 1, 3, 12, 1, 10},
      {kCodecTypeAvc, 90, 2, 12, 3, 10, 1},  {kCodecTypeAvc, 90, 3, 3, 12, 10, 1},
      {kCodecTypeAvc, 180, 0, 10, 1, 12, 3}, {kCodecTypeAvc, 180, 1, 1, 10, 12, 3},
      {kCodecTypeAvc, 180, 2, 10, 1, 3, 12}, {kCodecTypeAvc, 180, 3, 1, 10, 3, 12},
      {kCodecTypeAvc, 270, 0, 3, 12, 10, 1}, {kCodecTypeAvc, 270, 1, 12, 3, 10, 1},
      {kCodecTypeAvc, 270, 2, 3, 12, 1, 10}, {kCodecTypeAvc, 270, 3, 12, 3, 1, 10},
      {kCodecTypeHevc, 0, 0, 1, 2, 3, 4},    {kCodecTypeHevc, 180, 3, 1, 2, 3, 4},
      {kCodecTypeHevc, 90, 0, 28, 3, 1, 10}, {kCodecTypeAv1, 0, 1, 10, 1, 3, 28},
  };
  for (const Core *core : kCores)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(core->name) + " " + CodecName(c.codec) + " r" +
                   std::to_string(c.rotation) + " m" + std::to_string(c.mirror));
      IEncoder *encoder = NewEncoder(*core, c.codec);
      ASSERT_NE(encoder, nullptr);
      uint32_t *set = SetRegs(encoder);
      // Both low bits start set, so the later check for 0 proves that SetEncCropInfo clears them.
      set[0] |= 3;
      set[2] = 600u << 16 | 1000u;
      // Word 9 holds bottom over top and word 10 right over left. SetEncCropInfo rewrites both in
      // place, so a second call would start from values already padded and turned.
      set[9] = 2u << 16 | 1u;
      set[10] = 4u << 16 | 3u;
      AsCore(encoder, [&](auto &enc) {
        Peer::SetTransform(enc, c.rotation, c.mirror);
        enc.SetEncCropInfo();
      });
      EXPECT_EQ(set[0] & 3, 0u);
      EXPECT_EQ(set[9], c.bottom << 16 | c.top);
      EXPECT_EQ(set[10], c.right << 16 | c.left);
      DeleteEncoder(encoder);
    }
}

} // namespace
} // namespace encoder_test
