//===- OddWidthIntegers.h - Integers of odd widths on whole bytes -*- C++ -*-===//
//
// LLVM's combiner narrows arithmetic to the bits that matter: `(0 - x) & 3`
// becomes a subtraction in i2. Type legalisation rebuilds integers on whole
// bytes only, so such values are first widened to the next whole number of
// bytes.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

// Widens every scalar integer of F whose width is no whole number of bytes
// (other than the legal i1 and i33) to the next whole number of bytes,
// keeping its value zero-extended there: results that may carry bits above
// the width are masked, and signed operations extend the sign first.
// Returns whether F changed; F is left as it was when one of those values
// meets an instruction this has no rule for (an argument, a call, a
// return, an address), so that legalisation reports it.
bool widenOddWidthIntegers(llvm::Function &F);

} // namespace pxc
