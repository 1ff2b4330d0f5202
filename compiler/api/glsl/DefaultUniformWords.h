//===- DefaultUniformWords.h - Default-block uniforms at the words read -*- C++ -*-===//
//
// The writer lays the default block's uniforms out in constant words in
// module order (located ones by location), a uniform narrower than a
// register in what is left of the register before it, and reports each
// one's words among the kernel's resources. The built-in uniforms the
// driver fills lie among them. The driver uploads each uniform at the
// words its interface entry names, so the entries take theirs from
// there. The elements of a uniform array of structures holding samplers
// (a global each) lie one after another from a register boundary.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/OutputSlotRegisters.h"

#include <cstdint>
#include <map>

struct ComputeKernel;

namespace pxc {

struct ProgramResourcePart;
struct TranslatedSymbol;

struct DefaultUniformWords {
  // The words the code reads each uniform from, by translated record.
  std::map<const TranslatedSymbol *, WrittenWords> read;
  // One past the last constant word the code reads, whoever's it is.
  uint32_t end = 0;
};

DefaultUniformWords WordsOfDefaultUniforms(const ProgramResourcePart &Part,
                                           const ComputeKernel &Kernel);

} // namespace pxc
