// Every refusal of the command layer: what it returns, what it logs, and
// what it leaves in the caller's buffers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_cases.h"

using namespace mivo_test;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char *kInvalid = "paramters is invalid\n";

std::string Unsupported(uint32_t cmd_type) {
  return "unsupported cmd_type :" + std::to_string(cmd_type);
}

std::string CmdBufferMessage(uint32_t size, uint32_t cmd_type, uint32_t location) {
  return "out of cmd_buffer_size:" + std::to_string(size) +
         " cmd_type:" + std::to_string(cmd_type) +
         " cmd_current_location:" + std::to_string(location) + "\n";
}

std::string ParamSizeMessage(uint32_t size, uint32_t cmd_type) {
  return "out of param_size:" + std::to_string(size) + " cmd_type:" + std::to_string(cmd_type) +
         "\n";
}

// Generation and analysis both refuse, each logging `message`.
void ExpectBothRefuse(cmd_layer_info_msg info, ProgramBuffers &buffers,
                      const std::string &message) {
  bool generated = true;
  std::string log = CaptureLog([&] { generated = generate_render_cmd(info, &buffers.msg); });
  EXPECT_FALSE(generated);
  EXPECT_THAT(log, HasSubstr(message));
  bool analysed = true;
  log = CaptureLog([&] { analysed = analysis_render_cmd(info, &buffers.msg); });
  EXPECT_FALSE(analysed);
  EXPECT_THAT(log, HasSubstr(message));
}

TEST(CommandFailuresTest, UnknownProductCodeNamesTheCommandKind) {
  ProgramBuffers buffers({0, 0});
  ExpectBothRefuse({16, 0, 0, 0x1234}, buffers, Unsupported(16));
  std::string log = CaptureLog([&] { generate_render_cmd({16, 0, 0, 0x1234}, &buffers.msg); });
  EXPECT_THAT(log, Not(HasSubstr("4660")));
  EXPECT_EQ(buffers.msg.cmd_current_location, 0u);
}

TEST(CommandFailuresTest, CommandKindsWithoutProgramAreUnsupported) {
  struct Case {
    uint32_t product, codec, cmd_type;
  } cases[] = {
      {PRODUCT_CODE_TIDE517, 0, 13},  {PRODUCT_CODE_TIDE517, 0, 45}, {PRODUCT_CODE_TIDE511, 0, 4},
      {PRODUCT_CODE_TIDE511, 0, 10},  {PRODUCT_CODE_TIDE511, 0, 15}, {PRODUCT_CODE_TIDE627, 1, 60},
      {PRODUCT_CODE_TIDE677, 1, 65},  {PRODUCT_CODE_TIDE677, 1, 66}, {PRODUCT_CODE_TIDE677, 1, 68},
      {PRODUCT_CODE_TIDE677, 1, 70},  {PRODUCT_CODE_TIDE677, 1, 71}, {PRODUCT_CODE_TIDE677, 1, 73},
      {PRODUCT_CODE_TIDE677, 1, 27},  {PRODUCT_CODE_TIDE677, 1, 28}, {PRODUCT_CODE_CALA955, 2, 33},
      {PRODUCT_CODE_IPCMODEL, 0, 34},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.product) + "/" + std::to_string(c.cmd_type));
    ProgramBuffers buffers(std::vector<uint32_t>(256, 0));
    ExpectBothRefuse({c.cmd_type, c.codec, 0, c.product}, buffers, Unsupported(c.cmd_type));
  }
}

TEST(CommandFailuresTest, SimulationModelHasNoReadBack) {
  ProgramBuffers buffers(std::vector<uint32_t>(7, 0), 256);
  cmd_layer_info_msg info = {CMD_TYPE_IPCMODEL_QUERY_ENC_PIC_RESULT, 0, 0, PRODUCT_CODE_IPCMODEL};
  ASSERT_TRUE(generate_render_cmd(info, &buffers.msg));
  bool analysed = true;
  std::string log = CaptureLog([&] { analysed = analysis_render_cmd(info, &buffers.msg); });
  EXPECT_FALSE(analysed);
  EXPECT_THAT(log, HasSubstr(Unsupported(59)));
}

