// Test fixture over the stand-in VPU driver. A test declares its nodes with
// StartStandIn, which installs the driver's table in the codec library's OS
// seam; tear-down restores libc, fails the test when the driver still holds
// live objects or unclaimed violations, and checks that the process has the
// same open descriptors as before the test.
//
// Descriptors that glog and syslog open on a test's first message (log
// files, the syslog socket) stay open for the process; they are not counted.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os_seam.h"
#include "vpu_standin.h"

namespace vpu_standin {

// The process's open descriptors and what they refer to.
inline std::map<int, std::string> OpenDescriptors() {
  std::map<int, std::string> fds;
  DIR *dir = ::opendir("/proc/self/fd");
  if (dir == nullptr)
    return fds;
  int own = ::dirfd(dir);
  while (struct dirent *entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    int fd = std::atoi(entry->d_name);
    if (fd == own)
      continue;
    char target[PATH_MAX] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
    fds[fd] = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
  }
  ::closedir(dir);
  return fds;
}

// Log files and the syslog socket, which the logging libraries keep open.
inline bool IsLoggingDescriptor(const std::string &target) {
  return target.rfind("socket:", 0) == 0 || target.find(".log.") != std::string::npos;
}

// Differences between two descriptor lists, one line each; empty when equal.
inline std::string DescriptorChanges(const std::map<int, std::string> &before,
                                     const std::map<int, std::string> &after) {
  std::string changes;
  for (const auto &fd : after) {
    auto was = before.find(fd.first);
    if (was == before.end() && !IsLoggingDescriptor(fd.second))
      changes += "opened fd " + std::to_string(fd.first) + " -> " + fd.second + "\n";
    else if (was != before.end() && was->second != fd.second)
      changes += "fd " + std::to_string(fd.first) + " now -> " + fd.second + "\n";
  }
  for (const auto &fd : before)
    if (after.count(fd.first) == 0)
      changes += "closed fd " + std::to_string(fd.first) + " -> " + fd.second + "\n";
  return changes;
}

class StandInTest : public ::testing::Test {
protected:
  void SetUp() override { descriptors_before_ = OpenDescriptors(); }

  void TearDown() override {
    StopStandIn();
    EXPECT_EQ(DescriptorChanges(descriptors_before_, OpenDescriptors()), "");
  }

  // Starts the driver with the nodes and installs it in the library's seam.
  StandIn &StartStandIn(std::vector<NodeConfig> nodes) {
    StopStandIn();
    standin_ = std::make_unique<StandIn>(std::move(nodes));
    InstallOsSeam(&standin_->SeamTable());
    return *standin_;
  }

  // Restores libc, checks the live-object report and the violations, and
  // ends the driver. Tests that expect violations take them first.
  void StopStandIn() {
    if (!standin_)
      return;
    InstallOsSeam(nullptr);
    LiveReport report = standin_->Report();
    EXPECT_TRUE(report.empty()) << report.ToString() << "trace:\n" << standin_->TraceText();
    std::vector<std::string> violations = standin_->TakeViolations();
    for (const std::string &violation : violations)
      ADD_FAILURE() << "unclaimed violation: " << violation;
    standin_.reset();
  }

  StandIn &standin() { return *standin_; }

  std::unique_ptr<StandIn> standin_;
  std::map<int, std::string> descriptors_before_;
};

} // namespace vpu_standin
