// Logging of the codec library: one printf-style entry, CLog, into a named
// per-layer Logger handed out by LoggerManager ("LOGIC_LAYER", "CMD_LAYER").
#pragma once

#include <cstdarg>
#include <map>
#include <mutex>
#include <string>

#define MIVO_EXPORT __attribute__((visibility("default")))

enum LogLevel {
  kLogFatal = 0,
  kLogError = 1,
  kLogWarning = 2,
  kLogInfo = 3,
  kLogDebug = 4,
};

extern MIVO_EXPORT const char *kRED;
extern MIVO_EXPORT const char *kYELLOW;
extern MIVO_EXPORT const char *kGREEN;
extern MIVO_EXPORT const char *kCYAN;
extern MIVO_EXPORT const char *kBLUE;
extern MIVO_EXPORT const char *kRESET;

class MIVO_EXPORT Logger {
public:
  explicit Logger(const std::string &name) : name_(name) {}
  virtual ~Logger() = default;
  virtual void Log(const std::string &file, const std::string &function, int line, LogLevel level,
                   const std::string &format, va_list args) = 0;
  const std::string &name() const { return name_; }

protected:
  std::string name_;
};

class MIVO_EXPORT LoggerManager {
public:
  // The logger registered under the name, created on first request; never null.
  static Logger *GetLogger(const std::string &name);
};

MIVO_EXPORT void CLog(Logger *logger, LogLevel level, const char *file, const char *function, int line,
                      const char *format, ...) __attribute__((format(printf, 6, 7)));
