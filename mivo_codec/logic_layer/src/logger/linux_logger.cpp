#include "logger/linux_logger.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <glog/logging.h>

#include "logger/syslog_sink.h"

namespace {

// glog belongs to the host when it was initialised before our first log; we
// then touch neither its state nor its flags. Otherwise we initialise it,
// and shut it down (restoring the flags we changed) at exit.
struct GlogOwnership {
  std::mutex mutex;
  bool checked = false;
  bool owned = false;
  bool saved_alsologtostderr = false;
  bool saved_colorlogtostderr = false;
  std::string *program_name = nullptr; // must outlive glog's initialisation
};

GlogOwnership &Ownership() {
  static GlogOwnership *const ownership = new GlogOwnership;
  return *ownership;
}

void ShutdownOwnedGlog() {
  GlogOwnership &state = Ownership();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.owned)
    return;
  if (google::IsGoogleLoggingInitialized())
    google::ShutdownGoogleLogging();
  FLAGS_alsologtostderr = state.saved_alsologtostderr;
  FLAGS_colorlogtostderr = state.saved_colorlogtostderr;
  state.owned = false;
}

void EnsureGlogReady(const std::string &name) {
  GlogOwnership &state = Ownership();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.checked)
    return;
  state.checked = true;
  if (google::IsGoogleLoggingInitialized())
    return;
  state.saved_alsologtostderr = FLAGS_alsologtostderr;
  state.saved_colorlogtostderr = FLAGS_colorlogtostderr;
  FLAGS_alsologtostderr = true;
  FLAGS_colorlogtostderr = true;
  state.program_name = new std::string(name);
  google::InitGoogleLogging(state.program_name->c_str());
  state.owned = true;
  atexit(ShutdownOwnedGlog);
}

} // namespace

bool MivoLogOwnsGlog() {
  GlogOwnership &state = Ownership();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.owned;
}

const char *kRED = "\x1b[31m";
const char *kYELLOW = "\x1b[33m";
const char *kGREEN = "\x1b[32m";
const char *kCYAN = "\x1b[36m";
const char *kBLUE = "\x1b[34m";
const char *kRESET = "\x1b[0m";

LinuxLogger::LinuxLogger(const std::string &name) : Logger(name) {
  EnsureGlogReady(m_name);
  SetLogLevelFromEnv("VPU_LOG_LEVEL");
}

// glog stays up until exit: other loggers of the process still write to it.
LinuxLogger::~LinuxLogger() = default;

void LinuxLogger::SetLogLevelFromEnv(const std::string &variable) {
  const char *value = getenv(variable.c_str());
  if (value)
    m_log_level = static_cast<int32_t>(strtol(value, nullptr, 10));
}

void LinuxLogger::Log(const std::string &file, const std::string &function, int line,
                      LogLevel level, const std::string &format, va_list args) {
  if (!IsEnabled(level))
    return;
  google::LogSeverity severity;
  const char *colour;
  SyslogSink *sink = &SyslogSink::Ordinary();
  switch (level) {
  case kLogFatal:
    // glog's FATAL ends the process; a fatal message only reports.
    severity = google::GLOG_ERROR;
    colour = kRED;
    sink = &SyslogSink::Fatal();
    break;
  case kLogError:
    severity = google::GLOG_ERROR;
    colour = kRED;
    break;
  case kLogWarning:
    severity = google::GLOG_WARNING;
    colour = kYELLOW;
    break;
  case kLogInfo:
    severity = google::GLOG_INFO;
    colour = kGREEN;
    break;
  case kLogDebug:
    severity = google::GLOG_INFO;
    colour = kCYAN;
    break;
  default:
    return;
  }

  char message[kMessageBufferSize];
  vsnprintf(message, sizeof(message), format.c_str(), args);
  std::string location;
  location.reserve(m_name.size() + file.size() + function.size() + 4);
  location.append(m_name).append(": ").append(file).append(":").append(function).append(" ");

  google::LogMessage(location.c_str(), line, severity, sink, /*also_send_to_log=*/true).stream()
      << colour << " " << message << " " << kRESET;
}
