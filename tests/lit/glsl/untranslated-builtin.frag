// A construct the road does not translate yet (here a call of a built-in
// function) fails the compile with exit status 2, and pxc says why although
// the log has no message of its own.
// RUN: not %pxc %s --print-ir=translation 2>&1 | FileCheck %s
// CHECK: pxc: the compile failed with {{[0-9]+}} internal error
#version 430
uniform vec4 u;
layout(location = 0) out vec4 color;
void main() { color = sin(u); }
