/*
 * Finds the built-in that stands for an extended instruction, given its set and number. The .def
 * rows are expanded into two constant tables, and each table becomes a map held in a
 * function-local static, built once and then shared by reference. The lookup returns a pointer
 * into that map, so callers must not free it and may keep it while the program runs.
 */
#include "spirv/translate/ExtInstBuiltins.h"

#include <iterator>

namespace pxc {
namespace {

struct ExtInstRow {
  uint32_t Number;
  ExtInstBuiltin Builtin;
};

constexpr ExtInstRow GLSLRows[] = {
#define GLSL_EXT_INST(Number, Name, AttributeSet, SignMode)                                        \
  {Number, {Name, AttributeSet, static_cast<ExtInstSignMode>(SignMode)}},
#include "spirv/translate/GLSLExtInstBuiltins.def"
};
// A row added to or lost from the .def list stops the build until this count is changed too.
static_assert(std::size(GLSLRows) == 54, "GLSL.std.450 built-in rows out of step");

constexpr ExtInstRow OpenCLRows[] = {
#define OPENCL_EXT_INST(Number, Name, AttributeSet, SignMode)                                      \
  {Number, {Name, AttributeSet, static_cast<ExtInstSignMode>(SignMode)}},
#include "spirv/translate/OpenCLExtInstBuiltins.def"
};
static_assert(std::size(OpenCLRows) == 162, "OpenCL.std built-in rows out of step");

// emplace keeps the first row of a number.
template <size_t N> ExtInstBuiltinMap buildExtInstMap(const ExtInstRow (&Rows)[N]) {
  ExtInstBuiltinMap Map;
  for (const ExtInstRow &R : Rows)
    Map.emplace(R.Number, R.Builtin);
  return Map;
}

} // namespace

const ExtInstBuiltinMap &getGLSLExtInstBuiltins() {
  static const ExtInstBuiltinMap Map = buildExtInstMap(GLSLRows);
  return Map;
}

const ExtInstBuiltinMap &getOpenCLExtInstBuiltins() {
  static const ExtInstBuiltinMap Map = buildExtInstMap(OpenCLRows);
  return Map;
}

const ExtInstBuiltin *lookupExtInstBuiltin(ExtInstSetKind Set, uint32_t Number) {
  const ExtInstBuiltinMap *Map = nullptr;
  switch (Set) {
  case ExtInstSetKind::GLSLStd450:
    Map = &getGLSLExtInstBuiltins();
    break;
  case ExtInstSetKind::OpenCLStd:
    Map = &getOpenCLExtInstBuiltins();
    break;
  case ExtInstSetKind::Unknown:
    return nullptr;
  }
  // Still null only for a kind that no case above names.
  if (!Map)
    return nullptr;
  auto It = Map->find(Number);
  return It == Map->end() ? nullptr : &It->second;
}

} // namespace pxc
