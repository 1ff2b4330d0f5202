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
  // A TIDE627 encoder of codec for a w x h picture with custom GOP size gop.
  IEncoder *Configured(CodecType codec, uint32_t w = 1920, uint32_t h = 1080, uint32_t gop = 4) {
    IEncoder *encoder = NewEncoder(kTide627, codec);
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
    size_t suffix_sei;
    uint32_t map_size;
  };
  for (const Case &c : {Case{kCodecTypeHevc, 7, 0x10000}, Case{kCodecTypeAvc, 0, 0x40000}}) {
    SCOPED_TRACE(CodecName(c.codec));
    IEncoder *encoder = Configured(c.codec);
    ASSERT_NE(encoder, nullptr);
    std::string log;
    ASSERT_EQ(Create(encoder, kI420, &log), 0) << log;
    // Minimum 2 source buffers and a custom GOP of 4: 2 + 1 + 4 slots.
    ExpectMessages(log, {"CMD_ENC_GET_RESULT_MIN_SRC_BUF_NUM :2 < CUSTOM_GOP_SIZE :4"});
    for (MemAttribute attribute : {20u, 27u, 31u, 32u, 28u, 60u})
      EXPECT_EQ(Pool(encoder, attribute), 7u) << attribute;
    EXPECT_EQ(Pool(encoder, 30), c.suffix_sei);
    EXPECT_EQ(PooledSize(encoder, 20), 3110400u);
    EXPECT_EQ(PooledSize(encoder, 28), c.map_size);
    EXPECT_EQ(Pool(encoder, 16), 2u);
    // The firmware has the instance, its parameters and frame buffers.
    const std::vector<int> ids = core_model(kTide627).Instances();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(core_model(kTide627).SetParamRegisters(ids[0]).at(0x304), 1080u << 16 | 1920u);
    EXPECT_EQ(core_model(kTide627).SetFbRegisters(ids[0]).at(0x300), 1920u);
    const std::vector<vpudrv_load_info_t> loads = driver().Loads(kTide627.node);
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().width, 1920u);
    EXPECT_EQ(loads.back().height, 1080u);
    EXPECT_EQ(loads.back().codec, c.codec == kCodecTypeHevc ? 1u : 3u);
    // The sequence answer is kept.
    const uint32_t *answer = Regs(encoder, ENCODE_PARAM_SEQ_INIT_RESULT);
    EXPECT_EQ(answer[2], 2u);
    EXPECT_EQ(answer[3], 2u);
    EXPECT_NE(answer[62] & 3, 0u);

    // A second creation is refused and opens nothing.
    log.clear();
    EXPECT_EQ(Create(encoder, kI420, &log), 13);
    ExpectMessages(log, {"instance id already created"});
    EXPECT_EQ(driver().OpenInstances(kTide627.node).size(), 1u);

    EXPECT_EQ(encoder->DestroyEncoder(), 0);
    ExpectNothingLeft(kTide627, 1);
    DeleteEncoder(encoder);
    ExpectNothingLeft(kTide627);
  }
}

TEST_F(CreationTest, RotatedHevcSlotsFollowTheCreatedFormat) {
  // Rotation 90 (word 22 bits 2-1 = 1, enabled): the source geometry is
  // redone at 1920 x 1088 for the 16-bit format being created (3 x S x H),
  // not for the format of an earlier creation.
  IEncoder *encoder = Configured(kCodecTypeHevc);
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

TEST_F(CreationTest, RefusedFormatsAndTheCoreWithoutTables) {
  IEncoder *encoder = Configured(kCodecTypeHevc);
  ASSERT_NE(encoder, nullptr);
  std::string log;
  EXPECT_EQ(Create(encoder, static_cast<CodecPixFmt>(244), &log), 1);
  ExpectMessages(log, {"unsupport format:244"});
  ExpectNothingLeft(kTide627);

  IEncoder *tide677 = NewEncoder(kTide677, kCodecTypeHevc);
  ASSERT_NE(tide677, nullptr);
  EXPECT_EQ(Create(tide677, kI420, &log), 1);
  ExpectMessages(log, {"encoder creation is not available"});
  ExpectNothingLeft(kTide677);
}

TEST_F(CreationTest, EveryFailedStepLeavesNothingAndCanBeRetried) {
  struct Case {
    const char *name;
    std::function<void()> arm;
    int32_t expected;
    const char *message;
  };
  auto knobs = [this]() -> vpu_standin::Tide6Knobs & { return core_model(kTide627).knobs(); };
  const Case cases[] = {
      {"no instance slot", [this] { driver().FailRequest(kVdevNrOpenInstanceId, 1, EBUSY); }, 17,
       "get instance index failed"},
      {"CREATE refused", [&] { knobs().refuse_create = true; }, 2, "create_inst fail reason:0x5a"},
      {"instance id 32", [&] { knobs().forced_instance_id = 32; }, 2,
       "instance id  :32 failed out of range [0,31]"},
      {"SET_PARAM refused", [&] { knobs().refuse_set_param = true; }, 1,
       "TIDE627_ENC_SET_PARAM_ENUM fail reason:0x6b"},
      {"SET_FB refused", [&] { knobs().refuse_set_fb = true; }, 1, "SET_FB failed reason:0x7c"},
      {"17 frame buffers", [&] { knobs().frame_buffers = 17; }, 1, "above 16"},
      {"result never comes", [this] { driver().SetCompletion(vpu_standin::Completion::kNever); }, 1,
       "fence_wait failed"},
      {"work buffer above 4 GiB", [this] { driver().PlaceNextBuffer(0x100000000ULL); }, 1,
       "work_buf device address"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IEncoder *encoder = Configured(kCodecTypeHevc, 640, 480, 1);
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
    ExpectNothingLeft(kTide627, 1);
    // The same encoder can be created afterwards.
    EXPECT_EQ(Create(encoder, kI420, &log), 0) << log;
    DeleteEncoder(encoder);
    ExpectNothingLeft(kTide627);
  }
}

TEST_F(CreationTest, EveryFailedAllocationLeavesNothing) {
  // Count the allocations of a whole creation, then fail each in turn.
  IEncoder *probe = Configured(kCodecTypeAv1, 320, 240, 1);
  ASSERT_NE(probe, nullptr);
  const size_t before = driver().RequestCount(kVdevNrAllocDmaBuffer);
  ASSERT_EQ(Create(probe), 0);
  const size_t allocations = driver().RequestCount(kVdevNrAllocDmaBuffer) - before;
  DeleteEncoder(probe);
  ASSERT_GT(allocations, 10u);
  for (size_t nth = 1; nth <= allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    IEncoder *encoder = Configured(kCodecTypeAv1, 320, 240, 1);
    ASSERT_NE(encoder, nullptr);
    driver().FailRequest(kVdevNrAllocDmaBuffer, static_cast<int>(nth), ENOMEM);
    EXPECT_NE(Create(encoder), 0);
    ExpectNothingLeft(kTide627, 1);
    DeleteEncoder(encoder);
    ExpectNothingLeft(kTide627);
  }
}

} // namespace
} // namespace encoder_test
