/*
 * These tests log through the library and inspect what comes out at the far end. LoggerTest hooks
 * a CaptureSink into glog, so a message passes from CLog or LOGIC_LOG through the level check and
 * formatting into vectors that the tests compare. The syslog test calls its sink directly and
 * replaces only the final write. Registry loggers and the environment variable outlive a single
 * test, so a test that changes them has to put them back.
 */
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <glog/logging.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include "logger/linux_logger.h"
#include "logger/logger.h"
#include "logger/syslog_sink.h"

namespace {

// Collects what glog hands to sinks.
class CaptureSink : public google::LogSink {
public:
  void send(google::LogSeverity severity, const char *full_filename, const char *base_filename,
            int line, const std::tm *time, const char *message, size_t message_len) override {
    // glog calls sinks on whichever thread logs, so the vectors are filled under the lock. The
    // message is copied because its buffer belongs to the caller.
    std::lock_guard<std::mutex> lock(mutex);
    severities.push_back(severity);
    messages.emplace_back(message, message_len);
    files.emplace_back(full_filename);
  }
  std::mutex mutex;
  std::vector<int> severities;
  std::vector<std::string> messages;
  std::vector<std::string> files;
};

class LoggerTest : public testing::Test {
protected:
  void SetUp() override {
    LoggerManager::GetLogger("LOGIC_LAYER"); // glog is up from here on
    google::AddLogSink(&sink_);
  }
  // glog keeps only the pointer, so the sink must be unhooked before the fixture that holds it is
  // destroyed.
  void TearDown() override { google::RemoveLogSink(&sink_); }
  CaptureSink sink_;
};

// The text goes through "%s", so a percent sign in it is not read as a format.
void LogAt(Logger *logger, LogLevel level, const char *text) {
  CLog(logger, level, "unit.cpp", "LogAt", 7, "%s", text);
}

TEST_F(LoggerTest, ThresholdFromTheEnvironment) {
  struct Case {
    const char *value; // null: unset
    int passing;       // levels 0..passing-1 are written
  } cases[] = {{nullptr, 3}, {"4", 5}, {"-1", 0}, {"abc", 1}, {"0", 1}};
  // A level passes when it is not above the threshold: "4" lets 0 to 4 through, five messages, and
  // "-1" none. Unset acts like 2, and text that is not a number acts like "0".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("VPU_LOG_LEVEL", c.value, 1);
    else
      unsetenv("VPU_LOG_LEVEL");
    // A logger reads the variable when it is created, so each case builds its own after setting
    // it; a registry logger would keep its earlier threshold.
    LinuxLogger logger("TEST_LAYER");
    sink_.messages.clear();
    for (int level = 0; level <= 4; ++level) {
      EXPECT_EQ(logger.IsEnabled(LogLevel(level)), level < c.passing);
      LogAt(&logger, LogLevel(level), "x");
    }
    EXPECT_EQ(sink_.messages.size(), size_t(c.passing));
  }
  unsetenv("VPU_LOG_LEVEL");
}

TEST_F(LoggerTest, MessageCarriesLayerLocationAndColour) {
  Logger *logger = LoggerManager::GetLogger("CMD_LAYER");
  CLog(logger, kLogWarning, "render_command.cpp", "generate_render_cmd", 42, "bad %s %d\n", "size",
       3);
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.severities[0], google::GLOG_WARNING);
  // The layer, file and function travel in glog's file name argument.
  EXPECT_EQ(sink_.files[0], "CMD_LAYER: render_command.cpp:generate_render_cmd ");
  EXPECT_EQ(sink_.messages[0], std::string(kYELLOW) + " bad size 3\n " + kRESET);
}

