// Only the directive decides the language: a "#version 100" inside a
// comment leaves this a desktop shader.
// RUN: %pxc %s | FileCheck %s
/*
#version 100
*/
#version 330
out vec4 o;
void main() { o = vec4(1.0); }
// CHECK: shader fragment
