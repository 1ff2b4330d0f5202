// Whole programs checked record by record for the cases the cores' users
// depend on most.
#include <cstring>

#include <gtest/gtest.h>

#include "command_cases.h"

using namespace mivo_test;

namespace {

using Records = std::vector<RegisterRecord>;
// Short names for the record factories, so that an expected list reads like the program it
// describes. Expected and generated records are both turned into text by FormatRecords before they
// are compared, which makes a mismatch print as register lines.
const auto Wr = RegisterRecord::Write;
const auto Rd = RegisterRecord::Read;
// The wait that closes a command: the register has to become 0. The last two arguments share the
// record's fourth word, as 1000 << 16 | 10.
RegisterRecord Busy(uint32_t reg) { return RegisterRecord::Wait(reg, 0, 10, 1000); }

TEST(WorkedExamplesTest, RecordsAreTaggedInMemoryOrder) {
  // Room for three records of four words. Each generator returns the number of words it wrote, so
  // the next record starts at words + 4 and then at words + 8. The array is left uninitialised, so
  // the zeros expected below have to be written by the generators themselves.
  uint32_t words[12];
  EXPECT_EQ(generate_write_register_cmd(words, 0x110, 5), 4u);
  EXPECT_EQ(generate_read_register_cmd(words + 4, 0x108), 4u);
  EXPECT_EQ(generate_wait_register_cmd(words + 8, 0x070, 0, 10, 1000), 4u);
  EXPECT_EQ(std::memcmp(&words[0], "wv2r", 4), 0);
  EXPECT_EQ(std::memcmp(&words[4], "rr2m", 4), 0);
  EXPECT_EQ(std::memcmp(&words[8], "wr2v", 4), 0);
  // The same tags as whole words: 'w' 'v' '2' 'r' are the bytes 77 76 32 72, which a little-endian
  // host loads as 0x72327677. After the tag come the register, the value or awaited value, and a
  // word that is 0 except in a wait.
  const uint32_t expected[12] = {0x72327677, 0x110,      5,     0, 0x6D327272,      0x108, 0,
                                 0,          0x76327277, 0x070, 0, 1000u << 16 | 10};
  EXPECT_EQ(std::memcmp(words, expected, sizeof(expected)), 0);
}

TEST(WorkedExamplesTest, Tide517DestroyIsTwentyEightWords) {
  ProgramBuffers buffers({0, 0});
  ASSERT_TRUE(generate_render_cmd({CMD_TYPE_TIDE517_DESTROY_INSTANCE, 0, 5, PRODUCT_CODE_TIDE517},
                                  &buffers.msg));
  // Seven records of four words each.
  EXPECT_EQ(buffers.msg.cmd_current_location, 28u);
  // The request's third field, 5, is the instance and goes to 0x110 after the command word 0x20 at
  // 0x100. The two reads come after the wait, so they see results and not stale values.
  Records expected = {Wr(0x070, 1), Wr(0x100, 0x20), Wr(0x110, 5), Wr(0x038, 1),
                      Busy(0x070),  Rd(0x108),       Rd(0x10C)};
  EXPECT_EQ(FormatRecords(buffers.Records()), FormatRecords(expected));
}

TEST(WorkedExamplesTest, Tide5PowerCommandsWakeInsteadOfAddressingAnInstance) {
  ProgramBuffers buffers(DistinctParams(10));
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE517_INIT_VPU, 2, 4, PRODUCT_CODE_TIDE517}, &buffers.msg));
  Records records = buffers.Records();
  // Eight records come before the send sequence and two after it, so the wake starts at index 8.
  ASSERT_EQ(records.size(), 8u + 4 + 2);
  // Instance 4 from the request must not appear: where the destroy program writes 0x110 and then
  // 0x038, this one writes only 0x06C before it waits.
  EXPECT_EQ(FormatRecords({records[8], records[9], records[10], records[11]}),
            FormatRecords({Wr(0x070, 1), Wr(0x100, 0x1), Wr(0x06C, 1), Busy(0x070)}));
}

TEST(WorkedExamplesTest, Tide517FlushIsTheSendSequenceAlone) {
  // The flush program has no use for a parameter. 0xAAAA is a marker that the analysis step
  // further down must leave alone.
  ProgramBuffers buffers({0xAAAA});
  cmd_layer_info_msg info = {CMD_TYPE_TIDE517_FLUSH_INSTANCE, 0, 1, PRODUCT_CODE_TIDE517};
  ASSERT_TRUE(generate_render_cmd(info, &buffers.msg));
  EXPECT_EQ(buffers.msg.cmd_current_location, 20u);
  EXPECT_EQ(FormatRecords(buffers.Records()),
            FormatRecords(Tide5Send(VPU_CMD_FLUSH_INSTANCE, 0, 1)));

  // Analysis takes its input from cmd_buffer, so the same message is pointed at a result mirror.
  // Filling that with 0x77 makes a stray copy into the parameters visible, as 0xAAAA would become
  // 0x77.
  std::vector<uint32_t> mirror(512, 0x77);
  buffers.msg.cmd_buffer = mirror.data();
  buffers.msg.cmd_buffer_size = 512;
  EXPECT_TRUE(analysis_render_cmd(info, &buffers.msg));
  EXPECT_EQ(buffers.params[0], 0xAAAAu);
}

