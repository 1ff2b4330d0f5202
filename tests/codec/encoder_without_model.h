// The check shared by the tests of the simulation-model encoder without a
// usable model library: on a hardware device, without drv/, or with a
// library lacking an entry point.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "chip_device.h"
#include "log_capture.h"

// Every operation of the encoder codec, then its deletion through device,
// logs "no ipcmodel_libh!" and returns 1 (deletion: is done).
inline void ExpectEveryOperationRefuses(ChipDevice &device, void *codec) {
  auto *encoder = static_cast<IEncoder *>(codec);
  EncodeInfoEx info{};
  uint32_t product[2] = {};
  const std::function<int32_t()> calls[] = {
      [&] { return encoder->CreateEncoder(kCodecPixFmtI420); },
      [&] { return encoder->Encode(info); },
      [&] { return encoder->GetEncodeParam(ENCODE_PARAM_PRODUCT_INFO, product); },
      [&] { return encoder->SetEncodeParam(ENCODE_PARAM_GOP, product); },
      [&] { return encoder->DestroyEncoder(); },
      [&] {
        _DESTROY_DEVICE_ARGS args{0, codec};
        return device.DestroyCodecDevice(args) == 0 ? 1 : -1;
      },
  };
  for (const auto &call : calls) {
    int32_t result = 0;
    const std::string log = CaptureLog([&] { result = call(); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(log.find("no ipcmodel_libh!"), std::string::npos) << log;
  }
  EXPECT_EQ(product[0], 0u);
}
