//===- BuiltInNumbers.h - How later stages recognise built-ins ------------===//
//
// Named built-in function numbers (bifn::Sin) and built-in variable ids
// (bivar::Position) from BuiltInNumbers.def, for the front end and the IR
// generation alike.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

namespace bifn {
enum Function : uint32_t {
#define GLSL_BUILTIN_FUNCTION(Ident, Number, Names) Ident = Number,
#include "glsl/BuiltInNumbers.def"
#undef GLSL_BUILTIN_FUNCTION
};
} // namespace bifn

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
