// A subroutine uniform whose type no function has: GLSL 4.00 section
// 6.1.2 leaves the functions to the link, so the compile-only check takes
// the shader, but the code generator has nothing to call and refuses it
// at the call, naming the uniform and its type (it had failed with
// internal errors).
// RUN: not %pxc %s 2>&1 | FileCheck %s
// RUN: %glslpp %s
// CHECK-NOT: internal error
// CHECK: ERROR: 0:15: 'pick' : no function has the subroutine type 'Colour' of this subroutine uniform
// CHECK-NOT: internal error
#version 400
subroutine vec4 Colour(vec3 n);
subroutine uniform Colour pick;
out vec4 o;
vec4 g(vec3 n) { return pick(n); }
void main() { o = g(vec3(1.0)); }
