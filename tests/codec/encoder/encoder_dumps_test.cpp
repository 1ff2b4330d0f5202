// The register-block dumps of creation, byte by byte: the CREATE_INSTANCE
// block with the firmware's answer, and the SET_PARAM block as kept after
// it was sent.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tide6_core_fixture.h"

namespace encoder_test {
namespace {

constexpr CodecPixFmt kI420 = static_cast<CodecPixFmt>(1);
constexpr CodecPixFmt kI420Wide = static_cast<CodecPixFmt>(5);

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The words of a dump, in host byte order as the block was held.
std::vector<uint32_t> Words(const std::vector<uint8_t> &bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

class DumpsTest : public CoreModelTest {
protected:
  void SetUp() override {
    CoreModelTest::SetUp();
    ASSERT_NE(mkdtemp(folder_), nullptr);
  }
  void TearDown() override {
    CoreModelTest::TearDown();
    for (const std::string &name : written_)
      std::remove((std::string(folder_) + "/" + name).c_str());
    EXPECT_EQ(rmdir(folder_), 0) << "unexpected files in the dump folder";
  }

  // An encoder made while the dump folder is dump_folder.
  IEncoder *DumpingEncoder(const Core &core, CodecType codec, const std::string &dump_folder) {
    setenv("MIVO_CV_DEBUG_DUMP_FOLDER", dump_folder.c_str(), 1);
    IEncoder *encoder = NewEncoder(core, codec);
    unsetenv("MIVO_CV_DEBUG_DUMP_FOLDER");
    return encoder;
  }
  // The dump file name in the folder; removed when the test ends.
  std::vector<uint8_t> Dump(const std::string &name) {
    written_.push_back(name);
    return ReadFile(std::string(folder_) + "/" + name);
  }
  static uint32_t Address(IEncoder *encoder, MemAttribute attribute) {
    uint64_t address = 0;
    AsCore(encoder, [&](auto &enc) {
      address = Peer::Pooled(enc, attribute, 0)->GetBufferResourceDevAddr();
    });
    return static_cast<uint32_t>(address);
  }

  char folder_[32] = "/tmp/tide6-creation-dumpsXXXXXX";
  std::vector<std::string> written_;
};

TEST_F(DumpsTest, CreateInstanceBlockWithTheAnswer) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    const bool tide627 = core->product_code == 0x6270;
    IEncoder *encoder = DumpingEncoder(*core, kCodecTypeHevc, folder_);
    ASSERT_NE(encoder, nullptr);
    SetRegs(encoder)[2] = 480u << 16 | 640u;
    core_model(*core).knobs().forced_instance_id = 5;
    ASSERT_EQ(CaptureLog([&] { EXPECT_EQ(encoder->CreateEncoder(kI420), 0); }), "");
    const std::vector<uint8_t> bytes = Dump("cinst_5.bin");
    ASSERT_EQ(bytes.size(), 68u);
    const uint32_t work = Address(encoder, 15), temp = Address(encoder, 25);
    const uint32_t ar_table = Address(encoder, 26);
    // Words 14-16 are the firmware's status, reason and instance id.
    const std::vector<uint32_t> expected =
        tide627 ? std::vector<uint32_t>{work,     0x21000, 15, 0, 0, 17, 0, temp, 0x200000,
                                        ar_table, 0,       0,  0, 0, 1,  0, 5}
                : std::vector<uint32_t>{work, 0x40000,  15,       0,          0x411,      0,
                                        temp, 0xF00000, ar_table, 0x60000000, 0x00100000, 0,
                                        0,    0,        1,        0,          5};
    EXPECT_EQ(Words(bytes), expected);
    DeleteEncoder(encoder);
    ExpectNothingLeft(*core);
    written_.push_back("setparam_5_0.bin");
  }
}

TEST_F(DumpsTest, SetParamBlockAsKeptAfterTheSend) {
  struct Case {
    const Core *core;
    CodecPixFmt format;
    bool pre_crop;
    size_t bytes;
  };
  // A 16-bit source codes 10-bit samples (word 4 bits 18-14); TIDE677's
  // pre-processing crop exchanges words 2 and 107 only for the send.
  const Case cases[] = {{&kTide627, kI420, false, 444},
                        {&kTide627, kI420Wide, false, 444},
                        {&kTide677, kI420, false, 452},
                        {&kTide677, kI420Wide, true, 452}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.core->name) + " format " + std::to_string(c.format));
    IEncoder *encoder = DumpingEncoder(*c.core, kCodecTypeHevc, folder_);
    ASSERT_NE(encoder, nullptr);
    uint32_t *set = SetRegs(encoder);
    set[2] = 1080u << 16 | 1920u;
    if (c.pre_crop) {
      set[105] |= 1;
      set[107] = 720u << 16 | 1280u;
    }
    const std::string text = CaptureLog([&] { EXPECT_EQ(encoder->CreateEncoder(c.format), 0); });
    const std::vector<uint32_t> words = Words(Dump("setparam_0_0.bin"));
    Dump("cinst_0.bin");
    ASSERT_EQ(words.size() * 4, c.bytes) << text;
    // The dump holds the block as the encoder keeps it.
    const uint32_t *kept = SetRegs(encoder);
    EXPECT_EQ(words, std::vector<uint32_t>(kept, kept + c.bytes / 4));
    EXPECT_EQ(words[2], 1080u << 16 | 1920u);
    EXPECT_EQ(words[4] >> 14 & 31, c.format == kI420Wide ? 10u : 8u);
    if (c.pre_crop) {
      EXPECT_EQ(words[107], 720u << 16 | 1280u);
    }
    DeleteEncoder(encoder);
    ExpectNothingLeft(*c.core);
  }
}

TEST_F(DumpsTest, NothingForARefusedCreateOrAPathThatDoesNotFit) {
  // A directory deep enough that "cinst_0.bin" no longer fits the 255
  // bytes of a dump path: a cut path would name another file.
  const std::string outer = std::string(folder_) + "/" + std::string(200, 'd');
  const std::string deep = outer + "/" + std::string(60, 'e');
  ASSERT_EQ(mkdir(outer.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *refused = DumpingEncoder(*core, kCodecTypeHevc, folder_);
    IEncoder *deep_encoder = DumpingEncoder(*core, kCodecTypeHevc, deep);
    ASSERT_NE(refused, nullptr);
    ASSERT_NE(deep_encoder, nullptr);
    core_model(*core).knobs().refuse_create = true;
    CaptureLog([&] { EXPECT_EQ(refused->CreateEncoder(kI420), 2); });
    core_model(*core).knobs().refuse_create = false;
    SetRegs(deep_encoder)[2] = 480u << 16 | 640u;
    const std::string log = CaptureLog([&] { EXPECT_EQ(deep_encoder->CreateEncoder(kI420), 0); });
    EXPECT_EQ(log, "");
    DeleteEncoder(refused);
    DeleteEncoder(deep_encoder);
    ExpectNothingLeft(*core);
  }
  // Both directories are still empty, so they can go.
  EXPECT_EQ(rmdir(deep.c_str()), 0);
  EXPECT_EQ(rmdir(outer.c_str()), 0);
}

} // namespace
} // namespace encoder_test
