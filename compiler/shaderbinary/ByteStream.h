//===- ByteStream.h - Big-endian cursor of the shader binary ----*- C++ -*-===//
//
// Every write and read of the shader binary goes through a QZMBSStream.
// Writes never fail half-way: a write that does not fit raises a sticky flag
// and writes nothing, and callers ask getStatus where they want to stop. The
// same writer code serves the sizing pass (no buffer: only the position
// moves) and the real pass. Reads that would pass the capacity set the
// overflow flag, stay where they are and return 0.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"

#include <cstddef>
#include <cstdint>

namespace pxc {
namespace qzmbs {

// A writer's stream over capacity bytes of buffer (null: the sizing pass).
QZMBSStream makeWriteStream(uint8_t *Buffer, uint32_t Capacity);

// True when Size bytes fit between the position and the capacity; the
// arithmetic cannot wrap, whatever a seek put into the position.
bool fits(const QZMBSStream &Stream, uint64_t Size);

void writeU8(QZMBSStream &Stream, uint32_t Value);
void writeU8Range(QZMBSStream &Stream, uint32_t Value);
void writeU16(QZMBSStream &Stream, uint32_t Value);
void writeU16Range(QZMBSStream &Stream, uint32_t Value);
// Checked in the real pass only: the sizing pass may see a count that the
// real pass then refuses.
void writeU16Checked(QZMBSStream &Stream, uint32_t Value);
// The value as a signed 32-bit number; only the upper bound is checked.
void writeI16(QZMBSStream &Stream, int32_t Value);
void writeU32(QZMBSStream &Stream, uint32_t Value);
void writeF32(QZMBSStream &Stream, float Value);
// The text and its NUL.
void writeString(QZMBSStream &Stream, const char *Text);
// Length bytes as they are.
void writeBytes(QZMBSStream &Stream, const void *Bytes, uint32_t Length);

uint32_t readU8(QZMBSStream &Stream);
uint32_t readU16(QZMBSStream &Stream);
int32_t readI16(QZMBSStream &Stream);
uint32_t readU32(QZMBSStream &Stream);
float readF32(QZMBSStream &Stream);
// Moves past Length bytes, or sets the overflow flag when they are not there.
void skip(QZMBSStream &Stream, uint64_t Length);
// Moves to an absolute offset; an offset past the capacity sets the overflow
// flag and leaves the position alone.
void seek(QZMBSStream &Stream, uint64_t Offset);

// 0, or 2 after an overflow, or 3 after a range error; a sizing pass is 0.
uint32_t getStatus(const QZMBSStream &Stream);

// Writes Value at Offset and comes back (placeholders patched later).
void patchU32(QZMBSStream &Stream, uint32_t Offset, uint32_t Value);

// A reader's stream over Size bytes of Data with the caller's four
// allocation callbacks. With an allocate-raw callback the tracking stack
// gets room for 64 blocks at once; false when that allocation fails.
bool makeReadStream(QZMBSStream &Stream, const void *Data, uint32_t Size,
                    QZMBSAllocCallback AllocateRaw, QZMBSAllocCallback Allocate,
                    QZMBSReallocCallback Reallocate, QZMBSFreeCallback Release);

// A block from the allocate callback, recorded on the tracking stack; null
// for size 0 or when either allocation fails (nothing is then kept).
void *allocTracked(size_t Size, QZMBSStream &Stream);
// Frees every tracked block, newest first, then the stack: a failed read.
void freeTracked(QZMBSStream &Stream);
// Frees the stack only: the tracked blocks now belong to the caller.
void releaseTrackingStack(QZMBSStream &Stream);

} // namespace qzmbs
} // namespace pxc
