// Debug dump files of the codecs, written when "MIVO_CV_DEBUG_DUMP_FOLDER"
// names a folder.
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes size bytes of data to the file whose path the printf format gives,
// replacing it. Skipped when the path does not fit the codecs' path limit
// (a cut path could name another file) or the file does not open.
void WriteDebugDump(const void *data, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void WriteDebugDumpV(const void *data, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
