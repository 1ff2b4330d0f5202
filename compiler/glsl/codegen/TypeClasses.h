//===- TypeClasses.h - Classes of GLSL type specifiers --------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

namespace pxc {

// The base type's specifier (double, float, int, uint or bool); matrices
// have double or float.
inline uint32_t baseTypeOf(uint32_t T) { return TypeInfo(T).baseType; }
inline bool isBoolType(uint32_t T) { return T >= ty::Bool && T <= ty::BVec4; }
inline bool isSignedIntType(uint32_t T) { return T >= ty::Int && T <= ty::IVec4; }
inline bool isFloatingBaseType(uint32_t T) {
  return baseTypeOf(T) == ty::Float || baseTypeOf(T) == ty::Double;
}
inline uint32_t componentsOf(uint32_t T) { return TypeInfo(T).components; }

} // namespace pxc
