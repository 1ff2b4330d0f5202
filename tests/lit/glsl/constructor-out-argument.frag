// A constructor is no l-value: passed for an out or inout parameter it is
// refused, as glslangValidator refuses it; passed for an in parameter it
// is a value like any other.
// RUN: not %pxc %s 2>&1 | FileCheck %s
#version 310 es
precision highp float;
layout(location = 0) out vec4 o;
void setOut(out float p) { p = 1.0; }
void bump(inout float p) { p += 1.0; }
float read(in float p) { return p + 1.0; }
void main() {
  float x = 0.0;
  int i = 2;
  setOut(float(x));
  bump(float(i));
  o = vec4(read(float(i)), read(float(x)), 0.0, 1.0);
}

// CHECK:     ERROR: 0:14: 'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.
// CHECK-NEXT: ERROR: 0:15: 'Error' : Constant value cannot be passed for 'out' or 'inout' parameters.
// CHECK-NEXT: 2 compilation errors.
