// CreateEncoder on the stand-in TIDE6 core: the whole sequence from the
// source format to the source slots, its failures at every step, and what
// each failure leaves behind (nothing).
#include <functional>
#include <vector>

#include "tide6_core_fixture.h"

namespace encoder_test {
namespace {

constexpr CodecPixFmt kI420 = static_cast<CodecPixFmt>(1);

class CreationTest : public CoreModelTest {
protected:
  // An encoder of codec for a w x h picture with custom GOP size gop.
  IEncoder *Configured(const Core &core, CodecType codec, uint32_t w = 1920, uint32_t h = 1080,
                       uint32_t gop = 4) {
    IEncoder *encoder = NewEncoder(core, codec);
    if (encoder) {
      SetRegs(encoder)[2] = h << 16 | w;
      SetRegs(encoder)[35] = (SetRegs(encoder)[35] & ~31u) | gop;
    }
    return encoder;
  }
  int32_t Create(IEncoder *encoder, CodecPixFmt format = kI420, std::string *log = nullptr) {
    int32_t result = -1;
    const std::string text = CaptureLog([&] { result = encoder->CreateEncoder(format); });
    if (log)
      *log = text;
    return result;
  }
  static size_t Pool(IEncoder *encoder, MemAttribute attribute) {
    size_t size = 0;
    AsCore(encoder, [&](auto &enc) { size = Peer::PoolSize(enc, attribute); });
    return size;
  }
  static uint32_t PooledSize(IEncoder *encoder, MemAttribute attribute) {
    uint32_t size = 0;
    AsCore(encoder, [&](auto &enc) { size = Peer::Pooled(enc, attribute, 0)->GetBufferSize(); });
    return size;
  }
};

TEST_F(CreationTest, CreatesTheInstanceFramesAndSourceSlots) {
  struct Case {
    CodecType codec;
    uint32_t map_size;
  };
  for (const Core *core : kCores)
    for (const Case &c : {Case{kCodecTypeHevc, 0x10000}, Case{kCodecTypeAvc, 0x40000}}) {
      SCOPED_TRACE(std::string(core->name) + " " + CodecName(c.codec));
      const bool tide627 = core->product_code == 0x6270;
      IEncoder *encoder = Configured(*core, c.codec);
      ASSERT_NE(encoder, nullptr);
      std::string log;
      ASSERT_EQ(Create(encoder, kI420, &log), 0) << log;
      // Minimum 2 source buffers and a custom GOP of 4: 2 + 1 + 4 slots on
      // TIDE627, 2 + 5 + 4 on TIDE677; HEVC adds a suffix-SEI buffer to each.
      ExpectMessages(log, {"CMD_ENC_GET_RESULT_MIN_SRC_BUF_NUM :2 < CUSTOM_GOP_SIZE :4"});
      const size_t slots = tide627 ? 7 : 11;
      for (MemAttribute attribute : {20u, 27u, 31u, 32u, 28u, 60u})
        EXPECT_EQ(Pool(encoder, attribute), slots) << attribute;
      EXPECT_EQ(Pool(encoder, 30), c.codec == kCodecTypeHevc ? slots : 0);
      EXPECT_EQ(PooledSize(encoder, 20), 3110400u);
      EXPECT_EQ(PooledSize(encoder, 28), c.map_size);
      EXPECT_EQ(Pool(encoder, 16), 2u);
      // The firmware has the instance, its parameters and frame buffers.
      const std::vector<int> ids = core_model(*core).Instances();
      ASSERT_EQ(ids.size(), 1u);
      EXPECT_EQ(core_model(*core).SetParamRegisters(ids[0]).at(0x304), 1080u << 16 | 1920u);
      EXPECT_EQ(core_model(*core).SetFbRegisters(ids[0]).at(0x300), 1920u);
      const std::vector<vpudrv_load_info_t> loads = driver().Loads(core->node);
      ASSERT_FALSE(loads.empty());
      EXPECT_EQ(loads.back().width, 1920u);
      EXPECT_EQ(loads.back().height, 1080u);
      EXPECT_EQ(loads.back().codec, c.codec == kCodecTypeHevc ? 1u : 3u);
      // The sequence answer is kept.
      const uint32_t *answer = Regs(encoder, ENCODE_PARAM_SEQ_INIT_RESULT);
      EXPECT_EQ(answer[tide627 ? 2 : 3], 2u);
      EXPECT_EQ(answer[tide627 ? 3 : 4], 2u);
      EXPECT_NE(answer[tide627 ? 62 : 36], 0u);

      // A second creation is refused and opens nothing.
      log.clear();
      EXPECT_EQ(Create(encoder, kI420, &log), 13);
      ExpectMessages(log, {"instance id already created"});
      EXPECT_EQ(driver().OpenInstances(core->node).size(), 1u);

      EXPECT_EQ(encoder->DestroyEncoder(), 0);
      ExpectNothingLeft(*core, 1);
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
}

TEST_F(CreationTest, RotatedHevcSlotsFollowTheCreatedFormat) {
  // Rotation 90 (word 22 bits 2-1 = 1, enabled): the source geometry is
  // redone at 1920 x 1088 for the 16-bit format being created (3 x S x H),
  // not for the format of an earlier creation.
  IEncoder *encoder = Configured(kTide627, kCodecTypeHevc);
  ASSERT_NE(encoder, nullptr);
  SetRegs(encoder)[22] = 1u << 1 | 1u;
  std::string log;
  ASSERT_EQ(Create(encoder, static_cast<CodecPixFmt>(5), &log), 0) << log;
  EXPECT_EQ(PooledSize(encoder, 20), 3u * 1920 * 1088);
  // The coded size is turned: 1088 x 1920 in the frame buffers.
  const std::vector<int> ids = core_model(kTide627).Instances();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(core_model(kTide627).SetFbRegisters(ids[0]).at(0x304), 1088u << 16 | 1920u);
}

TEST_F(CreationTest, SourceWordsReachThePictureParameters) {
  // 1000 x 600 (S = 1024, Y = 614400; TIDE677 RGB rows R = 4032).
  struct Case {
    const Core *core;
    CodecType codec;
    uint32_t format;
    unsigned first_word; // luma base, then Cb, Cr, strides, format word
    uint32_t cb, cr, strides, format_word;
    unsigned conversion_word;
    uint32_t conversion;
    bool wide;
  };
  const Case cases[] = {
      {&kTide627, kCodecTypeHevc, 5, 10, 1228800, 1536000, 2048u << 16 | 1024, 0xE010, 23, 0, true},
      {&kTide677, kCodecTypeHevc, 5, 9, 1228800, 1536000, 2048u << 16 | 1024, 0x1000E010, 22, 0,
       true},
      {&kTide627, kCodecTypeAv1, 61, 10, 2457600, 2457600, 4096u << 16, 0x10F000, 23, 0x800C3100,
       false},
      {&kTide677, kCodecTypeAv1, 61, 9, 2419200, 2419200, 4032u << 16, 0x4010F000, 22, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.core->name) + " " + std::to_string(c.format));
    IEncoder *encoder = Configured(*c.core, c.codec, 1000, 600, 1);
    ASSERT_NE(encoder, nullptr);
    const uint32_t word28 = PicRegs(encoder)[28];
    std::string log;
    ASSERT_EQ(Create(encoder, static_cast<CodecPixFmt>(c.format), &log), 0) << log;
    const uint32_t *pic = PicRegs(encoder);
    EXPECT_EQ(pic[c.first_word], 0u);
    EXPECT_EQ(pic[c.first_word + 1], c.cb);
    EXPECT_EQ(pic[c.first_word + 2], c.cr);
    EXPECT_EQ(pic[c.first_word + 3], c.strides);
    EXPECT_EQ(pic[c.first_word + 4] & 0x7F1FF07F, c.format_word);
    EXPECT_EQ(pic[c.conversion_word], c.conversion);
    // A 16-bit source codes 10-bit samples (8 by default); TIDE677 also
    // sets word 28.
    EXPECT_EQ(Bits(SetRegs(encoder)[4], 14, 5), c.wide ? 10u : 8u);
    const bool sets_word28 = c.wide && c.core == &kTide677;
    EXPECT_EQ(pic[28], sets_word28 ? 0x06000200u : word28);
    DeleteEncoder(encoder);
    ExpectNothingLeft(*c.core);
  }
}

TEST_F(CreationTest, RefusedFormatsLeaveNothing) {
  struct Case {
    const Core *core;
    uint32_t format;
  };
  for (const Case &c : {Case{&kTide627, 244}, Case{&kTide677, 97}, Case{&kTide677, 244}}) {
    SCOPED_TRACE(std::string(c.core->name) + " " + std::to_string(c.format));
    IEncoder *encoder = Configured(*c.core, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    std::string log;
    EXPECT_EQ(Create(encoder, static_cast<CodecPixFmt>(c.format), &log), 1);
    ExpectMessages(log, {"unsupport format:" + std::to_string(c.format)});
    ExpectNothingLeft(*c.core);
  }
}

TEST_F(CreationTest, EveryFailedStepLeavesNothingAndCanBeRetried) {
  struct Case {
    const char *name;
    std::function<void()> arm;
    int32_t expected;
    const char *message;
  };
  const Core *core = nullptr;
  auto knobs = [&]() -> vpu_standin::Tide6Knobs & { return core_model(*core).knobs(); };
  const Case cases[] = {
      {"no instance slot", [this] { driver().FailRequest(kVdevNrOpenInstanceId, 1, EBUSY); }, 17,
       "get instance index failed"},
      {"CREATE refused", [&] { knobs().refuse_create = true; }, 2, "create_inst fail reason:0x5a"},
      {"instance id 32", [&] { knobs().forced_instance_id = 32; }, 2,
       "instance id  :32 failed out of range [0,31]"},
      {"SET_PARAM refused", [&] { knobs().refuse_set_param = true; }, 1,
       "_ENC_SET_PARAM_ENUM fail reason:0x6b"},
      {"SET_FB refused", [&] { knobs().refuse_set_fb = true; }, 1, "SET_FB failed reason:0x7c"},
      {"17 frame buffers", [&] { knobs().frame_buffers = 17; }, 1, "above 16"},
      {"result never comes", [this] { driver().SetCompletion(vpu_standin::Completion::kNever); }, 1,
       "fence_wait failed"},
      {"work buffer above 4 GiB", [this] { driver().PlaceNextBuffer(0x100000000ULL); }, 1,
       "work_buf device address"},
  };
  for (const Core *each : kCores)
    for (const Case &c : cases) {
      core = each;
      SCOPED_TRACE(std::string(core->name) + " " + c.name);
      IEncoder *encoder = Configured(*core, kCodecTypeHevc, 640, 480, 1);
      ASSERT_NE(encoder, nullptr);
      c.arm();
      std::string log;
      EXPECT_EQ(Create(encoder, kI420, &log), c.expected);
      ExpectMessages(log, {c.message});
      knobs() = vpu_standin::Tide6Knobs();
      driver().SetCompletion(vpu_standin::Completion::kImmediate);
      // A SET_PARAM that never completed meets the destroyed instance when
      // it finally runs.
      driver().CompletePending();
      for (const std::string &violation : driver().TakeViolations())
        EXPECT_NE(violation.find("no instance"), std::string::npos) << violation;
      ExpectNothingLeft(*core, 1);
      // The same encoder can be created afterwards.
      EXPECT_EQ(Create(encoder, kI420, &log), 0) << log;
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
}

TEST_F(CreationTest, EveryFailedAllocationLeavesNothing) {
  // Count the allocations of a whole creation, then fail each in turn.
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *probe = Configured(*core, kCodecTypeAv1, 320, 240, 1);
    ASSERT_NE(probe, nullptr);
    const size_t before = driver().RequestCount(kVdevNrAllocDmaBuffer);
    ASSERT_EQ(Create(probe), 0);
    const size_t allocations = driver().RequestCount(kVdevNrAllocDmaBuffer) - before;
    DeleteEncoder(probe);
    ASSERT_GT(allocations, 10u);
    for (size_t nth = 1; nth <= allocations; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      IEncoder *encoder = Configured(*core, kCodecTypeAv1, 320, 240, 1);
      ASSERT_NE(encoder, nullptr);
      driver().FailRequest(kVdevNrAllocDmaBuffer, static_cast<int>(nth), ENOMEM);
      EXPECT_NE(Create(encoder), 0);
      ExpectNothingLeft(*core, 1);
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
  }
}

TEST_F(CreationTest, EveryBufferAbove4GiBFailsThroughItsAddressWord) {
  // A 640 x 480 picture with F = M = 2 places, in order: the work,
  // temporary and AR-table buffers, the result buffer (named by its
  // descriptor, not by an address), for AV1 the default-CDF buffer, the two
  // motion-vector buffers, then per frame the frame, luma table, chroma
  // table and quarter-size buffers; after SET_FB each source slot's source,
  // prefix-SEI, VUI, HRD, map and timing buffers and, for HEVC, its
  // suffix-SEI buffer. The side buffers of a slot are mapped for the CPU,
  // so they never lie above the visible limit, let alone above 4 GiB.
  struct Case {
    const char *buffer;
    CodecType codec;
    int nth;          // placement of the creation
    const char *name; // in the message of the address word
    uint32_t tide627_size, tide677_size;
    bool after_set_fb;
  };
  const Case cases[] = {
      {"work", kCodecTypeHevc, 1, "work_buf", 0x21000, 0x40000, false},
      {"temporary", kCodecTypeHevc, 2, "temp_buf", 0x200000, 0xF00000, false},
      {"AR table", kCodecTypeHevc, 3, "ar_table_buf", 4096, 4096, false},
      {"default CDF", kCodecTypeAv1, 5, "def_cdf_buffer", 49152, 49152, false},
      {"first motion vectors", kCodecTypeHevc, 5, "mov_col_buffer", 10240, 10240, false},
      {"last motion vectors", kCodecTypeHevc, 6, "mov_col_buffer", 10240, 10240, false},
      {"first frame", kCodecTypeHevc, 7, "frame buffer", 460800, 460800, false},
      {"luma table", kCodecTypeHevc, 8, "frame buffer", 12288, 12288, false},
      {"chroma table", kCodecTypeHevc, 9, "frame buffer", 8192, 8192, false},
      {"quarter-size luma", kCodecTypeHevc, 10, "frame buffer", 20480, 20480, false},
      {"last frame", kCodecTypeHevc, 11, "frame buffer", 460800, 460800, false},
      {"first source", kCodecTypeHevc, 15, "src buffer", 460800, 460800, true},
      {"second source", kCodecTypeHevc, 22, "src buffer", 460800, 460800, true},
  };
  constexpr uint64_t kHigh = 0x100000000ULL;
  for (const Core *core : kCores)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(core->name) + " " + c.buffer);
      const bool tide627 = core->product_code == 0x6270;
      const int set_fb = tide627 ? CMD_TYPE_TIDE627_SET_FB : CMD_TYPE_TIDE677_SET_FB;
      IEncoder *encoder = Configured(*core, c.codec, 640, 480, 1);
      ASSERT_NE(encoder, nullptr);
      driver().ClearTrace();
      driver().PlaceNextBuffer(kHigh, c.nth);
      std::string log;
      EXPECT_EQ(Create(encoder, kI420, &log), 1);
      ExpectMessages(log, {std::string(c.name) + " device address 0x100000000 does not fit"});
      // The buffer placed high is the one the case names, and SET_FB went
      // out only when the buffers it names were all addressable.
      bool placed = false, set_fb_sent = false;
      const std::string size =
          "{size=" + std::to_string(tide627 ? c.tide627_size : c.tide677_size) + " ";
      for (const std::string &line : driver().Trace()) {
        if (line.find("-> buffer#") != std::string::npos &&
            line.find("phys=dev=0x100000000 ") != std::string::npos)
          placed = line.find(size) != std::string::npos;
        if (line.find("EXECUTE_SYNC_CMD") != std::string::npos &&
            line.find("cmd_type=" + std::to_string(set_fb) + " ") != std::string::npos)
          set_fb_sent = true;
      }
      EXPECT_TRUE(placed) << driver().TraceText();
      EXPECT_EQ(set_fb_sent, c.after_set_fb);
      EXPECT_EQ(core_model(*core).SetFbProblem(), "");
      EXPECT_TRUE(driver().TakeViolations().empty());
      ExpectNothingLeft(*core, 1);
      // Nothing of the failed attempt stands in the way of the next.
      EXPECT_EQ(Create(encoder, kI420, &log), 0) << log;
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
}

} // namespace
} // namespace encoder_test
