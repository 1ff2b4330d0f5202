//===- ProgramConstantLimit.h - Program-scope constants that fit -*- C++ -*-===//
//
// A program-scope constant is copied into the kernel's record and then into
// a constant buffer: one larger than the device's constant memory is
// refused at once, before the writer lays its bytes out (a mostly-zero
// array of hundreds of megabytes would take minutes and gigabytes to build,
// and its record holds a 32-bit size).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {
namespace ocl {

// The most bytes one program-scope constant may take.
constexpr uint64_t MaxProgramConstantBytes = uint64_t(64) << 20;

// Whether every constant-address-space global of M fits; otherwise Message
// names the first that does not.
bool programConstantsFit(const llvm::Module &M, std::string &Message);

} // namespace ocl
} // namespace pxc
