// Stand-in user-mode services: debug output.
#include "srv_um.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Capture {
  bool active = false;
  unsigned count = 0;
  std::string text;
};

Capture &capture() {
  static Capture Kept;
  return Kept;
}

// Formats in two passes: the first only measures, on a copy, because a va_list can't be walked
// twice. A negative length, a formatting error, keeps nothing and leaves the count alone.
void keep(unsigned Level, const char *File, const char *Format, va_list Args) {
  va_list Copy;
  va_copy(Copy, Args);
  int Length = vsnprintf(nullptr, 0, Format, Copy);
  va_end(Copy);
  if (Length < 0)
    return;
  // The extra byte holds the terminator vsnprintf writes and pop_back removes: "abc" needs 4 bytes
  // and ends as 3.
  std::string Message(static_cast<size_t>(Length) + 1, '\0');
  vsnprintf(&Message[0], Message.size(), Format, Args);
  Message.pop_back();
  Capture &Kept = capture();
  Kept.text += std::to_string(Level) + " <" + File + "> " + Message + "\n";
  ++Kept.count;
}

} // namespace

extern "C" void KLDSRVDebugPrintf(unsigned level, const char *file, unsigned line,
                                  const char *format, ...) {
  if (!format)
    return;
  const char *File = file ? file : "";
  // Capturing doesn't depend on KLD_SRV_DEBUG, and each output path starts its own va_list because
  // keep uses up the one it gets.
  if (capture().active) {
    va_list args;
    va_start(args, format);
    keep(level, File, format, args);
    va_end(args);
  }
  if (!getenv("KLD_SRV_DEBUG"))
    return;
  fprintf(stderr, "[srv %u] %s:%u: ", level, File, line);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

extern "C" void KLDSRVDebugStartCapture(void) {
  Capture &Kept = capture();
  Kept.active = true;
  Kept.count = 0;
  Kept.text.clear();
}

// Text and count stay readable until the next start.
extern "C" void KLDSRVDebugStopCapture(void) { capture().active = false; }

// The pointer holds only until the text next changes.
extern "C" const char *KLDSRVDebugCapturedText(void) { return capture().text.c_str(); }

extern "C" unsigned KLDSRVDebugCapturedCount(void) { return capture().count; }
