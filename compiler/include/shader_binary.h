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

typedef void *(*QZMBSAllocCallback)(size_t Size);
typedef void *(*QZMBSReallocCallback)(void *Block, size_t Size);
typedef void (*QZMBSFreeCallback)(void *Block);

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
struct KLDPolyvexContext;
/* The compiled program and its interface table, shared with the driver at
 * fixed offsets; the shader binary reaches them by those offsets only. */
typedef struct GLSLCompiledProgram GLSLCompiledProgram;
typedef struct GLSLInterfaceTable GLSLInterfaceTable;
typedef struct QZMBSReaderCallbacks QZMBSReaderCallbacks;
typedef struct QZMBSWriterCallbacks QZMBSWriterCallbacks;

/* The driver's reader callbacks, in this order. The readers never look into
 * the driver's own data: they position the stream and call these. A
 * callback that returns a status returns 0 for success. */
struct QZMBSReaderCallbacks {
  QZMBSAllocCallback allocateRaw; /* the tracking stack and untracked copies */
  QZMBSAllocCallback allocate;    /* tracked blocks */
  QZMBSReallocCallback reallocate;
  QZMBSFreeCallback release;
  /* 0 when the program data stored at the stream's position is ProgramData. */
  uint32_t (*programDataTest)(QZMBSStream *Stream, const void *ProgramData);
  uint32_t (*programDataReader)(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream,
                                void *Argument);
  void *unused;
  uint32_t (*variantKeyReader)(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream,
                               uint32_t Kind, void **Handle);
  void (*variantKeyRelease)(const QZMBSReaderCallbacks *Callbacks, uint32_t Kind, void *Handle);
  void (*entryContentsRelease)(QZMBSFreeCallback Release, struct GLSLInterfaceEntry *Entry);
  void (*intermediateRelease)(GLSLIntermediate **Slot);
  /* Reads one shader's driver data into *Out; with a null Out it only
   * moves past it. */
  uint32_t (*driverDataReader)(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream,
                               void **Out);
  void (*driverDataRelease)(const QZMBSReaderCallbacks *Callbacks, void *DriverData);
};

/* The driver's writer callbacks, in this order. */
struct QZMBSWriterCallbacks {
  uint32_t (*programDataWriter)(const void *ProgramData, QZMBSStream *Stream);
  uint32_t (*variantKeyWriter)(uint32_t Kind, uint64_t VariantKey, QZMBSStream *Stream);
  /* Non-zero when the stored key behind Handle equals VariantKey. */
  uint32_t (*variantKeyMatcher)(const QZMBSWriterCallbacks *Callbacks, uint32_t Kind,
                                uint64_t VariantKey, void *Handle);
  uint32_t (*driverDataWriter)(const void *DriverData, QZMBSStream *Stream);
};

/* Reads a NUL-terminated string at the stream's position into a new block
 * from Allocator (or a tracked block when Allocator is null). Returns 0 and
 * moves past the NUL; 2 with *Out null when the allocation fails or no NUL
 * lies before the capacity (the overflow flag is then set as well). */
QZMBS_EXPORT uint32_t QZMBS_ReadString(QZMBSStream *Stream, char **Out,
                                       QZMBSAllocCallback Allocator);

/* Checks the header of a shader binary of Size bytes, in a fixed order; the
 * first failed check gives its status, most with a message through the
 * user-mode services. With SingleShader the binary must hold one shader of
 * ExpectedKind; with CheckBuildTag the build tag must be this compiler's. */
QZMBS_EXPORT uint32_t QZMBS_ValidateBinary(uint32_t BinaryType, uint8_t SingleShader,
                                           uint32_t ExpectedKind, uint8_t CheckBuildTag,
                                           const void *Data, uint32_t Size);

/* The general information of a binary: its shader count (at most 255), and
 * when the arrays are given (each with room for that count) every shader's
 * kind and identifier, its driver data (through the driver-data reader), its
 * compiled-block count and whether its first block is the plain one; and
 * the number of linked programs. On a failure the driver data read so far
 * is released again. */
QZMBS_EXPORT uint32_t QZMBS_UnpackGeneralInfoFromBinary(const QZMBSReaderCallbacks *Callbacks,
                                                        const void *Data, uint32_t Size,
                                                        uint32_t *Count, uint32_t *Kinds,
                                                        uint64_t *Identifiers, void **DriverData,
                                                        uint32_t *BlockCounts, uint8_t *PlainFlags,
                                                        uint32_t *LinkedCount);

/* Hands the program-data block to the driver's program-data reader. The
 * blocks the reader allocates through the stream become the caller's on
 * success and are released on failure. 3 when the binary has no such
 * block. */
QZMBS_EXPORT uint32_t QZMBS_UnpackProgramDataFromBinary(const QZMBSReaderCallbacks *Callbacks,
                                                        const void *Data, uint32_t Size,
                                                        void *Argument);

/* Writes a shader binary of Count shaders (at most 255; more is 3) with
 * their kinds, identifiers, driver data (the array may be null), compiled
 * programs (the array and its entries may be null; a program whose shader
 * kind is not its shader's kind is 3) and the program data.
 * Flags bit 0: a single-shader binary, which records the first kind in the
 * header and has no program-data block. With a null Buffer only the size is
 * stored through OutSize (which must then be given); otherwise the first
 * BufferSize bytes are cleared, the binary is written and on success its
 * size is stored through OutSize when given. */
