// How the TIDE6 encoders send register programs: synchronous commands with
// their read-back, asynchronous ones with their fence entries and the result
// query, and the commands refused for want of (or despite) an instance.
#include <cstring>
#include <vector>

#include "tide6_core_fixture.h"

namespace encoder_test {
namespace {

// A node that keeps the last asynchronous command it was handed, as the
// driver record the library builds from it.
class RecordingDevice : public VpuDeviceInteraction {
public:
  using VpuDeviceInteraction::VpuDeviceInteraction;
  bool SendAsyncCmd(VpuAsyncCmdMsg &msg) override {
    ++async_sends;
    built = vpu_device_rules::BuildAsyncCmd(msg, &record);
    std::memcpy(fences, msg.fences, sizeof(fences));
    return VpuDeviceInteraction::SendAsyncCmd(msg);
  }
  int async_sends = 0;
  bool built = false;
  vpudrv_async_cmd_t record{};
  vpudrv_fence_entry_t fences[kVpuAsyncFenceEntries]{};
};

class CommandsTest : public CoreModelTest {
protected:
  std::shared_ptr<RecordingDevice> OpenNode(const Core &core) {
    auto device = std::make_shared<RecordingDevice>(driver().NodePath(core.node));
    EXPECT_TRUE(device->VpuDeviceInit());
    return device;
  }

