// End to end with real coded bits: the stand-in core encodes with libx264 or
// libx265; the outputs of every call and the flushed chain, headers
// stripped and joined, must decode with ffmpeg to as many pictures as went
// in, and equal ffmpeg's own encode with the same settings.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encode_fixture.h"

namespace encoder_test {
namespace {

// Drives an encoder with generated pictures and judges the result by running ffmpeg as a separate
// program. For each codec and pixel format the raw pictures go through a file into memory, are
// encoded one at a time, and Join collects the payloads into one elementary stream. That stream is
// written out, decoded for its picture count and compared byte for byte with a reference encode.
// The steps exchange data through fixed file names in a temporary folder, so every row overwrites
// the files of the row before it.
constexpr int kFrames = 12;
// 115200 bytes, the same for I420 and NV12, which differ only in how the chroma samples are
// arranged.
constexpr uint32_t kFrameSize = 320 * 240 * 3 / 2;

// A file that cannot be opened gives an empty vector, which the size checks then report.
std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next ffmpeg run can read it.
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// True only when the command exits with 0. For a pipeline that is the status of its last command.
bool Shell(const std::string &command) { return std::system(command.c_str()) == 0; }

class LibavEncodeTest : public EncodeTest {
protected:
  void SetUp() override {
    EncodeTest::SetUp();
    ASSERT_NE(mkdtemp(folder_), nullptr);
  }
  // Also runs after a failed assertion, when some of the files may not exist, so the results of
  // remove are ignored. rmdir accepts only an empty folder, so a file missing from the list fails
  // the test.
  void TearDown() override {
    EncodeTest::TearDown();
    for (const char *name : {"in.yuv", "out.bin", "ref.bin", "dec.yuv"})
      std::remove(Path(name).c_str());
    EXPECT_EQ(rmdir(folder_), 0);
  }
  std::string Path(const char *name) const { return std::string(folder_) + "/" + name; }

  // Appends the segments of an output, headers stripped, to stream.
  void Join(const CallerBuffer &output, std::vector<uint8_t> *stream) {
    uint64_t offset = 0;
    for (;;) {
      const Segment segment = SegmentAt(output, offset);
      if (segment.coded_size == 0)
        return;
      stream->insert(stream->end(), segment.bytes.begin(), segment.bytes.end());
      offset += kHeaderSize + segment.coded_size;
    }
  }

  // mkdtemp replaces the six X characters in place, so this must be a writable array, and Path
  // gives usable names only after SetUp.
  char folder_[32] = "/tmp/tide6_libav_XXXXXX";
};

TEST_F(LibavEncodeTest, FlushedStreamDecodesToEveryPicture) {
  // Shell sees the status of grep, so a missing ffmpeg and an ffmpeg without libx265 both lead to
  // the skip.
  if (!Shell("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx265"))
    GTEST_SKIP() << "ffmpeg with libx264 and libx265 is not installed";
  struct Row {
    CodecType codec;
    const char *pix_fmt;
    CodecPixFmt format;
  };
  const Row rows[] = {{kCodecTypeAvc, "yuv420p", kI420},
                      {kCodecTypeAvc, "nv12", kCodecPixFmtNV12},
                      {kCodecTypeHevc, "yuv420p", kI420},
                      {kCodecTypeHevc, "nv12", kCodecPixFmtNV12}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(CodecName(row.codec)) + " " + row.pix_fmt);
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                      "testsrc2=size=320x240 -frames:v " +
                      std::to_string(kFrames) + " -pix_fmt " + row.pix_fmt + " -f rawvideo " +
                      Path("in.yuv")));
    const std::vector<uint8_t> raw = ReadFile(Path("in.yuv"));
    // 12 pictures of 115200 bytes make 1382400. A short file would make the slices below run past
    // its end.
    ASSERT_EQ(raw.size(), size_t(kFrameSize) * kFrames);

    core_model(kTide627).knobs().encode_with_libavcodec = true;
    // A GOP of 2 flushes the last picture and one empty picture.
    IEncoder *encoder = Created(kTide627, row.codec, row.format, 320, 240, 2);
    ASSERT_NE(encoder, nullptr);
    std::vector<uint8_t> stream;
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<uint8_t> frame(raw.begin() + i * kFrameSize,
                                       raw.begin() + (i + 1) * kFrameSize);
      const std::vector<uint32_t> pitches = row.format == kI420
                                                ? std::vector<uint32_t>{320, 160, 160}
                                                : std::vector<uint32_t>{320, 320};
      // The luma plane takes 320 x 240 = 76800 bytes. In I420 the first chroma plane adds 160 x
      // 120 = 19200, so the second starts at 96000. NV12 has a single interleaved chroma plane.
      const std::vector<uint32_t> offsets = row.format == kI420
                                                ? std::vector<uint32_t>{0, 76800, 96000}
                                                : std::vector<uint32_t>{0, 76800};
      CallerBuffer &input = Picture(kFrameSize, frame, row.format, 240, pitches, offsets);
      CallerBuffer &output = Output();
      // The end flag is set only for the last picture, and that call's output also carries what
      // the flush produced. Joining after every call keeps the stream in coding order.
      ASSERT_EQ(Encode(encoder, &input.resource, &output.resource, i, i + 1 == kFrames, nullptr,
                       row.format),
                0);
      Join(output, &stream);
    }
    DeleteEncoder(encoder);
    WriteFile(Path("out.bin"), stream);

    const bool hevc = row.codec == kCodecTypeHevc;
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f " +
                      std::string(hevc ? "hevc" : "h264") + " -i " + Path("out.bin") +
                      " -f rawvideo -pix_fmt " + row.pix_fmt + " " + Path("dec.yuv")));
    // Coding loses detail, so only the size is compared. Equal sizes mean that all 12 pictures
    // came out.
    EXPECT_EQ(ReadFile(Path("dec.yuv")).size(), raw.size());

    // The same encoder, preset, tune and QP through ffmpeg give the same
    // bytes: every picture reached the encoder once, in order, unaltered.
    const std::string qp = std::to_string(vpu_standin::kTide6LibavQp);
    // The QP is passed in a different way for each library. The single-thread settings and the
    // lack of B pictures keep the reference encode repeatable.
    const std::string encoder_options =
        hevc ? "libx265 -x265-params qp=" + qp +
                   ":bframes=0:pools=none:frame-threads=1:log-level=error -f hevc"
             : "libx264 -qp " + qp + " -f h264";
    // NV12 input is converted to yuv420p, which only rearranges the chroma samples, so the
    // reference is coded from the same picture content.
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt " +
                      std::string(row.pix_fmt) + " -s 320x240 -r 25 -i " + Path("in.yuv") +
                      " -pix_fmt yuv420p -preset " + vpu_standin::kTide6LibavPreset + " -tune " +
                      vpu_standin::kTide6LibavTune + " -bf 0 -threads 1 -c:v " + encoder_options +
                      " " + Path("ref.bin")));
    EXPECT_TRUE(ReadFile(Path("ref.bin")) == stream) << "differs from ffmpeg's own encode";
  }
}

} // namespace
} // namespace encoder_test
