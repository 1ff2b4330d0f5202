// TIDE6 encoders as the factory builds them: default register images of
// every core and codec, and the GetEncodeParam/SetEncodeParam dispatch.
#include <map>

#include "encoder_fixture.h"

namespace encoder_test {
namespace {

// Checks the register words an encoder holds straight after construction, and how it answers
// before any successful creation. The two image tests list only the nonzero words but compare the
// whole block, so a word set by mistake fails just like a missing one. The other tests go through
// the parameter and lifecycle calls and check return codes, log text and, for refused parameters,
// that both images stay as they were.
class EncoderDefaultsTest : public EncoderTest {
protected:
  void SetUp() override {
    EncoderTest::SetUp();
    StartCores();
  }
};

TEST_F(EncoderDefaultsTest, SequenceImagePerCodec) {
  // Words that are not 0 after construction; every other word is 0.
  const std::map<unsigned, uint32_t> common = {
      {3, 0xF},    {6, 0x10009},   {13, 0x10000},   {14, 0xCC0},   {17, 0x108FC186}, {18, 0xA002},
      {20, 0x3E8}, {21, 0xCC0CC0}, {28, 0x5000410}, {32, 0xAA2AC}, {35, 1}};
  // The words of each codec; TIDE677 sets two more for AV1.
  const std::map<CodecType, std::map<unsigned, uint32_t>> per_codec = {
      {kCodecTypeAvc,
       {{4, 0xA0000},
        {5, 0x60000004},
        {7, 0x1000001E},
        {8, 0x1000001E},
        {11, 8},
        {12, 8},
        {25, 1}}},
      {kCodecTypeHevc,
       {{4, 0xB8A0000}, {5, 4}, {7, 0x2F1}, {8, 0x2F1}, {11, 0x200008}, {12, 8}, {25, 1}}},
      {kCodecTypeAv1, {{4, 0x38A0000}, {7, 0x2F0}, {8, 0x2F0}, {11, 0x200008}}},
  };
  // Word 25 is 1 for AVC and HEVC on both cores, but for AV1 only on TIDE677. On TIDE627 the AV1
  // image must therefore hold 0 there.
  const std::map<unsigned, uint32_t> tide677_av1 = {{25, 1}, {44, 0x11}};
  for (const Core *core : kCores)
    for (CodecType codec : kCodecs) {
      SCOPED_TRACE(std::string(core->name) + " " + CodecName(codec));
      IEncoder *encoder = NewEncoder(*core, codec);
      ASSERT_NE(encoder, nullptr);
      // A fresh copy for each pair of core and codec, so that the words of one codec do not leak
      // into the expectations of the next.
      std::map<unsigned, uint32_t> expected = common;
      // Bits 18-14 of word 4 hold the sample depth: for AVC 0xA0000 >> 14 & 31 is 8, and the HEVC
      // and AV1 values give 8 as well.
      for (const auto &word : per_codec.at(codec))
        expected[word.first] = word.second;
      if (core == &kTide677 && codec == kCodecTypeAv1)
        for (const auto &word : tide677_av1)
          expected[word.first] = word.second;
      const uint32_t *set = SetRegs(encoder);
      for (unsigned k = 0; k < core->set_words; ++k) {
        const auto it = expected.find(k);
        // A word without an entry must be 0. EXPECT instead of ASSERT lets one run report every
        // word that differs.
        EXPECT_EQ(set[k], it == expected.end() ? 0u : it->second) << "word " << k;
      }
    }
}

TEST_F(EncoderDefaultsTest, PictureImagePerCore) {
  // The conversion words and the control word sit at different places on the two cores, so a row
  // gives only values and the indexes come from Core.
  struct Row {
    const Core *core;
    std::vector<uint32_t> csc;
    std::map<unsigned, uint32_t> source_words; // TIDE627's word 2 and 3 defaults
  };
  const Row rows[] = {
      {&kTide627, {0x00DA02DC, 0x004A0075, 0x018B01D1, 0x002F0080}, {{2, 0x40}, {3, 3}}},
      {&kTide677, {0x09420032, 0x3B6C00E0, 0x0F4403DC, 0x01800080}, {}},
  };
  // These values belong in the control word from bit 28 up: HEVC gives 3 << 28 = 0x30000000, AV1
  // 0x20000000, and AVC leaves the word 0.
  const std::map<CodecType, uint32_t> intra_nxn = {
      {kCodecTypeAvc, 0}, {kCodecTypeHevc, 3}, {kCodecTypeAv1, 2}};
  for (const Row &row : rows)
    for (CodecType codec : kCodecs) {
      SCOPED_TRACE(std::string(row.core->name) + " " + CodecName(codec));
      IEncoder *encoder = NewEncoder(*row.core, codec);
      ASSERT_NE(encoder, nullptr);
      const uint32_t *pic = PicRegs(encoder);
      std::map<unsigned, uint32_t> expected = row.source_words;
      for (unsigned k = 0; k < 4; ++k)
        expected[row.core->csc + k] = row.csc[k];
      expected[row.core->control] = intra_nxn.at(codec) << 28;
      for (unsigned k = 0; k < row.core->pic_words; ++k) {
        const auto it = expected.find(k);
        EXPECT_EQ(pic[k], it == expected.end() ? 0u : it->second) << "word " << k;
      }
    }
}

TEST_F(EncoderDefaultsTest, FreshHevcGopReadBack) {
  for (const Core *core : kCores) {
    IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    // Nothing has been set before this read, so the answer reflects the constructed state alone.
    const GopParamEx gop = Read<GopParamEx>(encoder, ENCODE_PARAM_GOP);
    EXPECT_EQ(gop.decodingRefreshType, 1u);
    EXPECT_EQ(gop.intra_period, 0);
    EXPECT_EQ(gop.gop_preset, 9);
    EXPECT_EQ(gop.customGopSize, 0u);
  }
}

TEST_F(EncoderDefaultsTest, GetAnswersWithoutFamilies) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = NewEncoder(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    uint8_t info[8];
    // The filler proves that all eight bytes are written: a zero byte the encoder skipped would
    // still read 0xEE.
    std::memset(info, 0xEE, sizeof(info));
    EXPECT_EQ(encoder->GetEncodeParam(ENCODE_PARAM_PRODUCT_INFO, info), 0);
    // The product code comes low byte first. For 0x6270 the record is 70 62 00 00 07 00 00 00 in
    // hex; the fixed first byte holds because both codes end in 0x70.
    const uint8_t expected[8] = {0x70, static_cast<uint8_t>(core->product_code >> 8), 0, 0, 7, 0, 0,
                                 0};
    EXPECT_EQ(std::memcmp(info, expected, sizeof(info)), 0);

    // The three pointers are distinct and stay the same for the encoder's life.
    uint32_t *set = SetRegs(encoder);
    uint32_t *pic = PicRegs(encoder);
    uint32_t *result = Regs(encoder, ENCODE_PARAM_SEQ_INIT_RESULT);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, pic);
    EXPECT_NE(result, nullptr);
    EXPECT_EQ(result[0], 0u);
    EXPECT_EQ(SetRegs(encoder), set);