TEST(CommandFailuresTest, InvalidRequestsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char *what;
    cmd_layer_info_msg info;
    int breakage; // 0 none, 1 null message, 2 null cmd_buffer, 3 null params
  } cases[] = {
      {"instance 32", {CMD_TYPE_TIDE517_DEC_PIC, 0, 32, PRODUCT_CODE_TIDE517}, 0},
      {"TIDE517 codec 1", {CMD_TYPE_TIDE517_DEC_PIC, 1, 0, PRODUCT_CODE_TIDE517}, 0},
      {"TIDE511 codec 1", {CMD_TYPE_TIDE511_DEC_PIC, 1, 0, PRODUCT_CODE_TIDE511}, 0},
      {"TIDE627 codec 0", {CMD_TYPE_TIDE627_ENC_PIC, 0, 0, PRODUCT_CODE_TIDE627}, 0},
      {"TIDE627 codec 2", {CMD_TYPE_TIDE627_ENC_PIC, 2, 0, PRODUCT_CODE_TIDE627}, 0},
      {"TIDE677 codec 0", {CMD_TYPE_TIDE677_ENC_PIC, 0, 0, PRODUCT_CODE_TIDE677}, 0},
      {"TIDE677 codec 2", {CMD_TYPE_TIDE677_ENC_PIC, 2, 0, PRODUCT_CODE_TIDE677}, 0},
      {"CALA955 codec 48", {CMD_TYPE_CALA955_PIC_RUN, 48, 0, PRODUCT_CODE_CALA955}, 0},
      {"CALA955 codec 58", {CMD_TYPE_CALA955_PIC_RUN, 58, 0, PRODUCT_CODE_CALA955}, 0},
      {"CALA955 codec 3", {CMD_TYPE_CALA955_PIC_RUN, 3, 0, PRODUCT_CODE_CALA955}, 0},
      {"CALA955 instance 32", {CMD_TYPE_CALA955_PIC_RUN, 2, 32, PRODUCT_CODE_CALA955}, 0},
      {"simulation instance 32", {CMD_TYPE_IPCMODEL_ENC_PIC, 0, 32, PRODUCT_CODE_IPCMODEL}, 0},
      {"simulation instance 70",
       {CMD_TYPE_IPCMODEL_QUERY_ENC_PIC_RESULT, 0, 70, PRODUCT_CODE_IPCMODEL},
       0},
      {"null message", {CMD_TYPE_TIDE627_DESTROY_INSTANCE, 1, 0, PRODUCT_CODE_TIDE627}, 1},
      {"null cmd_buffer", {CMD_TYPE_TIDE677_DESTROY_INSTANCE, 1, 0, PRODUCT_CODE_TIDE677}, 2},
      {"null cmd_buffer, no rows",
       {CMD_TYPE_TIDE511_FLUSH_INSTANCE, 0, 0, PRODUCT_CODE_TIDE511},
       2},
      {"null params", {CMD_TYPE_TIDE517_DESTROY_INSTANCE, 0, 0, PRODUCT_CODE_TIDE517}, 3},
      {"null params, CALA955", {CMD_TYPE_CALA955_SEQ_END, 2, 0, PRODUCT_CODE_CALA955}, 3},
      {"null params, simulation", {CMD_TYPE_IPCMODEL_SET_PARAM, 0, 0, PRODUCT_CODE_IPCMODEL}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ProgramBuffers buffers(std::vector<uint32_t>(64, 0));
    cmd_layer_buffer_msg *msg = &buffers.msg;
    if (c.breakage == 1)
      msg = nullptr;
    if (c.breakage == 2)
      buffers.msg.cmd_buffer = nullptr;
    if (c.breakage == 3)
      buffers.msg.params = nullptr;
    bool generated = true;
    std::string log = CaptureLog([&] { generated = generate_render_cmd(c.info, msg); });
    EXPECT_FALSE(generated);
    EXPECT_THAT(log, HasSubstr(kInvalid));
    EXPECT_EQ(buffers.msg.cmd_current_location, 0u);
    EXPECT_EQ(buffers.cmd[0], 0xDEADBEEFu);
    if (c.info.product_code == PRODUCT_CODE_IPCMODEL)
      continue; // no read-back at all
    bool analysed = true;
    log = CaptureLog([&] { analysed = analysis_render_cmd(c.info, msg); });
    EXPECT_FALSE(analysed);
    EXPECT_THAT(log, HasSubstr(kInvalid));
  }
}

TEST(CommandFailuresTest, BoundaryRequestsAreAccepted) {
  ProgramBuffers buffers(std::vector<uint32_t>(2, 0));
  EXPECT_TRUE(generate_render_cmd({CMD_TYPE_TIDE517_DESTROY_INSTANCE, 0, 31, PRODUCT_CODE_TIDE517},
                                  &buffers.msg));
  // No union is needed for a program without rows.
  ProgramBuffers no_params({});
  EXPECT_TRUE(generate_render_cmd({CMD_TYPE_TIDE517_SLEEP_VPU, 2, 0, PRODUCT_CODE_TIDE517},
                                  &no_params.msg));
  EXPECT_TRUE(analysis_render_cmd({CMD_TYPE_TIDE517_SLEEP_VPU, 2, 0, PRODUCT_CODE_TIDE517},
                                  &no_params.msg));
  EXPECT_TRUE(generate_render_cmd({CMD_TYPE_CALA955_READ_STATE, 57, 0, PRODUCT_CODE_CALA955},
                                  &no_params.msg));
  // The simulation model takes any codec code.
  ProgramBuffers model(std::vector<uint32_t>(2, 0), 256);
  EXPECT_TRUE(generate_render_cmd(
      {CMD_TYPE_IPCMODEL_CREATE_INSTANCE, 12345, 0, PRODUCT_CODE_IPCMODEL}, &model.msg));
}

