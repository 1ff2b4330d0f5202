/*
 * Keeps one logger per name for the whole process and passes printf-style calls to it once its
 * threshold lets them through.
 */
#include "logger/logger.h"

#include <memory>

#include "logger/linux_logger.h"

namespace {

struct LoggerRegistry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Logger>> loggers;
};

// Never destroyed: callers keep logger pointers for the whole process, and
// objects destroyed at exit may still log.
LoggerRegistry &Registry() {
  static LoggerRegistry *const registry = new LoggerRegistry;
  return *registry;
}

} // namespace

Logger *LoggerManager::GetLogger(const std::string &name) {
  LoggerRegistry &registry = Registry();
  // Held through creation too, so two threads asking for the same new name get one logger.
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.loggers.find(name);
  if (found != registry.loggers.end())
    return found->second.get();
  auto logger = std::make_unique<LinuxLogger>(name);
  // Taken before the move empties logger; entries are never erased, so the pointer stays valid.
  Logger *result = logger.get();
  registry.loggers.emplace(name, std::move(logger));
  return result;
}

void CLog(Logger *logger, LogLevel level, const char *file, const char *function, int line,
          const char *format, ...) {
  // Repeats the level test for callers that bypass MIVO_LOG.
  if (!logger || !file || !function || !format || !logger->IsEnabled(level))
    return;
  va_list args;
  va_start(args, format);
  logger->Log(file, function, line, level, format, args);
  va_end(args);
}
