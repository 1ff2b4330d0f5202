/*
 * Public interface of the shader-binary cache of libpxwriter_mivo: the byte
 * stream that the driver's own readers and writers are handed, the driver's
 * callback tables, and the exported checks and readers of a binary.
 *
 * A shader binary is one big-endian byte block that the driver writes to its
 * cache and reads back on a later run. What comes back from the cache is
 * outside input: every reader stays inside the bytes it is given and reports
 * damage as a status.
 */
#ifndef SHADER_BINARY_H
#define SHADER_BINARY_H

#include "glsl_compiler.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QZMBS_EXPORT __attribute__((visibility("default")))

/* Status of every shader-binary function. */
enum {
  QZMBS_OK = 0,
  QZMBS_SHORT_OR_NO_MEMORY = 2, /* short buffer or failed allocation */
  QZMBS_BAD_VALUE = 3,          /* a value does not fit its field, or a bad argument */
  QZMBS_CORRUPT = 4,
  QZMBS_INCOMPATIBLE = 5
};

typedef void *(*QZMBSAllocCallback)(size_t size);
typedef void *(*QZMBSReallocCallback)(void *block, size_t size);
typedef void (*QZMBSFreeCallback)(void *block);

/* A cursor over a caller-owned byte buffer. A writer's stream sets the five
 * first fields (an all-zero stream is a sizing pass, which only counts); a
 * reader's stream also records the blocks it allocates for the caller, so
 * that a failed read can release all of them. */
typedef struct QZMBSStream {
  uint8_t *buffer;    /* null during a sizing pass */
  uint32_t position;  /* offset from the start of the buffer */
  uint32_t capacity;  /* valid bytes in the buffer */
  uint8_t overflow;   /* sticky: a read or write would pass the capacity */
  uint8_t rangeError; /* sticky: a checked write got a value too wide */
  uint8_t reserved[6];
  void **tracked; /* blocks allocated for a reader, oldest first */
  uint32_t trackedCount;
  uint32_t trackedCapacity;
  QZMBSAllocCallback allocateRaw;  /* the tracking stack and untracked copies */
  QZMBSAllocCallback allocate;     /* every tracked block */
  QZMBSReallocCallback reallocate; /* grows the tracking stack */
  QZMBSFreeCallback release;
} QZMBSStream;

struct GLSLInterfaceEntry;
typedef struct QZMBSReaderCallbacks QZMBSReaderCallbacks;

/* The driver's reader callbacks, in this order. The readers never look into
 * the driver's own data: they position the stream and call these. A
 * callback that returns a status returns 0 for success. */
struct QZMBSReaderCallbacks {
  QZMBSAllocCallback allocateRaw; /* the tracking stack and untracked copies */
  QZMBSAllocCallback allocate;    /* tracked blocks */
  QZMBSReallocCallback reallocate;
  QZMBSFreeCallback release;
  /* 0 when the program data stored at the stream's position is programData. */
  uint32_t (*programDataTest)(QZMBSStream *stream, const void *programData);
  uint32_t (*programDataReader)(const QZMBSReaderCallbacks *callbacks, QZMBSStream *stream,
                                void *argument);
  void *unused;
  uint32_t (*variantKeyReader)(const QZMBSReaderCallbacks *callbacks, QZMBSStream *stream,
                               uint32_t kind, void **handle);
  void (*variantKeyRelease)(const QZMBSReaderCallbacks *callbacks, uint32_t kind, void *handle);
  void (*entryContentsRelease)(QZMBSFreeCallback release, struct GLSLInterfaceEntry *entry);
  void (*intermediateRelease)(GLSLIntermediate **slot);
  /* Reads one shader's driver data into *out; with a null out it only
   * moves past it. */
  uint32_t (*driverDataReader)(const QZMBSReaderCallbacks *callbacks, QZMBSStream *stream,
                               void **out);
  void (*driverDataRelease)(const QZMBSReaderCallbacks *callbacks, void *driverData);
};

/* Reads a NUL-terminated string at the stream's position into a new block
 * from allocator (or a tracked block when allocator is null). Returns 0 and
 * moves past the NUL; 2 with *out null when the allocation fails or no NUL
 * lies before the capacity (the overflow flag is then set as well). */
QZMBS_EXPORT uint32_t QZMBS_ReadString(QZMBSStream *stream, char **out,
                                       QZMBSAllocCallback allocator);

/* Checks the header of a shader binary of size bytes, in a fixed order; the
 * first failed check gives its status, most with a message through the
 * user-mode services. With singleShader the binary must hold one shader of
 * expectedKind; with checkBuildTag the build tag must be this compiler's. */
QZMBS_EXPORT uint32_t QZMBS_ValidateBinary(uint32_t binaryType, uint8_t singleShader,
                                           uint32_t expectedKind, uint8_t checkBuildTag,
                                           const void *data, uint32_t size);

/* The general information of a binary: its shader count (at most 255), and
 * when the arrays are given (each with room for that count) every shader's
 * kind and identifier, its driver data (through the driver-data reader), its
 * compiled-block count and whether its first block is the plain one; and
 * the number of linked programs. On a failure the driver data read so far
 * is released again. */
QZMBS_EXPORT uint32_t QZMBS_UnpackGeneralInfoFromBinary(const QZMBSReaderCallbacks *callbacks,
                                                        const void *data, uint32_t size,
                                                        uint32_t *count, uint32_t *kinds,
                                                        uint64_t *identifiers, void **driverData,
                                                        uint32_t *blockCounts, uint8_t *plainFlags,
                                                        uint32_t *linkedCount);

/* Hands the program-data block to the driver's program-data reader. The
 * blocks the reader allocates through the stream become the caller's on
 * success and are released on failure. 3 when the binary has no such
 * block. */
QZMBS_EXPORT uint32_t QZMBS_UnpackProgramDataFromBinary(const QZMBSReaderCallbacks *callbacks,
                                                        const void *data, uint32_t size,
                                                        void *argument);

/* Takes length bytes at the stream's position as one serialised GLSL
 * intermediate: a new record (allocate callback) that holds a copy of them
 * (allocate-raw callback), raw until it is decoded. 0 with *out set, or 2
 * (the bytes are not there, or an allocation failed) with *out null. */
QZMBS_EXPORT uint32_t GLSLReadIntermediate(QZMBSStream *stream, uint32_t length,
                                           GLSLIntermediate **out);

#ifdef __cplusplus
}
#endif
#endif
