// TIDE5 decoding into DRM surfaces: a surface made by the GPU driver has no
// VPU driver record, so the decoder imports it on its own node; that import
// stays with the surface, which still reads back after the decoder is gone.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../resources/drm_fixture.h"
#include "cala955_core.h"
#include "drm_standin.h"
#include "tide5_fixture.h"

namespace decoder_test {
namespace {

// Decodes an eight-picture H.264 stream into NV12 surfaces and compares the bytes read back with
// ffmpeg's own output. Start calls DeviceDrmFd while it builds the device, so both tests run on a
// device holding a DRM descriptor. One test follows DRM surfaces past the deletion of their
// decoder, the other checks which node a decoder opens. The tests keep plain pointers to their
// surfaces; the fixture's outputs_ list holds them too, and tear-down destroys them through the
// device.
class TideDecoderDrmTest : public Tide5Test {
protected:
  int DeviceDrmFd(vpu_standin::StandIn &driver) override { return drm_.Open(driver); }

  void TearDown() override {
    for (_VPUResource *output : outputs_) {
      _DESTROY_VPU_RESOURCE_ARGS args{output, 0};
      device_->DestroyVPUResource(args);
    }
    outputs_.clear();
    device_.reset();
    drm_.Close();
    Tide5Test::TearDown();
  }

  resource_test::StandInDrmDevice drm_;
};

TEST_F(TideDecoderDrmTest, SurfacesOutliveTheDecoder) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  const std::vector<uint8_t> reference = ReferenceFrames(avc.file, "nv12");
  const size_t frame_bytes = 320 * 240 * 3 / 2;
  ASSERT_EQ(reference.size(), 8 * frame_bytes);
  struct Row {
    uint32_t product;
    bool own_pool;
  };
  for (const Row &row : {Row{0x5170, false}, Row{0x5170, true}, Row{0x5110, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " own pool " << row.own_pool);
    vpu_standin::StandIn &driver = Start({CoreNode(0, row.product)});
    core().knobs().decode_with_libavcodec = true;
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    InitialParam_t init{};
    init.codec_type = kCodecTypeAvc;
    init.pixel_format = kCodecPixFmtNV12;
    init.own_output_pool = row.own_pool;
    ASSERT_EQ(decoder->CreateDecoder(init), kCodecStatusSuccess);
    std::vector<_VPUResource *> outputs;
    for (size_t i = 0; i < avc.pictures.size(); ++i) {
      outputs.push_back(NewOutput(kCodecPixFmtNV12, 320, 240, kVPUResourceFlagDrm));
      ASSERT_NE(outputs.back(), nullptr);
      // Null here and set after Decode: the import is made by decoding into the surface, not by
      // creating it.
      ASSERT_EQ(outputs.back()->codec_buffer, nullptr);
      DecodeParam_t param = Picture(avc.pictures[i], outputs.back());
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
      ASSERT_NE(outputs.back()->codec_buffer, nullptr);
    }
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    // The decoder's node stays open for the imports.
    EXPECT_FALSE(driver.Report().imports.empty());
    for (size_t i = 0; i < outputs.size(); ++i) {
      const std::vector<uint8_t> bytes = ReadOutput(outputs[i]);
      ASSERT_EQ(bytes.size(), outputs[i]->size);
      const uint8_t *expected = reference.data() + i * frame_bytes;
      // The reference is packed, so expected advances 320 bytes a row through both planes: 240 +
      // 120 rows make 115200 bytes, one frame. The surface's rows are found through each plane's
      // own offset and pitch.
      for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t y = 0; y < (p == 0 ? 240u : 120u); ++y, expected += 320)
          ASSERT_EQ(
              std::memcmp(bytes.data() + outputs[i]->offset[p] + size_t{y} * outputs[i]->pitch[p],
                          expected, 320),
              0)
              << "picture " << i << " plane " << p << " row " << y;
    }
    // Locked for the CPU as well.
    void *data = nullptr;
    ASSERT_EQ(device().Lock(_LOCK_ARGS{outputs[0], &data, 0}), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, reference.data(), 320), 0);
    EXPECT_EQ(device().Unlock(_UNLOCK_ARGS{outputs[0], 0}), 0);
    // Each row needs a new driver, device and core, so the fixture is cycled by hand. The row's
    // surface pointers are dead from here on.
    TearDown();
    SetUp();
  }
}

// A CALA955 node is never chosen by itself; "VPU_NODE" names it, and the
// decoder on it gives ffmpeg's pictures.
TEST_F(TideDecoderDrmTest, Cala955NodeNamedByVpuNode) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  const std::vector<uint8_t> reference = ReferenceFrames(avc.file, "nv12");
  const size_t frame_bytes = 320 * 240 * 3 / 2;
  ASSERT_EQ(reference.size(), 8 * frame_bytes);
  vpu_standin::StandIn &driver = Start({CoreNode(0, 0x5170), CoreNode(1, 0x9800)});
  // Start makes cores for the TIDE5 product codes only, so the test supplies the one on node 1.
  vpu_standin::Cala955Core cala(driver, 1);
  cala.knobs().decode_with_libavcodec = true;

  IDecoder *chosen = NewDecoder(0);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(driver.OpenedNodePaths().back(), "/dev/vpu0");
  EXPECT_EQ(DeleteDecoder(chosen), 0);

  setenv("VPU_NODE", "01", 1);
  // The index passed is still 0, so the move to /dev/vpu1 comes from the variable alone.
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(driver.OpenedNodePaths().back(), "/dev/vpu1");
  InitialParam_t init{};
  init.codec_type = kCodecTypeAvc;
  init.pixel_format = kCodecPixFmtNV12;
  init.own_output_pool = true;
  ASSERT_EQ(decoder->CreateDecoder(init), kCodecStatusSuccess);
  std::vector<_VPUResource *> outputs;
  for (size_t i = 0; i < avc.pictures.size(); ++i) {
    outputs.push_back(NewOutput(kCodecPixFmtNV12));
    DecodeParam_t param = Picture(avc.pictures[i], outputs.back());
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
  }
  EXPECT_EQ(cala.Pictures(), 8u);
  // The core is gone before the device: end the decoder while it answers.
  EXPECT_EQ(DeleteDecoder(decoder), 0);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::vector<uint8_t> bytes = ReadOutput(outputs[i]);
    ASSERT_GE(bytes.size(), frame_bytes);
    // A single comparison of 115200 bytes passes only if rows lie 320 bytes apart and chroma
    // starts at byte 76800, right after luma.
    EXPECT_EQ(std::memcmp(bytes.data(), reference.data() + i * frame_bytes, frame_bytes), 0)
        << "picture " << i;
  }
}

} // namespace
} // namespace decoder_test
