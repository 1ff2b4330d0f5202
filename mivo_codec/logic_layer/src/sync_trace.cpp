// The waits and trace points every floor of the library uses. They are
// exported, so their declarations stay in chip_device.h; their definitions
// live here, at the bottom, so that the resource managers and the decoders
// need nothing of the device above them.
#include <poll.h>

#include <cerrno>
#include <climits>

#include "chip_device.h"
#include "logger/logger.h"
#include "os_seam.h"

namespace {

// Log lines of the wait keep the location they have always had, the
// device's source.
constexpr const char kLoggedSource[] = "chip_device.cpp";

} // namespace

int32_t Sync(uint64_t timeout_ms, int32_t fd) {
  TraceWrite("poll start\n");
  const int timeout =
      timeout_ms > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeout_ms);
  struct pollfd entry = {fd, POLLOUT, 0};
  const int result = OsSeamPollOne(entry, timeout);
  if (result > 0) {
    if (entry.revents & (POLLERR | POLLNVAL)) {
      CLog(LogicLayerLogger(), kLogError, kLoggedSource, __func__, __LINE__,
           "poll error revents %d\n", static_cast<int16_t>(entry.revents));
      errno = EINVAL;
      return -1;
    }
    TraceWrite("poll end\n");
    return 0;
  }
  if (result == 0) {
    CLog(LogicLayerLogger(), kLogError, kLoggedSource, __func__, __LINE__,
         "poll timeout revents %d\n", entry.revents);
    errno = ETIME;
  }
  return -1;
}

void TraceWrite(const char *format, ...) { (void)format; }
