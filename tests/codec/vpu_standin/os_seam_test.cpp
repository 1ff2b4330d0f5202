// The OS seam: libc by default, a test's table once installed, libc again
// after restoring.
#include "os_seam.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by CountingOpen and the test that installs it; the test sets the count to zero first, so
// its checks count just its own calls.
int g_opens = 0;
std::string g_last_path;

// Stands in for open() without touching the file system. It fails with ENODEV, which a libc open()
// of a missing path does not give (that is ENOENT), so the errno shows which function answered.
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

  // Clearing errno first ties EBADF to this second close. Nothing may open a descriptor between
  // the two closes, or the number could be in use again and the close would succeed.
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
  // The copy keeps libc in the other entries; replacing open alone leaves the rest of the table
  // usable.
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

  // Installing null puts libc back, and the return value is the table that was in force until
  // then.
  EXPECT_EQ(InstallOsSeam(nullptr), &table);
  EXPECT_EQ(&OsSeam(), &OsSeamLibc());
  int fd = OsSeam().open("/dev/null", O_RDONLY | O_CLOEXEC, 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(g_opens, 1);
  if (fd >= 0)
    OsSeam().close(fd);
}

// A poll that answers from a script: each entry is the errno of a failed
// call (after sleeping sleep_ms), or 0 for "ready".
struct ScriptedPoll {
  int error;
  int sleep_ms;
};
// The entry for a call is picked by g_timeouts.size(), so the script and the recorded time-outs
// have to be reset together for each row.
std::vector<ScriptedPoll> g_script;
std::vector<int> g_timeouts; // what each call was given

// Ignores the descriptor and answers from the script. A call beyond the script's end makes at()
// throw, so one retry too many fails the test rather than passing unseen.
int ScriptPoll(struct pollfd *fds, nfds_t, int timeout) {
  const ScriptedPoll step = g_script.at(g_timeouts.size());
  g_timeouts.push_back(timeout);
  std::this_thread::sleep_for(std::chrono::milliseconds(step.sleep_ms));
  if (step.error != 0) {
    // Set after the sleep, because sleeping may itself change errno.
    errno = step.error;
    return -1;
  }
  fds[0].revents = fds[0].events;
  return 1;
}

TEST(OsSeamTest, PollOneRetriesInterruptionsWithinTheTimeout) {
  struct Row {
    const char *what;
    int timeout_ms;
    std::vector<ScriptedPoll> script;
    int result;
    std::vector<int> timeouts; // -2: any value from 0 to timeout_ms
  };
  // In the 20 ms row the first call gets 20 and fails at once, and the second gets what is left
  // and fails after 40 ms. The third still happens, with time-out 0, and its "ready" makes the
  // result 1.
  const Row rows[] = {
      {"ready at once", 50, {{0, 0}}, 1, {50}},
      {"interrupted, then ready", 50, {{EINTR, 0}, {EAGAIN, 0}, {0, 0}}, 1, {50, -2, -2}},
      {"no limit stays no limit", -1, {{EINTR, 0}, {EINTR, 0}, {0, 0}}, 1, {-1, -1, -1}},
      // The second interruption comes after the time left: nothing is left.
      {"interrupted past the time-out", 20, {{EINTR, 0}, {EINTR, 40}, {0, 0}}, 1, {20, -2, 0}},
      {"another error ends the wait", 50, {{EINTR, 0}, {EBADF, 0}}, -1, {50, -2}},
  };
  OsSeamTable table = OsSeamLibc();
  table.poll = ScriptPoll;
  const OsSeamTable *previous = InstallOsSeam(&table);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    g_script = row.script;
    g_timeouts.clear();
    struct pollfd entry = {3, POLLOUT, 0};
    EXPECT_EQ(OsSeamPollOne(entry, row.timeout_ms), row.result);
    // The counts must agree before the loop below, which indexes g_timeouts by the row's length.
    ASSERT_EQ(g_timeouts.size(), row.timeouts.size());
    for (size_t i = 0; i < row.timeouts.size(); ++i) {
      if (row.timeouts[i] == -2) {
        EXPECT_GE(g_timeouts[i], 0);
        EXPECT_LE(g_timeouts[i], row.timeout_ms);
      } else {
        EXPECT_EQ(g_timeouts[i], row.timeouts[i]);
      }
    }
    if (row.result > 0) {
      EXPECT_EQ(entry.revents, POLLOUT);
    }
  }
  InstallOsSeam(previous);
}

} // namespace
