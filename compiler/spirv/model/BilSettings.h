//===- BilSettings.h - The process-wide setting of BILInit -----*- C++ -*-===//
//
// The driver stores one 16-bit setting before it compiles; compiles on any
// thread read it. Bits 0-7: texel buffers are addressed as two-dimensional
// images 8192 texels wide. Bits 8-15: how relaxed precision is marked (the
// translation decides what a value means).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

uint16_t getBilSettings();
void setBilSettings(uint16_t Value);
inline bool areTexelBuffersTwoDimensional() { return (getBilSettings() & 0xFF) != 0; }

} // namespace pxc