// A program fits a buffer of exactly its length and is refused, with the
// buffer's size in the message, by a buffer one word shorter; for every
// command kind of every core, whichever part (writes, send, reads) would
// overflow.
TEST(CommandFailuresTest, CommandBufferOneWordShortIsRefused) {
  auto check = [](cmd_layer_info_msg info, const std::vector<uint32_t> &params) {
    ProgramBuffers sizing(params);
    ASSERT_TRUE(generate_render_cmd(info, &sizing.msg));
    uint32_t length = sizing.msg.cmd_current_location;

    ProgramBuffers exact(params, length);
    EXPECT_TRUE(generate_render_cmd(info, &exact.msg));
    EXPECT_EQ(exact.msg.cmd_current_location, length);
    EXPECT_EQ(exact.cmd, std::vector<uint32_t>(sizing.cmd.begin(), sizing.cmd.begin() + length));

    ProgramBuffers short_by_one(params, length - 1);
    bool generated = true;
    std::string log = CaptureLog([&] { generated = generate_render_cmd(info, &short_by_one.msg); });
    EXPECT_FALSE(generated);
    EXPECT_THAT(log,
                HasSubstr("out of cmd_buffer_size:" + std::to_string(length - 1) +
                          " cmd_type:" + std::to_string(info.cmd_type) + " cmd_current_location:"));
    EXPECT_LE(short_by_one.msg.cmd_current_location, length - 1);
  };
  for (const CoreCase &core : HardwareCores()) {
    for (const CommandCase &command : core.commands) {
      SCOPED_TRACE(std::string(core.name) + " cmd_type " + std::to_string(command.cmd_type));
      check(Info(core, command.cmd_type), DistinctParams(command.words));
    }
  }
  for (const IpcModelCase &command : IpcModelCommands()) {
    SCOPED_TRACE("simulation cmd_type " + std::to_string(command.cmd_type));
    check({command.cmd_type, 0, 0, PRODUCT_CODE_IPCMODEL}, DistinctParams(command.words));
  }
}

TEST(CommandFailuresTest, LongestDecoderProgramFillsItsBufferExactly) {
  ProgramBuffers buffers(DistinctParams(59), 256);
  EXPECT_TRUE(
      generate_render_cmd({CMD_TYPE_TIDE511_SET_FB, 0, 0, PRODUCT_CODE_TIDE511}, &buffers.msg));
  EXPECT_EQ(buffers.msg.cmd_current_location, 256u);
}

TEST(CommandFailuresTest, SendSequenceThatDoesNotFitIsRefused) {
  // 2 reads fit behind the send sequence, but the send sequence itself does
  // not fit behind where the caller starts.
  ProgramBuffers buffers({0, 0}, 40);
  buffers.msg.cmd_current_location = 21;
  bool generated = true;
  std::string log = CaptureLog([&] {
    generated = generate_render_cmd({CMD_TYPE_TIDE517_DESTROY_INSTANCE, 0, 0, PRODUCT_CODE_TIDE517},
                                    &buffers.msg);
  });
  EXPECT_FALSE(generated);
  EXPECT_THAT(log, HasSubstr(CmdBufferMessage(40, 16, 21)));
  EXPECT_EQ(buffers.cmd[21], 0xDEADBEEFu);
}

TEST(CommandFailuresTest, MissingParameterWordsAreRefused) {
  struct Case {
    cmd_layer_info_msg info;
    uint32_t words;
  } cases[] = {
      {{CMD_TYPE_TIDE517_DEC_PIC, 0, 0, PRODUCT_CODE_TIDE517}, 24},
      {{CMD_TYPE_TIDE677_SET_PARAM, 1, 0, PRODUCT_CODE_TIDE677}, 113},
      {{CMD_TYPE_CALA955_SEQ_END, 2, 0, PRODUCT_CODE_CALA955}, 2},
      {{CMD_TYPE_CALA955_WRITE_FLAGS, 2, 0, PRODUCT_CODE_CALA955}, 1},
      {{CMD_TYPE_IPCMODEL_ENC_PIC, 0, 0, PRODUCT_CODE_IPCMODEL}, 26},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info.cmd_type);
    ProgramBuffers buffers(DistinctParams(c.words - 1));
    bool generated = true;
    std::string log = CaptureLog([&] { generated = generate_render_cmd(c.info, &buffers.msg); });
    EXPECT_FALSE(generated);
    EXPECT_THAT(log, HasSubstr(ParamSizeMessage(c.words - 1, c.info.cmd_type)));
  }
}

