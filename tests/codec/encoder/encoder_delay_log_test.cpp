// The encoding time log: switched per frame by "CODEC_SAVE_ENC_DEALY_LOG",
// one line per frame written when its timing slot comes round again.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "encode_fixture.h"

namespace encoder_test {
namespace {

// Follows the log file while the environment variable changes between frames. The log has a
// relative name, so the fixture works inside a temporary folder and returns to the old one at the
// end. Timings wait in a ring of slots, and a frame's line is written only when its slot is used
// again, so with four slots line n appears during frame n + 4.
constexpr const char *kSwitch = "CODEC_SAVE_ENC_DEALY_LOG";

class DelayLogTest : public EncodeTest {
protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof(home_)), nullptr);
    ASSERT_NE(mkdtemp(folder_), nullptr);
    ASSERT_EQ(chdir(folder_), 0);
    EncodeTest::SetUp();
  }
  // The variable belongs to the whole process and would carry over into later tests. The files are
  // removed by relative name, so that comes before leaving the folder; rmdir then fails if any
  // other file was written.
  void TearDown() override {
    unsetenv(kSwitch);
    EncodeTest::TearDown();
    for (const char *name : {"delay00.csv", "delay03.csv"})
      std::remove(name);
    EXPECT_EQ(chdir(home_), 0);
    EXPECT_EQ(rmdir(folder_), 0) << "unexpected files in the log folder";
  }

  // The marker tells a file that was never created from one that is open but still empty.
  static std::string Log(const std::string &name) {
    std::ifstream in(name);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
              : "<missing>";
  }
  static void Switch(const char *value) {
    if (value)
      setenv(kSwitch, value, 1);
    else
      unsetenv(kSwitch);
  }
  // Sends frames pictures without a source.
  void Frames(IEncoder *encoder, int frames) {
    for (int frame = 0; frame < frames; ++frame)
      ASSERT_EQ(Encode(encoder, nullptr, &Output(4096).resource), 0);
  }
  static bool FileIsOpen(const std::string &name) {
    char real[PATH_MAX];
    // Descriptors are compared by resolved path, so the name must be made absolute and free of
    // symbolic links first. A file that does not exist counts as not open.
    if (!realpath(name.c_str(), real))
      return false;
    for (const auto &fd : vpu_standin::OpenDescriptors())
      if (fd.second == real)
        return true;
    return false;
  }

  char home_[PATH_MAX] = {};
  char folder_[32] = "/tmp/tide6_delay_XXXXXX";
};

TEST_F(DelayLogTest, WritesEachFrameOnePoolLengthLater) {
  // Minimum 2 source buffers, one spare and a GOP of 1: four timing slots.
  IEncoder *encoder = Created(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  Switch("1");
  Frames(encoder, 4);
  EXPECT_EQ(Log("delay00.csv"), "");
  Frames(encoder, 1);
  EXPECT_EQ(Log("delay00.csv"), "1,123,654\n");
  core_model(kTide627).knobs().timing_first = 7999;
  Frames(encoder, 2);
  EXPECT_EQ(Log("delay00.csv"), "1,123,654\n2,123,654\n3,123,654\n");
  Frames(encoder, 4);
  EXPECT_EQ(Log("delay00.csv"), "1,123,654\n2,123,654\n3,123,654\n4,123,654\n5,123,654\n"
                                "6,7,654\n7,7,654\n");
}

TEST_F(DelayLogTest, SwitchIsReadForEveryFrame) {
  IEncoder *encoder = Created(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  Frames(encoder, 1);
  EXPECT_EQ(Log("delay00.csv"), "<missing>");
  Switch("2");
  Frames(encoder, 1);
  EXPECT_EQ(Log("delay00.csv"), "<missing>");
  Switch("1");
  Frames(encoder, 1);
  EXPECT_TRUE(FileIsOpen("delay00.csv"));
  // The value 2 did not open a file above, but it keeps an open one going. Six frames exceed one
  // round of the four slots, so the line of the frame sent under 1 is out by then.
  Switch("2");
  Frames(encoder, 6);
  EXPECT_TRUE(FileIsOpen("delay00.csv"));
  EXPECT_NE(Log("delay00.csv"), "");
  Switch(nullptr);
  Frames(encoder, 1);
  EXPECT_FALSE(FileIsOpen("delay00.csv"));
  // A new file, counting from 1 again.
  Switch("1");
  // Five frames complete one line only, and the earlier content is gone.
  Frames(encoder, 5);
  EXPECT_EQ(Log("delay00.csv"), "1,123,654\n");
}

TEST_F(DelayLogTest, NamesTheFileByLogIdAndInstanceAndClosesIt) {
  core_model(kTide627).knobs().forced_instance_id = 3;
  IEncoder *encoder = Created(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  Switch("1");
  Frames(encoder, 1);
  // One frame is enough to open the file, though no line is due yet.
  EXPECT_TRUE(FileIsOpen("delay03.csv"));
  CaptureLog([&] { encoder->DestroyEncoder(); });
  DeleteEncoder(encoder);
  EXPECT_FALSE(FileIsOpen("delay03.csv"));
}

} // namespace
} // namespace encoder_test
