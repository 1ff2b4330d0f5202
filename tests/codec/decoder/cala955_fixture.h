// The CALA955 decoder tests' fixture: the decoder fixture's driver and
// device with a stand-in CALA955 core on node 0, and the programs and fence
// lists the driver ran, read from its trace.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cala955_core.h"
#include "ran_programs.h"
#include "tide5_fixture.h"

namespace decoder_test {

// Core commands as the send sequence writes them into 0x164.
constexpr uint32_t kSeqInitCommand = 1;
constexpr uint32_t kSeqEndCommand = 2;
constexpr uint32_t kPicRunCommand = 3;
constexpr uint32_t kSetFrameBufCommand = 4;

// The CALA955 core's command register.
constexpr uint32_t kCalaCommandReg = 0x164;

inline std::vector<RanProgram> CalaPrograms(vpu_standin::StandIn &driver) {
  return Programs(driver, kCalaCommandReg);
}

inline std::vector<uint32_t> CalaCommands(vpu_standin::StandIn &driver) {
  std::vector<uint32_t> commands;
  for (const RanProgram &program : CalaPrograms(driver))
    if (program.command != 0)
      commands.push_back(program.command);
  return commands;
}

inline RanProgram LastProgramOf(vpu_standin::StandIn &driver, uint32_t command) {
  const std::vector<RanProgram> programs = ProgramsOf(driver, kCalaCommandReg, command);
  return programs.empty() ? RanProgram() : programs.back();
}

// The fence kinds of each asynchronous command, in order.
inline std::vector<std::vector<unsigned>> FenceKinds(vpu_standin::StandIn &driver) {
  std::vector<std::vector<unsigned>> lists;
  for (const std::string &line : driver.Trace()) {
    if (line.find("SEND_ASYNC_CMD") == std::string::npos)
      continue;
    std::vector<unsigned> kinds;
    for (size_t at = line.find("{kind="); at != std::string::npos;
         at = line.find("{kind=", at + 1)) {
      unsigned kind = 0;
      int fd = 0;
      if (std::sscanf(line.c_str() + at, "{kind=%u index=%*d fd=%d", &kind, &fd) == 2 &&
          kind != 0 && fd >= 0)
        kinds.push_back(kind);
    }
    lists.push_back(kinds);
  }
  return lists;
}

inline vpu_standin::NodeConfig CalaNode(int index) { return CoreNode(index, 0x9800); }

inline InitialParam_t CalaInit(uint32_t codec_type, uint32_t format = kCodecPixFmtI420,
                               bool own_pool = true) {
  InitialParam_t init{};
  init.codec_type = codec_type;
  init.pixel_format = format;
  init.own_output_pool = own_pool;
  return init;
}

// A picture of bytes no core parses: for the codec types the stand-in does
// not decode.
inline std::vector<uint8_t> SyntheticPicture(size_t size = 96, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

class Cala955Test : public Tide5Test {
protected:
  void TearDown() override {
    // The core answers the SEQ_END of decoders the device deletes.
    Tide5Test::TearDown();
    cala_.reset();
  }

  // A fresh driver with a CALA955 core on node 0 and a device over it.
  vpu_standin::StandIn &
  StartCala(vpu_standin::NodeConfig node = CalaNode(0),
            uint32_t common_size = vpu_standin::Cala955Core::kDefaultCommonMemorySize) {
    EndDevice();
    vpu_standin::StandIn &driver = Start({node});
    cala_ = std::make_unique<vpu_standin::Cala955Core>(driver, 0, common_size);
    return driver;
  }

  // Deletes the device with its codecs and outputs, then ends the driver,
  // checking its live-object report.
  void EndDevice() {
    for (_VPUResource *output : outputs_)
      if (device_) {
        _DESTROY_VPU_RESOURCE_ARGS args{output, 0};
        device_->DestroyVPUResource(args);
      }
    outputs_.clear();
    device_.reset();
    StopStandIn();
    cala_.reset();
  }

  vpu_standin::Cala955Core &cala() { return *cala_; }

  // A created decoder on node 0; null (test failed) otherwise.
  IDecoder *Created(const InitialParam_t &init) {
    IDecoder *decoder = NewDecoder(0);
    EXPECT_NE(decoder, nullptr);
    if (decoder && decoder->CreateDecoder(init) != kCodecStatusSuccess) {
      ADD_FAILURE() << "CreateDecoder failed";
      DeleteDecoder(decoder);
      return nullptr;
    }
    return decoder;
  }

  std::unique_ptr<vpu_standin::Cala955Core> cala_;
};

} // namespace decoder_test
