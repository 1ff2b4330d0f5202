//===- PassThroughControlPoints.h - Copying control points -------*- C++ -*-===//
//
// When the driver asks a tessellation-control shader to pass its input
// control points through, the compiler adds two counted loops that copy
// every vec4 of every point before the program's last record, for the
// back-end compile only.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

namespace pxc {

constexpr unsigned PassThroughRecordCount = 14;

// The inserted records (one block) and where they sit.
struct PassThroughCode {
  PolyvexInst *records = nullptr;
  PolyvexInst *before = nullptr; // the record they follow
  PolyvexInst *after = nullptr;  // the record that follows them
};

using PassThroughPrint = void (*)(void *User, const char *Format, ...);

// Inserts the copy of Points points of Vec4Count vec4s each between the
// last-but-one and the last record of the list at First. Nothing is
// inserted for a list of fewer than two records; Failed is set when the
// block cannot be allocated. The message goes through Print when it is set.
PassThroughCode insertPassThroughCode(PolyvexInst *First, uint32_t Points, uint32_t Vec4Count,
                                      PassThroughPrint Print, void *User, bool &Failed);

// Unlinks and frees what insertPassThroughCode inserted; the list is as it
// was before.
void removePassThroughCode(PassThroughCode &Code);

} // namespace pxc
