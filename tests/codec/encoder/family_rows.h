// Table runner of the parameter-family tests: each row edits a valid base
// record, stores it on a fresh encoder of every core and codec it names,
// and checks the result, the messages, the register bits and the read-back.
// A refused record must leave both register images as they were.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "encoder_fixture.h"

namespace encoder_test {

template <typename Record> struct FamilyRow {
  const char *name;
  std::vector<const Core *> cores; // empty: both
  std::vector<CodecType> codecs;   // empty: all three
  std::function<void(Record &)> edit;
  int32_t result;
  std::vector<std::string> messages = {};
  // Accepted rows: the register words, then the read-back of the stored
  // record.
  std::function<void(const Core &, const uint32_t *set, const uint32_t *pic)> words = {};
  std::function<void(const Record &stored, const Record &read)> read_back = {};
};

class FamilyTest : public EncoderTest {
protected:
  void SetUp() override {
    EncoderTest::SetUp();
    StartCores();
  }

  // round_trip: storing a read-back record that passes the check leaves
  // the registers as they are (not so for families whose read-back leaves
  // out stored data).
  template <typename Record>
  void RunRows(EncodeParamIndexType index, const std::function<Record(CodecType)> &base,
               const std::vector<FamilyRow<Record>> &rows, bool round_trip = true) {
    for (const FamilyRow<Record> &row : rows) {
      const std::vector<const Core *> cores =
          row.cores.empty() ? std::vector<const Core *>(std::begin(kCores), std::end(kCores))
                            : row.cores;
      const std::vector<CodecType> codecs =
          row.codecs.empty() ? std::vector<CodecType>(std::begin(kCodecs), std::end(kCodecs))
                             : row.codecs;
      for (const Core *core : cores)
        for (CodecType codec : codecs)
          RunRow(index, base, row, *core, codec, round_trip);
    }
  }

private:
  template <typename Record>
  void RunRow(EncodeParamIndexType index, const std::function<Record(CodecType)> &base,
              const FamilyRow<Record> &row, const Core &core, CodecType codec, bool round_trip) {
    SCOPED_TRACE(std::string(row.name) + " on " + core.name + " " + CodecName(codec));
    IEncoder *encoder = NewEncoder(core, codec);
    ASSERT_NE(encoder, nullptr);
    Record record = base(codec);
    if (row.edit)
      row.edit(record);
    const Record given = record;
    const Images before = Snapshot(encoder, core);
    std::string log;
    EXPECT_EQ(Store(encoder, index, record, &log), row.result) << log;
    EXPECT_EQ(std::memcmp(&given, &record, sizeof(record)), 0) << "the record was changed";
    ExpectMessages(log, row.messages);
    if (row.result != 0) {
      EXPECT_TRUE(Snapshot(encoder, core) == before) << "a refused record changed registers";
    } else {
      if (row.messages.empty()) {
        EXPECT_EQ(log, "");
      }
      if (row.words)
        row.words(core, SetRegs(encoder), PicRegs(encoder));
      if (row.read_back)
        row.read_back(record, Read<Record>(encoder, index));
      if (round_trip) {
        Record read = Read<Record>(encoder, index);
        const Images stored = Snapshot(encoder, core);
        if (Store(encoder, index, read) == 0) {
          EXPECT_TRUE(Snapshot(encoder, core) == stored)
              << "storing the read-back changed registers";
        }
      }
    }
    DeleteEncoder(encoder);
  }
};

} // namespace encoder_test
