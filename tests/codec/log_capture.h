// Captures what the codec library logs on stderr.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// Runs fn and returns the library's stderr output meanwhile. Sets the error
// threshold first, so a caller's VPU_LOG_LEVEL cannot silence the messages;
// the loggers read it when they are created.
inline std::string CaptureLog(const std::function<void()> &fn) {
  static const int level_set = setenv("VPU_LOG_LEVEL", "2", 1);
  (void)level_set;
  testing::internal::CaptureStderr();
  fn();
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}