// A one-row program passes with a null union, but must not write from it.
TEST(CommandFailuresTest, SingleRowWriteNeedsItsWord) {
  ProgramBuffers buffers({});
  buffers.msg.param_size = 1;
  bool generated = true;
  std::string log = CaptureLog([&] {
    generated = generate_render_cmd({CMD_TYPE_CALA955_WRITE_FLAGS, 2, 0, PRODUCT_CODE_CALA955},
                                    &buffers.msg);
  });
  EXPECT_FALSE(generated);
  EXPECT_THAT(log, HasSubstr(kInvalid));
}

TEST(CommandFailuresTest, PatchBufferOneEntryShortIsRefused) {
  std::vector<uint32_t> params = DistinctParams(18);
  for (int k : {1, 2, 11, 12, 13, 15})
    params[k] = 16;
  cmd_layer_info_msg info = {CMD_TYPE_TIDE511_DEC_PIC, 0, 0, PRODUCT_CODE_TIDE511};

  ProgramBuffers exact(params, 1024, 6);
  EXPECT_TRUE(generate_render_cmd(info, &exact.msg));
  EXPECT_EQ(exact.msg.patch_current_location, 6u);

  ProgramBuffers short_by_one(params, 1024, 6);
  short_by_one.msg.patch_buffer_size = 47;
  bool generated = true;
  std::string log = CaptureLog([&] { generated = generate_render_cmd(info, &short_by_one.msg); });
  EXPECT_FALSE(generated);
  EXPECT_THAT(log, HasSubstr("out of patch_buffer_size:47 cmd_type:50 patch_current_location:5\n"));
  EXPECT_EQ(short_by_one.msg.patch_current_location, 5u);

  // Without a patch buffer nothing is recorded, whatever the values.
  ProgramBuffers none(params);
  EXPECT_TRUE(generate_render_cmd(info, &none.msg));
  EXPECT_EQ(none.msg.patch_current_location, 0u);
}

TEST(CommandFailuresTest, ReadBackOutsideTheResultBufferIsRefusedWithParamsIntact) {
  cmd_layer_info_msg info = {CMD_TYPE_TIDE517_QUERY_9, 0, 0, PRODUCT_CODE_TIDE517};
  std::vector<uint32_t> mirror(0x180 / 4, 0x11111111);
  ProgramBuffers buffers(DistinctParams(6));
  buffers.msg.cmd_buffer = mirror.data();

  // 0x17C is the highest register read back: word 0x5F.
  buffers.msg.cmd_buffer_size = 0x17C / 4;
  bool analysed = true;
  std::string log = CaptureLog([&] { analysed = analysis_render_cmd(info, &buffers.msg); });
  EXPECT_FALSE(analysed);
  EXPECT_THAT(log, HasSubstr(CmdBufferMessage(0x17C / 4, 9, 0)));
  EXPECT_EQ(buffers.params, DistinctParams(6));

  buffers.msg.cmd_buffer_size = 0x17C / 4 + 1;
  EXPECT_TRUE(analysis_render_cmd(info, &buffers.msg));
  EXPECT_EQ(buffers.params[3], 0x11111111u);
  EXPECT_EQ(buffers.params[5], 0x11111111u);
  EXPECT_EQ(buffers.params[0], DistinctParams(6)[0]);
}

TEST(CommandFailuresTest, ReadBackIntoTooFewWordsIsRefusedWithParamsIntact) {
  cmd_layer_info_msg info = {CMD_TYPE_TIDE627_QUERY_ENC_GET_RESULT, 3, 0, PRODUCT_CODE_TIDE627};
  std::vector<uint32_t> mirror(512, 0x22222222);
  ProgramBuffers buffers(DistinctParams(63));
  buffers.msg.cmd_buffer = mirror.data();
  buffers.msg.cmd_buffer_size = 512;
  bool analysed = true;
  std::string log = CaptureLog([&] { analysed = analysis_render_cmd(info, &buffers.msg); });
  EXPECT_FALSE(analysed);
  EXPECT_THAT(log, HasSubstr(ParamSizeMessage(63, 25)));
  EXPECT_EQ(buffers.params, DistinctParams(63));
}

} // namespace
