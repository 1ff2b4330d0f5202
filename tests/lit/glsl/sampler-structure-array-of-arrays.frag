// An array of arrays of structures holding samplers is refused as a shape
// the code generator does not take, indexed by a constant or a dynamic
// index (it had ended the process on a bad instruction); the error is
// at the declaration.
// RUN: not %pxc %s 2>&1 | FileCheck %s
// RUN: sed 's/s\[int(g)\]\[1\]/s[1][2]/' %s > %t.frag
// RUN: not %pxc %t.frag 2>&1 | FileCheck %s
// CHECK: ERROR: 0:13: 's' : arrays of arrays of structures holding samplers are not supported by this compiler
// CHECK-NOT: internal error
#version 310 es
precision highp float;
struct S { vec4 v; highp sampler2D t; };
uniform S s[2][3];
uniform float g;
out vec4 c;
void main() { c = s[int(g)][1].v; }