TEST(WorkedExamplesTest, Tide511DecPicPatchesTheSixSixteens) {
  // DistinctParams gives the other entries values of their own, so a patch that lands on the wrong
  // write changes a record that can be told apart.
  std::vector<uint32_t> params = DistinctParams(18);
  for (int k : {1, 2, 11, 12, 13, 15})
    params[k] = 16;
  ProgramBuffers buffers(params, 1024, 8); // 64 bytes
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE511_DEC_PIC, 2, 0, PRODUCT_CODE_TIDE511}, &buffers.msg));
  // One patch entry for each parameter set to 16 above, and none for the other twelve.
  ASSERT_EQ(buffers.msg.patch_current_location, 6u);

  // The submitter replaces the values; the driver applies them to the
  // value words of exactly those writes.
  for (uint32_t i = 0; i < 6; ++i)
    buffers.patches[i].value = 0xB0F0 + i;
  std::string error;
  ASSERT_TRUE(ApplyPatches(buffers.cmd.data(), buffers.msg.cmd_current_location,
                           buffers.patches.data(), 6, &error))
      << error;
  Records records = buffers.Records();
  // Patches are expected in the order of their writes, which here is rising register order, so
  // patch i belongs to patched_regs[i].
  const uint32_t patched_regs[6] = {0x118, 0x11C, 0x158, 0x15C, 0x160, 0x168};
  for (uint32_t i = 0; i < 6; ++i) {
    // value_location counts words, and a record is four words long, so dividing by 4 gives the
    // record. The value word of record 5, for example, is word 22, and 22 / 4 = 5.
    const RegisterRecord &record = records[buffers.patches[i].value_location / 4];
    EXPECT_EQ(FormatRecord(record), FormatRecord(Wr(patched_regs[i], 0xB0F0 + i)));
  }
}

TEST(WorkedExamplesTest, Tide627AddressesNoInstanceBeforeItExists) {
  ProgramBuffers create(DistinctParams(17));
  ASSERT_TRUE(generate_render_cmd({CMD_TYPE_TIDE627_CREATE_INSTANCE, 3, 7, PRODUCT_CODE_TIDE627},
                                  &create.msg));
  Records records = create.Records();
  // Fourteen records precede the send sequence, whose third record writes 0x210. That word is
  // codec << 16 | instance: codec 3 gives 0x30000, and the requested instance 7 is left out.
  EXPECT_EQ(FormatRecord(records[14 + 2]), FormatRecord(Wr(0x210, 0x30000)));

  ProgramBuffers destroy({0, 0});
  ASSERT_TRUE(generate_render_cmd({CMD_TYPE_TIDE627_DESTROY_INSTANCE, 3, 7, PRODUCT_CODE_TIDE627},
                                  &destroy.msg));
  // Nothing precedes the send sequence here, so the same write is record 2. The instance exists by
  // now, which makes the word 3 << 16 | 7 = 0x30007.
  EXPECT_EQ(FormatRecord(destroy.Records()[2]), FormatRecord(Wr(0x210, 0x30007)));
}

TEST(WorkedExamplesTest, OnlyTide677WaitsForItsPicture) {
  ProgramBuffers tide627(DistinctParams(36));
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE627_ENC_PIC, 1, 0, PRODUCT_CODE_TIDE627}, &tide627.msg));
  // The program ends on a write, so running it to its end says nothing about whether the picture
  // is finished. The TIDE677 program ends on the busy wait instead.
  EXPECT_EQ(FormatRecord(tide627.Records().back()), FormatRecord(Wr(0x038, 1)));

  ProgramBuffers tide677(DistinctParams(41));
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE677_ENC_PIC, 1, 0, PRODUCT_CODE_TIDE677}, &tide677.msg));
  EXPECT_EQ(FormatRecord(tide677.Records().back()), FormatRecord(Busy(0x070)));
}

