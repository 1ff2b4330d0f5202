// The decoder tests' fixture: the stand-in VPU driver with a stand-in TIDE5
// core on every node whose product code is 0x5170 or 0x5110, a ChipDevice
// over it, output surfaces made through the device, and test streams made
// with ffmpeg and split into pictures with libavcodec's parser.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "../device/standin_fixture.h"
#include "chip_device.h"
#include "split_pictures.h"
#include "tide5_core.h"

namespace decoder_test {

inline bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// An Annex B stream of testsrc2 pictures without B-frames, split into
// pictures, and what ffmpeg decodes it to.
struct TestStream {
  std::filesystem::path file;
  std::vector<std::vector<uint8_t>> pictures;
};

// Makes an 8-picture 320x240 stream in dir; empty pictures when ffmpeg fails.
inline TestStream MakeStream(const std::filesystem::path &dir, bool hevc, bool ten_bit = false) {
  TestStream stream;
  stream.file = dir / (std::string("s") + (ten_bit ? "10" : "8") + (hevc ? ".265" : ".264"));
  if (!std::filesystem::exists(stream.file)) {
    std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240 "
        "-frames:v 8 -bf 0 ";
    command += ten_bit ? "-pix_fmt yuv420p10le " : "-pix_fmt yuv420p ";
    command += hevc ? "-c:v libx265 -x265-params log-level=none:bframes=0 -f hevc "
                    : "-c:v libx264 -f h264 ";
    command += stream.file.string();
    if (std::system(command.c_str()) != 0)
      return stream;
  }
  stream.pictures =
      SplitPictures(ReadFile(stream.file), hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  return stream;
}

// What ffmpeg decodes file to, as raw pictures of pix_fmt.
inline std::vector<uint8_t> ReferenceFrames(const std::filesystem::path &file,
                                            const char *pix_fmt) {
  const std::filesystem::path out = file.string() + "." + pix_fmt + ".yuv";
  if (!std::filesystem::exists(out)) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " +
                                file.string() + " -f rawvideo -pix_fmt " + pix_fmt + " " +
                                out.string();
    if (std::system(command.c_str()) != 0)
      return {};
  }
  return ReadFile(out);
}

inline vpu_standin::NodeConfig CoreNode(int index, uint32_t product_code) {
  vpu_standin::NodeConfig node;
  node.index = index;
  node.product_code = product_code;
  node.chip_flags = 1; // device-only memory for the decoder's own buffers
  // The cores take 32-bit addresses: device-only memory, placed above the
  // visible limit, must stay below 4 GiB.
  node.visible_limit = 0x7fffffff;
  return node;
}

class Tide5Test : public device_test::StandInTest {
protected:
  void TearDown() override {
    for (_VPUResource *output : outputs_)
      if (device_) {
        _DESTROY_VPU_RESOURCE_ARGS args{output, 0};
        device_->DestroyVPUResource(args);
      }
    outputs_.clear();
    device_.reset();
    cores_.clear();
    device_test::StandInTest::TearDown();
  }

  // Starts the driver with a core on every TIDE5 node, and a device over it.
  vpu_standin::StandIn &Start(std::vector<vpu_standin::NodeConfig> nodes) {
    vpu_standin::StandIn &driver = device_test::StandInTest::Start(nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].product_code == 0x5170 || nodes[i].product_code == 0x5110)
        cores_.push_back(std::make_unique<vpu_standin::Tide5Core>(driver, static_cast<int>(i),
                                                                  nodes[i].product_code));
    device_ = std::make_unique<ChipDevice>(DeviceDrmFd(driver), 1);
    return driver;
  }

  // The DRM descriptor the device gets; -1: a device without DRM memory.
  virtual int DeviceDrmFd(vpu_standin::StandIn &driver) {
    (void)driver;
    return -1;
  }

  vpu_standin::Tide5Core &core(size_t i = 0) { return *cores_.at(i); }
  ChipDevice &device() { return *device_; }

  // A decoder on /dev/vpu<node_index>; null when the device refuses.
  IDecoder *NewDecoder(int node_index) {
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS args{};
    args.is_decoder = 1;
    args.codec = &codec;
    args.node_index = node_index;
    return device_->CreateCodecDevice(args) == 0 ? static_cast<IDecoder *>(codec) : nullptr;
  }

  int32_t DeleteDecoder(IDecoder *decoder) {
    _DESTROY_DEVICE_ARGS args{1, decoder};
    return device_->DestroyCodecDevice(args);
  }

  // An output surface made through the device, destroyed at tear-down.
  _VPUResource *NewOutput(uint32_t format, uint32_t width = 320, uint32_t height = 240,
                          uint32_t flags = kVPUResourceFlagVpu) {
    _VPUResource *output = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args{};
    args.width = width;
    args.height = height;
    args.format = format;
    args.resource = &output;
    args.flags = flags;
    args.domain = 1;
    if (device_->CreateVPUResource(args) != 0)
      return nullptr;
    outputs_.push_back(output);
    return output;
  }

  std::vector<uint8_t> ReadOutput(_VPUResource *output) {
    std::vector<uint8_t> bytes(output->size);
    if (device_->ReadResource(bytes.data(), output, static_cast<int32_t>(bytes.size())) != 0)
      bytes.clear();
    return bytes;
  }

  static DecodeParam_t Picture(const std::vector<uint8_t> &bytes, _VPUResource *output,
                               bool end = false) {
    DecodeParam_t param{};
    param.bits_buf.base_addr = reinterpret_cast<uintptr_t>(bytes.data());
    param.bits_buf.size = static_cast<uint32_t>(bytes.size());
    param.bits_buf.stream_end = end;
    param.output = output;
    return param;
  }

  // One folder per process (ctest runs tests side by side), removed when
  // the process ends.
  static std::filesystem::path StreamDir() {
    struct Folder {
      std::filesystem::path path = std::filesystem::temp_directory_path() /
                                   ("mivo_tide5_streams_" + std::to_string(::getpid()));
      ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    };
    static Folder folder;
    std::filesystem::create_directories(folder.path);
    return folder.path;
  }

  std::unique_ptr<ChipDevice> device_;
  std::vector<std::unique_ptr<vpu_standin::Tide5Core>> cores_;
  std::vector<_VPUResource *> outputs_;
};

} // namespace decoder_test
