//===- OCLBuiltinDeclarations.h - Built-in declarations of OpenCL C --*- C++ -*-===//
//
// The declarations an OpenCL C compile gets from us rather than from clang's
// built-in table: the scalar and vector type names, their as_<type>
// reinterpretation macros, the OpenCL 2.0
// enumerations, ndrange_t, barriers, fences, printf, the C11-style atomics,
// device-side enqueue, the matrix-multiply built-ins and the atom_ functions
// (whose 64-bit forms name their missing extension). Every function is in
// a block of its own, "#if defined(__ALLB)||defined(__BI<name>)", so a
// compile declares everything (__ALLB) or just the names it calls.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {
namespace ocl {

// Without fp64.
inline constexpr char BuiltinDeclarations[] =
#define OCL_BUILTINS_FP64 0
#include "api/ocl/OCLBuiltinDeclarations.inc"
    ;
#undef OCL_BUILTINS_FP64

// With fp64: adds as_double and the double vectors with their as_ forms
// (OpenCL C 1.2 and later).
inline constexpr char BuiltinDeclarationsFP64[] =
#define OCL_BUILTINS_FP64 1
#include "api/ocl/OCLBuiltinDeclarations.inc"
    ;
#undef OCL_BUILTINS_FP64

} // namespace ocl
} // namespace pxc