TEST(WorkedExamplesTest, EncoderResultQueries) {
  ProgramBuffers tide627(std::vector<uint32_t>(64, 0));
  ASSERT_TRUE(generate_render_cmd(
      {CMD_TYPE_TIDE627_QUERY_ENC_GET_RESULT, 3, 0, PRODUCT_CODE_TIDE627}, &tide627.msg));
  // 64 reads of four words and nothing else: this query sends no command to the core.
  EXPECT_EQ(tide627.msg.cmd_current_location, 256u);
  for (const RegisterRecord &record : tide627.Records())
    EXPECT_EQ(record.kind, RecordKind::kRead);

  // The block serves both directions: four words are written before the command and 52 are read
  // after it, 56 in all. The five records between them are the send sequence and take no
  // parameter.
  std::vector<uint32_t> block(56, 0);
  block[0] = 2;
  ProgramBuffers tide677(block);
  ASSERT_TRUE(generate_render_cmd(
      {CMD_TYPE_TIDE677_QUERY_ENC_GET_RESULT, 3, 4, PRODUCT_CODE_TIDE677}, &tide677.msg));
  Records records = tide677.Records();
  ASSERT_EQ(records.size(), 4u + 5 + 52);
  EXPECT_EQ(FormatRecords({records.begin(), records.begin() + 4}),
            FormatRecords({Wr(0x204, 2), Wr(0x3EC, 0), Wr(0x3F0, 0), Wr(0x3F4, 0)}));
  EXPECT_EQ(FormatRecords({records.begin() + 4, records.begin() + 9}),
            FormatRecords(Tide677Send(VPU_CMD_QUERY, 3, 4)));
  for (size_t i = 9; i < records.size(); ++i)
    EXPECT_EQ(records[i].kind, RecordKind::kRead);
}

TEST(WorkedExamplesTest, Tide6SetParamWritesRegister318Twice) {
  ProgramBuffers buffers(DistinctParams(111));
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE627_SET_PARAM, 1, 0, PRODUCT_CODE_TIDE627}, &buffers.msg));
  Records records = buffers.Records();
  // Both writes must survive, in parameter order, because the register keeps the later value.
  // Merging them or sorting by register would change what the core sees.
  EXPECT_EQ(FormatRecords({records[7], records[8]}),
            FormatRecords({Wr(0x318, buffers.params[7]), Wr(0x318, buffers.params[8])}));
}

TEST(WorkedExamplesTest, Cala955SeqEndIsThirtyTwoWords) {
  ProgramBuffers buffers({0x1234, 0x5678});
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_CALA955_SEQ_END, 55, 2, PRODUCT_CODE_CALA955}, &buffers.msg));
  EXPECT_EQ(buffers.msg.cmd_current_location, 32u);
  // Only the second parameter, 0x5678, is written; the first does not appear in the program. Codec
  // 55 becomes 3 in 0x16C and 1 in 0x178. 0x160 is set to 1 early on and must fall back to 0
  // before the final read.
  Records expected = {Wr(0x104, 0x5678), Wr(0x160, 1), Wr(0x168, 2), Wr(0x16C, 3),
                      Wr(0x178, 1),      Wr(0x164, 2), Busy(0x160),  Rd(0x1C0)};
  EXPECT_EQ(FormatRecords(buffers.Records()), FormatRecords(expected));
}

TEST(WorkedExamplesTest, Cala955CodecModes) {
  struct Mode {
    uint32_t codec, standard, aux;
  };
  // Codecs 51, 54 and 55 share standard 3, and 56 and 57 share standard 7. The second word tells
  // 55 from 54 and 57 from 56, so both registers have to be checked.
  const Mode modes[] = {{2, 0, 0},           {49, 1, 0xFFFFFFFF}, {50, 2, 0xFFFFFFFF}, {51, 3, 0},
                        {52, 4, 0xFFFFFFFF}, {53, 5, 0xFFFFFFFF}, {54, 3, 0},          {55, 3, 1},
                        {56, 7, 0},          {57, 7, 2}};
  for (const Mode &mode : modes) {
    SCOPED_TRACE(mode.codec);
    ProgramBuffers buffers({0, 0});
    ASSERT_TRUE(generate_render_cmd(
        {CMD_TYPE_CALA955_BUF_FLUSH, mode.codec, 0, PRODUCT_CODE_CALA955}, &buffers.msg));
    Records records = buffers.Records();
    EXPECT_EQ(FormatRecords({records[3], records[4]}),
              FormatRecords({Wr(0x16C, mode.standard), Wr(0x178, mode.aux)}));
  }
}

