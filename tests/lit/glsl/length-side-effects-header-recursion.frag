// A call in a size on a parameter's type is a call of the function: a
// cycle through it is recursion, refused as one through the body is.
// RUN: not %pxc %s 2>&1 | FileCheck %s
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
void A(float x[4]);
float[4] B() { float q[4]; A(q); return values; }
void A(float x[B().length()]) {}
void main() { float q[4]; A(q); color = vec4(1.0); }

// CHECK: ERROR: Function call depth > 1024 detected, probable recursion.
