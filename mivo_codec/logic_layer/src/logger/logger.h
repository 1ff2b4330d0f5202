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
  explicit Logger(const std::string &name) : m_name(name) {}
  virtual ~Logger() = default;
  // Whether a message of the level would be written; lets callers skip
  // building and formatting messages that the threshold drops anyway.
  virtual bool IsEnabled(LogLevel level) const { return true; }
  virtual void Log(const std::string &file, const std::string &function, int line, LogLevel level,
                   const std::string &format, va_list args) = 0;
  const std::string &name() const { return m_name; }

protected:
  std::string m_name;
};

class MIVO_EXPORT LoggerManager {
public:
  // The logger registered under the name, created on first request; never null.
  static Logger *GetLogger(const std::string &name);
};

MIVO_EXPORT void CLog(Logger *logger, LogLevel level, const char *file, const char *function,
                      int line, const char *format, ...) __attribute__((format(printf, 6, 7)));

// The layer loggers, looked up once per process rather than at each message.
inline Logger *LogicLayerLogger() {
  static Logger *const logger = LoggerManager::GetLogger("LOGIC_LAYER");
  return logger;
}
inline Logger *CmdLayerLogger() {
  static Logger *const logger = LoggerManager::GetLogger("CMD_LAYER");
  return logger;
}

// Base name of a source path, so that log lines carry "file.cpp" only.
constexpr const char *MivoLogBaseName(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/')
      base = p + 1;
  return base;
}

// Log sites: the arguments are evaluated only when the level passes.
#define MIVO_LOG(logger_expr, level, ...)                                                          \
  do {                                                                                             \
    Logger *const mivo_log_logger_ = (logger_expr);                                                \
    if (mivo_log_logger_->IsEnabled(level)) {                                                      \
      static constexpr const char *mivo_log_file_ = MivoLogBaseName(__FILE__);                     \
      CLog(mivo_log_logger_, level, mivo_log_file_, __func__, __LINE__, __VA_ARGS__);              \
    }                                                                                              \
  } while (0)
#define LOGIC_LOG(level, ...) MIVO_LOG(LogicLayerLogger(), level, __VA_ARGS__)
#define CMD_LOG(level, ...) MIVO_LOG(CmdLayerLogger(), level, __VA_ARGS__)