QZMBS_EXPORT uint32_t QZMBS_CreateBinary(const QZMBSWriterCallbacks *Callbacks, uint32_t BinaryType,
                                         uint32_t Flags, uint32_t Count, const uint32_t *Kinds,
                                         const uint64_t *Identifiers, void *const *DriverData,
                                         const GLSLCompiledProgram *const *Programs,
                                         const void *ProgramData, uint32_t BufferSize,
                                         uint32_t *OutSize, void *Buffer);

/* One compiled shader of a binary: the plain one of the program section
 * (LinkedIndex below 0) or of linked entry LinkedIndex, shader ShaderIndex;
 * with a non-zero VariantKey the keyed block whose key matches (the writer
 * callbacks' matcher decides). 0 with *OutProgram null when no keyed block
 * matches. A plain unpack attaches the shader's intermediate, raw. A
 * stored program of another kind than the shader it is stored under is 4.
 * The program is freed with QZMBS_FreeCompiledShader, with the handle
 * stored through OutHandle when one was asked for. */
QZMBS_EXPORT uint32_t QZMBS_UnpackCompiledShaderFromBinary(
    const QZMBSReaderCallbacks *Callbacks, const QZMBSWriterCallbacks *WriterCallbacks,
    struct KLDPolyvexContext *Context, const void *Data, uint32_t Size, int32_t LinkedIndex,
    uint32_t ShaderIndex, uint32_t Key, uint64_t VariantKey, GLSLCompiledProgram **OutProgram,
    void **OutHandle);

/* Releases a program that QZMBS_UnpackCompiledShaderFromBinary returned,
 * and the variant key's handle when one is given. */
QZMBS_EXPORT void QZMBS_FreeCompiledShader(const QZMBSReaderCallbacks *Callbacks,
                                           struct KLDPolyvexContext *Context,
                                           GLSLCompiledProgram *Program, void *Handle);

/* Builds in Buffer the old binary with additions; the old one is only
 * read. Mode 0 caches the Count shaders as a linked program: a new linked
 * entry, or in the entry of the same shaders and program data the blocks
 * and the key set of VariantKeys that it lacks. Mode 1 adds to the program
 * section a keyed block per shader whose variant key (not 0) no block has,
 * and a plain block, first, with its intermediate, to a shader that has
 * none. With a null Buffer only the size is stored through OutSize. Written
 * flag i becomes 1 when a block of shader i was written; the added flag
 * when a linked entry was appended. A program whose shader kind is not its
 * shader's kind (in Kinds, or in mode 1 as stored) is 3. */
QZMBS_EXPORT uint32_t QZMBS_UpdateBinary(const QZMBSWriterCallbacks *WriterCallbacks,
                                         const QZMBSReaderCallbacks *ReaderCallbacks,
                                         uint32_t OldSize, const void *OldData, uint8_t Mode,
                                         uint32_t Count, const uint32_t *Kinds,
                                         const uint64_t *Identifiers, void *const *DriverData,
                                         const GLSLCompiledProgram *const *Programs,
                                         const uint64_t *VariantKeys, const void *ProgramData,
                                         uint32_t BufferSize, uint32_t *OutSize, void *Buffer,
                                         uint8_t *WrittenFlags, uint8_t *AddedFlag);

/* Removes linked entry Index from the binary in place, recomputes its size
 * and hash and stores the new size. 3 for an index past the list. */
QZMBS_EXPORT uint32_t
QZMBS_RemoveLinkedProgramFromCachedBinary(const QZMBSReaderCallbacks *Callbacks, uint32_t Size,
                                          void *Data, uint32_t Index, uint32_t *OutNewSize);

/* Appends the serialised form of Intermediate; the program's interface
 * table gives the names stored as entry indexes (Program may be null). A
 * raw intermediate is copied byte for byte. 3 for a reference that does not
 * fit 16 bits. */
QZMBS_EXPORT uint32_t GLSLWriteIntermediate(QZMBSStream *Stream,
                                            const GLSLIntermediate *Intermediate,
                                            const GLSLCompiledProgram *Program);

/* Decodes a raw intermediate read through Stream into tokens; on failure
 * it stays raw. Table is the interface table of the program it was written
 * with (null: none, as for a null program). 4 for references outside the
 * tables. */
QZMBS_EXPORT uint32_t GLSLDecodeIntermediate(QZMBSStream *Stream, const GLSLInterfaceTable *Table,
                                             GLSLIntermediate *Intermediate);

/* The same for an intermediate that QZMBS_UnpackCompiledShaderFromBinary
 * attached, with the reader callbacks' allocator; Table is the interface
 * table of the program unpacked with it. A null Table is refused with 4
 * when the intermediate refers to a name or a constant's text (their
 * references count the table's entries); its keywords alone still decode. */
QZMBS_EXPORT uint32_t QZMBS_DecodeGLSLIntermediate(const QZMBSReaderCallbacks *Callbacks,
                                                   const GLSLInterfaceTable *Table,
                                                   GLSLIntermediate *Intermediate);

/* Takes Length bytes at the stream's position as one serialised GLSL
 * intermediate: a new record (allocate callback) that holds a copy of them
 * (allocate-raw callback), raw until it is decoded. 0 with *Out set, or 2
 * (the bytes are not there, or an allocation failed) with *Out null. */
QZMBS_EXPORT uint32_t GLSLReadIntermediate(QZMBSStream *Stream, uint32_t Length,
                                           GLSLIntermediate **Out);

#ifdef __cplusplus
}
#endif
#endif
