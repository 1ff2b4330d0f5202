// The DRM tests' fixture: the stand-in VPU driver plus the stand-in libdrm
// over it. While it is installed, the seam's dlopen maps "libdrm.so" to the
// stand-in's file and refuses every other libdrm name, so the system's
// libdrm is never loaded.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "drm_standin.h"
#include "resource_fixture.h"

namespace resource_test {

struct LibdrmMap {
  std::string file;               // what "libdrm.so" loads; empty: nothing loads
  std::vector<std::string> tried; // libdrm names asked for, in order
  std::string error;
  std::string last_error;
};

inline LibdrmMap &Libdrm() {
  static LibdrmMap map;
  return map;
}

inline void *MappedDlopen(const char *file, int mode) {
  LibdrmMap &map = Libdrm();
  if (file && std::strncmp(file, "libdrm.so", 9) == 0) {
    map.tried.push_back(file);
    if (std::strcmp(file, "libdrm.so") == 0 && !map.file.empty())
      return ::dlopen(map.file.c_str(), mode);
    map.error = std::string(file) + ": no libdrm in tests";
    return nullptr;
  }
  return ::dlopen(file, mode);
}

inline char *MappedDlerror() {
  LibdrmMap &map = Libdrm();
  if (map.error.empty())
    return ::dlerror();
  map.last_error = map.error;
  map.error.clear();
  return &map.last_error[0];
}

// The stand-in DRM device for a fixture that makes its own devices: Open
// maps "libdrm.so" over the driver's seam and opens the device; Close
// expects nothing left alive in it and closes it.
class StandInDrmDevice {
public:
  int Open(vpu_standin::StandIn &driver) {
    table_ = driver.SeamTable();
    table_.dlopen = MappedDlopen;
    table_.dlerror = MappedDlerror;
    InstallOsSeam(&table_);
    Libdrm() = LibdrmMap();
    Libdrm().file = drm_standin::LibraryPath();
    fd_ = drm_standin::OpenDevice(driver);
    return fd_;
  }

  void Close() {
    if (fd_ >= 0) {
      std::string live;
      for (const std::string &line : drm_standin::Live())
        live += line + "\n";
      EXPECT_EQ(live, "");
      drm_standin::CloseDevice(fd_);
      fd_ = -1;
    }
    Libdrm() = LibdrmMap();
  }

private:
  OsSeamTable table_{};
  int fd_ = -1;
};

class DrmTest : public ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    Start();
    table_ = driver().SeamTable();
    table_.dlopen = MappedDlopen;
    table_.dlerror = MappedDlerror;
    InstallOsSeam(&table_);
    Libdrm() = LibdrmMap();
    Libdrm().file = drm_standin::LibraryPath();
    drm_fd_ = drm_standin::OpenDevice(driver());
    ASSERT_GE(drm_fd_, 0);
  }

  void TearDown() override {
    const std::vector<std::string> live = drm_standin::Live();
    std::string text;
    for (const std::string &line : live)
      text += line + "\n";
    EXPECT_EQ(text, "");
    drm_standin::CloseDevice(drm_fd_);
    drm_fd_ = -1;
    Libdrm() = LibdrmMap();
    ResourceTest::TearDown();
  }

  OsSeamTable table_{};
  int drm_fd_ = -1;
};

} // namespace resource_test
