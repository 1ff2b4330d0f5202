// The encode tests' fixture: created encoders on the stand-in TIDE6 cores,
// caller pictures and outputs in the caller's own dma-bufs, and the raw
// payloads the stand-in core writes as its bitstream.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tide6_core_fixture.h"
#include "vpu_driver_abi.h"

namespace encoder_test {

constexpr CodecPixFmt kI420 = static_cast<CodecPixFmt>(1);
constexpr uint32_t kHeaderSize = 48;

// A caller's resource over a dma-buf of its own, as a media driver hands it
// over: no driver record, so the encoder imports it for the call.
struct CallerBuffer {
  _VPUResource resource{};
  int fd = -1;
  // A host-only record (no device address) when the caller brings one.
  vpudrv_buffer_t host_record{};
  std::vector<uint8_t> host_memory;
};

// One segment of an output: its header's coded size and segment address,
// and the bitstream behind it.
struct Segment {
  uint32_t coded_size = 0;
  uint64_t segment_address = 0;
  std::vector<uint8_t> bytes;
};

// What the stand-in core wrote for one picture.
struct RawPayload {
  vpu_standin::Tide6RawHeader header{};
  std::vector<uint8_t> planes;
};

class EncodeTest : public CoreModelTest {
protected:
  void TearDown() override {
    // The caller's descriptors go before the driver's report; the records
    // outlive the encoders, whose queued frames still refer to them.
    for (const auto &caller : callers_)
      if (caller->fd >= 0)
        device_test::CloseDmaBuf(caller->fd);
    CoreModelTest::TearDown();
    callers_.clear();
  }

  // A created encoder for a w x h picture of format, custom GOP size gop
  // and GOP preset preset (9: no reordering).
  IEncoder *Created(const Core &core, CodecType codec, CodecPixFmt format = kI420, uint32_t w = 320,
                    uint32_t h = 240, uint32_t gop = 1, uint32_t preset = 9) {
    IEncoder *encoder = NewEncoder(core, codec);
    if (!encoder)
      return nullptr;
    SetRegs(encoder)[2] = h << 16 | w;
    SetRegs(encoder)[6] = (SetRegs(encoder)[6] & ~0xFFu) | preset;
    SetRegs(encoder)[35] = (SetRegs(encoder)[35] & ~31u) | gop;
    int32_t result = -1;
    const std::string log = CaptureLog([&] { result = encoder->CreateEncoder(format); });
    EXPECT_EQ(result, 0) << log;
    return result == 0 ? encoder : nullptr;
  }

  // A caller buffer of size bytes holding data at offset 0.
  CallerBuffer &Caller(uint32_t size, const std::vector<uint8_t> &data = {}) {
    callers_.push_back(std::make_unique<CallerBuffer>());
    CallerBuffer &caller = *callers_.back();
    caller.fd = driver().MakeDmaBuf(size);
    EXPECT_GE(caller.fd, 0);
    if (!data.empty()) {
      EXPECT_TRUE(driver().WriteDmaBuf(caller.fd, 0, data.data(), data.size()));
    }
    caller.resource.dma_fd = caller.fd;
    caller.resource.size = size;
    return caller;
  }

  // A picture resource: its planes' pitches and offsets, its height.
  CallerBuffer &Picture(uint32_t size, const std::vector<uint8_t> &data, CodecPixFmt format,
                        uint32_t height, std::vector<uint32_t> pitches,
                        std::vector<uint32_t> offsets) {
    CallerBuffer &caller = Caller(size, data);
    caller.resource.format = format;
    caller.resource.height = height;
    for (size_t p = 0; p < 3; ++p) {
      caller.resource.pitch[p] = p < pitches.size() ? pitches[p] : 0;
      caller.resource.offset[p] = p < offsets.size() ? offsets[p] : 0;
    }
    return caller;
  }

  CallerBuffer &Output(uint32_t size = 512 * 1024) { return Caller(size); }

  static int32_t Encode(IEncoder *encoder, _VPUResource *input, _VPUResource *output,
                        int32_t poc = 0, bool end_of_stream = false, std::string *log = nullptr,
                        CodecPixFmt format = kI420) {
    EncodeInfoEx info{};
    info.input_resource = input;
    info.output_resource = output;
    info.src_format = format;
    info.frame_poc = poc;
    info.end_of_stream = end_of_stream;
    int32_t result = -1;
    const std::string text = CaptureLog([&] { result = encoder->Encode(info); });
    if (log)
      *log = text;
    return result;
  }

  std::vector<uint8_t> Bytes(const CallerBuffer &caller, uint64_t offset, size_t size) {
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(driver().ReadDmaBuf(caller.fd, offset, bytes.data(), size));
    return bytes;
  }

  // The segment at offset of an output.
  Segment SegmentAt(const CallerBuffer &output, uint64_t offset) {
    Segment segment;
    const std::vector<uint8_t> header = Bytes(output, offset, kHeaderSize);
    std::memcpy(&segment.coded_size, header.data(), 4);
    std::memcpy(&segment.segment_address, header.data() + 24, 8);
    if (segment.coded_size != 0)
      segment.bytes = Bytes(output, offset + kHeaderSize, segment.coded_size);
    return segment;
  }

  static RawPayload Payload(const std::vector<uint8_t> &bytes) {
    RawPayload payload;
    if (bytes.size() < sizeof(payload.header)) {
      ADD_FAILURE() << "payload of " << bytes.size() << " bytes";
      return payload;
    }
    std::memcpy(&payload.header, bytes.data(), sizeof(payload.header));
    payload.planes.assign(bytes.begin() + sizeof(payload.header), bytes.end());
    return payload;
  }

  std::vector<std::unique_ptr<CallerBuffer>> callers_;
};

} // namespace encoder_test
