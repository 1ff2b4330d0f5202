//===- ComponentMasks.h - Registers a value of each type fills -*- C++ -*-===//
//
// Per GLSL type specifier, the components a value takes in its registers:
// one bit per 32-bit word, a matrix column per group of four bits (eight
// when the column needs more than four words), from the low end.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <array>
#include <cstdint>

namespace pxc {

using ComponentMaskTable = std::array<uint32_t, GLSL_TYPE_SPECIFIER_COUNT>;

// The table, built from the type specifiers' rows.
ComponentMaskTable buildComponentMaskTable();

// The special-symbol record as the program and the result carry it: word 1
// cleared, and words 0 (the count) and 2 cleared unless the count is 1 or 2.
GLSLSpecialSymbolRecord normaliseSpecialSymbols(GLSLSpecialSymbolRecord Record);

} // namespace pxc
