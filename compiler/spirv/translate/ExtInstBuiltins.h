//===- ExtInstBuiltins.h - Built-ins that extended instructions become ----===//
//
// The translator turns an instruction of the "GLSL.std.450" or "OpenCL.std"
// set that has no intrinsic or inline form into a call of a named built-in,
// which the built-in lowering defines later. These maps give, per
// instruction number, the built-in's name, the function-attribute set of
// the call and how the argument types are recorded for mangling.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/ExtInstSetNames.h"

#include <cstdint>
#include <map>

namespace pxc {

// How integer argument types are recorded for the mangled name.
enum class ExtInstSignMode : uint32_t {
  AsDeclared = 0,
  Signed = 1,   // every integer argument recorded as signed
  Unsigned = 2, // every integer argument recorded as unsigned
};

struct ExtInstBuiltin {
  const char *name;      // "findMSB"
  uint32_t attributeSet; // index of the translator's function-attribute sets
  ExtInstSignMode signMode;
};

using ExtInstBuiltinMap = std::map<uint32_t, ExtInstBuiltin>;

// The "GLSL.std.450" map (54 instructions) and the "OpenCL.std" map (162),
// built on the first call (the library builds them at load).
const ExtInstBuiltinMap &getGLSLExtInstBuiltins();
const ExtInstBuiltinMap &getOpenCLExtInstBuiltins();

// The built-in of instruction Number of Set, or null when the set has no
// map (Unknown) or the map no such instruction.
const ExtInstBuiltin *lookupExtInstBuiltin(ExtInstSetKind Set, uint32_t Number);

} // namespace pxc
