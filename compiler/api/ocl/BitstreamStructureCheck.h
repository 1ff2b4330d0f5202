//===- BitstreamStructureCheck.h - Bitcode's framing, checked first -*- C++ -*-===//
//
// LLVM 14's bitstream reader ends the process (report_fatal_error) on some
// malformed streams: an abbreviation id no abbreviation has, an operand
// encoding it does not know, an array or blob where only a scalar may be.
// Bitcode reaches us from applications (stored program binaries handed
// back), so its framing is walked here first: every block, abbreviation
// definition and record, with each length inside the data. Only what the
// reader would take badly is refused; the records' meaning is LLVM's.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <string>

namespace pxc {
namespace ocl {

// Whether Bytes start like bitcode (raw or in its wrapper).
bool looksLikeBitcode(llvm::ArrayRef<uint8_t> Bytes);

// Walks bitcode's bitstream. False, with Message set, when its structure is
// broken.
bool checkBitstreamStructure(llvm::ArrayRef<uint8_t> Bytes, std::string &Message);

} // namespace ocl
} // namespace pxc
