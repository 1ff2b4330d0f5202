// The encoder tests' fixture: TIDE627 and TIDE677 encoders built by the
// device's factory on stand-in nodes, and their register images read
// through GetEncodeParam as a media driver would.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../device/standin_fixture.h"
#include "chip_device.h"
#include "codec_interfaces.h"
#include "tide627/tide627_encoder.h"
#include "tide677/tide677_encoder.h"

namespace encoder_test {

// What a test needs to know of a core.
struct Core {
  const char *name;
  int node; // the fixture's node of this core
  uint32_t product_code;
  unsigned set_words;
  unsigned pic_words;
  // Picture-parameter words.
  unsigned map;
  unsigned map_address;
  unsigned nal;
  unsigned control;
  unsigned flags;
  unsigned prefix_sei;
  unsigned suffix_sei;
  unsigned csc;
};

inline const Core kTide627 = {"TIDE627", 0, 0x6270, 111, 36, 7, 8, 16, 17, 18, 19, 21, 26};
inline const Core kTide677 = {"TIDE677", 1, 0x6770, 113, 41, 6, 7, 15, 16, 17, 18, 20, 25};
inline const Core *const kCores[] = {&kTide627, &kTide677};
inline const CodecType kCodecs[] = {kCodecTypeAvc, kCodecTypeHevc, kCodecTypeAv1};

inline const char *CodecName(CodecType codec) {
  return codec == kCodecTypeAvc ? "AVC" : codec == kCodecTypeHevc ? "HEVC" : "AV1";
}

class EncoderTest : public device_test::StandInTest {
protected:
  void TearDown() override {
    ReleaseDevices();
    device_test::StandInTest::TearDown();
  }

  // Destroys the encoders left and the devices.
  void ReleaseDevices() {
    for (const Made &made : encoders_) {
      _DESTROY_DEVICE_ARGS args{0, made.encoder};
      made.device->DestroyCodecDevice(args);
    }
    encoders_.clear();
    device_.reset();
    node_manager_devices_.clear();
  }

  // Node 0 is a TIDE627, node 1 a TIDE677, each on a card with device-only
  // memory; the device has no DRM memory.
  vpu_standin::StandIn &StartCores(uint64_t visible_limit = 0x7fffffff) {
    std::vector<vpu_standin::NodeConfig> nodes;
    for (const Core *core : kCores) {
      vpu_standin::NodeConfig node = device_test::Node(core->node, core->product_code);
      node.bus = static_cast<uint32_t>(core->node) + 1;
      node.chip_flags = 1;
      node.visible_limit = visible_limit;
      nodes.push_back(node);
    }
    vpu_standin::StandIn &driver = Start(nodes);
    CaptureLog([&] { device_ = std::make_unique<ChipDevice>(-1, 1); });
    return driver;
  }

  // Node-manager mode from now on: one device per core over the DRM
  // descriptor drm_fd, each on its core's card bus alone, so that the node
  // manager chooses that core.
  void UseNodeManager(int drm_fd) {
    for (const Core *core : kCores)
      CaptureLog([&] {
        node_manager_devices_.push_back(
            std::make_unique<ChipDevice>(drm_fd, static_cast<uint32_t>(core->node) + 1));
      });
  }

  // Runs check on the encoder as its concrete class.
  template <typename Check> static void AsCore(IEncoder *encoder, Check check) {
    if (auto *tide627 = dynamic_cast<Tide627Encoder *>(encoder))
      check(*tide627);
    else if (auto *tide677 = dynamic_cast<Tide677Encoder *>(encoder))
      check(*tide677);
    else
      ADD_FAILURE() << "not a TIDE6 encoder";
  }

  // The device that makes the encoders of core.
  ChipDevice &DeviceOf(const Core &core) {
    return node_manager_devices_.empty()
               ? *device_
               : *node_manager_devices_.at(static_cast<size_t>(core.node));
  }

  // A new encoder of codec on the core's node, deleted at tear-down.
  IEncoder *NewEncoder(const Core &core, CodecType codec) {
    ChipDevice &device = DeviceOf(core);
    void *made = nullptr;
    _CREATE_DEVICE_ARGS args{};
    args.codec_type = codec;
    args.codec = &made;
    args.node_index = core.node;
    int32_t result = -1;
    CaptureLog([&] { result = device.CreateCodecDevice(args); });
    EXPECT_EQ(result, 0);
    if (result != 0)
      return nullptr;
    encoders_.push_back({static_cast<IEncoder *>(made), &device});
    return encoders_.back().encoder;
  }

  void DeleteEncoder(IEncoder *encoder) {
    for (auto it = encoders_.begin(); it != encoders_.end(); ++it)
      if (it->encoder == encoder) {
        _DESTROY_DEVICE_ARGS args{0, encoder};
        EXPECT_EQ(it->device->DestroyCodecDevice(args), 0);
        encoders_.erase(it);
        return;
      }
    ADD_FAILURE() << "not an encoder of this test";
  }

  static uint32_t *Regs(IEncoder *encoder, EncodeParamIndexType index) {
    uint32_t *regs = nullptr;
    EXPECT_EQ(encoder->GetEncodeParam(index, &regs), 0);
    return regs;
  }
  static uint32_t *SetRegs(IEncoder *encoder) { return Regs(encoder, ENCODE_PARAM_SET_PARAM_REGS); }
  static uint32_t *PicRegs(IEncoder *encoder) { return Regs(encoder, ENCODE_PARAM_PIC_REGS); }

  // Both register images as they stand.
  struct Images {
    std::vector<uint32_t> set;
    std::vector<uint32_t> pic;
    bool operator==(const Images &other) const { return set == other.set && pic == other.pic; }
  };
  static Images Snapshot(IEncoder *encoder, const Core &core) {
    const uint32_t *set = SetRegs(encoder);
    const uint32_t *pic = PicRegs(encoder);
    return {std::vector<uint32_t>(set, set + core.set_words),
            std::vector<uint32_t>(pic, pic + core.pic_words)};
  }

  // Runs SetEncodeParam and returns its result, the log in *log.
  template <typename Record>
  static int32_t Store(IEncoder *encoder, EncodeParamIndexType index, Record &record,
                       std::string *log = nullptr) {
    int32_t result = -1;
    const std::string text = CaptureLog([&] { result = encoder->SetEncodeParam(index, &record); });
    if (log)
      *log = text;
    return result;
  }
  template <typename Record> static Record Read(IEncoder *encoder, EncodeParamIndexType index) {
    Record record;
    std::memset(static_cast<void *>(&record), 0xA5, sizeof(record));
    EXPECT_EQ(encoder->GetEncodeParam(index, &record), 0);
    return record;
  }

private:
  struct Made {
    IEncoder *encoder;
    ChipDevice *device;
  };
  std::unique_ptr<ChipDevice> device_;
  std::vector<std::unique_ptr<ChipDevice>> node_manager_devices_;
  std::vector<Made> encoders_;
};

// Bits [first, first + width) of word.
inline uint32_t Bits(uint32_t word, unsigned first, unsigned width) {
  return (word >> first) & (width >= 32 ? ~0u : (1u << width) - 1);
}

// Messages a log must hold, in any order, and the number of error lines.
inline void ExpectMessages(const std::string &log, const std::vector<std::string> &messages) {
  for (const std::string &message : messages)
    EXPECT_NE(log.find(message), std::string::npos) << "missing \"" << message << "\" in\n" << log;
}

} // namespace encoder_test
