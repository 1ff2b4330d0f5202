// Every command kind of every core builds exactly the program its table
// gives: written words in order, the core's send sequence, the read-backs,
// and a patch entry for each patch-flagged write carrying 16.
#include <gtest/gtest.h>

#include "command_cases.h"

using namespace mivo_test;

namespace {

TEST(CommandTablesTest, EveryCommandBuildsItsTableProgram) {
  for (const CoreCase &core : HardwareCores()) {
    for (const CommandCase &command : core.commands) {
      SCOPED_TRACE(std::string(core.name) + " cmd_type " + std::to_string(command.cmd_type));
      std::vector<ExpectedRow> rows = ParseProgramNotation(command.program);
      ASSERT_EQ(rows.size(), command.words);

      ProgramBuffers buffers(DistinctParams(command.words), 1024, 256);
      ASSERT_TRUE(generate_render_cmd(Info(core, command.cmd_type), &buffers.msg));
      std::vector<RegisterRecord> expected = ExpectedProgram(
          rows, buffers.params, core.send(command.command, core.codec_type, core.instance_index),
          core.walks_single_row);
      std::vector<RegisterRecord> actual = buffers.Records();
      EXPECT_EQ(FormatRecords(actual), FormatRecords(expected));
      EXPECT_EQ(buffers.msg.cmd_current_location, expected.size() * 4);
      EXPECT_EQ(buffers.msg.patch_current_location, 0u);
    }
  }
}

// With every word 16, each patch-flagged write gets one entry, in order,
// pointing at the value word of its record.
TEST(CommandTablesTest, PatchEntriesMarkEveryFlaggedWriteOfSixteen) {
  for (const CoreCase &core : HardwareCores()) {
    for (const CommandCase &command : core.commands) {
      SCOPED_TRACE(std::string(core.name) + " cmd_type " + std::to_string(command.cmd_type));
      std::vector<ExpectedRow> rows = ParseProgramNotation(command.program);
      bool walk = rows.size() > 1 || (rows.size() == 1 && core.walks_single_row);
      std::vector<uint32_t> expected_locations;
      uint32_t write_index = 0;
      for (const ExpectedRow &row : rows) {
        if (!walk || row.kind == RowKind::kRead)
          continue;
        if (row.patch)
          expected_locations.push_back(write_index * 4 + 2);
        ++write_index;
      }

      ProgramBuffers buffers(std::vector<uint32_t>(command.words, 16), 1024, 256);
      ASSERT_TRUE(generate_render_cmd(Info(core, command.cmd_type), &buffers.msg));
      std::vector<uint32_t> locations;
      for (uint32_t i = 0; i < buffers.msg.patch_current_location; ++i) {
        EXPECT_EQ(buffers.patches[i].value, 16u);
        locations.push_back(buffers.patches[i].value_location);
      }
      EXPECT_EQ(locations, expected_locations);
    }
  }
}

// Every command kind of a core generated after another one appends to the
// same buffer: locations are relative to the buffer, not the program.
TEST(CommandTablesTest, ProgramsAppendFromTheCurrentLocation) {
  const CoreCase &tide517 = HardwareCores()[0];
  ProgramBuffers buffers(std::vector<uint32_t>(24, 16), 1024, 64);
  ASSERT_TRUE(generate_render_cmd(Info(tide517, CMD_TYPE_TIDE517_FLUSH_INSTANCE), &buffers.msg));
  ASSERT_EQ(buffers.msg.cmd_current_location, 20u);
  ASSERT_TRUE(generate_render_cmd(Info(tide517, CMD_TYPE_TIDE517_DEC_PIC), &buffers.msg));
  EXPECT_EQ(buffers.msg.cmd_current_location, 20u + 24 * 4 + 20);
  ASSERT_GT(buffers.msg.patch_current_location, 0u);
  EXPECT_EQ(buffers.patches[0].value_location, 20u + 4 + 2); // second write of DEC_PIC
}

TEST(CommandTablesTest, SimulationModelProgramsCarryCommandAndInstanceWord) {
  for (const IpcModelCase &command : IpcModelCommands()) {
    SCOPED_TRACE("cmd_type " + std::to_string(command.cmd_type));
    std::vector<ExpectedRow> rows = ParseProgramNotation(command.program);
    ASSERT_EQ(rows.size(), command.words);
    ProgramBuffers buffers(DistinctParams(command.words), 256);
    uint32_t instance = 3;
    ASSERT_TRUE(
        generate_render_cmd({command.cmd_type, 0, instance, PRODUCT_CODE_IPCMODEL}, &buffers.msg));
    std::vector<RegisterRecord> expected = ExpectedProgram(
        rows, buffers.params, IpcModelSend(command.command, instance | command.option << 6), false);
    EXPECT_EQ(FormatRecords(buffers.Records()), FormatRecords(expected));
  }
}

// generate -> run on a register file -> analyse: every read-back word holds
// what the core left in its register, every written word is unchanged.
TEST(CommandTablesTest, ReadBackRoundTripsThroughTheRegisterFile) {
  auto core_value = [](uint32_t reg) { return 0xC0DE0000u | reg; };
  for (const CoreCase &core : HardwareCores()) {
    for (const CommandCase &command : core.commands) {
      std::vector<ExpectedRow> rows = ParseProgramNotation(command.program);
      bool reads = false;
      for (const ExpectedRow &row : rows)
        reads |= row.kind != RowKind::kWrite;
      if (!reads || rows.size() < 2)
        continue;
      SCOPED_TRACE(std::string(core.name) + " cmd_type " + std::to_string(command.cmd_type));

      ProgramBuffers buffers(DistinctParams(command.words));
      cmd_layer_info_msg info = Info(core, command.cmd_type);
      ASSERT_TRUE(generate_render_cmd(info, &buffers.msg));

      // The fake core publishes its results when the command is issued, over
      // whatever the program wrote; programs without a command find them
      // already there.
      RegisterProgramExecutor executor;
      auto publish = [&](RegisterFile &registers) {
        for (const ExpectedRow &row : rows)
          if (row.kind != RowKind::kWrite)
            registers.Write(row.reg, core_value(row.reg));
      };
      publish(executor.registers());
      uint32_t command_reg =
          core.product_code == PRODUCT_CODE_CALA955 ? 0x164
          : (core.product_code == PRODUCT_CODE_TIDE517 || core.product_code == PRODUCT_CODE_TIDE511)
              ? 0x100
              : 0x200;
      executor.SetWriteHook([&](uint32_t reg, uint32_t, RegisterFile &registers) {
        if (reg == command_reg)
          publish(registers);
      });
      std::vector<uint32_t> mirror(512, 0);
      std::string error;
      ASSERT_TRUE(executor.Run(buffers.cmd.data(), buffers.msg.cmd_current_location, mirror.data(),
                               mirror.size(), &error))
          << error;

      buffers.msg.cmd_buffer = mirror.data();
      buffers.msg.cmd_buffer_size = static_cast<uint32_t>(mirror.size());
      buffers.msg.read_kind = 0;
      ASSERT_TRUE(analysis_render_cmd(info, &buffers.msg));
      std::vector<uint32_t> original = DistinctParams(command.words);
      for (size_t k = 0; k < rows.size(); ++k) {
        uint32_t expected = rows[k].kind == RowKind::kWrite ? original[k] : core_value(rows[k].reg);
        EXPECT_EQ(buffers.params[k], expected)
            << "word " << k << " register 0x" << std::hex << rows[k].reg;
      }
    }
  }
}

} // namespace
