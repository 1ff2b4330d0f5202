//===- SPIRVWordCheck.h - Structural check of SPIR-V words ------*- C++ -*-===//
//
// The SPIR-V reader trusts the words it is given and ends the process on
// much of what it finds wrong. Before it runs, the words are checked: whole
// words, the magic number, a version the reader accepts, instructions whose
// word counts are non-zero and stay inside the module, NUL-terminated
// strings and power-of-two alignments, and each instruction's operands
// (SPIRVOperandCheck.h). The walk also notes the OpenCL C version the module
// says it was written in and the widths of its specialisation constants.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pxc {
namespace ocl {

struct SPIRVWordCheck {
  bool Valid = false;
  // Why the words were refused; empty when they are valid.
  std::string Message;
  // OpSource's version when its language is OpenCL C (e.g. 200000 for
  // 2.0), otherwise 0.
  uint32_t OpenCLCVersion = 0;
  // The numeric specialisation constants: specialisation id and bit width,
  // in module order.
  std::vector<std::pair<uint32_t, uint32_t>> SpecConstantWidths;
};

SPIRVWordCheck checkSPIRVWords(const void *Bytes, size_t Size);

} // namespace ocl
} // namespace pxc
