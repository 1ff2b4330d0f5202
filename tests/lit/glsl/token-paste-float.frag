// "##" makes one floating-point literal of a "." and the number after it,
// exponent and all, as C++ makes one pp-number of them.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 330
#define C(a, b) a##b
out vec4 color;
void main() { color = vec4(C(., 5e3), C(., 25), C(1, .5e1), 0.0); }

// CHECK: store <4 x float> <float 5.000000e+02, float 2.500000e-01, float 1.500000e+01, float 0.000000e+00>
