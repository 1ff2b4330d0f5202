// The source feed, byte for byte: real frames (ffmpeg's testsrc2) placed in
// caller dma-bufs so that each feed path is taken, encoded by the stand-in
// core, whose raw payload must hold the frame's planes unaltered.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "encode_fixture.h"

namespace encoder_test {
namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr int kFrames = 4;

// One plane of a tightly packed raw frame.
struct PlaneShape {
  uint32_t row_bytes;
  uint32_t rows;
};

struct FormatRow {
  const char *ffmpeg_name;
  CodecPixFmt format;
  std::vector<PlaneShape> planes;
  bool on_tide677;
  bool byte_reversed; // the core takes its 32-bit words byte-reversed
  // TIDE627 programs 4:2:2 chroma strides that no caller's planes have: its
  // pooled pitches are never the caller's, so every path copies rows.
  bool rows_only_on_tide627 = false;
  // Made from ffmpeg's planar frame by interleaving its two chroma planes.
  bool interleaved_from_planar = false;
};

const std::vector<FormatRow> &Formats() {
  static const std::vector<FormatRow> rows = {
      {"yuv420p", 1, {{320, 240}, {160, 120}, {160, 120}}, true, false},
      {"nv12", 2, {{320, 240}, {320, 120}}, true, false},
      {"nv21", 3, {{320, 240}, {320, 120}}, true, false},
      {"p010le", 9, {{640, 240}, {640, 120}}, true, false},
      {"yuv422p", 21, {{320, 240}, {160, 240}, {160, 240}}, true, false, true},
      // nv16, which ffmpeg's scaler does not write, from yuv422p.
      {"yuv422p", 22, {{320, 240}, {320, 240}}, true, false, true, true},
      {"yuyv422", 25, {{640, 240}}, true, false},
      {"uyvy422", 26, {{640, 240}}, true, false},
      {"rgba", 61, {{1280, 240}}, false, false},
      {"bgra", 62, {{1280, 240}}, false, false},
      {"x2rgb10le", 73, {{1280, 240}}, false, false},
      {"x2rgb10le", 85, {{1280, 240}}, false, true},
      {"rgb24", 97, {{960, 240}}, false, false},
      {"rgb565le", 103, {{640, 240}}, false, false},
  };
  return rows;
}

uint32_t FrameBytes(const FormatRow &row) {
  uint32_t bytes = 0;
  for (const PlaneShape &plane : row.planes)
    bytes += plane.row_bytes * plane.rows;
  return bytes;
}

// How a caller lays the frame out, and the path the feed must take.
enum class Path { kInPlace, kReordered, kPerPlane, kRows, kHost };

const char *PathName(Path path) {
  switch (path) {
  case Path::kInPlace:
    return "in place";
  case Path::kReordered:
    return "reordering preset";
  case Path::kPerPlane:
    return "per plane";
  case Path::kRows:
    return "row by row";
  default:
    return "host mapping";
  }
}

class FeedTest : public EncodeTest {
protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/tide6_feed_XXXXXX";
    if (!mkdtemp(folder))
      return;
    for (const FormatRow &row : Formats()) {
      const std::string path = std::string(folder) + "/" + row.ffmpeg_name + ".raw";
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240 "
          "-frames:v 4 -pix_fmt " +
          std::string(row.ffmpeg_name) + " -f rawvideo " + path;
      if (Frames().count(row.ffmpeg_name) || std::system(command.c_str()) != 0)
        continue;
      std::ifstream in(path, std::ios::binary);
      Frames()[row.ffmpeg_name] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
      std::remove(path.c_str());
    }
    rmdir(folder);
  }
  static std::map<std::string, std::vector<uint8_t>> &Frames() {
    static std::map<std::string, std::vector<uint8_t>> frames;
    return frames;
  }
  // Frame n of a format, tightly packed.
  static std::vector<uint8_t> Frame(const FormatRow &row, int n) {
    const std::vector<uint8_t> &all = Frames()[row.ffmpeg_name];
    const uint32_t bytes = FrameBytes(row);
    if (all.size() < uint64_t(bytes) * kFrames)
      return {};
    std::vector<uint8_t> frame(all.begin() + uint64_t(bytes) * n,
                               all.begin() + uint64_t(bytes) * (n + 1));
    if (row.interleaved_from_planar) {
      // Cb and Cr planes of equal size become one plane of CbCr pairs.
      const size_t luma = size_t(row.planes[0].row_bytes) * row.planes[0].rows;
      const size_t chroma = (frame.size() - luma) / 2;
      std::vector<uint8_t> planar(frame.begin() + luma, frame.end());
      for (size_t i = 0; i < chroma; ++i) {
        frame[luma + 2 * i] = planar[i];
        frame[luma + 2 * i + 1] = planar[chroma + i];
      }
    }
    return frame;
  }

