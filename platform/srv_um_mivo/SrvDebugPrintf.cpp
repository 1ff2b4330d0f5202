// Stand-in user-mode services: debug output.
#include "srv_um.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" void KLDSRVDebugPrintf(unsigned level, const char *file, unsigned line,
                                  const char *format, ...) {
  if (!getenv("KLD_SRV_DEBUG") || !format)
    return;
  fprintf(stderr, "[srv %u] %s:%u: ", level, file ? file : "", line);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}
