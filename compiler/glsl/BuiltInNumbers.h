//===- BuiltInNumbers.h - How later stages recognise built-ins ------------===//
//
// Named built-in function numbers (bifn::Sin) and built-in variable ids
// (bivar::Position) from BuiltInNumbers.def, for the front end and the IR
// generation alike.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {

namespace bifn {
enum Function : uint32_t {
#define GLSL_BUILTIN_FUNCTION(Ident, Number, Names) Ident = Number,
#include "glsl/BuiltInNumbers.def"
#undef GLSL_BUILTIN_FUNCTION
};

// Operations the IR generation makes that no GLSL name calls.
constexpr uint32_t InternalBurstAccess = 167;
constexpr uint32_t InternalTessAtomicAdd = 168;
} // namespace bifn

// An inclusive range of built-in function numbers, and tests against one
// or a table of them.
struct BuiltinNumberRange {
  uint32_t first;
  uint32_t last;
};

constexpr bool inNumberRange(uint32_t Number, uint32_t First, uint32_t Last) {
  return Number >= First && Number <= Last;
}

template <size_t N> bool inNumberRanges(const BuiltinNumberRange (&Ranges)[N], uint32_t Number) {
  for (const BuiltinNumberRange &R : Ranges)
    if (inNumberRange(Number, R.first, R.last))
      return true;
  return false;
}

// The number of a function the shader defines itself.
constexpr uint32_t GLSL_USER_FUNCTION_NUMBER = 235;

namespace bivar {
enum : uint32_t {
  None = 0,
#define GLSL_BUILTIN_VARIABLE(Ident, Id, Names) Ident = Id,
#include "glsl/BuiltInNumbers.def"
#undef GLSL_BUILTIN_VARIABLE
};
} // namespace bivar

} // namespace pxc
