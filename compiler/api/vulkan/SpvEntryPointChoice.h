//===- SpvEntryPointChoice.h - The entry point a stream asks for -*- C++ -*-===//
//
// One rule for both calls that cut a module down to an entry point: the
// driver's entry-point extraction and the compile of a stream.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

class SpvEntryPoint;
class SpvModule;

// The entry point of Name and Model, first in module order; without a
// name, the only one of the module. Null when none is.
SpvEntryPoint *chooseEntryPoint(const SpvModule &Module, const char *Name, uint32_t Model);

} // namespace pxc
