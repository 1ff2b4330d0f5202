// glog sink that copies the codec library's warnings and worse to syslog.
#pragma once

#include <ctime>

#include <glog/logging.h>

#include "logger/logger.h"

class MIVO_EXPORT SyslogSink : public google::LogSink {
public:
  // With escalate_errors, glog errors go out at LOG_CRIT: the library's own
  // fatal messages travel at glog's ERROR severity, as glog's FATAL aborts.
  explicit SyslogSink(bool escalate_errors = false) : m_escalate_errors(escalate_errors) {}

  void send(google::LogSeverity severity, const char *full_filename, const char *base_filename,
            int line, const std::tm *time, const char *message, size_t message_len) override;

  // syslog priority of a glog severity; negative when it is not forwarded.
  int PriorityFor(google::LogSeverity severity) const;

  // Sinks for the library's messages: the ordinary one and the one for fatal
  // messages. Both live until exit.
  static SyslogSink &Ordinary();
  static SyslogSink &Fatal();

protected:
  virtual void Write(int priority, const char *message, size_t length);

private:
  bool m_escalate_errors;
};