  // Runs check on a new encoder of each core, built on a recording node.
  template <typename Check> void OnEachCore(CodecType codec, Check check) {
    for (const Core *core : kCores) {
      SCOPED_TRACE(core->name);
      auto device = OpenNode(*core);
      if (core->product_code == 0x6270) {
        Tide627Encoder encoder(codec, device, nullptr);
        check(encoder, *core, *device);
      } else {
        Tide677Encoder encoder(codec, device, nullptr);
        check(encoder, *core, *device);
      }
      device->VpuDeviceDeinit();
    }
  }
};

TEST_F(CommandsTest, NothingButCreateIsSentWithoutAnInstance) {
  OnEachCore(kCodecTypeHevc, [&](auto &encoder, const Core &, RecordingDevice &device) {
    using Traits = typename std::decay_t<decltype(encoder)>::CoreTraits;
    uint32_t block[2] = {7, 7};
    auto msg = encoder.EmptyCmdMessage();
    const size_t before = driver().RequestCount(kVdevNrExecuteSyncCmd);
    std::string log = CaptureLog([&] {
      EXPECT_EQ(encoder.GenerateSendCmd(Traits::kDestroyInstanceCmd, block, 2, msg), 1u);
    });
    ExpectMessages(
        log, {"create instance is not executed " + std::to_string(Traits::kDestroyInstanceCmd)});
    uint32_t set_param[sizeof(typename Traits::SetParam) / 4] = {};
    CaptureLog([&] {
      EXPECT_EQ(
          encoder.GenerateSendCmd(Traits::kSetParamCmd, set_param, sizeof(set_param) / 4, msg), 1u);
    });
    EXPECT_EQ(driver().RequestCount(kVdevNrExecuteSyncCmd), before);
    EXPECT_EQ(device.async_sends, 0);
    EXPECT_EQ(block[0], 7u);

    // Once the instance exists, a second CREATE_INSTANCE is refused.
    ASSERT_EQ(encoder.CreateEncoderInstanceCmd(), 0u);
    const size_t created = driver().RequestCount(kVdevNrExecuteSyncCmd);
    log = CaptureLog([&] { EXPECT_EQ(encoder.CreateEncoderInstanceCmd(), 1u); });
    ExpectMessages(log, {"create instance already executed"});
    EXPECT_EQ(driver().RequestCount(kVdevNrExecuteSyncCmd), created);
    EXPECT_EQ(core_model(kTide627).Instances().size() + core_model(kTide677).Instances().size(),
              1u);
    EXPECT_EQ(encoder.DestroyEncoder(), 0);
  });
}

TEST_F(CommandsTest, FailedSyncRunStillReadsTheMirrorBack) {
  OnEachCore(kCodecTypeAvc, [&](auto &encoder, const Core &core, RecordingDevice &) {
    using Traits = typename std::decay_t<decltype(encoder)>::CoreTraits;
    ASSERT_EQ(encoder.CreateEncoderInstanceCmd(), 0u);
    // The failed run leaves the mirror zeroed; the block receives it.
    uint32_t block[2] = {0xA5A5A5A5, 0xA5A5A5A5};
    auto msg = encoder.EmptyCmdMessage();
    driver().FailRequest(kVdevNrExecuteSyncCmd, 1, EIO, core.node);
    CaptureLog([&] {
      EXPECT_EQ(encoder.GenerateSendCmd(Traits::kDestroyInstanceCmd, block, 2, msg), 1u);
    });
    EXPECT_EQ(block[0], 0u);
    EXPECT_EQ(block[1], 0u);
    // The instance survived the failed run: a real DESTROY answers 1.
    block[0] = block[1] = 0xA5A5A5A5;
    EXPECT_EQ(encoder.GenerateSendCmd(Traits::kDestroyInstanceCmd, block, 2, msg), 0u);
    EXPECT_EQ(block[0], 1u);
    CaptureLog([&] { encoder.DestroyEncoder(); });
  });
}

TEST_F(CommandsTest, AsyncRecordCarriesFencesAndTheResultQuery) {
  OnEachCore(kCodecTypeHevc, [&](auto &encoder, const Core &, RecordingDevice &device) {
    using Traits = typename std::decay_t<decltype(encoder)>::CoreTraits;
    ASSERT_EQ(encoder.CreateEncoderInstanceCmd(), 0u);
    auto result = Peer::ResultBuffer(encoder);
    ASSERT_TRUE(result);
    auto source = encoder.CreateNewBufferResource(4096, kCodecMemExport, kPoolSource, -1);
    ASSERT_TRUE(source);
    typename Traits::SetParam set_param{};

    struct Case {
      const char *name;
      bool with_result;
      bool with_fence;
    };
    for (const Case &c : {Case{"query and one fence", true, true}, Case{"bare", false, false}}) {
      SCOPED_TRACE(c.name);
      auto msg = encoder.EmptyCmdMessage();
      if (c.with_fence) {
        ASSERT_TRUE(encoder.AddFenceEntry(msg, 1, 3, *source));
      }
      if (c.with_result)
        msg.result_fd = result->GetBufferFd();
      ASSERT_EQ(encoder.GenerateSendCmd(Traits::kSetParamCmd, set_param.words,
                                        sizeof(set_param.words) / 4, msg),
                0u);
      ASSERT_TRUE(device.built);
      const vpudrv_async_cmd_t &r = device.record;
      EXPECT_EQ(r.cmd_type, static_cast<uint32_t>(Traits::kSetParamCmd));
      EXPECT_EQ(r.extra_fd, -1);
      if (c.with_result) {
        EXPECT_EQ(r.cmd2_fd, result->GetBufferFd());
        EXPECT_GT(r.cmd2_size, 0u);
        EXPECT_LE(r.cmd2_size, result->GetBufferSize() / 4);
      } else {
        EXPECT_EQ(r.cmd2_size, 0u);
        EXPECT_EQ(r.cmd2_fd, -1);
      }
      // The message's entries byte by byte: the one used, then 0xFF filling.
      const auto *bytes = reinterpret_cast<const uint8_t *>(device.fences);
      const size_t used = c.with_fence ? 16 : 0;
      if (c.with_fence) {
        EXPECT_EQ(device.fences[0].kind, 1u);
        EXPECT_EQ(device.fences[0].index, 3);
        EXPECT_EQ(device.fences[0].dma_fd, source->GetBufferFd());
        EXPECT_EQ(device.fences[0].skip_fence_track, source->GetBufferSkipFenceTrack() ? 1u : 0u);
      }
      for (size_t i = used; i < sizeof(device.fences); ++i)
        ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
      // The driver record ends the list with kind 0, index and fd -1.
      const uint32_t end = c.with_fence ? 1 : 0;
      EXPECT_EQ(r.fences[end].kind, 0u);
      EXPECT_EQ(r.fences[end].index, -1);
      EXPECT_EQ(r.fences[end].dma_fd, -1);
    }
    CaptureLog([&] { encoder.DestroyEncoder(); });
  });
}

TEST_F(CommandsTest, ResultQueryAnswersTheSequence) {
  // The result buffer lies above what the CPU can map: the query program
  // goes in, and the answer comes out, by copy.
  struct Case {
    const char *name;
    bool above_visible;
  };
  for (const Case &c : {Case{"mapped", false}, Case{"above the visible limit", true}}) {
    SCOPED_TRACE(c.name);
    OnEachCore(kCodecTypeHevc, [&](auto &encoder, const Core &core, RecordingDevice &) {
      using Traits = typename std::decay_t<decltype(encoder)>::CoreTraits;
      vpu_standin::Tide6Knobs &knobs = core_model(core).knobs();
      knobs.frame_buffers = 5;
      knobs.min_source_buffers = 3;
      knobs.mv_buffers = 4;
      ASSERT_EQ(encoder.CreateEncoderInstanceCmd(), 0u);
      if (c.above_visible)
        driver().PlaceNextBuffer(0x90000000ULL);
      auto result = Peer::ResultBuffer(encoder);
      ASSERT_TRUE(result);
      if (c.above_visible) {
        EXPECT_EQ(result->GetBufferResourceVirAddr(), 0u);
      }
      typename Traits::SetParam set_param{};
      auto msg = encoder.EmptyCmdMessage();
      msg.result_fd = result->GetBufferFd();
      ASSERT_EQ(encoder.GenerateSendCmd(Traits::kSetParamCmd, set_param.words,
                                        sizeof(set_param.words) / 4, msg),
                0u);
      ASSERT_TRUE(result->fence_wait(1000, true));
      typename Traits::SeqResult answer{};
      ASSERT_TRUE(encoder.AnalysisResultBuffer(answer));
      const bool tide627 = core.product_code == 0x6270;
      EXPECT_EQ(answer.words[tide627 ? 2 : 3], 5u);   // 0x308
      EXPECT_EQ(answer.words[tide627 ? 3 : 4], 3u);   // 0x30C
      EXPECT_EQ(answer.words[tide627 ? 49 : 51], 4u); // 0x404
      // The status word lies past the end of the other core's record.
      const size_t status = tide627 ? 62 : 36;
      ASSERT_LT(status, sizeof(answer.words) / sizeof(answer.words[0]));
      EXPECT_NE(answer.words[status], 0u);
      CaptureLog([&] { encoder.DestroyEncoder(); });
    });
  }
}

} // namespace
} // namespace encoder_test
