// Framebuffer fetch: an inout colour is read from the last fragment data
// and written back to the output registers of slots 0-3.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem:
#version 310 es
#extension GL_EXT_shader_framebuffer_fetch : require
precision mediump float;
layout(location = 0) inout vec4 color;
uniform float blend;
void main() {
  color = mix(color, vec4(1.0, 0.5, 0.25, 1.0), blend);
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: resources 2
// CHECK: kind 6 reg 0 array 0 components 4/4 start 0
// CHECK: outputs 4 slots, 1 mask words
// CHECK-NEXT: mask 0x0000000f
// CHECK: mad
// CHECK: ret
