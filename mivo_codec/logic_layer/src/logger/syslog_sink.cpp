/*
 * Maps glog severities to syslog priorities and writes what passes, through two process-wide sinks
 * that differ only in how they rank errors.
 */
#include "logger/syslog_sink.h"

#include <syslog.h>

#include <cstdint>

int SyslogSink::PriorityFor(google::LogSeverity severity) const {
  switch (severity) {
  case google::GLOG_INFO:
    // Syslog priorities start at 0, so send can take a negative value as "drop".
    return -1;
  case google::GLOG_WARNING:
    return LOG_WARNING;
  case google::GLOG_ERROR:
    // The same GLOG_ERROR leaves as LOG_ERR through Ordinary() and as LOG_CRIT through Fatal().
    return m_escalate_errors ? LOG_CRIT : LOG_ERR;
  case google::GLOG_FATAL:
    return LOG_CRIT;
  default:
    return LOG_INFO;
  }
}

void SyslogSink::send(google::LogSeverity severity, const char *full_filename,
                      const char *base_filename, int line, const std::tm *time, const char *message,
                      size_t message_len) {
  int priority = PriorityFor(severity);
  if (priority >= 0)
    Write(priority, message, message_len);
}

// Bounded by the length glog gives rather than trusting a terminator.
void SyslogSink::Write(int priority, const char *message, size_t length) {
  // The precision of "%.*s" is an int; a larger length would turn negative and lift the bound.
  int bounded = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
  syslog(priority, "%.*s", bounded, message);
}

// Never destroyed: a message logged during exit may still reach them.
SyslogSink &SyslogSink::Ordinary() {
  static SyslogSink *const sink = new SyslogSink(false);
  return *sink;
}

SyslogSink &SyslogSink::Fatal() {
  static SyslogSink *const sink = new SyslogSink(true);
  return *sink;
}