TEST(WorkedExamplesTest, Cala955SingleRowPrograms) {
  // 0x4321 is a marker: the program reads a register, yet analysis must not copy the mirror's 0x99
  // over it.
  ProgramBuffers read_state({0x4321});
  cmd_layer_info_msg info = {CMD_TYPE_CALA955_READ_STATE, 2, 0, PRODUCT_CODE_CALA955};
  ASSERT_TRUE(generate_render_cmd(info, &read_state.msg));
  EXPECT_EQ(FormatRecords(read_state.Records()), FormatRecords({Rd(0x018)}));
  // One-row programs read nothing back.
  std::vector<uint32_t> mirror(512, 0x99);
  read_state.msg.cmd_buffer = mirror.data();
  read_state.msg.cmd_buffer_size = 512;
  EXPECT_TRUE(analysis_render_cmd(info, &read_state.msg));
  EXPECT_EQ(read_state.params[0], 0x4321u);

  ProgramBuffers write_flags({0x8});
  ASSERT_TRUE(generate_render_cmd({CMD_TYPE_CALA955_WRITE_FLAGS, 2, 0, PRODUCT_CODE_CALA955},
                                  &write_flags.msg));
  EXPECT_EQ(FormatRecords(write_flags.Records()), FormatRecords({Wr(0x150, 0x8)}));
}

TEST(WorkedExamplesTest, SimulationModelInstanceWord) {
  // The seven parameters are all results, so the send sequence starts at record 0 and fills
  // records 0 to 4.
  ProgramBuffers query(std::vector<uint32_t>(7, 0), 256);
  ASSERT_TRUE(generate_render_cmd(
      {CMD_TYPE_IPCMODEL_QUERY_ENC_PIC_RESULT, 0, 31, PRODUCT_CODE_IPCMODEL}, &query.msg));
  Records records = query.Records();
  EXPECT_EQ(FormatRecord(records[1]),
            FormatRecord(Wr(0x204, 0x5F))); // instance 31, option 1 at bit 6
  // The model's own result registers come before the program's reads.
  EXPECT_EQ(FormatRecords({records[5], records[6], records[7]}),
            FormatRecords({Rd(0x208), Rd(0x20C), Rd(0x100)}));

  // Here 26 records come first, so the instance word, second in the send sequence, is record 27.
  // This command has no option, and the word is just the instance, 3.
  ProgramBuffers pic(DistinctParams(26), 256);
  ASSERT_TRUE(
      generate_render_cmd({CMD_TYPE_IPCMODEL_ENC_PIC, 0, 3, PRODUCT_CODE_IPCMODEL}, &pic.msg));
  EXPECT_EQ(FormatRecord(pic.Records()[27]), FormatRecord(Wr(0x204, 3)));
}

TEST(WorkedExamplesTest, ExecutorSatisfiesBusyWaitsAndMirrorsReads) {
  ProgramBuffers buffers({0, 0});
  ASSERT_TRUE(generate_render_cmd({CMD_TYPE_TIDE517_DESTROY_INSTANCE, 0, 5, PRODUCT_CODE_TIDE517},
                                  &buffers.msg));
  RegisterProgramExecutor executor;
  executor.registers().Write(0x108, 0xA);
  executor.registers().Write(0x10C, 0xB);
  // The mirror is indexed by register address / 4. The last register read is 0x10C, word 67, so
  // 0x110 / 4 = 68 words are just enough.
  std::vector<uint32_t> mirror(0x110 / 4, 0);
  std::string error;
  ASSERT_TRUE(executor.Run(buffers.cmd.data(), 28, mirror.data(), mirror.size(), &error)) << error;
  EXPECT_EQ(mirror[0x108 / 4], 0xAu);
  EXPECT_EQ(mirror[0x10C / 4], 0xBu);
  // The program itself set 0x070 to 1 in its first record, so a 0 here shows that the executor
  // cleared it to satisfy the wait.
  EXPECT_EQ(executor.registers().Read(0x070), 0u);
  EXPECT_EQ(executor.registers().Read(0x110), 5u);
  EXPECT_EQ(executor.executed().size(), 7u);

  // A result buffer one word short of the last register read is an error.
  EXPECT_FALSE(executor.Run(buffers.cmd.data(), 28, mirror.data(), 0x10C / 4, &error));
  // So are a wait that nothing satisfies and a broken program.
  uint32_t wait[4];
  generate_wait_register_cmd(wait, 0x300, 1, 10, 1000);
  EXPECT_FALSE(executor.Run(wait, 4, nullptr, 0, &error));
  // The first word matches none of the three record tags.
  uint32_t bad[4] = {0x12345678, 0, 0, 0};
  EXPECT_FALSE(executor.Run(bad, 4, nullptr, 0, &error));
  // The mirror is large enough here; 27 words cut the seventh record short, and the length alone
  // has to be refused.
  EXPECT_FALSE(executor.Run(buffers.cmd.data(), 27, mirror.data(), mirror.size(), &error));
}

} // namespace
