// An array of arrays of structures holding samplers is a shape the access
// chains do not take yet: indexing one, constant or dynamic, fails the
// compile with an internal error and the process goes on (it had ended on
// a bad instruction).
// RUN: not %pxc %s 2>&1 | FileCheck %s
// RUN: sed 's/s\[int(g)\]\[1\]/s[1][2]/' %s > %t.frag
// RUN: not %pxc %t.frag 2>&1 | FileCheck %s
// CHECK: the compile failed with an internal error
#version 310 es
precision highp float;
struct S { vec4 v; highp sampler2D t; };
uniform S s[2][3];
uniform float g;
out vec4 c;
void main() { c = s[int(g)][1].v; }
