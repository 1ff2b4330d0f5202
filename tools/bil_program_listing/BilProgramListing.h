//===- BilProgramListing.h - Text form of a program record -----*- C++ -*-===//
//
// A deterministic text form of the stage-interface part of a BilProgram,
// read through the record header the driver shares: system values, range
// lists, stream and invariant masks, register flags, register banks, the
// interface entries and their location and register tables. Table pointers
// print as entry numbers, never as addresses, so two runs over the same
// input give the same text.
//
// Not part of the compiler library: tests and pxc link it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "bil_compiler.h"

#include <string>

namespace pxc::listing {

// Only what is set is printed: absent system values, empty masks, unused
// banks and null table slots are left out.
std::string listProgramInterface(const BilProgram &Program);

} // namespace pxc::listing
