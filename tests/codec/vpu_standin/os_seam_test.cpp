// The OS seam: libc by default, a test's table once installed, libc again
// after restoring.
#include "os_seam.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

int g_opens = 0;
std::string g_last_path;

int CountingOpen(const char *path, int, mode_t) {
  ++g_opens;
  g_last_path = path;
  errno = ENODEV;
  return -1;
}

TEST(OsSeamTest, DefaultsToLibc) {
  const OsSeamTable &seam = OsSeam();
  EXPECT_EQ(&seam, &OsSeamLibc());

  int fd = seam.open("/dev/null", O_RDWR | O_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(seam.lseek(fd, 0, SEEK_END), 0);
  EXPECT_EQ(seam.close(fd), 0);

  errno = 0;
  EXPECT_EQ(seam.close(fd), -1);
  EXPECT_EQ(errno, EBADF);

  errno = 0;
  EXPECT_EQ(seam.open("/nonexistent/node", O_RDWR, 0), -1);
  EXPECT_EQ(errno, ENOENT);

  DIR *dir = seam.opendir("/proc/self");
  ASSERT_NE(dir, nullptr);
  bool saw_fd = false;
  while (struct dirent *entry = seam.readdir(dir))
    saw_fd = saw_fd || std::strcmp(entry->d_name, "fd") == 0;
  EXPECT_TRUE(saw_fd);
  EXPECT_EQ(seam.closedir(dir), 0);

  void *map = seam.mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_EQ(seam.munmap(map, 4096), 0);

  EXPECT_EQ(seam.access("/proc/self/fd", F_OK), 0);
  EXPECT_EQ(seam.dlopen("libmivo_no_such_library.so", RTLD_NOW), nullptr);
  EXPECT_NE(seam.dlerror(), nullptr);
}

TEST(OsSeamTest, InstalledTableIsUsedUntilRestored) {
  OsSeamTable table = OsSeamLibc();
  table.open = CountingOpen;
  g_opens = 0;

  const OsSeamTable *previous = InstallOsSeam(&table);
  EXPECT_EQ(previous, &OsSeamLibc());
  EXPECT_EQ(&OsSeam(), &table);
  errno = 0;
  EXPECT_EQ(OsSeam().open("/dev/vpu0", O_RDWR, 0), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(g_opens, 1);
  EXPECT_EQ(g_last_path, "/dev/vpu0");

  EXPECT_EQ(InstallOsSeam(nullptr), &table);
  EXPECT_EQ(&OsSeam(), &OsSeamLibc());
  int fd = OsSeam().open("/dev/null", O_RDONLY | O_CLOEXEC, 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(g_opens, 1);
  if (fd >= 0)
    OsSeam().close(fd);
}

} // namespace