// A fatal message must come back to the caller, so it reaches glog as an error; glog's own fatal
// severity would abort the process.
TEST_F(LoggerTest, FatalReturnsAndLongMessagesAreCut) {
  auto *logger = static_cast<LinuxLogger *>(LoggerManager::GetLogger("LOGIC_LAYER"));
  // Level 4 lets the debug message through, so the one at level 5 can only be dropped for being
  // out of range. That leaves two messages of three.
  logger->SetLogLevel(4);
  CLog(logger, kLogFatal, "a.cpp", "f", 1, "%s", "still running");
  std::string long_text(2000, 'q');
  CLog(logger, kLogDebug, "a.cpp", "f", 2, "%s", long_text.c_str());
  CLog(logger, LogLevel(5), "a.cpp", "f", 3, "%s", "out of range level");
  logger->SetLogLevelFromEnv("VPU_LOG_LEVEL");
  // This logger is shared through the registry, so the default threshold of 2 is restored, and
  // before the ASSERT, which leaves the test on failure.
  logger->SetLogLevel(2);
  ASSERT_EQ(sink_.messages.size(), 2u);
  EXPECT_EQ(sink_.severities[0], google::GLOG_ERROR);
  EXPECT_EQ(sink_.messages[0].rfind(std::string(kRED) + " still running", 0), 0u);
  // Of the 2000 characters 1023 remain, and the colour reset still follows the cut text.
  EXPECT_EQ(sink_.messages[1], std::string(kCYAN) + " " + std::string(1023, 'q') + " " + kRESET);
}

TEST_F(LoggerTest, RegistryHandsOutOneLoggerPerLayer) {
  Logger *cmd = LoggerManager::GetLogger("CMD_LAYER");
  EXPECT_EQ(LoggerManager::GetLogger("CMD_LAYER"), cmd);
  EXPECT_NE(LoggerManager::GetLogger("LOGIC_LAYER"), cmd);
  EXPECT_EQ(CmdLayerLogger(), cmd);
  EXPECT_EQ(LogicLayerLogger(), LoggerManager::GetLogger("LOGIC_LAYER"));
  EXPECT_EQ(cmd->name(), "CMD_LAYER");
  // Nobody had initialised glog in this process, so the library did.
  EXPECT_TRUE(MivoLogOwnsGlog());
  EXPECT_TRUE(google::IsGoogleLoggingInitialized());
}

TEST_F(LoggerTest, FilteredMessagesAreNotEvaluated) {
  int evaluated = 0;
  // The counter shows whether the macro evaluated its arguments: a filtered call must leave it at
  // 0.
  auto count = [&evaluated] { return ++evaluated; };
  LOGIC_LOG(kLogDebug, "%d", count()); // below the default threshold
  EXPECT_EQ(evaluated, 0);
  LOGIC_LOG(kLogError, "%d", count());
  EXPECT_EQ(evaluated, 1);
  ASSERT_EQ(sink_.files.size(), 1u);
  EXPECT_EQ(sink_.files[0], "LOGIC_LAYER: logger_test.cpp:TestBody ");
}

class RecordingSyslogSink : public SyslogSink {
public:
  using SyslogSink::SyslogSink;
  std::vector<std::pair<int, std::string>> written;

protected:
  // Only the last step is replaced, so send still does the real filtering and priority mapping
  // while nothing reaches the system log.
  void Write(int priority, const char *message, size_t length) override {
    written.emplace_back(priority, std::string(message, length));
  }
};

TEST(SyslogSinkTest, ForwardsWarningsAndWorse) {
  RecordingSyslogSink sink;
  const char text[] = "\x1b[33m warn";
  // Five severities go in and four records come out: 0 (info) is dropped, 1 to 3 map to warning,
  // error and critical, and the unknown 4 is written as LOG_INFO.
  for (int severity = 0; severity <= 4; ++severity)
    sink.send(severity, "f", "f", 1, nullptr, text, sizeof(text) - 1);
  std::vector<std::pair<int, std::string>> expected = {
      {LOG_WARNING, text}, {LOG_ERR, text}, {LOG_CRIT, text}, {LOG_INFO, text}};
  EXPECT_EQ(sink.written, expected);
  // Built with true, the sink raises an error to LOG_CRIT.
  RecordingSyslogSink fatal_sink(true);
  fatal_sink.send(google::GLOG_ERROR, "f", "f", 1, nullptr, text, sizeof(text) - 1);
  ASSERT_EQ(fatal_sink.written.size(), 1u);
  EXPECT_EQ(fatal_sink.written[0].first, LOG_CRIT);
}

} // namespace
