//===- LayoutNames.h - Layout-qualifier names by their id -------*- C++ -*-===//
//
// Inside a layout-qualifier list the serialised intermediate stores a name
// as its layout-qualifier id, the front end's numbering (id 0 is "unset").
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {
namespace qzmbs {

// Ids 0 to 110; LayoutNameUnknown stands for a name outside the table.
constexpr uint32_t LayoutNameCount = 111;
constexpr uint32_t LayoutNameUnknown = 111;

// The id of a layout-qualifier name, or LayoutNameUnknown.
uint32_t layoutNameId(const char *Name);
// The name of an id below LayoutNameCount, else null.
const char *layoutNameOfId(uint32_t Id);

} // namespace qzmbs
} // namespace pxc
