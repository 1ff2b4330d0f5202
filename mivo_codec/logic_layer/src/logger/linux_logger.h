// The codec library's concrete logger: a level threshold from the
// environment in front of glog.
#pragma once

#include <cstdint>
#include <string>

#include "logger/logger.h"

class MIVO_EXPORT LinuxLogger : public Logger {
public:
  explicit LinuxLogger(const std::string &name);
  ~LinuxLogger() override;

  // Threshold from the variable, parsed as strtol base 10 and cut to 32 bits;
  // unchanged when the variable is unset.
  void SetLogLevelFromEnv(const std::string &variable);
  void SetLogLevel(int32_t level) { m_log_level = level; }
  int32_t log_level() const { return m_log_level; }

  bool IsEnabled(LogLevel level) const override {
    return m_log_level >= static_cast<int32_t>(level);
  }
  void Log(const std::string &file, const std::string &function, int line, LogLevel level,
           const std::string &format, va_list args) override;

  // Bytes of a formatted message, terminator included; longer text is cut.
  static constexpr size_t kMessageBufferSize = 1024;

private:
  int32_t m_log_level = 2;
};

// Whether glog was initialised by this library (and so is shut down by it at
// exit). False when the host had initialised glog before our first log.
MIVO_EXPORT bool MivoLogOwnsGlog();