  // The caller's picture of frame for path: pitches, offsets and height
  // chosen so that the feed takes that path.
  CallerBuffer &Place(const FormatRow &row, const std::vector<uint8_t> &frame, Path path) {
    const bool foreign = path == Path::kRows;
    const bool gaps = path == Path::kPerPlane || path == Path::kHost;
    std::vector<uint32_t> pitches;
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const PlaneShape &plane : row.planes) {
      // Pooled chroma pitches equal the packed row, but planar chroma has
      // half the luma pitch.
      const uint32_t pitch = plane.row_bytes + (foreign ? 64 : 0);
      at += gaps && !offsets.empty() ? 4096 : 0;
      offsets.push_back(at);
      pitches.push_back(pitch);
      at += pitch * plane.rows;
    }
    const uint32_t size = at + (gaps ? 4096 : 0);
    std::vector<uint8_t> image(size, 0xEE);
    uint32_t from = 0;
    for (size_t p = 0; p < row.planes.size(); ++p)
      for (uint32_t r = 0; r < row.planes[p].rows; ++r) {
        std::copy(frame.begin() + from, frame.begin() + from + row.planes[p].row_bytes,
                  image.begin() + offsets[p] + uint64_t(r) * pitches[p]);
        from += row.planes[p].row_bytes;
      }
    // A height off the alignment keeps a well-placed picture from being
    // read in place.
    const uint32_t height = gaps ? kHeight + 4 : kHeight;
    CallerBuffer &caller = Picture(size, image, row.format, height, pitches, offsets);
    caller.host_memory = image;
    if (path == Path::kHost) {
      // A caller record with a CPU mapping and no device address.
      caller.host_record.virt_addr = reinterpret_cast<uintptr_t>(caller.host_memory.data());
      caller.host_record.size = size;
      caller.host_record.dma_fd = caller.fd;
      caller.host_record.domain = 1;
      caller.resource.codec_buffer = &caller.host_record;
    }
    return caller;
  }
};

TEST_F(FeedTest, EveryPathDeliversThePlanesUnaltered) {
  if (Frames().empty())
    GTEST_SKIP() << "ffmpeg could not make the test frames";
  const Path paths[] = {Path::kInPlace, Path::kReordered, Path::kPerPlane, Path::kRows,
                        Path::kHost};
  for (const Core *core : kCores)
    for (const FormatRow &row : Formats()) {
      if (core->product_code == 0x6770 && !row.on_tide677)
        continue;
      for (Path path : paths) {
        if (core->product_code == 0x6270 && row.rows_only_on_tide627 && path != Path::kRows &&
            path != Path::kReordered)
          continue;
        SCOPED_TRACE(std::string(core->name) + " " + row.ffmpeg_name + " (" +
                     std::to_string(row.format) + ") " + PathName(path));
        const uint32_t preset = path == Path::kReordered ? 4 : 9;
        IEncoder *encoder = Created(*core, kCodecTypeAvc, row.format, kWidth, kHeight, 1, preset);
        ASSERT_NE(encoder, nullptr);
        const int n = static_cast<int>(path) % kFrames;
        const std::vector<uint8_t> frame = Frame(row, n);
        ASSERT_FALSE(frame.empty());
        CallerBuffer &input = Place(row, frame, path);
        CallerBuffer &output = Output(2 * FrameBytes(row));
        const size_t transfers = driver().RequestCount(kVdevNrDmaTransfer);
        std::string log;
        ASSERT_EQ(Encode(encoder, &input.resource, &output.resource, 1, false, &log, row.format), 0)
            << log;
        const size_t used = driver().RequestCount(kVdevNrDmaTransfer) - transfers;
        if (path == Path::kInPlace && !row.byte_reversed) {
          EXPECT_EQ(used, 0u);
        } else if (path == Path::kPerPlane || path == Path::kHost) {
          EXPECT_GE(used, row.planes.size());
        } else {
          EXPECT_GE(used, 1u);
        }
        const Segment segment = SegmentAt(output, 0);
        const RawPayload payload = Payload(segment.bytes);
        std::vector<uint8_t> expected = frame;
        if (row.byte_reversed)
          for (size_t at = 0; at + 4 <= expected.size(); at += 4) {
            std::swap(expected[at], expected[at + 3]);
            std::swap(expected[at + 1], expected[at + 2]);
          }
        EXPECT_EQ(payload.planes.size(), expected.size());
        EXPECT_TRUE(payload.planes == expected) << "payload differs from the frame";
        // The caller's picture is never changed.
        EXPECT_TRUE(Bytes(input, 0, input.resource.size) == input.host_memory);
        DeleteEncoder(encoder);
      }
    }
}

} // namespace
} // namespace encoder_test