    // Reading the reserved index succeeds without writing to the record, whereas setting the same
    // index is refused in the next test.
    uint64_t untouched = 0x1122334455667788;
    EXPECT_EQ(encoder->GetEncodeParam(ENCODE_PARAM_RESERVED, &untouched), 0);
    EXPECT_EQ(untouched, 0x1122334455667788u);
  }
}

TEST_F(EncoderDefaultsTest, RefusedIndexesAndNullRecords) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    // Taken before the refused calls and compared once after all of them, so a partial write by
    // one of them shows up at the end.
    const Images before = Snapshot(encoder, *core);
    uint64_t record[64] = {};
    struct Row {
      bool set;
      EncodeParamIndexType index;
      bool null_record;
      const char *message;
    };
    // The register block can be read but not set through this call. The null rows use indexes that
    // are otherwise accepted for their direction, so it is the missing record that gets them
    // refused. Index 0xFFFFFFFF appears as -1 because the message prints it signed.
    const Row rows[] = {
        {true, ENCODE_PARAM_SET_PARAM_REGS, false, "unsupport encoding param index :16"},
        {true, ENCODE_PARAM_RESERVED, false, "unsupport encoding param index :20"},
        {true, 21, false, "unsupport encoding param index :21"},
        {false, 21, false, "unsupport encoding param index :21"},
        {false, 0xFFFFFFFF, false, "unsupport encoding param index :-1"},
        {true, ENCODE_PARAM_GOP, true, "param is nullptr"},
        {false, ENCODE_PARAM_BASIC, true, "param is nullptr"},
        {false, ENCODE_PARAM_SET_PARAM_REGS, true, "param is nullptr"},
    };
    for (const Row &row : rows) {
      SCOPED_TRACE(testing::Message() << row.set << " " << row.index);
      void *param = row.null_record ? nullptr : record;
      int32_t result = 0;
      const std::string log = CaptureLog([&] {
        result = row.set ? encoder->SetEncodeParam(row.index, param)
                         : encoder->GetEncodeParam(row.index, param);
      });
      EXPECT_EQ(result, kCodecStatusInvalidParam);
      EXPECT_NE(log.find(row.message), std::string::npos) << log;
      // The record starts zeroed, so this shows that a refused read leaves its first word alone.
      EXPECT_EQ(record[0], 0u);
    }
    EXPECT_TRUE(Snapshot(encoder, *core) == before);
  }
}

TEST_F(EncoderDefaultsTest, LifecycleBeforeCreation) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = NewEncoder(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    EncodeInfoEx info{};
    // Both calls need an instance and return 13 without one; the -1 in the second message is the
    // id held before creation.
    std::string log = CaptureLog([&] { EXPECT_EQ(encoder->Encode(info), 13); });
    EXPECT_NE(log.find("instance is not created or m_src_buffer_info.src_format:1 != src_format"),
              std::string::npos)
        << log;
    log = CaptureLog([&] { EXPECT_EQ(encoder->DestroyEncoder(), 13); });
    EXPECT_NE(log.find("DO not destory instance due to instace id -1"), std::string::npos) << log;
    // No core answers on this node: CREATE_INSTANCE reads back no success.
    CaptureLog([&] { EXPECT_EQ(encoder->CreateEncoder(kCodecPixFmtNV12), 2); });
    // Nothing was left on the node.
    EXPECT_TRUE(driver().Report().buffers.empty()) << driver().Report().ToString();
  }
}

} // namespace
} // namespace encoder_test
